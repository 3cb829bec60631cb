#pragma once

#include <string>
#include <vector>

// What the encoder takes from its parameter file: the text format of the
// MPEG Software Simulation Group's encoder, one value per line in a fixed
// order, of which an intra-only MPEG-1 encoder needs the first 22 lines.
struct EncoderParameters
{
    std::string sourcePattern;   // line 2, e.g. "logo%d"
    int inputFormat = 0;         // line 7; 2 = portable pixmap
    int frameCount = 0;          // line 8
    int firstFrame = 0;          // line 9
    std::string timeCode;        // line 10, hh:mm:ss:ff
    int mpeg1 = 0;               // line 13
    int width = 0;               // line 15
    int height = 0;              // line 16
    int aspectCode = 0;          // line 17
    int frameRateCode = 0;       // line 18
    double bitRate = 0.0;        // line 19, bit/s
    int vbvBufferSize = 0;       // line 20, units of 16 kbit
    int constrainedParameters = 0; // line 22

    // Frame rate of frameRateCode as a fraction.
    int frameRateNum() const;
    int frameRateDen() const;
    // Bytes one picture may take: bit rate / frame rate / 8.
    long long pictureBudget() const;
    // Time code of line 10 as a frame count.
    long long timeCodeFrames() const;
    // The source file of a frame: the pattern with the number, then ".ppm".
    std::string sourceFile(int frame) const;
};

// Limits of what the encoder accepts, beyond the stream's own field sizes:
// a boot logo is one picture, and a source name must stay a file name.
constexpr int kMaxFrames = 100;
constexpr int kMaxFieldWidth = 9;
constexpr size_t kMaxPatternLength = 255;
// Frames times pixels: every frame is searched for its best coding, so
// 100 frames of 4095 x 2800 ran for minutes. A hundred frames of the
// television picture, 720 x 576, stay within it.
constexpr long long kMaxWorkPixels = 100LL * 720 * 576;
// The encoder uses the first 22 lines, each far shorter than this.
constexpr size_t kMaxParameterFileBytes = 64 * 1024;

// Reads a parameter file (CR LF or LF line ends): a regular file only, and
// no more of it than kMaxParameterFileBytes. On failure returns false and
// sets error to a message naming the line.
bool readParameterFile(const std::string &path, EncoderParameters &parameters, std::string &error);
// The same for the bytes themselves, checked in full: every number in its
// range, the source-name pattern safe to format.
bool parseParameterFile(const char *data, size_t size, EncoderParameters &parameters, std::string &error);
