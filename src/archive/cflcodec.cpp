// cflcodec: the encoding handlers of CFL members (None, ZLIB, Delta8/16/32), their registry and
// the chain that runs them. zlib does deflate and inflate; buffers come from the diagnosing
// allocator. The handler objects are static and link themselves into the registry at start-up.
#include <cstring>

#include <zlib.h>

#include "archive/cfl.h"
#include "base/diagalloc.h"

// Deflate never packs more than 258 bytes into fewer than 2 bits: a bound on what a ZLIB payload
// can honestly decode to, checked before the output is allocated.
#define ZLIB_MAX_RATIO 1032u
#define ZLIB_LENGTH_FIELD 4u

// ---- Handler base and registry -----------------------------------------------------------------

// Head of the registry; constant-initialised, so it is valid before any handler registers.
static CFLRH_Base* g_handlers = nullptr;

CFLRH_Base::CFLRH_Base(uint32_t id, const char* handlerName, const char* text)
    : next(g_handlers), description(text), name(handlerName), identifier(id)
{
    g_handlers = this;
}

void CFLRH_Base::SetOption(int) {}

CFLRH_Base::~CFLRH_Base() = default;

CFLBlock::~CFLBlock()
{
    DIAG_FREE(data);
}

static uint8_t* NewBuffer(uint32_t length)
{
    return (uint8_t*)DIAG_MALLOC(length, "cfl buffer");
}

static bool LengthMismatch(int64_t expected, uint32_t length)
{
    return expected != CFL_ANY_LENGTH && expected != (int64_t)length;
}

// ---- None --------------------------------------------------------------------------------------

class CFLRH_None : public CFLRH_Base {
public:
    CFLRH_None() : CFLRH_Base(CFL_NONE, "None", "No compression") {}
    bool Encode(const uint8_t* in, uint32_t length, uint8_t** out, uint32_t* outLength) override
    {
        *out = NewBuffer(length);
        if (length) memcpy(*out, in, length);
        *outLength = length;
        return true;
    }
    bool Decode(const uint8_t* in, uint32_t length, int64_t expected, uint8_t** out,
                uint32_t* outLength) override
    {
        *out = nullptr;
        *outLength = 0;
        if (LengthMismatch(expected, length)) return false;
        return Encode(in, length, out, outLength);
    }
};

// ---- ZLIB --------------------------------------------------------------------------------------

// zlib's identification text, formed once.
static const char* ZlibDescription()
{
    static char text[80];
    snprintf(text, sizeof text, "ZLIB data compression library, version %s", zlibVersion());
    return text;
}

class CFLRH_Zlib : public CFLRH_Base {
public:
    CFLRH_Zlib() : CFLRH_Base(CFL_ZLIB, "ZLIB", ZlibDescription()) {}

    // Output: the 32-bit input length, then the complete zlib stream (check value included).
    bool Encode(const uint8_t* in, uint32_t length, uint8_t** out, uint32_t* outLength) override
    {
        *out = nullptr;
        *outLength = 0;
        // Scratch capacity: length x 1.01 (single-precision constant, extended product) + 12,
        // never below what zlib itself may need.
        const float factor = 1.01f;
        uint64_t capacity = (uint64_t)((long double)length * (long double)factor) + 12;
        uint64_t bound = compressBound(length);
        if (capacity < bound) capacity = bound;
        if (capacity + ZLIB_LENGTH_FIELD > UINT32_MAX) return false;
        uint8_t* buffer = NewBuffer((uint32_t)(capacity + ZLIB_LENGTH_FIELD));
        uLongf streamLength = (uLongf)capacity;
        int result = compress2(buffer + ZLIB_LENGTH_FIELD, &streamLength, in, length,
                               Z_DEFAULT_COMPRESSION);
        if (result < 0) {
            DIAG_FREE(buffer);
            return false;
        }
        PutLength(buffer, length);
        *out = buffer;
        *outLength = (uint32_t)(streamLength + ZLIB_LENGTH_FIELD);
        return true;
    }

    // Input: the 32-bit decoded length M, then a zlib stream with or without its check value.
    // Decodes only when exactly M bytes come out and M is the expected length.
    bool Decode(const uint8_t* in, uint32_t length, int64_t expected, uint8_t** out,
                uint32_t* outLength) override
    {
        *out = nullptr;
        *outLength = 0;
        if (length < ZLIB_LENGTH_FIELD) return false;
        uint32_t decoded = (uint32_t)in[0] | (uint32_t)in[1] << 8 | (uint32_t)in[2] << 16 |
                           (uint32_t)in[3] << 24;
        uint32_t streamLength = length - ZLIB_LENGTH_FIELD;
        if (LengthMismatch(expected, decoded)) return false;
        if ((uint64_t)decoded > (uint64_t)streamLength * ZLIB_MAX_RATIO) return false;
        uint8_t* buffer = NewBuffer(decoded);
        if (!Inflate(in + ZLIB_LENGTH_FIELD, streamLength, buffer, decoded)) {
            DIAG_FREE(buffer);
            return false;
        }
        *out = buffer;
        *outLength = decoded;
        return true;
    }

private:
    // Inflates `length` bytes into exactly `decoded` bytes: the stream ends (check value
    // verified), or it runs out of input, as a stream without its check value does, once every
    // byte has been produced.
    static bool Inflate(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t decoded)
    {
        z_stream stream;
        memset(&stream, 0, sizeof stream);
        if (inflateInit(&stream) != Z_OK) return false;
        stream.next_in = (Bytef*)in;
        stream.avail_in = length;
        stream.next_out = out;
        stream.avail_out = decoded;
        int result = inflate(&stream, Z_FINISH);
        bool complete = stream.total_out == decoded;
        inflateEnd(&stream);
        return (result == Z_STREAM_END || result == Z_BUF_ERROR) && complete;
    }

