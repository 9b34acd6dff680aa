// The player layer without a sound device: loading, output against libopenmpt, volume, syncs.

#include <cstdlib>
#include <random>

#include "music/music.h"
#include "music_fixture.h"

namespace {

class Player : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MusicOpenOffline());
    MusicSetVolume(100);
  }
  void TearDown() override { MusicShutdown(); }
};

TEST_F(Player, RejectsWhatIsNoModule) {
  Bytes mod = MakeMod(2, 6);
  std::mt19937 random(7);
  std::vector<Bytes> damaged = {Bytes(), Bytes(mod.begin(), mod.begin() + 600)};
  for (size_t size : {16u, 1084u, 5000u, 65536u}) {
    Bytes noise(size);
    for (uint8_t& b : noise) b = (uint8_t)random();
    damaged.push_back(noise);
  }
  ASSERT_TRUE(MusicLoad(mod.data(), mod.size()));
  for (const Bytes& image : damaged) {
    EXPECT_FALSE(MusicLoad(image.data(), image.size())) << image.size() << " bytes";
    EXPECT_FALSE(MusicPlay()) << "no module stays loaded";
    EXPECT_FALSE(MusicIsPlaying());
  }
  EXPECT_FALSE(MusicLoad(nullptr, 100));
  MusicShutdown();
  EXPECT_FALSE(MusicLoad(mod.data(), mod.size())) << "the layer is closed";
}

// The three formats the disk plays, as the tests write them.
struct Format {
  const char* name;
  Bytes image;
};
std::vector<Format> Formats() {
  return {{"mod", MakeMod(3, 2)}, {"xm", MakeXm()}, {"it", MakeIt()}};
}

// The decoder would fill in what a cut-off module lacks; the layer refuses it instead.
TEST_F(Player, TruncatedModulesAreRejected) {
  for (const Format& format : Formats()) {
    const Bytes& image = format.image;
    ASSERT_TRUE(MusicLoad(image.data(), image.size())) << format.name;
    for (size_t size = 1; size < image.size(); size += format.image.size() > 1000 ? 13 : 1) {
      EXPECT_FALSE(MusicLoad(image.data(), size)) << format.name << " cut to " << size;
    }
  }
  std::vector<std::string> files = RealModules();
  if (files.empty()) GTEST_SKIP() << "no modules of other trackers installed";
  for (const std::string& path : files) {
    Bytes image = ReadFileBytes(path);
    EXPECT_TRUE(MusicLoad(image.data(), image.size())) << path;
    for (size_t quarter = 1; quarter <= 3; quarter++) {
      EXPECT_FALSE(MusicLoad(image.data(), image.size() * quarter / 4)) << path << " " << quarter;
    }
  }
}

// Damaged bytes inside a module of full length: whatever loads must play without reading
// outside the image (the image is an exact-size heap block, so a sanitizer sees any overrun).
TEST_F(Player, DamagedModulesPlaySafely) {
  Bytes mod = MakeMod(2, 2);
  std::mt19937 random(11);
  for (int variant = 0; variant < 60; variant++) {
    Bytes* image = new Bytes(mod);
    for (int flips = 0; flips < 8; flips++) (*image)[random() % 1300] = (uint8_t)random();
    if (MusicLoad(image->data(), image->size())) {
      EXPECT_TRUE(MusicPlay());
      RenderLayer(MUSIC_RATE / 10);
    }
    MusicUnload();
    delete image;
  }
}

TEST_F(Player, FullVolumeIsTheDecodersOwnOutput) {
  for (const Format& format : Formats()) {
    const Bytes& image = format.image;
    ASSERT_TRUE(MusicLoad(image.data(), image.size())) << format.name;
    EXPECT_FALSE(MusicIsPlaying());
    EXPECT_EQ(RenderLayer(1000), std::vector<int16_t>(2000, 0)) << "silent until played";
    ASSERT_TRUE(MusicPlay());
    EXPECT_TRUE(MusicIsPlaying());
    // Odd block sizes on purpose: the output must not depend on them.
    std::vector<int16_t> layer;
    for (size_t block : {1u, 7u, 1024u, 4410u, 44100u, 100000u}) {
      std::vector<int16_t> part = RenderLayer(block);
      layer.insert(layer.end(), part.begin(), part.end());
    }
    EXPECT_EQ(layer, RenderDirect(image, layer.size() / 2)) << format.name;
    EXPECT_EQ(MusicFramesMixed(), layer.size() / 2);
    int peak = 0;
    for (int16_t s : layer) peak = std::max(peak, std::abs((int)s));
    EXPECT_GT(peak, 1000) << format.name << ": the test module is audible";
  }
}

