// options: the 88 engine options, global variables named by their CFG_ keys.
// The table in options.def is the one place that lists them; each scene part assigns its column
// with the routine below. Read the variables directly: a reader sees the set assigned last.
#pragma once

#include <cstddef>

// Option variables.
#define OPTION_INT(key, def, start, bonus, outro, scene) extern int key;
#define OPTION_FLOAT(key, def, start, bonus, outro, scene) extern float key;
#define OPTION_TEXT(key) extern char key[256];
#include "base/options.def"
#undef OPTION_INT
#undef OPTION_FLOAT
#undef OPTION_TEXT

enum EOptionType { OPTION_TYPE_INT, OPTION_TYPE_FLOAT, OPTION_TYPE_TEXT };

// The columns of the table: the default, the value at program start and the three part sets.
enum EOptionColumn { OPTIONS_DEFAULT, OPTIONS_START, OPTIONS_BONUS, OPTIONS_OUTRO, OPTIONS_SCENE,
                     OPTION_COLUMN_COUNT };

// One row of the option table. Text options are empty in every column.
struct COptionRow {
    const char* key;
    EOptionType type;
    void* variable;
    double value[OPTION_COLUMN_COUNT];
};

// The whole table in table order; `count` receives the number of rows (88).
const COptionRow* GetOptionTable(size_t* count);

// The row of `key`, or null when no option has that key.
const COptionRow* FindOption(const char* key);

// Assigns every option its value in `column` (ints and floats converted from the table, texts
// emptied).
void ApplyOptionColumn(EOptionColumn column);

// The routines of the three scene parts: each assigns its column of the table.
void ApplyXmasSceneOptions();
void ApplyOutroOptions();
void ApplyBonusOptions();
