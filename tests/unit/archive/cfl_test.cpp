// The CFL reader and writer: file layout, lookup, merging, extraction, and refusal of damaged
// archives.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "archive/cfl.h"
#include "archive_fixture.h"
#include "base/diagalloc.h"

// Builds small archives with CFLWriter, reads them back with CFL, and patches their bytes to see
// damage refused. This helper extracts a member into a vector and frees the returned buffer, and
// the tests use it to compare contents or to find that nothing came back. The layout test fixes
// the offsets that the damage tests later patch: a 12-byte head, length-prefixed records, a
// directory and an 8-byte tail. Opening a further file on the same CFL merges its members, which
// is why a refused file must leave the earlier entries alone.
static Bytes ExtractBytes(CFL& archive, const char* name, bool* found = nullptr)
{
    // An odd start value, so the check for 0 below proves that a failed extraction writes the
    // size.
    uint32_t size = 1234;
    uint8_t* data = archive.Extract(name, &size);
    if (found) *found = data != nullptr;
    if (!data) {
        EXPECT_EQ(size, 0u);
        return {};
    }
    Bytes bytes(data, data + size);
    DIAG_FREE(data);
    return bytes;
}

static size_t CountEntries(const CFL& archive)
{
    size_t count = 0;
    // The entries form a linked list that ends in null.
    for (const CFLEntry* entry = archive.FirstEntry(); entry; entry = entry->next) ++count;
    return count;
}

TEST(CflWriter, LayoutDirectoryOrderAndTail)
{
    Bytes first = TextBytes("first member");
    Bytes second = TextBytes("second");
    // Members and directory are stored without compression, so each field can be read straight
    // from the file bytes.
    std::string path = WriteArchive({{"one.bin", first, CFL_NONE}, {"two.bin", second, CFL_NONE}},
                                    CFL_NONE);
    Bytes file = ReadBytes(path);
    // 12 bytes of head and 8 of tail are the least an archive can have.
    ASSERT_GE(file.size(), 20u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "CFL3");
    // Records back to back from offset 12.
    EXPECT_EQ(GetU32(file, 12), first.size());
    EXPECT_EQ(Bytes(file.begin() + 16, file.begin() + 16 + first.size()), first);
    // A record is a 4-byte length followed by the data, so after 12 bytes of text the second
    // record starts at 28.
    size_t secondAt = 16 + first.size();
    EXPECT_EQ(GetU32(file, secondAt), second.size());
    // The head points at the directory record; the directory lists the second member first.
    uint32_t directoryAt = GetU32(file, 4);
    uint32_t directoryLength = GetU32(file, 8);
    EXPECT_EQ(directoryAt, secondAt + 4 + second.size());
    // Each entry has 14 fixed bytes followed by its name, here 7 characters: 2 * 14 + 14 = 42.
    EXPECT_EQ(directoryLength, 2 * 14 + 7 + 7u);
    EXPECT_EQ(GetU32(file, directoryAt), CFL_NONE);
    EXPECT_EQ(GetU32(file, directoryAt + 4), directoryLength);
    // The directory record opens with its identifier and stored length, and the entries follow
    // after these 8 bytes.
    size_t entry = directoryAt + 8;
    EXPECT_EQ(GetU32(file, entry), second.size());
    EXPECT_EQ(GetU32(file, entry + 4), secondAt);
    EXPECT_EQ(std::string(file.begin() + entry + 14, file.begin() + entry + 21), "two.bin");
    // 14 + 7 bytes on, to the entry of the member that was added first.
    entry += 21;
    EXPECT_EQ(GetU32(file, entry + 4), 12u);
    EXPECT_EQ(std::string(file.begin() + entry + 14, file.begin() + entry + 21), "one.bin");
    // Tail: the archive length, then "3CFL".
    EXPECT_EQ(entry + 21 + 8, file.size());
    EXPECT_EQ(GetU32(file, file.size() - 8), file.size());
    EXPECT_EQ(std::string(file.end() - 4, file.end()), "3CFL");
}

