#include "base/mpegpicture.h"

#include "base/fileaccess.h"

#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

extern "C" {
#include <mpeg2dec/mpeg2.h>
}

namespace {

// Pictures decoded before one is ready to show; a stream that has shown
// nothing after this many is not worth more.
constexpr int MaxPictures = 64;
// Frame buffers handed to the decoder; it keeps at most three in use.
constexpr int MaxFrameBuffers = 12;

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

// Position of the next start code prefix 00 00 01 at or after from, or -1.
qsizetype nextStartCode(const QByteArray &data, qsizetype from)
{
    return data.indexOf(QByteArray::fromRawData("\x00\x00\x01", 3), from);
}

unsigned readU16(const unsigned char *p)
{
    return unsigned(p[0]) << 8 | p[1];
}

// The video elementary stream of an MPEG-1 system stream or an MPEG-2
// program stream: the payloads of the first video stream's packets, in
// order. Packs, system headers and other streams are skipped; a damaged
// packet makes the reader look for the next start code.
QByteArray videoOfProgramStream(const QByteArray &data, qsizetype position)
{
    const unsigned char *const d = bytes(data);
    const qsizetype size = data.size();
    QByteArray video;
    int videoId = -1;
    while (position >= 0 && position + 4 <= size) {
        const unsigned code = d[position + 3];
        if (d[position] != 0 || d[position + 1] != 0 || d[position + 2] != 1 || code < 0xb9) {
            position = nextStartCode(data, position + 1);
            continue;
        }
        if (code == 0xb9) // program end
            break;
        if (code == 0xba) { // pack header
            if (position + 5 > size)
                break;
            if ((d[position + 4] & 0xc0) == 0x40) { // MPEG-2
                if (position + 14 > size)
                    break;
                position += 14 + (d[position + 13] & 0x07);
            } else {
                position += 12;
            }
            continue;
        }
        if (position + 6 > size)
            break;
        const qsizetype length = readU16(d + position + 4);
        const qsizetype end = position + 6 + length;
        if (length == 0 || end > size) {
            position = nextStartCode(data, position + 4);
            continue;
        }
        const bool isVideo = code >= 0xe0 && code <= 0xef;
        if (isVideo && (videoId < 0 || int(code) == videoId)) {
            qsizetype p = position + 6;
            if ((d[p] & 0xc0) == 0x80) { // MPEG-2 header: flags, then its length
                if (p + 3 > end)
                    break;
                p += 3 + d[p + 2];
            } else { // MPEG-1 header: stuffing, buffer size, time stamps
                while (p < end && d[p] == 0xff)
                    ++p;
                if (p < end && (d[p] & 0xc0) == 0x40)
                    p += 2;
                if (p < end && (d[p] & 0xf0) == 0x20)
                    p += 5;
                else if (p < end && (d[p] & 0xf0) == 0x30)
                    p += 10;
                else
                    p += 1; // 0x0f: no time stamps
            }
            if (p <= end) {
                videoId = int(code);
                video.append(data.constData() + p, end - p);
            }
        }
        position = end;
    }
    return video;
}

// A frame buffer of the decoder's own layout (planes of the macroblock-
// aligned size), black until something is decoded into it, so a picture
// with missing slices shows black there and never stale memory. It keeps
// the sizes it was made for: a later sequence may have other ones.
struct FrameBuffer
{
    FrameBuffer(const mpeg2_sequence_t &sequence, uint8_t lumaFill, uint8_t chromaFill)
        : width(sequence.width)
        , height(sequence.height)
        , chromaWidth(sequence.chroma_width)
        , chromaHeight(sequence.chroma_height)
        , pictureWidth(sequence.picture_width)
        , pictureHeight(sequence.picture_height)
    {
        const size_t lumaSize = size_t(width) * height;
        const size_t chromaSize = size_t(chromaWidth) * chromaHeight;
        // The decoder's SIMD code wants 16-byte aligned planes.
        const size_t lumaPadded = (lumaSize + 15) & ~size_t(15);
        const size_t chromaPadded = (chromaSize + 15) & ~size_t(15);
        // Filled once, padding included, and not cleared before: a picture
        // of the box's size is more than half a megabyte per buffer.
        storage.reset(new uint8_t[lumaPadded + 2 * chromaPadded + 16]);
        auto *base = reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(storage.get()) + 15)
                                                 & ~uintptr_t(15));
        planes[0] = base;
        planes[1] = base + lumaPadded;
        planes[2] = base + lumaPadded + chromaPadded;
        std::memset(planes[0], lumaFill, lumaPadded);
        std::memset(planes[1], chromaFill, 2 * chromaPadded);
    }
    bool fits(const mpeg2_sequence_t &sequence) const
    {
        return sequence.width == width && sequence.height == height && sequence.chroma_width == chromaWidth
               && sequence.chroma_height == chromaHeight && sequence.picture_width == pictureWidth
               && sequence.picture_height == pictureHeight;
    }

    unsigned width, height, chromaWidth, chromaHeight, pictureWidth, pictureHeight;
    std::unique_ptr<uint8_t[]> storage;
    uint8_t *planes[3];
    bool used = false;
    // Handed out for a picture, not only as a starting reference: the
    // decoder shows such a buffer at the end of a stream without pictures.
    bool holdsPicture = false;
};

