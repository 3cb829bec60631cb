#include "bootlogo/mpegpicture.h"

#include <QFile>

#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

namespace {

// A boot logo is one picture of some ten kilobytes; even in a long film the
// first picture lies well inside this much of the file.
constexpr qint64 MaxBytesRead = 8 * 1024 * 1024;
constexpr int IoBufferSize = 64 * 1024;

struct MemoryReader
{
    const QByteArray &data;
    qint64 position = 0;
};

int readPacket(void *opaque, uint8_t *buffer, int size)
{
    auto *reader = static_cast<MemoryReader *>(opaque);
    const qint64 left = reader->data.size() - reader->position;
    if (left <= 0)
        return AVERROR_EOF;
    const int count = int(qMin<qint64>(size, left));
    std::memcpy(buffer, reader->data.constData() + reader->position, size_t(count));
    reader->position += count;
    return count;
}

int64_t seekTo(void *opaque, int64_t offset, int whence)
{
    auto *reader = static_cast<MemoryReader *>(opaque);
    const qint64 size = reader->data.size();
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return size;
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += reader->position;
        break;
    case SEEK_END:
        offset += size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (offset < 0 || offset > size)
        return AVERROR(EINVAL);
    reader->position = offset;
    return offset;
}

// Playlists and the like would make a demuxer open further files or URLs;
// a preview reads nothing but the bytes it was given.
int refuseNestedOpen(AVFormatContext *, AVIOContext **, const char *, int, AVDictionary **)
{
    return AVERROR(EPERM);
}

struct Demuxer
{
    ~Demuxer()
    {
        avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
    AVFormatContext *format = nullptr;
    AVIOContext *io = nullptr;
};

struct Decoder
{
    ~Decoder()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
    }
    AVCodecContext *codec = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
};

QImage toImage(const AVFrame *frame)
{
    const int w = frame->width;
    const int h = frame->height;
    if (w <= 0 || h <= 0)
        return QImage();
    SwsContext *scaler = sws_getContext(w, h, AVPixelFormat(frame->format), w, h,
                                        AV_PIX_FMT_RGB32, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!scaler)
        return QImage();
    QImage image(w, h, QImage::Format_RGB32);
    uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    const int rows = sws_scale(scaler, frame->data, frame->linesize, 0, h, planes, strides);
    sws_freeContext(scaler);
    return rows == h ? image : QImage();
}

// Receives the first finished picture, if the decoder has one ready.
bool receive(Decoder &decoder, QImage &image)
{
    if (avcodec_receive_frame(decoder.codec, decoder.frame) != 0)
        return false;
    image = toImage(decoder.frame);
    return true;
}

QImage decode(const QByteArray &data, const AVInputFormat *forced)
{
    MemoryReader reader{data};
    Demuxer demuxer;
    auto *buffer = static_cast<unsigned char *>(av_malloc(IoBufferSize));
    if (!buffer)
        return QImage();
    demuxer.io = avio_alloc_context(buffer, IoBufferSize, 0, &reader, readPacket, nullptr, seekTo);
    if (!demuxer.io) {
        av_free(buffer);
        return QImage();
    }
    demuxer.format = avformat_alloc_context();
    if (!demuxer.format)
        return QImage();
    demuxer.format->pb = demuxer.io;
    demuxer.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    demuxer.format->io_open = refuseNestedOpen;
    demuxer.format->format_whitelist = av_strdup("mpeg,mpegvideo");
    demuxer.format->codec_whitelist = av_strdup("mpeg1video,mpeg2video");
    // On failure this frees the context and nulls the pointer.
    if (avformat_open_input(&demuxer.format, "", forced, nullptr) < 0)
        return QImage();
    if (avformat_find_stream_info(demuxer.format, nullptr) < 0)
        return QImage();

    const AVCodec *codec = nullptr;
    const int stream = av_find_best_stream(demuxer.format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream < 0 || !codec)
        return QImage();
    const AVCodecID id = demuxer.format->streams[stream]->codecpar->codec_id;
    if (id != AV_CODEC_ID_MPEG1VIDEO && id != AV_CODEC_ID_MPEG2VIDEO)
        return QImage();

    Decoder decoder;
    decoder.codec = avcodec_alloc_context3(codec);
    decoder.packet = av_packet_alloc();
    decoder.frame = av_frame_alloc();
    if (!decoder.codec || !decoder.packet || !decoder.frame)
        return QImage();
    if (avcodec_parameters_to_context(decoder.codec, demuxer.format->streams[stream]->codecpar) < 0)
        return QImage();
    decoder.codec->thread_count = 1;
    if (avcodec_open2(decoder.codec, codec, nullptr) < 0)
        return QImage();

    QImage image;
    while (av_read_frame(demuxer.format, decoder.packet) >= 0) {
        const bool ours = decoder.packet->stream_index == stream;
        // A damaged packet is skipped as a player would; later ones may decode.
        if (ours)
            avcodec_send_packet(decoder.codec, decoder.packet);
        av_packet_unref(decoder.packet);
        if (ours && receive(decoder, image))
            return image;
    }
    // The decoder holds a picture back until the next one arrives; at the
    // end of the stream an empty packet lets it go, so a one-picture logo
    // decodes.
    avcodec_send_packet(decoder.codec, nullptr);
    receive(decoder, image);
    return image;
}

} // namespace

QImage decodeFirstPicture(const QString &path)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });

    if (path.isEmpty())
        return QImage();
    QByteArray data;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QImage();
        data = file.read(MaxBytesRead);
    }
    if (data.isEmpty())
        return QImage();

    const QImage image = decode(data, nullptr);
    if (!image.isNull())
        return image;
    // A bare video stream without a name that tells its kind is not always
    // recognised from its first bytes.
    return decode(data, av_find_input_format("mpegvideo"));
}
