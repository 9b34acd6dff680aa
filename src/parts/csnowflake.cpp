// csnowflake: screen snow and sprite quads; see csnowflake.h.
#include "parts/csnowflake.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

#include "parts/partstate.h"
#include "render/ctexture.h"
#include "render/vertexbatch.h"

#define RANDOM_MAX 32767
#define SNOW_MARGIN 10.0f
#define TRIG_STEPS 1024
#define DEGREES_TO_STEPS (1024.0f * 0.0027777778f)

// The 1024-step sine and cosine of a turn.
struct TrigTables {
    float sine[TRIG_STEPS];
    float cosine[TRIG_STEPS];
    TrigTables()
    {
        for (int i = 0; i < TRIG_STEPS; ++i) {
            double radians = i * 360.0f * (1.0f / TRIG_STEPS) * M_PI / 180.0;
            sine[i] = (float)std::sin(radians);
            cosine[i] = (float)std::cos(radians);
        }
    }
};

// The four corners of a sprite quad, as multiples of the half sizes, and their texture
// coordinates; triangles (0, 1, 2) and (0, 2, 3).
static const struct { float u, v; } spriteCorners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
static const uint16_t spriteTriangles[6] = {0, 1, 2, 0, 2, 3};

CSnowFlake screenSnow[SCREEN_SNOW_FLAKES];

// A fresh value of the standard random generator, 0..32767.
static int Random() { return std::rand() % (RANDOM_MAX + 1); }

// (range x r / 32767) truncated, for a fresh r.
static int RandomUpTo(float range) { return (int)(range * (float)Random() / RANDOM_MAX); }

static void NewDrift(CSnowFlake& flake)
{
    flake.dx = (float)Random() / RANDOM_MAX;
    flake.dy = (float)Random() / RANDOM_MAX * 1.5f + 1.5f;
}

void ResetScreenSnow()
{
    float width = (float)(int)screenWidth, height = (float)(int)screenHeight;
    for (CSnowFlake& flake : screenSnow) {
        flake.x = (float)RandomUpTo(width);
        flake.y = (float)RandomUpTo(height);
        NewDrift(flake);
        flake.halfWidth = flake.halfHeight = (float)(RandomUpTo(4.0f) + 2);
    }
}

static bool OffScreen(const CSnowFlake& flake)
{
    return flake.x < -SNOW_MARGIN || flake.x > screenWidth + SNOW_MARGIN || flake.y < -SNOW_MARGIN ||
           flake.y > screenHeight + SNOW_MARGIN;
}

// Brings a flake back at the left edge (odd respawns) or the top edge (even ones).
static void Respawn(CSnowFlake& flake, int count)
{
    float width = (float)(int)screenWidth, height = (float)(int)screenHeight;
    if (count & 1) {
        flake.x = (float)(RandomUpTo(20.0f) - 20);
        flake.y = (float)RandomUpTo(height);
    } else {
        flake.x = (float)(RandomUpTo(width + SNOW_MARGIN) - 10);
        flake.y = -SNOW_MARGIN;
    }
    NewDrift(flake);
}

void UpdateScreenSnow()
{
    int respawned = 0;
    for (CSnowFlake& flake : screenSnow) {
        flake.x += flake.dx;
        flake.y += flake.dy;
        if (OffScreen(flake)) Respawn(flake, respawned++);
    }
}

void DrawScreenSnow(const CTexture* flake)
{
    BatchFlush();
    BatchSetLayout(BATCH_LAYOUT_UV2_RGBA8);
    BatchSetArrays(BATCH_ARRAY_TEXCOORD | BATCH_ARRAY_COLOR);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glShadeModel(GL_FLAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, flake ? flake->GetTextureId() : 0);
    for (const CSnowFlake& f : screenSnow)
        SpriteQuad(c_vector{f.x, f.y, 0.0f}, f.halfWidth, f.halfHeight, 255, 255, 255, 255, 255);
    glEnable(GL_DEPTH_TEST);
    BatchFlush();
}

// Writes the quad with corner k at p + offsets[k] into the batch.
static void WriteQuad(const c_vector& p, const float offsets[4][2], int r, int g, int bl, int i, int alpha)
{
    BatchReserveVertices(4);
    uint16_t* index = BatchReserveIndices(2);
    // Reserved again: a flush for the indices empties the batch, and the vertices start at 0.
    BatchVertex* vertex = BatchReserveVertices(4);
    const uint8_t colour[4] = {(uint8_t)(i * r / 256), (uint8_t)(i * g / 256), (uint8_t)(i * bl / 256),
                               (uint8_t)alpha};
    for (int k = 0; k < 4; ++k) {
        vertex[k].texcoord[0] = spriteCorners[k].u;
        vertex[k].texcoord[1] = spriteCorners[k].v;
        for (int c = 0; c < 4; ++c) vertex[k].color.bytes[c] = colour[c];
        vertex[k].position[0] = p.x + offsets[k][0];
        vertex[k].position[1] = p.y + offsets[k][1];
        vertex[k].position[2] = p.z;
    }
    for (int k = 0; k < 6; ++k) index[k] = spriteTriangles[k];
    BatchCommit(4, 2, true);
}

void SpriteQuad(const c_vector& p, float a, float b, int r, int g, int bl, int i, int alpha)
{
    const float offsets[4][2] = {{-a, -b}, {-a, b}, {a, b}, {a, -b}};
    WriteQuad(p, offsets, r, g, bl, i, alpha);
}

void RotatedSpriteQuad(const c_vector& p, float a, float b, int r, int g, int bl, int i, int alpha,
                       float angle)
{
    static const TrigTables tables;
    int step = (int)(angle * DEGREES_TO_STEPS) % TRIG_STEPS;
    if (step < 0) step += TRIG_STEPS;
    float sn = tables.sine[step], cs = tables.cosine[step];
    const float offsets[4][2] = {{a * (-cs - sn), b * (sn - cs)},
                                 {a * (sn - cs), b * (cs + sn)},
                                 {a * (cs + sn), b * (cs - sn)},
                                 {a * (cs - sn), b * (-cs - sn)}};
    WriteQuad(p, offsets, r, g, bl, i, alpha);
}
