// cfrontend: the menu overlay drawn over the Christmas scene.
// Stand-in: until the front end is built it loads only the tune table (which the front end
// owns, so the tunes play) and draws nothing.
#pragma once

// The user's settings of the menu (keys "h"/"m" and the left and right arrows).
extern unsigned char panelVisible;  // 1 while the menu panel is shown; starts at 1
extern float scrollSpeed;           // scroller speed 2.0 .. 4.0; starts at 2.0

class CFrontEnd {
public:
    // Loads the tune table once at start-up. True on success.
    bool Load();
    // Draws one frame of the menu; `select` is set when the user confirmed a row this frame,
    // `delta` is the vertical mouse movement (positive upwards).
    void Draw(int select, float delta);
    // Releases what Load created; called once at shutdown.
    void Free();
};
