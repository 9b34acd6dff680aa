// generators: the table of the data build's generators and the loop that runs them.
// Later content is one more row here (and one more library linked into frostel_mkdata).
// Needs the generators' own headers.

#include <cstdio>
#include <set>

#include "generator.h"
#include "pictures.h"
#include "texts.h"
#include "tunes/tunes.h"

// The generators, in the order their members go into the archive.
const SGeneratorRow kGenerators[] = {
    {"texts", GenerateTexts},
    {"pictures", GeneratePictures},
    {"tunes", GenerateTunes},
};
const size_t kGeneratorCount = sizeof(kGenerators) / sizeof(kGenerators[0]);

// Checks that no two members share a name; says which one when they do.
static bool MemberNamesUnique(const std::vector<SMember>& members) {
  std::set<std::string> seen;
  for (const SMember& m : members) {
    if (!seen.insert(m.name).second) {
      fprintf(stderr, "mkdata: member \"%s\" is made twice\n", m.name.c_str());
      return false;
    }
  }
  return true;
}

bool RunGenerators(const SBuildContext& context, std::vector<SMember>& out) {
  for (size_t i = 0; i < kGeneratorCount; ++i) {
    if (!kGenerators[i].generate(context, out)) {
      fprintf(stderr, "mkdata: generator \"%s\" failed\n", kGenerators[i].name);
      return false;
    }
  }
  return MemberNamesUnique(out);
}
