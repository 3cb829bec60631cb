/*
 * Works out the exact bit cost of MPEG-1 intra DC differentials and AC run/level pairs, and writes
 * the same codes through BitWriter. Costs and writes read the same tables, so what dcBits and
 * acBits report matches what dcDifference and ac emit. find maps a run and magnitude to its table
 * entry through a lookup built on first call, and sizeOf gives the DC size that indexes both DC
 * tables. BitWriter gathers bits in a 64-bit pending word and flushes whole bytes, most
 * significant first, into the caller's vector; startCode and the destructor pad to a byte boundary
 * first.
 */
#include "tools/mpeg2enc/mpeg1vlc.h"

#include <cstdlib>

namespace mpeg1vlc {

const int kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                         12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                         35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                         58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

const int kIntraMatrix[64] = {8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37,
                              19, 22, 26, 27, 29, 34, 34, 38, 22, 22, 26, 27, 29, 34, 37, 40,
                              22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58,
                              26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

namespace {

// DC size codes (code, length) for sizes 0 to 8.
constexpr uint8_t kLumaDcCode[9] = {0x4, 0x0, 0x1, 0x5, 0x6, 0xE, 0x1E, 0x3E, 0x7E};
constexpr uint8_t kLumaDcLength[9] = {3, 2, 2, 3, 3, 4, 5, 6, 7};
constexpr uint8_t kChromaDcCode[9] = {0x0, 0x1, 0x2, 0x6, 0xE, 0x1E, 0x3E, 0x7E, 0xFE};
constexpr uint8_t kChromaDcLength[9] = {2, 2, 2, 3, 4, 5, 6, 7, 8};

// The run/level codes of intra blocks (after the DC), without the sign bit.
struct RunLevelCode
{
    uint8_t run;
    uint8_t level;
    uint16_t code;
    uint8_t length;
};
constexpr RunLevelCode kRunLevel[] = {
    {0, 1, 0x3, 2},     {1, 1, 0x3, 3},     {0, 2, 0x4, 4},     {2, 1, 0x5, 4},     {0, 3, 0x5, 5},
    {3, 1, 0x7, 5},     {4, 1, 0x6, 5},     {1, 2, 0x6, 6},     {5, 1, 0x7, 6},     {6, 1, 0x5, 6},
    {7, 1, 0x4, 6},     {0, 4, 0x6, 7},     {2, 2, 0x4, 7},     {8, 1, 0x7, 7},     {9, 1, 0x5, 7},
    {0, 5, 0x26, 8},    {0, 6, 0x21, 8},    {1, 3, 0x25, 8},    {3, 2, 0x24, 8},    {10, 1, 0x27, 8},
    {11, 1, 0x23, 8},   {12, 1, 0x22, 8},   {13, 1, 0x20, 8},   {0, 7, 0xA, 10},    {1, 4, 0xC, 10},
    {2, 3, 0xB, 10},    {4, 2, 0xF, 10},    {5, 2, 0x9, 10},    {14, 1, 0xE, 10},   {15, 1, 0xD, 10},
    {16, 1, 0x8, 10},   {0, 8, 0x1D, 12},   {0, 9, 0x18, 12},   {0, 10, 0x13, 12},  {0, 11, 0x10, 12},
    {1, 5, 0x1B, 12},   {2, 4, 0x14, 12},   {3, 3, 0x1C, 12},   {4, 3, 0x12, 12},   {6, 2, 0x1E, 12},
    {7, 2, 0x15, 12},   {8, 2, 0x11, 12},   {17, 1, 0x1F, 12},  {18, 1, 0x1A, 12},  {19, 1, 0x19, 12},
    {20, 1, 0x17, 12},  {21, 1, 0x16, 12},  {0, 12, 0x1A, 13},  {0, 13, 0x19, 13},  {0, 14, 0x18, 13},
    {0, 15, 0x17, 13},  {1, 6, 0x16, 13},   {1, 7, 0x15, 13},   {2, 5, 0x14, 13},   {3, 4, 0x13, 13},
    {5, 3, 0x12, 13},   {9, 2, 0x11, 13},   {10, 2, 0x10, 13},  {22, 1, 0x1F, 13},  {23, 1, 0x1E, 13},
    {24, 1, 0x1D, 13},  {25, 1, 0x1C, 13},  {26, 1, 0x1B, 13},  {0, 16, 0x1F, 14},  {0, 17, 0x1E, 14},
    {0, 18, 0x1D, 14},  {0, 19, 0x1C, 14},  {0, 20, 0x1B, 14},  {0, 21, 0x1A, 14},  {0, 22, 0x19, 14},
    {0, 23, 0x18, 14},  {0, 24, 0x17, 14},  {0, 25, 0x16, 14},  {0, 26, 0x15, 14},  {0, 27, 0x14, 14},
    {0, 28, 0x13, 14},  {0, 29, 0x12, 14},  {0, 30, 0x11, 14},  {0, 31, 0x10, 14},  {0, 32, 0x18, 15},
    {0, 33, 0x17, 15},  {0, 34, 0x16, 15},  {0, 35, 0x15, 15},  {0, 36, 0x14, 15},  {0, 37, 0x13, 15},
    {0, 38, 0x12, 15},  {0, 39, 0x11, 15},  {0, 40, 0x10, 15},  {1, 8, 0x1F, 15},   {1, 9, 0x1E, 15},
    {1, 10, 0x1D, 15},  {1, 11, 0x1C, 15},  {1, 12, 0x1B, 15},  {1, 13, 0x1A, 15},  {1, 14, 0x19, 15},
    {1, 15, 0x13, 16},  {1, 16, 0x12, 16},  {1, 17, 0x11, 16},  {1, 18, 0x10, 16},  {6, 3, 0x14, 16},
    {11, 2, 0x1A, 16},  {12, 2, 0x19, 16},  {13, 2, 0x18, 16},  {14, 2, 0x17, 16},  {15, 2, 0x16, 16},
    {16, 2, 0x15, 16},  {27, 1, 0x1F, 16},  {28, 1, 0x1E, 16},  {29, 1, 0x1D, 16},  {30, 1, 0x1C, 16},
    {31, 1, 0x1B, 16},
};

// Each dimension is one past the largest run (31) and level (40) in kRunLevel, so every table pair
// has a slot.
constexpr int kMaxRun = 32;
constexpr int kMaxTableLevel = 41;

// Run/level lookup: index into kRunLevel + 1, 0 for escape.
struct Lookup
{
    // Zero-initialised, so any pair the table lacks reads as escape; storing index + 1 keeps 0
    // free for that, and the 111 entries fit in uint8_t.
    uint8_t entry[kMaxRun][kMaxTableLevel] = {};
    Lookup()
    {
        for (int i = 0; i < int(sizeof kRunLevel / sizeof kRunLevel[0]); ++i)
            entry[kRunLevel[i].run][kRunLevel[i].level] = uint8_t(i + 1);
    }
};
const RunLevelCode *find(int run, int magnitude)
{
    // Built on first use: other files' tables are made from it while
    // statics are still being set up.
    static const Lookup lookup;
    // Runs of 32 to 63 and magnitudes above 40 never have a table code; this also keeps the array
    // reads in bounds.
    if (run >= kMaxRun || magnitude >= kMaxTableLevel)
        return nullptr;
    const int i = lookup.entry[run][magnitude];
    return i ? &kRunLevel[i - 1] : nullptr;
}

// The bit count of |difference|: -5 (101) gives 3, 0 gives 0. The DC tables have 9 entries, so
// |difference| must stay within 255.
int sizeOf(int difference)
{
    int magnitude = std::abs(difference);
    int size = 0;
    while (magnitude) {
        ++size;
        magnitude >>= 1;
    }
    return size;
}

} // namespace

// Size code plus the size's own bits: a luma difference of 5 has size 3, code length 3, so 6 bits.
int dcBits(int difference, bool chroma)
{
    const int size = sizeOf(difference);
    return (chroma ? kChromaDcLength[size] : kLumaDcLength[size]) + size;
}

// The extra bit is the sign written after the table code. Run 0, level 41 has no entry and costs 6
// + 6 + 8 = 20 bits; level 200 costs 28.
int acBits(int run, int level)
{
    const int magnitude = std::abs(level);
    if (const RunLevelCode *c = find(run, magnitude))
        return c->length + 1;
    // Escape, run, then an 8-bit level, or 16 bits past 127.
    return 6 + 6 + (magnitude < 128 ? 8 : 16);
}

void BitWriter::put(int count, uint32_t value)
{
    // The value is masked to count bits. At most 7 bits are left pending between calls, so count
    // up to 32 fits the 64-bit word. Bits above the pending ones stay in m_pending but are never
    // read, since each byte is shifted down and truncated to 8 bits.
    m_pending = (m_pending << count) | (value & ((uint64_t(1) << count) - 1));
    m_pendingBits += count;
    while (m_pendingBits >= 8) {
        m_pendingBits -= 8;
        m_bytes.push_back(uint8_t(m_pending >> m_pendingBits));
    }
}

void BitWriter::alignToByte()
{
    // With 3 bits pending, 5 zero bits are added; nothing is written when already aligned.
    if (m_pendingBits)
        put(8 - m_pendingBits, 0);
}

void BitWriter::startCode(uint8_t code)
{
    // Start codes must begin on a byte boundary: the 24-bit prefix, then the code byte.
    alignToByte();
    put(24, 0x000001);
    put(8, code);
}

void BitWriter::dcDifference(int difference, bool chroma)
{
    const int size = sizeOf(difference);
    if (chroma)
        put(kChromaDcLength[size], kChromaDcCode[size]);
    else
        put(kLumaDcLength[size], kLumaDcCode[size]);
    // Negative differences are written as difference + 2^size - 1: -5 (size 3) writes 010, 5
    // writes 101.
    if (size)
        put(size, uint32_t(difference > 0 ? difference : difference + (1 << size) - 1));
}

void BitWriter::ac(int run, int level)
{
    const int magnitude = std::abs(level);
    if (const RunLevelCode *c = find(run, magnitude)) {
        put(c->length, c->code);
        // Sign bit: 1 for a negative level.
        put(1, level < 0 ? 1 : 0);
        return;
    }
    // Escape code, then the run in 6 bits.
    put(6, 0x1);
    put(6, uint32_t(run));
    // Below 128 in magnitude the level is 8-bit two's complement (-3 gives 0xFD). Larger levels
    // take 16 bits: positive ones as the level itself, negative ones as 0x8000 plus level + 256,
    // so -200 gives 0x8038.
    if (magnitude < 128)
        put(8, uint32_t(level) & 0xFF);
    else
        put(16, level > 0 ? uint32_t(level) : 0x8000u | (uint32_t(level + 256) & 0xFF));
}

} // namespace mpeg1vlc
