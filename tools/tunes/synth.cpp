// synth: the sample generators behind SynthSample, one row of the kind table each.
// Needs module.h.

#include "tunes/synth.h"

#include <cmath>
#include <cstdint>

#define SYNTH_RATE 22050
#define SYNTH_PEAK 30000.0
#define MAX_HARMONICS 24

// Harmonic amplitudes at the attack and once settled; the tone glides from one to the other.
struct SAdditive {
  int rate;
  int period;          // samples per cycle; the pitch is rate / period exactly
  double attack[MAX_HARMONICS];
  double settled[MAX_HARMONICS];
  double glideSeconds;  // attack spectrum to settled spectrum
  int loopPeriods;      // whole periods in the loop after the glide
};

static double Root(double rate, double period) { return 69.0 + 12.0 * std::log2(rate / period / 440.0); }

// Deterministic white noise in -1..1.
static double Noise(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return double(int32_t(state)) / 2147483648.0;
}

static void Normalise(std::vector<double>& x, SSample& out) {
  double peak = 1e-9;
  for (double v : x) peak = std::max(peak, std::fabs(v));
  out.pcm.resize(x.size());
  for (size_t i = 0; i < x.size(); ++i) out.pcm[i] = int16_t(std::lround(x[i] / peak * SYNTH_PEAK));
}

static void Additive(const SAdditive& a, SSample& out) {
  const size_t glide = size_t(a.glideSeconds * a.rate / a.period + 1) * size_t(a.period);
  const size_t total = glide + size_t(a.loopPeriods) * size_t(a.period);
  std::vector<double> x(total);
  for (size_t i = 0; i < total; ++i) {
    const double g = i < glide ? double(i) / double(glide) : 1.0;
    const double phase = 2.0 * M_PI * double(i % size_t(a.period)) / a.period;
    double v = 0;
    for (int k = 0; k < MAX_HARMONICS; ++k) {
      const double amp = a.attack[k] * (1.0 - g) + a.settled[k] * g;
      if (amp != 0.0) v += amp * std::sin((k + 1) * phase);
    }
    x[i] = v;
  }
  Normalise(x, out);
  out.rate = a.rate;
  out.root = Root(a.rate, a.period);
  out.loop = true;
  out.loopStart = uint32_t(glide);
  out.loopEnd = uint32_t(total);
}

// Fills a spectrum: amplitude of harmonic k (1-based) from a rule.
template <typename F>
static void Spectrum(double (&s)[MAX_HARMONICS], F&& rule) {
  for (int k = 1; k <= MAX_HARMONICS; ++k) s[k - 1] = rule(k);
}

// Amplitude of a vowel "ah" at frequency f: three formant peaks.
static double Formant(double f) {
  const double peaks[3][3] = {{730, 90, 1.0}, {1090, 110, 0.5}, {2440, 160, 0.25}};
  double a = 0.02;
  for (const auto& p : peaks) a += p[2] * std::exp(-0.5 * std::pow((f - p[0]) / p[1], 2));
  return a;
}

// Harmonic spectra of the tones: amplitude of harmonic k (1-based).
static double Saw(int k) { return 1.0 / k; }
static double DarkSaw(int k) { return k <= 6 ? 1.0 / (k * k) : 0.0; }
static double Square(int k) { return k % 2 ? 1.0 / k : 0.0; }
static double SoftSquare(int k) { return k % 2 ? std::exp(-k / 8.0) / k : 0.0; }
static double Drawbars(int k) {
  static const double kBars[9] = {0, 1.0, 0.8, 0.5, 0.4, 0, 0.2, 0, 0.3};
  return k < 9 ? kBars[k] : 0.0;
}
static double BreathyFlute(int k) { return k == 1 ? 1.0 : k == 2 ? 0.4 : k == 3 ? 0.2 : 0.0; }
static double Flute(int k) { return k == 1 ? 1.0 : k == 2 ? 0.15 : k == 3 ? 0.06 : 0.0; }
static double Vowel(int k) { return Formant(k * double(SYNTH_RATE) / 126.0); }
static double SoftSaw(int k) { return std::exp(-k / 5.0) / k; }

// One synthesised tone: rate, period, spectra and how it settles.
struct STone {
  const char* kind;
  int rate, period;
  double (*attack)(int), (*settled)(int);
  double glideSeconds;
  int loopPeriods;
};
static const STone kTones[] = {
    {"bass", 11025, 168, Saw, DarkSaw, 0.25, 1},  // about 65.6 Hz, C2
    {"lead", SYNTH_RATE, 84, Square, SoftSquare, 0.05, 4},
    {"square", SYNTH_RATE, 84, Square, Square, 0.05, 4},
    {"organ", SYNTH_RATE, 84, Drawbars, Drawbars, 0.05, 4},
    {"flute", SYNTH_RATE, 84, BreathyFlute, Flute, 0.05, 4},
    {"choir", SYNTH_RATE, 126, Vowel, Vowel, 0.05, 4},  // about 175 Hz, F3
    {"pad", SYNTH_RATE, 126, SoftSaw, SoftSaw, 0.05, 4},
};

