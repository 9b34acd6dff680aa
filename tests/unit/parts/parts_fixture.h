// Fonts for the parts' GL tests: a font texture made in memory, loaded through the real texture
// loader from a scratch archive, and a look at the glyphs the vertex batch holds.
#pragma once

#include <gtest/gtest.h>

#include "parts/cscrolltext.h"
#include "render/ctexture.h"
#include "render/vertexbatch.h"
#include "unit/render/test_archive.h"

// The scroll font's texture, 256 x 128: opaque white only in the cell of "A" (column 10, row 0).
inline fixtures::Bytes ScrollFontImage()
{
    return MakeTGA32(256, 128, [](int x, int y) { return x >= 150 && x < 164 && y < 30 ? 0xFFFFFFFFu : 0x00000000u; });
}

// Loads the test fonts once: the scroll font on a 256 x 128 texture, the menu font on 256 x 64.
class FontTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        OpenTestArchive({{"tex\\scrollfont.tga", ScrollFontImage()},
                         {"tex\\menufont.tga", MakeTGA32(256, 64, [](int, int) { return 0xFFFFFFFFu; })}});
        scrollTexture = new CTexture();
        menuTexture = new CTexture();
        ASSERT_TRUE(scrollTexture->LoadFromFile("tex\\scrollfont.tga", nullptr, 0, 0));
        ASSERT_TRUE(scrollTexture->UploadToGL());
        ASSERT_TRUE(menuTexture->LoadFromFile("tex\\menufont.tga", nullptr, 0, 0));
        ASSERT_TRUE(menuTexture->UploadToGL());
        ASSERT_TRUE(scrollFont.Init(scrollTexture, 15, 31, 14, 30, scrollFontLayout));
        ASSERT_TRUE(menuFont.Init(menuTexture, 15, 16, 14, 14, menuFontLayout));
    }
    static void TearDownTestSuite()
    {
        delete scrollTexture;
        delete menuTexture;
    }
    // The arrays on and an empty batch in layout 1, as the program runs its passes.
    void SetUp() override
    {
        BatchEnableArrays();
        BatchFlushAndRestore();
    }
    void TearDown() override { BatchFlush(); }

    static inline CTexture* scrollTexture;
    static inline CTexture* menuTexture;
    static inline CFont scrollFont;
    static inline CFont menuFont;
};

// One glyph of the batch: its first vertex (the top-left corner).
inline const BatchVertex& GlyphVertex(int glyph) { return vertexBatch.vertices[glyph * 6]; }
inline int GlyphsInBatch() { return vertexBatch.vertexCount / 6; }
