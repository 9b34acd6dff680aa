// Opens a small archive of image members into the program archive, as the data build would store
// them, so images load by name through the real loaders. Each call adds one archive; names of
// later calls replace earlier ones. Needs the archive and GoogleTest.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "archive/cfl.h"
#include "unit/surface/image_fixtures.h"

struct TestMember {
    const char* name;
    fixtures::Bytes data;
};

// Writes the members to a scratch archive and opens it into the program archive. The archive
// reopens its file for every extraction, so the file stays until the process ends.
inline void OpenTestArchive(const std::vector<TestMember>& members)
{
    static int counter = 0;
    std::string path = testing::TempDir() + "images_" + std::to_string(getpid()) + "_" +
                       std::to_string(++counter) + ".cfl";
    CFLWriter* writer = CFLWriter::Create(path.c_str());
    ASSERT_NE(writer, nullptr);
    for (const TestMember& m : members)
        writer->AddMember(m.name, m.data.data(), (uint32_t)m.data.size(), CFL_ZLIB);
    ASSERT_TRUE(writer->Finish(CFL_ZLIB));
    ASSERT_TRUE(programArchive.Open(path.c_str(), 0));
}
