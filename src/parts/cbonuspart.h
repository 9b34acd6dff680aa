// cbonuspart: the hidden bonus scene reached from the menu with "b".
// Stand-in: until the bonus part is built it loads nothing and draws nothing.
#pragma once

class CBonusPart {
public:
    // Loads the scene and its background once at start-up. True on success.
    bool Load();
    // Makes this the active scene part; called on entering the bonus part and before Free.
    void Activate();
    // Draws one frame of the bonus part.
    void Draw();
    // Releases what Load created; called once at shutdown after Activate.
    void Free();
    // Switches between the near and the free camera. False when nothing changed.
    bool SwapCamera();
};
