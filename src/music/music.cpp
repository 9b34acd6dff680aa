// music: the module player layer over libopenmpt (decoding) and SDL 1.2 audio (output).
// One mutex guards the module, its syncs and its position; the SDL audio callback (the mixing
// thread), the main thread and the fade thread take it briefly. The decoder is read one frame at
// a time: libopenmpt starts each tick on the first frame it renders after the previous tick, so
// the position after every frame names the exact frame on which a row starts, and a sync fires
// with the first sample of its row. A one-frame read costs well under a microsecond.
// Needs: libopenmpt, SDL 1.2, base (clock).

#include "music/music.h"

#include <SDL/SDL.h>
#include <libopenmpt/libopenmpt.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "music/modimage.h"

#define MUSIC_DEVICE_FRAMES 1024
#define FADE_STEP_MS 40
#define FADE_SETTLE_MS 100

enum MusicMode { MUSIC_CLOSED, MUSIC_DEVICE, MUSIC_OFFLINE };

// A one-time position sync; once fired it stays listed, with the frame its row started on.
struct MusicSync {
  int order;
  int row;
  std::atomic<uint8_t>* flag;
  bool fired;
  uint64_t frame;
};

// The loaded module and what the mixing thread keeps about it; guarded by `lock`.
struct MusicPlayer {
  std::mutex lock;
  openmpt_module* module = nullptr;
  uint32_t tag = 0;  // identifies the loaded module; 0 when none
  bool playing = false;
  int gain = 100;    // output gain 0..100
  std::vector<MusicSync> syncs;
  int order = -1;    // position after the last mixed frame
  int row = -1;
  uint64_t framesMixed = 0;
  uint64_t rowStartFrame = 0;
};

// The last fade thread; joined before the next one starts, at shutdown, and at the latest when the
// process ends (an unjoined std::thread would end it abnormally).
struct FadeThread {
  std::thread thread;
  void Join() {
    if (thread.joinable()) thread.join();
  }
  ~FadeThread() { Join(); }
};

std::atomic<int32_t> musicVolume{100};
std::atomic<uint8_t> fadeBusy{0};

static MusicPlayer player;
static std::atomic<int> musicMode{MUSIC_CLOSED};
static uint32_t nextTag = 1;
static FadeThread fadeThread;
static bool exitHookSet = false;

// Accepted formats: the three the disk plays.
static const char* const acceptedTypes[] = {"mod", "xm", "it"};

// libopenmpt's messages are not the layer's to print.
static void SilentLog(const char*, void*) {}

// True when the library at run time offers the API the layer was compiled against.
static bool LibraryMatches() {
  uint32_t running = openmpt_get_library_version();
  return (running >> 24) == OPENMPT_API_VERSION_MAJOR &&
         ((running >> 16) & 0xFF) >= OPENMPT_API_VERSION_MINOR;
}

static int ClampVolume(int volume) {
  return volume < 0 ? 0 : (volume > 100 ? 100 : volume);
}

// One of the three formats the disk plays, and holding every block its header declares.
static bool IsAcceptedImage(openmpt_module* module, const void* image, size_t size) {
  const char* type = openmpt_module_get_metadata(module, "type");
  bool accepted = false;
  for (const char* name : acceptedTypes) {
    accepted = accepted || (type && std::strcmp(type, name) == 0);
  }
  accepted = accepted && ModuleImageComplete(static_cast<const uint8_t*>(image), size, type,
                                             openmpt_module_get_num_channels(module));
  openmpt_free_string(type);
  return accepted;
}

// Raises every sync not yet fired on the position just reached, noting the row's first frame.
// Caller holds the lock.
static void RaiseSyncs(int order, int row) {
  for (MusicSync& sync : player.syncs) {
    if (sync.fired || sync.order != order || sync.row != row) continue;
    sync.fired = true;
    sync.frame = player.rowStartFrame;
    sync.flag->store(1);
  }
}

