#include "base/mpegpicture.h"
#include "base/mpegcheck.h"

#include "support/mpegfixture.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
}

using namespace mpegfixture;

// The headers of a logo cut off after a few kilobytes still promise one
// intra picture of 720 x 576; only decoding it shows the missing rows.
TEST(BoxReadyCheck, NeedsTheWholePictureAndTheEndCode)
{
    QTemporaryDir dir;
    const QByteArray logo = encode(colourAreas(720, 576));
    ASSERT_TRUE(logo.endsWith(QByteArray("\x00\x00\x01\xB7", 4)));
    QByteArray damaged = logo;
    // Inside the slices past the first third: rows there no longer decode.
    for (qsizetype i = logo.size() / 3; i < logo.size() / 3 + 64; ++i)
        damaged[i] = char(0xFF);
    struct Case { const char *name; QByteArray bytes; bool ready; const char *reason; };
    const Case cases[] = {
        {"whole", logo, true, ""},
        {"padded with zeros", logo + QByteArray(8, '\0'), true, ""},
        {"cut off", logo.left(logo.size() / 2), false, "incomplete"},
        {"damaged", damaged, false, "incomplete"},
        {"no end code", logo.left(logo.size() - 4), false, "end code"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("logo.m1v");
        ASSERT_TRUE(testfiles::write(path, c.bytes));
        const BoxReadyCheck check = checkBoxReadiness(path);
        EXPECT_TRUE(check.headersReady());
        EXPECT_EQ(check.boxReady(), c.ready);
        EXPECT_TRUE(boxReadinessProblem(check).contains(c.reason)) << boxReadinessProblem(check).toStdString();
        EXPECT_EQ(decodeFirstPictureChecked(c.bytes).complete, c.ready || QByteArray(c.reason) == "end code");
        // Only the stream whose picture is whole may be repaired by the end code.
        EXPECT_EQ(check.onlyEndCodeMissing(), QByteArray(c.reason) == "end code");
    }
}

// The repair appends the four bytes and changes nothing else; a copy that
// would still not be box-ready (here a start code cut in two at the end,
// which the appended code turns into a second picture) is not kept.
TEST(BoxReadyCheck, TheEndCodeRepairAppendsFourBytesOrKeepsNothing)
{
    QTemporaryDir dir;
    const QByteArray endCode("\x00\x00\x01\xB7", 4);
    const QByteArray logo = encode(colourAreas(720, 576));
    ASSERT_TRUE(logo.endsWith(endCode));
    const QByteArray bare = logo.left(logo.size() - 4);
    struct Case { const char *name; QByteArray bytes; bool repaired; };
    const Case cases[] = {
        {"no end code", bare, true},
        {"half a start code after the picture", bare + QByteArray("\x00\x00\x01", 3), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = dir.filePath("in.m1v");
        const QString target = dir.filePath("out.m1v");
        ASSERT_TRUE(testfiles::write(source, c.bytes));
        QString reason = "untouched";
        EXPECT_EQ(writeWithEndCode(source, target, &reason), c.repaired);
        if (c.repaired) {
            EXPECT_EQ(testfiles::read(target), c.bytes + endCode);
            EXPECT_TRUE(checkBoxReadiness(target).boxReady());
        } else {
            EXPECT_FALSE(QFile::exists(target));
        }
        EXPECT_EQ(testfiles::read(source), c.bytes);
    }
    QString reason;
    EXPECT_FALSE(writeWithEndCode(dir.filePath("missing.m1v"), dir.filePath("out.m1v"), &reason));
    EXPECT_FALSE(reason.isEmpty());
}

TEST(DecodeFirstPicture, GivesTheEncodedSizeAndColours)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Text that a subtitle reader claims keeps the format probe from
    // finding the video behind it; it is then read as bare video.
    const QByteArray subtitle("1\n00:00:01,000 --> 00:00:02,000\nhello\n\n");
    // The box's own logo, a working file without extension, a smaller
    // picture, a stream the probe does not recognise.
    struct Case { QString name; int width; int height; QByteArray prefix; };
    const Case cases[] = {
        {"logo.m1v", 720, 576, {}}, {"fbtemp.tmp", 720, 576, {}}, {"small.m1v", 176, 144, {}},
        {"prefixed.m1v", 352, 288, subtitle},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(c.name);
        const QByteArray stream = encode(colourAreas(c.width, c.height));
        ASSERT_TRUE(stream.startsWith(QByteArray("\x00\x00\x01\xb3", 4)));
        ASSERT_TRUE(testfiles::write(path, c.prefix + stream));

        const QImage picture = decodeFirstPicture(path);
        ASSERT_EQ(picture.size(), QSize(c.width, c.height)) << c.name.toStdString();
        const QPoint samples[] = {
            {c.width / 4, c.height / 4},         // red
            {c.width * 3 / 4, c.height / 4},     // green
            {c.width * 3 / 4, c.height / 2},     // white
            {c.width * 3 / 4, c.height * 7 / 8}, // blue
            {8, c.height - 8},
        };
        for (const QPoint &p : samples) {
            const QRgb want = colourAt(c.width, c.height, p.x(), p.y());
            EXPECT_TRUE(close(picture.pixel(p), want))
                << c.name.toStdString() << " at " << p.x() << "," << p.y() << ": "
                << std::hex << picture.pixel(p) << " for " << want;
        }
    }
}

TEST(DecodeFirstPicture, AnythingButAStreamGivesNoPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray stream = encode(colourAreas(352, 288));
    const QByteArray garbage = QByteArray("this is not a boot logo\n").repeated(400);
    // Sequence header only: the picture itself is cut off.
    const QByteArray headerOnly = stream.left(stream.indexOf(QByteArray("\x00\x00\x01\x00", 4)));
    ASSERT_FALSE(headerOnly.isEmpty());
    struct Case { const char *name; QByteArray bytes; };
    const Case cases[] = {
        {"empty.m1v", QByteArray()},
        {"garbage.m1v", garbage},
        {"header-only.m1v", headerOnly},
        {"zeros.tmp", QByteArray(4096, '\0')},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(testfiles::write(path, c.bytes));
        EXPECT_TRUE(decodeFirstPicture(path).isNull()) << c.name;
        EXPECT_FALSE(heldOpen(path)) << c.name;
    }
    EXPECT_TRUE(decodeFirstPicture(dir.filePath("missing.m1v")).isNull());
    EXPECT_TRUE(decodeFirstPicture(dir.path()).isNull()) << "a folder";
    // A named pipe with no writer would block a reader for ever.
    const QString pipe = dir.filePath("pipe.m1v");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_TRUE(decodeFirstPicture(pipe).isNull()) << "a named pipe";
    EXPECT_TRUE(decodeFirstPicture(QString()).isNull());
}

// The preview's decoder against libavcodec's, on the same streams: two
// independent decoders of one standard agree to within the rounding of
// their inverse transforms.
namespace {

struct EncodedPacket
{
    QByteArray data;
    int64_t pts = 0;
    int64_t dts = 0;
    bool key = false;
};

struct Encoded
{
    QByteArray elementary;
    std::vector<EncodedPacket> packets;
    AVCodecID codec = AV_CODEC_ID_NONE;
    QSize size;
};

// Encodes the pictures in order, with B pictures when asked, so that the
// first picture in display order is not the first in the stream.
Encoded encodeAll(AVCodecID id, const std::vector<QImage> &pictures, int bFrames = 0)
{
    Encoded out;
    out.codec = id;
    out.size = pictures.front().size();
    const AVCodec *codec = avcodec_find_encoder(id);
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    ctx->width = out.size.width();
    ctx->height = out.size.height();
    ctx->time_base = AVRational{1, 25};
    ctx->framerate = AVRational{25, 1};
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->gop_size = 12;
    ctx->max_b_frames = bFrames;
    ctx->flags |= AV_CODEC_FLAG_QSCALE;
    ctx->global_quality = FF_QP2LAMBDA * 3;
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return out;
    }
    AVFrame *frame = av_frame_alloc();
    AVPacket *packet = av_packet_alloc();
    auto drain = [&] {
        while (avcodec_receive_packet(ctx, packet) == 0) {
            EncodedPacket p;
            p.data = QByteArray(reinterpret_cast<const char *>(packet->data), packet->size);
            p.pts = packet->pts;
            p.dts = packet->dts;
            p.key = packet->flags & AV_PKT_FLAG_KEY;
            out.elementary += p.data;
            out.packets.push_back(p);
            av_packet_unref(packet);
        }
    };
    for (size_t i = 0; i < pictures.size(); ++i) {
        av_frame_unref(frame);
        frame->format = ctx->pix_fmt;
        frame->width = ctx->width;
        frame->height = ctx->height;
        av_frame_get_buffer(frame, 0);
        const QImage rgb = pictures[i].convertToFormat(QImage::Format_RGB32);
        SwsContext *sws = sws_getContext(rgb.width(), rgb.height(), AV_PIX_FMT_RGB32, ctx->width, ctx->height,
                                         ctx->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
        const uint8_t *src[4] = {rgb.constBits(), nullptr, nullptr, nullptr};
        const int srcStride[4] = {int(rgb.bytesPerLine()), 0, 0, 0};
        sws_scale(sws, src, srcStride, 0, rgb.height(), frame->data, frame->linesize);
        sws_freeContext(sws);
        frame->pts = int64_t(i);
        avcodec_send_frame(ctx, frame);
        drain();
    }
    avcodec_send_frame(ctx, nullptr);
    drain();
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    out.elementary.append("\x00\x00\x01\xb7", 4);
    return out;
}

// The encoded packets in a program stream of the given muxer: "mpeg" for
// an MPEG-1 system stream, "vob" for an MPEG-2 program stream.
QByteArray mux(const Encoded &encoded, const char *format)
{
    AVFormatContext *ctx = nullptr;
    if (avformat_alloc_output_context2(&ctx, nullptr, format, nullptr) < 0)
        return {};
    AVStream *stream = avformat_new_stream(ctx, nullptr);
    stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    stream->codecpar->codec_id = encoded.codec;
    stream->codecpar->width = encoded.size.width();
    stream->codecpar->height = encoded.size.height();
    stream->time_base = AVRational{1, 25};
    QByteArray out;
    if (avio_open_dyn_buf(&ctx->pb) == 0 && avformat_write_header(ctx, nullptr) >= 0) {
        AVPacket *packet = av_packet_alloc();
        for (const EncodedPacket &p : encoded.packets) {
            av_new_packet(packet, int(p.data.size()));
            memcpy(packet->data, p.data.constData(), size_t(p.data.size()));
            packet->pts = av_rescale_q(p.pts, AVRational{1, 25}, stream->time_base);
            packet->dts = av_rescale_q(p.dts, AVRational{1, 25}, stream->time_base);
            packet->flags = p.key ? AV_PKT_FLAG_KEY : 0;
            packet->stream_index = 0;
            av_write_frame(ctx, packet);
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        av_write_trailer(ctx);
    }
    if (ctx->pb) {
        uint8_t *buffer = nullptr;
        const int size = avio_close_dyn_buf(ctx->pb, &buffer);
        out = QByteArray(reinterpret_cast<const char *>(buffer), size);
        av_free(buffer);
        ctx->pb = nullptr;
    }
    avformat_free_context(ctx);
    return out;
}

// libavcodec's first picture of an elementary stream, as planes, and as
// the RGB image swscale makes of it.
struct Reference
{
    MpegPlanes planes;
    QImage rgb;
};

Reference decodeWithLibavcodec(const QByteArray &elementary)
{
    Reference ref;
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
    AVCodecParserContext *parser = av_parser_init(codec->id);
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    bool got = false;
    if (parser && avcodec_open2(ctx, codec, nullptr) == 0) {
        auto receive = [&] { got = got || avcodec_receive_frame(ctx, frame) == 0; };
        const auto *data = reinterpret_cast<const uint8_t *>(elementary.constData());
        int left = int(elementary.size());
        while (left > 0 && !got) {
            uint8_t *out = nullptr;
            int outSize = 0;
            const int used = av_parser_parse2(parser, ctx, &out, &outSize, data, left, AV_NOPTS_VALUE,
                                              AV_NOPTS_VALUE, 0);
            data += used;
            left -= used;
            if (outSize > 0) {
                packet->data = out;
                packet->size = outSize;
                avcodec_send_packet(ctx, packet);
                receive();
            }
        }
        if (!got) {
            avcodec_send_packet(ctx, nullptr);
            receive();
        }
    }
    if (got && frame->format == AV_PIX_FMT_YUV420P) {
        const int w = frame->width;
        const int h = frame->height;
        auto plane = [&](int index, int pw, int ph) {
            QByteArray bytes(qsizetype(pw) * ph, Qt::Uninitialized);
            for (int row = 0; row < ph; ++row)
                memcpy(bytes.data() + qsizetype(row) * pw, frame->data[index] + row * frame->linesize[index],
                       size_t(pw));
            return bytes;
        };
        ref.planes.size = QSize(w, h);
        ref.planes.chromaSize = QSize((w + 1) / 2, (h + 1) / 2);
        ref.planes.y = plane(0, w, h);
        ref.planes.cb = plane(1, (w + 1) / 2, (h + 1) / 2);
        ref.planes.cr = plane(2, (w + 1) / 2, (h + 1) / 2);
        SwsContext *sws = sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_RGB32, SWS_BICUBIC, nullptr,
                                         nullptr, nullptr);
        ref.rgb = QImage(w, h, QImage::Format_RGB32);
        uint8_t *dst[4] = {ref.rgb.bits(), nullptr, nullptr, nullptr};
        const int dstStride[4] = {int(ref.rgb.bytesPerLine()), 0, 0, 0};
        sws_scale(sws, frame->data, frame->linesize, 0, h, dst, dstStride);
        sws_freeContext(sws);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    av_parser_close(parser);
    return ref;
}

// A picture with detail everywhere: gradients, fine stripes, hard edges
// and noise, so that every coefficient of the transform is exercised.
QImage detailed(int width, int height, int variant)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 noise = quint32(variant) * 2654435761u + 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int n = int(noise >> 27);
            const int stripes = ((x / 3 + y / 5) % 2) * 60;
            const int r = (x * 255 / width + n + variant * 40) % 256;
            const int g = qBound(0, (y * 255 / height) - stripes + n, 255);
            const int b = (x / 16 + y / 16) % 2 ? 230 : 20 + n;
            image.setPixel(x, y, qRgb(r, g, b));
        }
    return image;
}

// Colours that change smoothly, under detail in brightness alone (equal
// steps on all three channels leave the colour difference signals as
// they are): the two ways of filling in chroma between its samples then
// agree, and the colours shown can be compared with libavcodec's.
QImage smoothColours(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int detail = ((x / 2 + y / 3) % 2 ? 25 : -25) + int(noise >> 28) - 8;
            const int r = 60 + x * 120 / width + detail;
            const int g = 180 - y * 120 / height + detail;
            const int b = 60 + (x + y) * 100 / (width + height) + detail;
            image.setPixel(x, y, qRgb(r, g, b));
        }
    return image;
}

