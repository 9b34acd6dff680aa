// The engine option table and the part sets.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "base/options.h"

TEST(Options, TableHasEveryKeyOnceWithItsTypeAndDefault)
{
    size_t count = 0;
    const COptionRow* table = GetOptionTable(&count);
    // Adding or removing an option changes this count, so it has to be updated together with the
    // table.
    ASSERT_EQ(count, 88u);
    std::set<std::string> keys;
    for (size_t i = 0; i < count; ++i) {
        // The second member of insert's result is false when the key is already in the set, which
        // exposes duplicates.
        EXPECT_TRUE(keys.insert(table[i].key).second) << table[i].key;
        EXPECT_EQ(strncmp(table[i].key, "CFG_", 4), 0) << table[i].key;
    }
    struct Case { const char* key; EOptionType type; double def; };
    // Defaults are held as doubles for all types. A text option has 0 in that column.
    const Case cases[] = {
        {"CFG_LGH_SHOWLENSEFLARES", OPTION_TYPE_INT, 1},
        {"CFG_PARTICLES_MASTERSCALE", OPTION_TYPE_FLOAT, 100},
        {"CFG_GLB_FILELIST", OPTION_TYPE_TEXT, 0},
        {"CFG_VID_MODEBPP", OPTION_TYPE_INT, 16},
        {"CFG_VID_FOREGROUNDPICTURE4_OPACITY", OPTION_TYPE_INT, 255},
        {"CFG_CAM_CAMINDMOUSEBOOST", OPTION_TYPE_FLOAT, 0.12},
        {"CFG_OGL_FOG_END", OPTION_TYPE_FLOAT, 1000},
        {"CFG_KF_USETEMDATA", OPTION_TYPE_INT, 0},
    };
    for (const Case& c : cases) {
        const COptionRow* row = FindOption(c.key);
        ASSERT_NE(row, nullptr) << c.key;
        EXPECT_EQ(row->type, c.type) << c.key;
        EXPECT_DOUBLE_EQ(row->value[OPTIONS_DEFAULT], c.def) << c.key;
    }
    EXPECT_EQ(FindOption("CFG_NO_SUCH_OPTION"), nullptr);
}

// Reads the global variables before any set is applied. The next test overwrites them, so this one
// must run first when both share a process; gtest keeps the order of definition unless told to
// shuffle.
TEST(Options, ProgramStartsWithStartValues)
{
    // Lens flares default to 1 but the program starts with 0.
    EXPECT_EQ(CFG_LGH_SHOWLENSEFLARES, 0);
    EXPECT_EQ(CFG_VID_MODEBPP, 16);
    EXPECT_FLOAT_EQ(CFG_PARTICLES_MASTERSCALE, 100.0f);
    EXPECT_STREQ(CFG_VID_BACKGROUNDPICTURE, "");
}

TEST(Options, StartUpOrderLeavesTheBonusSet)
{
    // Puts text into an option so that the loop below can show that applying the sets empties it
    // again.
    strcpy(CFG_VID_FOREGROUNDPICTURE2, "left over");
    // The sets are applied one after another to the same variables, and values are checked after
    // each step because the next set may replace them. CFG_GLB_USEPARTICLES is 1 here and 0 after
    // the bonus set.
    ApplyXmasSceneOptions();
    EXPECT_EQ(CFG_GLB_USEPARTICLES, 1);
    EXPECT_FLOAT_EQ(CFG_PARTICLES_MASTERSCALE, 3.0f);
    EXPECT_FLOAT_EQ(CFG_OGL_FOG_COLOR_GREEN, 73.0f / 255.0f);
    EXPECT_FLOAT_EQ(CFG_OGL_FOG_END, 517.2f);
    EXPECT_EQ(CFG_VID_FOREGROUNDPICTURE1_POSY, 200);
    ApplyOutroOptions();
    EXPECT_EQ(CFG_VID_FOREGROUNDPICTURE1_POSX, 320);
    EXPECT_EQ(CFG_MAT_USEDYNAMICANTIALIASING, 1);
    ApplyBonusOptions();

    size_t count = 0;
    const COptionRow* table = GetOptionTable(&count);
    for (size_t i = 0; i < count; ++i) {
        const COptionRow& row = table[i];
        const double bonus = row.value[OPTIONS_BONUS];
        // The table stores the address without its type, so the row's type decides how to read it.
        // The double is converted to the variable's own type first, since a value such as 0.12
        // differs between float and double.
        switch (row.type) {
        case OPTION_TYPE_INT: EXPECT_EQ(*(int*)row.variable, (int)bonus) << row.key; break;
        case OPTION_TYPE_FLOAT: EXPECT_EQ(*(float*)row.variable, (float)bonus) << row.key; break;
        case OPTION_TYPE_TEXT: EXPECT_STREQ((char*)row.variable, "") << row.key; break;
        }
    }
    // The loop only compares variables with the table; these fixed numbers would also catch a
    // wrong value in the table itself.
    EXPECT_EQ(CFG_LGH_APPLYCONSTANTGOURAUD, 1);
    EXPECT_EQ(CFG_OGL_TURNONDITHER, 1);
    EXPECT_EQ(CFG_VID_MAXFPP, 30);
    EXPECT_EQ(CFG_GLB_USEPARTICLES, 0);
    EXPECT_EQ(CFG_KF_DOMORPH, 0);
}
