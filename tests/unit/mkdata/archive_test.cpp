// Tests of the whole data build: mkdata run as the build runs it, twice; the archive it writes
// opens, holds every picture, and every picture loads through the program's image loader.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "archive/cfl.h"
#include "pictures.h"
#include "surface/sdlvideo_surface.h"

namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs mkdata on the project's sources; returns its exit code.
int RunMkdata(const std::string& args) {
  const std::string command = std::string(MKDATA_EXE) + " --data " + MKDATA_TEST_DATA_DIR + " " + args +
                              " > /dev/null";
  return system(command.c_str());
}

class DataBuild : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    first = testing::TempDir() + "mkdata_first.dat";
    second = testing::TempDir() + "mkdata_second.dat";
    sheet = testing::TempDir() + "mkdata_sheet.png";
    firstCode = RunMkdata("--sheet " + sheet + " " + first);
    secondCode = RunMkdata(second);
  }
  static std::string first, second, sheet;
  static int firstCode, secondCode;
};
std::string DataBuild::first, DataBuild::second, DataBuild::sheet;
int DataBuild::firstCode, DataBuild::secondCode;

TEST_F(DataBuild, TwoRunsGiveTheSameBytes) {
  ASSERT_EQ(firstCode, 0);
  ASSERT_EQ(secondCode, 0);
  const std::vector<uint8_t> a = ReadFile(first), b = ReadFile(second);
  ASSERT_GT(a.size(), 1000u);
  EXPECT_TRUE(a == b) << "mkdata is not deterministic";
}

TEST_F(DataBuild, EveryPictureLoadsAtItsSize) {
  ASSERT_EQ(firstCode, 0);
  ASSERT_TRUE(programArchive.Open(first.c_str(), 0));
  for (size_t i = 0; i < kPictureCount; ++i) {
    const SPicture& row = kPictures[i];
    ASSERT_TRUE(programArchive.Exists(row.member)) << row.member;
    _dvkSurface surface;
    std::vector<char> name(row.member, row.member + strlen(row.member) + 1);
    ASSERT_TRUE(surface.LoadImage(name.data(), 30)) << row.member;
    EXPECT_EQ(surface.GetWidth(), row.w) << row.member;
    EXPECT_EQ(surface.GetHeight(), row.h) << row.member;
    EXPECT_EQ(surface.GetBitsPerPixel(), row.file == kTga32 ? 32 : 24) << row.member;

    // The loaded pixels are the drawn ones: compare a spread of samples.
    SImage drawn;
    ASSERT_TRUE(DrawPicture(row, drawn));
    const uint8_t* pixels = static_cast<const uint8_t*>(surface.Lock());
    ASSERT_NE(pixels, nullptr);
    for (int y = 0; y < row.h; y += 3) {
      for (int x = 0; x < row.w; x += 5) {
        uint32_t value = 0;
        memcpy(&value, pixels + y * surface.GetPitch() + x * surface.GetBytesPerPixel(), surface.GetBytesPerPixel());
        // Format 1000 keeps A, R, G, B in bits 31..0; BMPs come in SDL's own 24-bit format.
        uint8_t r = value >> 16, g = value >> 8, b = value, a = value >> 24;
        if (row.file == kBmp24) surface.GetRGB(value, &r, &g, &b);
        const SColor& c = drawn.at(x, y);
        const float cover = row.file == kTga32 ? 1.0f : c.a;
        const std::vector<int> got = {r, g, b, row.file == kTga32 ? a : 255};
        const std::vector<int> want = {ToByte(c.r * cover), ToByte(c.g * cover), ToByte(c.b * cover),
                                       row.file == kTga32 ? ToByte(c.a) : 255};
        ASSERT_EQ(got, want) << row.member << " at " << x << "," << y;
      }
    }
    surface.Unlock();
  }
}

TEST_F(DataBuild, ContactSheetIsWritten) {
  ASSERT_EQ(firstCode, 0);
  const std::vector<uint8_t> png = ReadFile(sheet);
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
}

TEST(DataBuildUsage, BadArgumentsAndMissingSources) {
  EXPECT_EQ(WEXITSTATUS(system((std::string(MKDATA_EXE) + " > /dev/null 2>&1").c_str())), 2);
  EXPECT_EQ(WEXITSTATUS(system((std::string(MKDATA_EXE) + " --bogus x > /dev/null 2>&1").c_str())), 2);
  const std::string out = testing::TempDir() + "mkdata_never.dat";
  const std::string noData = std::string(MKDATA_EXE) + " --data " + testing::TempDir() + "no_such_dir " + out +
                             " > /dev/null 2>&1";
  EXPECT_EQ(WEXITSTATUS(system(noData.c_str())), 1);
  EXPECT_FALSE(std::ifstream(out).good()) << "a failed build leaves no archive";
  EXPECT_FALSE(std::ifstream(out + ".part").good());
}

}  // namespace
