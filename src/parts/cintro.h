// cintro: the opening sequence: a winter picture with drifting screen snow on which the group's
// logo, the presents caption and the product logo come and go with the alphas the sequencer
// computes from the intro tune's syncs, framed by the front end's corners, under the sequencer's
// fade-in and fade-out.
// Needs: parts/csnowflake, parts/cfrontend (corners), parts/partstate, render (textures,
// overlay quads), OpenGL 1.1 with a current context.
#pragma once

class CIntro {
public:
    // Loads the intro's eight textures and resets the screen snow. On the first texture that
    // fails logs "\nError loading texture!" and returns false.
    bool Load();
    // Draws one frame of the intro.
    void Draw();
    // Releases the textures; called once at shutdown.
    void Free();
};
