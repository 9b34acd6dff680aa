// sdlvideo_palette: the 256-entry colour table of 8-bit surfaces; see sdlvideo_palette.h.
#include "surface/sdlvideo_palette.h"

#include <cstring>

#include "base/diagalloc.h"

// Holds 256 packed colours in one allocated block that belongs to the object until its destructor
// runs. The constructors allocate through NewEntries, and copying and assignment go through Load,
// so two palettes do not share a block. The entries are written through Lock or filled by the two
// generators.
#define PALETTE_BYTES (DVK_PALETTE_ENTRIES * sizeof(uint32_t))

static uint32_t* NewEntries()
{
    return (uint32_t*)DiagCalloc(DVK_PALETTE_ENTRIES, sizeof(uint32_t), "sdlvideo_palette", 82,
                                 "_dvkPalette::Data");
}

_dvkPalette::_dvkPalette() : m_data(NewEntries()), m_lockCount(0) {}

_dvkPalette::_dvkPalette(const _dvkPalette& other) : m_data(NewEntries()), m_lockCount(0)
{
    Load(other.m_data);
}

_dvkPalette& _dvkPalette::operator=(const _dvkPalette& other)
{
    // The self test keeps memcpy from getting one block as both source and destination, which it
    // does not allow.
    if (this != &other) Load(other.m_data);
    return *this;
}

_dvkPalette::~_dvkPalette()
{
    DiagFree(m_data, "sdlvideo_palette", 95);
}

uint32_t* _dvkPalette::Lock()
{
    ++m_lockCount;
    return m_data;
}

void _dvkPalette::Unlock()
{
    if (m_lockCount > 0) --m_lockCount;
}

bool _dvkPalette::Load(const uint32_t* source)
{
    if (!source || !m_data) return false;
    memcpy(m_data, source, PALETTE_BYTES);
    return true;
}

bool _dvkPalette::Store(uint32_t* destination) const
{
    if (!destination || !m_data) return false;
    memcpy(destination, m_data, PALETTE_BYTES);
    return true;
}

bool _dvkPalette::operator==(const _dvkPalette& other) const
{
    if (!m_data || !other.m_data) return false;
    return memcmp(m_data, other.m_data, PALETTE_BYTES) == 0;
}

void _dvkPalette::SetGreyRamp()
{
    for (uint32_t i = 0; i < DVK_PALETTE_ENTRIES; ++i) m_data[i] = i * 0x010101u;
}

void _dvkPalette::SetRGB332()
{
    // Dividing by the highest level makes that level reach 255: index 241 has levels 7, 4 and 1
    // and gives 255, 1020 / 7 = 145 and 85.
    for (uint32_t i = 0; i < DVK_PALETTE_ENTRIES; ++i) {
        uint32_t r = ((i >> 5) & 7) * 255 / 7;
        uint32_t g = ((i >> 2) & 7) * 255 / 7;
        uint32_t b = (i & 3) * 255 / 3;
        m_data[i] = (r << 16) | (g << 8) | b;
    }
}
