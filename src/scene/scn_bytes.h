// scn_bytes: little-endian fields of the scene files (TES chunks, TAM and TEM records), decoded
// from bytes already read. Needs nothing; the callers check that the bytes are there.
#pragma once

#include <cstdint>
#include <cstring>

// Functions

inline uint16_t get_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline int16_t get_s16(const uint8_t* p) { return static_cast<int16_t>(get_u16(p)); }

inline uint32_t get_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline int32_t get_s32(const uint8_t* p) { return static_cast<int32_t>(get_u32(p)); }

// An IEEE single-precision float stored as its 32 bits.
inline float get_f32(const uint8_t* p) {
    uint32_t bits = get_u32(p);
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}
