#include "tools/mpeg2enc/intraencoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <cstdarg>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kFinestQuantiser = 2;
constexpr int kCoarsestQuantiser = 31;

// libavcodec's own explanation of a failure; its messages are kept off the
// terminal otherwise (a picture above the VBV buffer size is expected
// here and would be reported as an underflow).
std::string lastLibraryMessage;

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

std::string avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return lastLibraryMessage.empty() ? std::string(text) : std::string(text) + " (" + lastLibraryMessage + ")";
}

// MPEG-1 pel aspect ratios (pixel height / width) of codes 1 to 14; the
// sample aspect that libavcodec takes is the inverse.
constexpr int kPelAspect10000[] = {10000, 6735, 7031, 7615, 8055, 8437, 8935,
                                   9157, 9815, 10255, 10695, 10950, 11575, 12015};

// BT.601 studio-range conversion with 14 fractional bits.
inline uint8_t lumaOf(int r, int g, int b)
{
    return uint8_t(((4207 * r + 8260 * g + 1604 * b + (1 << 13)) >> 14) + 16);
}

// Chroma from the weighted colour sums of 4 pixels: 14 + 2 fractional bits.
inline uint8_t chromaOf(int weighted)
{
    return uint8_t(std::clamp(((weighted + (1 << 15)) >> 16) + 128, 16, 240));
}

struct BitWriter
{
    std::vector<uint8_t> &bytes;
    size_t bitPos;
    void put(int count, unsigned value)
    {
        for (int i = count - 1; i >= 0; --i, ++bitPos) {
            const uint8_t mask = uint8_t(0x80u >> (bitPos % 8));
            if ((value >> i) & 1u)
                bytes[bitPos / 8] |= mask;
            else
                bytes[bitPos / 8] &= uint8_t(~mask);
        }
    }
};

} // namespace

IntraEncoder::IntraEncoder(const EncoderParameters &parameters)
    : m_parameters(parameters)
{
    av_log_set_callback(keepLibraryMessage);
}

IntraEncoder::~IntraEncoder()
{
    av_frame_free(&m_frame);
}

