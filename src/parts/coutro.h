// coutro: the closing scene shown after the user leaves the menu.
// Stand-in: until the outro is built it loads nothing and draws nothing.
#pragma once

class COutro {
public:
    // Loads the scene and its pictures once at start-up. True on success.
    bool Load();
    // Makes this the active scene part; called on entering the outro and before Free.
    void Activate();
    // Draws one frame of the outro.
    void Draw();
    // Releases what Load created; called once at shutdown after Activate.
    void Free();
};
