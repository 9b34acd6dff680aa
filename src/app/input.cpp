// input: the key table and its actions; see input.h.
#include "app/input.h"

#include <SDL_keysym.h>

#include "app/sequencer.h"
#include "music/cmenutext.h"
#include "parts/cfrontend.h"
#include "parts/cxmasscene.h"

// Turns the key of a frame into a change of the sequencer state, a setting, the host or the mouse
// record. HandleInput polls the host and hands the key to HandleKey, which runs the first keyTable
// row whose key range and state both match. The actions reach the caller's select flag and mouse
// record through the pointers in KeyFrame, so the main loop sees the changes in the same frame,
// before it steps the sequencer and draws.
#define SETTING_MIN 2.0f  // lower bound of the scroll speed and the snow density
#define SETTING_MAX 4.0f  // upper bound of both

// What a key acts on in its frame.
struct KeyFrame {
    ShellHost& host;
    int key;
    int* select;
    MouseRecord* mouse;
};

// One row of the key table: keys low..high, in `state`, run `action` with `arg`.
struct KeyRow {
    int low;
    int high;
    int state;
    void (*action)(KeyFrame& frame, int arg);
    // Its meaning depends on the action: a target state, a sign, a step or a part. Rows whose
    // action ignores it hold 0.
    int arg;
};

// A float setting moved by `delta` and held within the bounds, compared as a 32-bit float.
static void AdjustSetting(float& value, float delta)
{
    float next = value + delta;
    // With a snow density of 2.0, a step of -0.5 gives 1.5 and is put back to 2.0; a scroll speed
    // of 4.0 stays there on +1.
    if (next < SETTING_MIN) next = SETTING_MIN;
    if (next > SETTING_MAX) next = SETTING_MAX;
    value = next;
}

// Only stores the state; the main loop's SequencerStep call, right after the input, is the first
// to work with it.
static void GoToState(KeyFrame&, int state) { sequencerState = state; }

static void SetSelect(KeyFrame& frame, int) { *frame.select = 1; }

// The menu moves as if the mouse had moved by `dy` pixels.
static void MoveMouseY(KeyFrame& frame, int dy) { frame.mouse->y = (uint16_t)(frame.mouse->y + dy); }

static void ChangeScrollSpeed(KeyFrame&, int sign) { AdjustSetting(scrollSpeed, 1.0f * sign); }

static void ChangeSnowDensity(KeyFrame&, int sign) { AdjustSetting(snowDensity, 0.5f * sign); }

// Starts from the host's current volume instead of a copy kept here, so a change made elsewhere is
// not undone.
static void ChangeVolume(KeyFrame& frame, int step) { frame.host.SetVolume(frame.host.GetVolume() + step); }

static void TogglePanel(KeyFrame&, int) { panelVisible = !panelVisible; }

static void ToggleCameraMovement(KeyFrame&, int) { cameraMovement = !cameraMovement; }

static void ToggleLongPlay(KeyFrame& frame, int)
{
    longPlay = !longPlay;
    // The host is told only when long play is switched on; switching it off just clears the flag.
    if (longPlay) frame.host.LongPlayStart();
}

static void SwapCamera(KeyFrame& frame, int part) { frame.host.SwapCamera((EPart)part); }

// Turns the key into an index from 0: F3 gives 0 and F12 gives 9. The range of the table row keeps
// the result within 0..9.
static void SelectHiddenTune(KeyFrame& frame, int) { frame.host.SelectHiddenTune(frame.key - SDLK_F3); }

// A key may have several rows as long as their states differ, as "c" has for the menu and the
// bonus part. If two rows overlap in both key and state, the later one is not reached.
static const KeyRow keyTable[] = {
    {SDLK_ESCAPE, SDLK_ESCAPE, SEQ_INTRO_LOGOS, GoToState, SEQ_INTRO_FADE_OUT},
    {SDLK_q, SDLK_q, SEQ_INTRO_LOGOS, GoToState, SEQ_INTRO_FADE_OUT},
    {SDLK_ESCAPE, SDLK_ESCAPE, SEQ_MENU, GoToState, SEQ_SCENE_TO_OUTRO},
    {SDLK_q, SDLK_q, SEQ_MENU, GoToState, SEQ_SCENE_TO_OUTRO},
    {SDLK_ESCAPE, SDLK_ESCAPE, SEQ_BONUS, GoToState, SEQ_BONUS_FADE_OUT},
    {SDLK_q, SDLK_q, SEQ_BONUS, GoToState, SEQ_BONUS_FADE_OUT},
    {SDLK_ESCAPE, SDLK_ESCAPE, SEQ_OUTRO_HOLD, GoToState, SEQ_OUTRO_FADE_OUT},
    {SDLK_q, SDLK_q, SEQ_OUTRO_HOLD, GoToState, SEQ_OUTRO_FADE_OUT},
    {SDLK_RETURN, SDLK_RETURN, SEQ_MENU, SetSelect, 0},
    {SDLK_UP, SDLK_UP, SEQ_MENU, MoveMouseY, -1},
    {SDLK_DOWN, SDLK_DOWN, SEQ_MENU, MoveMouseY, +1},
    {SDLK_LEFT, SDLK_LEFT, SEQ_MENU, ChangeScrollSpeed, +1},
    {SDLK_RIGHT, SDLK_RIGHT, SEQ_MENU, ChangeScrollSpeed, -1},
    {SDLK_PERIOD, SDLK_PERIOD, SEQ_MENU, ChangeVolume, +1},
    {SDLK_COMMA, SDLK_COMMA, SEQ_MENU, ChangeVolume, -1},
    {SDLK_h, SDLK_h, SEQ_MENU, TogglePanel, 0},
    {SDLK_m, SDLK_m, SEQ_MENU, TogglePanel, 0},
    {SDLK_l, SDLK_l, SEQ_MENU, ToggleLongPlay, 0},
    {SDLK_s, SDLK_s, SEQ_MENU, ToggleCameraMovement, 0},
    {SDLK_KP8, SDLK_KP8, SEQ_MENU, ChangeSnowDensity, +1},
    {SDLK_KP2, SDLK_KP2, SEQ_MENU, ChangeSnowDensity, -1},
    {SDLK_b, SDLK_b, SEQ_MENU, GoToState, SEQ_SCENE_TO_BONUS},
    {SDLK_c, SDLK_c, SEQ_MENU, SwapCamera, PART_XMAS},
    {SDLK_c, SDLK_c, SEQ_BONUS, SwapCamera, PART_BONUS},
    {SDLK_F3, SDLK_F12, SEQ_MENU, SelectHiddenTune, 0},
};

void HandleKey(ShellHost& host, int key, int* select, MouseRecord* mouse)
{
    // 0 stands for no key in this frame.
    if (key == 0) return;
    KeyFrame frame = {host, key, select, mouse};
    for (const KeyRow& row : keyTable) {
        if (key >= row.low && key <= row.high && sequencerState == row.state) {
            row.action(frame, row.arg);
            // An action may have changed sequencerState, so going on would test the remaining rows
            // against the new state and could run a second action for one key press.
            return;
        }
    }
}

void HandleInput(ShellHost& host, int* select, MouseRecord* mouse)
{
    *select = 0;
    // The poll may set *select for a mouse button and Return may set it afterwards, so it is
    // cleared before both and a selection lasts one frame.
    int key = host.PollEvents(mouse, select);
    HandleKey(host, key, select, mouse);
}
