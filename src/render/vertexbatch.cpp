// vertexbatch: the shared vertex and index batch; see vertexbatch.h. Needs OpenGL 1.1.
#include "render/vertexbatch.h"

#include <GL/gl.h>

#include <cstddef>

// Collects small indexed triangles in client memory and draws them together. A caller reserves
// space, writes through the returned pointers and commits, which advances the two counts in
// vertexBatch; reserving and committing flush when space runs out. Both counts are reset together,
// while the array pointers set by BatchSetLayout stay aimed at the start of the batch.
#define BATCH_STRIDE ((GLsizei)sizeof(BatchVertex))

static_assert(sizeof(BatchVertex) == 64, "a batch vertex is 64 bytes");
static_assert(offsetof(BatchVertex, color) == 16, "colour at offset 16");
static_assert(offsetof(BatchVertex, position) == 32, "position at offset 32");

// Array set-up of one layout.
struct BatchLayout {
    GLint texcoordSize;
    GLenum colorType;
};

// Layouts 1, 2 and 3.
static const BatchLayout layouts[] = {
    {2, GL_UNSIGNED_BYTE},
    {4, GL_FLOAT},
    {4, GL_UNSIGNED_BYTE},
};

// The arrays BatchSetArrays switches, by flag bit.
static const struct { int flag; GLenum array; } switchableArrays[] = {
    {BATCH_ARRAY_TEXCOORD, GL_TEXTURE_COORD_ARRAY},
    {BATCH_ARRAY_COLOR, GL_COLOR_ARRAY},
};

VertexBatch vertexBatch;

static void Empty()
{
    vertexBatch.indexCount = 0;
    vertexBatch.vertexCount = 0;
}

void BatchEnableArrays()
{
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    BatchSetLayout(BATCH_LAYOUT_UV2_RGBA8);
}

void BatchSetLayout(int layout)
{
    // Other values become layout 1 before the lookup, which keeps layout - 1 within 0 to 2.
    if (layout != BATCH_LAYOUT_UV4_RGBA32F && layout != BATCH_LAYOUT_UV4_RGBA8)
        layout = BATCH_LAYOUT_UV2_RGBA8;
    const BatchLayout& l = layouts[layout - 1];
    BatchVertex* first = vertexBatch.vertices;
    glTexCoordPointer(l.texcoordSize, GL_FLOAT, BATCH_STRIDE, first->texcoord);
    glColorPointer(4, l.colorType, BATCH_STRIDE, &first->color);
    glVertexPointer(3, GL_FLOAT, BATCH_STRIDE, first->position);
    // Pending vertices were written for the previous layout and are dropped, so a caller that
    // wants them drawn must flush first.
    Empty();
}

void BatchSetArrays(int flags)
{
    for (const auto& entry : switchableArrays) {
        if (flags & entry.flag) glEnableClientState(entry.array);
        else glDisableClientState(entry.array);
    }
}

void BatchDisableArrays()
{
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

BatchVertex* BatchReserveVertices(int n)
{
    // n must not exceed BATCH_MAX_VERTICES, since even an empty batch has no more room.
    if (vertexBatch.vertexCount + n > BATCH_MAX_VERTICES) BatchFlush();
    return vertexBatch.vertices + vertexBatch.vertexCount;
}

uint16_t* BatchReserveIndices(int n)
{
    // A flush here also resets vertexCount, so a vertex pointer reserved earlier no longer matches
    // the place the commit counts from.
    if (vertexBatch.indexCount + 3 * n > BATCH_MAX_INDICES) BatchFlush();
    return vertexBatch.indices + vertexBatch.indexCount;
}

void BatchCommit(int n, int t, bool relative)
{
    int added = 3 * t;
    if (relative) {
        // This must run before vertexCount grows: with 4 vertices in use, indices 0, 1, 2 become
        // 4, 5, 6.
        uint16_t* index = vertexBatch.indices + vertexBatch.indexCount;
        for (int i = 0; i < added; ++i) index[i] = (uint16_t)(index[i] + vertexBatch.vertexCount);
    }
    vertexBatch.indexCount += added;
    vertexBatch.vertexCount += n;
    if (vertexBatch.indexCount >= BATCH_MAX_INDICES || vertexBatch.vertexCount >= BATCH_MAX_VERTICES)
        BatchFlush();
}

void BatchFlush()
{
    // OpenGL reads client arrays during the draw call, so the batch can be refilled straight
    // afterwards.
    if (vertexBatch.indexCount > 0)
        glDrawElements(GL_TRIANGLES, vertexBatch.indexCount, GL_UNSIGNED_SHORT, vertexBatch.indices);
    Empty();
}

void BatchFlushAndRestore()
{
    // Drawing comes first because BatchSetLayout empties the batch.
    BatchFlush();
    BatchSetLayout(BATCH_LAYOUT_UV2_RGBA8);
    BatchSetArrays(BATCH_ARRAY_TEXCOORD | BATCH_ARRAY_COLOR);
}