static bool Tone(const std::string& kind, SSample& out) {
  for (const STone& t : kTones) {
    if (kind != t.kind) continue;
    SAdditive a{t.rate, t.period, {}, {}, t.glideSeconds, t.loopPeriods};
    Spectrum(a.attack, t.attack);
    Spectrum(a.settled, t.settled);
    Additive(a, out);
    return true;
  }
  return false;
}

// Struck bell: inharmonic partials decaying at their own rates.
static void Bell(SSample& out) {
  const double f = 1046.5;  // C6
  const double partials[][3] = {{0.5, 0.5, 1.2}, {1.0, 1.0, 1.6}, {1.19, 0.4, 2.5}, {1.56, 0.3, 3.0},
                                {2.0, 0.5, 3.5}, {2.51, 0.2, 5.0}, {3.01, 0.15, 7.0}};
  std::vector<double> x(size_t(SYNTH_RATE * 1.2));
  for (size_t i = 0; i < x.size(); ++i) {
    const double t = double(i) / SYNTH_RATE;
    for (const auto& p : partials) x[i] += p[1] * std::exp(-p[2] * t) * std::sin(2 * M_PI * f * p[0] * t);
    if (i > x.size() * 4 / 5) x[i] *= double(x.size() - i) / (x.size() / 5.0);
  }
  Normalise(x, out);
  out.rate = SYNTH_RATE;
  out.root = 84;
}

// Karplus-Strong plucked string at A3.
static void Pluck(SSample& out) {
  const int period = 100;  // 220.5 Hz
  std::vector<double> line(period);
  uint32_t state = 7;
  for (double& v : line) v = Noise(state);
  std::vector<double> x(size_t(SYNTH_RATE * 0.9));
  for (size_t i = 0; i < x.size(); ++i) {
    const size_t k = i % period;
    const double next = line[(k + 1) % period];
    x[i] = line[k];
    line[k] = 0.996 * 0.5 * (line[k] + next);
  }
  Normalise(x, out);
  out.rate = SYNTH_RATE;
  out.root = Root(SYNTH_RATE, period);
}

// Drums: a pitched body and filtered noise, each with its own decay.
struct SDrum {
  const char* kind;
  double seconds, bodyStart, bodyEnd, bodyDecay, bodyLevel, noiseDecay, noiseLevel, highpass;
};
static const SDrum kDrums[] = {
    {"kick", 0.35, 150, 45, 9, 1.0, 60, 0.15, 0.0},
    {"snare", 0.25, 200, 160, 25, 0.5, 14, 0.9, 0.4},
    {"hat", 0.07, 0, 0, 1, 0.0, 60, 1.0, 0.9},
    {"openhat", 0.3, 0, 0, 1, 0.0, 10, 1.0, 0.9},
    {"crash", 1.2, 0, 0, 1, 0.0, 3, 1.0, 0.8},
    {"jingle", 0.25, 5200, 5200, 30, 0.08, 16, 1.0, 0.85},
};

static bool Drum(const std::string& kind, SSample& out) {
  for (const SDrum& d : kDrums) {
    if (kind != d.kind) continue;
    std::vector<double> x(size_t(SYNTH_RATE * d.seconds));
    uint32_t state = 12345;
    double phase = 0, low = 0;
    for (size_t i = 0; i < x.size(); ++i) {
      const double t = double(i) / SYNTH_RATE;
      const double f = d.bodyEnd + (d.bodyStart - d.bodyEnd) * std::exp(-t * 30);
      phase += 2 * M_PI * f / SYNTH_RATE;
      const double n = Noise(state);
      low += (n - low) * (1.0 - d.highpass);  // one-pole low-pass; subtracting it keeps the highs
      const double noise = d.highpass > 0 ? n - low : n;
      const double shake = kind == "jingle" ? 0.6 + 0.4 * std::sin(2 * M_PI * 38 * t) : 1.0;
      x[i] = d.bodyLevel * std::exp(-t * d.bodyDecay) * std::sin(phase) +
             d.noiseLevel * shake * std::exp(-t * d.noiseDecay) * noise;
    }
    Normalise(x, out);
    out.rate = SYNTH_RATE;
    out.root = 60;
    return true;
  }
  return false;
}

bool SynthSample(const std::string& kind, SSample& out) {
  out = SSample();
  out.name = kind;
  if (Tone(kind, out)) return true;
  if (kind == "bell") {
    Bell(out);
    return true;
  }
  if (kind == "pluck") {
    Pluck(out);
    return true;
  }
  return Drum(kind, out);
}
