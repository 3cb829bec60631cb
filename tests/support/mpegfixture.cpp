/*
 * Builds test boot logos and checks on them. colourAreas() paints a picture from colourAt(),
 * encode() turns it into a single intra-coded MPEG-1 picture with libavcodec, and close() compares
 * decoded colours within a tolerance. heldOpen() looks through this process's open descriptors in
 * /proc.
 */
#include "support/mpegfixture.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace mpegfixture {

QRgb colourAt(int width, int height, int x, int y)
{
    // Both borders are rounded down to a multiple of 16. For a 100 × 100 picture, half and middle
    // are both 48, so the white stripe covers rows 32 to 63 from x = 48 on.
    const int half = width / 2 / 16 * 16;
    const int middle = height / 2 / 16 * 16;
    if (x < half)
        return qRgb(220, 30, 30);
    if (y >= middle - 16 && y < middle + 16)
        return qRgb(255, 255, 255);
    return y < middle ? qRgb(30, 200, 30) : qRgb(30, 30, 220);
}

QImage colourAreas(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, colourAt(width, height, x, y));
    return image;
}

QByteArray encode(const QImage &picture)
{
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    ctx->width = picture.width();
    ctx->height = picture.height();
    ctx->time_base = AVRational{1, 25};
    ctx->framerate = AVRational{25, 1};
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    // One picture per group, no B-frames, and a fixed quantiser scale of 2 through global_quality,
    // so the single frame is coded as an intra picture.
    ctx->gop_size = 1;
    ctx->max_b_frames = 0;
    ctx->flags |= AV_CODEC_FLAG_QSCALE;
    ctx->global_quality = FF_QP2LAMBDA * 2;
    QByteArray stream;
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return stream;
    }

    AVFrame *frame = av_frame_alloc();
    frame->format = ctx->pix_fmt;
    frame->width = ctx->width;
    frame->height = ctx->height;
    av_frame_get_buffer(frame, 0);
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    SwsContext *sws = sws_getContext(rgb.width(), rgb.height(), AV_PIX_FMT_RGB32, ctx->width,
                                     ctx->height, ctx->pix_fmt, SWS_BICUBIC, nullptr, nullptr,
                                     nullptr);
    const uint8_t *src[4] = {rgb.constBits(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {int(rgb.bytesPerLine()), 0, 0, 0};
    // Converts the RGB32 copy into the frame's YUV 4:2:0 planes at the same size.
    sws_scale(sws, src, srcStride, 0, rgb.height(), frame->data, frame->linesize);
    sws_freeContext(sws);
    frame->pts = 0;
    frame->pict_type = AV_PICTURE_TYPE_I;

    AVPacket *packet = av_packet_alloc();
    const auto drain = [&] {
        while (avcodec_receive_packet(ctx, packet) == 0) {
            stream.append(reinterpret_cast<const char *>(packet->data), packet->size);
            av_packet_unref(packet);
        }
    };
    // Sending the frame and then a null frame flushes the encoder, so every packet is appended
    // before the contexts are freed.
    avcodec_send_frame(ctx, frame);
    drain();
    avcodec_send_frame(ctx, nullptr);
    drain();
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);

    const QByteArray end("\x00\x00\x01\xb7", 4);
    // The end code is added only when the encoder did not write one, so it appears once. A stream
    // that is empty because the open failed stays empty.
    if (!stream.isEmpty() && !stream.endsWith(end))
        stream.append(end);
    return stream;
}

bool close(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

bool heldOpen(const QString &path)
{
    // A path that does not exist has an empty canonical form, which the check below never matches.
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (!target.isEmpty() && fd.symLinkTarget() == target)
            return true;
    return false;
}

} // namespace mpegfixture