    static void PutLength(uint8_t* at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i) at[i] = (uint8_t)(value >> (8 * i));
    }
};

// ---- Delta8, Delta16, Delta32 ------------------------------------------------------------------

// Differences (encode) or running sums (decode) of little-endian words of Width bytes; trailing
// bytes that make no whole word are copied unchanged.
template <int Width>
class CFLRH_Delta : public CFLRH_Base {
public:
    CFLRH_Delta(uint32_t id, const char* handlerName, const char* text)
        : CFLRH_Base(id, handlerName, text)
    {
    }
    bool Encode(const uint8_t* in, uint32_t length, uint8_t** out, uint32_t* outLength) override
    {
        *out = Transform(in, length, true);
        *outLength = length;
        return true;
    }
    bool Decode(const uint8_t* in, uint32_t length, int64_t expected, uint8_t** out,
                uint32_t* outLength) override
    {
        *out = nullptr;
        *outLength = 0;
        if (LengthMismatch(expected, length)) return false;
        *out = Transform(in, length, false);
        *outLength = length;
        return true;
    }

private:
    static uint32_t GetWord(const uint8_t* at)
    {
        uint32_t value = 0;
        for (int i = 0; i < Width; ++i) value |= (uint32_t)at[i] << (8 * i);
        return value;
    }
    static void PutWord(uint8_t* at, uint32_t value)
    {
        for (int i = 0; i < Width; ++i) at[i] = (uint8_t)(value >> (8 * i));
    }
    static uint8_t* Transform(const uint8_t* in, uint32_t length, bool encode)
    {
        uint8_t* out = NewBuffer(length);
        if (length) memcpy(out, in, length);
        const uint32_t mask = Width == 4 ? 0xFFFFFFFFu : (1u << (8 * Width)) - 1;
        uint32_t words = length / Width;
        uint32_t previous = 0;  // the input word before (encode) or the output word before (decode)
        for (uint32_t j = 0; j < words; ++j) {
            uint32_t word = GetWord(in + j * Width);
            uint32_t value = j == 0 ? word : (encode ? word - previous : word + previous) & mask;
            PutWord(out + j * Width, value);
            previous = encode ? word : value;
        }
        return out;
    }
};

typedef CFLRH_Delta<1> CFLRH_Delta8;
typedef CFLRH_Delta<2> CFLRH_Delta16;
typedef CFLRH_Delta<4> CFLRH_Delta32;

// Registration order fixes the registry order: ZLIB, None, Delta8, Delta32, Delta16 from the head.
static CFLRH_Delta16 g_delta16(CFL_DELTA16, "Delta16", "16-bit delta encoding");
static CFLRH_Delta32 g_delta32(CFL_DELTA32, "Delta32", "32-bit delta encoding");
static CFLRH_Delta8 g_delta8(CFL_DELTA8, "Delta8", "8-bit delta encoding");
static CFLRH_None g_none;
static CFLRH_Zlib g_zlib;

// ---- Registry queries --------------------------------------------------------------------------

CFLRH_Base* FindHandler(uint32_t identifier)
{
    for (CFLRH_Base* handler = g_handlers; handler; handler = handler->next)
        if (handler->identifier == identifier) return handler;
    return nullptr;
}

const char* GetHandlerName(uint32_t identifier)
{
    if (identifier == CFL_BEST) return "best";
    CFLRH_Base* handler = FindHandler(identifier);
    return handler ? handler->name : "Unknown";
}

const char* GetHandlerDescription(uint32_t identifier)
{
    if (identifier == CFL_BEST) return "Finds the best compressor by testing them all";
    CFLRH_Base* handler = FindHandler(identifier);
    return handler ? handler->description : "Unknown";
}

void EnumerateHandlers(void (*visit)(uint32_t, const char*, const char*, void*), void* context)
{
    for (CFLRH_Base* handler = g_handlers; handler; handler = handler->next)
        visit(handler->identifier, handler->description, handler->name, context);
}

// ---- The chain ---------------------------------------------------------------------------------

// The buffer a chain stage works on. `owned` is false while it is the caller's buffer.
struct ChainBuffer {
    const uint8_t* data;
    uint32_t length;
    bool owned;
};