// libmpeg2 reads a slice cut short by the end of the data on into the
// rest of its chunk buffer. Recycled heap memory there may still hold an
// earlier stream's slices, which would complete a cut-off picture (and
// make the completeness check pass); zeroed memory ends such a slice.
// calloc, not a clearing of our own: a chunk is over a megabyte and a boot
// logo a few kilobytes, and memory the system hands out fresh is zero
// already, so only what the decoder touches is ever cleared. The chunk is
// aligned to 64 bytes as libmpeg2 aligns its own; the map leads from it to
// the allocation.
std::mutex chunkLock;
std::unordered_map<void *, void *> chunkBuffers;

void *zeroedChunk(unsigned size, mpeg2_alloc_t reason)
{
    if (reason != MPEG2_ALLOC_CHUNK)
        return nullptr; // the library's own allocation
    void *held = std::calloc(size_t(size) + 63, 1);
    if (!held)
        return nullptr;
    void *chunk = reinterpret_cast<void *>((reinterpret_cast<std::uintptr_t>(held) + 63) & ~std::uintptr_t(63));
    const std::lock_guard<std::mutex> lock(chunkLock);
    chunkBuffers.emplace(chunk, held);
    return chunk;
}

int freeChunk(void *buffer)
{
    const std::lock_guard<std::mutex> lock(chunkLock);
    const auto found = chunkBuffers.find(buffer);
    if (found == chunkBuffers.end())
        return 0;
    std::free(found->second);
    chunkBuffers.erase(found);
    return 1;
}

mpeg2dec_t *newDecoder()
{
    static std::once_flag hooks;
    std::call_once(hooks, [] { mpeg2_malloc_hooks(zeroedChunk, freeChunk); });
    return mpeg2_init();
}

class Decoder
{
public:
    // Buffers start as black, or filled with other values: what differs
    // between two fills was never written by the decoder.
    explicit Decoder(uint8_t lumaFill = 16, uint8_t chromaFill = 128)
        : m_decoder(newDecoder()), m_lumaFill(lumaFill), m_chromaFill(chromaFill)
    {
    }
    ~Decoder()
    {
        if (m_decoder)
            mpeg2_close(m_decoder);
    }
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    MpegPlanes firstPicture(const QByteArray &video);

private:
    // A free buffer of the current sequence's size, handed to the decoder.
    bool giveBuffer(const mpeg2_sequence_t &sequence, bool forPicture);
    static MpegPlanes copyOut(const FrameBuffer &frame);

    mpeg2dec_t *m_decoder;
    uint8_t m_lumaFill;
    uint8_t m_chromaFill;
    // Every buffer lives until the decoder is closed: one it may still
    // point at is never freed under it.
    std::vector<std::unique_ptr<FrameBuffer>> m_buffers;
};

bool Decoder::giveBuffer(const mpeg2_sequence_t &sequence, bool forPicture)
{
    FrameBuffer *buffer = nullptr;
    for (const auto &candidate : m_buffers)
        if (!candidate->used && candidate->fits(sequence)) {
            buffer = candidate.get();
            break;
        }
    if (!buffer) {
        if (m_buffers.size() >= MaxFrameBuffers)
            return false;
        m_buffers.push_back(std::make_unique<FrameBuffer>(sequence, m_lumaFill, m_chromaFill));
        buffer = m_buffers.back().get();
    }
    buffer->used = true;
    buffer->holdsPicture = forPicture;
    mpeg2_set_buf(m_decoder, buffer->planes, buffer);
    return true;
}

