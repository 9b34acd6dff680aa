// The threads of the player layer: the fade-out thread against a mixing thread, and syncs raised
// by SDL's audio callback thread (the "dummy" driver, so no sound device is needed).

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "base/clock.h"
#include "music/music.h"
#include "music_fixture.h"

namespace {

// Stands in for the audio callback: mixes small blocks until stopped.
class MixingThread {
 public:
  MixingThread() : thread_([this] { Run(); }) {}
  ~MixingThread() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Run() {
    std::vector<int16_t> block(2 * 441);
    while (!stop_) {
      MusicRender(block.data(), 441);
      SleepMs(2);
    }
  }
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class Fade : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MusicOpenOffline());
    ASSERT_TRUE(MusicLoad(tune_.data(), tune_.size()));
    MusicPlay();
  }
  void TearDown() override { MusicShutdown(); }

  // Polls until the fade thread is done; returns the gains seen, in order, without repeats.
  std::vector<int> WatchFade() {
    std::vector<int> gains;
    while (MusicIsFading()) {
      int gain = MusicGetGain();
      if (gains.empty() || gains.back() != gain) gains.push_back(gain);
      SleepMs(5);
    }
    return gains;
  }

  Bytes tune_ = MakeMod(2, 3);
  Bytes other_ = MakeMod(2, 3, 5);
  MixingThread mixer_;
};

TEST_F(Fade, StepsDownStopsAndKeepsTheVolume) {
  MusicSetVolume(6);
  uint32_t start = timeGetTime();
  ASSERT_TRUE(MusicStartFadeOut());
  EXPECT_TRUE(MusicIsFading());
  EXPECT_EQ(fadeBusy.load(), 1);
  EXPECT_FALSE(MusicStartFadeOut()) << "a second fade while one runs";
  std::vector<int> gains = WatchFade();
  uint32_t took = timeGetTime() - start;
  // From 6 down to 0, only ever lower (a slow poll may miss a step).
  ASSERT_FALSE(gains.empty());
  EXPECT_EQ(gains.front(), 6);
  EXPECT_EQ(gains.back(), 0);
  EXPECT_TRUE(std::is_sorted(gains.rbegin(), gains.rend()));
  EXPECT_GE(took + 1, 7u * 40 + 200) << "seven steps of 40 ms, then 100 ms before and after the stop";
  EXPECT_FALSE(MusicIsPlaying());
  EXPECT_EQ(fadeBusy.load(), 0);
  EXPECT_EQ(MusicGetVolume(), 6) << "the remembered volume is left alone";
  EXPECT_EQ(MusicGetGain(), 0);
  ASSERT_TRUE(MusicStartFadeOut()) << "a new fade once the last one ended";
  WatchFade();
}

TEST_F(Fade, FromVolumeZeroStopsAfterOneStep) {
  MusicSetVolume(0);
  uint32_t start = timeGetTime();
  ASSERT_TRUE(MusicStartFadeOut());
  while (MusicIsPlaying()) SleepMs(1);
  uint32_t stopped = timeGetTime() - start;
  while (MusicIsFading()) SleepMs(1);
  uint32_t ended = timeGetTime() - start;
  EXPECT_GE(stopped + 1, 40u + 100) << "one step of 40 ms and 100 ms before the stop";
  EXPECT_GE(ended + 1, 240u);
  EXPECT_EQ(MusicGetGain(), 0);
}

TEST_F(Fade, LeavesATuneLoadedDuringItAlone) {
  MusicSetVolume(4);
  ASSERT_TRUE(MusicStartFadeOut());
  SleepMs(60);
  ASSERT_TRUE(MusicLoad(other_.data(), other_.size()));
  MusicSetVolume(80);
  MusicPlay();
  WatchFade();
  EXPECT_TRUE(MusicIsPlaying()) << "the fade's stop was for the tune before";
  EXPECT_EQ(MusicGetGain(), 80) << "and so were its volume steps";
  EXPECT_EQ(MusicGetVolume(), 80);
}

TEST_F(Fade, ShutdownWaitsForTheFadeThread) {
  MusicSetVolume(2);
  ASSERT_TRUE(MusicStartFadeOut());
  MusicShutdown();
  EXPECT_FALSE(MusicIsFading());
}

// A fatal error ends the process with its own exit code even while a fade runs or after one ran.
TEST(FadeExit, TheProcessEndsWithItsOwnCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (bool stillFading : {true, false}) {
    EXPECT_EXIT(
        {
          Bytes tune = MakeMod(1, 3);
          MusicOpenOffline();
          MusicLoad(tune.data(), tune.size());
          MusicPlay();
          MusicSetVolume(1);
          MusicStartFadeOut();
          while (!stillFading && MusicIsFading()) SleepMs(5);
          std::exit(3);
        },
        ::testing::ExitedWithCode(3), "")
        << (stillFading ? "during the fade" : "after it");
  }
}

// Sanitizers keep vast address-space reservations of their own, which the limit below would break.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SANITIZED_BUILD 1
#endif
#endif

// With no address space left for a thread's stack the fade cannot start: it says so and leaves
// the busy flag clear, so the menu never waits for a fade that does not exist. Run in a fresh
// process, so that no stack of an earlier thread is there to be reused.
TEST(FadeNoThread, TheBusyFlagStaysClear) {
#ifdef SANITIZED_BUILD
  GTEST_SKIP() << "an address-space limit does not mix with a sanitizer";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Bytes tune = MakeMod(1, 3);
        MusicOpenOffline();
        MusicLoad(tune.data(), tune.size());
        MusicPlay();
        rlimit none;
        getrlimit(RLIMIT_AS, &none);
        none.rlim_cur = 0;
        setrlimit(RLIMIT_AS, &none);
        bool started = MusicStartFadeOut();
        _exit(!started && !MusicIsFading() && MusicIsPlaying() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(DeviceSync, NoSoundDeviceMeansNoMusic) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_FALSE(MusicInit());
  Bytes tune = MakeMod(1, 3);
  EXPECT_FALSE(MusicLoad(tune.data(), tune.size())) << "the layer stays closed";
  MusicShutdown();
}

// The real output path: SDL's dummy driver pulls from the callback on its own thread.
TEST(DeviceSync, CallbackThreadRaisesSyncs) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(MusicInit());
  Bytes tune = MakeMod(2, 1);
  ASSERT_TRUE(MusicLoad(tune.data(), tune.size()));
  std::atomic<uint8_t> flags[2] = {{0}, {0}};
  ASSERT_TRUE(MusicSetSync(0, 2, &flags[0]));
  ASSERT_TRUE(MusicSetSync(0, 5, &flags[1]));
  MusicSetVolume(100);
  ASSERT_TRUE(MusicPlay());
  // A generous limit only so that a fault cannot hang the test; the rows are 20 ms apart.
  for (int waited = 0; !flags[1] && waited < 10000; waited += 5) SleepMs(5);
  EXPECT_EQ(flags[0].load(), 1);
  EXPECT_EQ(flags[1].load(), 1);
  EXPECT_GE(MusicRowStartFrame(), RowStart(0, 5, 1));
  MusicShutdown();
}

}  // namespace
