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

// The picture of a bitmap file, row by row. Refuses anything that is no
// bitmap, and every header claiming a size no boot logo has, before a
// decoder allocates for it. The everyday bitmaps go to the encoder
// straight from the mapped file; FreeImage decodes the rarer variants.
class BitmapSource
{
public:
    bool open(const std::string &path, std::string &error)
    {
        if (!m_file.map(path, kHeadBytes, error) || !checkBitmapHeader(m_file.data(), m_file.size(), m_header, error))
            return false;
        // A file shorter than its uncompressed pixels lies about its size:
        // refused before a decoder allocates the whole picture for it.
        const unsigned long long pixelBytes = m_header.uncompressedBytes();
        if (pixelBytes > m_file.fileSize()) {
            error = "the file has " + std::to_string(m_file.fileSize()) + " bytes, fewer than the "
                + std::to_string(pixelBytes) + " bytes of the " + std::to_string(m_header.width) + " x "
                + std::to_string(m_header.height) + " pixels its header claims";
            return false;
        }
        const size_t needed = bitmapBytesNeeded(m_file.data(), m_file.size(), m_header);
        if (needed > m_file.size() && !m_file.map(path, needed, error))
            return false;
        if (needed && m_rows.open(m_file.data(), m_file.size(), m_header)) {
            m_layout = m_rows.bytesPerPixel() == 4 ? JpegRowLayout::Bgrx : JpegRowLayout::Bgr;
            return true;
        }
        m_decoded = true;
        m_layout = JpegRowLayout::Rgb;
        return decodeWithFreeImage(path, m_header, m_rgb, error);
    }

    int width() const { return m_header.width; }
    int height() const { return m_header.height; }
    JpegRowLayout layout() const { return m_layout; }
    const uint8_t *row(int y)
    {
        return m_decoded ? m_rgb.data() + size_t(y) * size_t(m_header.width) * 3 : m_rows.row(y);
    }

private:
    MappedFile m_file;
    BitmapHeader m_header;
    BitmapRows m_rows;
    bool m_decoded = false;
    std::vector<uint8_t> m_rgb;
    JpegRowLayout m_layout = JpegRowLayout::Rgb;
};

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
    BitmapSource bitmap;
    if (!bitmap.open(files[0], error))
        return fail(files[0] + ": " + error);
    std::vector<uint8_t> jpeg;
    if (!writeJpeg(bitmap.width(), bitmap.height(), bitmap.layout(), [&bitmap](int y) { return bitmap.row(y); },
                   quality, jpeg, error))
        return fail(files[1] + ": " + error);
    const std::string reason = writeWhole(files[1], jpeg.data(), jpeg.size());
    if (!reason.empty())
        return fail(files[1] + ": " + reason);
    return 0;
}