static void Release(ChainBuffer* current)
{
    if (current->owned) DIAG_FREE((void*)current->data);
    current->data = nullptr;
    current->length = 0;
    current->owned = false;
}

// Makes a stage's output the current buffer, freeing the one it replaces.
static void Replace(ChainBuffer* current, uint8_t* data, uint32_t length)
{
    Release(current);
    current->data = data;
    current->length = length;
    current->owned = true;
}

// One encoding stage with the handler of `identifier`; false (current released) on failure.
static bool EncodeStage(ChainBuffer* current, uint32_t identifier)
{
    CFLRH_Base* handler = FindHandler(identifier);
    uint8_t* out = nullptr;
    uint32_t outLength = 0;
    if (!handler || !handler->Encode(current->data, current->length, &out, &outLength)) {
        Release(current);
        return false;
    }
    Replace(current, out, outLength);
    return true;
}

// The "best" compressor: every handler encodes the current buffer, the shortest output wins.
static bool EncodeBest(ChainBuffer* current, uint32_t* identifier)
{
    uint8_t* best = nullptr;
    uint32_t bestLength = 0xFFFFFFFFu;
    uint32_t bestIdentifier = 0;
    for (CFLRH_Base* handler = g_handlers; handler; handler = handler->next) {
        uint8_t* out = nullptr;
        uint32_t outLength = 0;
        bool done = handler->Encode(current->data, current->length, &out, &outLength);
        if (done && out && outLength < bestLength) {
            DIAG_FREE(best);
            best = out;
            bestLength = outLength;
            bestIdentifier = handler->identifier;
        } else {
            DIAG_FREE(out);
        }
    }
    if (!best) {
        Release(current);
        return false;
    }
    *identifier = (*identifier & ~CFL_COMPRESSOR_MASK) | bestIdentifier;
    Replace(current, best, bestLength);
    return true;
}

CFLBlock* EncodeChain(const void* data, uint32_t length, uint32_t* identifier)
{
    uint32_t id = *identifier;
    ChainBuffer current = {(const uint8_t*)data, length, false};
    if ((id & CFL_PREPROCESSOR_MASK) && !EncodeStage(&current, id & CFL_PREPROCESSOR_MASK))
        return nullptr;
    bool compressed = (id & CFL_COMPRESSOR_MASK) == CFL_BEST
                          ? EncodeBest(&current, &id)
                          : EncodeStage(&current, id & CFL_COMPRESSOR_MASK);
    if (!compressed) return nullptr;
    if ((id & CFL_POSTPROCESSOR_MASK) && !EncodeStage(&current, id & CFL_POSTPROCESSOR_MASK))
        return nullptr;
    CFLBlock* block = new CFLBlock;
    block->data = (uint8_t*)current.data;
    block->length = current.length;
    *identifier = id;
    return block;
}

// One decoding stage with `handler`; false (current released) on failure.
static bool DecodeStage(ChainBuffer* current, CFLRH_Base* handler, int64_t expected)
{
    uint8_t* out = nullptr;
    uint32_t outLength = 0;
    if (!handler ||
        !handler->Decode(current->data, current->length, expected, &out, &outLength)) {
        Release(current);
        return false;
    }
    Replace(current, out, outLength);
    return true;
}

uint8_t* DecodeChain(const CFLBlock* block, uint32_t identifier, uint32_t expectedSize)
{
    if (!block || (!block->data && block->length)) return nullptr;
    ChainBuffer current = {block->data, block->length, false};
    static const uint8_t kEmpty = 0;
    if (!current.data) current.data = &kEmpty;
    uint32_t post = identifier & CFL_POSTPROCESSOR_MASK;
    if (post && !DecodeStage(&current, FindHandler(post), CFL_ANY_LENGTH)) return nullptr;
    CFLRH_Base* compressor = FindHandler(identifier & CFL_COMPRESSOR_MASK);
    if (!compressor) compressor = FindHandler(identifier & 0xFFu);
    if (!DecodeStage(&current, compressor, expectedSize)) return nullptr;
    uint32_t pre = identifier & CFL_PREPROCESSOR_MASK;
    if (pre && !DecodeStage(&current, FindHandler(pre), expectedSize)) return nullptr;
    return (uint8_t*)current.data;
}

// ---- Name hash ---------------------------------------------------------------------------------

uint32_t NameHash(const char* name, uint32_t length)
{
    int32_t h = 0;
    for (uint32_t i = 0; i < length; ++i) {
        // Arithmetic shift right by 11 (sign copied) plus shift left by 21, wrapping.
        uint32_t right = (uint32_t)(h >> 11);
        uint32_t left = (uint32_t)h << 21;
        h = (int32_t)((right + left) ^ (uint8_t)name[i]);
    }
    return (uint32_t)h;
}

uint32_t NameHash(const char* name)
{
    return NameHash(name, name ? (uint32_t)strlen(name) : 0);
}
