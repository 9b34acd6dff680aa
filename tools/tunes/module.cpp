// module: the checks and helpers shared by the module writers. Needs module.h.

#include "tunes/module.h"

// Checks a module before it is written, moves notes by octaves into a range and resamples samples.
// FoldNote first raises the note to at least lo, then lowers it to at most hi; in a range narrower
// than an octave the second loop could take it below lo again.
int FoldNote(int note, int lo, int hi) {
  while (note < lo) note += 12;
  while (note > hi) note -= 12;
  return note;
}

bool CheckModule(const SModule& m, std::string& error) {
  for (size_t p = 0; p < m.patterns.size(); ++p) {
    const SPattern& pat = m.patterns[p];
    if (pat.rows < 1 || pat.cells.size() != size_t(pat.rows) * size_t(m.channels)) {
      error = "pattern " + std::to_string(p) + " has the wrong number of cells";
      return false;
    }
  }
  if (m.orders.empty()) {
    error = "no orders";
    return false;
  }
  for (int o : m.orders) {
    if (o < 0 || size_t(o) >= m.patterns.size()) {
      error = "an order names a missing pattern";
      return false;
    }
  }
  for (const SInstrument& ins : m.instruments) {
    if (ins.sample < 0 || size_t(ins.sample) >= m.samples.size()) {
      error = "instrument \"" + ins.name + "\" names a missing sample";
      return false;
    }
  }
  for (const SSample& s : m.samples) {
    if (s.loop && (s.loopStart >= s.loopEnd || s.loopEnd > s.pcm.size())) {
      error = "sample \"" + s.name + "\" has a loop outside its data";
      return false;
    }
  }
  return true;
}

void ResampleTo(SSample& s, double newRate) {
  if (s.pcm.empty() || newRate <= 0) return;
  // Old frames per new frame: going from 16726 Hz to 8363 Hz gives 2, so 100 frames become 50.
  const double step = s.rate / newRate;
  const size_t n = size_t(double(s.pcm.size()) / step);
  std::vector<int16_t> out(n > 0 ? n : 1);
  for (size_t i = 0; i < out.size(); ++i) {
    const double pos = double(i) * step;
    const size_t a = size_t(pos);
    // The last frame has no right neighbour and is blended with itself.
    const size_t b = a + 1 < s.pcm.size() ? a + 1 : a;
    const double f = pos - double(a);
    out[i] = int16_t(double(s.pcm[a]) * (1.0 - f) + double(s.pcm[b]) * f);
  }
  if (s.loop) {
    s.loopStart = uint32_t(double(s.loopStart) / step + 0.5);
    s.loopEnd = uint32_t(double(s.loopEnd) / step + 0.5);
    if (s.loopEnd > out.size()) s.loopEnd = uint32_t(out.size());
    // Rounding can close up a very short loop; it is dropped then, since CheckModule refuses an
    // empty one.
    if (s.loopStart >= s.loopEnd) s.loop = false;
  }
  s.pcm.swap(out);
  s.rate = newRate;
}
