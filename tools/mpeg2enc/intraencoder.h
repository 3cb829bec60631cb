#pragma once

#include "tools/mpeg2enc/parameterfile.h"
#include "tools/mpeg2enc/pnmfile.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct AVFrame;

// Encodes single pictures as intra-coded MPEG-1 with libavcodec, each one
// as sequence header, group-of-pictures header and picture.
class IntraEncoder
{
public:
    struct Settings
    {
        int quantiser = 31;   // quantiser scale, 2 to 31
        bool trellis = false; // trellis quantisation and rate-distortion macroblock decision
    };

    explicit IntraEncoder(const EncoderParameters &parameters);
    ~IntraEncoder();
    IntraEncoder(const IntraEncoder &) = delete;
    IntraEncoder &operator=(const IntraEncoder &) = delete;

    // The picture to encode next; it must have the size of the parameters.
    bool setPicture(const RgbPicture &picture, std::string &error);

    // One encoding of the current picture.
    bool encode(const Settings &settings, long long timeCode, std::vector<uint8_t> &stream, std::string &error);

    // The best picture within the byte budget of the parameters: the
    // finest quantiser from 2 to 31 that fits (31 when none does), encoded
    // with trellis quantisation when that still fits.
    bool encodeBest(long long timeCode, std::vector<uint8_t> &stream, Settings &chosen, std::string &error);

    // Encodings done so far, for the trace.
    int encodings() const { return m_encodings; }

private:
    bool chooseBest(long long timeCode, std::vector<uint8_t> &stream, Settings &chosen, std::string &error);
    int searchQuantiser(long long timeCode, std::map<int, std::vector<uint8_t>> &plain, std::string &error);

    const EncoderParameters &m_parameters;
    AVFrame *m_frame = nullptr;
    int m_encodings = 0;
};

// Writes the fields that the parameter file fixes into every sequence
// header of an MPEG-1 stream: sizes, aspect ratio and frame rate codes,
// bit-rate field, VBV buffer size and the constrained parameters flag.
// libavcodec derives the aspect code and the flag on its own.
void setSequenceHeaderFields(std::vector<uint8_t> &stream, const EncoderParameters &parameters);
