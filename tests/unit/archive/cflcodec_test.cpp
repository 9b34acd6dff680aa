// Member encodings: the five handlers, the registry, "best", the chain's fields and fallbacks,
// both forms of a ZLIB payload, damaged payloads, and NameHash.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive/cfl.h"
#include "archive_fixture.h"
#include "base/diagalloc.h"

// Runs one handler's Encode; the output as bytes.
static Bytes HandlerEncode(uint32_t identifier, const Bytes& in)
{
    // FindHandler gives null for an identifier without a handler, and EXPECT_NE does not stop the
    // function, so callers must pass only identifiers of registered handlers.
    CFLRH_Base* handler = FindHandler(identifier);
    EXPECT_NE(handler, nullptr);
    uint8_t* out = nullptr;
    uint32_t length = 0;
    // Encode hands back a buffer that it allocated. The bytes are copied into the result before
    // DIAG_FREE releases it, so the tests never hold the raw pointer.
    EXPECT_TRUE(handler->Encode(in.data(), (uint32_t)in.size(), &out, &length));
    Bytes result(out, out + length);
    DIAG_FREE(out);
    return result;
}

// Counterpart of HandlerEncode. It passes CFL_ANY_LENGTH because the caller states no decoded
// size, and takes the length that the handler reports.
static Bytes HandlerDecode(uint32_t identifier, const Bytes& in)
{
    CFLRH_Base* handler = FindHandler(identifier);
    uint8_t* out = nullptr;
    uint32_t length = 0;
    EXPECT_TRUE(handler->Decode(in.data(), (uint32_t)in.size(), CFL_ANY_LENGTH, &out, &length));
    Bytes result(out, out + length);
    DIAG_FREE(out);
    return result;
}

// Decodes `stored` with `identifier` into `size` bytes; empty optional-like flag on failure.
static bool Decode(const Bytes& stored, uint32_t identifier, uint32_t size, Bytes* result)
{
    CFLBlock block;
    block.length = (uint32_t)stored.size();
    // The chain gets its own writable copy, so the caller's stored bytes stay intact and can be
    // decoded again with another identifier.
    block.data = (uint8_t*)DIAG_MALLOC(stored.size(), "test block");
    // An empty vector may return a null data pointer, which memcpy must not receive even for zero
    // bytes.
    if (!stored.empty()) memcpy(block.data, stored.data(), stored.size());
    uint8_t* out = DecodeChain(&block, identifier, size);
    // Null is the only sign of failure. A successful decode to zero bytes must therefore still
    // return a non-null pointer, which the size 0 payload test depends on.
    if (!out) return false;
    result->assign(out, out + size);
    DIAG_FREE(out);
    return true;
}

// The identifier works in both directions: it requests an encoding, and afterwards holds the one
// really used, which is what a later Decode needs. The returned block belongs to the caller and is
// deleted once its bytes are copied. On failure the test is marked failed and the result is empty.
static Bytes Encode(const Bytes& data, uint32_t* identifier)
{
    CFLBlock* block = EncodeChain(data.data(), (uint32_t)data.size(), identifier);
    EXPECT_NE(block, nullptr);
    if (!block) return {};
    Bytes stored(block->data, block->data + block->length);
    delete block;
    return stored;
}

