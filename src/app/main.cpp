// main: entry of the disk. Reads the command line (DESIGN options; none are needed), the
// automation script when one is named, and runs the disk.
// Needs: app (cmdline, script, startup), base (log).
#include <cstdio>
#include <string>

#include "app/cmdline.h"
#include "app/script.h"
#include "app/startup.h"
#include "base/log.h"

int main(int argc, char** argv)
{
    CommandLine line;
    const char* error = nullptr;
    switch (ParseCommandLine(argc, argv, &line, &error)) {
    case COMMAND_HELP: fputs(UsageText(), stdout); return 0;
    case COMMAND_VERSION: fputs(VersionText(), stdout); return 0;
    case COMMAND_BAD_USAGE:
        fprintf(stderr, "frostel: bad option or value '%s' (see --help)\n", error);
        return 2;
    case COMMAND_RUN: break;
    }
    LogEnable(line.log);

    Script script;
    if (line.scriptPath) {
        std::string why;
        if (!LoadScript(line.scriptPath, &script, &why)) {
            fprintf(stderr, "frostel: script %s: %s\n", line.scriptPath, why.c_str());
            return 2;
        }
    }
    return RunDisk(line, line.scriptPath ? &script : nullptr);
}
