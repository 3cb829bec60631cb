#pragma once

#include "tools/mpeg2enc/parameterfile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One macroblock row coded as a slice of its own.
struct CodedRow
{
    std::vector<uint8_t> slice;   // from its slice start code (row 0's code) to its end
    double distortion = 0;        // squared error summed over the row's Y, Cb and Cr samples
};

// A picture coded row by row: the sequence, group and picture headers and
// one slice a macroblock row.
struct CodedPicture
{
    std::vector<uint8_t> headers;
    std::vector<CodedRow> rows;

    size_t bytes() const;
    double distortion() const;
    // The stream: the headers, then each row's slice under its own start
    // code (slice_vertical_position = row + 1).
    std::vector<uint8_t> stream() const;
};

// Gives the rows the candidates' encodings that buy the most quality per
// byte until the budget is full; base where that does not do better.
CodedPicture fillBudget(const CodedPicture &base, const std::vector<const CodedPicture *> &candidates,
                        double budget);

// Writes the fields that the parameter file fixes into every sequence
// header of an MPEG-1 stream (sizes, aspect ratio and frame rate codes,
// bit-rate field, VBV buffer size, constrained parameters flag) and the
// time code into every group-of-pictures header. libavcodec derives the
// aspect code and the flag on its own and counts the time code on from
// the frames a context has coded.
void setHeaderFields(std::vector<uint8_t> &stream, const EncoderParameters &parameters, long long timeCode);
