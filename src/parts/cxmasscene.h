// cxmasscene: the Christmas scene part that runs behind the front end menu.
// Stand-in: until the scene part is built it loads nothing and draws nothing; the life cycle
// and the user's settings are the ones the shell drives.
#pragma once

// The user's settings of the scene (keys "s", keypad 8 and keypad 2).
extern unsigned char cameraMovement;  // 1 while the animation advances; starts at 1
extern float snowDensity;             // 2.0 .. 4.0; starts at 2.0

class CXmasScene {
public:
    // Loads the scene once at start-up. True on success.
    bool Load();
    // Makes this the active scene part; called on entering the scene and before Free.
    void Activate();
    // Advances the animation and draws one frame of the scene.
    void Step();
    // Releases what Load created; called once at shutdown after Activate.
    void Free();
    // Switches between the near and the far camera. False when the scene has no far camera.
    bool SwapCamera();
};
