// script: automation script parser and player; see script.h.
#include "app/script.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/screenshot.h"

// One script command: its word, how many arguments it takes and its action.
struct CommandRow {
    const char* word;
    // Counted without the frame number and the command word.
    int minArgs, maxArgs;
    EScriptAction action;
};

// Key names of the script, besides single characters (their own code) and plain codes.
struct KeyNameRow {
    const char* name;
    int first;   // code of the name, or of the first key of a numbered run
    // A count of 1 also tells ReadKey to compare the whole name instead of a prefix and a number.
    int count;   // 1, or the length of a numbered run ("f1".."f15", "kp0".."kp9")
    int base;    // the number the run starts at
};

static const CommandRow commandTable[] = {
    {"key", 1, 1, SCRIPT_KEY},         {"mouse", 2, 3, SCRIPT_MOUSE},
    {"click", 1, 1, SCRIPT_CLICK},     {"close", 0, 0, SCRIPT_CLOSE},
    {"sync", 1, 1, SCRIPT_SYNC},       {"screenshot", 1, 1, SCRIPT_SCREENSHOT},
    {"quit", 0, 0, SCRIPT_QUIT},
};

static const KeyNameRow keyNameTable[] = {
    {"escape", SDLK_ESCAPE, 1, 0}, {"return", SDLK_RETURN, 1, 0}, {"enter", SDLK_RETURN, 1, 0},
    {"space", SDLK_SPACE, 1, 0},   {"tab", SDLK_TAB, 1, 0},       {"backspace", SDLK_BACKSPACE, 1, 0},
    {"up", SDLK_UP, 1, 0},         {"down", SDLK_DOWN, 1, 0},     {"left", SDLK_LEFT, 1, 0},
    {"right", SDLK_RIGHT, 1, 0},   {"f", SDLK_F1, 15, 1},         {"kp", SDLK_KP0, 10, 0},
};

static const CommandRow* FindCommand(const std::string& word)
{
    for (const CommandRow& row : commandTable)
        if (word == row.word) return &row;
    return nullptr;
}

// A whole decimal number within lo..hi.
static bool ReadNumber(const std::string& text, long lo, long hi, long* value)
{
    // strtol turns an empty string into 0 with *end at the terminator, so without this test it
    // would pass as a number.
    if (text.empty()) return false;
    char* end = nullptr;
    long v = strtol(text.c_str(), &end, 10);
    // *end is nonzero when text follows the digits, as in "12x", or when there are no digits at
    // all.
    if (*end || v < lo || v > hi) return false;
    *value = v;
    return true;
}

// An SDL key code: a name of the table, a single character, or a code of two or more digits.
static bool ReadKey(const std::string& text, int* key)
{
    // Names are tried before characters and codes. "f3" matches the prefix "f" with n = 3 and
    // gives SDLK_F1 + 2; "f" alone is not longer than the prefix, so it falls through to the
    // single-character rule and means the letter key.
    for (const KeyNameRow& row : keyNameTable) {
        if (row.count == 1) {
            if (text == row.name) return *key = row.first, true;
            continue;
        }
        size_t length = strlen(row.name);
        long n;
        if (text.size() > length && text.compare(0, length, row.name) == 0 &&
            ReadNumber(text.substr(length), row.base, row.base + row.count - 1, &n))
            return *key = row.first + (int)(n - row.base), true;
    }
    // Printable ASCII without the space, which has a name instead. A lone digit is a character
    // here: "5" gives code 53, not 5.
    if (text.size() == 1 && (unsigned char)text[0] > ' ' && (unsigned char)text[0] < 127)
        return *key = (unsigned char)text[0], true;
    long code;
    // The length test keeps single digits out, so "27" is read as code 27, the Escape key.
    if (text.size() > 1 && ReadNumber(text, 1, SDLK_LAST - 1, &code)) return *key = (int)code, true;
    return false;
}

// Fills the arguments of one line; false with *why when one does not fit.
static bool ReadArguments(ScriptLine& line, const std::vector<std::string>& args, std::string* why)
{
    // The zeros stand in for arguments left out: "mouse 10 20" gets a button mask of 0.
    long v[3] = {0, 0, 0};
    // Reads args[0] without a test, so the argument count must have been checked against the
    // command's row first, as ParseScript does.
    switch (line.action) {
    case SCRIPT_KEY:
        if (!ReadKey(args[0], &line.a)) return *why = "unknown key '" + args[0] + "'", false;
        return true;
    case SCRIPT_MOUSE:
        // The first two numbers are coordinates and the third the button mask; the limits match
        // the 16-bit and 8-bit event fields that PushMotion fills.
        for (size_t i = 0; i < args.size(); ++i)
            if (!ReadNumber(args[i], 0, i < 2 ? 65535 : 255, &v[i])) return *why = "bad number '" + args[i] + "'", false;
        line.a = (int)v[0], line.b = (int)v[1], line.c = (int)v[2];
        return true;
    case SCRIPT_CLICK:
        if (!ReadNumber(args[0], 1, 255, &v[0])) return *why = "bad button '" + args[0] + "'", false;
        line.a = (int)v[0];
        return true;
    case SCRIPT_SYNC:
        if (!ReadNumber(args[0], 0, 3, &v[0])) return *why = "sync flag must be 0..3", false;
        line.a = (int)v[0];
        return true;
    case SCRIPT_SCREENSHOT: line.file = args[0]; return true;
    default: return true;
    }
}

