// sdlvideo_console: SDL 1.2 window, events and GL extension query; see sdlvideo_console.h.
#include "app/sdlvideo_console.h"

#include <GL/gl.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/dialogs.h"
#include "surface/sdlvideo_surface.h"

// Keeps a single SDL 1.2 window and turns the program's own mode, window-kind and attribute codes
// into SDL calls through lookup tables. The constructor starts SDL's video subsystem, Open sets
// the mode and Close ends both. Attributes and the icon belong between the constructor and Open,
// because SDL takes them up when the mode is set. The screen pointer and the open flag move
// together: a successful Open sets both, and Close and the start of each Open clear them. Input
// leaves through PollEvents, and the extension query needs the context that a GL mode creates.
#define FATAL_TEXT_SIZE 1024
#define SELECT_BIT 0x01  // in the mouse byte: left button (motion) or an odd button number
#define SECOND_BIT 0x04  // in the mouse byte: right button (motion) or buttons 4 to 7

// One mode code: colour depth, SDL flags added to SDL_HWSURFACE, whether GL attributes are set.
struct ModeRow {
    int code;
    int depth;
    Uint32 flags;
    bool glAttributes;
};

// One GL attribute code and its SDL attribute.
struct AttributeRow {
    int code;
    SDL_GLattr attribute;
};

// Red, green and blue sizes requested for a colour depth.
struct ColourSizeRow {
    int depth;
    int red, green, blue;
};

static const ModeRow modeTable[] = {
    {CONSOLE_MODE_8BPP, 8, SDL_HWPALETTE, false},
    {CONSOLE_MODE_16BPP, 16, 0, false},
    {CONSOLE_MODE_32BPP, 32, 0, false},
    {CONSOLE_MODE_OPENGL_8BPP, 8, SDL_OPENGL, true},
    {CONSOLE_MODE_OPENGL_16BPP, 16, SDL_OPENGL, true},
    {CONSOLE_MODE_OPENGL_32BPP, 32, SDL_OPENGL, true},
    {CONSOLE_MODE_OPENGLBLIT_8BPP, 8, SDL_OPENGLBLIT, true},
    {CONSOLE_MODE_OPENGLBLIT_16BPP, 16, SDL_OPENGLBLIT, true},
    {CONSOLE_MODE_OPENGLBLIT_32BPP, 32, SDL_OPENGLBLIT, true},
};
// Stands in for a code that no row holds: an unknown mode still asks for a plain 32-bit surface,
// without GL.
static const ModeRow otherMode = {0, 32, 0, false};

static const AttributeRow attributeTable[] = {
    {CONSOLE_GL_RED_SIZE, SDL_GL_RED_SIZE},
    {CONSOLE_GL_GREEN_SIZE, SDL_GL_GREEN_SIZE},
    {CONSOLE_GL_BLUE_SIZE, SDL_GL_BLUE_SIZE},
    {CONSOLE_GL_ALPHA_SIZE, SDL_GL_ALPHA_SIZE},
    {CONSOLE_GL_BUFFER_SIZE, SDL_GL_BUFFER_SIZE},
    {CONSOLE_GL_DEPTH_SIZE, SDL_GL_DEPTH_SIZE},
    {CONSOLE_GL_STENCIL_SIZE, SDL_GL_STENCIL_SIZE},
    {CONSOLE_GL_DOUBLEBUFFER, SDL_GL_DOUBLEBUFFER},
    {CONSOLE_GL_ACCUM_RED_SIZE, SDL_GL_ACCUM_RED_SIZE},
    {CONSOLE_GL_ACCUM_GREEN_SIZE, SDL_GL_ACCUM_GREEN_SIZE},
    {CONSOLE_GL_ACCUM_BLUE_SIZE, SDL_GL_ACCUM_BLUE_SIZE},
    {CONSOLE_GL_ACCUM_ALPHA_SIZE, SDL_GL_ACCUM_ALPHA_SIZE},
};

static const ColourSizeRow colourSizeTable[] = {{8, 2, 3, 3}, {15, 5, 5, 5}, {16, 5, 6, 5}};
// Depth 32 has no row above, so the 32-bit GL modes land here and request 8 + 8 + 8 = 24 bits of
// colour within a buffer size of 32.
static const ColourSizeRow otherColourSize = {0, 8, 8, 8};

static const ModeRow& FindMode(int code)
{
    for (const ModeRow& row : modeTable)
        if (row.code == code) return row;
    return otherMode;
}

static const ColourSizeRow& FindColourSize(int depth)
{
    for (const ColourSizeRow& row : colourSizeTable)
        if (row.depth == depth) return row;
    return otherColourSize;
}

bool ExtensionListHas(const char* list, const char* name)
{
    // An empty name has to stop here: strstr finds it at every position, so the loop's hit + 1
    // could step past the end of the list. A name with a blank could match across two neighbouring
    // words.
    if (!list || !name || !*name || strchr(name, ' ')) return false;
    size_t length = strlen(name);
    for (const char* hit = strstr(list, name); hit; hit = strstr(hit + 1, name)) {
        // The test for the list's start comes first, which keeps hit[-1] inside the string. With
        // GL_EXT_bgra sought in "GL_EXT_bgra2 GL_EXT_bgra", the first hit fails on the 2 and the
        // second, after the blank, passes.
        bool startsWord = hit == list || hit[-1] == ' ';
        bool endsWord = hit[length] == ' ' || hit[length] == '\0';
        if (startsWord && endsWord) return true;
    }
    return false;
}

