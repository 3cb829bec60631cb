// The tools' readers of outside bytes, called as fuzz targets call them:
// each case a file that once crashed, hung or exhausted a tool, or one
// next to it that must still be read.
#include "bootlogo/parfile.h"
#include "tools/bmp2jpg/bitmapheader.h"
#include "tools/mpeg2enc/parameterfile.h"
#include "tools/mpeg2enc/pnmfile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Joins parfileLines for a bit rate of 10000000 and 720 x 576, with CR LF after every line
// including the last. Line n of the result is therefore parameter line n, which withLine relies
// on.
std::string goodParameterFile()
{
    QString bitRateText = QStringLiteral("10000000");
    std::string text;
    for (const QString &line : parfileLines(parfileBitRate(bitRateText), QStringLiteral("720"), QStringLiteral("576")))
        text += line.toStdString() + "\r\n";
    return text;
}

std::string withLine(const std::string &par, int line, const std::string &value)
{
    size_t start = 0;
    for (int i = 1; i < line; ++i)
        start = par.find('\n', start) + 1;
    const size_t end = par.find('\r', start);
    return par.substr(0, start) + value + par.substr(end);
}

struct ParameterCase
{
    // Label for SCOPED_TRACE, so a failing case names itself.
    const char *name;
    std::string text;
    const char *message;   // part of the error; nullptr: accepted
    const char *source;    // when accepted: the name of frame 7
};

// Each case is parsed from a fresh EncoderParameters. Every accepted case keeps the bit rate of
// 10000000, so its picture budget is 10000000 / 25 / 8 = 50000 bytes.
TEST(ToolParsers, ParameterFileChecksEveryNumberAndThePattern)
{
    const std::string good = goodParameterFile();
    const ParameterCase cases[] = {
        {"as Marlune writes it", good, nullptr, "logo7.ppm"},
        {"zero-padded field", withLine(good, 2, "logo%05d"), nullptr, "logo00007.ppm"},
        {"widest field", withLine(good, 2, "pic%9d"), nullptr, "pic        7.ppm"},
        {"literal percent", withLine(good, 2, "logo%%d"), nullptr, "logo%d.ppm"},
        {"field width past int", withLine(good, 2, "logo%4294967296d"), "line 2: ", nullptr},
        {"field width of a gigabyte", withLine(good, 2, "logo%999999999d"), "wider than 9 digits", nullptr},
        {"field width INT_MAX", withLine(good, 2, "logo%2147483647d"), "wider than 9 digits", nullptr},
        {"field width 10", withLine(good, 2, "logo%10d"), "wider than 9 digits", nullptr},
        {"NUL in the pattern", withLine(good, 2, std::string("lo\0go%d", 7)), "control character", nullptr},
        {"two conversions", withLine(good, 2, "logo%d%d"), "more than one %d", nullptr},
        {"string conversion", withLine(good, 2, "logo%s"), "other than %d", nullptr},
        {"percent at the end", withLine(good, 2, "logo%"), "other than %d", nullptr},
        {"long pattern", withLine(good, 2, std::string(300, 'a')), "longer than 255", nullptr},
        {"empty pattern", withLine(good, 2, ""), "line 2: ", nullptr},
        {"a million frames", withLine(withLine(good, 2, "logo"), 8, "1000000"), "line 8: ", nullptr},
        {"no frames", withLine(good, 8, "0"), "line 8: ", nullptr},
        {"frames past the limit", withLine(good, 8, "101"), "line 8: ", nullptr},
        {"first frame past int", withLine(good, 9, "99999999999"), "line 9: no number in range", nullptr},
        {"negative first frame", withLine(good, 9, "-1"), "line 9: ", nullptr},
        {"width past int", withLine(good, 15, "4294967296"), "line 15: ", nullptr},
        {"height past the field", withLine(good, 16, "4096"), "line 16: ", nullptr},
        {"more rows than slice codes", withLine(good, 16, "2801"), "line 16: bad vertical size", nullptr},
        {"100 frames of 4095 x 2800", withLine(withLine(withLine(good, 8, "100"), 15, "4095"), 16, "2800"),
         "line 8: 100 frames of 4095 x 2800 pixels are more than the encoder takes", nullptr},
        {"100 frames of 720 x 576", withLine(good, 8, "100"), nullptr, "logo7.ppm"},
        {"hours of time code", withLine(good, 10, "99:00:00:00"), "line 10: ", nullptr},
        {"infinite bit rate", withLine(good, 19, "1e400"), "line 19: ", nullptr},
        {"bit rate past the field", withLine(good, 19, "104857600.0"), "line 19: ", nullptr},
        {"empty file", "", "has 0 lines", nullptr},
        {"lines without end", std::string(100000, 'x'), "has 1 lines", nullptr},
    };
    for (const ParameterCase &c : cases) {
        SCOPED_TRACE(c.name);
        EncoderParameters p;
        std::string error;
        // Pointer and size rather than a C string, so the NUL case reaches the parser whole.
        const bool ok = parseParameterFile(c.text.data(), c.text.size(), p, error);
        if (!c.message) {
            ASSERT_TRUE(ok) << error;
            // The pattern is formatted with frame number 7 and ".ppm" is appended. For example,
            // "logo%05d" gives "logo00007.ppm" and "logo%%d" gives the literal "logo%d.ppm".
            EXPECT_EQ(p.sourceFile(7), c.source);
            EXPECT_EQ(p.pictureBudget(), 50000);
            continue;
        }
        EXPECT_FALSE(ok);
        // Only a substring of the message is fixed, typically the "line N: " prefix, so the
        // wording after it can change.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // Messages stay printable lines of modest length.
        EXPECT_LT(error.size(), 200u) << error;
        // The NUL case makes sure a NUL in the pattern is not echoed into the message.
        EXPECT_EQ(error.find('\0'), std::string::npos);
    }
}