// Decodes one frame into out[0..1] and notes a row start. Caller holds the lock.
static void MixFrame(int16_t* out) {
  if (openmpt_module_read_interleaved_stereo(player.module, MUSIC_RATE, 1, out) == 0) {
    out[0] = out[1] = 0;
  }
  int order = openmpt_module_get_current_order(player.module);
  int row = openmpt_module_get_current_row(player.module);
  if (order != player.order || row != player.row) {
    player.order = order;
    player.row = row;
    player.rowStartFrame = player.framesMixed;
    RaiseSyncs(order, row);
  }
  player.framesMixed++;
}

// Linear gain; 100 leaves the samples as decoded.
static void ApplyGain(int16_t* samples, size_t count, int gain) {
  if (gain >= 100) return;
  for (size_t i = 0; i < count; i++) samples[i] = (int16_t)(samples[i] * gain / 100);
}

// The mixing code shared by the audio callback and MusicRender.
static void MixFrames(int16_t* out, size_t frames) {
  std::lock_guard<std::mutex> hold(player.lock);
  if (!player.module || !player.playing) {
    std::memset(out, 0, frames * MUSIC_CHANNELS * sizeof(int16_t));
    return;
  }
  for (size_t i = 0; i < frames; i++) MixFrame(out + i * MUSIC_CHANNELS);
  ApplyGain(out, frames * MUSIC_CHANNELS, player.gain);
}

static void AudioCallback(void*, Uint8* stream, int length) {
  MixFrames(reinterpret_cast<int16_t*>(stream), (size_t)length / (MUSIC_CHANNELS * sizeof(int16_t)));
}

static bool OpenDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted;
  std::memset(&wanted, 0, sizeof wanted);
  wanted.freq = MUSIC_RATE;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = MUSIC_CHANNELS;
  wanted.samples = MUSIC_DEVICE_FRAMES;
  wanted.callback = AudioCallback;
  if (SDL_OpenAudio(&wanted, nullptr) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudio(0);
  return true;
}

// A process that ends without MusicShutdown (an exit on a fatal error) still closes the device
// first, so the audio thread never mixes from a player being destroyed.
static void SetExitHook() {
  if (!exitHookSet) exitHookSet = std::atexit(MusicShutdown) == 0;
}

bool MusicInit() {
  if (musicMode != MUSIC_CLOSED) return true;
  if (!LibraryMatches() || !OpenDevice()) return false;
  musicMode = MUSIC_DEVICE;
  SetExitHook();
  return true;
}

bool MusicOpenOffline() {
  if (musicMode != MUSIC_CLOSED) return true;
  if (!LibraryMatches()) return false;
  musicMode = MUSIC_OFFLINE;
  SetExitHook();
  return true;
}

