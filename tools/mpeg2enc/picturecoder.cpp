#include "tools/mpeg2enc/picturecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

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
    avcodec_free_context(&m_plain.codec);
    avcodec_free_context(&m_trellis.codec);
    av_frame_free(&m_input);
    av_packet_free(&m_packet);
}

bool PictureCoder::open(Context &context, bool trellis, std::string &error)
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
    c->height = p.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->framerate = AVRational{p.frameRateNum(), p.frameRateDen()};
    c->time_base = AVRational{p.frameRateDen(), p.frameRateNum()};
    c->sample_aspect_ratio = AVRational{10000, kPelAspect10000[p.aspectCode - 1]};
    c->gop_size = 1;
    c->max_b_frames = 0;
    // One thread per context keeps the slices, and so the stream, the same
    // on every machine; the search runs contexts side by side instead.
    c->thread_count = 1;
    // Each frame's quantiser comes with the frame. Without a rate limit or
    // VBV buffer libavcodec never re-codes a frame to make it smaller; the
    // header's bit-rate and buffer fields are written afterwards.
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->qmin = 2;
    c->qmax = 31;
    c->global_quality = 31 * FF_QP2LAMBDA;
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
    Context &context = trellis ? m_trellis : m_plain;
    return context.codec || open(context, trellis, error);
}

bool PictureCoder::encode(const AVFrame *picture, int quantiser, bool trellis, std::vector<uint8_t> &stream,
                          std::string &error)
{
    Context &context = trellis ? m_trellis : m_plain;
    if (!prepare(trellis, error))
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
        m_input->quality = quantiser * FF_QP2LAMBDA;
        m_input->pict_type = AV_PICTURE_TYPE_I;
        m_input->pts = context.nextPts++;
        rc = avcodec_send_frame(context.codec, m_input);
        av_frame_unref(m_input);
    }
    stream.clear();
    if (rc >= 0) {
        rc = avcodec_receive_packet(context.codec, m_packet);
        if (rc >= 0) {
            stream.assign(m_packet->data, m_packet->data + m_packet->size);
            av_packet_unref(m_packet);
        } else if (rc == AVERROR(EAGAIN)) {
            error = "libavcodec held the picture back";
            return false;
        }
    }
    if (rc < 0) {
        error = "libavcodec: " + libraryError(rc);
        return false;
    }
    return true;
}
