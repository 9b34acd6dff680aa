// cmdline: option table and parser; see cmdline.h.
#include "app/cmdline.h"

#include <cstdlib>
#include <cstring>

// One option: its name, whether it takes a value, and how it changes the command line.
struct OptionRow {
    const char* name;
    bool takesValue;
    // Gets null when takesValue is false, so only the functions of value-taking rows may read the
    // second argument. Returning false makes ParseCommandLine stop with COMMAND_BAD_USAGE.
    bool (*apply)(CommandLine* line, const char* value);
};

// Only the two exact spellings match: "640X480" or "1024x768" is refused and the resolution keeps
// its earlier value.
static bool ApplyMode(CommandLine* line, const char* value)
{
    if (strcmp(value, "640x480") == 0) line->settings.resolution = 1;
    else if (strcmp(value, "800x600") == 0) line->settings.resolution = 2;
    else return false;
    return true;
}

static bool ApplyWindow(CommandLine* line, const char*) { line->settings.fullscreen = 0; return true; }
static bool ApplyFullscreen(CommandLine* line, const char*) { line->settings.fullscreen = 1; return true; }
static bool ApplyNoDialog(CommandLine* line, const char*) { line->showDialog = false; return true; }
// Keeps the pointer into argv, not a copy, so the argument strings must outlive the CommandLine.
// An empty argument is refused.
static bool ApplyData(CommandLine* line, const char* value) { line->dataPath = value; return *value != 0; }
static bool ApplyLog(CommandLine* line, const char*) { line->log = true; return true; }
static bool ApplyScript(CommandLine* line, const char* value) { line->scriptPath = value; return *value != 0; }

static bool ApplySeed(CommandLine* line, const char* value)
{
    char* end = nullptr;
    unsigned long seed = strtoul(value, &end, 10);
    // *end catches trailing text as in "12x", and the minus test is there because strtoul would
    // take "-1" and wrap it to a huge value. Where unsigned long has 64 bits, the last test
    // refuses 4294967296, which the cast below would cut to 0.
    if (!*value || *end || value[0] == '-' || seed > 0xFFFFFFFFul) return false;
    line->hasSeed = true;
    line->seed = (unsigned)seed;
    return true;
}

// Neither --help nor --version has a row, as ParseCommandLine tests for them itself. A new option
// needs a row here and its own text in UsageText, which is not built from this table.
static const OptionRow optionTable[] = {
    {"--mode", true, ApplyMode},
    {"--window", false, ApplyWindow},
    {"--fullscreen", false, ApplyFullscreen},
    {"--no-dialog", false, ApplyNoDialog},
    {"--data", true, ApplyData},
    {"--log", false, ApplyLog},
    {"--seed", true, ApplySeed},
    {"--script", true, ApplyScript},
};

static const OptionRow* FindOptionRow(const char* name)
{
    for (const OptionRow& row : optionTable)
        if (strcmp(row.name, name) == 0) return &row;
    return nullptr;
}

ECommandAction ParseCommandLine(int argc, char** argv, CommandLine* line, const char** error)
{
    *line = {{1, 1}, true, "korvex.dat", false, false, 0, nullptr};
    *error = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Arguments are handled from left to right and this returns at once, so "--help --bogus"
        // shows the help while "--bogus --help" is bad usage.
        if (strcmp(arg, "--help") == 0) return COMMAND_HELP;
        if (strcmp(arg, "--version") == 0) return COMMAND_VERSION;
        const OptionRow* row = FindOptionRow(arg);
        if (!row) {
            *error = arg;
            return COMMAND_BAD_USAGE;
        }
        const char* value = nullptr;
        if (row->takesValue) {
            if (i + 1 >= argc) {
                *error = arg;
                return COMMAND_BAD_USAGE;
            }
            // Stepping i here keeps the value from being looked up as an option in the next round.
            // It is taken as it stands: "--script --help" names a script file "--help".
            value = argv[++i];
        }
        // A later option overrides an earlier one: "--window --fullscreen" ends in full screen.
        if (!row->apply(line, value)) {
            *error = value ? value : arg;
            return COMMAND_BAD_USAGE;
        }
    }
    return COMMAND_RUN;
}

const char* UsageText()
{
    return "usage: frostel [--mode 640x480|800x600] [--window|--fullscreen] [--no-dialog]\n"
           "               [--data FILE] [--log] [--seed N] [--script FILE] [--help] [--version]\n"
           "\n"
           "  --mode WxH      preset the resolution of the setup dialog (640x480 or 800x600)\n"
           "  --window        preset window mode\n"
           "  --fullscreen    preset full screen (the default)\n"
           "  --no-dialog     skip the setup dialog and use the presets\n"
           "  --data FILE     read FILE instead of korvex.dat in the working directory\n"
           "  --log           write the diagnostic log to standard output and standard error\n"
           "  --seed N        seed the random generator with N instead of the time\n"
           "  --script FILE   run the frame-numbered automation script FILE\n"
           "  --help          show this text\n"
           "  --version       show the version\n";
}

const char* VersionText() { return "Frostel II by Korvex 0.1.0\n"; }
