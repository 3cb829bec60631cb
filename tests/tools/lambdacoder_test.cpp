// Our own MPEG-1 intra coder against two decoders that share no code with
// it or with each other: every quantiser, pictures that reach every code
// (long runs, escapes, levels past 127, DC jumps), and the budget.
#include "tools/mpeg2enc/lambdacoder.h"
#include "support/mpeg1check.h"
#include "support/testpictures.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// A picture in three planes made by a function of plane and position.
using Planes = YuvPicture;

using Sample = std::function<int(int plane, int x, int y)>;

Planes make(int width, int height, const Sample &sample)
{
    Planes p(width, height);
    for (int i = 0; i < 3; ++i) {
        const int w = i ? (width + 1) / 2 : width;
        const int h = i ? (height + 1) / 2 : height;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p.plane[i][size_t(y) * size_t(w) + size_t(x)] = uint8_t(std::clamp(sample(i, x, y), 0, 255));
    }
    return p;
}

Planes noise(int width, int height)
{
    std::mt19937 random(37);
    return make(width, height, [&](int, int, int) { return int(random() % 256); });
}

// The test logo (gradients, shapes, text) in studio-range BT.601, chroma
// from the top-left pixel of each pair.
Planes photo(int width, int height)
{
    const QImage rgb = testpictures::logo().scaled(width, height).convertToFormat(QImage::Format_RGB888);
    return make(width, height, [&](int plane, int x, int y) {
        const QRgb c = plane ? rgb.pixel(2 * x, 2 * y) : rgb.pixel(x, y);
        const double r = qRed(c), g = qGreen(c), b = qBlue(c);
        const double value = plane == 0 ? 16 + 0.257 * r + 0.504 * g + 0.098 * b
            : plane == 1              ? 128 - 0.148 * r - 0.291 * g + 0.439 * b
                                      : 128 + 0.439 * r - 0.368 * g - 0.071 * b;
        return int(std::lround(value));
    });
}

struct Case
{
    const char *name;
    Planes picture;
};

std::vector<Case> pictures()
{
    std::vector<Case> cases;
    cases.push_back({"flat", make(176, 144, [](int plane, int, int) { return plane == 0 ? 100 : plane == 1 ? 90 : 160; })});
    cases.push_back({"noise", noise(176, 144)});
    // Black and white squares not aligned with the blocks: the largest
    // levels.
    cases.push_back({"edges", make(176, 144, [](int plane, int x, int y) {
                         return ((x / 5 + y / 7 + plane) % 2) ? 235 : 16;
                     })});
    cases.push_back({"gradients", make(176, 144, [](int plane, int x, int y) {
                         return plane == 0 ? (x + 2 * y) * 255 / 464 : plane == 1 ? x * 3 : 255 - y * 3;
                     })});
    cases.push_back({"photo", photo(352, 288)});
    return cases;
}

QByteArray streamOf(const CodedPicture &picture)
{
    const std::vector<uint8_t> bytes = picture.stream();
    QByteArray stream(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    return stream + QByteArray::fromHex("000001B7");
}

double squaredError(const QImage &decoded, const std::vector<uint8_t> &source, int width, int height)
{
    double sum = 0;
    for (int y = 0; y < height; ++y) {
        const uchar *line = decoded.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            const double d = double(line[x]) - source[size_t(y) * size_t(width) + size_t(x)];
            sum += d * d;
        }
    }
    return sum;
}

// Both decoders read the stream to the same planes (within the rounding
// their inverse DCTs may differ by), and what they show differs from the
// source by the error the coder counted on: a wrong code or field would
// throw the decoders off the bits and far above it.
void expectDecodedAsCoded(const Case &c, const CodedPicture &coded, const std::string &label)
{
    const QByteArray stream = streamOf(coded);
    const mpeg1check::Picture first = mpeg1check::decode(stream);
    const mpeg1check::Picture second = mpeg1check::decodeWithLibmpeg2(stream);
    ASSERT_FALSE(first.luma.isNull()) << label << ": libavcodec decodes nothing";
    ASSERT_FALSE(second.luma.isNull()) << label << ": libmpeg2 decodes nothing";
    const QImage *planes[2][3] = {{&first.luma, &first.cb, &first.cr}, {&second.luma, &second.cb, &second.cr}};
    const Planes &p = c.picture;
    double error = 0;
    for (int i = 0; i < 3; ++i) {
        const int difference = mpeg1check::largestDifference(*planes[0][i], *planes[1][i]);
        EXPECT_TRUE(difference >= 0 && difference <= 2) << label << ": plane " << i << " differs by " << difference;
        error += squaredError(*planes[0][i], p.plane[i], i ? (p.width + 1) / 2 : p.width,
                              i ? (p.height + 1) / 2 : p.height);
    }
    // The decoders round to whole samples, and clip to 0 to 255 what rings
    // past full swing, which only takes error away.
    const double samples = p.width * p.height * 1.5;
    EXPECT_LE(error, 1.05 * coded.distortion() + 0.5 * samples) << label;
    EXPECT_GE(error + 0.5 * samples, 0.5 * coded.distortion()) << label;
}

TEST(LambdaCoder, everyQuantiserDecodesAsCodedInBothDecoders)
{
    for (const Case &c : pictures()) {
        const LambdaCoder coder(c.picture.view());
        for (int q = 1; q <= 31; ++q) {
            const CodedPicture coded = coder.codeAtQuantiser(q);
            const std::string label = std::string(c.name) + " at quantiser " + std::to_string(q);
            expectDecodedAsCoded(c, coded, label);
            const QList<mpeg1check::Slice> slices = mpeg1check::slices(streamOf(coded));
            ASSERT_EQ(slices.size(), coder.macroblockRows()) << label;
            for (int r = 0; r < slices.size(); ++r) {
                EXPECT_EQ(slices[r].code, r + 1) << label;
                EXPECT_EQ(slices[r].quantiser, q) << label;
            }
        }
    }
}

// Quantisers chosen per macroblock: a picture half flat, half noise, whose
// rows each want two.
TEST(LambdaCoder, quantiserChangesWithinARowDecodeAsCoded)
{
    const Planes halves = make(176, 144, [](int plane, int x, int y) {
        const int limit = plane ? 44 : 88;
        return x < limit ? 120 : int((x * 7919 + y * 104729 + plane * 31) % 256);
    });
    const Case c{"halves", halves};
    const LambdaCoder coder(c.picture.view());
    for (double lambda : {1.0, 30.0, 300.0, 3000.0})
        expectDecodedAsCoded(c, coder.codeAtLambda(lambda), "halves at lambda " + std::to_string(lambda));
}

TEST(LambdaCoder, aPictureNeverExceedsItsBudgetAndFillsIt)
{
    const Case c{"photo", photo(352, 288)};
    const LambdaCoder coder(c.picture.view());
    const size_t dcAlone = coder.codeAtLambda(1e9).bytes();
    const size_t finest = coder.codeAtQuantiser(1).bytes();
    for (double budget : {1500.0, 4000.0, 9000.0, 20000.0, 60000.0, 400000.0}) {
        const CodedPicture coded = coder.codeWithin(budget);
        const std::string label = "budget " + std::to_string(int(budget));
        if (double(dcAlone) > budget) {
            EXPECT_LE(coded.bytes(), dcAlone) << label << ": the smallest there is";
            continue;
        }
        EXPECT_LE(double(coded.bytes()), budget) << label;
        if (budget < double(finest)) {
            EXPECT_GT(double(coded.bytes()), budget * 0.99) << label << ": the budget filled";
        }
        expectDecodedAsCoded(c, coded, label);
    }
}

} // namespace