TEST_F(Player, StopHoldsThePositionAndPlayGoesOn) {
  Bytes mod = MakeMod(2, 3);
  ASSERT_TRUE(MusicLoad(mod.data(), mod.size()));
  MusicPlay();
  std::vector<int16_t> first = RenderLayer(3000);
  MusicStop();
  EXPECT_FALSE(MusicIsPlaying());
  EXPECT_EQ(RenderLayer(500), std::vector<int16_t>(1000, 0));
  MusicPlay();
  std::vector<int16_t> second = RenderLayer(3000);
  first.insert(first.end(), second.begin(), second.end());
  EXPECT_EQ(first, RenderDirect(mod, 6000));
}

TEST_F(Player, VolumeIsClampedRememberedAndLinear) {
  struct Case {
    int set, expected;
  } cases[] = {{150, 100}, {-3, 0}, {50, 50}, {100, 100}, {0, 0}, {37, 37}};
  Bytes mod = MakeMod(1, 3);
  std::vector<int16_t> direct = RenderDirect(mod, 20000);
  for (const Case& c : cases) {
    MusicSetVolume(c.set);
    EXPECT_EQ(MusicGetVolume(), c.expected) << c.set;
    EXPECT_EQ(musicVolume.load(), c.expected);
    EXPECT_EQ(MusicGetGain(), c.expected);
    ASSERT_TRUE(MusicLoad(mod.data(), mod.size()));
    MusicPlay();
    std::vector<int16_t> out = RenderLayer(20000);
    for (size_t i = 0; i < out.size(); i++) {
      ASSERT_EQ(out[i], (int16_t)(direct[i] * c.expected / 100)) << "volume " << c.set;
    }
  }
}

// Renders frame ranges and reports on which frame each flag went up.
class SyncRecorder {
 public:
  explicit SyncRecorder(size_t count) : flags_(count), fired_(count) {
    for (auto& f : flags_) f = 0;
  }
  std::atomic<uint8_t>* Flag(size_t i) { return &flags_[i]; }
  // Renders `frames` frames one block at a time, keeping the output; notes the row start of each
  // sync that fired, once per firing.
  void Render(uint64_t frames, size_t block) {
    std::vector<int16_t> out(block * 2);
    for (uint64_t done = 0; done < frames; done += block) {
      size_t n = (size_t)std::min<uint64_t>(block, frames - done);
      MusicRender(out.data(), n);
      output_.insert(output_.end(), out.begin(), out.begin() + 2 * n);
      for (size_t i = 0; i < flags_.size(); i++) {
        if (flags_[i].exchange(0)) fired_[i].push_back(MusicRowStartFrame());
      }
    }
  }
  const std::vector<uint64_t>& Fired(size_t i) const { return fired_[i]; }
  const std::vector<int16_t>& Output() const { return output_; }

 private:
  std::vector<int16_t> output_;
  std::vector<std::atomic<uint8_t>> flags_;
  std::vector<std::vector<uint64_t>> fired_;
};

TEST_F(Player, SyncsFireOnceOnTheFirstSampleOfTheirRow) {
  const int speed = 2;
  struct Case {
    int order, row;
  } cases[] = {{0, 0}, {0, 1}, {0, 50}, {1, 0}, {2, 63}, {1, 40}};
  Bytes mod = MakeMod(3, speed);
  ASSERT_TRUE(MusicLoad(mod.data(), mod.size()));
  SyncRecorder rec(std::size(cases));
  for (size_t i = 0; i < std::size(cases); i++) {
    ASSERT_TRUE(MusicSetSync(cases[i].order, cases[i].row, rec.Flag(i)));
  }
  MusicPlay();
  // Three times round the whole tune.
  rec.Render(3 * RowStart(3, 0, speed), 1);
  for (size_t i = 0; i < std::size(cases); i++) {
    ASSERT_EQ(rec.Fired(i).size(), 1u) << cases[i].order << ":" << cases[i].row;
    EXPECT_EQ(rec.Fired(i)[0], RowStart(cases[i].order, cases[i].row, speed));
  }
}

