// log: the diagnostic sinks; see log.h.
#include "base/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

// Both sinks test this one flag, off at start, before formatting through WriteTo; being atomic, it
// may be switched while other threads log.
static std::atomic<bool> logEnabled{false};

void LogEnable(bool enabled) { logEnabled = enabled; }

bool LogEnabled() { return logEnabled; }

static void WriteTo(FILE* stream, const char* format, va_list args)
{
    vfprintf(stream, format, args);
    // Flushed per message so that a later crash loses no text already logged.
    fflush(stream);
}

void LogMessage(const char* format, ...)
{
    if (!logEnabled) return;
    va_list args;
    va_start(args, format);
    WriteTo(stdout, format, args);
    va_end(args);
}

void LogWarning(const char* format, ...)
{
    if (!logEnabled) return;
    va_list args;
    va_start(args, format);
    WriteTo(stderr, format, args);
    va_end(args);
}
