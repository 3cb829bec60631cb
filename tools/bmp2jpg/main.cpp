// bmp2jpg [-Qquality] INPUT OUTPUT
// Converts a Windows bitmap into a baseline JPEG. The input is recognised
// by its content: Marlune hands over "bmplogo.tmp". Plain C++ on libjpeg:
// it starts for every boot logo, so it loads nothing it does not need.
#include "tools/bmp2jpg/bitmapheader.h"
#include "tools/bmp2jpg/bitmappixels.h"
#include "tools/bmp2jpg/freeimagebitmap.h"
#include "tools/bmp2jpg/jpegwriter.h"
#include "tools/common/wholefile.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int fail(const std::string &message)
{
    std::fprintf(stderr, "bmp2jpg: %s\n", message.c_str());
    return 1;
}

// Headers and the largest palette.
constexpr size_t kHeadBytes = 2048;

// Refuses anything that is no bitmap, and every header claiming a size no
// boot logo has, before a decoder allocates for it. The everyday bitmaps
// are decoded here; FreeImage takes the rarer variants.
bool readBitmap(const std::string &path, std::vector<uint8_t> &rgb, BitmapHeader &header, std::string &error)
{
    std::vector<uint8_t> bytes;
    if (!readRegularFile(path, kHeadBytes, bytes, error))
        return false;
    if (!checkBitmapHeader(bytes.data(), bytes.size(), header, error))
        return false;
    const size_t needed = bitmapBytesNeeded(bytes.data(), bytes.size(), header);
    if (needed > bytes.size() && !readRegularFile(path, needed, bytes, error))
        return false;
    if (needed && decodeBitmapPixels(bytes.data(), bytes.size(), header, rgb) == BitmapPixels::Decoded)
        return true;
    return decodeWithFreeImage(path, header, rgb, error);
}

} // namespace

int main(int argc, char **argv)
{
    int quality = 75;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.size() >= 2 && arg[0] == '-' && (arg[1] == 'Q' || arg[1] == 'q')) {
            char *end = nullptr;
            const long value = std::strtol(arg.c_str() + 2, &end, 10);
            if (arg.size() == 2 || *end || value < 1 || value > 100)
                return fail("bad quality \"" + arg + "\": -Q takes 1 to 100");
            quality = int(value);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return fail("unknown option \"" + arg + "\"");
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2)
        return fail("usage: bmp2jpg [-Qquality] INPUT OUTPUT");
    // Past a file-size limit, a failed write with its reason rather than
    // death by signal.
    std::signal(SIGXFSZ, SIG_IGN);

    std::string error;
    std::vector<uint8_t> rgb;
    BitmapHeader header;
    if (!readBitmap(files[0], rgb, header, error))
        return fail(files[0] + ": " + error);

    std::vector<uint8_t> jpeg;
    if (!writeJpeg(rgb.data(), header.width, header.height, quality, jpeg, error))
        return fail(files[1] + ": " + error);
    const std::string reason = writeWhole(files[1], jpeg.data(), jpeg.size());
    if (!reason.empty())
        return fail(files[1] + ": " + reason);
    return 0;
}
