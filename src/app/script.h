// script: the automation mode for deterministic runs. A script is a text file of frame-numbered
// lines; frame 0 is the first frame of the main loop. Input lines are queued as SDL events before
// that frame's poll, so they take the same path as a user's; a screenshot is taken after the
// frame is drawn, before it is shown; quit ends the loop before the frame is run.
//
//   # comment                      blank lines and comments are skipped
//   manual-syncs                   the intro syncs come only from "sync" lines, not the tune
//   FRAME key NAME|CODE            a key press: "escape", "return", "up", "down", "left",
//                                  "right", "f1".."f15", "kp0".."kp9", "space", one character
//                                  ("q", "."), or an SDL key code of two or more digits
//   FRAME mouse X Y [BUTTONS]      pointer motion to X, Y with the button mask held (default 0)
//   FRAME click BUTTON             a button press (1 left, 2 middle, 3 right) at the pointer
//   FRAME close                    the window is closed
//   FRAME sync N                   raises intro sync flag N (0..3)
//   FRAME screenshot FILE          writes the frame buffer to FILE as PNG
//   FRAME quit                     ends the run (with the normal shutdown)
//
// Needs: SDL 1.2 (events), app/screenshot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum EScriptAction { SCRIPT_KEY, SCRIPT_MOUSE, SCRIPT_CLICK, SCRIPT_CLOSE, SCRIPT_SYNC,
                     SCRIPT_SCREENSHOT, SCRIPT_QUIT };

struct ScriptLine {
    uint32_t frame;
    EScriptAction action;
    int a, b, c;       // key code; x, y, buttons; button; sync flag
    std::string file;  // screenshot
};

struct Script {
    std::vector<ScriptLine> lines;  // in frame order (lines of one frame keep the file's order)
    bool manualSyncs = false;
};

// Parses the script text. False with *error ("line N: ...") on the first line it cannot read.
bool ParseScript(const std::string& text, Script* script, std::string* error);

// Reads and parses the file at `path`. False with *error on a read or parse failure.
bool LoadScript(const char* path, Script* script, std::string* error);

// Runs a script frame by frame against the display.
class ScriptPlayer {
public:
    explicit ScriptPlayer(const Script& script) : m_script(script) {}
    // Starts frame `frame`: false when the script quits here; otherwise queues the frame's input
    // events and raises its syncs through raiseSync(flag).
    bool BeginFrame(uint32_t frame, void (*raiseSync)(int flag));
    // After the frame was drawn: writes the frame's screenshots of the `width` x `height` frame
    // buffer. False when one could not be written (the name is in *failed).
    bool AfterDraw(uint32_t frame, int width, int height, std::string* failed);

private:
    const Script& m_script;
    size_t m_next = 0;         // first line not yet run
    int m_mouseX = 0, m_mouseY = 0;
};
