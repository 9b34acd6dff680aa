// archivewrite: writes the generated members into a CFL archive with the archive's writer.
// Needs archive/cfl.h (CFLWriter) and the C library's rename.

#include <cstdio>

#include "archive/cfl.h"
#include "generator.h"

// Drops an unfinished archive and its file; returns false for the caller to pass on.
static bool Abandon(CFLWriter* writer, const std::string& partial) {
  delete writer;
  remove(partial.c_str());
  return false;
}

bool WriteArchive(const std::string& path, const std::vector<SMember>& members) {
  const std::string partial = path + ".part";
  CFLWriter* writer = CFLWriter::Create(partial.c_str());
  if (!writer) {
    fprintf(stderr, "mkdata: cannot create %s\n", partial.c_str());
    return false;
  }
  for (const SMember& m : members) {
    bool ok = false;
    writer->AddMember(m.name.c_str(), m.bytes.data(), static_cast<uint32_t>(m.bytes.size()),
                      CFL_ZLIB, &ok);
    if (!ok) {
      fprintf(stderr, "mkdata: cannot store member \"%s\"\n", m.name.c_str());
      return Abandon(writer, partial);
    }
  }
  if (!writer->Finish(CFL_ZLIB)) {
    fprintf(stderr, "mkdata: cannot write the directory of %s\n", partial.c_str());
    return Abandon(writer, partial);
  }
  if (rename(partial.c_str(), path.c_str()) != 0) {
    fprintf(stderr, "mkdata: cannot rename %s to %s\n", partial.c_str(), path.c_str());
    remove(partial.c_str());
    return false;
  }
  return true;
}
