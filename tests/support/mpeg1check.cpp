/*
 * Reads MPEG-1 video streams bit by bit and decodes their first picture for tests. The header,
 * time-code and slice readers each scan for the 00 00 01 start-code prefix and then pull fields
 * out most significant bit first with bits(). No state is kept between calls. decode() runs
 * libavcodec's parser and decoder and converts the frame to RGB with libswscale, while
 * decodeWithLibmpeg2() drives libmpeg2's state machine and copies only the three planes. The
 * comparison functions measure decoded planes or pictures against each other or against a source,
 * and share psnrOf() for the dB formula.
 */
#include "support/mpeg1check.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <cinttypes>
extern "C" {
#include <mpeg2dec/mpeg2.h>
}

#include <cmath>
#include <cstdlib>

namespace mpeg1check {

namespace {

// Bit 0 of each byte is its top bit, and bits are shifted into the low end of the result. For
// example, bitPos 10 is bit 2 of byte 1, which is shifted right by 5. The caller must keep bitPos
// + count within the data, and count at most 32 so the result can hold it.
unsigned bits(const QByteArray &data, qsizetype bitPos, int count)
{
    unsigned value = 0;
    for (int i = 0; i < count; ++i, ++bitPos)
        value = (value << 1) | ((uchar(data[bitPos / 8]) >> (7 - bitPos % 8)) & 1u);
    return value;
}

// The i + 3 bound keeps the code byte inside the stream, so a prefix that starts in the last three
// bytes is never matched. When nothing matches the result is -1.
qsizetype findCode(const QByteArray &stream, int code, qsizetype from = 0)
{
    for (qsizetype i = from; i + 3 < stream.size(); ++i)
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1 && uchar(stream[i + 3]) == code)
            return i;
    return -1;
}

// An exact match has no error to divide by and is reported as 99 dB. Otherwise a mean squared
// error of 1 gives about 48.1 dB.
double psnrOf(double squaredError, double samples)
{
    if (squaredError == 0)
        return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * samples / squaredError);
}

} // namespace

// Unlike findCode, this does not look for one code: every 00 00 01 prefix anywhere in the stream
// adds the byte that follows it.
QList<int> startCodes(const QByteArray &stream)
{
    QList<int> codes;
    for (qsizetype i = 0; i + 3 < stream.size(); ++i)
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1)
            codes << uchar(stream[i + 3]);
    return codes;
}

bool sequenceHeader(const QByteArray &stream, SequenceHeader &h)
{
    const qsizetype at = findCode(stream, 0xB3);
    // The fields below take 62 bits after the 4-byte code, so 12 bytes from the code are enough.
    if (at < 0 || at + 12 > stream.size())
        return false;
    // The fields follow the code directly: 12-bit width, 12-bit height, 4-bit aspect, 4-bit rate
    // code, 18-bit bit rate, a marker bit, 10-bit buffer size and 1-bit constrained flag. pos
    // moves on by the width of the field just read.
    qsizetype pos = (at + 4) * 8;
    h.width = int(bits(stream, pos, 12));
    h.height = int(bits(stream, pos += 12, 12));
    h.aspectCode = int(bits(stream, pos += 12, 4));
    h.frameRateCode = int(bits(stream, pos += 4, 4));
    h.bitRateField = int(bits(stream, pos += 4, 18));
    h.vbvBufferSize = int(bits(stream, pos += 19, 10));   // after the marker bit
    h.constrained = int(bits(stream, pos += 10, 1));
    return true;
}

QStringList groupTimeCodes(const QByteArray &stream)
{
    QStringList codes;
    // Each group header needs its 4 code bytes and 4 more for the time code. After a match, the
    // search resumes 4 bytes on, past the code just read.
    for (qsizetype at = findCode(stream, 0xB8); at >= 0 && at + 8 <= stream.size(); at = findCode(stream, 0xB8, at + 4)) {
        const qsizetype pos = (at + 4) * 8 + 1;   // after the drop-frame flag
        // Hours take 5 bits and the others 6 each. The minutes end at pos + 11, so the seconds
        // start at pos + 12 and the frame count at pos + 18.
        codes << QString::asprintf("%02u:%02u:%02u:%02u", bits(stream, pos, 5), bits(stream, pos + 5, 6),
                                   bits(stream, pos + 12, 6), bits(stream, pos + 18, 6));   // a marker bit before the seconds
    }
    return codes;
}

int firstSliceQuantiser(const QByteArray &stream)
{
    // A slice start code is any code byte from 0x01 to 0xAF. The slice header begins with the
    // 5-bit quantiser scale right after the code, and the i + 4 bound keeps that byte in range.
    for (qsizetype i = 0; i + 4 < stream.size(); ++i) {
        const int code = uchar(stream[i + 3]);
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1 && code >= 0x01 && code <= 0xAF)
            return int(bits(stream, (i + 4) * 8, 5));
    }
    return -1;
}