TEST(CflWriter, AddMemberReportsStoredLengthAndBestChoice)
{
    std::string path = ScratchPath("best.cfl");
    CFLWriter* writer = CFLWriter::Create(path.c_str());
    ASSERT_NE(writer, nullptr);
    Bytes run(1000, 'z');
    bool ok = false;
    // A run of one letter compresses well, so the stored length must be below 1000. The reader
    // confirms further down that zlib was the choice.
    uint32_t stored = writer->AddMember("run", run.data(), (uint32_t)run.size(), CFL_BEST, &ok);
    EXPECT_TRUE(ok);
    EXPECT_GT(stored, 0u);
    EXPECT_LT(stored, run.size());
    // An empty member stored with None has stored length 0 and still succeeds.
    EXPECT_EQ(writer->AddMember("empty", nullptr, 0, CFL_BEST, &ok), 0u);
    EXPECT_TRUE(ok);
    // No handler answers to this identifier, so the member is refused and the length is 0. The
    // empty member above also returned 0, so only the flag tells the two apart.
    EXPECT_EQ(writer->AddMember("bad", run.data(), 10, 0x01000000, &ok), 0u);
    EXPECT_FALSE(ok);
    // The directory keeps a name's length in two bytes, so 70000 characters cannot be recorded.
    std::string longName(70000, 'n');
    EXPECT_EQ(writer->AddMember(longName.c_str(), run.data(), 10, CFL_NONE, &ok), 0u);
    EXPECT_FALSE(ok);
    // A directory encoding that fails leaves the writer usable.
    EXPECT_FALSE(writer->Finish(0x02000000));
    // A successful Finish also disposes of the writer, so it is not deleted here. After a failed
    // one it still belongs to the caller.
    ASSERT_TRUE(writer->Finish(CFL_BEST));

    CFL archive;
    ASSERT_TRUE(archive.Open(path.c_str(), 0));
    // The two refused members have left no entries.
    EXPECT_EQ(CountEntries(archive), 2u);
    EXPECT_EQ(ExtractBytes(archive, "run"), run);
    EXPECT_STREQ(archive.GetCompressorDescription("run"), GetHandlerDescription(CFL_ZLIB));
    EXPECT_STREQ(archive.GetCompressorDescription("empty"), "No compression");
    EXPECT_EQ(CFLWriter::Create(ScratchPath("missing/dir/x.cfl").c_str()), nullptr);
}