sdlvideo_console::sdlvideo_console() : m_screen(nullptr), m_open(0)
{
    // m_screen is already null, so this frees no surface and just shuts the video subsystem down
    // before the fresh start.
    Close();
    SDL_InitSubSystem(SDL_INIT_VIDEO);
}

sdlvideo_console::~sdlvideo_console() { Close(); }

void sdlvideo_console::Close()
{
    if (m_screen) SDL_FreeSurface(m_screen);
    m_screen = nullptr;
    m_open = 0;
    // Only the video subsystem: the music plays through SDL's audio, which must outlive the
    // display.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool sdlvideo_console::Open(int width, int height, int mode, int kind)
{
    if (m_screen) SDL_FreeSurface(m_screen);
    m_screen = nullptr;
    // Cleared before the attempt, so the failure return further down needs no clean-up of its own.
    m_open = 0;

    Uint32 flags = SDL_HWSURFACE;
    if (kind == CONSOLE_FULLSCREEN) flags |= SDL_FULLSCREEN;
    int cursorVisible = kind == CONSOLE_WINDOW ? 1 : 0;

    const ModeRow& row = FindMode(mode);
    flags |= row.flags;
    // Has to precede SDL_SetVideoMode, which reads the attributes when it creates the context. The
    // 16-bit GL mode, for example, requests a buffer of 16 split 5, 6, 5.
    if (row.glAttributes) {
        const ColourSizeRow& sizes = FindColourSize(row.depth);
        SetGLAttribute(CONSOLE_GL_BUFFER_SIZE, row.depth);
        SetGLAttribute(CONSOLE_GL_RED_SIZE, sizes.red);
        SetGLAttribute(CONSOLE_GL_GREEN_SIZE, sizes.green);
        SetGLAttribute(CONSOLE_GL_BLUE_SIZE, sizes.blue);
    }

    SDL_Surface* screen = SDL_SetVideoMode(width, height, row.depth, flags);
    if (!screen) return false;
    m_screen = screen;
    // Must be set before ShowCursor, which returns at once while m_open is 0.
    m_open = 1;
    ShowCursor(cursorVisible);
    return true;
}

bool sdlvideo_console::SetGLAttribute(int attribute, int value)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;  // SDL would use its absent video device
    for (const AttributeRow& row : attributeTable)
        if (row.code == attribute) return SDL_GL_SetAttribute(row.attribute, value) == 0;
    return false;
}

bool sdlvideo_console::SetCaption(const char* title, const char* iconName)
{
    SDL_WM_SetCaption(title, iconName);
    return true;
}

bool sdlvideo_console::SetIcon(_dvkSurface* icon)
{
    if (!icon || !icon->GetSDLSurface() || !SDL_WasInit(SDL_INIT_VIDEO)) return false;
    // Call this before Open: SDL 1.2 expects the icon before the first SDL_SetVideoMode.
    SDL_WM_SetIcon(icon->GetSDLSurface(), nullptr);
    return true;
}

int sdlvideo_console::ShowCursor(int show)
{
    if (!m_open) return 0;
    return SDL_ShowCursor(show);
}

// The casts wrap instead of clamping, so -1 becomes 65535.
void sdlvideo_console::WarpMouse(int x, int y) { SDL_WarpMouse((Uint16)x, (Uint16)y); }

bool sdlvideo_console::SetKeyRepeat(int delay, int interval)
{
    return SDL_EnableKeyRepeat(delay, interval) == 0;
}

// Mouse position and the select and second flags from one motion or button event.
static void ReadMouse(int x, int y, int relX, int relY, Uint8 buttons, MouseRecord* mouse,
                      int* select, int* second)
{
    // Each event replaces the whole record, so a motion followed by a press in the same poll ends
    // with a relative motion of 0.
    if (mouse) *mouse = {(uint16_t)x, (uint16_t)y, (int16_t)relX, (int16_t)relY};
    // The flags are raised here but never lowered, so a caller that wants only this poll's clicks
    // must clear them first. As button numbers, 1 and 3 raise select, 4 raises second and 5 raises
    // both.
    if (select && (buttons & SELECT_BIT)) *select = 1;
    if (second && (buttons & SECOND_BIT)) *second = 1;
}

int sdlvideo_console::PollEvents(MouseRecord* mouse, int* select, int* second)
{
    int key = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_KEYDOWN: key = event.key.keysym.sym; break;
        case SDL_MOUSEMOTION:
            ReadMouse(event.motion.x, event.motion.y, event.motion.xrel, event.motion.yrel,
                      event.motion.state, mouse, select, second);
            break;
        case SDL_MOUSEBUTTONDOWN:
            ReadMouse(event.button.x, event.button.y, 0, 0, event.button.button, mouse, select,
                      second);
            break;
        // Closing the window takes the same path as the Escape key; a key press queued after it
        // replaces it.
        case SDL_QUIT: key = SDLK_ESCAPE; break;
        default: break;
        }
    }
    return key;
}

void sdlvideo_console::Present() { SDL_GL_SwapBuffers(); }

void sdlvideo_console::FatalError(const char* format, ...)
{
    char text[FATAL_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    // Formatted before Close, so arguments that refer to the console's state are read while it
    // still exists. Longer text is cut and still terminated.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Leaves a full-screen mode first, since it could cover the message box.
    Close();
    ShowMessageBox("", text, MESSAGE_PLAIN);
}

bool sdlvideo_console::HasGLExtension(const char* name)
{
    return ExtensionListHas((const char*)glGetString(GL_EXTENSIONS), name);
}