struct PlaneDifference
{
    int largest = 0;
    double mean = 0;
};

PlaneDifference compare(const QByteArray &a, const QByteArray &b)
{
    PlaneDifference d;
    if (a.size() != b.size() || a.isEmpty()) {
        d.largest = 256;
        return d;
    }
    qint64 sum = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const int diff = qAbs(int(quint8(a[i])) - int(quint8(b[i])));
        d.largest = qMax(d.largest, diff);
        sum += diff;
    }
    d.mean = double(sum) / double(a.size());
    return d;
}

} // namespace

TEST(DecodeFirstPicturePlanes, MatchesLibavcodecWithinRounding)
{
    const QImage logo = detailed(720, 576, 1);
    struct Case
    {
        const char *name;
        AVCodecID codec;
        std::vector<QImage> pictures;
        int bFrames;
        bool compareColours;
    };
    const Case cases[] = {
        {"MPEG-1 logo", AV_CODEC_ID_MPEG1VIDEO, {logo}, 0, false},
        {"MPEG-1 smooth colours", AV_CODEC_ID_MPEG1VIDEO, {smoothColours(720, 576)}, 0, true},
        // Not a whole number of macroblocks either way.
        {"MPEG-1 odd size", AV_CODEC_ID_MPEG1VIDEO, {detailed(350, 282, 2)}, 0, false},
        {"MPEG-1 odd size, smooth colours", AV_CODEC_ID_MPEG1VIDEO, {smoothColours(350, 282)}, 0, true},
        {"MPEG-2 logo", AV_CODEC_ID_MPEG2VIDEO, {logo}, 0, false},
        // I B B P in the stream; the first shown is the I picture, and
        // what follows must not leak into it.
        {"MPEG-1 with B pictures", AV_CODEC_ID_MPEG1VIDEO,
         {detailed(352, 288, 3), detailed(352, 288, 4), detailed(352, 288, 5), detailed(352, 288, 6)}, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Encoded encoded = encodeAll(c.codec, c.pictures, c.bFrames);
        ASSERT_FALSE(encoded.elementary.isEmpty());
        const Reference ref = decodeWithLibavcodec(encoded.elementary);
        ASSERT_FALSE(ref.planes.isNull());
        ASSERT_EQ(ref.planes.size, c.pictures.front().size());

        const MpegPlanes planes = decodeFirstPicturePlanes(encoded.elementary);
        ASSERT_EQ(planes.size, ref.planes.size);
        ASSERT_EQ(planes.chromaSize, ref.planes.chromaSize);
        const std::pair<const char *, PlaneDifference> differences[] = {
            {"Y", compare(planes.y, ref.planes.y)},
            {"Cb", compare(planes.cb, ref.planes.cb)},
            {"Cr", compare(planes.cr, ref.planes.cr)},
        };
        for (const auto &[plane, d] : differences) {
            EXPECT_LE(d.largest, 2) << plane;
            EXPECT_LT(d.mean, 0.2) << plane;
        }

        if (!c.compareColours)
            continue;
        const QImage image = planesToImage(planes);
        ASSERT_EQ(image.size(), ref.rgb.size());
        qint64 sum = 0;
        int largest = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb a = image.pixel(x, y);
                const QRgb b = ref.rgb.pixel(x, y);
                const int diff =
                    qMax(qAbs(qRed(a) - qRed(b)), qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))));
                sum += diff;
                largest = qMax(largest, diff);
            }
        EXPECT_LE(largest, 8) << "colours";
        EXPECT_LT(double(sum) / (qint64(image.width()) * image.height()), 2.5) << "colours";
    }
}

