#pragma once

#include "tools/mpeg2enc/parameterfile.h"
#include "tools/mpeg2enc/picturecoder.h"
#include "tools/mpeg2enc/pnmfile.h"

#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

struct AVFrame;

// Encodes single pictures as intra-coded MPEG-1 with libavcodec, each one
// as sequence header, group-of-pictures header and picture, at the finest
// quantiser that fits the byte budget, trellis quantised where that still
// fits. The search codes plain pictures beside each trellis one, on a
// helper thread.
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

    // The best picture within the byte budget of the parameters: at the
    // finest quantiser from 2 to 31 that fits (31 when none does), trellis
    // quantised where that fits, with the parameter file's header fields
    // and timeCode (in frames) in its group-of-pictures header.
    bool encodeBest(long long timeCode, std::vector<uint8_t> &stream, Settings &chosen, std::string &error);

    // Encodings done so far, for the trace.
    int encodings() const { return m_encodings; }

private:
    struct Job
    {
        Settings settings;
        std::vector<uint8_t> stream;
        std::string error;
        bool ok = false;
    };
    bool run(Job *trellisJob, Job *mainJobs, int mainCount, std::string &error);
    bool search(std::vector<uint8_t> &stream, Settings &chosen, std::string &error);
    void finishOpening();

    const EncoderParameters &m_parameters;
    AVFrame *m_frame = nullptr;
    PictureCoder m_coder;
    PictureCoder m_helperCoder;
    std::thread m_opening;
    int m_encodings = 0;
};

// Writes the fields that the parameter file fixes into every sequence
// header of an MPEG-1 stream (sizes, aspect ratio and frame rate codes,
// bit-rate field, VBV buffer size, constrained parameters flag) and the
// time code into every group-of-pictures header. libavcodec derives the
// aspect code and the flag on its own and counts the time code on from
// the frames a context has coded.
void setHeaderFields(std::vector<uint8_t> &stream, const EncoderParameters &parameters, long long timeCode);
