// The vertex batch: flush points, relative indices and layout changes, with the draw calls it
// issues counted and their pixels read back.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "render/vertexbatch.h"
#include "unit/render/gl_window.h"

// Every glDrawElements of the program code in this binary comes here first, is counted, and goes
// on to the driver's.
static int drawCalls = 0;
// Counts indices, not triangles, and is reset together with drawCalls in SetUp.
static int drawnIndices = 0;

// A definition in the executable is found before the one in the GL shared library, and C linkage
// gives it the same symbol name, so the batch code calls this without being changed.
extern "C" void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    typedef void (*DrawElements)(GLenum, GLsizei, GLenum, const void*);
    // RTLD_NEXT looks past this binary for the next definition, which is the library's. Calling
    // glDrawElements by name here would recurse forever. The lookup runs once, on the first draw.
    static DrawElements driver = (DrawElements)dlsym(RTLD_NEXT, "glDrawElements");
    ++drawCalls;
    drawnIndices += count;
    driver(mode, count, type, indices);
}

class Batch : public testing::Test {
protected:
    void SetUp() override
    {
        ClearFrame();
        // Without texturing and depth test the vertex colour reaches the frame unchanged and no
        // triangle is hidden by an earlier one.
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        BatchEnableArrays();
        BatchSetArrays(BATCH_ARRAY_COLOR);
        // The counters are cleared last, so draws issued during the setup do not count.
        drawCalls = drawnIndices = 0;
    }
    void TearDown() override
    {
        // Some tests end with primitives still pending. They are flushed while the arrays are
        // still enabled, so that the next test starts with an empty batch.
        BatchFlush();
        BatchDisableArrays();
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_DEPTH_TEST);
    }
};

static void SetVertex(BatchVertex& v, float x, float y)
{
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = 0;
    for (int i = 0; i < 4; ++i) v.color.bytes[i] = 255;
}

// One white triangle covering the top-left half of the 4 x 4 cell `cell` of a 16-cell-wide grid;
// its pixel (x + 1, y + 1) shows whether it was drawn.
static void WriteTriangle(int cell)
{
    // Cell 17 is column 1, row 1 and starts at (4, 4); cell 255 starts at (60, 60).
    float x = (float)(cell % 16) * 4, y = (float)(cell / 16) * 4;
    BatchVertex* v = BatchReserveVertices(3);
    // Indices are reserved by the triangle, so 1 makes room for three of them.
    uint16_t* index = BatchReserveIndices(1);
    SetVertex(v[0], x, y);
    SetVertex(v[1], x + 4, y);
    SetVertex(v[2], x, y + 4);
    index[0] = 0;
    index[1] = 1;
    index[2] = 2;
    // The last argument marks the indices as local to these three vertices, so the same 0, 1, 2
    // works wherever the triangle lands in the batch.
    BatchCommit(3, 1, true);
}

static void WriteQuad(float x, float y, float w, float h)
{
    BatchVertex* v = BatchReserveVertices(4);
    uint16_t* index = BatchReserveIndices(2);
    SetVertex(v[0], x, y);
    SetVertex(v[1], x + w, y);
    SetVertex(v[2], x + w, y + h);
    SetVertex(v[3], x, y + h);
    // Two triangles share the diagonal from corner 0 to corner 2.
    static const uint16_t local[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) index[i] = local[i];
    BatchCommit(4, 2, true);
}

static bool CellDrawn(int cell)
{
    return ReadRGB((cell % 16) * 4 + 1, (cell / 16) * 4 + 1) == 0xFFFFFFu;
}

TEST_F(Batch, TriangleStreamDrawsOnceAtThe256thCommit)
{
    // 255 triangles make 765 indices and stay pending. The next commit reaches 768, which triggers
    // the draw without an explicit flush.
    for (int i = 0; i < 255; ++i) WriteTriangle(i);
    EXPECT_EQ(drawCalls, 0);
    EXPECT_FALSE(CellDrawn(0));
    WriteTriangle(255);
    EXPECT_EQ(drawCalls, 1);
    EXPECT_EQ(drawnIndices, 768);
    EXPECT_EQ(vertexBatch.indexCount, 0);
    EXPECT_EQ(vertexBatch.vertexCount, 0);
    for (int cell : {0, 17, 128, 255}) EXPECT_TRUE(CellDrawn(cell)) << cell;

    WriteTriangle(256);  // starts a new batch
    EXPECT_EQ(drawCalls, 1);
    EXPECT_EQ(vertexBatch.indexCount, 3);
    EXPECT_FALSE(CellDrawn(256));
    BatchFlush();
    EXPECT_EQ(drawCalls, 2);
    EXPECT_TRUE(CellDrawn(256));
}

