// sdlvideo_palette: the 256-entry colour table of 8-bit surfaces, entries packed 0x00RRGGBB.
// Needs the diagnosing allocator for its entries.
#pragma once

#include <cstdint>

// Number of entries of every palette.
#define DVK_PALETTE_ENTRIES 256

class _dvkPalette {
public:
    // Zero-filled entries, lock count 0. Allocation failure ends the program in the allocator.
    _dvkPalette();
    // Copies all 256 entries of `other`.
    _dvkPalette(const _dvkPalette& other);
    _dvkPalette& operator=(const _dvkPalette& other);
    ~_dvkPalette();

    // The writable entries; the lock count goes up by one.
    uint32_t* Lock();
    // The lock count goes down by one, never below 0.
    void Unlock();
    // Read-only view of the entries.
    const uint32_t* Entries() const { return m_data; }

    // Copies 256 entries from `source`; false (nothing changes) when `source` is null.
    bool Load(const uint32_t* source);
    // Copies the 256 entries to `destination`; false when `destination` is null.
    bool Store(uint32_t* destination) const;

    // Equal when all 1024 bytes are equal; a palette without entries is never equal.
    bool operator==(const _dvkPalette& other) const;
    bool operator!=(const _dvkPalette& other) const { return !(*this == other); }

    // Entry i = i x 0x010101.
    void SetGreyRamp();
    // Entry i: red ((i >> 5) & 7) x 255 / 7, green ((i >> 2) & 7) x 255 / 7, blue (i & 3) x 255 / 3.
    void SetRGB332();

private:
    uint32_t* m_data;
    int32_t m_lockCount;
};
