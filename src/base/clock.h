// clock: the program's monotonic millisecond clock, used for frame deadlines and run statistics.
#pragma once

#include <cstdint>

// Milliseconds since an arbitrary fixed point; monotonic, wraps after about 49 days.
uint32_t timeGetTime();

// Sleeps for about `ms` milliseconds.
void SleepMs(uint32_t ms);
