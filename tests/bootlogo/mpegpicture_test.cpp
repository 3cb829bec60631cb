#include "bootlogo/mpegpicture.h"

#include "mpegfixture.h"
#include "support/testfiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mpegfixture;

TEST(DecodeFirstPicture, GivesTheEncodedSizeAndColours)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Text that a subtitle reader claims keeps the format probe from
    // finding the video behind it; it is then read as bare video.
    const QByteArray subtitle("1\n00:00:01,000 --> 00:00:02,000\nhello\n\n");
    // The box's own logo, a working file without extension, a smaller
    // picture, a stream the probe does not recognise.
    struct Case { QString name; int width; int height; QByteArray prefix; };
    const Case cases[] = {
        {"logo.m1v", 720, 576, {}}, {"fbtemp.tmp", 720, 576, {}}, {"small.m1v", 176, 144, {}},
        {"prefixed.m1v", 352, 288, subtitle},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(c.name);
        const QByteArray stream = encode(colourAreas(c.width, c.height));
        ASSERT_TRUE(stream.startsWith(QByteArray("\x00\x00\x01\xb3", 4)));
        ASSERT_TRUE(testfiles::write(path, c.prefix + stream));

        const QImage picture = decodeFirstPicture(path);
        ASSERT_EQ(picture.size(), QSize(c.width, c.height)) << c.name.toStdString();
        const QPoint samples[] = {
            {c.width / 4, c.height / 4},         // red
            {c.width * 3 / 4, c.height / 4},     // green
            {c.width * 3 / 4, c.height / 2},     // white
            {c.width * 3 / 4, c.height * 7 / 8}, // blue
            {8, c.height - 8},
        };
        for (const QPoint &p : samples) {
            const QRgb want = colourAt(c.width, c.height, p.x(), p.y());
            EXPECT_TRUE(close(picture.pixel(p), want))
                << c.name.toStdString() << " at " << p.x() << "," << p.y() << ": "
                << std::hex << picture.pixel(p) << " for " << want;
        }
    }
}

TEST(DecodeFirstPicture, AnythingButAStreamGivesNoPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray stream = encode(colourAreas(352, 288));
    const QByteArray garbage = QByteArray("this is not a boot logo\n").repeated(400);
    // Sequence header only: the picture itself is cut off.
    const QByteArray headerOnly = stream.left(stream.indexOf(QByteArray("\x00\x00\x01\x00", 4)));
    ASSERT_FALSE(headerOnly.isEmpty());
    struct Case { const char *name; QByteArray bytes; };
    const Case cases[] = {
        {"empty.m1v", QByteArray()},
        {"garbage.m1v", garbage},
        {"header-only.m1v", headerOnly},
        {"zeros.tmp", QByteArray(4096, '\0')},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(testfiles::write(path, c.bytes));
        EXPECT_TRUE(decodeFirstPicture(path).isNull()) << c.name;
        EXPECT_FALSE(heldOpen(path)) << c.name;
    }
    EXPECT_TRUE(decodeFirstPicture(dir.filePath("missing.m1v")).isNull());
    EXPECT_TRUE(decodeFirstPicture(dir.path()).isNull()) << "a folder";
    EXPECT_TRUE(decodeFirstPicture(QString()).isNull());
}
