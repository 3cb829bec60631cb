#include "tools/mpeg2enc/pnmfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct FileCloser
{
    void operator()(FILE *f) const { std::fclose(f); }
};

bool isSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The next header number, skipping white space and "#" comments.
bool headerNumber(FILE *f, int &value)
{
    int c = std::fgetc(f);
    for (;;) {
        if (c == '#') {
            while (c != EOF && c != '\n')
                c = std::fgetc(f);
        } else if (isSpace(c)) {
            c = std::fgetc(f);
        } else {
            break;
        }
    }
    if (c < '0' || c > '9')
        return false;
    long v = 0;
    while (c >= '0' && c <= '9') {
        v = v * 10 + (c - '0');
        if (v > 65535)
            return false;
        c = std::fgetc(f);
    }
    value = int(v);
    // One white-space character ends each number; after the last one the
    // samples begin.
    return isSpace(c);
}

} // namespace

bool readPnm(const std::string &path, RgbPicture &picture, std::string &error)
{
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    char magic[2] = {};
    if (std::fread(magic, 1, 2, f.get()) != 2 || magic[0] != 'P' || (magic[1] != '6' && magic[1] != '5')) {
        error = "not a binary portable pixmap (P6) or graymap (P5)";
        return false;
    }
    int width = 0, height = 0, maxval = 0;
    if (!headerNumber(f.get(), width) || !headerNumber(f.get(), height) || !headerNumber(f.get(), maxval)
        || width < 1 || height < 1) {
        error = "bad portable pixmap header";
        return false;
    }
    if (maxval < 1 || maxval > 255) {
        error = "only 8-bit samples are supported (maxval " + std::to_string(maxval) + ")";
        return false;
    }
    const bool grey = magic[1] == '5';
    const size_t pixels = size_t(width) * size_t(height);
    const size_t samples = pixels * (grey ? 1 : 3);
    picture.pixels.resize(pixels * 3);
    uint8_t *data = picture.pixels.data();
    if (std::fread(data, 1, samples, f.get()) != samples) {
        error = "picture data ends early";
        return false;
    }
    picture.width = width;
    picture.height = height;

    if (grey) {
        // Spread in place from the back so nothing is overwritten early.
        for (size_t i = pixels; i-- > 0;)
            data[3 * i] = data[3 * i + 1] = data[3 * i + 2] = data[i];
    }
    if (maxval != 255) {
        for (size_t i = 0; i < pixels * 3; ++i)
            data[i] = uint8_t(std::min(255, (data[i] * 255 + maxval / 2) / maxval));
    }
    return true;
}