MpegPlanes Decoder::copyOut(const FrameBuffer &frame)
{
    const int width = int(frame.pictureWidth);
    const int height = int(frame.pictureHeight);
    // The chroma planes cover the picture at the sequence's subsampling.
    const int xShift = frame.chromaWidth < frame.width ? 1 : 0;
    const int yShift = frame.chromaHeight < frame.height ? 1 : 0;
    const int chromaWidth = (width + xShift) >> xShift;
    const int chromaHeight = (height + yShift) >> yShift;

    MpegPlanes planes;
    auto copy = [](const uint8_t *source, unsigned stride, int w, int h) {
        QByteArray plane(qsizetype(w) * h, Qt::Uninitialized);
        for (int row = 0; row < h; ++row)
            std::memcpy(plane.data() + qsizetype(row) * w, source + size_t(row) * stride, size_t(w));
        return plane;
    };
    planes.y = copy(frame.planes[0], frame.width, width, height);
    planes.cb = copy(frame.planes[1], frame.chromaWidth, chromaWidth, chromaHeight);
    planes.cr = copy(frame.planes[2], frame.chromaWidth, chromaWidth, chromaHeight);
    planes.size = QSize(width, height);
    planes.chromaSize = QSize(chromaWidth, chromaHeight);
    return planes;
}

MpegPlanes Decoder::firstPicture(const QByteArray &video)
{
    if (!m_decoder)
        return {};
    // A sequence end code after the data makes the decoder finish the last
    // picture: a one-picture logo without one of its own still shows.
    QByteArray input = video;
    input.append("\x00\x00\x01\xb7", 4);
    auto *begin = const_cast<uint8_t *>(bytes(input));
    const mpeg2_info_t *info = mpeg2_info(m_decoder);
    bool fed = false;
    int pictures = 0;
    for (;;) {
        switch (mpeg2_parse(m_decoder)) {
        case STATE_BUFFER:
            if (fed)
                return {};
            mpeg2_buffer(m_decoder, begin, begin + input.size());
            fed = true;
            break;
        case STATE_SEQUENCE: {
            const mpeg2_sequence_t &sequence = *info->sequence;
            if (sequence.picture_width == 0 || sequence.picture_height == 0
                || qint64(sequence.width) * sequence.height > MaxPicturePixels
                || sequence.picture_width > sequence.width || sequence.picture_height > sequence.height)
                return {};
            // A new sequence starts with two reference buffers of its size.
            mpeg2_custom_fbuf(m_decoder, 1);
            for (const auto &buffer : m_buffers)
                buffer->used = false;
            if (!giveBuffer(sequence, false) || !giveBuffer(sequence, false))
                return {};
            break;
        }
        case STATE_PICTURE:
            if (++pictures > MaxPictures || !giveBuffer(*info->sequence, true))
                return {};
            break;
        case STATE_SLICE:
        case STATE_END:
        case STATE_INVALID_END:
            if (info->display_fbuf && info->display_fbuf->id) {
                const auto *shown = static_cast<const FrameBuffer *>(info->display_fbuf->id);
                if (shown->holdsPicture)
                    return copyOut(*shown);
            }
            if (info->discard_fbuf && info->discard_fbuf->id)
                static_cast<FrameBuffer *>(info->discard_fbuf->id)->used = false;
            break;
        default:
            break;
        }
    }
}

} // namespace

MpegPlanes decodeFirstPicturePlanes(const QByteArray &stream)
{
    // A program stream starts with a pack header; anything else is read as
    // bare video, where the decoder itself skips whatever precedes the
    // first sequence header.
    const qsizetype first = nextStartCode(stream, 0);
    if (first < 0)
        return {};
    const bool programStream = first + 3 < stream.size() && bytes(stream)[first + 3] == 0xba;
    const QByteArray video = programStream ? videoOfProgramStream(stream, first) : stream;
    if (video.isEmpty())
        return {};
    Decoder decoder;
    return decoder.firstPicture(video);
}

MpegPictureCheck decodeFirstPictureChecked(const QByteArray &stream)
{
    MpegPictureCheck check;
    check.planes = decodeFirstPicturePlanes(stream);
    if (check.planes.isNull())
        return check;
    // libmpeg2 skips a damaged slice's rest silently and leaves a missing
    // one as it was: decoded into buffers of the opposite fill, every such
    // macroblock shows as a difference.
    const qsizetype first = nextStartCode(stream, 0);
    const bool programStream = first + 3 < stream.size() && bytes(stream)[first + 3] == 0xba;
    Decoder other(255, 0);
    const MpegPlanes second = other.firstPicture(programStream ? videoOfProgramStream(stream, first) : stream);
    check.complete = second.size == check.planes.size && second.y == check.planes.y && second.cb == check.planes.cb
                     && second.cr == check.planes.cr;
    return check;
}