TEST(CflReader, OpensAtBaseAndThroughTail)
{
    Bytes data = TextBytes("appended archive member");
    std::string path = WriteArchive({{"m", data, CFL_ZLIB}});
    Bytes archiveBytes = ReadBytes(path);

    CFL plain;
    ASSERT_TRUE(plain.Open(path.c_str(), 0));
    // The offset is that of the record, with its length word, and not of the data behind it.
    EXPECT_EQ(plain.GetMemberOffset("m"), 12);

    // The same archive behind 1000 bytes of something else, opened with base 0: found by its tail,
    // offsets count from the appended head.
    Bytes combined = NoiseBytes(1000);
    combined.insert(combined.end(), archiveBytes.begin(), archiveBytes.end());
    std::string appended = ScratchPath("appended.bin");
    WriteBytes(appended, combined);
    CFL archive;
    ASSERT_TRUE(archive.Open(appended.c_str(), 0));
    // Offsets inside the archive count from its own head, so the 1000 bytes in front are added.
    EXPECT_EQ(archive.GetMemberOffset("m"), 1000 + 12);
    EXPECT_EQ(ExtractBytes(archive, "m"), data);
    // An explicit base finds the head directly.
    CFL based;
    ASSERT_TRUE(based.Open(appended.c_str(), 1000));
    EXPECT_EQ(ExtractBytes(based, "m"), data);
    // As a stream positioned at the head, and as a stream at the start (tail again).
    for (long start : {1000L, 0L}) {
        FILE* stream = fopen(appended.c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        fseek(stream, start, SEEK_SET);
        CFL streamed;
        ASSERT_TRUE(streamed.OpenStream(stream)) << start;
        EXPECT_EQ(ExtractBytes(streamed, "m"), data);
        // The second extraction shows that the stream stays open and is positioned anew for each
        // read. The archive has taken it over, so the test does not close it.
        EXPECT_EQ(ExtractBytes(streamed, "m"), data);
    }
    std::unique_ptr<CFL> heap(CFL::CreateOpened(appended.c_str(), 0));
    ASSERT_NE(heap, nullptr);
    EXPECT_TRUE(heap->Exists("m"));
}

TEST(CflReader, RefusedFilesLeaveTheArchiveUnchanged)
{
    std::string good = WriteArchive({{"kept", TextBytes("kept"), CFL_NONE}}, CFL_NONE);
    Bytes valid = ReadBytes(good);
    struct Case { const char* what; Bytes file; };
    std::vector<Case> cases;
    cases.push_back({"empty file", {}});
    cases.push_back({"no magic", TextBytes("just some text, not an archive at all")});
    Bytes lowerMagic = valid;
    // Both the head and the tail magic are spoiled, since either one alone could still lead to the
    // archive.
    lowerMagic[0] = 'c';
    lowerMagic[valid.size() - 1] = 'l';
    cases.push_back({"neither magic", lowerMagic});
    Bytes tailMisses = TextBytes("xxxxxxxxxxxxxxxxxxxx");
    // The tail claims a length of 10 in a file of 28 bytes, so the head would be at 18, where
    // there are only x characters.
    Bytes tail = {10, 0, 0, 0, '3', 'C', 'F', 'L'};
    tailMisses.insert(tailMisses.end(), tail.begin(), tail.end());
    cases.push_back({"tail points at other bytes", tailMisses});
    Bytes tailTooLong = tailMisses;
    // With this length the start of the archive would lie before the start of the file.
    PutU32(tailTooLong, tailTooLong.size() - 8, 0xFFFFFF00u);
    cases.push_back({"tail length above the file length", tailTooLong});
    Bytes headOnly = TextBytes("CFL3");
    // The magic matches, but the directory position and length that should follow are missing.
    cases.push_back({"head magic only", headOnly});
    Bytes directoryOutside = valid;
    PutU32(directoryOutside, 4, (uint32_t)valid.size() + 100);
    cases.push_back({"directory position beyond the file", directoryOutside});
    Bytes directoryLong = valid;
    uint32_t directoryAt = GetU32(valid, 4);
    // The stored length in the directory record, as distinct from the decoded length in the head,
    // which the next case changes.
    PutU32(directoryLong, directoryAt + 4, 0x7FFFFFF0u);
    cases.push_back({"directory block longer than the file", directoryLong});
    Bytes lengthMismatch = valid;
    PutU32(lengthMismatch, 8, GetU32(valid, 8) + 1);
    cases.push_back({"directory length differs from the decoded directory", lengthMismatch});
    Bytes hugeDirectory = valid;
    // Read as a signed number this is -16.
    PutU32(hugeDirectory, 8, 0xFFFFFFF0u);
    cases.push_back({"negative directory length", hugeDirectory});
    Bytes badIdentifier = valid;
    PutU32(badIdentifier, directoryAt, 0x00000009);
    cases.push_back({"directory identifier without handler", badIdentifier});
    Bytes nameTooLong = valid;
    // The low byte of the name length. The directory has 18 bytes, 14 plus the 4 of the name, so a
    // name of 200 runs past its end.
    nameTooLong[directoryAt + 8 + 12] = 200;
    cases.push_back({"entry runs past the directory", nameTooLong});

    CFL archive;
    // One good archive is loaded first. After each refusal its entry must still be there, alone
    // and extractable.
    ASSERT_TRUE(archive.Open(good.c_str(), 0));
    for (const Case& c : cases) {
        std::string path = ScratchPath("refused.bin");
        WriteBytes(path, c.file);
        // Each damaged file is tried by path and then as a stream, as both ways in have to refuse
        // it.
        EXPECT_FALSE(archive.Open(path.c_str(), 0)) << c.what;
        FILE* stream = fopen(path.c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        // A refused stream has been closed (the sanitizer build would see a leak otherwise).
        EXPECT_FALSE(archive.OpenStream(stream)) << c.what;
        EXPECT_EQ(CountEntries(archive), 1u) << c.what;
        EXPECT_EQ(ExtractBytes(archive, "kept"), TextBytes("kept")) << c.what;
    }
    EXPECT_FALSE(archive.Open(ScratchPath("does-not-exist").c_str(), 0));
}

TEST(CflReader, EmptyDirectoryOpens)
{
    std::string path = WriteArchive({}, CFL_ZLIB);
    CFL archive;
    ASSERT_TRUE(archive.Open(path.c_str(), 0));
    EXPECT_EQ(archive.FirstEntry(), nullptr);
    // The head records the decoded length, which is 0 without members, whatever the encoding of
    // the directory stores.
    EXPECT_EQ(GetU32(ReadBytes(path), 8), 0u);
}

TEST(CflReader, LookupIsExactAndMissingNamesGiveNothing)
{
    Bytes data = TextBytes("smoke");
    std::string path = WriteArchive({{"Particles\\chimney.psf", data, CFL_ZLIB}});
    CFL archive;
    ASSERT_TRUE(archive.Open(path.c_str(), 0));
    EXPECT_TRUE(archive.Exists("Particles\\chimney.psf"));
    EXPECT_EQ(archive.GetSize("Particles\\chimney.psf"), data.size());
    // Differences in case, in the slash, a missing last letter, a missing folder and an empty
    // name: none of them may match.
    const char* misses[] = {"particles\\chimney.psf", "Particles\\Chimney.psf",
                            "Particles/chimney.psf", "Particles\\chimney.ps", "chimney.psf", ""};
    for (const char* name : misses) {
        EXPECT_FALSE(archive.Exists(name)) << name;
        EXPECT_EQ(archive.GetSize(name), 0u) << name;
        // Starts as true, so the helper has to clear it for the check to pass.
        bool found = true;
        ExtractBytes(archive, name, &found);
        EXPECT_FALSE(found) << name;
        char buffer[8];
        EXPECT_EQ(archive.ExtractInto(name, buffer, sizeof buffer), 0u) << name;
        EXPECT_EQ(archive.GetMemberOffset(name), 0) << name;
        EXPECT_EQ(archive.GetMemberStream(name), nullptr) << name;
        EXPECT_EQ(archive.GetCompressorDescription(name), nullptr) << name;
        EXPECT_EQ(archive.GetPreprocessorDescription(name), nullptr) << name;
        EXPECT_EQ(archive.GetPostprocessorDescription(name), nullptr) << name;
    }
}

TEST(CflReader, LaterArchiveOverridesMember)
{
    Bytes older = TextBytes("old tune bytes old tune bytes old tune bytes");
    Bytes newer = TextBytes("new!");
    std::string first = WriteArchive({{"tune.xm", older, CFL_ZLIB}, {"only.old", older, CFL_NONE}});
    // CFL_DELTA8 is a preprocessor without a compressor, so the descriptions below also show which
    // archive the entry comes from.
    std::string second = WriteArchive({{"tune.xm", newer, CFL_DELTA8}});
    CFL archive;
    ASSERT_TRUE(archive.Open(first.c_str(), 0));
    // Opening again adds to the entries already present. The shared name is replaced and not
    // listed twice, which leaves two entries.
    ASSERT_TRUE(archive.Open(second.c_str(), 0));
    EXPECT_EQ(CountEntries(archive), 2u);
    EXPECT_EQ(archive.GetSize("tune.xm"), newer.size());
    EXPECT_EQ(ExtractBytes(archive, "tune.xm"), newer);
    EXPECT_STREQ(archive.GetCompressorDescription("tune.xm"), "No compression");
    EXPECT_STREQ(archive.GetPreprocessorDescription("tune.xm"), "8-bit delta encoding");
    EXPECT_STREQ(archive.GetPostprocessorDescription("tune.xm"), "No compression");
    // Members of the first archive must still be read from the first file after the second has
    // been opened.
    EXPECT_EQ(ExtractBytes(archive, "only.old"), older);
}

TEST(CflReader, EmptyMembersAndExtractIntoCapacity)
{
    Bytes data = TextBytes("0123456789");
    std::string path = WriteArchive({{"empty", {}, CFL_ZLIB}, {"empty.none", {}, CFL_NONE},
                                     {"ten", data, CFL_BEST}});
    CFL archive;
    ASSERT_TRUE(archive.Open(path.c_str(), 0));
    for (const char* name : {"empty", "empty.none"}) {
        uint32_t size = 99;
        uint8_t* bytes = archive.Extract(name, &size);
        // An empty member gives a real buffer with size 0, so it can be told from a missing name,
        // which gives null. The buffer still has to be freed.
        EXPECT_NE(bytes, nullptr) << name;
        EXPECT_EQ(size, 0u) << name;
        DIAG_FREE(bytes);
    }
    struct Case { uint32_t capacity; uint32_t copied; };
    // The copy is cut to the capacity, and a larger capacity yields just the 10 bytes there are.
    const Case cases[] = {{0, 0}, {4, 4}, {10, 10}, {64, 10}};
    for (const Case& c : cases) {
        uint8_t buffer[64];
        // The filler shows in the last check that the byte right after the copied ones was not
        // written.
        memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(archive.ExtractInto("ten", buffer, c.capacity), c.copied);
        EXPECT_EQ(Bytes(buffer, buffer + c.copied), Bytes(data.begin(), data.begin() + c.copied));
        EXPECT_EQ(buffer[c.copied], '#') << c.capacity;
    }
}

TEST(CflReader, MemberStreamAndOffset)
{
    Bytes data = TextBytes("raw stored bytes");
    std::string path = WriteArchive({{"pad", TextBytes("padding"), CFL_NONE}, {"raw", data, CFL_NONE}});
    CFL archive;
    ASSERT_TRUE(archive.Open(path.c_str(), 0));
    // The head, then the length word and the 7 bytes of the padding member.
    EXPECT_EQ(archive.GetMemberOffset("raw"), 12 + 4 + 7);
    // The stream stands on the data, behind the length word, and belongs to the caller, who closes
    // it.
    FILE* stream = archive.GetMemberStream("raw");
    ASSERT_NE(stream, nullptr);
    Bytes read(data.size());
    EXPECT_EQ(fread(read.data(), 1, read.size(), stream), data.size());
    EXPECT_EQ(read, data);
    fclose(stream);
}

TEST(CflReader, DamagedMembersYieldNothing)
{
    Bytes data(3000, 'q');
    // All four members have the same contents, so the one kind of damage done to each explains why
    // it fails. The directory is left uncompressed so that its fields can be patched in place.
    std::string path = WriteArchive({{"zip", data, CFL_ZLIB}, {"plain", data, CFL_NONE},
                                     {"post", data, CFL_NONE}, {"size", data, CFL_NONE}},
                                    CFL_NONE);
    Bytes valid = ReadBytes(path);
    // Locate each entry in the raw (None-encoded) directory.
    uint32_t directoryAt = GetU32(valid, 4);
    // Walks the entries by their stride of 14 bytes plus the name length, which sits in two bytes
    // at offset 12. An unknown name is reported as a failure, and 0 is returned just to have a
    // value.
    auto entryAt = [&](const std::string& name) -> size_t {
        size_t at = directoryAt + 8, end = at + GetU32(valid, 8);
        while (at < end) {
            size_t n = valid[at + 12] | valid[at + 13] << 8;
            if (std::string(valid.begin() + at + 14, valid.begin() + at + 14 + n) == name) return at;
            at += 14 + n;
        }
        ADD_FAILURE() << name;
        return 0;
    };
    Bytes damaged = valid;
    uint32_t zipRecord = GetU32(valid, entryAt("zip") + 4);
    // Skips the length word and flips bits halfway through the compressed data.
    damaged[zipRecord + 4 + GetU32(valid, zipRecord) / 2] ^= 0x5A;      // inside the deflate data
    PutU32(damaged, entryAt("plain") + 4, (uint32_t)valid.size() + 5);  // record beyond the file
    // Offset 8 of an entry holds the identifier, after the decoded size at 0 and the record
    // position at 4.
    PutU32(damaged, entryAt("post") + 8, 0x01000000);                   // postprocessor bits
    PutU32(damaged, entryAt("size"), 0xFFFFFFFFu);                      // huge decoded size
    std::string damagedPath = ScratchPath("damaged.cfl");
    WriteBytes(damagedPath, damaged);
    CFL archive;
    // The directory itself can still be read, so opening succeeds. The damage comes to light when
    // a member is extracted.
    ASSERT_TRUE(archive.Open(damagedPath.c_str(), 0));
    for (const char* name : {"zip", "plain", "post", "size"}) {
        bool found = true;
        ExtractBytes(archive, name, &found);
        EXPECT_FALSE(found) << name;
    }
    // The size is reported as the directory states it, without looking at the record.
    EXPECT_EQ(archive.GetSize("size"), 0xFFFFFFFFu);
    EXPECT_STREQ(archive.GetPostprocessorDescription("post"), "Unknown");

    // A stored length running past the end of the file.
    Bytes longRecord = valid;
    // This time the length word in front of the data is changed, and the directory entry stays as
    // it was.
    PutU32(longRecord, GetU32(valid, entryAt("plain") + 4), 0x7FFFFFFFu);
    std::string longPath = ScratchPath("long.cfl");
    WriteBytes(longPath, longRecord);
    CFL other;
    ASSERT_TRUE(other.Open(longPath.c_str(), 0));
    bool found = true;
    ExtractBytes(other, "plain", &found);
    EXPECT_FALSE(found);
    // A bad record affects its own member and leaves the others readable.
    EXPECT_EQ(ExtractBytes(other, "zip"), data);
}
