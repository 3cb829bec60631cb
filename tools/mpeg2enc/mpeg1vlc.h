#pragma once

#include <cstdint>
#include <vector>

// The variable-length codes of MPEG-1 intra blocks and a writer for them.
// Every code's length is known before anything is written, so a coder can
// weigh its choices by their exact cost in bits.
namespace mpeg1vlc {

// The zig-zag scan: raster index of the n-th coefficient.
extern const int kZigZag[64];
// The default intra quantiser matrix in raster order.
extern const int kIntraMatrix[64];

// Bits of a DC differential (-255 to 255) in a luma or a chroma block:
// the size code and the size's own bits.
int dcBits(int difference, bool chroma);
// Bits of one AC coefficient: run of zeros before it (0 to 63) and level
// (1 to 255 in magnitude), sign included; escape codes where the table
// has no entry.
int acBits(int run, int level);
// End of block.
constexpr int kEndOfBlockBits = 2;

class BitWriter
{
public:
    explicit BitWriter(std::vector<uint8_t> &bytes)
        : m_bytes(bytes)
    {
    }
    ~BitWriter() { alignToByte(); }
    BitWriter(const BitWriter &) = delete;
    BitWriter &operator=(const BitWriter &) = delete;

    void put(int count, uint32_t value);
    // Zero bits up to the next byte boundary.
    void alignToByte();
    void startCode(uint8_t code);

    void dcDifference(int difference, bool chroma);
    void ac(int run, int level);
    void endOfBlock() { put(2, 0x2); }

private:
    std::vector<uint8_t> &m_bytes;
    uint64_t m_pending = 0;
    int m_pendingBits = 0;
};

} // namespace mpeg1vlc
