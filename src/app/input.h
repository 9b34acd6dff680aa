// input: the per-frame handling of the one key the display's poll returns, by a key table that
// says in which sequencer state a key does what. Almost every key works only in the menu (state
// 4); Escape, "q" and closing the window leave the intro, the menu, the bonus part or the outro.
// Needs: the sequencer state, the parts' settings, the tune table's long-play flag, the host.
#pragma once

#include "app/shellhost.h"

// Once per frame: clears *select, polls the display (the last key pressed since the previous
// frame, 27 when the window was closed; mouse motion and buttons update *mouse and may set
// *select), then acts on the key by the table.
void HandleInput(ShellHost& host, int* select, MouseRecord* mouse);

// Acts on one key code (SDL 1.2 key symbols; 0 and keys not in the table do nothing) in the
// current sequencer state.
void HandleKey(ShellHost& host, int key, int* select, MouseRecord* mouse);
