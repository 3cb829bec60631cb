#include "tools/mpeg2enc/picturecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>

namespace {

// The last error libavcodec logged in this thread: the search codes on two
// threads at once.
thread_local std::string lastLibraryMessage;

void keepLibraryMessage(void *context, int level, const char *format, va_list arguments)
{
    if (level > AV_LOG_ERROR)
        return;
    char line[512];
    int prefix = 1;
    av_log_format_line(context, level, format, arguments, line, sizeof line, &prefix);
    lastLibraryMessage = line;
    while (!lastLibraryMessage.empty() && lastLibraryMessage.back() == '\n')
        lastLibraryMessage.pop_back();
}

// MPEG-1 pel aspect ratios (pixel height / width) of codes 1 to 14; the
// sample aspect that libavcodec takes is the inverse.
constexpr int kPelAspect10000[] = {10000, 6735, 7031, 7615, 8055, 8437, 8935,
                                   9157, 9815, 10255, 10695, 10950, 11575, 12015};

// The zig-zag scan of MPEG-1: raster index of the n-th coefficient.
constexpr int kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

struct DctTable
{
    double c[8][8];   // c[k][n]: basis k at sample n, orthonormal
    DctTable()
    {
        for (int k = 0; k < 8; ++k)
            for (int n = 0; n < 8; ++n)
                c[k][n] = (k ? 0.5 : std::sqrt(0.125)) * std::cos((2 * n + 1) * k * M_PI / 16);
    }
};

} // namespace

double maxLambdaScale()
{
    return double(FF_LAMBDA_MAX) / (31 * FF_QP2LAMBDA);
}

double keepCoefficients(uint8_t *plane, int linesize, int width, int height, int keep)
{
    static const DctTable table;
    const auto &c = table.c;
    bool kept[64] = {};
    for (int i = 0; i < std::clamp(keep, 1, 64); ++i)
        kept[kZigZag[i]] = true;
    double error = 0;
    for (int by = 0; by + 8 <= height; by += 8) {
        for (int bx = 0; bx + 8 <= width; bx += 8) {
            double block[8][8];
            double rows[8][8];
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    block[y][x] = plane[ptrdiff_t(by + y) * linesize + bx + x];
            // Forward: rows, then columns.
            for (int y = 0; y < 8; ++y)
                for (int k = 0; k < 8; ++k) {
                    double sum = 0;
                    for (int n = 0; n < 8; ++n)
                        sum += c[k][n] * block[y][n];
                    rows[y][k] = sum;
                }
            double coefficients[8][8];
            for (int v = 0; v < 8; ++v)
                for (int u = 0; u < 8; ++u) {
                    double sum = 0;
                    if (kept[8 * v + u])
                        for (int n = 0; n < 8; ++n)
                            sum += c[v][n] * rows[n][u];
                    coefficients[v][u] = sum;
                }
            // Inverse of what is kept.
            for (int y = 0; y < 8; ++y)
                for (int u = 0; u < 8; ++u) {
                    double sum = 0;
                    for (int v = 0; v < 8; ++v)
                        sum += c[v][y] * coefficients[v][u];
                    rows[y][u] = sum;
                }
            for (int y = 0; y < 8; ++y) {
                uint8_t *line = plane + ptrdiff_t(by + y) * linesize + bx;
                for (int x = 0; x < 8; ++x) {
                    double sum = 0;
                    for (int u = 0; u < 8; ++u)
                        sum += c[u][x] * rows[y][u];
                    const int value = std::clamp(int(std::lround(sum)), 0, 255);
                    error += double(value - line[x]) * double(value - line[x]);
                    line[x] = uint8_t(value);
                }
            }
        }
    }
    return error;
}

std::string libraryError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return lastLibraryMessage.empty() ? std::string(text) : std::string(text) + " (" + lastLibraryMessage + ")";
}

PictureCoder::PictureCoder(const EncoderParameters &parameters)
    : m_parameters(parameters)
{
    av_log_set_callback(keepLibraryMessage);
}

PictureCoder::~PictureCoder()
{
    for (auto &entry : m_contexts)
        avcodec_free_context(&entry.second.codec);
    av_frame_free(&m_input);
    av_frame_free(&m_cut);
    av_packet_free(&m_packet);
}

bool PictureCoder::open(Context &context, bool trellis, int height, std::string &error)
{
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    if (!codec) {
        error = "libavcodec has no MPEG-1 video encoder";
        return false;
    }
    AVCodecContext *c = avcodec_alloc_context3(codec);
    if (!c) {
        error = "out of memory";
        return false;
    }
    const EncoderParameters &p = m_parameters;
    c->width = p.width;
    c->height = height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->framerate = AVRational{p.frameRateNum(), p.frameRateDen()};
    c->time_base = AVRational{p.frameRateDen(), p.frameRateNum()};
    c->sample_aspect_ratio = AVRational{10000, kPelAspect10000[p.aspectCode - 1]};
    c->gop_size = 1;
    c->max_b_frames = 0;
    // One thread per context: one row is one slice, and the search runs
    // contexts side by side instead.
    c->thread_count = 1;
    // Each frame's quantiser comes with the frame. Without a rate limit or
    // VBV buffer libavcodec never re-codes a frame to make it smaller; the
    // header's bit-rate and buffer fields are written afterwards.
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->qmin = 2;
    c->qmax = 31;
    c->global_quality = 31 * FF_QP2LAMBDA;
    // The squared error of each coded row, for choosing between settings.
    c->flags |= AV_CODEC_FLAG_PSNR;
    // MPEG-1 holds a frame back by one without this, and the search needs
    // each size before choosing the next quantiser. For intra-only MPEG-1
    // it changes no bit of the stream; libavcodec asks for non-strict
    // compliance only because the flag is an MPEG-2 syntax element.
    c->flags |= AV_CODEC_FLAG_LOW_DELAY;
    c->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
    if (trellis) {
        c->trellis = 1;
        c->mb_decision = FF_MB_DECISION_RD;
    }
    lastLibraryMessage.clear();
    const int rc = avcodec_open2(c, codec, nullptr);
    if (rc < 0) {
        avcodec_free_context(&c);
        error = "libavcodec: " + libraryError(rc);
        return false;
    }
    context.codec = c;
    return true;
}