void MusicShutdown() {
  MusicUnload();
  fadeThread.Join();
  if (musicMode == MUSIC_DEVICE) {
    SDL_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  musicMode = MUSIC_CLOSED;
}

bool MusicLoad(const void* image, size_t size) {
  MusicUnload();
  if (musicMode == MUSIC_CLOSED || !image || size == 0) return false;
  openmpt_module* module = openmpt_module_create_from_memory2(
      image, size, SilentLog, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (!module) return false;
  if (!IsAcceptedImage(module, image, size)) {
    openmpt_module_destroy(module);
    return false;
  }
  openmpt_module_set_repeat_count(module, -1);
  // Without dither the samples do not depend on how the output is cut into blocks.
  openmpt_module_ctl_set_integer(module, "dither", 0);

  std::lock_guard<std::mutex> hold(player.lock);
  player.module = module;
  player.tag = nextTag++;
  player.playing = false;
  player.order = player.row = -1;
  player.framesMixed = player.rowStartFrame = 0;
  return true;
}

void MusicUnload() {
  openmpt_module* module;
  {
    std::lock_guard<std::mutex> hold(player.lock);
    module = player.module;
    player.module = nullptr;
    player.tag = 0;
    player.playing = false;
    player.syncs.clear();
    player.framesMixed = player.rowStartFrame = 0;
  }
  if (module) openmpt_module_destroy(module);
}

bool MusicPlay() {
  std::lock_guard<std::mutex> hold(player.lock);
  player.playing = player.module != nullptr;
  return player.playing;
}

void MusicStop() {
  std::lock_guard<std::mutex> hold(player.lock);
  player.playing = false;
}

bool MusicIsPlaying() {
  std::lock_guard<std::mutex> hold(player.lock);
  return player.module && player.playing;
}

void MusicSetVolume(int volume) {
  volume = ClampVolume(volume);
  musicVolume = volume;
  std::lock_guard<std::mutex> hold(player.lock);
  player.gain = volume;
}

int MusicGetVolume() {
  return musicVolume;
}

int MusicGetGain() {
  std::lock_guard<std::mutex> hold(player.lock);
  return player.gain;
}

bool MusicSetSync(int order, int row, std::atomic<uint8_t>* flag) {
  if (!flag || order < 0 || order > 0xFFFF || row < 0 || row > 0xFFFF) return false;
  std::lock_guard<std::mutex> hold(player.lock);
  if (!player.module) return false;
  player.syncs.push_back(MusicSync{order, row, flag, false, 0});
  return true;
}

bool MusicSyncFrame(const std::atomic<uint8_t>* flag, uint64_t* frame) {
  std::lock_guard<std::mutex> hold(player.lock);
  bool found = false;
  for (const MusicSync& sync : player.syncs) {
    if (!sync.fired || sync.flag != flag || (found && sync.frame < *frame)) continue;
    *frame = sync.frame;
    found = true;
  }
  return found;
}

// The fade's effects apply only while the module it began on is still loaded.
static void SetGainIfLoaded(uint32_t tag, int gain) {
  std::lock_guard<std::mutex> hold(player.lock);
  if (player.tag == tag) player.gain = gain;
}

static void StopIfLoaded(uint32_t tag) {
  std::lock_guard<std::mutex> hold(player.lock);
  if (player.tag == tag) player.playing = false;
}

// One step above normal priority; refused without the right to raise it, which changes nothing
// but the thread's share of the processor.
static void RaiseThreadPriority() {
  errno = 0;
  int nice = getpriority(PRIO_PROCESS, gettid());
  if (errno == 0) setpriority(PRIO_PROCESS, gettid(), nice - 1);
}

static void FadeBody(uint32_t tag) {
  RaiseThreadPriority();
  for (int v = musicVolume; v >= 0; v--) {
    SetGainIfLoaded(tag, v);
    SleepMs(FADE_STEP_MS);
  }
  SleepMs(FADE_SETTLE_MS);
  StopIfLoaded(tag);
  SleepMs(FADE_SETTLE_MS);
  fadeBusy = 0;
}

bool MusicStartFadeOut() {
  if (fadeBusy) return false;
  fadeBusy = 1;
  fadeThread.Join();
  uint32_t tag;
  {
    std::lock_guard<std::mutex> hold(player.lock);
    tag = player.tag;
  }
  try {
    fadeThread.thread = std::thread(FadeBody, tag);
  } catch (const std::system_error&) {
    fadeBusy = 0;
    return false;
  }
  return true;
}

bool MusicIsFading() {
  return fadeBusy != 0;
}

size_t MusicRender(int16_t* out, size_t frames) {
  if (musicMode == MUSIC_CLOSED) return 0;
  MixFrames(out, frames);
  return frames;
}

uint64_t MusicFramesMixed() {
  std::lock_guard<std::mutex> hold(player.lock);
  return player.framesMixed;
}

uint64_t MusicRowStartFrame() {
  std::lock_guard<std::mutex> hold(player.lock);
  return player.rowStartFrame;
}
