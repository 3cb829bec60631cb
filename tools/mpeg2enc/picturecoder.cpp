#include "tools/mpeg2enc/picturecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdarg>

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

} // namespace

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
    int rc = av_frame_ref(m_input, picture);
    if (rc >= 0) {
        // The row as a picture of its own: the planes from its first line.
        m_input->height = height;
        m_input->data[0] += ptrdiff_t(top) * m_input->linesize[0];
        m_input->data[1] += ptrdiff_t(top / 2) * m_input->linesize[1];
        m_input->data[2] += ptrdiff_t(top / 2) * m_input->linesize[2];
        m_input->quality = settings.quantiser * FF_QP2LAMBDA;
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

    coded.distortion = 0;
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