TEST(DecodeFirstPicture, ReadsProgramStreams)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Large enough to be split over many packs.
    const QImage logo = detailed(720, 576, 7);
    struct Case { const char *name; AVCodecID codec; const char *format; int bFrames; };
    const Case cases[] = {
        {"system.mpg", AV_CODEC_ID_MPEG1VIDEO, "mpeg", 0},
        {"program.vob", AV_CODEC_ID_MPEG2VIDEO, "vob", 0},
        {"b-pictures.mpg", AV_CODEC_ID_MPEG1VIDEO, "mpeg", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Encoded encoded = encodeAll(c.codec, {logo, detailed(720, 576, 8), detailed(720, 576, 9)}, c.bFrames);
        const QByteArray program = mux(encoded, c.format);
        ASSERT_TRUE(program.startsWith(QByteArray("\x00\x00\x01\xba", 4)));
        ASSERT_GT(program.count(QByteArray("\x00\x00\x01\xe0", 4)), 10) << "video in many packets";

        // The same decoder on the bare stream: demultiplexing must give it
        // back byte for byte, so the pictures are identical.
        const MpegPlanes bare = decodeFirstPicturePlanes(encoded.elementary);
        const MpegPlanes planes = decodeFirstPicturePlanes(program);
        ASSERT_EQ(planes.size, QSize(720, 576));
        EXPECT_EQ(planes.y, bare.y);
        EXPECT_EQ(planes.cb, bare.cb);
        EXPECT_EQ(planes.cr, bare.cr);

        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(testfiles::write(path, program));
        EXPECT_EQ(decodeFirstPicture(path), planesToImage(bare));
    }
}

