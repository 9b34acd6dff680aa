// Helpers for the archive tests: scratch files, byte vectors and small archives written with
// CFLWriter, so every test builds exactly the archive it needs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "archive/cfl.h"

using Bytes = std::vector<uint8_t>;

// A fresh path in the test scratch folder, unique per call.
inline std::string ScratchPath(const std::string& stem)
{
    static int counter = 0;
    return ::testing::TempDir() + "cfltest_" + std::to_string(getpid()) + "_" +
           std::to_string(++counter) + "_" + stem;
}

inline Bytes ReadBytes(const std::string& path)
{
    Bytes bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return bytes;
    int c;
    while ((c = fgetc(file)) != EOF) bytes.push_back((uint8_t)c);
    fclose(file);
    return bytes;
}

inline void WriteBytes(const std::string& path, const Bytes& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

inline Bytes TextBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

inline uint32_t GetU32(const Bytes& bytes, size_t at)
{
    return (uint32_t)bytes[at] | (uint32_t)bytes[at + 1] << 8 | (uint32_t)bytes[at + 2] << 16 |
           (uint32_t)bytes[at + 3] << 24;
}

inline void PutU32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = (uint8_t)(value >> (8 * i));
}

struct MemberSpec {
    std::string name;
    Bytes data;
    uint32_t identifier;
};

// Writes an archive of `members` (in this order) with directory encoding `directoryId`.
inline std::string WriteArchive(const std::vector<MemberSpec>& members,
                                uint32_t directoryId = CFL_ZLIB)
{
    std::string path = ScratchPath("archive.cfl");
    CFLWriter* writer = CFLWriter::Create(path.c_str());
    EXPECT_NE(writer, nullptr);
    if (!writer) return path;
    for (const MemberSpec& member : members) {
        bool ok = false;
        writer->AddMember(member.name.c_str(), member.data.data(), (uint32_t)member.data.size(),
                          member.identifier, &ok);
        EXPECT_TRUE(ok) << member.name;
    }
    bool finished = writer->Finish(directoryId);
    EXPECT_TRUE(finished);
    if (!finished) delete writer;
    return path;
}

// Bytes of `size` that deflate cannot shrink (a fixed pseudo-random sequence).
inline Bytes NoiseBytes(size_t size, uint32_t seed = 12345)
{
    Bytes bytes(size);
    for (uint8_t& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = (uint8_t)(seed >> 16);
    }
    return bytes;
}
