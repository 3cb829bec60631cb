#pragma once

#include "tools/mpeg2enc/parameterfile.h"

#include <cstdint>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

// libavcodec's MPEG-1 encoder for one thread: a plain context and one with
// trellis quantisation and rate-distortion macroblock decision, each opened
// once and then given the picture again as the next frame at whatever
// quantiser the search wants. Every frame is coded alone (intra, its own
// sequence and group-of-pictures headers), so a frame coded by a context
// that has coded others is the same as from a fresh one; only the header
// fields that the encoder counts or derives differ, and IntraEncoder
// writes those from the parameter file.
class PictureCoder
{
public:
    explicit PictureCoder(const EncoderParameters &parameters);
    ~PictureCoder();
    PictureCoder(const PictureCoder &) = delete;
    PictureCoder &operator=(const PictureCoder &) = delete;

    // Opens the context for plain or trellis coding ahead of the first
    // encoding (encode opens it otherwise).
    bool prepare(bool trellis, std::string &error);

    // Codes picture (YUV 4:2:0 of the parameters' size) at a quantiser
    // scale from 2 to 31, with or without trellis quantisation.
    bool encode(const AVFrame *picture, int quantiser, bool trellis, std::vector<uint8_t> &stream,
                std::string &error);

private:
    struct Context
    {
        AVCodecContext *codec = nullptr;
        long long nextPts = 0;
    };
    bool open(Context &context, bool trellis, std::string &error);

    const EncoderParameters &m_parameters;
    Context m_plain;
    Context m_trellis;
    AVFrame *m_input = nullptr;
    AVPacket *m_packet = nullptr;
};

// libavcodec's explanation of the last failure in this thread (empty when
// it gave none), for error messages; its messages are kept off the
// terminal otherwise.
std::string libraryError(int code);
