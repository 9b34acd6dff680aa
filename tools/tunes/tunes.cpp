// tunes: the table of the disk's 34 tunes and the generator that builds and levels them, one
// thread per tune. Needs composer.h, render.h and the data build's generator.h.

#include "tunes/tunes.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "tunes/composer.h"
#include "tunes/instruments.h"
#include "tunes/render.h"

// Turns each table entry into a finished module file and hands the results on in table order. A
// tune source is read, parsed, composed and written as a module, and that module is rendered to
// measure its level. The level gives a gain, and the tune is composed again with it, up to three
// times, until its peaks fit. Each tune has its own thread and its own result slots; the threads
// share the SoundFont, the table and the build context, and the results are looked at after all
// threads have ended.
#define LEVEL_RATE 44100
#define LEVEL_MAX_SECONDS 600.0

// The member's extension must equal the format its source names, or BuildTune refuses the tune.
// The order here is the order of the members handed out, and of several failures the first in it
// is reported.
const STuneEntry kTuneEntries[] = {
    {"xm\\jingle.xm", "jingle.tune"},     {"xm\\silent.it", "silent.tune"},
    {"xm\\deck.mod", "deck.tune"},        {"xm\\tannen.xm", "tannen.tune"},
    {"xm\\joy.it", "joy.tune"},           {"xm\\wewish.mod", "wewish.tune"},
    {"xm\\noel.xm", "noel.tune"},         {"xm\\bells.it", "bells.tune"},
    {"xm\\wences.mod", "wences.tune"},    {"xm\\manger.xm", "manger.tune"},
    {"xm\\hark.it", "hark.tune"},         {"xm\\adeste.mod", "adeste.tune"},
    {"xm\\godrest.xm", "godrest.tune"},   {"xm\\angels.it", "angels.tune"},
    {"xm\\dulci.xm", "dulci.tune"},       {"xm\\holy.it", "holy.tune"},
    {"xm\\dingdong.mod", "dingdong.tune"}, {"xm\\jolly.xm", "jolly.tune"},
    {"xm\\housetop.it", "housetop.tune"}, {"xm\\greens.mod", "greens.tune"},
    {"xm\\sugar.xm", "sugar.tune"},       {"xm\\auld.it", "auld.tune"},
    {"xm\\outro.it", "outro.tune"},       {"xm\\bonus.xm", "bonus.tune"},
    {"xm\\ode.it", "ode.tune"},           {"xm\\skaters.xm", "skaters.tune"},
    {"xm\\troika.mod", "troika.tune"},    {"xm\\winter.it", "winter.tune"},
    {"xm\\march.xm", "march.tune"},       {"xm\\waltz.mod", "waltz.tune"},
    {"xm\\hallelu.it", "hallelu.tune"},   {"xm\\wassail.xm", "wassail.tune"},
    {"xm\\rose.mod", "rose.tune"},        {"xm\\bleak.it", "bleak.tune"},
};
// Counted here because the header declares the array without a size, so sizeof needs this
// initialiser.
const size_t kTuneEntryCount = sizeof(kTuneEntries) / sizeof(kTuneEntries[0]);

static bool ReadText(const std::string& path, std::string& text) {
  // Binary mode hands the parser the file's bytes as they are, line ends included.
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  text = s.str();
  return true;
}

static std::string Extension(const std::string& member) {
  const size_t dot = member.rfind('.');
  return dot == std::string::npos ? "" : member.substr(dot + 1);
}

// Composes and renders once; returns the level measured at gain.
static bool ComposeAndMeasure(const STune& tune, const CSoundFont* font, double gain,
                              std::vector<uint8_t>& bytes, SRenderResult& level,
                              std::string& error) {
  SModule module;
  // The gain goes into composing, so a new gain means a new module, not a scaled rendering.
  if (!ComposeTune(tune, font, gain, module, error) || !WriteTuneModule(tune, module, bytes, error))
    return false;
  return RenderModule(bytes, LEVEL_RATE, LEVEL_MAX_SECONDS, false, level, error);
}

bool BuildTune(const std::string& path, const std::string& member, const CSoundFont* font,
               std::vector<uint8_t>& bytes, std::string& error) {
  std::string text;
  STune tune;
  if (!ReadText(path, text)) {
    error = path + ": cannot be read";
    return false;
  }
  if (!ParseTune(text, tune, error)) {
    error = path + ": " + error;
    return false;
  }
  if (tune.format != Extension(member)) {
    error = path + ": is " + tune.format + " but its member is " + member;
    return false;
  }
  // The tune's own volumes give a first level; the gain on its note volumes brings it to the
  // target RMS, or lower where its peaks would pass the limit, and further passes check it.
  SRenderResult level;
  if (!ComposeAndMeasure(tune, font, 1.0, bytes, level, error)) {
    error = path + ": " + error;
    return false;
  }
  // The smaller distance in dB wins, so the peaks cap the boost. At RMS -26 and peak -4, loudness
  // asks for +6 dB but the peaks leave 2.5, giving a gain of about 1.33.
  double gain = std::pow(10.0, std::min(TUNE_TARGET_RMS_DB - level.rmsDb,
                                        TUNE_PEAK_LIMIT_DB - level.peakDb) / 20.0);
  for (int pass = 0; pass < 3; ++pass) {
    if (!ComposeAndMeasure(tune, font, gain, bytes, level, error)) {
      error = path + ": " + error;
      return false;
    }
    // Peaks up to -1.3 dB pass. bytes holds the module just measured, so what is returned is what
    // was checked.
    if (level.peakDb <= TUNE_PEAK_LIMIT_DB + 0.2) return true;
    // Aims 0.1 dB under the limit: a peak of -0.5 gives -1.1 dB, a factor of about 0.88. It
    // multiplies the gain in use because level was measured with that gain.
    gain *= std::pow(10.0, (TUNE_PEAK_LIMIT_DB - level.peakDb - 0.1) / 20.0);
  }
  error = path + ": its peaks stay above the limit";
  return false;
}

bool GenerateTunes(const SBuildContext& context, std::vector<SMember>& out) {
  CSoundFont font;
  const bool haveFont = LoadSystemSoundFont(font);
  std::vector<std::vector<uint8_t>> bytes(kTuneEntryCount);
  std::vector<std::string> errors(kTuneEntryCount);
  // char rather than bool: vector<bool> packs its bits, and threads writing neighbouring flags
  // would race.
  std::vector<char> ok(kTuneEntryCount, 0);
  std::vector<std::thread> workers;
  for (size_t i = 0; i < kTuneEntryCount; ++i) {
    // i is captured by value because the loop changes it while threads start. The vectors already
    // have their full size, so no slot moves under a running thread.
    workers.emplace_back([&, i]() {
      ok[i] = BuildTune(context.dataDir + "/tunes/" + kTuneEntries[i].source, kTuneEntries[i].member,
                        haveFont ? &font : nullptr, bytes[i], errors[i]);
    });
  }
  // All threads must end before the results are read and before font and the vectors go out of
  // scope.
  for (std::thread& t : workers) t.join();
  for (size_t i = 0; i < kTuneEntryCount; ++i) {
    if (!ok[i]) {
      fprintf(stderr, "tunes: %s\n", errors[i].c_str());
      return false;
    }
    out.push_back({kTuneEntries[i].member, bytes[i]});
  }
  return true;
}
