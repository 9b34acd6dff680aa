// Surfaces made for the display: only while a video mode is set, of the screen's size and format.
#include <gtest/gtest.h>

#include "surface/sdlvideo_surface.h"
#include "unit/render/gl_window.h"

TEST(DisplaySurface, TakesTheScreenSizeAndKeepsTheConsoleLink)
{
    int token = 0;  // the surface only keeps the console pointer, it never reads through it
    sdlvideo_console* console = reinterpret_cast<sdlvideo_console*>(&token);
    _dvkSurface s;
    EXPECT_FALSE(s.CreateForDisplay(nullptr, MEM_SYSTEM, 0));
    ASSERT_TRUE(s.CreateForDisplay(console, MEM_SYSTEM, 0));
    EXPECT_EQ(s.GetWidth(), GL_WINDOW_WIDTH);
    EXPECT_EQ(s.GetHeight(), GL_WINDOW_HEIGHT);
    EXPECT_EQ(s.GetConsole(), console);
    const SDL_PixelFormat* screen = SDL_GetVideoSurface()->format;
    EXPECT_EQ(s.GetBitsPerPixel(), screen->BitsPerPixel);
    _dvkSurface copy;
    ASSERT_TRUE(copy.CopySurface(s));
    EXPECT_EQ(copy.GetConsole(), console);
    ASSERT_TRUE(s.Resize(16, 16));
    EXPECT_EQ(s.GetConsole(), console);
}
