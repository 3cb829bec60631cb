/*
 * Tests classifyFile, which sends a file to the boot-logo or the LCD target based on its first
 * bytes, and the RecentFiles list and its captions. A complete signature, however short the file,
 * gives BootLogo. A cut-short or mismatched signature, and plain zeros, give Lcd.
 */
#include "app/fileopen.h"
#include "app/recentfiles.h"

#include <gtest/gtest.h>

// The dispatcher reads this much; a WebP is known only at its 12th byte.
static_assert(ClassifyFileHeadBytes >= 12);

TEST(FileClassify, SignaturesAndShortFiles)
{
    struct Case { QByteArray bytes; OpenTarget target; };
    const Case cases[] = {
        {QByteArray("\x00\x00\x01\xB3", 4), OpenTarget::BootLogo},
        {QByteArray("\x00\x00\x01\xB3", 4) + QByteArray(7676, '\xFF'), OpenTarget::BootLogo},
        {QByteArray("\x00\x00\x01\xBA", 4), OpenTarget::Lcd},
        {"GIF89a", OpenTarget::BootLogo},
        {"GI", OpenTarget::Lcd},
        {"BM", OpenTarget::BootLogo},
        {QByteArray("\xFF\xD8\xFF\xE0\x00\x10" "JFIF", 10), OpenTarget::BootLogo},
        {QByteArray("\xFF\xD8\xFF\xE1\x00\x10" "Exif", 10), OpenTarget::BootLogo},
        {QByteArray("\xFF\xD8", 2), OpenTarget::BootLogo},
        {QByteArray("\xFF", 1), OpenTarget::Lcd},
        {"xxxxxxJFIF", OpenTarget::BootLogo},
        {"xxxxxxJFI", OpenTarget::Lcd},
        {QByteArray(7680, '\0'), OpenTarget::Lcd},
        {QByteArray(8, '\0'), OpenTarget::Lcd},
        // Today's pictures, after the older tests.
        {QByteArray("\x89PNG\r\n\x1a\n", 8), OpenTarget::BootLogo},
        {QByteArray("\x89PNG\r\n\x1a", 7), OpenTarget::Lcd},          // signature cut short
        {QByteArray("\x89PNG\r\n\x1a\x0d", 8), OpenTarget::Lcd},      // last byte wrong
        {QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16), OpenTarget::BootLogo},
        {QByteArray("RIFF\x10\0\0\0WEBP", 12), OpenTarget::BootLogo},
        {QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16), OpenTarget::Lcd}, // RIFF, not WebP
        {QByteArray("RIFF\x10\0\0\0WEB", 11), OpenTarget::Lcd},
    };
    // Only the first ten bytes are shown in hex when a case fails, which is enough to tell the
    // cases apart.
    for (const Case &c : cases)
        EXPECT_EQ(classifyFile(c.bytes), c.target) << c.bytes.left(10).toHex().constData();
}

TEST(RecentFiles, AddShiftsNewestFirstAndKeepsDuplicates)
{
    RecentFiles list;
    // Adding D, C, B, A leaves A, B, C, D; adding C again shifts the rest down to give C, A, B, C,
    // and the older C is kept.
    for (const char *p : {"D", "C", "B", "A"})
        list.add(p);
    list.add("C");
    EXPECT_EQ(list.slot(1), "C");
    EXPECT_EQ(list.slot(2), "A");
    EXPECT_EQ(list.slot(3), "B");
    EXPECT_EQ(list.slot(4), "C");
}

TEST(RecentFiles, CaptionsLongerThanFiftyAreShortened)
{
    const QString fifty = QString(25, 'a') + QString(25, 'b');
    const QString fiftyOne = QString(22, 'x') + QString(7, 'm') + QString(22, 'y');
    EXPECT_EQ(RecentFiles::caption(fifty), fifty);
    // Fifty-one characters exceed the limit: the first 22 and the last 22 remain, with "..."
    // between them, for 47 in all; exactly fifty is left as it is.
    EXPECT_EQ(RecentFiles::caption(fiftyOne), QString(22, 'x') + "..." + QString(22, 'y'));
    EXPECT_EQ(RecentFiles::caption(fiftyOne).size(), 47);
    EXPECT_EQ(RecentFiles::caption(QString()), QString());
}