bool IntraEncoder::setPicture(const RgbPicture &picture, std::string &error)
{
    const int w = m_parameters.width;
    const int h = m_parameters.height;
    if (picture.width != w || picture.height != h) {
        error = "the picture is " + std::to_string(picture.width) + " x " + std::to_string(picture.height)
            + ", the parameter file asks for " + std::to_string(w) + " x " + std::to_string(h);
        return false;
    }
    if (!m_frame) {
        m_frame = av_frame_alloc();
        m_frame->format = AV_PIX_FMT_YUV420P;
        m_frame->width = w;
        m_frame->height = h;
        const int rc = av_frame_get_buffer(m_frame, 0);
        if (rc < 0) {
            error = "no memory for the picture: " + avError(rc);
            return false;
        }
    }

    const uint8_t *rgb = picture.pixels.data();
    for (int y = 0; y < h; ++y) {
        uint8_t *luma = m_frame->data[0] + y * m_frame->linesize[0];
        const uint8_t *row = rgb + size_t(y) * size_t(w) * 3;
        for (int x = 0; x < w; ++x)
            luma[x] = lumaOf(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
    }
    // MPEG-1 places chroma samples in the middle of each 2 x 2 block: the
    // plain average of the four pixels is the right filter.
    const int cw = (w + 1) / 2;
    const int ch = (h + 1) / 2;
    for (int y = 0; y < ch; ++y) {
        const uint8_t *row0 = rgb + size_t(2 * y) * size_t(w) * 3;
        const uint8_t *row1 = rgb + size_t(std::min(2 * y + 1, h - 1)) * size_t(w) * 3;
        uint8_t *cb = m_frame->data[1] + y * m_frame->linesize[1];
        uint8_t *cr = m_frame->data[2] + y * m_frame->linesize[2];
        for (int x = 0; x < cw; ++x) {
            const int x0 = 3 * (2 * x);
            const int x1 = 3 * std::min(2 * x + 1, w - 1);
            const int r = row0[x0] + row0[x1] + row1[x0] + row1[x1];
            const int g = row0[x0 + 1] + row0[x1 + 1] + row1[x0 + 1] + row1[x1 + 1];
            const int b = row0[x0 + 2] + row0[x1 + 2] + row1[x0 + 2] + row1[x1 + 2];
            cb[x] = chromaOf(-2428 * r - 4768 * g + 7196 * b);
            cr[x] = chromaOf(7196 * r - 6026 * g - 1170 * b);
        }
    }
    return true;
}

bool IntraEncoder::encode(const Settings &settings, long long timeCode, std::vector<uint8_t> &stream,
                          std::string &error)
{
    ++m_encodings;
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    if (!codec) {
        error = "libavcodec has no MPEG-1 video encoder";
        return false;
    }
    AVCodecContext *c = avcodec_alloc_context3(codec);
    AVPacket *packet = av_packet_alloc();
    if (!c || !packet) {
        avcodec_free_context(&c);
        av_packet_free(&packet);
        error = "out of memory";
        return false;
    }
    const EncoderParameters &p = m_parameters;
    const int lambda = settings.quantiser * FF_QP2LAMBDA;
    c->width = p.width;
    c->height = p.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->framerate = AVRational{p.frameRateNum(), p.frameRateDen()};
    c->time_base = AVRational{p.frameRateDen(), p.frameRateNum()};
    c->sample_aspect_ratio = AVRational{10000, kPelAspect10000[p.aspectCode - 1]};
    c->gop_size = 1;
    c->max_b_frames = 0;
    c->thread_count = 1;
    // The header's bit-rate field comes from rc_max_rate; bit_rate only has
    // to pass the check that a picture at that rate fits the VBV buffer.
    c->rc_max_rate = int64_t(std::ceil(p.bitRate));
    c->rc_buffer_size = p.vbvBufferSize * 16384;
    c->bit_rate = std::min<int64_t>(c->rc_max_rate,
                                    int64_t(c->rc_buffer_size) * p.frameRateNum() / p.frameRateDen());
    // The picture's size is chosen here, by the quantiser; libavcodec's own
    // re-encoding to fit the VBV buffer would undo that.
    c->rc_max_available_vbv_use = 100.0f;
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = lambda;
    c->qmin = settings.quantiser;
    c->qmax = settings.quantiser;
    if (settings.trellis) {
        c->trellis = 1;
        c->mb_decision = FF_MB_DECISION_RD;
    }
    av_opt_set_int(c->priv_data, "timecode_frame_start", timeCode, 0);

    lastLibraryMessage.clear();
    int rc = avcodec_open2(c, codec, nullptr);
    if (rc >= 0) {
        m_frame->quality = lambda;
        m_frame->pict_type = AV_PICTURE_TYPE_I;
        m_frame->pts = 0;
        rc = avcodec_send_frame(c, m_frame);
        if (rc >= 0)
            rc = avcodec_send_frame(c, nullptr);
    }
    stream.clear();
    while (rc >= 0) {
        rc = avcodec_receive_packet(c, packet);
        if (rc >= 0) {
            stream.insert(stream.end(), packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
    }
    av_packet_free(&packet);
    avcodec_free_context(&c);
    if (rc != AVERROR_EOF) {
        error = "libavcodec: " + avError(rc);
        return false;
    }
    return true;
}

namespace {

// Picture size against quantiser: the DC coefficients and headers cost the
// same at every quantiser, the rest falls as 1 / quantiser, so the size is
// close to a + b / q. Fitted through two measured points.
struct SizeModel
{
    double a = 0;
    double b = 0;

    static SizeModel through(int q0, double s0, int q1, double s1)
    {
        SizeModel m;
        const double x0 = 1.0 / q0;
        const double x1 = 1.0 / q1;
        m.b = (s0 - s1) / (x0 - x1);
        m.a = s0 - m.b * x0;
        return m;
    }
    double size(int q) const { return a + b / q; }
    // The quantiser at which the size would be exactly target; a huge
    // value when no quantiser would be small enough.
    double quantiserFor(double target) const { return target > a && b > 0 ? b / (target - a) : 1e9; }
};

} // namespace

int IntraEncoder::searchQuantiser(long long timeCode, std::map<int, std::vector<uint8_t>> &plain, std::string &error)
{
    // Plain encodings are several times quicker than trellis ones and
    // follow them closely in size, so they find the quantiser.
    const double budget = double(m_parameters.pictureBudget());
    int fits = kCoarsestQuantiser + 1;      // finest quantiser known to fit
    int tooBig = kFinestQuantiser - 1;      // coarsest known not to fit
    int q = 8;
    int previous = 0;
    int probes = 0;
    while (fits - tooBig > 1) {
        std::vector<uint8_t> &stream = plain[q];
        if (!encode({q, false}, timeCode, stream, error))
            return -1;
        const double size = double(stream.size());
        if (size <= budget)
            fits = q;
        else
            tooBig = q;
        if (fits - tooBig <= 1)
            break;

        // The model through the bracket when both sides are measured,
        // otherwise through the last two; from a single measurement,
        // guess 30 % of it for the fixed part (15 to 40 % in photos, logos
        // and text).
        SizeModel model;
        if (plain.count(fits) && plain.count(tooBig))
            model = SizeModel::through(tooBig, double(plain[tooBig].size()), fits, double(plain[fits].size()));
        else if (previous)
            model = SizeModel::through(previous, double(plain[previous].size()), q, size);
        else
            model = SizeModel{0.3 * size, 0.7 * size * q};
        const double predicted = std::min(model.quantiserFor(budget), 99.0);
        // The finest quantiser that should fit is the ceiling; the bracket
        // closes fastest by measuring on the side still unknown.
        int next = size <= budget ? int(std::ceil(predicted)) - 1 : int(std::ceil(predicted));
        next = std::clamp(next, tooBig + 1, fits - 1);
        // Should the model keep missing, halve the bracket instead.
        if (++probes >= 3 && fits - tooBig > 3)
            next = (tooBig + fits) / 2;
        previous = q;
        q = next;
    }
    return std::min(fits, kCoarsestQuantiser);
}

bool IntraEncoder::encodeBest(long long timeCode, std::vector<uint8_t> &stream, Settings &chosen, std::string &error)
{
    if (!chooseBest(timeCode, stream, chosen, error))
        return false;
    setSequenceHeaderFields(stream, m_parameters);
    return true;
}

bool IntraEncoder::chooseBest(long long timeCode, std::vector<uint8_t> &stream, Settings &chosen, std::string &error)
{
    const double budget = double(std::max(0LL, m_parameters.pictureBudget()));
    std::map<int, std::vector<uint8_t>> plain;
    const int q = searchQuantiser(timeCode, plain, error);
    if (q < 0)
        return false;
    std::vector<uint8_t> trial;

    if (double(plain[q].size()) > budget) {
        // Nothing fits: quantiser 31, as small as it gets.
        if (!encode({q, true}, timeCode, trial, error))
            return false;
        const bool smaller = trial.size() < plain[q].size();
        stream = smaller ? trial : plain[q];
        chosen = {q, smaller};
        return true;
    }

    // Sizes of plain encodings: measured, or else from the model through
    // the nearest measured pair.
    SizeModel model;
    const auto finer = plain.lower_bound(q - 1);
    if (finer != plain.end() && finer->first < q)
        model = SizeModel::through(finer->first, double(finer->second.size()), q, double(plain[q].size()));
    else
        model = SizeModel{0.3 * double(plain[q].size()), 0.7 * double(plain[q].size()) * q};
    auto plainSize = [&](int quantiser) {
        const auto it = plain.find(quantiser);
        return it != plain.end() ? double(it->second.size()) : model.size(quantiser);
    };
    // The finest quantiser whose trellis encoding should fit, given the
    // ratio of trellis to plain size.
    auto finestFitting = [&](int from, int to, auto ratio) {
        int best = -1;
        for (int candidate = to; candidate >= from; --candidate) {
            if (plainSize(candidate) * ratio(candidate) > budget)
                break;
            best = candidate;
        }
        return best;
    };

    // Trellis quantisation mostly saves a few per cent, more at coarse
    // quantisers, and near 2 it may cost a little: measured on photos,
    // logos and text. Each trellis encoding costs several plain ones, so
    // one is aimed where the saving should put the finest fitting
    // quantiser, and a second only when the first missed.
    int first = finestFitting(kFinestQuantiser, q, [](int quantiser) {
        return 1.03 - 0.03 * std::log(double(quantiser));
    });
    if (first < 0)
        first = q;
    if (!encode({first, true}, timeCode, trial, error))
        return false;
    if (double(trial.size()) <= budget) {
        stream.swap(trial);
        chosen = {first, true};
        return true;
    }
    if (first < q) {
        const double ratio = double(trial.size()) / plainSize(first);
        const int second = finestFitting(first + 1, q, [ratio](int) { return ratio; });
        if (second > 0 && !encode({second, true}, timeCode, trial, error))
            return false;
        if (second > 0 && double(trial.size()) <= budget) {
            stream.swap(trial);
            chosen = {second, true};
            return true;
        }
    }
    stream = plain[q];
    chosen = {q, false};
    return true;
}

void setSequenceHeaderFields(std::vector<uint8_t> &stream, const EncoderParameters &p)
{
    const unsigned bitRateField = unsigned(std::ceil(p.bitRate / 400.0));
    for (size_t i = 0; i + 12 <= stream.size(); ++i) {
        if (stream[i] != 0 || stream[i + 1] != 0 || stream[i + 2] != 1 || stream[i + 3] != 0xB3)
            continue;
        BitWriter w{stream, (i + 4) * 8};
        w.put(12, unsigned(p.width));
        w.put(12, unsigned(p.height));
        w.put(4, unsigned(p.aspectCode));
        w.put(4, unsigned(p.frameRateCode));
        w.put(18, bitRateField);
        w.put(1, 1);   // marker bit
        w.put(10, unsigned(p.vbvBufferSize));
        w.put(1, unsigned(p.constrainedParameters));
        i += 11;
    }
}
