// log: the two diagnostic sinks of the program.
// LogMessage carries progress and most errors, LogWarning allocation failures and a few load
// failures. Both discard their input until LogEnable(true) routes them to standard output and
// standard error (the program's --log option, the tools and the tests do that).
#pragma once

// Turns both sinks on (true) or back to discarding (false).
void LogEnable(bool enabled);

// True when the sinks write.
bool LogEnabled();

// printf-style; writes to standard output when enabled, otherwise does nothing.
void LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// printf-style; writes to standard error when enabled, otherwise does nothing.
void LogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
