// cmenutext: the menu row table (generated at build time into menuRows) and the playlist on top
// of it: tunes read into memory at start-up, loading by row, the menu's tune change split over
// frames around the fade-out thread, hidden-tune keys and long play.
// Needs: music (player layer), archive (CFLFile, program archive), base (log, clock).

#include "music/cmenutext.h"

#include <cstdlib>
#include <cstring>

#include "archive/cflfile.h"
#include "base/clock.h"
#include "base/log.h"
#include "music/music.h"

#define HIDDEN_FIRST_ROW 105
#define HIDDEN_LAST_KEY 10
#define HIDDEN_WRAP_ROW 114
#define LONGPLAY_SPEED 2.0f
#define RANDOM_SCALE 0.000030518509f  // 1 / 32767

// The compiled-in table, written by menurowgen.
extern MenuRow menuRows[MENU_ROWS];

bool tunePending = false;
const char* tunePendingName = nullptr;
const CFLFile* tunePendingFile = nullptr;

bool longPlay = false;
int longPlayTarget = 0;
uint32_t longPlayDeadline = 0;
float longPlaySpeed = 0.0f;

const int longPlayTable[LONGPLAY_ENTRIES] = {
    11, 14, 17, 20, 23, 26, 29, 32, 35, 38, 41, 44, 47, 50, 53, 56, 59, 62, 65, 68, 71, 74,
    11, 14, 17, 20, 23, 26, 29, 32, 35, 38, 41, 44, 47, 50, 53, 56, 59, 62, 65, 68, 71, 74,
    11, 14, 17, 20, 23, 26, 29, 32, 35, 38, 41, 44, 47, 50, 53, 56, 59, 62, 65, 68, 71, 74,
    11, 14, 17, 20, 23, 26, 29, 32, 35, 38, 41, 44, 47, 50, 53, 56, 59, 62, 65, 68, 71, 74,
};

static MenuHooks menuHooks = {nullptr, nullptr, nullptr, nullptr};

static int ClampRow(int index) {
  return index < 0 ? 0 : (index >= MENU_ROWS ? MENU_ROWS - 1 : index);
}

static bool LoadTuneImage(const CFLFile* file) {
  return file && file->IsOpen() && MusicLoad(file->GetBuffer(), (size_t)file->GetSize());
}

static void ClearPending() {
  tunePending = false;
  tunePendingName = nullptr;
  tunePendingFile = nullptr;
}

static bool PanelShown() {
  return menuHooks.panelShown && menuHooks.panelShown();
}

static int SelectedRow() {
  return menuHooks.selectedRow ? menuHooks.selectedRow() : 0;
}

static float ScaleX() {
  return menuHooks.scaleX ? menuHooks.scaleX() : 1.0f;
}

bool CMenuText::Initialise() {
  for (int i = 0; i < MENU_ROWS; i++) {
    MenuRow& row = menuRows[i];
    if (row.type == MENUROW_SCROLL) row.scrollLength = (int32_t)std::strlen(row.scrollText);
    if (row.type != MENUROW_TUNE || row.file) continue;
    CFLFile* file = new CFLFile(row.fileName);
    if (!file->IsOpen()) {
      delete file;
      LogMessage("\n CMenuText::Initialise(): can't read file '%s'!\n", row.fileName);
      return false;
    }
    row.file = file;
  }
  return true;
}

void CMenuText::Free() {
  ClearPending();
  for (MenuRow& row : menuRows) {
    delete row.file;
    row.file = nullptr;
  }
}

const MenuRow* CMenuText::GetRow(int index) {
  return &menuRows[ClampRow(index)];
}

const char* CMenuText::GetRowText(int index) {
  return GetRow(index)->text;
}

bool CMenuText::LoadTuneByRow(int row) {
  MusicUnload();
  ClearPending();
  const MenuRow* entry = GetRow(row);
  if (entry->type != MENUROW_TUNE) return false;
  if (!LoadTuneImage(entry->file)) {
    LogMessage("\n Bass: Error loading opening .xm!");
    return false;
  }
  return true;
}

void CMenuText::SelectTune(bool select, int row) {
  const MenuRow* entry = GetRow(row);
  if (select && entry->type == MENUROW_TUNE) {
    LogMessage("\n selected = %d, '%s'\n", row, entry->text);
    if (MusicIsPlaying() && !tunePending) {
      if (!MusicIsFading()) MusicStartFadeOut();
      tunePendingName = entry->fileName;
      tunePendingFile = entry->file;
      tunePending = true;
    }
  }
  // A fade that ended without stopping the tune was for an older one (the sequencer loaded
  // another meanwhile); fade the tune now playing, or the change would wait for ever.
  if (tunePending && MusicIsPlaying() && !MusicIsFading()) MusicStartFadeOut();
  if (tunePending && !MusicIsPlaying() && !MusicIsFading()) {
    MusicUnload();
    if (LoadTuneImage(tunePendingFile)) {
      LogMessage("\n loading file '%s'!", tunePendingName);
    } else {
      LogMessage("\n Error loading file '%s'!", tunePendingName);
    }
    MusicSetVolume(MusicGetVolume());
    MusicPlay();
    ClearPending();
  }
}

void CMenuText::SelectHiddenTune(int index) {
  if (index < 0) index = 0;
  if (index > HIDDEN_LAST_KEY) index = HIDDEN_LAST_KEY;
  int row = (index == 0 || index == HIDDEN_LAST_KEY) ? HIDDEN_WRAP_ROW : HIDDEN_FIRST_ROW + index - 1;
  SelectTune(true, row);
}

int CMenuText::LongPlayRowFor(int r) {
  int index = (int)((float)(r * 87) * RANDOM_SCALE);
  if (index < 0) index = 0;
  if (index > LONGPLAY_ENTRIES - 1) index = LONGPLAY_ENTRIES - 1;
  return longPlayTable[index];
}

void CMenuText::LongPlayStart() {
  longPlayDeadline = timeGetTime() + LONGPLAY_PERIOD_MS;
  longPlayTarget = LongPlayRowFor(std::rand() % 32768);
  SelectTune(true, longPlayTarget);
  longPlaySpeed = SelectedRow() > longPlayTarget ? LONGPLAY_SPEED : -LONGPLAY_SPEED;
  if (ScaleX() > 1.0f) longPlaySpeed *= 2.0f;
}

void CMenuText::LongPlayStep() {
  if (PanelShown() && menuHooks.update) {
    if (menuHooks.update(longPlaySpeed) == longPlayTarget) longPlaySpeed = 0.0f;
  }
  SelectTune(false, longPlayTarget);
  // Signed difference: the millisecond clock wraps.
  if ((int32_t)(timeGetTime() - longPlayDeadline) > 0) LongPlayStart();
}

void CMenuText::SetMenuHooks(const MenuHooks& hooks) {
  menuHooks = hooks;
}
