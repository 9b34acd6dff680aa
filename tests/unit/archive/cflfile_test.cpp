// Archive members as files (through the program archive) and GetFileName.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "archive/cfl.h"
#include "archive/cflfile.h"
#include "archive_fixture.h"

// The program archive gets one test archive; names are unique to this file.
static void OpenTestArchive()
{
    // Every test calls this helper, so each can run alone or in any order. The flag keeps the
    // archive from being opened twice, and stays false after a failed attempt.
    static bool opened = false;
    if (opened) return;
    std::string path = WriteArchive({{"cflfile\\scene.tes", TextBytes("TES scene bytes"), CFL_BEST},
                                     {"cflfile\\empty.bin", {}, CFL_NONE},
                                     {"cflfile\\tune.xm", Bytes(5000, 'm'), CFL_ZLIB}});
    opened = programArchive.Open(path.c_str(), 0);
    ASSERT_TRUE(opened);
}

TEST(CflFile, OpensAMemberAsAFile)
{
    OpenTestArchive();
    const char* name = "cflfile\\scene.tes";
    CFLFile file(name);
    ASSERT_TRUE(file.IsOpen());
    // EXPECT_EQ on two char pointers compares addresses, not text: the file keeps the caller's
    // pointer, so the name must outlive it.
    EXPECT_EQ(file.GetName(), name);
    EXPECT_EQ(file.GetSize(), 15);
    // The length is given explicitly, so the test does not rely on a terminator after the member's
    // bytes.
    EXPECT_EQ(std::string((const char*)file.GetBuffer(), 15), "TES scene bytes");
    binfile* f = file.GetFile();
    EXPECT_EQ(f->Mode(), (uint32_t)(BF_READ | BF_SEEK));
    EXPECT_EQ(f->Size(), 15);
    // The bytes 'T', 'E', 'S', ' ' are 0x54, 0x45, 0x53, 0x20, read with the lowest byte first.
    EXPECT_EQ(f->ReadU32(), 0x20534554u);
    EXPECT_EQ(f->Write("x", 1), 0);

    // Reopening replaces the member.
    ASSERT_TRUE(file.Open("cflfile\\tune.xm"));
    EXPECT_EQ(file.GetSize(), 5000);
    EXPECT_EQ(file.GetFile()->Size(), 5000);
    EXPECT_EQ(file.GetBuffer()[4999], 'm');
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetBuffer(), nullptr);
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_EQ(file.GetName(), nullptr);
    // GetFile still returns a usable object after Close; it merely reports that it is not open.
    EXPECT_FALSE(file.GetFile()->IsOpen());
}

TEST(CflFile, EmptyOrMissingMembersFail)
{
    OpenTestArchive();
    // An empty member is in the archive but fails like an absent one. The last name differs only
    // in case, so lookup is case-sensitive.
    for (const char* name : {"cflfile\\empty.bin", "cflfile\\absent.bin", "CFLFILE\\scene.tes"}) {
        CFLFile file;
        // Starting with an open member shows that a failed Open also drops the old one.
        ASSERT_TRUE(file.Open("cflfile\\scene.tes"));
        EXPECT_FALSE(file.Open(name)) << name;
        EXPECT_FALSE(file.IsOpen()) << name;
        EXPECT_EQ(file.GetSize(), 0) << name;
        CFLFile constructed(name);
        EXPECT_FALSE(constructed.IsOpen()) << name;
    }
}

TEST(CflFile, GetFileName)
{
    struct Case { const char* path; const char* name; };
    // Both slashes and a drive letter with its colon end the directory part. In "1:odd" the digit
    // is no drive letter, so the name stays whole.
    const Case cases[] = {
        {"Particles\\chimney.psf", "chimney.psf"},
        {"C:my.scene.tes", "my.scene.tes"},
        {"d:\\data\\gfx/logo.png", "logo.png"},
        {"plain", "plain"},
        {"dir/", ""},
        {"dir.d/noext", "noext"},
        {".hidden", ".hidden"},
        {"", ""},
        {"1:odd", "1:odd"},
    };
    for (const Case& c : cases) {
        char out[300];
        // The filler would show up in the comparison if the terminator were missing.
        memset(out, '#', sizeof out);
        ASSERT_TRUE(GetFileName(sizeof out, out, c.path)) << c.path;
        EXPECT_STREQ(out, c.name) << c.path;
    }
    // Each part is cut to 255 bytes; the destination capacity cuts the result.
    std::string longPath = "dir\\" + std::string(300, 'n') + "." + std::string(300, 'e');
    char out[600];
    ASSERT_TRUE(GetFileName(sizeof out, out, longPath.c_str()));
    // The extension's 255 bytes include the dot, which leaves room for 254 letters.
    EXPECT_EQ(std::string(out), std::string(255, 'n') + "." + std::string(254, 'e'));
    // Five bytes hold four characters and the terminator.
    char small[5];
    ASSERT_TRUE(GetFileName(sizeof small, small, "a\\chimney.psf"));
    EXPECT_STREQ(small, "chim");

    char untouched[4] = {'#', '#', '#', 0};
    EXPECT_FALSE(GetFileName(0, untouched, "x.y"));
    EXPECT_FALSE(GetFileName(4, nullptr, "x.y"));
    EXPECT_FALSE(GetFileName(4, untouched, nullptr));
    EXPECT_STREQ(untouched, "###");
}