bool ParseScript(const std::string& text, Script* script, std::string* error)
{
    // Drops what an earlier parse left. When a line fails, the script keeps the lines read before
    // it, so it should be used only after a true result.
    script->lines.clear();
    script->manualSyncs = false;
    std::istringstream in(text);
    std::string raw;
    for (int number = 1; std::getline(in, raw); ++number) {
        // Without a '#', find gives npos and substr keeps the whole line. The cut comes before the
        // split into words, so a file name can contain neither '#' nor spaces.
        std::istringstream words(raw.substr(0, raw.find('#')));
        std::vector<std::string> tokens;
        for (std::string word; words >> word;) tokens.push_back(word);
        // Blank and comment lines still advance the number, so error messages count lines as an
        // editor does.
        if (tokens.empty()) continue;
        std::string where = "line " + std::to_string(number) + ": ";
        // Holds for the whole script, wherever the line stands.
        if (tokens.size() == 1 && tokens[0] == "manual-syncs") {
            script->manualSyncs = true;
            continue;
        }
        long frame;
        if (!ReadNumber(tokens[0], 0, 0x7FFFFFFF, &frame)) return *error = where + "frame number expected", false;
        // A line with nothing but a frame number has no command and ends in the same error as an
        // unknown word.
        const CommandRow* row = tokens.size() > 1 ? FindCommand(tokens[1]) : nullptr;
        if (!row) return *error = where + "unknown command", false;
        std::vector<std::string> args(tokens.begin() + 2, tokens.end());
        if ((int)args.size() < row->minArgs || (int)args.size() > row->maxArgs)
            return *error = where + "wrong number of arguments for '" + row->word + "'", false;
        ScriptLine line = {(uint32_t)frame, row->action, 0, 0, 0, {}};
        std::string why;
        if (!ReadArguments(line, args, &why)) return *error = where + why, false;
        // Kept in frame order as read, lines of one frame in file order.
        auto after = std::upper_bound(script->lines.begin(), script->lines.end(), line.frame,
                                      [](uint32_t frame, const ScriptLine& x) { return frame < x.frame; });
        script->lines.insert(after, line);
    }
    return true;
}

bool LoadScript(const char* path, Script* script, std::string* error)
{
    std::ifstream file(path);
    if (!file) return *error = std::string("cannot read '") + path + "'", false;
    std::stringstream text;
    // An empty file leaves the text empty, which parses as a script without lines and is no error.
    text << file.rdbuf();
    return ParseScript(text.str(), script, error);
}

// Queues a key press without a release. SDL copies the event into its queue, so the local variable
// is enough, here and in the other push functions.
static void PushKey(int key)
{
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = (SDLKey)key;
    SDL_PushEvent(&event);
}

// Carries both the absolute position and the step from the last one, as a real motion event does,
// so the receiver can use either.
static void PushMotion(int x, int y, int relX, int relY, int buttons)
{
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.state = (Uint8)buttons;
    event.motion.x = (Uint16)x;
    event.motion.y = (Uint16)y;
    event.motion.xrel = (Sint16)relX;
    event.motion.yrel = (Sint16)relY;
    SDL_PushEvent(&event);
}

static void PushButton(int button, int x, int y)
{
    SDL_Event event = {};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = (Uint8)button;
    event.button.state = SDL_PRESSED;
    event.button.x = (Uint16)x;
    event.button.y = (Uint16)y;
    SDL_PushEvent(&event);
}

static void PushClose()
{
    SDL_Event event = {};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

// Call it with rising frame numbers: m_next moves only forward, and lines of frames that were
// passed over are dropped without being run.
bool ScriptPlayer::BeginFrame(uint32_t frame, void (*raiseSync)(int flag))
{
    const std::vector<ScriptLine>& lines = m_script.lines;
    while (m_next < lines.size() && lines[m_next].frame < frame) ++m_next;
    // Walks with its own index and leaves m_next at the frame's first line, because AfterDraw goes
    // over the same lines again for the screenshots.
    for (size_t i = m_next; i < lines.size() && lines[i].frame == frame; ++i) {
        const ScriptLine& line = lines[i];
        switch (line.action) {
        // Lines before the quit in this frame have already been carried out; those after it are
        // not run.
        case SCRIPT_QUIT: return false;
        case SCRIPT_KEY: PushKey(line.a); break;
        case SCRIPT_MOUSE:
            // The step must be worked out before the position is updated below. From the start at
            // 0, 0, "mouse 320 240" moves by 320, 240; a following "mouse 300 250" moves by -20,
            // 10.
            PushMotion(line.a, line.b, line.a - m_mouseX, line.b - m_mouseY, line.c);
            m_mouseX = line.a, m_mouseY = line.b;
            break;
        // Uses the position set by the script's last mouse line, so within one frame a "mouse"
        // line must stand above the "click" it is meant for.
        case SCRIPT_CLICK: PushButton(line.a, m_mouseX, m_mouseY); break;
        case SCRIPT_CLOSE: PushClose(); break;
        case SCRIPT_SYNC: raiseSync(line.a); break;
        // Nothing is drawn yet at this point; AfterDraw takes the picture.
        case SCRIPT_SCREENSHOT: break;
        }
    }
    return true;
}

bool ScriptPlayer::AfterDraw(uint32_t frame, int width, int height, std::string* failed)
{
    const std::vector<ScriptLine>& lines = m_script.lines;
    // Relies on BeginFrame having been called for the same frame, which puts m_next on its first
    // line.
    for (size_t i = m_next; i < lines.size() && lines[i].frame == frame; ++i) {
        if (lines[i].action != SCRIPT_SCREENSHOT) continue;
        if (!SaveFrameBuffer(lines[i].file.c_str(), width, height)) {
            *failed = lines[i].file;
            // Stops at the first file that fails, so later screenshots of the same frame are not
            // written.
            return false;
        }
    }
    return true;
}
