// shellhost: the services through which the main loop, the sequencer and the input handler reach
// the clock, the music, the demo parts and the display. The program runs them over the real
// modules (startup.cpp); tests run them over fakes, with a clock and music of their own.
#pragma once

#include <atomic>
#include <cstdint>

// The demo parts, as the sequencer and the keys name them.
enum EPart { PART_NONE, PART_INTRO, PART_XMAS, PART_FRONTEND, PART_BONUS, PART_OUTRO };

// The mouse record filled by the display's event poll.
struct MouseRecord {
    uint16_t x;
    uint16_t y;
    int16_t relX;
    int16_t relY;
};

class ShellHost {
public:
    virtual ~ShellHost() = default;

    // Clock: milliseconds, monotonic; WaitUntil returns once Now() has reached `deadline`.
    virtual uint32_t Now() = 0;
    virtual void WaitUntil(uint32_t deadline) = 0;

    // Music: the volume 0..100 (set clamps and remembers it, get returns the remembered one),
    // one-time position syncs on the loaded tune, loading a tune by menu row (false when the row
    // does not load; the playing tune is freed either way), playback, and the tune table's
    // long-play start and hidden-tune keys.
    virtual void SetVolume(int volume) = 0;
    virtual int GetVolume() = 0;
    virtual void SetSync(int order, int row, std::atomic<uint8_t>* flag) = 0;
    virtual bool LoadTuneByRow(int row) = 0;
    virtual void PlayTune() = 0;
    virtual void LongPlayStart() = 0;
    virtual void SelectHiddenTune(int index) = 0;

    // Parts: activation on entry, the camera keys, and the per-frame draw (the front end takes
    // the select flag and the vertical mouse delta).
    virtual void ActivatePart(EPart part) = 0;
    virtual void SwapCamera(EPart part) = 0;
    virtual void DrawPart(EPart part, int select, float delta) = 0;

    // Display: start of the loop (mouse to 0, 0 and cursor hidden), the frame's event poll (the
    // last key since the previous poll or 0; the mouse record and select flag as the console
    // fills them), the depth clear and the buffer swap. BeginFrame is false when the run is to
    // end at once (an automation script's quit).
    virtual void StartLoop() = 0;
    virtual bool BeginFrame() = 0;
    virtual int PollEvents(MouseRecord* mouse, int* select) = 0;
    virtual void ClearDepth() = 0;
    virtual void Present() = 0;
};
