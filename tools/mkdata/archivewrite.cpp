// archivewrite: writes the generated members into a CFL archive with the archive's writer.
// Needs archive/cfl.h (CFLWriter) and the C library's rename.

#include <cstdio>

#include "archive/cfl.h"
#include "generator.h"

// Members and directory are stored zlib-compressed.
static const uint32_t kEncodingZlib = 1;

bool WriteArchive(const std::string& path, const std::vector<SMember>& members) {
  const std::string partial = path + ".part";
  CFLWriter* writer = CFLWriter::Create(partial.c_str());
  if (!writer) {
    fprintf(stderr, "mkdata: cannot create %s\n", partial.c_str());
    return false;
  }
  for (const SMember& m : members) {
    if (writer->AddMember(m.name.c_str(), m.bytes.data(), static_cast<uint32_t>(m.bytes.size()),
                          kEncodingZlib) == 0) {
      fprintf(stderr, "mkdata: cannot store member \"%s\"\n", m.name.c_str());
      writer->Finish(kEncodingZlib);
      remove(partial.c_str());
      return false;
    }
  }
  if (!writer->Finish(kEncodingZlib)) {
    fprintf(stderr, "mkdata: cannot write the directory of %s\n", partial.c_str());
    return false;
  }
  if (rename(partial.c_str(), path.c_str()) != 0) {
    fprintf(stderr, "mkdata: cannot rename %s to %s\n", partial.c_str(), path.c_str());
    remove(partial.c_str());
    return false;
  }
  return true;
}