bool PictureCoder::prepare(bool trellis, std::string &error)
{
    const int height = std::min(16, m_parameters.height);
    Context &context = m_contexts[{trellis, height}];
    return context.codec || open(context, trellis, height, error);
}

bool PictureCoder::encodeRow(const AVFrame *picture, int row, const RowSettings &settings, CodedRow &coded,
                             std::vector<uint8_t> *headers, std::string &error)
{
    const int top = 16 * row;
    const int height = std::min(16, m_parameters.height - top);
    Context &context = m_contexts[{settings.trellis, height}];
    if (!context.codec && !open(context, settings.trellis, height, error))
        return false;
    if (!m_input)
        m_input = av_frame_alloc();
    if (!m_packet)
        m_packet = av_packet_alloc();
    if (!m_input || !m_packet) {
        error = "out of memory";
        return false;
    }

    lastLibraryMessage.clear();
    double cutError = 0;
    int rc = 0;
    if (settings.keep < 64) {
        // The row copied and cut to fewer coefficients; what the cut costs
        // adds to the coding error (the two lie mostly in different
        // coefficients).
        if (!m_cut || m_cut->height != height) {
            av_frame_free(&m_cut);
            m_cut = av_frame_alloc();
            if (!m_cut) {
                error = "out of memory";
                return false;
            }
            m_cut->format = AV_PIX_FMT_YUV420P;
            m_cut->width = m_parameters.width;
            m_cut->height = height;
            rc = av_frame_get_buffer(m_cut, 0);
        } else {
            rc = av_frame_make_writable(m_cut);
        }
        if (rc < 0) {
            error = "no memory for a row: " + libraryError(rc);
            return false;
        }
        for (int plane = 0; plane < 3; ++plane) {
            const int shift = plane ? 1 : 0;
            const int w = (m_parameters.width + shift) >> shift;
            const int h = (height + shift) >> shift;
            const int first = top >> shift;
            for (int y = 0; y < h; ++y)
                std::memcpy(m_cut->data[plane] + ptrdiff_t(y) * m_cut->linesize[plane],
                            picture->data[plane] + ptrdiff_t(first + y) * picture->linesize[plane], size_t(w));
            cutError += keepCoefficients(m_cut->data[plane], m_cut->linesize[plane], w, h, settings.keep);
        }
        rc = av_frame_ref(m_input, m_cut);
    } else {
        rc = av_frame_ref(m_input, picture);
        if (rc >= 0) {
            // The row as a picture of its own: the planes from its first line.
            m_input->height = height;
            m_input->data[0] += ptrdiff_t(top) * m_input->linesize[0];
            m_input->data[1] += ptrdiff_t(top / 2) * m_input->linesize[1];
            m_input->data[2] += ptrdiff_t(top / 2) * m_input->linesize[2];
        }
    }
    if (rc >= 0) {
        const double scale = settings.quantiser == 31 ? std::clamp(settings.lambdaScale, 1.0, maxLambdaScale()) : 1.0;
        m_input->quality = int(settings.quantiser * FF_QP2LAMBDA * scale);
        m_input->pict_type = AV_PICTURE_TYPE_I;
        m_input->pts = context.nextPts++;
        rc = avcodec_send_frame(context.codec, m_input);
        av_frame_unref(m_input);
    }
    if (rc >= 0) {
        rc = avcodec_receive_packet(context.codec, m_packet);
        if (rc == AVERROR(EAGAIN)) {
            error = "libavcodec held the picture back";
            return false;
        }
    }
    if (rc < 0) {
        error = "libavcodec: " + libraryError(rc);
        return false;
    }

    const uint8_t *data = m_packet->data;
    const size_t size = size_t(m_packet->size);
    size_t slice = 0;
    while (slice + 4 <= size && !(data[slice] == 0 && data[slice + 1] == 0 && data[slice + 2] == 1 && data[slice + 3] == 1))
        ++slice;
    if (slice + 4 > size) {
        av_packet_unref(m_packet);
        error = "libavcodec wrote no slice";
        return false;
    }
    if (headers)
        headers->assign(data, data + slice);
    coded.slice.assign(data + slice, data + size);

    coded.distortion = cutError;
    size_t statsSize = 0;
    const uint8_t *stats = av_packet_get_side_data(m_packet, AV_PKT_DATA_QUALITY_STATS, &statsSize);
    // quality (4 bytes), picture type, error count, 2 reserved, then the
    // errors as 64-bit numbers, one a plane.
    if (stats && statsSize >= 8) {
        const int count = std::min(3, int(stats[5]));
        for (int i = 0; i < count && 8 + 8 * size_t(i + 1) <= statsSize; ++i)
            coded.distortion += double(AV_RL64(stats + 8 + 8 * i));
    }
    av_packet_unref(m_packet);
    return true;
}
