// tuneplay: plays a module file through the program's music layer, to hear a tune or check its
// syncs. With --wav it renders offline through the same mixing code into a 44100 Hz 16-bit
// stereo WAV file and needs no sound device. Each --sync prints when it fires, with the time of
// the first sample of its row.
// Needs: music (the player layer), base (clock).

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "music/music.h"

#define DEFAULT_SECONDS 30.0
#define DEFAULT_VOLUME 100
#define RENDER_BLOCK 64  // frames; shorter than any row, so a block holds at most one row start
#define DEVICE_POLL_MS 5
#define WAV_HEADER_BYTES 44
#define WAV_MAX_DATA_BYTES (0xFFFFFFFFu - 36)  // the RIFF size field counts 36 header bytes too

// A requested sync and its flag.
struct SyncRequest {
  int order;
  int row;
  std::atomic<uint8_t> flag{0};
};

// The parsed command line.
struct Options {
  const char* wav = nullptr;
  double seconds = DEFAULT_SECONDS;
  int volume = DEFAULT_VOLUME;
  const char* file = nullptr;
  std::vector<std::unique_ptr<SyncRequest>> syncs;
};

// An option that takes a value: its parser, and the complaint when the value is bad.
struct OptionRule {
  const char* name;
  bool (*parse)(const char* value, Options* options);
  const char* error;
};

static bool ParseWav(const char* text, Options* options);
static bool ParseSeconds(const char* text, Options* options);
static bool ParseVolume(const char* text, Options* options);
static bool ParseSync(const char* text, Options* options);

static const OptionRule optionRules[] = {
    {"--wav", ParseWav, "bad --wav"},
    {"--seconds", ParseSeconds, "bad --seconds"},
    {"--volume", ParseVolume, "bad --volume"},
    {"--sync", ParseSync, "bad --sync, want ORDER:ROW"},
};

static const char usage[] =
    "usage: tuneplay [--wav OUT] [--seconds S] [--volume V] [--sync ORDER:ROW]... FILE\n"
    "Plays a MOD, XM or IT module through the music layer for S seconds (default 30) at volume\n"
    "V (0..100, default 100). --wav OUT renders to a 44100 Hz 16-bit stereo WAV file instead,\n"
    "without a sound device (at most 24347 s). Each --sync prints \"sync ORDER:ROW at T s\"\n"
    "when that row starts.\n";

static int UsageError(const char* why) {
  std::fprintf(stderr, "tuneplay: %s\n%s", why, usage);
  return 2;
}

static int Failure(const std::string& why) {
  std::fprintf(stderr, "error: %s\n", why.c_str());
  return 1;
}

static bool ParseInt(const char* text, long low, long high, int* out) {
  char* end;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  if (errno || end == text || *end || value < low || value > high) return false;
  *out = (int)value;
  return true;
}

static bool ParseWav(const char* text, Options* options) {
  options->wav = text;
  return *text != 0;
}

static bool ParseSeconds(const char* text, Options* options) {
  char* end;
  double value = std::strtod(text, &end);
  if (end == text || *end || !(value > 0) || value > 86400) return false;
  options->seconds = value;
  return true;
}

// Any integer; the layer clamps it to 0..100.
static bool ParseVolume(const char* text, Options* options) {
  return ParseInt(text, -1000000, 1000000, &options->volume);
}

static bool ParseSync(const char* text, Options* options) {
  const char* colon = std::strchr(text, ':');
  if (!colon) return false;
  auto sync = std::make_unique<SyncRequest>();
  std::string order(text, colon);
  if (!ParseInt(order.c_str(), 0, 65535, &sync->order) || !ParseInt(colon + 1, 0, 65535, &sync->row)) {
    return false;
  }
  options->syncs.push_back(std::move(sync));
  return true;
}

static const OptionRule* FindOption(const char* name) {
  for (const OptionRule& rule : optionRules) {
    if (!std::strcmp(name, rule.name)) return &rule;
  }
  return nullptr;
}

// Returns -1 when parsed, otherwise the exit code (0 after --help).
static int ParseArguments(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    if (!std::strcmp(arg, "--help")) {
      std::fputs(usage, stdout);
      return 0;
    }
    if (const OptionRule* rule = FindOption(arg)) {
      if (++i == argc) return UsageError("an option lacks its value");
      if (!rule->parse(argv[i], options)) return UsageError(rule->error);
    } else if (arg[0] == '-' && arg[1]) {
      return UsageError("unknown option");
    } else if (options->file) {
      return UsageError("more than one file");
    } else {
      options->file = arg;
    }
  }
  if (!options->file) return UsageError("no module file");
  if (options->wav && options->seconds * MUSIC_RATE * MUSIC_CHANNELS * 2 > WAV_MAX_DATA_BYTES) {
    return UsageError("--seconds too long for a WAV file");
  }
  return -1;
}

