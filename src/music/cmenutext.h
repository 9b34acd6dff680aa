// cmenutext: the menu row table and playlist. 115 compiled-in rows (menu lines, tune rows naming
// an archive member, scroll rows carrying a scroll text), every tune read into memory at start-up,
// loading a tune by row for the sequencer, the menu's tune change with its fade-out hand-over split
// over frames, the hidden-tune keys and the long-play mode that picks random tunes.
// Needs: music (the player layer), archive (CFLFile and the global archive), base (log, clock).
#pragma once

#include <cstdint>

class CFLFile;

// Row counts and fixed roles.
#define MENU_ROWS 115
#define MENU_TEXT_WIDTH 20
#define MENU_ROW_SCENE_TUNE 32
#define MENU_ROW_INTRO_TUNE 53
#define MENU_ROW_FIRST_SCROLL 82
#define MENU_ROW_OUTRO_TUNE 103
#define MENU_ROW_BONUS_TUNE 104
#define LONGPLAY_ENTRIES 88
#define LONGPLAY_PERIOD_MS 180000

// Row types.
enum MenuRowType : int32_t {
  MENUROW_TEXT = 0,
  MENUROW_TUNE = 1,
  MENUROW_SCROLL = 2,
};

// One row of the table.
struct MenuRow {
  const char* text;        // the menu line: exactly 20 characters, blank-padded, NUL-terminated
  int32_t type;            // MenuRowType
  const char* fileName;    // tune rows: archive member "xm\<name>.xm|.mod|.it"; otherwise null
  CFLFile* file;           // tune rows: the member in memory after Initialise; otherwise null
  const char* scrollText;  // scroll rows: the scroller's text; otherwise null
  int32_t scrollLength;    // scroll rows: characters in scrollText, set by Initialise
};

// What the long-play step needs from the front end's menu. Any missing function counts as: panel
// hidden, selected row 0, scale 1.
struct MenuHooks {
  // The menu selector's update: scrolls by `delta`, draws, stores and returns the selected row.
  int (*update)(float delta);
  // True while the menu panel is shown.
  bool (*panelShown)();
  // The row the menu selected in the last frame.
  int (*selectedRow)();
  // The horizontal screen scale (width / 640).
  float (*scaleX)();
};

// Selection state, main thread only: a tune change waiting for the fade-out to stop the old tune.
extern bool tunePending;
extern const char* tunePendingName;
extern const CFLFile* tunePendingFile;

// Long-play state, main thread only. Input toggles longPlay and calls LongPlayStart when it
// becomes on; the front end calls LongPlayStep each frame while it is on.
extern bool longPlay;
extern int longPlayTarget;
extern uint32_t longPlayDeadline;
extern float longPlaySpeed;

// The 88 rows long play picks from: tune rows 11, 14, ..., 74, four times over.
extern const int longPlayTable[LONGPLAY_ENTRIES];

class CMenuText {
 public:
  // Reads the member of every tune row into memory from the global archive, in row order, and
  // sets every scroll row's length. On the first member that cannot be read, logs
  // "\n CMenuText::Initialise(): can't read file '%s'!\n" and returns false; rows read so far stay
  // loaded. True when all are loaded.
  static bool Initialise();

  // Frees every tune row's member and clears the selection state. Safe to call more than once.
  static void Free();

  // The row at `index`, clamped to 0..114. Never null.
  static const MenuRow* GetRow(int index);

  // The 20-character text of the row at `index`, clamped to 0..114.
  static const char* GetRowText(int index);

  // Frees the playing module, then loads the module of `row` (not started). False when the row
  // is not a tune, its member is not in memory, or the player rejects it (logs
  // "\n Bass: Error loading opening .xm!"). A menu tune change still waiting is dropped, since the
  // tune it waited for is gone.
  static bool LoadTuneByRow(int row);

  // Once per frame from the menu. With `select` set on a tune row, logs
  // "\n selected = %d, '%s'\n"; then, while a tune plays and no change is pending, starts the
  // fade-out (unless one runs) and remembers the row's tune. When a change is pending, no tune
  // plays and no fade runs: loads the remembered tune (logs "\n loading file '%s'!", or
  // "\n Error loading file '%s'!" when the player rejects it), starts it at the user's volume
  // and clears the pending change. A change pending while a tune plays with no fade
  // running (the fade was for a tune replaced meanwhile) starts a fade of the tune now playing.
  static void SelectTune(bool select, int row);

  // A hidden tune key: `index` clamped to 0..10; 0 and 10 select row 114, 1..9 rows 105..113.
  static void SelectHiddenTune(int index);

  // Starts a long-play period: deadline now + 180 s, a target picked by LongPlayRowFor from
  // std::rand() % 32768 (the program seeds the generator), selects it, and sets longPlaySpeed,
  // the scroll delta toward it: +2 when the menu's selected row is greater than the target,
  // else -2; doubled when scaleX > 1.
  static void LongPlayStart();

  // One long-play frame: scrolls the shown menu toward the target and stops on it, completes a
  // pending change, and starts the next period after the deadline.
  static void LongPlayStep();

  // The row LongPlayStart picks for a random number `r` in 0..32767.
  static int LongPlayRowFor(int r);

  // Hands in the front end's menu functions for the long-play step (copied).
  static void SetMenuHooks(const MenuHooks& hooks);
};
