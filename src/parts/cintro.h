// cintro: the opening logos over a winter picture, timed by the sequencer's fades and alphas.
// Stand-in: until the intro is built it loads nothing and draws nothing.
#pragma once

class CIntro {
public:
    // Loads the intro's pictures once at start-up. True on success.
    bool Load();
    // Draws one frame of the intro.
    void Draw();
    // Releases the pictures; called once at shutdown.
    void Free();
};