struct PnmCase
{
    const char *name;
    std::string bytes;
    const char *message;   // nullptr: accepted
    int width;
    // RGB bytes of the top-left pixel after conversion; empty for refused cases.
    std::vector<uint8_t> firstPixel;
};

TEST(ToolParsers, PixmapReaderRefusesBadHeadersAndConvertsSamples)
{
    // In "graymap of 4 bits", maxval 15 scales sample 0x0f to 15 * 255 / 15 = 255, copied into all
    // three channels. In "samples cut short", 720 x 576 x 3 = 1244160 sample bytes are needed but
    // 1000 are given. "Header without end" lacks the whitespace that must follow the maxval.
    // "Endless comment" never reaches a line feed.
    const PnmCase cases[] = {
        {"2 x 1 pixmap", "P6 2 1 255\n" + std::string("\x01\x02\x03\x04\x05\x06", 6), nullptr, 2, {1, 2, 3}},
        {"graymap of 4 bits", "P5\n# from djpeg\n2 1\n15\n" + std::string("\x0f\x00", 2), nullptr, 2, {255, 255, 255}},
        {"empty file", "", "the file is empty", 0, {}},
        {"other format", "GIF89a", "not a binary portable pixmap", 0, {}},
        {"number past 16 bits", "P6\n65536 1\n255\n", "bad portable pixmap header", 0, {}},
        {"larger than MPEG-1 holds", "P6\n5000 5000\n255\n", "larger than an MPEG-1 picture", 0, {}},
        {"zero width", "P6\n0 5\n255\n", "bad portable pixmap header", 0, {}},
        {"16-bit samples", "P6\n2 1\n65535\n", "only 8-bit samples", 0, {}},
        {"zero maxval", "P6\n2 1\n0\n", "only 8-bit samples", 0, {}},
        {"samples cut short", "P6\n720 576\n255\n" + std::string(1000, '\x80'), "ends early", 0, {}},
        {"header without end", "P6\n720 576\n255", "bad portable pixmap header", 0, {}},
        {"endless comment", "P6\n#" + std::string(10000, 'c'), "bad portable pixmap header", 0, {}},
    };
    for (const PnmCase &c : cases) {
        SCOPED_TRACE(c.name);
        RgbPicture picture;
        std::string error;
        const bool ok = parsePnm(reinterpret_cast<const uint8_t *>(c.bytes.data()), c.bytes.size(), picture, error);
        if (!c.message) {
            ASSERT_TRUE(ok) << error;
            EXPECT_EQ(picture.width, c.width);
            // The first three bytes of pixels are the first pixel's R, G and B.
            EXPECT_EQ(std::vector<uint8_t>(picture.pixels, picture.pixels + 3), c.firstPixel);
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// A bitmap's first bytes: file header and an information header of
// infoSize bytes claiming width x height.
std::string bitmapHead(uint32_t infoSize, int64_t width, int64_t height, const char *magic = "BM")
{
    // The information header is never made shorter than 16 bytes, so the core header's bit count
    // at offsets 24 and 25 still fits in the buffer. A 20-byte header gets 34 bytes, enough for a
    // bit count at 28. The planes field is left 0.
    std::string b(14 + std::max<uint32_t>(infoSize, 16), '\0');
    b[0] = magic[0];
    b[1] = magic[1];
    // Writes value little-endian in the given number of bytes.
    auto put = [&b](size_t at, uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
    };
    // The pixel data offset points just past the headers, since no palette or pixels follow.
    put(10, 14 + infoSize, 4);
    put(14, infoSize, 4);
    if (infoSize == 12) {
        // The 12-byte core header holds width and height in 16 bits each.
        put(18, uint64_t(width), 2);
        put(20, uint64_t(height), 2);
        put(24, 24, 2);
    } else {
        // Only the low 32 bits are written. A height of -576 becomes its two's complement, which
        // marks a top-down bitmap, and 2^31 arrives as the bit pattern 0x80000000.
        put(18, uint64_t(width), 4);
        put(22, uint64_t(height), 4);
        put(28, 8, 2);
    }
    return b;
}

TEST(ToolParsers, BitmapHeaderRefusesSizesNoLogoHas)
{
    struct Case
    {
        const char *name;
        std::string head;
        const char *message;   // nullptr: accepted
    };
    // "At the pixel limit" is 20000 x 6000 = 120000000 pixels; one more row is refused. A width of
    // 20001 is refused even at a height of 10. The cut at 17 bytes ends inside the header-size
    // field. The cut at 22 bytes leaves 8 of the core header's 12 bytes.
    const Case cases[] = {
        {"720 x 576", bitmapHead(40, 720, 576), nullptr},
        {"top-down 720 x 576", bitmapHead(40, 720, -576), nullptr},
        {"OS/2 core header", bitmapHead(12, 720, 576), nullptr},
        {"V5 header", bitmapHead(124, 720, 576), nullptr},
        {"at the pixel limit", bitmapHead(40, 20000, 6000), nullptr},
        {"20000 x 20000 (49 s, 2.4 GB)", bitmapHead(40, 20000, 20000), "more than a boot logo can use"},
        {"120 x 2^31 (32 GB)", bitmapHead(40, 120, int64_t(1) << 31), "more than a boot logo can use"},
        {"past the pixel limit", bitmapHead(40, 20000, 6001), "more than a boot logo can use"},
        {"one side too long", bitmapHead(40, 20001, 10), "more than a boot logo can use"},
        {"zero width", bitmapHead(40, 0, 576), "claims 0 x 576"},
        {"negative width", bitmapHead(40, -720, 576), "claims -720 x 576"},
        {"zero height", bitmapHead(40, 720, 0), "claims 720 x 0"},
        {"unknown header size", bitmapHead(20, 720, 576), "unknown bitmap header of 20 bytes"},
        {"bitmap array", bitmapHead(40, 720, 576, "BA"), "not a Windows bitmap"},
        {"cut after the file header", bitmapHead(40, 720, 576).substr(0, 17), "cut short"},
        {"cut in the core header", bitmapHead(12, 720, 576).substr(0, 22), "cut short"},
        {"nothing", std::string(), "not a Windows bitmap"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BitmapHeader header;
        std::string error;
        // Only the head bytes are given, with no pixels, so accepted cases show that the check
        // needs nothing past the headers.
        const bool ok = checkBitmapHeader(reinterpret_cast<const unsigned char *>(c.head.data()), c.head.size(),
                                          header, error);
        if (!c.message) {
            ASSERT_TRUE(ok) << error;
            // A top-down height of -576 must still come back positive.
            EXPECT_GT(header.width, 0);
            EXPECT_GT(header.height, 0);
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

} // namespace
