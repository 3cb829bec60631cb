#pragma once

#include "tools/mpeg2enc/codedpicture.h"
#include "tools/mpeg2enc/parameterfile.h"
#include "tools/mpeg2enc/picturecoder.h"
#include "tools/mpeg2enc/pnmfile.h"

#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

struct AVFrame;
struct EncodingJob;

// Encodes single pictures as intra-coded MPEG-1 with libavcodec, each one
// as sequence header, group-of-pictures header and picture of one slice a
// macroblock row. A search finds the finest whole quantiser step that fits
// the byte budget; the rows then take finer steps by rate-distortion slope
// until the budget is full. Every encoding is shared out between two
// threads by rows.
class IntraEncoder
{
public:
    struct Settings
    {
        int quantiser = 31;   // quantiser scale, 2 to 31, of the coarsest row
        bool trellis = false; // the whole-step picture: trellis quantised
        int finest = 31;      // quantiser of the finest row
    };

    explicit IntraEncoder(const EncoderParameters &parameters);
    ~IntraEncoder();
    IntraEncoder(const IntraEncoder &) = delete;
    IntraEncoder &operator=(const IntraEncoder &) = delete;

    // The picture to encode next; it must have the size of the parameters.
    bool setPicture(const RgbPicture &picture, std::string &error);

    // The best picture within the byte budget of the parameters, its rows
    // at quantisers from 2 to 31, past 31 with a heavier trellis and then
    // fewer coefficients down to DC alone (only a picture that does not fit
    // even so is larger than the budget, by the least it can be), with the
    // parameter file's header fields and timeCode (in frames) in its
    // group-of-pictures header.
    bool encodeBest(long long timeCode, std::vector<uint8_t> &stream, Settings &chosen, std::string &error);

    // The same with our own coder instead of libavcodec: every macroblock's
    // quantiser and coefficients chosen at one lambda, the lambda that
    // fills the budget searched for. chosen holds the slices' quantisers.
    bool encodeByLambda(long long timeCode, std::vector<uint8_t> &stream, Settings &chosen, std::string &error);

    // Encodings done so far, for the trace.
    int encodings() const { return m_encodings; }

private:
    bool run(const std::vector<EncodingJob *> &jobs, std::string &error);
    int rowCount() const { return (m_parameters.height + 15) / 16; }
    void finishOpening();

    const EncoderParameters &m_parameters;
    AVFrame *m_frame = nullptr;
    PictureCoder m_coder;
    PictureCoder m_helperCoder;
    std::thread m_opening;
    int m_encodings = 0;
};

// The coarsest (quantiser) and the finest of the slices' quantisers in a
// stream.
IntraEncoder::Settings sliceQuantisers(const std::vector<uint8_t> &stream);
// Why a picture of another size than the parameters' cannot be coded.
std::string pictureSizeMismatch(const RgbPicture &picture, const EncoderParameters &parameters);
