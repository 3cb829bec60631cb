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

// The whole file, mapped (a 720 x 576 pixmap maps in a tenth of the time
// that reading it into fresh memory takes) or, where it cannot be, read.
std::shared_ptr<const void> loadFile(const std::string &path, size_t &size, std::string &error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    struct stat info = {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        size = size_t(info.st_size);
        void *mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (mapped != MAP_FAILED) {
            ::close(fd);
            return std::shared_ptr<const void>(mapped, [size](const void *p) { ::munmap(const_cast<void *>(p), size); });
        }
    }
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return nullptr;
        }
        if (n == 0)
            break;
        bytes->insert(bytes->end(), chunk, chunk + n);
    }
    ::close(fd);
    size = bytes->size();
    return std::shared_ptr<const void>(bytes, bytes->data());
}

} // namespace

bool readPnm(const std::string &path, RgbPicture &picture, std::string &error)
{
    size_t size = 0;
    std::shared_ptr<const void> file = loadFile(path, size, error);
    if (!file) {
        // An empty file maps to no memory at all and has no system error.
        if (error.empty())
            error = "the file is empty, not a portable pixmap";
        return false;
    }
    const uint8_t *data = static_cast<const uint8_t *>(file.get());
    if (size < 2 || data[0] != 'P' || (data[1] != '6' && data[1] != '5')) {
        error = "not a binary portable pixmap (P6) or graymap (P5)";
        return false;
    }
    size_t pos = 2;
    int width = 0, height = 0, maxval = 0;
    if (!headerNumber(data, size, pos, width) || !headerNumber(data, size, pos, height)
        || !headerNumber(data, size, pos, maxval) || width < 1 || height < 1) {
        error = "bad portable pixmap header";
        return false;
    }
    if (maxval < 1 || maxval > 255) {
        error = "only 8-bit samples are supported (maxval " + std::to_string(maxval) + ")";
        return false;
    }
    const bool grey = data[1] == '5';
    const size_t pixels = size_t(width) * size_t(height);
    const size_t samples = pixels * (grey ? 1 : 3);
    if (size - pos < samples) {
        error = "picture data ends early";
        return false;
    }
    const uint8_t *source = data + pos;
    picture.width = width;
    picture.height = height;
    if (!grey && maxval == 255) {
        picture.pixels = source;
        picture.storage = std::move(file);
        return true;
    }

    auto rgb = std::make_shared<std::vector<uint8_t>>(pixels * 3);
    uint8_t *out = rgb->data();
    for (size_t i = 0; i < pixels; ++i) {
        for (int c = 0; c < 3; ++c) {
            const int v = grey ? source[i] : source[3 * i + c];
            out[3 * i + c] = uint8_t(std::min(255, (v * 255 + maxval / 2) / maxval));
        }
    }
    picture.pixels = out;
    picture.storage = std::shared_ptr<const void>(rgb, out);
    return true;
}