QList<Slice> slices(const QByteArray &stream)
{
    QList<Slice> found;
    // This is the same scan and field as firstSliceQuantiser, but it collects every match instead
    // of stopping at the first.
    for (qsizetype i = 0; i + 4 < stream.size(); ++i) {
        const int code = uchar(stream[i + 3]);
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1 && code >= 0x01 && code <= 0xAF)
            found.append({code, int(bits(stream, (i + 4) * 8, 5))});
    }
    return found;
}

qsizetype pictureBytes(const QByteArray &stream)
{
    const qsizetype start = findCode(stream, 0xB3);
    // The end code is searched for from the sequence header on. Without an end code the count runs
    // to the end of the stream, and without a sequence header it is 0. For example, a header at 0
    // and an end code at 500 give 500.
    const qsizetype end = findCode(stream, 0xB7, start < 0 ? 0 : start);
    if (start < 0)
        return 0;
    return (end < 0 ? stream.size() : end) - start;
}

Picture decode(const QByteArray &stream)
{
    Picture picture;
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_MPEG1VIDEO);
    AVCodecContext *context = avcodec_alloc_context3(codec);
    AVCodecParserContext *parser = av_parser_init(AV_CODEC_ID_MPEG1VIDEO);
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    // If any of the four allocations or the decoder open fails, all four are released and null
    // images are returned.
    if (!codec || !context || !parser || avcodec_open2(context, codec, nullptr) < 0) {
        av_parser_close(parser);
        avcodec_free_context(&context);
        av_packet_free(&packet);
        av_frame_free(&frame);
        return picture;
    }

    // The parser wants padding after the data.
    QByteArray data = stream;
    // The zero padding is not counted in left, so the parser is only offered the stream's own
    // bytes.
    data.append(QByteArray(AV_INPUT_BUFFER_PADDING_SIZE, '\0'));
    const uint8_t *in = reinterpret_cast<const uint8_t *>(data.constData());
    int left = int(stream.size());
    bool got = false;
    // This takes at most one frame: got stops the loop after the first, and both feeding paths
    // below call it. Rows are copied one at a time because linesize may be wider than the picture.
    // Chroma planes are half size rounded up, so a width of 720 gives 360 and 25 gives 13.
    auto receive = [&] {
        while (!got && avcodec_receive_frame(context, frame) == 0) {
            got = true;
            const int w = frame->width;
            const int h = frame->height;
            picture.rgb = QImage(w, h, QImage::Format_RGB888);
            picture.luma = QImage(w, h, QImage::Format_Grayscale8);
            for (int y = 0; y < h; ++y)
                memcpy(picture.luma.scanLine(y), frame->data[0] + y * frame->linesize[0], size_t(w));
            const int cw = (w + 1) / 2;
            const int ch = (h + 1) / 2;
            picture.cb = QImage(cw, ch, QImage::Format_Grayscale8);
            picture.cr = QImage(cw, ch, QImage::Format_Grayscale8);
            for (int y = 0; y < ch; ++y) {
                memcpy(picture.cb.scanLine(y), frame->data[1] + y * frame->linesize[1], size_t(cw));
                memcpy(picture.cr.scanLine(y), frame->data[2] + y * frame->linesize[2], size_t(cw));
            }
            // Converts the decoder's own pixel format to packed RGB at the same size, with
            // accurate rounding and full chroma interpolation. The result is written straight into
            // the QImage's bits with its stride.
            SwsContext *sws = sws_getContext(w, h, AVPixelFormat(frame->format), w, h, AV_PIX_FMT_RGB24,
                                             SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
                                             nullptr, nullptr);
            uint8_t *dst[1] = {picture.rgb.bits()};
            int dstStride[1] = {int(picture.rgb.bytesPerLine())};
            sws_scale(sws, frame->data, frame->linesize, 0, h, dst, dstStride);
            sws_freeContext(sws);
        }
    };
    // Parses until a frame arrives or the input runs out. When used and outSize are both 0, the
    // parser made no progress, so the loop ends instead of spinning.
    while (left > 0 && !got) {
        uint8_t *out = nullptr;
        int outSize = 0;
        const int used = av_parser_parse2(parser, context, &out, &outSize, in, left, AV_NOPTS_VALUE,
                                          AV_NOPTS_VALUE, 0);
        in += used;
        left -= used;
        if (outSize > 0) {
            packet->data = out;
            packet->size = outSize;
            if (avcodec_send_packet(context, packet) == 0)
                receive();
        }
        if (used == 0 && outSize == 0)
            break;
    }
    // If no frame has come out yet, a parse with no input flushes the parser's last buffered
    // packet. A null packet then puts the decoder into drain mode, so a frame it still holds can
    // be received.
    if (!got) {
        uint8_t *out = nullptr;
        int outSize = 0;
        av_parser_parse2(parser, context, &out, &outSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (outSize > 0) {
            packet->data = out;
            packet->size = outSize;
            avcodec_send_packet(context, packet);
        }
        avcodec_send_packet(context, nullptr);
        receive();
    }
    av_parser_close(parser);
    avcodec_free_context(&context);
    av_packet_free(&packet);
    av_frame_free(&frame);
    return picture;
}