// With the output taken in large blocks the flag is seen later, but the row start is the same;
// when one block holds the starts of two rows, each sync still knows the frame of its own row.
TEST_F(Player, SyncsAreExactWhateverTheBlockSize) {
  const int speed = 3;
  Bytes mod = MakeMod(2, speed);
  for (size_t block : {64u, 1024u, 5000u, 20000u}) {
    ASSERT_TRUE(MusicLoad(mod.data(), mod.size()));
    SyncRecorder rec(2);
    ASSERT_TRUE(MusicSetSync(1, 17, rec.Flag(0)));
    ASSERT_TRUE(MusicSetSync(1, 16, rec.Flag(1)));
    uint64_t frame = 12345;
    EXPECT_FALSE(MusicSyncFrame(rec.Flag(0), &frame)) << "not fired yet";
    EXPECT_EQ(frame, 12345u);
    MusicPlay();
    rec.Render(RowStart(1, 18, speed), block);
    ASSERT_EQ(rec.Fired(0).size(), 1u) << block;
    EXPECT_EQ(rec.Fired(0)[0], RowStart(1, 17, speed)) << block;
    for (int i = 0; i < 2; i++) {
      ASSERT_TRUE(MusicSyncFrame(rec.Flag(i), &frame)) << block;
      EXPECT_EQ(frame, RowStart(1, 17 - i, speed)) << block << " row " << 17 - i;
    }
    MusicUnload();
    EXPECT_FALSE(MusicSyncFrame(rec.Flag(0), &frame)) << "forgotten with its module";
  }
}

TEST_F(Player, SyncsThatCannotFire) {
  std::atomic<uint8_t> flag{0};
  EXPECT_FALSE(MusicSetSync(0, 0, &flag)) << "no module loaded";
  Bytes mod = MakeMod(2, 2);
  ASSERT_TRUE(MusicLoad(mod.data(), mod.size()));
  EXPECT_FALSE(MusicSetSync(0, 0, nullptr));
  EXPECT_FALSE(MusicSetSync(-1, 0, &flag));
  EXPECT_FALSE(MusicSetSync(0, 65536, &flag));
  SyncRecorder rec(3);
  ASSERT_TRUE(MusicSetSync(5, 0, rec.Flag(0))) << "an order the tune does not have";
  ASSERT_TRUE(MusicSetSync(0, 64, rec.Flag(1))) << "a row past the pattern";
  ASSERT_TRUE(MusicSetSync(1, 10, rec.Flag(2)));
  MusicUnload();
  ASSERT_TRUE(MusicLoad(mod.data(), mod.size()));
  MusicPlay();
  rec.Render(2 * RowStart(2, 0, 2), 441);
  for (size_t i = 0; i < 3; i++) EXPECT_TRUE(rec.Fired(i).empty()) << i;
}

// Modules from other trackers: the layer plays exactly what libopenmpt plays when asked for the
// same frames, and a sync lands within one tick of where libopenmpt's song timing puts the row.
// libopenmpt's own rounding (volume ramps) depends on how the output is cut: asked for in one
// piece, its samples may differ from the frame-by-frame ones by one step. Modules with random
// variation (IT instrument swing) differ from run to run, so only their syncs are compared.
TEST_F(Player, RealModulesPlayAndSync) {
  std::vector<std::string> files = RealModules();
  if (files.empty()) GTEST_SKIP() << "no modules of other trackers installed";
  const size_t frames = MUSIC_RATE * 2;
  for (const std::string& path : files) {
    Bytes image = ReadFileBytes(path);
    ASSERT_TRUE(MusicLoad(image.data(), image.size())) << path;
    SyncRecorder rec(1);
    ASSERT_TRUE(MusicSetSync(1, 0, rec.Flag(0)));
    MusicPlay();
    rec.Render(frames, 64);
    std::vector<int16_t> direct = RenderDirect(image, frames, 1);
    if (direct == RenderDirect(image, frames, 1)) {
      EXPECT_EQ(rec.Output(), direct) << path;
      EXPECT_LE(MaxDifference(rec.Output(), RenderDirect(image, frames)), 1) << path;
    }

    openmpt_module* reference = openmpt_module_create_from_memory2(
        image.data(), image.size(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(reference, nullptr);
    double expected = openmpt_module_set_position_order_row(reference, 1, 0);
    int16_t frame[2];
    openmpt_module_read_interleaved_stereo(reference, MUSIC_RATE, 1, frame);
    const double tick = 2.5 / std::max(1, openmpt_module_get_current_tempo(reference));
    openmpt_module_destroy(reference);
    if (expected < 0 || expected > 60) continue;
    rec.Render((uint64_t)(expected * MUSIC_RATE) + MUSIC_RATE, 64);
    ASSERT_EQ(rec.Fired(0).size(), 1u) << path;
    EXPECT_NEAR((double)rec.Fired(0)[0] / MUSIC_RATE, expected, tick) << path;
  }
}

TEST(PlayerClosed, EverythingIsSafeBeforeOpening) {
  int16_t frame[2] = {1, 1};
  EXPECT_EQ(MusicRender(frame, 1), 0u);
  EXPECT_FALSE(MusicPlay());
  MusicStop();
  MusicUnload();
  EXPECT_FALSE(MusicIsPlaying());
  MusicShutdown();
}

}  // namespace
