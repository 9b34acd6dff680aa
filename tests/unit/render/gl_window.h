// A real SDL 1.2 OpenGL window for the GL tests, opened once per test binary, with helpers to
// clear the frame and read pixels back (pixel (0, 0) at the top left, as the program draws).
#pragma once

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "render/overlay.h"

#define GL_WINDOW_WIDTH 320
#define GL_WINDOW_HEIGHT 240

class GLWindow : public testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        ASSERT_NE(SDL_SetVideoMode(GL_WINDOW_WIDTH, GL_WINDOW_HEIGHT, 32, SDL_OPENGL), nullptr)
            << SDL_GetError();
        SetGLDefaults(GL_WINDOW_WIDTH, GL_WINDOW_HEIGHT);
    }
    void TearDown() override { SDL_Quit(); }
};

// Clears colour and depth to black.
inline void ClearFrame()
{
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// R, G, B, A of the pixel at (x, y) counted from the top-left corner.
inline uint32_t ReadPixel(int x, int y)
{
    glFinish();
    uint8_t p[4] = {};
    glReadPixels(x, GL_WINDOW_HEIGHT - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// The red, green and blue of ReadPixel, 0xRRGGBB.
inline uint32_t ReadRGB(int x, int y)
{
    return ReadPixel(x, y) >> 8;
}
