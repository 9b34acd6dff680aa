// The disk's own tunes from the korvex.dat the data build wrote: the row table reads them all,
// the player accepts each in the format its name says, and the intro tune raises its four syncs.

#include <cstring>
#include <string>

#include "archive/cfl.h"
#include "archive/cflfile.h"
#include "music/cmenutext.h"
#include "music/music.h"
#include "music_fixture.h"

namespace {

// Plays tunes through the player opened offline, so each test pulls the mixed frames itself. The
// archive and row table are opened once for the suite, while the player is opened and shut down
// around every test. A test loads a tune by its row number, starts it, then renders and checks
// what came out.
class Disk : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    opened_ = programArchive.Open(KORVEX_DAT, 0) && CMenuText::Initialise();
  }
  void SetUp() override {
    ASSERT_TRUE(opened_) << "korvex.dat opens and holds every tune";
    ASSERT_TRUE(MusicOpenOffline());
    MusicSetVolume(100);
  }
  void TearDown() override { MusicShutdown(); }
  static inline bool opened_ = false;
};

// The format libopenmpt sees must be the one the member name gives.
const char* TypeOfName(const char* name) {
  static const char* const types[][2] = {{".xm", "xm"}, {".mod", "mod"}, {".it", "it"}};
  size_t n = std::strlen(name);
  for (const auto& type : types) {
    size_t e = std::strlen(type[0]);
    // The name must be longer than the extension, which also keeps the offset from wrapping:
    // "a.xm" has n = 4 and e = 3, so the compare starts at index 1.
    if (n > e && std::strcmp(name + n - e, type[0]) == 0) return type[1];
  }
  return "";
}

TEST_F(Disk, EveryTuneLoadsAndSounds) {
  int tunes = 0;
  for (int i = 0; i < MENU_ROWS; i++) {
    const MenuRow* row = CMenuText::GetRow(i);
    if (row->type != MENUROW_TUNE) continue;
    tunes++;
    ASSERT_TRUE(CMenuText::LoadTuneByRow(i)) << row->fileName;
    const CFLFile* file = row->file;
    // A second, separate decode of the same bytes, used just to ask libopenmpt for the format.
    openmpt_module* module = openmpt_module_create_from_memory2(
        file->GetBuffer(), (size_t)file->GetSize(), nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr, nullptr);
    ASSERT_NE(module, nullptr) << row->fileName;
    const char* type = openmpt_module_get_metadata(module, "type");
    EXPECT_STREQ(type, TypeOfName(row->fileName)) << row->fileName;
    // libopenmpt hands over this string, so it is freed here, after its last use.
    openmpt_free_string(type);
    openmpt_module_destroy(module);
    MusicPlay();
    int peak = 0;
    // Widening to int first lets -32768 have a positive absolute value.
    for (int16_t s : RenderLayer(MUSIC_RATE * 3)) peak = std::max(peak, std::abs((int)s));
    EXPECT_GT(peak, 1000) << row->fileName << " is audible in its first seconds";
  }
  EXPECT_EQ(tunes, 34);
}

TEST_F(Disk, IntroTuneRaisesItsSyncsInOrder) {
  struct Position {
    int order, row;
  } positions[] = {{0, 50}, {1, 50}, {3, 0}, {5, 40}};
  ASSERT_TRUE(CMenuText::LoadTuneByRow(MENU_ROW_INTRO_TUNE));
  std::atomic<uint8_t> flags[4] = {{0}, {0}, {0}, {0}};
  for (int i = 0; i < 4; i++) {
    // Syncs need a loaded module, so they follow the load.
    ASSERT_TRUE(MusicSetSync(positions[i].order, positions[i].row, &flags[i]));
  }
  MusicPlay();
  std::vector<int> fired;
  std::vector<int16_t> block(2 * 256);
  // The limit counts mixed frames, not elapsed time, so a sync that never fires still ends the
  // loop.
  while (fired.size() < 4 && MusicFramesMixed() < (uint64_t)MUSIC_RATE * 90) {
    MusicRender(block.data(), 256);
    for (int i = 0; i < 4; i++) {
      // The exchange clears the flag, so one firing is recorded once.
      if (flags[i].exchange(0)) fired.push_back(i);
    }
  }
  EXPECT_EQ(fired, (std::vector<int>{0, 1, 2, 3})) << "all four, in tune order, within 90 s";
}

}  // namespace
