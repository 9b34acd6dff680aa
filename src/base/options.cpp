// options: the option variables and their table; see options.h.
#include "base/options.h"

#include <cstring>

// Definitions, each with its value at program start.
#define OPTION_INT(key, def, start, bonus, outro, scene) int key = (start);
#define OPTION_FLOAT(key, def, start, bonus, outro, scene) float key = (float)(start);
// Has no initialiser, but as a global it starts zeroed and so reads as an empty string.
#define OPTION_TEXT(key) char key[256];
#include "base/options.def"
#undef OPTION_INT
#undef OPTION_FLOAT
#undef OPTION_TEXT

// Built from the same list as the definitions above, with each macro now yielding a row. The key
// text is the variable's own name, so the two cannot drift apart.
static const COptionRow optionTable[] = {
#define OPTION_INT(key, def, start, bonus, outro, scene) \
    {#key, OPTION_TYPE_INT, &key, {def, start, bonus, outro, scene}},
#define OPTION_FLOAT(key, def, start, bonus, outro, scene) \
    {#key, OPTION_TYPE_FLOAT, &key, {def, start, bonus, outro, scene}},
#define OPTION_TEXT(key) {#key, OPTION_TYPE_TEXT, key, {0, 0, 0, 0, 0}},
#include "base/options.def"
#undef OPTION_INT
#undef OPTION_FLOAT
#undef OPTION_TEXT
};

static const size_t optionCount = sizeof(optionTable) / sizeof(optionTable[0]);

const COptionRow* GetOptionTable(size_t* count)
{
    *count = optionCount;
    return optionTable;
}

// Scans the rows in order for an exact, case-sensitive match; the key must not be null.
const COptionRow* FindOption(const char* key)
{
    for (const COptionRow& row : optionTable)
        if (strcmp(row.key, key) == 0) return &row;
    return nullptr;
}

// The row's type decides how the untyped pointer is written, so it must match the variable.
// Converting to int drops the fraction: 2.9 becomes 2.
static void AssignRow(const COptionRow& row, EOptionColumn column)
{
    switch (row.type) {
    case OPTION_TYPE_INT: *(int*)row.variable = (int)row.value[column]; break;
    case OPTION_TYPE_FLOAT: *(float*)row.variable = (float)row.value[column]; break;
    case OPTION_TYPE_TEXT: ((char*)row.variable)[0] = '\0'; break;
    }
}

// Covers the whole table, so no value from an earlier part remains.
void ApplyOptionColumn(EOptionColumn column)
{
    for (const COptionRow& row : optionTable) AssignRow(row, column);
}

void ApplyXmasSceneOptions() { ApplyOptionColumn(OPTIONS_SCENE); }
void ApplyOutroOptions() { ApplyOptionColumn(OPTIONS_OUTRO); }
void ApplyBonusOptions() { ApplyOptionColumn(OPTIONS_BONUS); }
