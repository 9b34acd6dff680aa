// fakehost: a ShellHost with a clock that tests move by hand, music that only remembers what it
// was told, parts that record their calls, and keys queued per frame.
#pragma once

#include <deque>
#include <utility>
#include <vector>

#include "app/shellhost.h"

class FakeHost : public ShellHost {
public:
    uint32_t clock = 1000;
    uint32_t msPerFrame = 40;          // the clock advances by this at every frame's deadline
    int volume = 100;                  // the remembered volume
    std::vector<int> volumesSet;       // every volume set, clamped
    std::vector<std::pair<int, int>> syncs;
    std::vector<int> tunesLoaded;
    int plays = 0;
    int longPlayStarts = 0;
    std::vector<int> hiddenTunes;
    std::vector<EPart> activations;
    std::vector<EPart> cameraSwaps;
    struct Draw {
        EPart part;
        int select;
        float delta;
    };
    std::vector<Draw> draws;
    std::deque<int> keys;              // one key per poll; 0 when empty
    bool clickOnPoll = false;          // the next poll reports a mouse button press
    int depthClears = 0;
    int presents = 0;
    int framesLeft = -1;               // BeginFrame refuses once this reaches 0 (-1: never)

    uint32_t Now() override { return clock; }
    void WaitUntil(uint32_t deadline) override { clock = deadline; }

    void SetVolume(int v) override
    {
        volume = v < 0 ? 0 : v > 100 ? 100 : v;
        volumesSet.push_back(volume);
    }
    int GetVolume() override { return volume; }
    void SetSync(int order, int row, std::atomic<uint8_t>*) override { syncs.push_back({order, row}); }
    bool LoadTuneByRow(int row) override
    {
        tunesLoaded.push_back(row);
        return true;
    }
    void PlayTune() override { plays++; }
    void LongPlayStart() override { longPlayStarts++; }
    void SelectHiddenTune(int index) override { hiddenTunes.push_back(index); }

    void ActivatePart(EPart part) override { activations.push_back(part); }
    void SwapCamera(EPart part) override { cameraSwaps.push_back(part); }
    void DrawPart(EPart part, int select, float delta) override { draws.push_back({part, select, delta}); }

    void StartLoop() override {}
    bool BeginFrame() override
    {
        if (framesLeft == 0) return false;
        if (framesLeft > 0) framesLeft--;
        return true;
    }
    int PollEvents(MouseRecord*, int* select) override
    {
        if (clickOnPoll && select) *select = 1;
        clickOnPoll = false;
        if (keys.empty()) return 0;
        int key = keys.front();
        keys.pop_front();
        return key;
    }
    void ClearDepth() override { depthClears++; }
    void Present() override { presents++; }
};