TEST_F(Batch, QuadStreamDrawsOnceAtThe128thCommit)
{
    // A quad has 6 indices, so 128 of them reach the same 768 as 256 triangles, though with 512
    // vertices instead of 768. The 3 x 3 size still covers the pixel that CellDrawn reads.
    for (int i = 0; i < 127; ++i) WriteQuad((float)(i % 16) * 4, (float)(i / 16) * 4, 3, 3);
    EXPECT_EQ(drawCalls, 0);
    WriteQuad(127 % 16 * 4, 127 / 16 * 4, 3, 3);
    EXPECT_EQ(drawCalls, 1);
    EXPECT_EQ(drawnIndices, 768);
    EXPECT_TRUE(CellDrawn(0));
    EXPECT_TRUE(CellDrawn(127));
}

TEST_F(Batch, EmptyFlushDrawsNothing)
{
    BatchFlush();
    BatchFlush();
    EXPECT_EQ(drawCalls, 0);
}

TEST_F(Batch, RelativeCommitMovesLocalIndicesPastVerticesInUse)
{
    BatchVertex* v = BatchReserveVertices(10);
    for (int i = 0; i < 10; ++i) SetVertex(v[i], 300, 200);
    // Ten vertices are committed without a triangle, only to move the start of the next primitive
    // to vertex 10.
    BatchCommit(10, 0, false);
    WriteTriangle(0);
    // Local index 0 plus the 10 vertices already in use.
    EXPECT_EQ(vertexBatch.indices[0], 10);
    EXPECT_EQ(vertexBatch.indices[1], 11);
    EXPECT_EQ(vertexBatch.indices[2], 12);
    BatchFlush();
    EXPECT_TRUE(CellDrawn(0));

    // Without the flag the indices stay as written.
    BatchVertex* w = BatchReserveVertices(3);
    uint16_t* index = BatchReserveIndices(1);
    SetVertex(w[0], 0, 0);
    index[0] = 1;
    index[1] = 2;
    index[2] = 0;
    BatchCommit(3, 1, false);
    EXPECT_EQ(vertexBatch.indices[0], 1);
}

TEST_F(Batch, LayoutChangeDiscardsPendingPrimitives)
{
    WriteTriangle(3);
    WriteQuad(100, 100, 20, 20);
    // Pending vertices were written for the old layout and are dropped, not drawn, so a caller
    // that wants them on screen must flush before changing the layout.
    BatchSetLayout(BATCH_LAYOUT_UV2_RGBA8);
    EXPECT_EQ(vertexBatch.indexCount, 0);
    EXPECT_EQ(vertexBatch.vertexCount, 0);
    BatchFlush();
    EXPECT_EQ(drawCalls, 0);
    EXPECT_FALSE(CellDrawn(3));
    EXPECT_EQ(ReadRGB(110, 110), 0u);
}

TEST_F(Batch, LayoutsPointTheArraysAtTheVertexRecords)
{
    // Layout 7 is expected to give the same arrays as layout 1.
    struct Case { int layout; GLint texcoordSize; GLenum colorType; } cases[] = {
        {1, 2, GL_UNSIGNED_BYTE}, {2, 4, GL_FLOAT}, {3, 4, GL_UNSIGNED_BYTE}, {7, 2, GL_UNSIGNED_BYTE}};
    for (const Case& c : cases) {
        BatchSetLayout(c.layout);
        GLint size = 0, type = 0, stride = 0;
        glGetIntegerv(GL_TEXTURE_COORD_ARRAY_SIZE, &size);
        glGetIntegerv(GL_COLOR_ARRAY_TYPE, &type);
        glGetIntegerv(GL_VERTEX_ARRAY_STRIDE, &stride);
        EXPECT_EQ(size, c.texcoordSize) << c.layout;
        EXPECT_EQ((GLenum)type, c.colorType) << c.layout;
        // The stride is the same for these layouts, so only the meaning of the fields inside a
        // 64-byte record changes.
        EXPECT_EQ(stride, 64);
        void* pointer = nullptr;
        glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
        // The array points straight at the batch's own memory, at the first vertex.
        EXPECT_EQ(pointer, (void*)vertexBatch.vertices[0].position);
    }

    // Layout 2: float colours.
    BatchSetLayout(BATCH_LAYOUT_UV4_RGBA32F);
    BatchVertex* v = BatchReserveVertices(3);
    uint16_t* index = BatchReserveIndices(1);
    const float corners[3][2] = {{200, 10}, {260, 10}, {200, 70}};
    for (int i = 0; i < 3; ++i) {
        v[i].position[0] = corners[i][0];
        v[i].position[1] = corners[i][1];
        v[i].position[2] = 0;
        v[i].color.floats[0] = 0.0f;
        v[i].color.floats[1] = 1.0f;
        v[i].color.floats[2] = 0.0f;
        v[i].color.floats[3] = 1.0f;
        index[i] = (uint16_t)i;
    }
    BatchCommit(3, 1, true);
    BatchFlushAndRestore();
    // (205, 15) lies 5 pixels in from both short sides, well inside the triangle.
    EXPECT_EQ(ReadRGB(205, 15), 0x00FF00u);
    // SetUp chose only the colour array, yet both arrays are on after this flush.
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
    BatchSetArrays(0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
}
