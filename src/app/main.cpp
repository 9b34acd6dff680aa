// main: entry of the disk. Parses the command line and exits (the shell comes next).
#include <cstdio>
#include <cstring>

#include "base/diagalloc.h"
#include "base/log.h"

int main(int argc, char** argv)
{
    InstallAllocationFailureHandler();
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--log") == 0) LogEnable(true);
        else if (strcmp(argv[i], "--version") == 0) { printf("Frostel II by Korvex 0.1.0\n"); return 0; }
        else if (strcmp(argv[i], "--help") == 0) { printf("usage: frostel [--log] [--help] [--version]\n"); return 0; }
        else { fprintf(stderr, "frostel: unknown option '%s' (see --help)\n", argv[i]); return 2; }
    }
    return 0;
}