static bool ReadFile(const char* path, std::vector<uint8_t>* out) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) out->insert(out->end(), chunk, chunk + n);
  bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

// Prints every sync that fired since the last call, in the order their rows started, each timed
// at the first frame of its own row.
static void ReportSyncs(Options* options) {
  std::vector<std::pair<uint64_t, const SyncRequest*>> fired;
  for (auto& sync : options->syncs) {
    uint64_t frame = 0;
    if (sync->flag.exchange(0) && MusicSyncFrame(&sync->flag, &frame)) {
      fired.push_back({frame, sync.get()});
    }
  }
  std::stable_sort(fired.begin(), fired.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [frame, sync] : fired) {
    std::printf("sync %d:%d at %.3f s\n", sync->order, sync->row, (double)frame / MUSIC_RATE);
  }
  if (!fired.empty()) std::fflush(stdout);
}

static void PutLE(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; i++) at[i] = (uint8_t)(value >> (8 * i));
}

static void WavHeader(uint8_t* h, uint32_t frames) {
  const uint32_t frameBytes = MUSIC_CHANNELS * 2;
  const uint32_t dataBytes = frames * frameBytes;
  std::memcpy(h, "RIFF", 4);
  PutLE(h + 4, 36 + dataBytes, 4);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  PutLE(h + 16, 16, 4);                        // format chunk size
  PutLE(h + 20, 1, 2);                         // PCM
  PutLE(h + 22, MUSIC_CHANNELS, 2);
  PutLE(h + 24, MUSIC_RATE, 4);
  PutLE(h + 28, MUSIC_RATE * frameBytes, 4);   // bytes per second
  PutLE(h + 32, frameBytes, 2);
  PutLE(h + 34, 16, 2);                        // bits per sample
  std::memcpy(h + 36, "data", 4);
  PutLE(h + 40, dataBytes, 4);
}

static int RenderWav(Options* options) {
  FILE* out = std::fopen(options->wav, "wb");
  if (!out) return Failure(std::string("cannot write ") + options->wav);
  uint32_t frames = (uint32_t)(options->seconds * MUSIC_RATE);
  uint8_t header[WAV_HEADER_BYTES];
  WavHeader(header, frames);
  bool ok = std::fwrite(header, 1, sizeof header, out) == sizeof header;
  int16_t block[RENDER_BLOCK * MUSIC_CHANNELS];
  uint8_t bytes[sizeof block];
  for (uint32_t done = 0; ok && done < frames; done += RENDER_BLOCK) {
    uint32_t n = frames - done < RENDER_BLOCK ? frames - done : RENDER_BLOCK;
    MusicRender(block, n);
    ReportSyncs(options);
    for (uint32_t i = 0; i < n * MUSIC_CHANNELS; i++) PutLE(bytes + 2 * i, (uint16_t)block[i], 2);
    ok = std::fwrite(bytes, 2 * MUSIC_CHANNELS, n, out) == n;
  }
  ok = std::fclose(out) == 0 && ok;
  return ok ? 0 : Failure(std::string("cannot write ") + options->wav);
}

static int PlayOnDevice(Options* options) {
  uint32_t end = timeGetTime() + (uint32_t)(options->seconds * 1000);
  while ((int32_t)(timeGetTime() - end) < 0) {
    SleepMs(DEVICE_POLL_MS);
    ReportSyncs(options);
  }
  return 0;
}

int main(int argc, char** argv) {
  Options options;
  int parsed = ParseArguments(argc, argv, &options);
  if (parsed >= 0) return parsed;
  std::vector<uint8_t> image;
  if (!ReadFile(options.file, &image)) return Failure(std::string("cannot read ") + options.file);
  bool open = options.wav ? MusicOpenOffline() : MusicInit();
  if (!open) return Failure(options.wav ? "music layer unavailable" : "no sound device");
  if (!MusicLoad(image.data(), image.size())) {
    MusicShutdown();
    return Failure("module not loaded");
  }
  for (auto& sync : options.syncs) MusicSetSync(sync->order, sync->row, &sync->flag);
  MusicSetVolume(options.volume);
  MusicPlay();
  int result = options.wav ? RenderWav(&options) : PlayOnDevice(&options);
  MusicShutdown();
  return result;
}
