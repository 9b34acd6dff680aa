// sdlvideo_console: the program's thin layer over SDL 1.2 for the window: video initialisation,
// OpenGL attributes, the video mode, caption and icon, cursor and pointer, key repeat, the event
// poll, the buffer swap, the fatal display error and the OpenGL extension query. It keeps its own
// numbering of modes, window kinds and attributes, translated to SDL's by tables.
// Needs: SDL 1.2 (video), OpenGL (glGetString), surface (the icon), app/dialogs (message box).
#pragma once

#include <SDL.h>

#include <cstdint>

#include "app/shellhost.h"

class _dvkSurface;

// Mode codes of Open.
enum {
    CONSOLE_MODE_8BPP = 1118,
    CONSOLE_MODE_16BPP = 1119,
    CONSOLE_MODE_32BPP = 1120,
    CONSOLE_MODE_OPENGL_8BPP = 1121,
    CONSOLE_MODE_OPENGL_16BPP = 1122,
    CONSOLE_MODE_OPENGL_32BPP = 1123,
    CONSOLE_MODE_OPENGLBLIT_8BPP = 1124,
    CONSOLE_MODE_OPENGLBLIT_16BPP = 1125,
    CONSOLE_MODE_OPENGLBLIT_32BPP = 1126,
};

// Window-kind codes of Open: full screen (cursor hidden), window with the cursor shown; any
// other value is a window with the cursor hidden.
enum { CONSOLE_FULLSCREEN = 40, CONSOLE_WINDOW = 41 };

// Attribute codes of SetGLAttribute.
enum {
    CONSOLE_GL_RED_SIZE = 1,
    CONSOLE_GL_GREEN_SIZE,
    CONSOLE_GL_BLUE_SIZE,
    CONSOLE_GL_ALPHA_SIZE,
    CONSOLE_GL_BUFFER_SIZE,
    CONSOLE_GL_DEPTH_SIZE,
    CONSOLE_GL_STENCIL_SIZE,
    CONSOLE_GL_DOUBLEBUFFER,
    CONSOLE_GL_ACCUM_RED_SIZE,
    CONSOLE_GL_ACCUM_GREEN_SIZE,
    CONSOLE_GL_ACCUM_BLUE_SIZE,
    CONSOLE_GL_ACCUM_ALPHA_SIZE,
};

class sdlvideo_console {
public:
    // Not open, no screen; closes any earlier SDL state and initialises SDL's video subsystem.
    // When that fails the console stays closed (Open then fails).
    sdlvideo_console();
    // Close.
    ~sdlvideo_console();
    sdlvideo_console(const sdlvideo_console&) = delete;
    sdlvideo_console& operator=(const sdlvideo_console&) = delete;

    // Frees the screen surface if there is one and shuts SDL's video subsystem down (the audio
    // that the music plays through stays).
    void Close();

    // Sets the video mode: `width` x `height`, a mode code (depth, SDL flags, whether GL
    // attributes are requested) and a window-kind code. For GL modes the buffer size and the red,
    // green and blue sizes of the depth are requested after any attributes set before. True on
    // success (open, cursor shown or hidden by the kind); false leaves the console closed.
    bool Open(int width, int height, int mode, int kind);

    // Requests an OpenGL attribute by its code. False for an unknown code, when SDL's video is
    // not initialised, or when SDL refuses.
    bool SetGLAttribute(int attribute, int value);

    // Window caption and icon name. Always true.
    bool SetCaption(const char* title, const char* iconName);

    // The window icon from a surface (no mask). False for a null or empty surface, or when
    // SDL's video is not initialised.
    bool SetIcon(_dvkSurface* icon);

    // Shows (1) or hides (0) the cursor while the console is open; SDL's previous state, or 0
    // when not open.
    int ShowCursor(int show);

    // Moves the pointer; both coordinates are cut to 16 bits.
    void WarpMouse(int x, int y);

    // Keyboard repeat after `delay` ms every `interval` ms. True when SDL accepted it.
    bool SetKeyRepeat(int delay, int interval);

    // Drains SDL's event queue. Returns the key symbol of the last key pressed since the previous
    // call, 27 when the window was closed, otherwise 0. Motion and button presses fill *mouse
    // (x, y, and the relative motion of a motion event; 0 for a button) when it is given; the
    // byte after the device number (a motion's button mask, a press's button number) sets
    // *select when its bit 0 is set and *second when its bit 2 is set, for those given.
    int PollEvents(MouseRecord* mouse, int* select, int* second);

    // Swaps the OpenGL buffers.
    void Present();

    // Formats the message (at most 1023 characters), closes the console, writes the message to
    // standard error and shows it in a message box with an empty caption and an OK button when a
    // desktop is there.
    void FatalError(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // True when the current OpenGL context's extension list (glGetString of the linked GL
    // library) holds `name` as a whole word. False for an empty name or one holding a blank, or
    // when there is no list.
    bool HasGLExtension(const char* name);

    // True after a successful Open.
    bool IsOpen() const { return m_open != 0; }

private:
    SDL_Surface* m_screen;
    int m_open;
};

// True when the blank-separated `list` holds `name` as a whole word (at the start or after a
// blank, followed by a blank or the end). False for a null list, an empty name or a name
// holding a blank.
bool ExtensionListHas(const char* list, const char* name);
