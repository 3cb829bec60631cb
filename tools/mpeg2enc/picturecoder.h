#pragma once

#include "tools/mpeg2enc/codedpicture.h"
#include "tools/mpeg2enc/parameterfile.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

// How one macroblock row is coded.
struct RowSettings
{
    int quantiser = 31;   // quantiser scale, 2 to 31
    bool trellis = false; // trellis quantisation and rate-distortion macroblock decision
    // Past quantiser 31, trellis only: the trellis's rate-distortion weight
    // as a multiple of the one that belongs to 31 (1 = none added), and
    // the zig-zag coefficients each block keeps, 1 (DC alone) to 64.
    double lambdaScale = 1.0;
    int keep = 64;
};

// The largest lambdaScale libavcodec takes.
double maxLambdaScale();

// Cuts every whole 8 x 8 block of a plane to its first `keep` zig-zag
// coefficients (orthonormal DCT, rounded back to samples) in place, and
// returns the squared error that adds.
double keepCoefficients(uint8_t *plane, int linesize, int width, int height, int keep);

// libavcodec's MPEG-1 encoder for one thread. Every macroblock row is coded
// as a picture of its own, 16 lines high: its one slice is exactly the
// slice that row gets in the whole picture (a slice resets the DC
// prediction and carries its own quantiser), so the rows can be coded at
// different settings and put together afterwards. Contexts are opened
// once per kind and row height and then given row after row; each row is
// intra coded alone, so a context that has coded others codes it the same
// as a fresh one.
class PictureCoder
{
public:
    explicit PictureCoder(const EncoderParameters &parameters);
    ~PictureCoder();
    PictureCoder(const PictureCoder &) = delete;
    PictureCoder &operator=(const PictureCoder &) = delete;

    // Opens the context for plain or trellis coding of full rows ahead of
    // the first encoding (encodeRow opens it otherwise).
    bool prepare(bool trellis, std::string &error);

    // Codes macroblock row `row` of picture (YUV 4:2:0 of the parameters'
    // size). headers receives the sequence, group and picture headers that
    // libavcodec wrote before the slice (the caller fixes their fields).
    bool encodeRow(const AVFrame *picture, int row, const RowSettings &settings, CodedRow &coded,
                   std::vector<uint8_t> *headers, std::string &error);

private:
    struct Context
    {
        AVCodecContext *codec = nullptr;
        long long nextPts = 0;
    };
    bool open(Context &context, bool trellis, int height, std::string &error);

    const EncoderParameters &m_parameters;
    std::map<std::pair<bool, int>, Context> m_contexts;   // by trellis and row height
    AVFrame *m_input = nullptr;
    AVFrame *m_cut = nullptr;   // a row with its blocks cut to fewer coefficients
    AVPacket *m_packet = nullptr;
};

// libavcodec's explanation of the last failure in this thread (empty when
// it gave none), for error messages; its messages are kept off the
// terminal otherwise.
std::string libraryError(int code);
