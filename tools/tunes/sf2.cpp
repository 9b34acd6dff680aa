// sf2: RIFF walking, the preset and instrument zone tables and sample extraction of a SoundFont 2
// file. Needs module.h.

#include "tunes/sf2.h"

#include <cmath>
#include <cstring>
#include <fstream>

// Reads a RIFF SoundFont into raw tables and answers lookups from them. Parse walks the chunks and
// copies the sample data and seven record tables into members; Find then follows preset, preset
// zone, instrument, instrument zone and sample header, and cuts out the PCM. Records yields a
// header's range of bags and Zones turns such a range into key and velocity ranges with generator
// values. Tables stay undecoded, so each lookup checks its indices against their sizes. Find needs
// a successful Parse or Load first.
#define SF2_PHDR_SIZE 38
#define SF2_INST_SIZE 22
#define SF2_BAG_SIZE 4
#define SF2_GEN_SIZE 4
#define SF2_SHDR_SIZE 46
#define GEN_START_OFFSET 0
#define GEN_END_OFFSET 1
#define GEN_LOOP_START_OFFSET 2
#define GEN_LOOP_END_OFFSET 3
#define GEN_START_COARSE 4
#define GEN_END_COARSE 12
#define GEN_INSTRUMENT 41
#define GEN_KEY_RANGE 43
#define GEN_VEL_RANGE 44
#define GEN_LOOP_START_COARSE 45
#define GEN_LOOP_END_COARSE 50
#define GEN_COARSE_TUNE 51
#define GEN_FINE_TUNE 52
#define GEN_SAMPLE 53
#define GEN_SAMPLE_MODES 54
#define GEN_ROOT_KEY 58
// Must equal the length of the gens and set arrays in SZone, since it guards the writes into them.
#define GEN_COUNT 61

static uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
static uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Walks the chunks in bytes [at, end) and calls back for each with its id and body.
template <typename F>
static bool WalkChunks(const std::vector<uint8_t>& b, size_t at, size_t end, F&& onChunk) {
  while (at + 8 <= end) {
    // The loop condition guarantees that end - at - 8 cannot wrap below zero; comparing this way
    // also avoids overflow from a huge size.
    const uint32_t size = Le32(&b[at + 4]);
    if (size > end - at - 8) return false;
    if (!onChunk(std::string(reinterpret_cast<const char*>(&b[at]), 4), at + 8, size_t(size)))
      return false;
    // RIFF pads odd bodies to an even length: a body of 5 bytes advances 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return true;
}

bool CSoundFont::Load(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return Parse(bytes);
}

bool CSoundFont::Parse(const std::vector<uint8_t>& b) {
  if (b.size() < 12 || memcmp(&b[0], "RIFF", 4) != 0 || memcmp(&b[8], "sfbk", 4) != 0) return false;
  // The RIFF size excludes its own 8-byte header. Bytes after the declared end are ignored, while
  // a chunk reaching past the end of a shortened file makes the walk fail.
  const size_t end = std::min<size_t>(b.size(), size_t(Le32(&b[4])) + 8);
  struct STable {
    const char* id;
    std::vector<uint8_t>* into;
  };
  const STable tables[] = {{"phdr", &phdr_}, {"pbag", &pbag_}, {"pgen", &pgen_}, {"inst", &inst_},
                           {"ibag", &ibag_}, {"igen", &igen_}, {"shdr", &shdr_}};
  auto inList = [&](const std::string& id, size_t body, size_t size) {
    if (id == "smpl") {
      samples_.resize(size / 2);
      for (size_t i = 0; i < samples_.size(); ++i) samples_[i] = int16_t(Le16(&b[body + 2 * i]));
    }
    for (const STable& t : tables) {
      if (id == t.id) t.into->assign(b.begin() + long(body), b.begin() + long(body + size));
    }
    return true;
  };
  // A LIST body opens with a 4-byte type, skipped here without being checked; the inner chunks are
  // recognised by their ids alone.
  const bool ok = WalkChunks(b, 12, end, [&](const std::string& id, size_t body, size_t size) {
    if (id != "LIST" || size < 4) return true;
    return WalkChunks(b, body + 4, body + size, inList);
  });
  // Preset and instrument tables need two records, one real and one terminator, because a record's
  // bag range ends where the next one's begins.
  return ok && !samples_.empty() && phdr_.size() >= 2 * SF2_PHDR_SIZE &&
         inst_.size() >= 2 * SF2_INST_SIZE && shdr_.size() >= SF2_SHDR_SIZE &&
         pbag_.size() >= SF2_BAG_SIZE && ibag_.size() >= SF2_BAG_SIZE;
}

// The bag range [bagFirst, bagEnd) of record i in a table of header records (phdr or inst),
// where the next record's bag index ends it.
bool CSoundFont::Records(size_t i, size_t recordSize, size_t bagAt, const std::vector<uint8_t>& table,
                         size_t& bagFirst, size_t& bagEnd) const {
  // Record i and its successor must both fit: a 76-byte preset table accepts i = 0 (2 * 38 = 76)
  // and refuses i = 1.
  if ((i + 2) * recordSize > table.size()) return false;
  bagFirst = Le16(&table[i * recordSize + bagAt]);
  bagEnd = Le16(&table[(i + 1) * recordSize + bagAt]);
  return bagFirst <= bagEnd;
}

// Builds the zones of one preset or instrument. Each bag holds its first generator index and the
// following bag's index ends the run, hence the bag + 2 in the bound. linkOperator names the
// generator that points to the next level; apart from the leading defaults zone, a zone without it
// is dropped.
std::vector<CSoundFont::SZone> CSoundFont::Zones(size_t bagFirst, size_t bagEnd,
                                                 const std::vector<uint8_t>& bags,
                                                 const std::vector<uint8_t>& gens,
                                                 int linkOperator) const {
  std::vector<SZone> zones;
  SZone global;
  for (size_t bag = bagFirst; bag < bagEnd && (bag + 2) * SF2_BAG_SIZE <= bags.size(); ++bag) {
    const size_t genFirst = Le16(&bags[bag * SF2_BAG_SIZE]);
    const size_t genEnd = Le16(&bags[(bag + 1) * SF2_BAG_SIZE]);
    // Starting from the defaults lets the zone's own generators override them one by one.
    SZone z = global;
    z.link = -1;
    for (size_t g = genFirst; g < genEnd && (g + 1) * SF2_GEN_SIZE <= gens.size(); ++g) {
      const uint8_t* p = &gens[g * SF2_GEN_SIZE];
      const uint16_t op = Le16(p);
      if (op == GEN_KEY_RANGE) {
        z.keyLo = p[2];
        z.keyHi = p[3];
      } else if (op == GEN_VEL_RANGE) {
        z.velLo = p[2];
        z.velHi = p[3];
      } else if (op == linkOperator) {
        z.link = Le16(p + 2);
      } else if (op < GEN_COUNT) {
        // Amounts are signed. The set flag tells an explicit 0 from an absent generator, which
        // matters for the root key.
        z.gens[op] = int16_t(Le16(p + 2));
        z.set[op] = true;
      }
    }
    if (z.link < 0 && zones.empty() && bag == bagFirst) {
      global = z;  // a first zone without a link holds the defaults of the others
      continue;
    }
    if (z.link >= 0) zones.push_back(z);
  }
  return zones;
}

static bool Covers(const int lo, const int hi, int v) { return v >= lo && v <= hi; }

// The first preset matching bank and program decides the result. Within it, zones are tried in
// file order and the first instrument zone covering the key at velocity 100 wins, so overlapping
// or layered zones after it are not used.
bool CSoundFont::Find(int bank, int program, int key, SSample& out) const {
  const size_t presets = phdr_.size() / SF2_PHDR_SIZE - 1;  // the last record ends the list
  for (size_t i = 0; i < presets; ++i) {
    const uint8_t* h = &phdr_[i * SF2_PHDR_SIZE];
    if (Le16(h + 20) != program || Le16(h + 22) != bank) continue;
    size_t bagFirst, bagEnd;
    if (!Records(i, SF2_PHDR_SIZE, 24, phdr_, bagFirst, bagEnd)) return false;
    for (const SZone& pz : Zones(bagFirst, bagEnd, pbag_, pgen_, GEN_INSTRUMENT)) {
      if (!Covers(pz.keyLo, pz.keyHi, key) || !Covers(pz.velLo, pz.velHi, 100)) continue;
      size_t ibFirst, ibEnd;
      // A preset zone pointing outside the instrument table is skipped, leaving later zones a
      // chance.
      if (!Records(size_t(pz.link), SF2_INST_SIZE, 20, inst_, ibFirst, ibEnd)) continue;
      for (const SZone& z : Zones(ibFirst, ibEnd, ibag_, igen_, GEN_SAMPLE)) {
        if (!Covers(z.keyLo, z.keyHi, key) || !Covers(z.velLo, z.velHi, 100)) continue;
        if (size_t(z.link + 1) * SF2_SHDR_SIZE > shdr_.size()) return false;
        const uint8_t* s = &shdr_[size_t(z.link) * SF2_SHDR_SIZE];
        // Coarse offsets count in steps of 32768 samples: fine 100 with coarse 1 gives 32868.
        // 64-bit arithmetic keeps negative results visible to the checks below.
        auto offset = [&](int fine, int coarse) {
          return int64_t(z.gens[fine]) + int64_t(z.gens[coarse]) * 32768;
        };
        const int64_t start = int64_t(Le32(s + 20)) + offset(GEN_START_OFFSET, GEN_START_COARSE);
        const int64_t end = int64_t(Le32(s + 24)) + offset(GEN_END_OFFSET, GEN_END_COARSE);
        const int64_t loopStart =
            int64_t(Le32(s + 28)) + offset(GEN_LOOP_START_OFFSET, GEN_LOOP_START_COARSE);
        const int64_t loopEnd = int64_t(Le32(s + 32)) + offset(GEN_LOOP_END_OFFSET, GEN_LOOP_END_COARSE);
        const uint32_t rate = Le32(s + 36);
        // Has to run before the copy, which uses start and end as unchecked positions in samples_.
        if (start < 0 || end <= start || end > int64_t(samples_.size()) || rate < 1000) return false;
        out = SSample();
        // The name field is 20 bytes and may lack a terminating zero, so the length is bounded.
        out.name = std::string(reinterpret_cast<const char*>(s), strnlen(reinterpret_cast<const char*>(s), 20));
        out.pcm.assign(samples_.begin() + start, samples_.begin() + end);
        out.rate = rate;
        // The zone's root key takes precedence over the sample header's; a negative value counts
        // as absent.
        const int rootKey = z.set[GEN_ROOT_KEY] && z.gens[GEN_ROOT_KEY] >= 0 ? z.gens[GEN_ROOT_KEY] : s[40];
        // Tuning a sample up is expressed as a lower root. Root key 60 with a header correction of
        // 10 cents and a fine tune of 20 gives 60 - 0.1 - 0.2 = 59.7.
        out.root = rootKey - int8_t(s[41]) / 100.0 - z.gens[GEN_COARSE_TUNE] - z.gens[GEN_FINE_TUNE] / 100.0;
        // A loop outside the sample, or of 8 frames or fewer, is dropped and the sample is still
        // returned, unlooped.
        out.loop = (z.gens[GEN_SAMPLE_MODES] & 1) && loopStart >= start && loopEnd <= end &&
                   loopEnd > loopStart + 8;
        if (out.loop) {
          // Loop points become relative to the copied PCM: start 1000 and loop start 1500 give
          // 500.
          out.loopStart = uint32_t(loopStart - start);
          out.loopEnd = uint32_t(loopEnd - start);
        }
        return true;
      }
    }
    // The preset exists but no zone fits; later presets are not consulted.
    return false;
  }
  return false;
}
