/*
 * Reads binary portable pixmaps (P6) and graymaps (P5) into an RgbPicture. readPnm opens a regular
 * file, reads at most its first 4096 bytes to parse the header, then maps exactly the header and
 * sample bytes (or reads them when mapping fails) and hands them to parsePnm. parsePnm checks the
 * header again and points pixels straight at the file's samples when they are already RGB with
 * maxval 255; otherwise convert expands grey samples and rescales them into a new buffer. storage
 * owns whichever buffer pixels points into, so the mapping or copy outlives readPnm.
 */
#include "tools/mpeg2enc/pnmfile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// The header is a few numbers; djpeg writes no comments, others write a
// line or two.
constexpr size_t kMaxHeaderBytes = 4096;

bool isSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The next header number at pos, skipping white space and "#" comments.
bool headerNumber(const uint8_t *data, size_t size, size_t &pos, int &value)
{
    for (;;) {
        if (pos < size && data[pos] == '#') {
            while (pos < size && data[pos] != '\n')
                ++pos;
        } else if (pos < size && isSpace(data[pos])) {
            ++pos;
        } else {
            break;
        }
    }
    if (pos >= size || data[pos] < '0' || data[pos] > '9')
        return false;
    // v is capped at 65535 as each digit arrives, so a long run of digits fails here instead of
    // overflowing; sides above kMaxPnmSide and maxvals above 255 that get past this cap are
    // rejected by parsePnmHeader.
    long v = 0;
    while (pos < size && data[pos] >= '0' && data[pos] <= '9') {
        v = v * 10 + (data[pos++] - '0');
        if (v > 65535)
            return false;
    }
    value = int(v);
    // One white-space character ends each number; after the last one the
    // samples begin.
    return pos < size && isSpace(data[pos++]);
}

// Converts the samples of a graymap or of a pixmap of another maxval to
// RGB of 0 to 255.
std::shared_ptr<const void> convert(const PnmHeader &h, const uint8_t *source, const uint8_t *&pixels)
{
    const size_t count = size_t(h.width) * size_t(h.height);
    auto rgb = std::make_shared<std::vector<uint8_t>>(count * 3);
    uint8_t *out = rgb->data();
    for (size_t i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c) {
            const int v = h.grey ? source[i] : source[3 * i + c];
            // Rounds to nearest: with maxval 15, a sample of 7 gives (7 * 255 + 7) / 15 = 119. The
            // min keeps a sample above maxval within a byte, e.g. 255 at maxval 15 gives 289,
            // stored as 255.
            out[3 * i + c] = uint8_t(std::min(255, (v * 255 + h.maxval / 2) / h.maxval));
        }
    }
    pixels = out;
    // The aliasing constructor shares ownership of the vector while pointing at its bytes, so the
    // picture keeps the converted samples alive through storage.
    return std::shared_ptr<const void>(rgb, out);
}

bool readAll(int fd, uint8_t *to, size_t size, off_t offset, size_t &got)
{
    got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, to + got, size - got, offset + off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // End of file ends the loop with got short of size and still returns true; callers compare
        // got with what they asked for.
        if (n == 0)
            break;
        got += size_t(n);
    }
    return true;
}

} // namespace

bool parsePnmHeader(const uint8_t *data, size_t size, PnmHeader &h, std::string &error)
{
    if (size == 0) {
        error = "the file is empty, not a portable pixmap";
        return false;
    }
    if (size < 2 || data[0] != 'P' || (data[1] != '6' && data[1] != '5')) {
        error = "not a binary portable pixmap (P6) or graymap (P5)";
        return false;
    }
    h.grey = data[1] == '5';
    size_t pos = 2;
    if (!headerNumber(data, size, pos, h.width) || !headerNumber(data, size, pos, h.height)
        || !headerNumber(data, size, pos, h.maxval) || h.width < 1 || h.height < 1) {
        error = "bad portable pixmap header";
        return false;
    }
    if (h.width > kMaxPnmSide || h.height > kMaxPnmSide) {
        error = "the picture is " + std::to_string(h.width) + " x " + std::to_string(h.height)
            + ", larger than an MPEG-1 picture can be";
        return false;
    }
    if (h.maxval < 1 || h.maxval > 255) {
        error = "only 8-bit samples are supported (maxval " + std::to_string(h.maxval) + ")";
        return false;
    }
    h.dataOffset = pos;
    h.dataBytes = size_t(h.width) * size_t(h.height) * (h.grey ? 1 : 3);
    return true;
}

bool parsePnm(const uint8_t *data, size_t size, RgbPicture &picture, std::string &error)
{
    PnmHeader h;
    // The header is searched for in the first 4096 bytes only, matching what readPnm reads; a
    // header that runs past them fails as bad.
    if (!parsePnmHeader(data, std::min(size, kMaxHeaderBytes), h, error))
        return false;
    // dataOffset never exceeds the size given to parsePnmHeader, because headerNumber stops at it,
    // so this subtraction cannot wrap.
    if (size - h.dataOffset < h.dataBytes) {
        error = "picture data ends early";
        return false;
    }
    picture.width = h.width;
    picture.height = h.height;
    picture.storage.reset();
    picture.pixels = data + h.dataOffset;
    // pixels stay pointing into data only for P6 with maxval 255; every other picture gets a
    // converted buffer that storage owns.
    if (h.grey || h.maxval != 255)
        picture.storage = convert(h, data + h.dataOffset, picture.pixels);
    return true;
}

bool readPnm(const std::string &path, RgbPicture &picture, std::string &error)
{
    // Not blocking on a FIFO; refused below, as is anything not a regular
    // file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "not a regular file";
        return false;
    }
    const size_t fileSize = size_t(info.st_size);

    uint8_t head[kMaxHeaderBytes];
    size_t got = 0;
    // A file shorter than 4096 bytes is read whole, and got then bounds the header parse.
    if (!readAll(fd, head, std::min(fileSize, sizeof head), 0, got)) {
        error = std::strerror(errno);
        return false;
    }
    PnmHeader h;
    if (!parsePnmHeader(head, got, h, error))
        return false;
    if (fileSize - h.dataOffset < h.dataBytes) {
        error = "picture data ends early";
        return false;
    }

    // The picture's bytes, mapped (a 720 x 576 pixmap maps in a tenth of
    // the time that reading it into fresh memory takes) or, where it
    // cannot be, read; nothing past them.
    const size_t used = h.dataOffset + h.dataBytes;
    std::shared_ptr<const void> file;
    // Only the header and samples are mapped, so bytes after them are never touched; MAP_POPULATE
    // asks for the pages to be faulted in up front.
    void *mapped = ::mmap(nullptr, used, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (mapped != MAP_FAILED) {
        file = std::shared_ptr<const void>(mapped, [used](const void *p) { ::munmap(const_cast<void *>(p), used); });
    } else {
        auto bytes = std::make_shared<std::vector<uint8_t>>(used);
        if (!readAll(fd, bytes->data(), used, 0, got)) {
            error = std::strerror(errno);
            return false;
        }
        // The file may have shrunk since fstat, so a short read here means the samples are cut
        // off.
        if (got < used) {
            error = "picture data ends early";
            return false;
        }
        file = std::shared_ptr<const void>(bytes, bytes->data());
    }
    if (!parsePnm(static_cast<const uint8_t *>(file.get()), used, picture, error))
        return false;
    // When conversion made its own buffer, the mapping or copy is released as file goes out of
    // scope; otherwise pixels point into it and storage takes it over.
    if (!picture.storage)
        picture.storage = std::move(file);
    return true;
}