TEST(CflHandlers, RegistryOrderNamesAndDescriptions)
{
    std::vector<std::string> names;
    // The lambda captures nothing, so the vector of names reaches it through the context pointer.
    EnumerateHandlers([](uint32_t id, const char* description, const char* name, void* context) {
        EXPECT_STREQ(GetHandlerDescription(id), description);
        ((std::vector<std::string>*)context)->push_back(name);
    }, &names);
    // The order is part of the check, and it is not numeric: Delta32 (0x30000) is listed before
    // Delta16 (0x20000).
    EXPECT_EQ(names, (std::vector<std::string>{"ZLIB", "None", "Delta8", "Delta32", "Delta16"}));

    struct Case { uint32_t id; const char* name; const char* description; };
    const Case cases[] = {
        {0, "None", "No compression"},
        {0x10000, "Delta8", "8-bit delta encoding"},
        {0x20000, "Delta16", "16-bit delta encoding"},
        {0x30000, "Delta32", "32-bit delta encoding"},
        {0xFFFF, "best", "Finds the best compressor by testing them all"},
        {7, "Unknown", "Unknown"},
        {0x40000, "Unknown", "Unknown"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(GetHandlerName(c.id), c.name) << c.id;
        EXPECT_STREQ(GetHandlerDescription(c.id), c.description) << c.id;
    }
    EXPECT_STREQ(GetHandlerName(1), "ZLIB");
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test that leaves the rest of the description open.
    EXPECT_EQ(std::string(GetHandlerDescription(1)).rfind("ZLIB data compression library", 0), 0u);
    // "best" has a name and a description but no handler of its own. EncodeChain replaces it with
    // a real compressor.
    EXPECT_EQ(FindHandler(0xFFFF), nullptr);
}

TEST(CflHandlers, DeltaExamples)
{
    struct Case { uint32_t id; Bytes in; Bytes encoded; };
    // The first unit is kept and each later one becomes its difference from the unit before it,
    // modulo the unit's width. For Delta8, 10, 20, 15 gives 10, then 20 - 10 = 10, then 15 - 20 =
    // -5, stored as 251. Bytes that do not fill a whole unit are copied.
    const Case cases[] = {
        {CFL_DELTA8, {10, 20, 15}, {10, 10, 251}},
        // Two words 0x0201, 0x0103 -> 0x0201, 0xFF02; byte 4 copied.
        {CFL_DELTA16, {0x01, 0x02, 0x03, 0x01, 0x77}, {0x01, 0x02, 0x02, 0xFF, 0x77}},
        {CFL_DELTA16, {0x42}, {0x42}},
        // One word; the last 3 bytes copied.
        {CFL_DELTA32, {1, 2, 3, 4, 9, 8, 7}, {1, 2, 3, 4, 9, 8, 7}},
        // 0x00000001 then 0x00000000: difference wraps to 0xFFFFFFFF.
        {CFL_DELTA32, {1, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {CFL_DELTA8, {}, {}},
        {CFL_DELTA16, {}, {}},
        {CFL_DELTA32, {}, {}},
        {CFL_NONE, {}, {}},
        {CFL_NONE, {5, 6}, {5, 6}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HandlerEncode(c.id, c.in), c.encoded) << std::hex << c.id;
        EXPECT_EQ(HandlerDecode(c.id, c.encoded), c.in) << std::hex << c.id;
    }
    // Longer data survives every delta width, odd tails included.
    Bytes noise = NoiseBytes(1003);
    // The length 1003 leaves a tail for both wider units: 501 words of 16 bits plus 1 byte, and
    // 250 words of 32 bits plus 3 bytes.
    for (uint32_t id : {CFL_DELTA8, CFL_DELTA16, CFL_DELTA32})
        EXPECT_EQ(HandlerDecode(id, HandlerEncode(id, noise)), noise) << std::hex << id;
}

TEST(CflChain, BestChoosesNoneOrZlib)
{
    uint32_t id = CFL_BEST;
    // Noise does not shrink under ZLIB, so the choice must fall on None and the stored bytes must
    // equal the input.
    Bytes noise = NoiseBytes(4096);
    Bytes stored = Encode(noise, &id);
    EXPECT_EQ(id, CFL_NONE);
    EXPECT_EQ(stored, noise);

    // The previous call overwrote id with its choice, so the request has to be set again.
    id = CFL_BEST;
    Bytes run(4096, 0x55);
    stored = Encode(run, &id);
    EXPECT_EQ(id, CFL_ZLIB);
    EXPECT_LT(stored.size(), run.size());
    Bytes back;
    ASSERT_TRUE(Decode(stored, id, (uint32_t)run.size(), &back));
    EXPECT_EQ(back, run);

    // The preprocessor field survives the choice.
    id = CFL_DELTA16 | CFL_BEST;
    stored = Encode(run, &id);
    // Only the low 16 bits, which held the request for the best compressor, are replaced. The
    // delta selection above them stays.
    EXPECT_EQ(id, CFL_DELTA16 | CFL_ZLIB);
}

TEST(CflChain, Delta8ThenZlib)
{
    Bytes ramp(3000);
    // Neighbouring bytes differ by 7 even where the value wraps: 252 is followed by 259 - 256 = 3,
    // and 3 - 252 is 7 modulo 256. After Delta8 the data is one 0 followed by 7s.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = (uint8_t)(i * 7);
    // The upper half selects Delta8 and the lower half ZLIB. Encoding applies the delta first and
    // compresses its output.
    uint32_t id = 0x10001;
    Bytes stored = Encode(ramp, &id);
    EXPECT_EQ(id, 0x10001u);
    // The stored bytes are the Delta8 output compressed: inflating alone gives the differences.
    Bytes inflated;
    ASSERT_TRUE(Decode(stored, CFL_ZLIB, (uint32_t)ramp.size(), &inflated));
    EXPECT_EQ(inflated, HandlerEncode(CFL_DELTA8, ramp));
    Bytes back;
    // The full identifier undoes the stages in reverse: inflate first, then add the differences up
    // again.
    ASSERT_TRUE(Decode(stored, id, (uint32_t)ramp.size(), &back));
    EXPECT_EQ(back, ramp);
}

TEST(CflChain, CompressorFallbackDecodesOnly)
{
    Bytes data = TextBytes("snow snow snow snow snow snow snow");
    uint32_t id = CFL_ZLIB;
    Bytes stored = Encode(data, &id);
    Bytes back;
    // 0x0101 differs from the ZLIB identifier 1, yet it must decode a ZLIB payload. Encoding with
    // it is refused below, so new data is never written under such an identifier.
    ASSERT_TRUE(Decode(stored, 0x0101, (uint32_t)data.size(), &back));
    EXPECT_EQ(back, data);
    id = 0x0101;
    EXPECT_EQ(EncodeChain(data.data(), (uint32_t)data.size(), &id), nullptr);
}

TEST(CflChain, UnknownFieldsFailBothWays)
{
    Bytes data = TextBytes("reindeer");
    // Each value has an unknown part in a different place. 0xFF000001 is the telling one: its low
    // half is plain ZLIB, but the unknown top byte must still make it fail.
    const uint32_t identifiers[] = {0x01000000, 0xFF000001, 0x80000000, 0x00040000, 0x00000002,
                                    0x00FF0000};
    for (uint32_t id : identifiers) {
        // EncodeChain takes a pointer and may change the value, so it works on a copy and Decode
        // sees the original identifier.
        uint32_t encodeId = id;
        EXPECT_EQ(EncodeChain(data.data(), (uint32_t)data.size(), &encodeId), nullptr) << std::hex << id;
        Bytes back;
        EXPECT_FALSE(Decode(data, id, (uint32_t)data.size(), &back)) << std::hex << id;
    }
    Bytes back;
    // "best" is a request for encoding only. Stored data must carry the compressor that was
    // chosen.
    EXPECT_FALSE(Decode(data, CFL_BEST, (uint32_t)data.size(), &back));
}

TEST(CflChain, ZlibPayloadWithAndWithoutCheckValue)
{
    // The sizes cover no data, a single byte, a short member and one longer than 65535 bytes.
    for (size_t size : {0u, 1u, 100u, 70000u}) {
        Bytes data = NoiseBytes(size, (uint32_t)size + 1);
        // The first half becomes a run and the rest stays noise, so the larger streams contain
        // both compressible and incompressible data.
        for (size_t i = 0; i < size / 2; ++i) data[i] = 'x';
        uint32_t id = CFL_ZLIB;
        Bytes full = Encode(data, &id);
        // The writer keeps the complete stream: length field, zlib header ... Adler-32.
        ASSERT_GE(full.size(), 4u + 6u);
        EXPECT_EQ(GetU32(full, 0), size);
        // Dropping the last 4 bytes removes just the Adler-32 and leaves the deflate data whole.
        // Both forms must decode to the same bytes.
        Bytes cut(full.begin(), full.end() - 4);
        for (const Bytes* payload : {&full, &cut}) {
            Bytes back;
            ASSERT_TRUE(Decode(*payload, CFL_ZLIB, (uint32_t)size, &back)) << size;
            EXPECT_EQ(back, data) << size;
        }
    }
}

TEST(CflChain, DamagedPayloadsFail)
{
    Bytes data(5000, 'a');
    for (size_t i = 0; i < data.size(); i += 3) data[i] = (uint8_t)i;
    uint32_t id = CFL_ZLIB;
    Bytes good = Encode(data, &id);
    const uint32_t size = (uint32_t)data.size();

    struct Case { const char* what; Bytes payload; uint32_t expected; };
    std::vector<Case> cases;
    // A missing check value is accepted, but one that is present and wrong must be rejected.
    Bytes badCheck = good;
    badCheck.back() ^= 0x01;
    cases.push_back({"check value", badCheck, size});
    Bytes flipped = good;
    flipped[good.size() / 2] ^= 0x10;
    cases.push_back({"deflate bits", flipped, size});
    cases.push_back({"cut short", Bytes(good.begin(), good.begin() + good.size() / 2), size});
    // Three bytes do not even fill the 4-byte length field, so the decoder must check the size
    // before reading it.
    cases.push_back({"no stream", Bytes(good.begin(), good.begin() + 3), size});
    Bytes longer = good;
    // Field and expected size agree on 5001 here, so comparing them finds nothing. The failure
    // must come from the stream, which yields only 5000 bytes.
    PutU32(longer, 0, size + 1);
    cases.push_back({"length field above expected", longer, size + 1});
    // The payload itself is intact and says 5000, while the caller expects 4999.
    cases.push_back({"length field differs from expected", good, size - 1});
    Bytes huge = good;
    // The expected size matches the field again. The decoder has to report failure for this
    // request of almost 4 GiB, not end the process.
    PutU32(huge, 0, 0xFFFFFFF0u);
    cases.push_back({"huge length field", huge, 0xFFFFFFF0u});
    for (const Case& c : cases) {
        Bytes back;
        EXPECT_FALSE(Decode(c.payload, CFL_ZLIB, c.expected, &back)) << c.what;
    }
    // Copying and delta stages must produce the expected length too.
    Bytes back;
    EXPECT_FALSE(Decode(data, CFL_NONE, size + 10, &back));
    EXPECT_FALSE(Decode(data, CFL_DELTA8, size - 1, &back));
    // The same data with the right length decodes, which shows that the two failures above are due
    // to the length alone.
    EXPECT_TRUE(Decode(data, CFL_NONE, size, &back));
}

TEST(CflNameHash, KnownValuesAndSensitivity)
{
    EXPECT_EQ(NameHash(""), 0u);
    // A single character hashes to its own code, and the empty name to 0.
    EXPECT_EQ(NameHash("a"), 0x61u);
    EXPECT_EQ(NameHash("abc"), 0x0C418463u);
    // Longer names pass through negative values, where the right shift copies the sign bit.
    EXPECT_EQ(NameHash("Particles\\chimney.psf"), 0x2B83DCE2u);
    // Only the separator differs from the name above, so the hash takes slashes as they are and
    // does not unify them.
    EXPECT_EQ(NameHash("Particles/chimney.psf"), 0x2B83E462u);
    EXPECT_EQ(NameHash("xmas.tes"), 0xC8310E78u);
}