TEST(DecodeFirstPicturePlanes, SurvivesDamagedStreams)
{
    // A damaged logo shows what decodes of it, or nothing; it never takes
    // the program down. Cut short anywhere, bytes overwritten anywhere, in
    // a bare and in a program stream.
    const Encoded encoded = encodeAll(AV_CODEC_ID_MPEG1VIDEO, {detailed(352, 288, 10), detailed(352, 288, 11)}, 0);
    const QByteArray streams[] = {encoded.elementary, mux(encoded, "mpeg")};
    for (const QByteArray &stream : streams) {
        ASSERT_FALSE(stream.isEmpty());
        quint32 random = 99;
        auto next = [&random] { return random = random * 1664525u + 1013904223u; };
        for (int i = 0; i < 150; ++i) {
            QByteArray damaged = stream;
            if (i % 3 == 0) {
                damaged.truncate(qsizetype(next() % quint32(stream.size())));
            } else {
                for (int flips = 1 + i % 8; flips > 0; --flips)
                    damaged[qsizetype(next() % quint32(stream.size()))] = char(next() >> 24);
            }
            const MpegPlanes planes = decodeFirstPicturePlanes(damaged);
            if (!planes.isNull()) {
                EXPECT_LE(planes.size.width() * qint64(planes.size.height()), MaxPicturePixels);
                EXPECT_EQ(planes.y.size(), planes.size.width() * qint64(planes.size.height()));
                EXPECT_FALSE(planesToImage(planes).isNull());
            }
        }
    }
}

