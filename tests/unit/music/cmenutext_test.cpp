// The menu row table and the playlist: layout, tunes read from an archive the test writes,
// loading by row, the tune change over the fade-out, hidden keys and long play.

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "archive/cfl.h"
#include "archive/cflfile.h"
#include "base/clock.h"
#include "base/log.h"
#include "music/cmenutext.h"
#include "music/music.h"
#include "music_fixture.h"

namespace {

const int kDamagedRow = 107;   // its member holds bytes no player accepts
const int kLateRow = 114;      // its member is only in the second archive

// The tune rows, titles and members the disk's content lists.
struct TuneCase {
  int row;
  const char* title;
  const char* member;
};
const TuneCase kTunes[] = {
    {11, "Jingle Bells", "xm\\jingle.xm"},          {14, "Silent Night", "xm\\silent.it"},
    {17, "Deck the Halls", "xm\\deck.mod"},         {20, "O Tannenbaum", "xm\\tannen.xm"},
    {23, "Joy to the World", "xm\\joy.it"},         {26, "Merry Christmas", "xm\\wewish.mod"},
    {29, "The First Noel", "xm\\noel.xm"},          {32, "Carol of the Bells", "xm\\bells.it"},
    {35, "Good King Wenceslas", "xm\\wences.mod"},  {38, "Away in a Manger", "xm\\manger.xm"},
    {41, "Hark the Herald", "xm\\hark.it"},         {44, "Adeste Fideles", "xm\\adeste.mod"},
    {47, "God Rest Ye Merry", "xm\\godrest.xm"},    {50, "Angels We Have Heard", "xm\\angels.it"},
    {53, "In Dulci Jubilo", "xm\\dulci.xm"},        {56, "O Holy Night", "xm\\holy.it"},
    {59, "Ding Dong Merrily", "xm\\dingdong.mod"},  {62, "Jolly Old St Nick", "xm\\jolly.xm"},
    {65, "Up on the Housetop", "xm\\housetop.it"},  {68, "Greensleeves", "xm\\greens.mod"},
    {71, "Sugar Plum Fairy", "xm\\sugar.xm"},       {74, "Auld Lang Syne", "xm\\auld.it"},
    {103, "Outro tune", "xm\\outro.it"},            {104, "Bonus tune", "xm\\bonus.xm"},
    {105, "Ode to Joy - Beethov", "xm\\ode.it"},    {106, "Skaters - Waldteufel", "xm\\skaters.xm"},
    {107, "Troika - Tchaikovsky", "xm\\troika.mod"}, {108, "Winter - Vivaldi", "xm\\winter.it"},
    {109, "March - Tchaikovsky", "xm\\march.xm"},   {110, "Waltz - Tchaikovsky", "xm\\waltz.mod"},
    {111, "Hallelujah - Handel", "xm\\hallelu.it"}, {112, "Wassail - Trad.", "xm\\wassail.xm"},
    {113, "Lo How a Rose - Prae", "xm\\rose.mod"},  {114, "Bleak Midwinter-Hols", "xm\\bleak.it"},
};

std::string Padded(const char* text) {
  std::string s = text;
  s.resize(MENU_TEXT_WIDTH, ' ');
  return s;
}

// The module the test archive holds for a tune row: a short MOD of its own pitch.
Bytes TuneImage(int row) {
  return MakeMod(2, 3, row);
}

std::string WriteArchive(const char* stem, bool late) {
  std::string path = ::testing::TempDir() + "menutext_" + std::to_string(getpid()) + stem;
  CFLWriter* writer = CFLWriter::Create(path.c_str());
  if (!writer) return "";
  for (const TuneCase& tune : kTunes) {
    if ((tune.row == kLateRow) != late) continue;
    Bytes image = TuneImage(tune.row);
    if (tune.row == kDamagedRow) image.assign(3000, 0x5A);
    writer->AddMember(tune.member, image.data(), (uint32_t)image.size(), CFL_ZLIB);
  }
  if (!writer->Finish(CFL_NONE)) {
    delete writer;
    return "";
  }
  return path;
}

// What happened when the table was first read; the table is read once per process, from two
// archives that stay on disk until the process ends (members are read from the file each time).
struct TableLoad {
  std::string archives[2];
  ~TableLoad() {
    for (const std::string& path : archives) std::remove(path.c_str());
  }
  bool firstResult = true;   // with the last tune missing from the archive
  std::string firstLog;
  bool rowBeforeKept = false;
  bool secondResult = false;  // after a second archive supplies it
};

const TableLoad& LoadTable() {
  static TableLoad load;
  static bool done = false;
  if (done) return load;
  done = true;
  std::string first = load.archives[0] = WriteArchive("_a.dat", false);
  std::string second = load.archives[1] = WriteArchive("_b.dat", true);
  if (first.empty() || second.empty() || !programArchive.Open(first.c_str(), 0)) return load;
  LogEnable(true);
  ::testing::internal::CaptureStdout();
  load.firstResult = CMenuText::Initialise();
  load.firstLog = ::testing::internal::GetCapturedStdout();
  LogEnable(false);
  load.rowBeforeKept = CMenuText::GetRow(kLateRow - 1)->file != nullptr;
  if (programArchive.Open(second.c_str(), 0)) load.secondResult = CMenuText::Initialise();
  return load;
}

TEST(MenuTable, LayoutAndRoles) {
  const char dashes[] = "--------------------";
  const std::string blank(MENU_TEXT_WIDTH, ' ');
  struct Fixed {
    int row;
    std::string text;
  } fixed[] = {{6, dashes},  {9, dashes},  {78, dashes}, {80, dashes}, {92, dashes}, {94, dashes},
               {7, "     WELCOME TO     "}, {8, "     FROSTEL II     "},
               {79, "     SCROLLERS      "}, {93, " FROSTEL II GREETS  "},
               {82, "Welcome scroll      "}, {88, "Bonuspart           "},
               {89, "Help menu           "}, {103, "Outro tune          "},
               {104, "Bonus tune          "}};
  for (const Fixed& f : fixed) EXPECT_EQ(CMenuText::GetRowText(f.row), f.text) << f.row;
  for (int row : {0, 1, 2, 3, 4, 5, 10, 77, 81, 90, 91, 95, 102}) {
    EXPECT_EQ(CMenuText::GetRowText(row), blank) << row;
  }
  int tunes = 0;
  for (int i = 0; i < MENU_ROWS; i++) {
    const MenuRow* row = CMenuText::GetRow(i);
    EXPECT_EQ(std::strlen(row->text), (size_t)MENU_TEXT_WIDTH) << i;
    EXPECT_EQ(row->fileName != nullptr, row->type == MENUROW_TUNE) << i;
    EXPECT_EQ(row->scrollText != nullptr, row->type == MENUROW_SCROLL) << i;
    EXPECT_EQ(row->type == MENUROW_SCROLL, i >= 82 && i <= 89) << i;
    tunes += row->type == MENUROW_TUNE;
  }
  EXPECT_EQ(tunes, 34);
  for (const TuneCase& tune : kTunes) {
    const MenuRow* row = CMenuText::GetRow(tune.row);
    EXPECT_EQ(row->type, MENUROW_TUNE) << tune.row;
    EXPECT_EQ(row->text, Padded(tune.title)) << tune.row;
    EXPECT_STREQ(row->fileName, tune.member) << tune.row;
    if (tune.row <= 74) {
      EXPECT_EQ(std::string(CMenuText::GetRowText(tune.row + 1)).substr(0, 4), " by ") << tune.row;
      EXPECT_EQ(CMenuText::GetRowText(tune.row + 2), blank) << tune.row;
    }
  }
}

TEST(MenuTable, GetRowClampsTheIndex) {
  struct Case {
    int index, row;
  } cases[] = {{-5, 0}, {200, 114}, {0, 0}, {114, 114}, {115, 114}, {57, 57}, {-2147483647, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(CMenuText::GetRow(c.index), CMenuText::GetRow(c.row)) << c.index;
    EXPECT_EQ(CMenuText::GetRowText(c.index), CMenuText::GetRow(c.row)->text) << c.index;
  }
}

TEST(MenuTable, InitialiseReadsEveryTune) {
  const TableLoad& load = LoadTable();
  EXPECT_FALSE(load.firstResult) << "a tune missing from the archive";
  EXPECT_EQ(load.firstLog, "\n CMenuText::Initialise(): can't read file 'xm\\bleak.it'!\n");
  EXPECT_TRUE(load.rowBeforeKept) << "rows read before the failure stay loaded";
  ASSERT_TRUE(load.secondResult);
  for (int i = 0; i < MENU_ROWS; i++) {
    const MenuRow* row = CMenuText::GetRow(i);
    if (row->type == MENUROW_TUNE) {
      ASSERT_NE(row->file, nullptr) << i;
      EXPECT_TRUE(row->file->IsOpen()) << i;
      if (i != kDamagedRow) {
        Bytes image = TuneImage(i);
        EXPECT_EQ(Bytes(row->file->GetBuffer(), row->file->GetBuffer() + row->file->GetSize()),
                  image) << i;
      }
    } else {
      EXPECT_EQ(row->file, nullptr) << i;
    }
    if (row->type == MENUROW_SCROLL) {
      EXPECT_GT(row->scrollLength, 0) << i;
      EXPECT_EQ((size_t)row->scrollLength, std::strlen(row->scrollText)) << i;
    }
  }
}

TEST(MenuTable, FreeForgetsTheTunesAndInitialiseReadsThemAgain) {
  ASSERT_TRUE(LoadTable().secondResult);
  ASSERT_TRUE(MusicOpenOffline());
  ASSERT_TRUE(CMenuText::LoadTuneByRow(11));
  MusicSetVolume(1);  // a short fade, which shutdown waits for
  MusicPlay();
  CMenuText::SelectTune(true, 14);
  ASSERT_TRUE(tunePending);
  MusicShutdown();
  CMenuText::Free();
  EXPECT_FALSE(tunePending);
  for (int i = 0; i < MENU_ROWS; i++) EXPECT_EQ(CMenuText::GetRow(i)->file, nullptr) << i;
  CMenuText::Free();  // twice is harmless
  ASSERT_TRUE(MusicOpenOffline());
  EXPECT_FALSE(CMenuText::LoadTuneByRow(11)) << "its member is no longer in memory";
  MusicShutdown();
  ASSERT_TRUE(CMenuText::Initialise());
  EXPECT_NE(CMenuText::GetRow(11)->file, nullptr);
}

// The playlist over the offline player, at a low volume so that each fade is short.
class Playlist : public ::testing::Test {
 protected:
  static constexpr int kVolume = 3;
  void SetUp() override {
    ASSERT_TRUE(LoadTable().secondResult);
    ASSERT_TRUE(MusicOpenOffline());
    MusicSetVolume(kVolume);
    ASSERT_TRUE(CMenuText::LoadTuneByRow(11));
    ASSERT_TRUE(MusicPlay());
    RenderLayer(5000);
  }
  void TearDown() override {
    MusicShutdown();
    CMenuText::SetMenuHooks(MenuHooks{nullptr, nullptr, nullptr, nullptr});
    longPlay = false;
  }
  // Calls the per-frame step until the pending change is done (or far too long has passed).
  void FinishChange() {
    for (int waited = 0; tunePending && waited < 10000; waited += 10) {
      CMenuText::SelectTune(false, 0);
      SleepMs(10);
    }
    ASSERT_FALSE(tunePending);
  }
  // True when the tune now loaded starts like the module of `row`, at the user's volume.
  bool PlaysFromTheStart(int row) {
    if (MusicFramesMixed() != 0) return false;
    std::vector<int16_t> direct = RenderDirect(TuneImage(row), 4000);
    for (int16_t& s : direct) s = (int16_t)(s * kVolume / 100);
    return RenderLayer(4000) == direct;
  }
};

TEST_F(Playlist, LoadTuneByRow) {
  EXPECT_FALSE(CMenuText::LoadTuneByRow(12)) << "a text row";
  EXPECT_FALSE(MusicPlay()) << "the old tune was freed";
  EXPECT_FALSE(CMenuText::LoadTuneByRow(85)) << "a scroll row";
  LogEnable(true);
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(CMenuText::LoadTuneByRow(kDamagedRow));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\n Bass: Error loading opening .xm!");
  LogEnable(false);
  EXPECT_FALSE(MusicPlay());
  ASSERT_TRUE(CMenuText::LoadTuneByRow(MENU_ROW_SCENE_TUNE));
  EXPECT_FALSE(MusicIsPlaying()) << "loading does not start playback";
  MusicPlay();
  EXPECT_TRUE(PlaysFromTheStart(MENU_ROW_SCENE_TUNE));
}

TEST_F(Playlist, RowsWithoutTunesLeaveTheMusicAlone) {
  for (int row : {0, 8, 12, 82, 89, 100, -4}) {
    CMenuText::SelectTune(true, row);
    EXPECT_FALSE(tunePending) << row;
    EXPECT_FALSE(MusicIsFading()) << row;
    EXPECT_TRUE(MusicIsPlaying()) << row;
  }
  CMenuText::SelectTune(false, 14);
  EXPECT_FALSE(tunePending) << "a tune row without the select flag";
  EXPECT_GT(MusicFramesMixed(), 0u) << "the tune went on playing";
}

TEST_F(Playlist, SameTuneAgainRestartsIt) {
  LogEnable(true);
  ::testing::internal::CaptureStdout();
  CMenuText::SelectTune(true, 11);
  std::string log = ::testing::internal::GetCapturedStdout();
  LogEnable(false);
  EXPECT_EQ(log, "\n selected = 11, 'Jingle Bells        '\n");
  EXPECT_TRUE(tunePending);
  EXPECT_TRUE(MusicIsFading());
  EXPECT_TRUE(MusicIsPlaying()) << "the change waits for the fade";
  FinishChange();
  EXPECT_TRUE(MusicIsPlaying());
  EXPECT_EQ(MusicGetGain(), kVolume) << "the new tune starts at the user's volume";
  EXPECT_TRUE(PlaysFromTheStart(11));
}

TEST_F(Playlist, OnlyTheFirstSelectionWithinAFadeCounts) {
  CMenuText::SelectTune(true, 14);
  CMenuText::SelectTune(true, 17);
  EXPECT_STREQ(tunePendingName, "xm\\silent.it");
  FinishChange();
  EXPECT_TRUE(PlaysFromTheStart(14));
}

TEST_F(Playlist, NothingIsSelectedWhileNoTunePlays) {
  MusicStop();
  CMenuText::SelectTune(true, 14);
  EXPECT_FALSE(tunePending);
  EXPECT_FALSE(MusicIsFading());
}

TEST_F(Playlist, HiddenKeysMapToTheHiddenRows) {
  struct Case {
    int index, row;
  } cases[] = {{0, 114}, {10, 114}, {1, 105}, {5, 109}, {9, 113}, {-3, 114}, {12, 114}};
  for (const Case& c : cases) {
    ASSERT_TRUE(CMenuText::LoadTuneByRow(11));  // also drops the change of the case before
    MusicPlay();
    CMenuText::SelectHiddenTune(c.index);
    EXPECT_TRUE(tunePending) << c.index;
    EXPECT_STREQ(tunePendingName, CMenuText::GetRow(c.row)->fileName) << c.index;
  }
  FinishChange();
  EXPECT_TRUE(PlaysFromTheStart(114)) << "the last case's tune";
}

TEST_F(Playlist, ADamagedTuneLeavesTheMenuWorking) {
  CMenuText::SelectTune(true, kDamagedRow);
  LogEnable(true);
  ::testing::internal::CaptureStdout();
  FinishChange();
  std::string log = ::testing::internal::GetCapturedStdout();
  LogEnable(false);
  EXPECT_NE(log.find("\n Error loading file 'xm\\troika.mod'!"), std::string::npos) << log;
  EXPECT_FALSE(MusicIsPlaying());
  CMenuText::SelectTune(true, 14);
  EXPECT_FALSE(tunePending) << "no tune plays, so selections wait for the sequencer";
  EXPECT_STREQ(CMenuText::GetRowText(14), "Silent Night        ");
  ASSERT_TRUE(CMenuText::LoadTuneByRow(14));
  MusicPlay();
  EXPECT_TRUE(PlaysFromTheStart(14));
}

// The sequencer loading a part's tune during a menu fade: the pending change is dropped and the
// fade's final stop does not touch the new tune.
TEST_F(Playlist, LoadingByRowDuringAChangeWins) {
  CMenuText::SelectTune(true, 14);
  ASSERT_TRUE(tunePending);
  ASSERT_TRUE(CMenuText::LoadTuneByRow(MENU_ROW_BONUS_TUNE));
  MusicSetVolume(kVolume);
  MusicPlay();
  EXPECT_FALSE(tunePending);
  while (MusicIsFading()) SleepMs(5);
  CMenuText::SelectTune(false, 0);
  EXPECT_TRUE(MusicIsPlaying());
  EXPECT_EQ(MusicGetGain(), kVolume);
}

// A selection made while the fade of a tune the sequencer has since replaced still runs.
TEST_F(Playlist, ASelectionDuringAnOlderFadeStillCompletes) {
  CMenuText::SelectTune(true, 14);
  ASSERT_TRUE(CMenuText::LoadTuneByRow(11));
  MusicPlay();
  CMenuText::SelectTune(true, 17);
  EXPECT_TRUE(MusicIsFading()) << "the older fade";
  EXPECT_STREQ(tunePendingName, "xm\\deck.mod");
  FinishChange();
  EXPECT_TRUE(PlaysFromTheStart(17));
}

TEST(LongPlay, RandomNumbersPickTuneRows) {
  struct Case {
    int r, row;
  } cases[] = {{0, 11}, {32767, 74}, {32766, 71}, {377, 14}, {16000, 71}};
  for (const Case& c : cases) EXPECT_EQ(CMenuText::LongPlayRowFor(c.r), c.row) << c.r;
  for (int r = 0; r <= 32767; r++) {
    int row = CMenuText::LongPlayRowFor(r);
    ASSERT_TRUE(row >= 11 && row <= 74 && (row - 11) % 3 == 0) << r;
  }
  for (int i = 0; i < LONGPLAY_ENTRIES; i++) EXPECT_EQ(longPlayTable[i], 11 + 3 * (i % 22)) << i;
}

// Stand-ins for the front end's menu.
struct FakeMenu {
  static inline bool shown = true;
  static inline int selected = 0;
  static inline float scale = 1.0f;
  static inline std::vector<float> deltas;
  static int Update(float delta) {
    deltas.push_back(delta);
    selected += delta > 0 ? -1 : (delta < 0 ? 1 : 0);
    return selected;
  }
  static MenuHooks Hooks() {
    return MenuHooks{Update, [] { return shown; }, [] { return selected; }, [] { return scale; }};
  }
};

TEST_F(Playlist, LongPlayStartSpeedAndTarget) {
  struct Case {
    int selected;
    float scale, speed;
  } cases[] = {{100, 1.0f, 2.0f}, {0, 1.0f, -2.0f}, {100, 1.25f, 4.0f}, {0, 1.25f, -4.0f}};
  CMenuText::SetMenuHooks(FakeMenu::Hooks());
  for (const Case& c : cases) {
    FakeMenu::selected = c.selected;
    FakeMenu::scale = c.scale;
    uint32_t before = timeGetTime();
    CMenuText::LongPlayStart();
    EXPECT_EQ(longPlaySpeed, c.speed) << c.selected << " at " << c.scale;
    EXPECT_GE(longPlayDeadline - before, (uint32_t)LONGPLAY_PERIOD_MS);
    EXPECT_TRUE(tunePending);
    EXPECT_STREQ(tunePendingName, CMenuText::GetRow(longPlayTarget)->fileName);
    ASSERT_TRUE(CMenuText::LoadTuneByRow(11));
    MusicPlay();
  }
}

TEST_F(Playlist, LongPlayStepScrollsToTheTargetAndStops) {
  CMenuText::SetMenuHooks(FakeMenu::Hooks());
  FakeMenu::shown = true;
  FakeMenu::scale = 1.0f;
  FakeMenu::selected = 0;
  FakeMenu::deltas.clear();
  CMenuText::LongPlayStart();
  int target = longPlayTarget;
  ASSERT_EQ(longPlaySpeed, -2.0f);
  for (int frame = 0; frame < target + 5; frame++) CMenuText::LongPlayStep();
  EXPECT_EQ(FakeMenu::selected, target) << "scrolled onto the target and stopped there";
  EXPECT_EQ(longPlaySpeed, 0.0f);
  EXPECT_EQ(FakeMenu::deltas.front(), -2.0f);
  FakeMenu::shown = false;
  size_t calls = FakeMenu::deltas.size();
  CMenuText::LongPlayStep();
  EXPECT_EQ(FakeMenu::deltas.size(), calls) << "a hidden panel is not scrolled";
  FinishChange();
  EXPECT_TRUE(PlaysFromTheStart(target));
  FakeMenu::shown = true;
}

TEST_F(Playlist, LongPlayPicksAgainAfterItsPeriod) {
  CMenuText::LongPlayStart();
  FinishChange();
  longPlayDeadline = timeGetTime() - 1;
  CMenuText::LongPlayStep();
  EXPECT_GT(longPlayDeadline - timeGetTime(), (uint32_t)LONGPLAY_PERIOD_MS - 1000);
  EXPECT_TRUE(tunePending) << "a new random tune is on its way";
  FinishChange();
}

}  // namespace
