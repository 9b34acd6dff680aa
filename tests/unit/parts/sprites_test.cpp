// Sprite quads in the vertex batch and the screen snow on screen, in a real GL context.
#include <gtest/gtest.h>

#include <cmath>

#include "parts/csnowflake.h"
#include "parts/partstate.h"
#include "render/ctexture.h"
#include "render/vertexbatch.h"
#include "unit/render/gl_window.h"
#include "unit/render/test_archive.h"

// Checks the quads that SpriteQuad and RotatedSpriteQuad append to the shared vertexBatch, then
// the snow as pixels read back from the frame. A quad is four vertices and six indices, which the
// tests read before the batch is flushed. SetUp empties the batch, so vertex numbers count from 0
// in each test.
class Sprites : public testing::Test {
protected:
    void SetUp() override
    {
        BatchEnableArrays();
        BatchFlushAndRestore();
    }
    void TearDown() override { BatchFlush(); }
    // Corner k of the quad that starts at vertex `first`, relative to the centre.
    static void Corner(int first, int k, const c_vector& centre, float* x, float* y)
    {
        *x = vertexBatch.vertices[first + k].position[0] - centre.x;
        *y = vertexBatch.vertices[first + k].position[1] - centre.y;
    }
};

TEST_F(Sprites, QuadCornersColourAndTriangles)
{
    const c_vector p = {100.0f, 50.0f, 0.5f};
    SpriteQuad(p, 1.0f, 1.0f, 0, 0, 0, 0, 0);  // something before, so the indices move
    // Half sizes 4 and 3 around (100, 50) give x 96 to 104 and y 47 to 53. The 128 before the last
    // argument scales red, green and blue; the alpha of 77 goes in unchanged.
    SpriteQuad(p, 4.0f, 3.0f, 255, 128, 0, 128, 77);
    ASSERT_EQ(vertexBatch.vertexCount, 8);
    ASSERT_EQ(vertexBatch.indexCount, 12);
    const float corners[4][2] = {{96, 47}, {96, 53}, {104, 53}, {104, 47}};
    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int k = 0; k < 4; ++k) {
        const BatchVertex& v = vertexBatch.vertices[4 + k];
        EXPECT_EQ(v.position[0], corners[k][0]) << k;
        EXPECT_EQ(v.position[1], corners[k][1]) << k;
        EXPECT_EQ(v.position[2], 0.5f) << k;
        EXPECT_EQ(v.texcoord[0], uv[k][0]) << k;
        EXPECT_EQ(v.texcoord[1], uv[k][1]) << k;
        EXPECT_EQ(v.color.bytes[0], 127) << "128 x 255 / 256";
        EXPECT_EQ(v.color.bytes[1], 64);
        EXPECT_EQ(v.color.bytes[2], 0);
        EXPECT_EQ(v.color.bytes[3], 77);
    }
    // Both triangles share the diagonal from corner 0 to corner 2, and the indices are offset by
    // the first quad's 4 vertices.
    const uint16_t triangles[6] = {4, 5, 6, 4, 6, 7};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(vertexBatch.indices[6 + i], triangles[i]) << i;
}

TEST_F(Sprites, RotatedQuadTurnsItsCorners)
{
    const c_vector p = {50.0f, 60.0f, 0.0f};
    // The half sizes apply after the turn, so a quarter turn keeps the 8 x 4 outline and moves the
    // corners one place round it: at 90 degrees corner 0 goes from (-4, -2) to (-4, 2), where
    // corner 1 was.
    struct { float angle; float corners[4][2]; } cases[] = {
        {0.0f, {{-4, -2}, {-4, 2}, {4, 2}, {4, -2}}},
        {360.0f, {{-4, -2}, {-4, 2}, {4, 2}, {4, -2}}},
        {90.0f, {{-4, 2}, {4, 2}, {4, -2}, {-4, -2}}},
        {-90.0f, {{4, -2}, {-4, -2}, {-4, 2}, {4, 2}}},
        {270.0f, {{4, -2}, {-4, -2}, {-4, 2}, {4, 2}}},
    };
    for (const auto& c : cases) {
        // Puts the next quad at vertex 0, where Corner() is told to look.
        BatchFlushAndRestore();
        RotatedSpriteQuad(p, 4.0f, 2.0f, 255, 255, 255, 255, 255, c.angle);
        for (int k = 0; k < 4; ++k) {
            float x, y;
            Corner(0, k, p, &x, &y);
            EXPECT_NEAR(x, c.corners[k][0], 1e-4) << c.angle << " corner " << k;
            EXPECT_NEAR(y, c.corners[k][1], 1e-4) << c.angle << " corner " << k;
        }
    }
}

TEST_F(Sprites, FullBatchFlushesBetweenQuads)
{
    // A quad's centre x is its number, so the first vertex left shows which one opened the new
    // batch: quad 128, with its left edge at 127.
    for (int i = 0; i < 200; ++i) SpriteQuad(c_vector{1.0f * i, 0.0f, 0.0f}, 1.0f, 1.0f, 255, 255, 255, 255, 255);
    // 128 quads fill the indices and were drawn; the rest start the batch again from vertex 0.
    EXPECT_EQ(vertexBatch.vertexCount, 72 * 4);
    EXPECT_EQ(vertexBatch.indexCount, 72 * 6);
    EXPECT_EQ(vertexBatch.indices[0], 0);
    EXPECT_EQ(vertexBatch.vertices[0].position[0], 128.0f - 1.0f);
}

TEST_F(Sprites, ScreenSnowIsDrawnAdditively)
{
    OpenTestArchive({{"tex\\flake.tga", MakeTGA32(8, 8, [](int, int) { return 0xFFFFFFFFu; })}});
    CTexture flake;
    ASSERT_TRUE(flake.LoadFromFile("tex\\flake.tga", nullptr, 0, 0));
    ASSERT_TRUE(flake.UploadToGL());
    glClearColor(0.25f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The whole array is set because it is global and keeps earlier values. This row at y 100
    // stays clear of the probes at y 20.
    for (int i = 0; i < SCREEN_SNOW_FLAKES; ++i)
        screenSnow[i] = CSnowFlake{10.0f + 3 * i, 100.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    // Covers 16 to 24 on both axes, so (20, 20) is inside and (30, 20) outside.
    screenSnow[0] = CSnowFlake{20.0f, 20.0f, 0.0f, 0.0f, 4.0f, 4.0f};
    DrawScreenSnow(&flake);
    uint32_t lit = ReadRGB(20, 20);
    EXPECT_EQ(lit >> 16, 0xFFu) << "red added to the clear colour, clamped";
    // The clear colour has no blue, so this is the flake's own light.
    EXPECT_GE(lit & 0xFF, 0xF0u);
    EXPECT_EQ(ReadRGB(30, 20), 0x400000u) << "beside the flake: the clear colour";
    EXPECT_EQ(vertexBatch.vertexCount, 0) << "flushed";
}
