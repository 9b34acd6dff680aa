// cmdline: the program's command line. Without arguments the disk runs as shipped: the setup
// dialog, "korvex.dat" in the working directory, silent log, time seed.
// Needs: app/dialogs (the settings).
#pragma once

#include "app/dialogs.h"

// What the command line asks for.
struct CommandLine {
    SetupSettings settings;  // the dialog's initial choices (640 x 480, full screen)
    bool showDialog;         // false with --no-dialog: the settings are used as they are
    const char* dataPath;    // the archive, "korvex.dat" unless --data
    bool log;                // --log: LogMessage to stdout, LogWarning to stderr
    bool hasSeed;            // --seed N replaces the time seed
    unsigned seed;
    const char* scriptPath;  // --script FILE: automation script, or null
};

enum ECommandAction { COMMAND_RUN, COMMAND_HELP, COMMAND_VERSION, COMMAND_BAD_USAGE };

// Fills *line from the arguments (argv[0] is skipped). COMMAND_BAD_USAGE for an unknown option,
// a missing or malformed value; *error then names the problem (points into argv or a literal).
ECommandAction ParseCommandLine(int argc, char** argv, CommandLine* line, const char** error);

// The usage text printed by --help.
const char* UsageText();

// The version line printed by --version.
const char* VersionText();
