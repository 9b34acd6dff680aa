// startup: the program's run from the setup dialog to the end: the start-up order (dialog,
// archive, music device, screen size, console, window, GL state, loading every part behind the
// loading bar, the first tune), the main loop over the real modules, and the shutdown order with
// the run statistics. Every start-up failure ends the process with exit code 1; only the missing
// archive, the sound device and the video mode are shown in a message box.
// Needs: archive, music, render, surface, parts, app (console, dialogs, loop, script).
#pragma once

#include <cstdint>

#include "app/cmdline.h"
#include "app/script.h"

class sdlvideo_console;

// Sets screenWidth, screenHeight, scaleX and scaleY (parts/partstate.h) from a resolution
// choice: 2 gives 800 x 600, anything else 640 x 480.
void SetScreenGlobals(int resolution);

// Draws one loading-bar frame: pointer to 0, 0 and cursor hidden, colour and depth cleared, a bar
// at the bottom `fraction` x half the screen wide, and the frame shown.
void ShowProgress(sdlvideo_console* console, float fraction);

// Logs the end of a run whose main loop ran from `start` to `end` (milliseconds): "\n", the total
// time, frames and average frame rate when CFG_GLB_SHOWSCENEINFO is on, then "\n OK!" and
// "\n ...\n".
void LogRunEnd(uint32_t start, uint32_t end);

// Runs the disk with the command line's choices and an optional automation script. Returns the
// exit code: 0 after a normal run or a cancelled dialog, 1 when an automation screenshot could
// not be written. Start-up failures end the process with code 1 without returning.
int RunDisk(const CommandLine& line, const Script* script);
