// The loading bar and the cursor in a real SDL OpenGL window (needs a display): the bar's place,
// width and blended colour read back from the frame, the empty bar of 0.0, and the cursor that
// a window shows until the first loading-bar frame hides it.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "app/sdlvideo_console.h"
#include "app/startup.h"
#include "parts/partstate.h"
#include "render/overlay.h"

class ProgressTest : public testing::Test {
protected:
    void SetUp() override
    {
        console = new sdlvideo_console();
        SetScreenGlobals(1);
        console->SetGLAttribute(CONSOLE_GL_DEPTH_SIZE, 24);
        console->SetGLAttribute(CONSOLE_GL_DOUBLEBUFFER, 1);
        ASSERT_TRUE(console->Open(640, 480, CONSOLE_MODE_OPENGL_32BPP, CONSOLE_WINDOW));
        SetGLDefaults(640, 480);
    }
    void TearDown() override { delete console; }

    // One row of the frame just shown, top row 0, as RGB bytes. Mesa's software driver under
    // Xvfb cannot read the front buffer back, but its back buffer still holds the frame after
    // the swap.
    std::vector<uint8_t> ShownRow(int y)
    {
        std::vector<uint8_t> row(640 * 3);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 479 - y, 640, 1, GL_RGB, GL_UNSIGNED_BYTE, row.data());
        return row;
    }

    sdlvideo_console* console = nullptr;
};

TEST_F(ProgressTest, BarPlaceWidthAndColour)
{
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), 1);  // a window shows the cursor once open
    ShowProgress(console, 0.5f);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), 0);

    // 0.5 x 640 x 0.5 = 160 pixels wide, one pixel high at y 450; (128, 128, 255) at alpha 164
    // over the black clear colour.
    std::vector<uint8_t> bar = ShownRow(450);
    for (int x : {0, 80, 159}) {
        EXPECT_NEAR(bar[x * 3 + 0], 82, 2) << x;
        EXPECT_NEAR(bar[x * 3 + 1], 82, 2) << x;
        EXPECT_NEAR(bar[x * 3 + 2], 164, 2) << x;
    }
    for (int x : {160, 400, 639}) EXPECT_EQ(bar[x * 3 + 2], 0) << x;
    for (int y : {449, 451}) EXPECT_EQ(ShownRow(y)[80 * 3 + 2], 0) << y;

    ShowProgress(console, 0.0f);  // cleared, and a bar of no width
    std::vector<uint8_t> empty = ShownRow(450);
    for (uint8_t v : empty) ASSERT_EQ(v, 0);
}

TEST_F(ProgressTest, ExtensionQueryReadsTheCurrentContext)
{
    EXPECT_TRUE(console->HasGLExtension("GL_EXT_bgra"));  // Mesa has it
    EXPECT_FALSE(console->HasGLExtension("GL_EXT_bgr"));
    EXPECT_FALSE(console->HasGLExtension("GL_EXT_bgra GL_EXT_abgr"));
}