// STATE_BUFFER asks for input. The whole stream is given at the first request, so a second request
// means everything was parsed without a picture.
Picture decodeWithLibmpeg2(const QByteArray &stream)
{
    Picture picture;
    mpeg2dec_t *decoder = mpeg2_init();
    if (!decoder)
        return picture;
    const mpeg2_info_t *info = mpeg2_info(decoder);
    const uint8_t *data = reinterpret_cast<const uint8_t *>(stream.constData());
    bool fed = false;
    bool done = false;
    while (!done) {
        const mpeg2_state_t state = mpeg2_parse(decoder);
        switch (state) {
        case STATE_BUFFER:
            if (fed) {
                done = true;   // all of it parsed without a picture
            } else {
                mpeg2_buffer(decoder, const_cast<uint8_t *>(data), const_cast<uint8_t *>(data) + stream.size());
                fed = true;
            }
            break;
        case STATE_SLICE:
        case STATE_END:
        case STATE_INVALID_END:
            // The isNull check keeps only the first picture. Chroma sizes come from the sequence,
            // and each plane's rows are read at a stride equal to that plane's width.
            if (info->display_fbuf && info->sequence && picture.luma.isNull()) {
                const int w = int(info->sequence->width);
                const int h = int(info->sequence->height);
                const int cw = int(info->sequence->chroma_width);
                const int ch = int(info->sequence->chroma_height);
                picture.luma = QImage(w, h, QImage::Format_Grayscale8);
                picture.cb = QImage(cw, ch, QImage::Format_Grayscale8);
                picture.cr = QImage(cw, ch, QImage::Format_Grayscale8);
                for (int y = 0; y < h; ++y)
                    memcpy(picture.luma.scanLine(y), info->display_fbuf->buf[0] + size_t(y) * w, size_t(w));
                for (int y = 0; y < ch; ++y) {
                    memcpy(picture.cb.scanLine(y), info->display_fbuf->buf[1] + size_t(y) * cw, size_t(cw));
                    memcpy(picture.cr.scanLine(y), info->display_fbuf->buf[2] + size_t(y) * cw, size_t(cw));
                }
                done = true;
            }
            // A slice state with no picture ready yet keeps parsing, while the end states stop the
            // loop either way.
            if (state != STATE_SLICE)
                done = true;
            break;
        // Header and other states just continue the loop.
        case STATE_INVALID:
        default:
            break;
        }
    }
    mpeg2_close(decoder);
    return picture;
}

int largestDifference(const QImage &a, const QImage &b)
{
    // Null images and differing formats also give -1, and identical planes give 0.
    if (a.size() != b.size() || a.isNull() || a.format() != b.format())
        return -1;
    int largest = 0;
    // Only width × bytes-per-pixel bytes of each row are compared, so scanline padding is ignored.
    // For RGB888 each channel counts separately.
    const int bytes = a.width() * (a.depth() / 8);
    for (int y = 0; y < a.height(); ++y) {
        const uchar *p = a.constScanLine(y);
        const uchar *q = b.constScanLine(y);
        for (int x = 0; x < bytes; ++x)
            largest = std::max(largest, std::abs(int(p[x]) - int(q[x])));
    }
    return largest;
}

double psnr(const QImage &a, const QImage &b)
{
    // Both images are converted to RGB888 first, so images of different formats can be compared.
    // Differing sizes or a null image give 0.
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    if (x.size() != y.size() || x.isNull())
        return 0.0;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i) {
            const double d = double(p[i]) - double(q[i]);
            sum += d * d;
        }
    }
    // One sample per channel: width × height × 3.
    return psnrOf(sum, double(x.width()) * x.height() * 3);
}

// The source is converted to RGB888, but decodedLuma is read as one byte per pixel at the same
// size. Differing sizes or a null source give 0.
double lumaPsnr(const QImage &source, const QImage &decodedLuma)
{
    const QImage s = source.convertToFormat(QImage::Format_RGB888);
    if (s.size() != decodedLuma.size() || s.isNull())
        return 0.0;
    double sum = 0;
    for (int row = 0; row < s.height(); ++row) {
        const uchar *p = s.constScanLine(row);
        const uchar *q = decodedLuma.constScanLine(row);
        for (int x = 0; x < s.width(); ++x) {
            // This is studio-range BT.601 luma. The weights sum to 219, so white (255, 255, 255)
            // gives 235 and black gives 16.
            const double y = 16.0 + (65.481 * p[3 * x] + 128.553 * p[3 * x + 1] + 24.966 * p[3 * x + 2]) / 255.0;
            const double d = y - q[x];
            sum += d * d;
        }
    }
    return psnrOf(sum, double(s.width()) * s.height());
}

} // namespace mpeg1check
