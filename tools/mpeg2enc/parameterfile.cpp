/*
 * Parses and checks the first 22 lines of an encoder parameter file into EncoderParameters, and
 * derives from them the frame rate, a picture's byte budget, the time code in frames and each
 * frame's source file name. parseParameterFile splits the lines, reads a table of ranged integer
 * fields, then the source pattern, the total pixel work, the time code and the bit rate. At the
 * first failure it returns false with a message naming the line. readParameterFile maps the file
 * under a size cap and passes its bytes on. The accessors expect a parsed record: frameRateCode in
 * 1 to 8, and a pattern that patternProblem accepted.
 */
#include "tools/mpeg2enc/parameterfile.h"

#include "tools/common/leadingnumber.h"
#include "tools/common/wholefile.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Lines past this count are never split or read.
constexpr int kLinesUsed = 22;

struct FrameRate
{
    int num;
    int den;
};
// MPEG-1 frame_rate_code 1 to 8.
constexpr FrameRate kFrameRates[] = {
    {24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1}, {50, 1}, {60000, 1001}, {60, 1}};

// One slice a macroblock row, and slice start codes go up to 0xAF.
constexpr int kMaxHeight = 175 * 16;

// The bit-rate field of the sequence header holds 18 bits of 400 bit/s.
constexpr double kMaxBitRate = 0x3FFFF * 400.0;

// Line numbers are 1-based, as in the file.
std::string lineError(int line, const std::string &what)
{
    return "line " + std::to_string(line) + ": " + what;
}

// The integer at the start of a line, as the reference encoder's sscanf
// "%d" reads it: leading blanks skipped, anything after the digits
// ignored. A number too large for an int is no number.
bool leadingInt(const std::string &text, int &value)
{
    // Only spaces and tabs are skipped. One '+' is stepped over because from_chars does not take
    // it; from_chars itself takes a '-'. Missing digits or an out-of-range value both give false,
    // and "  720 pixels" gives 720.
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos)
        return false;
    if (text[i] == '+')
        ++i;
    const char *end = text.data() + text.size();
    return std::from_chars(text.data() + i, end, value).ec == std::errc();
}

// What is wrong with a source-name pattern, or "": at most one "%d"
// conversion (with optional zero flag and a width of a few digits) and no
// other one, no control characters, and short enough for a file name, so
// formatting it is safe and quick.
std::string patternProblem(const std::string &pattern)
{
    if (pattern.empty())
        return "is empty";
    if (pattern.size() > kMaxPatternLength)
        return "is longer than " + std::to_string(kMaxPatternLength) + " characters";
    for (char c : pattern) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "holds a control character";
    }
    // "%%" is a literal percent. A zero flag is simply a leading '0' digit, so "%05d" has width 5.
    // The width is capped at kMaxFieldWidth + 1 while accumulating, so a long digit run cannot
    // overflow. "%-5d" stops at '-' and is rejected.
    int conversions = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%')
            continue;
        ++i;
        if (i < pattern.size() && pattern[i] == '%')
            continue;
        long width = 0;
        while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9') {
            width = std::min(width * 10 + (pattern[i++] - '0'), long(kMaxFieldWidth) + 1);
        }
        if (width > kMaxFieldWidth)
            return "has a field wider than " + std::to_string(kMaxFieldWidth) + " digits";
        // A lone '%' at the end also lands here.
        if (i >= pattern.size() || pattern[i] != 'd')
            return "has a conversion other than %d";
        ++conversions;
    }
    if (conversions > 1)
        return "has more than one %d";
    return {};
}

// A line for a message: printable, and not too long.
std::string shown(const std::string &line)
{
    // First 60 characters, control characters shown as '?', "..." when cut.
    std::string out;
    for (char c : line.substr(0, 60))
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    return line.size() > 60 ? out + "..." : out;
}

} // namespace

int EncoderParameters::frameRateNum() const
{
    // Index by code - 1; a code outside 1 to 8 reads past the table.
    return kFrameRates[frameRateCode - 1].num;
}

int EncoderParameters::frameRateDen() const
{
    return kFrameRates[frameRateCode - 1].den;
}

long long EncoderParameters::pictureBudget() const
{
    // 1000000 bit/s at code 3 (25/1) gives 5000 bytes; at code 4 (30000/1001) 4170.8, floored to
    // 4170.
    return (long long)std::floor(bitRate * frameRateDen() / frameRateNum() / 8.0);
}

long long EncoderParameters::timeCodeFrames() const
{
    int h = 0, m = 0, s = 0, f = 0;
    if (std::sscanf(timeCode.c_str(), "%d:%d:%d:%d", &h, &m, &s, &f) != 4)
        return 0;
    // The frame rate rounded up: (30000 + 1000) / 1001 = 30, so 00:00:01:05 at that rate is 35
    // frames. A malformed time code gives 0.
    const long long fps = (frameRateNum() + frameRateDen() - 1) / frameRateDen();
    return ((h * 60LL + m) * 60 + s) * fps + f;
}

