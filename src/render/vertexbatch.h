// vertexbatch: the one shared pair of client-side arrays (vertices and triangle indices) through
// which the renderer, the overlay and the snow send small primitives to OpenGL. Callers reserve,
// write in place and commit; the batch draws everything it holds with one glDrawElements when it
// is full or flushed. Needs OpenGL 1.1 and a current context on the calling (main) thread.
#pragma once

#include <cstdint>

// Capacity in vertices and in indices (three per triangle).
#define BATCH_MAX_VERTICES 768
#define BATCH_MAX_INDICES 768

// Vertex layouts of BatchSetLayout.
enum {
    BATCH_LAYOUT_UV2_RGBA8 = 1,   // 2 float texture coordinates, 4 byte colour
    BATCH_LAYOUT_UV4_RGBA32F = 2, // 4 float texture coordinates, 4 float colour
    BATCH_LAYOUT_UV4_RGBA8 = 3,   // 4 float texture coordinates, 4 byte colour
};

// Flags of BatchSetArrays.
enum { BATCH_ARRAY_TEXCOORD = 1, BATCH_ARRAY_COLOR = 2 };

// One vertex record, 64 bytes: texture coordinates at 0, colour at 16, position at 32.
struct BatchVertex {
    float texcoord[4];  // layout 1 uses the first two
    union {
        uint8_t bytes[4];  // R, G, B, A (layouts 1 and 3)
        float floats[4];   // R, G, B, A (layout 2)
    } color;
    float position[3];
    uint8_t unused[20];
};

// The batch: its arrays and the counts in use (both 0 when empty).
struct VertexBatch {
    BatchVertex vertices[BATCH_MAX_VERTICES];
    uint16_t indices[BATCH_MAX_INDICES];
    int32_t indexCount;
    int32_t vertexCount;
};

// The single batch of the program.
extern VertexBatch vertexBatch;

// Enables the texture-coordinate, colour and vertex arrays (in this order), then layout 1.
void BatchEnableArrays();
// Points the three arrays at the batch for `layout` (1, 2 or 3; any other value is 1) with stride
// 64 and empties the batch without drawing.
void BatchSetLayout(int layout);
// Bit 0 enables (set) or disables (clear) the texture-coordinate array, bit 1 the colour array.
void BatchSetArrays(int flags);
// Disables the vertex, colour and texture-coordinate arrays.
void BatchDisableArrays();
// Room for n vertices: flushes first when they would not fit; returns the first free vertex.
BatchVertex* BatchReserveVertices(int n);
// Room for n triangles: flushes first when their indices would not fit; returns the first free
// index.
uint16_t* BatchReserveIndices(int n);
// Records n written vertices and t triangles. With `relative`, the 3t new indices are numbered
// within the primitive and are moved by the vertices in use before this commit. Flushes when
// either count reaches the capacity.
void BatchCommit(int n, int t, bool relative);
// Draws what the batch holds (nothing when it is empty) and empties it.
void BatchFlush();
// Flushes, then layout 1 with both the texture-coordinate and colour arrays enabled: the state
// the passes start from.
void BatchFlushAndRestore();
