#pragma once

#include "tools/mpeg2enc/codedpicture.h"
#include "tools/mpeg2enc/parameterfile.h"
#include "tools/mpeg2enc/yuvpicture.h"

#include <cstdint>
#include <vector>

// Our own MPEG-1 intra picture coder. Every choice is weighed by distortion
// plus lambda times its exact cost in bits from the code tables: per
// macroblock the quantiser (the whole row's quantisers chosen together, so
// that a change pays for its 5 bits) and which coefficients each block
// keeps and at what level. One slice a macroblock row; the rows are coded
// on two threads.
class LambdaCoder
{
public:
    // Transforms the picture once; the calls below do not read it again.
    explicit LambdaCoder(const YuvPlanes &picture);
    ~LambdaCoder();
    LambdaCoder(const LambdaCoder &) = delete;
    LambdaCoder &operator=(const LambdaCoder &) = delete;

    // Every macroblock at one quantiser (1 to 31), coefficients rounded to
    // the nearest level: the plain coding that tests compare decoders on.
    CodedPicture codeAtQuantiser(int quantiser) const;
    // The picture whose cost D + lambda * R is least.
    CodedPicture codeAtLambda(double lambda) const;

    // The best picture within the budget in bytes (headers and slices; a
    // picture is never larger unless even DC alone is, then the smallest):
    // the lambda that fills it searched for on every third row first, then
    // on whole pictures, whose rows are finally mixed so that the budget is
    // full. encodings counts whole pictures (three sampled ones as one).
    CodedPicture codeWithin(double budget, int *encodings = nullptr) const;

    int macroblockColumns() const { return m_columns; }
    int macroblockRows() const { return m_rows; }

private:
    struct Block
    {
        float coefficient[64];   // orthonormal DCT, raster order (DC = 8 x mean)
        // By quantiser (1 to 31): the zig-zag position past the last
        // coefficient that may take a level at it (where 16 |c| / weight
        // exceeds the quantiser less one).
        uint8_t reach[32];
        double acEnergy;   // the AC coefficients' squares summed
    };
    struct RowChoice;
    // choices: room for a row's macroblocks at each quantiser, kept from
    // row to row and encoding to encoding (fresh memory costs a page fault
    // every 4 KiB, more than coding the row on a small machine).
    void codeRow(int row, double lambda, int fixedQuantiser, CodedRow &coded,
                 std::vector<RowChoice> &choices) const;
    // Codes every rowStep-th row only (the others empty) when rowStep > 1.
    // Rows that done (coded at the same lambda) holds are taken from it.
    CodedPicture code(double lambda, int fixedQuantiser, int rowStep, const CodedPicture *done = nullptr) const;
    std::vector<uint8_t> headers() const;

    int m_width;
    int m_height;
    int m_columns;
    int m_rows;
    std::vector<Block> m_blocks;   // 6 a macroblock: Y0 Y1 Y2 Y3 Cb Cr, rows of macroblocks
    // Each thread's room for a row's choices, from encoding to encoding.
    mutable std::vector<RowChoice> m_choices[2];
};

// Marks the programs that code with this coder: Marlune codes a boot logo
// itself, exactly as it would, when the mpeg2enc beside it holds the mark.
extern const char kLambdaCoderMark[];

// One picture as the stream mpeg2enc writes for it: the lambda coder's
// best within the parameters' byte budget, with their header fields and
// timeCode (in frames) in its group-of-pictures header, without the
// sequence end code. encodings as codeWithin counts them.
std::vector<uint8_t> encodeWithinBudget(const YuvPlanes &picture, const EncoderParameters &parameters,
                                        long long timeCode, int *encodings = nullptr);