// "logo%03d" with frame 7 gives "logo007.ppm", and "%3d" pads with spaces. The character after the
// digits, 'd' in a checked pattern, is skipped by the loop's increment.
std::string EncoderParameters::sourceFile(int frame) const
{
    std::string name;
    for (size_t i = 0; i < sourcePattern.size(); ++i) {
        if (sourcePattern[i] != '%') {
            name += sourcePattern[i];
            continue;
        }
        ++i;
        if (i < sourcePattern.size() && sourcePattern[i] == '%') {
            name += '%';
            continue;
        }
        // Checked on reading; bounded here all the same.
        const bool zeros = i < sourcePattern.size() && sourcePattern[i] == '0';
        int width = 0;
        while (i < sourcePattern.size() && sourcePattern[i] >= '0' && sourcePattern[i] <= '9')
            width = std::min(width * 10 + (sourcePattern[i++] - '0'), kMaxFieldWidth);
        std::string digits = std::to_string(frame);
        if (int(digits.size()) < width)
            digits.insert(digits.begin(), size_t(width) - digits.size(), zeros ? '0' : ' ');
        name += digits;
    }
    return name + ".ppm";
}

bool parseParameterFile(const char *data, size_t size, EncoderParameters &p, std::string &error)
{
    std::vector<std::string> lines;
    // Stops after the 22nd line, so the rest is never scanned. A final line without a newline
    // still counts, and a trailing '\r' is dropped for CR LF files.
    for (size_t pos = 0; pos < size && int(lines.size()) < kLinesUsed;) {
        const char *end = static_cast<const char *>(std::memchr(data + pos, '\n', size - pos));
        const size_t length = end ? size_t(end - (data + pos)) : size - pos;
        std::string line(data + pos, length);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        pos += length + 1;
    }
    if (int(lines.size()) < kLinesUsed) {
        error = "has " + std::to_string(lines.size()) + " lines, needs at least " + std::to_string(kLinesUsed);
        return false;
    }

    struct IntField
    {
        int line;
        int *value;
        int min;
        int max;
        const char *what;
    };
    // Lines are 1-based. Each value is stored in p before its range check, so p holds partial
    // values after a failure.
    const IntField fields[] = {
        {7, &p.inputFormat, 2, 2, "input picture format (only 2, portable pixmap, is supported)"},
        {8, &p.frameCount, 1, kMaxFrames, "number of frames"},
        {9, &p.firstFrame, 0, 100000000, "number of the first frame"},
        {13, &p.mpeg1, 1, 1, "stream type (only 1, MPEG-1, is supported)"},
        {15, &p.width, 1, 4095, "horizontal size"},
        {16, &p.height, 1, kMaxHeight, "vertical size (slice start codes number 175 rows at most)"},
        {17, &p.aspectCode, 1, 14, "aspect ratio code"},
        {18, &p.frameRateCode, 1, 8, "frame rate code"},
        {20, &p.vbvBufferSize, 1, 1023, "VBV buffer size"},
        {22, &p.constrainedParameters, 0, 1, "constrained parameters flag"},
    };
    for (const IntField &f : fields) {
        const std::string &line = lines[size_t(f.line - 1)];
        if (!leadingInt(line, *f.value)) {
            error = lineError(f.line, std::string("no number in range for the ") + f.what + ": \"" + shown(line) + "\"");
            return false;
        }
        if (*f.value < f.min || *f.value > f.max) {
            error = lineError(f.line, std::string("bad ") + f.what + ": " + std::to_string(*f.value));
            return false;
        }
    }

    p.sourcePattern = lines[1];
    const std::string problem = patternProblem(p.sourcePattern);
    if (!problem.empty()) {
        error = lineError(2, "the source name pattern \"" + shown(p.sourcePattern) + "\" " + problem);
        return false;
    }
    // 100 frames of 720 x 576 are exactly the limit and pass; one more pixel row per frame fails.
    const long long work = (long long)p.frameCount * p.width * p.height;
    if (work > kMaxWorkPixels) {
        error = lineError(8, std::to_string(p.frameCount) + " frames of " + std::to_string(p.width) + " x "
                                 + std::to_string(p.height) + " pixels are more than the encoder takes ("
                                 + std::to_string(kMaxWorkPixels) + " pixels in all)");
        return false;
    }
    p.timeCode = lines[9];
    int h = 0, m = 0, s = 0, f = 0;
    // Frames are capped at 59 whatever the frame rate.
    if (std::sscanf(p.timeCode.c_str(), "%d:%d:%d:%d", &h, &m, &s, &f) != 4 || h < 0 || m < 0 || s < 0
        || f < 0 || h > 23 || m > 59 || s > 59 || f > 59) {
        error = lineError(10, "bad time code \"" + shown(p.timeCode) + "\" (hh:mm:ss:ff)");
        return false;
    }
    p.bitRate = leadingNumber(lines[18]);
    // Written negated so that a NaN from leadingNumber fails too. The upper bound is 0x3FFFF * 400
    // = 104857200, as the message says.
    if (!(p.bitRate >= 400.0 && p.bitRate <= kMaxBitRate)) {
        error = lineError(19, "bit rate \"" + shown(lines[18]) + "\" is not between 400 and 104857200 bit/s");
        return false;
    }
    return true;
}

bool readParameterFile(const std::string &path, EncoderParameters &parameters, std::string &error)
{
    MappedFile file;
    std::string reason;
    // The mapping is capped at kMaxParameterFileBytes.
    if (!file.map(path, kMaxParameterFileBytes, reason)) {
        error = "cannot open the parameter file: " + reason;
        return false;
    }
    return parseParameterFile(reinterpret_cast<const char *>(file.data()), file.size(), parameters, error);
}
