// File objects: short reads and integer reads at the end, clamped seeks, the fixed and dynamic
// memory files, disk files in their four open modes, and the cache against direct reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "archive/binfile.h"
#include "archive_fixture.h"
#include "base/diagalloc.h"

// Exercises the file classes through their common interface: a memory file over a fixed or growing
// block, a disk file, and a cache laid over another file. The tests fix the shared rules first,
// namely little-endian integers, short reads at the end and clamped positions, and then what
// differs by class: who owns the buffer, which mode bits are set and what may grow. The cache is
// checked by doing the same reads on an uncached file, and by reading the disk file back once it
// is closed.
TEST(Binfile, IntegerReadsAtTheEnd)
{
    uint8_t bytes[6] = {0x11, 0x22, 0x33, 0x44, 0xAA, 0xBB};
    mbinfile file;
    ASSERT_TRUE(file.OpenMemory(bytes, 6, 0));
    EXPECT_EQ(file.ReadU32(), 0x44332211u);
    // Two bytes left: they become the low 16 bits, the position reaches the end.
    bool ok = true;
    EXPECT_EQ(file.TryReadU32(&ok), 0xBBAAu);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(file.AtEnd());
    // At the end there are no bytes to give, so the value is 0, and the Try form also reports
    // failure.
    EXPECT_EQ(file.ReadU8(), 0u);
    EXPECT_EQ(file.TryReadU16(&ok), 0u);
    EXPECT_FALSE(ok);
    // The same two bytes that were too short for a 32-bit read make a complete 16-bit one.
    file.Seek(4);
    EXPECT_EQ(file.ReadU16(), 0xBBAAu);
    file.Seek(0);
    EXPECT_EQ(file.TryReadU8(&ok), 0x11u);
    EXPECT_TRUE(ok);
}

TEST(Binfile, SeeksClamp)
{
    uint8_t bytes[10] = {};
    mbinfile file;
    file.OpenMemory(bytes, 10, 0);
    // Lambdas that capture nothing convert to plain function pointers, so each case can carry its
    // own seek.
    struct Case { const char* what; int32_t (*move)(binfile&); int32_t expected; };
    // The cases run on one file and build on each other: Seek(3) leaves 3, so SeekRelative(4)
    // gives 7. The last starts at 10, where adding INT32_MAX would overflow a 32-bit sum, and
    // still has to land on the end.
    const Case cases[] = {
        {"Seek(-5)", [](binfile& f) { return f.Seek(-5); }, 0},
        {"Seek(99)", [](binfile& f) { return f.Seek(99); }, 10},
        {"Seek(3)", [](binfile& f) { return f.Seek(3); }, 3},
        {"SeekRelative(4)", [](binfile& f) { return f.SeekRelative(4); }, 7},
        {"SeekRelative(-100)", [](binfile& f) { return f.SeekRelative(-100); }, 0},
        {"SeekFromEnd(-4)", [](binfile& f) { return f.SeekFromEnd(-4); }, 6},
        {"SeekFromEnd(4)", [](binfile& f) { return f.SeekFromEnd(4); }, 10},
        {"SeekRelative(INT32_MAX)", [](binfile& f) { return f.SeekRelative(INT32_MAX); }, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.move(file), c.expected) << c.what;
        EXPECT_EQ(file.Tell(), c.expected) << c.what;
    }
}

