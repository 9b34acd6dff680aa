// clock: monotonic millisecond clock over std::chrono; see clock.h.
#include "base/clock.h"

#include <chrono>
#include <thread>

uint32_t timeGetTime()
{
    using namespace std::chrono;
    return (uint32_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SleepMs(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