TEST(DecodeFirstPicturePlanes, TakesTheFirstPictureWhenTheSizeChangesAfterIt)
{
    // Streams joined one after the other, as a cut-and-paste of logos
    // gives: the picture shown is the first, at its own size, although the
    // next sequence header has announced another size by then.
    auto stream = [](int width, int height, int variant) {
        QByteArray bytes = encodeAll(AV_CODEC_ID_MPEG1VIDEO, {detailed(width, height, variant)}).elementary;
        bytes.chop(4); // no sequence end code between the two
        return bytes;
    };
    const QByteArray big = stream(720, 576, 12);
    const QByteArray small = stream(176, 144, 13);
    const QByteArray headerOnly = big.left(big.indexOf(QByteArray("\x00\x00\x01\x00", 4)));
    struct Case { const char *name; QByteArray bytes; QByteArray alone; };
    const Case cases[] = {
        {"big, then small", big + small, big},
        {"small, then big", small + big, small},
        {"a big header alone, then small", headerOnly + small, small},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MpegPlanes alone = decodeFirstPicturePlanes(c.alone);
        const MpegPlanes joined = decodeFirstPicturePlanes(c.bytes);
        ASSERT_FALSE(alone.isNull());
        EXPECT_EQ(joined.size, alone.size);
        EXPECT_EQ(joined.y, alone.y);
        EXPECT_EQ(joined.cb, alone.cb);
    }
}