TEST(Binfile, FixedMemoryFile)
{
    uint8_t bytes[12] = {};
    mbinfile file;
    ASSERT_TRUE(file.OpenMemory(bytes, 12, MBF_WRITABLE));
    file.Seek(8);
    uint8_t source[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Four bytes are left from position 8 of 12, so the write is cut to 4 and says so.
    EXPECT_EQ(file.Write(source, 10), 4);
    EXPECT_EQ(file.Size(), 12);
    // A fixed buffer cannot grow. The call returns the size that still holds.
    EXPECT_EQ(file.SetSize(100), 12);
    // The last byte holds the fourth source byte, and the byte before the start position is
    // untouched.
    EXPECT_EQ(bytes[11], 4);
    EXPECT_EQ(bytes[7], 0);
    file.Seek(0);
    // The writers return the file, so calls can be chained. Together they fill seven bytes, low
    // byte first.
    file.WriteU32(0xDDCCBBAAu).WriteU16(0x1234).WriteU8(0x56);
    EXPECT_EQ(Bytes(bytes, bytes + 7), (Bytes{0xAA, 0xBB, 0xCC, 0xDD, 0x34, 0x12, 0x56}));
    EXPECT_TRUE(file.TryWriteU8(1));
    file.Seek(12);
    EXPECT_FALSE(file.TryWriteU32(1));

    // Read-only: writes do nothing; closed: nothing works.
    ASSERT_TRUE(file.OpenMemory(bytes, 12, 0));
    EXPECT_EQ(file.Write(source, 1), 0);
    EXPECT_FALSE(file.TryWriteU16(7));
    file.Close();
    EXPECT_EQ(file.Mode(), 0u);
    uint8_t out[4];
    EXPECT_EQ(file.Read(out, 4), 0);
    EXPECT_EQ(file.Seek(3), 0);
    EXPECT_EQ(file.Read(out, -1), 0);

    // Owned buffers are freed by Close (the sanitizer build would report a leak or double free).
    uint8_t* owned = (uint8_t*)DIAG_MALLOC(16, "owned");
    // MBF_OWNED passes the block to the file, so the test does not free it. Without MBF_WRITABLE
    // the mode has no write bit.
    ASSERT_TRUE(file.OpenMemory(owned, 16, MBF_OWNED));
    EXPECT_EQ(file.Mode(), (uint32_t)(BF_READ | BF_SEEK));
}

TEST(Binfile, DynamicMemoryFileGrows)
{
    void* buffer = nullptr;
    int32_t size = 0;
    mbinfile file;
    // The file keeps buffer and size up to date in the caller's variables. The last argument is
    // the spare room added when the block grows.
    ASSERT_TRUE(file.OpenDynamic(&buffer, &size, 100));
    EXPECT_EQ(file.Mode(), (uint32_t)(BF_READ | BF_WRITE | BF_SEEK | BF_GROW));
    uint8_t five[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(file.Write(five, 5), 5);
    EXPECT_EQ(size, 5);
    // 5 bytes needed plus 100 spare.
    EXPECT_EQ(file.Capacity(), 105);
    EXPECT_EQ(buffer, (void*)file.Data());
    // The spare part is expected to be zero filled, so growing the size later does not expose
    // stray bytes.
    for (int i = 5; i < 105; ++i) ASSERT_EQ(file.Data()[i], 0) << i;
    // Within the capacity no reallocation happens; shrinking cuts the position.
    EXPECT_EQ(file.SetSize(50), 50);
    EXPECT_EQ(file.Capacity(), 105);
    EXPECT_EQ(size, 50);
    file.Seek(50);
    // A negative size counts as 0, and position 50 is pulled back with it.
    EXPECT_EQ(file.SetSize(-3), 0);
    EXPECT_EQ(file.Tell(), 0);
    EXPECT_EQ(file.Write(five, 5), 5);
    // Closing leaves the block with the caller, who still reads it here and frees it at the end of
    // the test.
    file.Close();
    EXPECT_EQ(size, 5);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(Bytes((uint8_t*)buffer, (uint8_t*)buffer + 5), Bytes(five, five + 5));
    EXPECT_EQ(file.Mode(), 0u);

    // Reopening over the caller's block carries on from it.
    ASSERT_TRUE(file.OpenDynamic(&buffer, &size, 0));
    // The write has to go behind the five existing bytes, so the position is set to the end
    // explicitly.
    file.SeekFromEnd(0);
    file.WriteU8(6);
    file.Close();
    EXPECT_EQ(size, 6);
    EXPECT_EQ(((uint8_t*)buffer)[5], 6);
    DIAG_FREE(buffer);
    EXPECT_FALSE(file.OpenDynamic(nullptr, &size, 0));
}

TEST(Binfile, DiskFileModes)
{
    std::string path = ScratchPath("disk.bin");
    sbinfile file;
    // Reading and read-write need an existing file, and 4 and -1 are no modes at all. None of
    // these attempts may leave a file behind, or the exclusive open below would fail.
    EXPECT_FALSE(file.OpenPath(path.c_str(), SBF_READ));
    EXPECT_FALSE(file.OpenPath(path.c_str(), SBF_READWRITE));
    EXPECT_FALSE(file.OpenPath(path.c_str(), 4));
    EXPECT_FALSE(file.OpenPath(path.c_str(), -1));
    ASSERT_TRUE(file.OpenPath(path.c_str(), SBF_EXCLUSIVE));
    EXPECT_EQ(file.Mode(), (uint32_t)(BF_READ | BF_WRITE | BF_SEEK | BF_GROW));
    file.WriteU32(0x04030201u).WriteU32(0x08070605u);
    EXPECT_EQ(file.Size(), 8);
    // Growing leaves the position at 8, while cutting to 6 moves it back to the new end.
    EXPECT_EQ(file.SetSize(20), 20);
    EXPECT_EQ(file.Tell(), 8);
    EXPECT_EQ(file.SetSize(6), 6);
    EXPECT_EQ(file.Tell(), 6);
    file.Close();
    // The file exists now, which exclusive creation refuses.
    EXPECT_FALSE(file.OpenPath(path.c_str(), SBF_EXCLUSIVE));

    ASSERT_TRUE(file.OpenPath(path.c_str(), SBF_READ));
    EXPECT_EQ(file.Mode(), (uint32_t)(BF_READ | BF_SEEK));
    EXPECT_EQ(file.Size(), 6);
    EXPECT_EQ(file.Seek(2), 2);
    // The file holds 1 to 6, so position 2 yields the bytes 3, 4, 5, 6 with the first as the
    // lowest.
    EXPECT_EQ(file.ReadU32(), 0x06050403u);
    EXPECT_EQ(file.Write("x", 1), 0);
    // On a read-only file the size stays at 6, and that is what the call returns.
    EXPECT_EQ(file.SetSize(1), 6);
    EXPECT_EQ(file.Seek(-1), 0);
    EXPECT_EQ(file.ReadU8(), 1u);

    ASSERT_TRUE(file.OpenPath(path.c_str(), SBF_READWRITE));
    file.Seek(6);
    file.WriteU8(7);
    EXPECT_EQ(file.Size(), 7);
    // Opening with SBF_CREATE empties an existing file.
    ASSERT_TRUE(file.OpenPath(path.c_str(), SBF_CREATE));
    EXPECT_EQ(file.Size(), 0);
    file.Close();
    EXPECT_TRUE(ReadBytes(path).empty());
}

// A memory file whose mode bits a test chooses, to stand in for unseekable streams.
class ModeFile : public mbinfile {
public:
    ModeFile(uint8_t* data, int32_t size, uint32_t mode)
    {
        OpenMemory(data, size, MBF_WRITABLE);
        // Set after OpenMemory, which sets the mode itself and would overwrite the chosen bits.
        m_mode = mode;
    }
};

TEST(BinfileCache, RefusesWhatItCannotCache)
{
    uint8_t bytes[4] = {};
    binfilecache cache;
    EXPECT_FALSE(cache.OpenCached(nullptr, 16));
    mbinfile closed;
    EXPECT_FALSE(cache.OpenCached(&closed, 16));
    // Reading and writing without seeking is refused, while the read-only stream below is accepted
    // and the cache takes over its mode.
    ModeFile unseekable(bytes, 4, BF_READ | BF_WRITE);
    EXPECT_FALSE(cache.OpenCached(&unseekable, 16));
    ModeFile readOnlyStream(bytes, 4, BF_READ);
    EXPECT_TRUE(cache.OpenCached(&readOnlyStream, 16));
    EXPECT_EQ(cache.Mode(), (uint32_t)BF_READ);
    ModeFile seekable(bytes, 4, BF_READ | BF_WRITE | BF_SEEK);
    EXPECT_TRUE(cache.OpenCached(&seekable, 16));
    EXPECT_EQ(cache.Size(), 4);
}

TEST(BinfileCache, StartsAtThePositionOfTheUnderlyingFile)
{
    // Positions of the cache are those of the underlying file, from the first call on.
    uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    mbinfile under;
    under.OpenMemory(bytes, 10, 0);
    under.Seek(6);
    binfilecache cache;
    ASSERT_TRUE(cache.OpenCached(&under, 4));
    EXPECT_EQ(cache.Tell(), 6);
    EXPECT_EQ(cache.ReadU8(), 6);
    EXPECT_EQ(cache.Tell(), 7);
    EXPECT_EQ(cache.Seek(2), 2);
    EXPECT_EQ(cache.ReadU8(), 2);
}

TEST(BinfileCache, ReadsMatchDirectReads)
{
    Bytes data = NoiseBytes(1000);
    // Read patterns: chunk sizes cycled over the file, with the cache smaller than the file.
    struct Case { int32_t cacheSize; std::vector<int32_t> chunks; };
    // 63, 64 and 65 straddle the cache size of 64, and 100 exceeds it. With 7 the chunks fall
    // below, on and above the size, and 4096 holds the 1000 bytes at once.
    const Case cases[] = {
        {64, {1}},
        {64, {3, 100, 1, 64, 63, 65}},
        {7, {2, 9, 7, 1}},
        {4096, {5, 333}},
    };
    for (const Case& c : cases) {
        // Two separate files over the same data, so the cache moving its file does not disturb the
        // position of the direct reads.
        mbinfile direct, under;
        direct.OpenMemory(data.data(), (int32_t)data.size(), 0);
        under.OpenMemory(data.data(), (int32_t)data.size(), 0);
        binfilecache cache;
        ASSERT_TRUE(cache.OpenCached(&under, c.cacheSize));
        size_t step = 0;
        while (!direct.AtEnd()) {
            int32_t n = c.chunks[step++ % c.chunks.size()];
            // Zero filled afresh, so the part behind a short read compares equal too.
            Bytes a(n), b(n);
            int32_t got = direct.Read(a.data(), n);
            ASSERT_EQ(cache.Read(b.data(), n), got) << c.cacheSize;
            ASSERT_EQ(a, b) << c.cacheSize;
            ASSERT_EQ(cache.Tell(), direct.Tell());
        }
        EXPECT_TRUE(cache.AtEnd());
        EXPECT_EQ(cache.Read(data.data(), 1), 0);
        // Seeks back into and out of the cached window.
        for (int32_t p : {990, 10, 500, 501, 0}) {
            cache.Seek(p);
            direct.Seek(p);
            EXPECT_EQ(cache.ReadU32(), direct.ReadU32()) << p;
        }
    }
}

TEST(BinfileCache, WritesReachTheFile)
{
    std::string path = ScratchPath("cached.bin");
    sbinfile disk;
    ASSERT_TRUE(disk.OpenPath(path.c_str(), SBF_CREATE));
    binfilecache cache;
    ASSERT_TRUE(cache.OpenCached(&disk, 16));
    Bytes expected;
    // 160 bytes through a cache of 16, so it has to be written out repeatedly. The factor repeats
    // i in all four bytes, which keeps byte order out of the comparison.
    for (uint32_t i = 0; i < 40; ++i) {
        cache.WriteU32(i * 0x01010101u);
        for (int b = 0; b < 4; ++b) expected.push_back((uint8_t)i);
    }
    // A block larger than the whole cache, written while earlier bytes may still be held in it.
    Bytes block = NoiseBytes(50);
    EXPECT_EQ(cache.Write(block.data(), 50), 50);
    expected.insert(expected.end(), block.begin(), block.end());
    EXPECT_EQ(cache.Size(), (int32_t)expected.size());
    // Overwrite inside the written range, then read back through the cache.
    cache.Seek(4);
    // Changes the first byte of the second integer, which went through the cache long before.
    cache.WriteU8(0xEE);
    expected[4] = 0xEE;
    cache.Seek(0);
    Bytes back(expected.size());
    EXPECT_EQ(cache.Read(back.data(), (int32_t)back.size()), (int32_t)expected.size());
    EXPECT_EQ(back, expected);
    // Cuts off all but the first two integers. The changed byte at offset 4 is among what stays
    // and shows up in the final comparison.
    EXPECT_EQ(cache.SetSize(8), 8);
    cache.Close();
    // Closing the cache does not close the file below it, which the test closes itself before
    // reading the path.
    EXPECT_TRUE(disk.IsOpen());
    disk.Close();
    EXPECT_EQ(ReadBytes(path), Bytes(expected.begin(), expected.begin() + 8));
}
