// cfrontend: the menu overlay drawn over the Christmas scene: the panel with the scrolling menu
// list, the scroller strip with the chosen scroll text, the blinking long-play icon, the four
// decorated screen corners and the sequencer's black fades. It owns the tune table, hands the
// menu to the long-play step, and turns a confirmed row into a tune change or a scroll text
// change (the old text fades out before the new one starts).
// Needs: parts/cmenuselector, parts/cscrolltext, parts/partstate, music/cmenutext, render
// (textures, overlay quads), OpenGL 1.1 with a current context.
#pragma once

class CTexture;

// The user's settings of the menu (keys "h"/"m" and the left and right arrows).
extern unsigned char panelVisible;  // 1 while the menu panel is shown; starts at 1
extern float scrollSpeed;           // scroller speed 2.0 .. 4.0; starts at 2.0
// The row the menu selected in the last frame.
extern int selectedRow;

class CFrontEnd {
public:
    // Loads the tune table, the front end's textures and fonts, and sets up the scroller on the
    // first scroll text and the menu list. On a failure logs what failed and returns false.
    bool Load();
    // Draws one frame of the menu; `select` is set when the user confirmed a row this frame,
    // `delta` is the vertical mouse movement (positive upwards). Handles the selection of tune
    // and scroll rows, or the long-play step while long play is on.
    void Draw(int select, float delta);
    // Releases what Load created; called once at shutdown.
    void Free();
};

// Draws the four corner ornaments (white, 128 x 128 scaled) in the screen's corners; nothing
// before the front end has loaded them.
void DrawScreenCorners();

// A 2D texture of a part from the archive: loaded (no mask, quiet) and uploaded. Null after
// logging "\nError loading texture!" when either fails; `delete` the result.
CTexture* LoadPartTexture(const char* path);

// A black full-screen quad with alpha fade x 255 (truncated); nothing when `fade` is 0.
void DrawScreenFade(float fade);
