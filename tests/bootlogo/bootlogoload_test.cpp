// The boot-logo loader without a window: recognition details, the second
// attempt through the image library, and a script that hangs.
#include "bootlogo/bootlogoload.h"
#include "support/mpegfixture.h"
#include "support/fakeservices.h"
#include "support/testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace {

class FakeView : public BootLogoView
{
public:
    void clearPreview() override
    {
        logo.clear();
        ++resets;
    }
    void showInPreview(const QString &path) override
    {
        logo = path;
        shown << path;
    }
    QString currentLogo() const override { return logo; }
    QString bitRateText() const override { return bitRate; }
    void setBitRateText(const QString &text) override { bitRate = text; }

    QString logo;
    QStringList shown;
    int resets = 0;
    QString bitRate = QStringLiteral("10000000");
};

QByteArray bitmapBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

void put32(QByteArray &bytes, int offset, qint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((quint32(value) >> (8 * i)) & 0xFF);
}

void writeTool(const FakeServices &shell, const QString &name, const QByteArray &body)
{
    const QString path = shell.programFile(name);
    ASSERT_TRUE(testfiles::write(path, "#!/bin/sh\n" + body));
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
}

// The chain's converter keeps the fitted frame it was given; the rest does nothing.
void writeRecordingTools(const FakeServices &shell)
{
    writeTool(shell, "bmp2jpg", "cp \"$2\" \"$(dirname \"$0\")/seen.bmp\"\n");
    writeTool(shell, "djpeg", "exit 0\n");
    writeTool(shell, "mpeg2enc", "exit 0\n");
}

QStringList questions(const ScriptedPrompter &prompts)
{
    QStringList texts;
    for (const ScriptedPrompter::Prompt &p : prompts.prompts())
        if (p.kind == ScriptedPrompter::Kind::Question)
            texts << p.text;
    return texts;
}

QByteArray jpegBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

// Detail everywhere, so that every part of the file holds picture data.
QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            image.setPixel(x, y, state | 0xFF000000u);
        }
    return image;
}

// One white pixel; the last byte is the trailer.
QByteArray onePixelGif()
{
    return QByteArray::fromHex(
        "47494638396101000100800000ffffff00000021f90400000000002c00000000010001000002024401003b");
}

} // namespace

TEST(BootLogoRecognition, FirstBytesOnlyAndNothingBeyondTheEnd)
{
    QByteArray jpeg720(200, '\0');
    jpeg720[0] = char(0xFF);
    jpeg720[1] = char(0xD8);
    jpeg720.replace(158, 2, "\xFF\xC0");
    jpeg720.replace(163, 4, "\x02\x40\x02\xD0");
    QByteArray progressive = jpeg720;
    progressive[159] = char(0xC2);

    QByteArray topDown = bitmapBytes(720, 576);
    put32(topDown, 22, -576);
    QByteArray os2("BM", 2);
    os2 += QByteArray(12, '\0') + QByteArray("\x0C\x00\x00\x00\xD0\x02\x40\x02", 8);
    QByteArray wide = bitmapBytes(4, 4);
    put32(wide, 18, 70000);

    struct Case
    {
        const char *name;
        QByteArray head;
        PictureFormat kind;
        bool jpeg720;
        qint64 width, height;
    };
    const Case cases[] = {
        {"MPEG", QByteArray("\x00\x00\x01\xB3", 4), PictureFormat::Mpeg, false, 0, 0},
        {"MPEG cut short", QByteArray("\x00\x00\x01", 3), PictureFormat::Unknown, false, 0, 0},
        {"GIF", "GIF89a", PictureFormat::Gif, false, 0, 0},
        {"GI only", "GI", PictureFormat::Unknown, false, 0, 0},
        {"bitmap", bitmapBytes(64, 48), PictureFormat::Bitmap, false, 64, 48},
        {"top-down bitmap", topDown, PictureFormat::Bitmap, false, 720, 576},
        {"OS/2 bitmap", os2, PictureFormat::Bitmap, false, 720, 576},
        {"very wide bitmap", wide, PictureFormat::Bitmap, false, 70000, 4},
        {"bare BM", "BM", PictureFormat::Bitmap, false, 0, 0},
        {"JPEG 720x576", jpeg720, PictureFormat::Jpeg, true, 0, 0},
        {"progressive 720x576", progressive, PictureFormat::Jpeg, false, 0, 0},
        {"frame header cut off", jpeg720.left(165), PictureFormat::Jpeg, false, 0, 0},
        {"JFIF without SOI", QByteArray("\0\0\0\0\0\0JFIF", 10), PictureFormat::Jpeg, false, 0, 0},
        {"JFI at the end", QByteArray("\0\0\0\0\0\0JFI", 9), PictureFormat::Unknown, false, 0, 0},
        {"text", "hello world", PictureFormat::Unknown, false, 0, 0},
        {"PNG", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), PictureFormat::Png, false, 0, 0},
        {"PNG cut short", QByteArray("\x89PNG\r\n\x1a", 7), PictureFormat::Unknown, false, 0, 0},
        {"WebP", QByteArray("RIFF\x24\0\0\0WEBPVP8 ", 16), PictureFormat::Webp, false, 0, 0},
        {"RIFF wave", QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16), PictureFormat::Unknown, false, 0, 0},
        {"RIFF cut at WEB", QByteArray("RIFF\x24\0\0\0WEB", 11), PictureFormat::Unknown, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const BootLogoHead h = recogniseBootLogo(c.head);
        EXPECT_EQ(h.format, c.kind);
        EXPECT_EQ(h.jpeg720x576, c.jpeg720);
        if (c.kind == PictureFormat::Bitmap) {
            EXPECT_EQ(h.bitmapWidth, c.width);
            EXPECT_EQ(h.bitmapHeight, c.height);
        }
    }
}

// A format the picture-format table gives the boot-logo loader has its
// status and messages, and the failures of reading it; no other format has
// any.
TEST(BootLogoFormats, EveryFormatTheLoaderTakesHasItsTexts)
{
    for (const PictureFormatRow &row : pictureFormats()) {
        SCOPED_TRACE(row.name);
        const bool taken = row.takenBy & unsigned(PictureUse::BootLogo);
        const BootLogoFormatTexts *said = bootLogoFormatTexts(row.format);
        EXPECT_EQ(said != nullptr, taken);
        if (!said)
            continue;
        EXPECT_NE(said->status, 0);
        // An MPEG file is checked and shown, not read as a picture.
        if (row.kind == PictureKind::MpegStill)
            continue;
        for (const BootLogoFormatTexts::Said &named : {said->exactSize, said->otherSize}) {
            EXPECT_NE(named.message, 0);
            EXPECT_NE(named.failed, 0);
        }
    }
}

TEST(BootLogoLoader, SecondAttemptForABitmapQtRefuses)
{
    // 24 bits a pixel with colour masks: Qt's reader gives up, FreeImage
    // does not mind.
    const int width = 64, height = 48, row = width * 3;
    QByteArray odd("BM", 2);
    odd += QByteArray(12, '\0') + QByteArray(40 + 12, '\0') + QByteArray(row * height, char(0x80));
    put32(odd, 2, odd.size());
    put32(odd, 10, 14 + 40 + 12);
    put32(odd, 14, 40);
    put32(odd, 18, width);
    put32(odd, 22, height);
    odd[26] = 1;    // planes
    odd[28] = 24;   // bits a pixel
    put32(odd, 30, 3);   // BI_BITFIELDS
    put32(odd, 54, 0xFF0000);
    put32(odd, 58, 0x00FF00);
    put32(odd, 62, 0x0000FF);
    FakeServices shell;
    FakeView view;
    const QString file = shell.dir.filePath("odd.bmp");
    ASSERT_TRUE(testfiles::write(file, odd));
    QImageReader qt(file);
    ASSERT_TRUE(qt.read().isNull());

    EXPECT_EQ(BootLogoLoader(shell.bootLogo(), view).loadBootLogo(file), BootLogoLoad::EncodeFailed);   // no tools here

    const QStringList messages = shell.prompts.messages();
    ASSERT_GE(messages.size(), 2);
    EXPECT_EQ(messages[0], shell.catalogueText(10068).replace("%1", "64").replace("%2", "48"));
    EXPECT_TRUE(messages[1].startsWith(shell.catalogueText(10071).section("%1", 0, 0))) << messages[1].toStdString();
    // It got as far as the converter, so the picture was loaded.
    EXPECT_EQ(messages.value(2), shell.catalogueText(10122));
    EXPECT_FALSE(QFile::exists(shell.workFile("jpglogo.tmp")));
}

// PNG and WebP run the fitting chain with their own notice; what the
// converter gets is black where the picture is transparent (the box's frame
// is black), even where the transparent pixels carry white.
TEST(BootLogoLoader, PngAndWebpAreFittedOntoBlack)
{
    QImage half(40, 20, QImage::Format_ARGB32);
    half.fill(qRgba(255, 255, 255, 0));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            half.setPixel(x, y, qRgba(255, 255, 255, 255));
    struct Case { const char *name; const char *format; int notice; int status; };
    const Case cases[] = {{"half.png", "PNG", 10570, 10572}, {"half.webp", "WEBP", 10571, 10573}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeServices shell;
        FakeView view;
        // The converter keeps what it was given; the rest of the chain does nothing.
        writeTool(shell, "bmp2jpg", "cp \"$2\" \"$(dirname \"$0\")/seen.bmp\"\n");
        writeTool(shell, "djpeg", "exit 0\n");
        writeTool(shell, "mpeg2enc", "exit 0\n");
        const QString file = shell.dir.filePath(c.name);
        QImageWriter writer(file, c.format);
        writer.setQuality(100);
        ASSERT_TRUE(writer.write(half)) << writer.errorString().toStdString();

        BootLogoLoader(shell.bootLogo(), view).loadBootLogo(file);
        const QStringList messages = shell.prompts.messages();
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_EQ(messages[0], shell.catalogueText(c.notice).replace("%1", "40").replace("%2", "20"));
        EXPECT_TRUE(shell.statusTexts.contains(shell.catalogueText(c.status)));
        const QImage seen(shell.programFile("seen.bmp"));
        ASSERT_EQ(seen.size(), QSize(720, 576));
        EXPECT_EQ(seen.pixel(100, 300), qRgb(255, 255, 255));
        EXPECT_EQ(seen.pixel(600, 300), qRgb(0, 0, 0));
        EXPECT_EQ(view.logo, shell.workFile("fbtemp.tmp"));
    }
}

// A picture too large to decode is told so in the window's language, not
// with the reader's "Unable to read image data".
TEST(BootLogoLoader, APictureTooLargeToDecodeIsToldSo)
{
    FakeServices shell;
    FakeView view;
    const QString file = shell.dir.filePath("huge.png");
    ASSERT_TRUE(testfiles::write(file, QByteArray::fromHex(
        "89504e470d0a1a0a0000000d4948445200001f4000001f401006000000566171b70000000c49444154789c6360a00c00"
        "0000400001b7347cef0000000049454e44ae426082")));
    EXPECT_EQ(BootLogoLoader(shell.bootLogo(), view).loadBootLogo(file), BootLogoLoad::NotLoaded);
    EXPECT_EQ(shell.prompts.messages().value(1),
              shell.catalogueText(10574) + shell.catalogueText(10655).replace("%1", "8000").replace("%2", "8000"));
}

// Only a picture of another size than 720 x 576 is told it is resized.
TEST(BootLogoLoader, ExactPngAndWebpAreNotToldTheyAreResized)
{
    struct Case { const char *name; const char *format; int notice; };
    for (const Case &c : {Case{"exact.png", "PNG", 10646}, Case{"exact.webp", "WEBP", 10647}}) {
        SCOPED_TRACE(c.name);
        FakeServices shell;
        FakeView view;
        writeRecordingTools(shell);
        const QString file = shell.dir.filePath(c.name);
        QImage picture(720, 576, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        ASSERT_TRUE(picture.save(file, c.format));
        BootLogoLoader(shell.bootLogo(), view).loadBootLogo(file);
        EXPECT_EQ(shell.prompts.messages().value(0),
                  shell.catalogueText(c.notice).replace("%1", "720").replace("%2", "576"));
    }
}

TEST(BootLogoLoader, SecondAttemptMessagesForJpeg)
{
    // A JPEG that Qt cannot decode: start and JFIF header, then nothing.
    const QByteArray broken("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xFF\xD9", 22);
    struct Case
    {
        const char *name;
        ImageLibraryResult result;
        QByteArray copy;   // what the library writes
        QList<int> texts;  // after 10079
    };
    QByteArray goodJpeg;
    {
        QBuffer b(&goodJpeg);
        b.open(QIODevice::WriteOnly);
        QImage(32, 24, QImage::Format_RGB32).save(&b, "JPG");
    }
    const Case cases[] = {
        {"library cannot read it", ImageLibraryResult::NotLoaded, {}, {10080, 10081}},
        {"library cannot write it", ImageLibraryResult::NotWritten, {}, {10080, 10082}},
        {"its copy does not load", ImageLibraryResult::Written, "garbage", {10080, 10082}},
        {"its copy loads", ImageLibraryResult::Written, goodJpeg, {10080, 10122}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeServices shell;
        FakeView view;
        const QString file = shell.dir.filePath("broken.jpg");
        ASSERT_TRUE(testfiles::write(file, broken));
        BootLogoLoader loader(shell.bootLogo(), view);
        QString copyPath;
        loader.setReencode([&](const QString &path, ImageLibraryFormat format, const QString &jpegPath, QString *) {
            EXPECT_EQ(path, file);
            EXPECT_EQ(format, ImageLibraryFormat::Jpeg);
            copyPath = jpegPath;
            if (!c.copy.isNull())
                testfiles::write(jpegPath, c.copy);
            return c.result;
        });
        loader.loadBootLogo(file);

        const QStringList messages = shell.prompts.messages();
        ASSERT_GE(messages.size(), 1 + c.texts.size());
        EXPECT_EQ(messages[0], shell.catalogueText(10079));
        EXPECT_TRUE(messages[1].startsWith(shell.catalogueText(10080).section("%1", 0, 0)));
        EXPECT_FALSE(messages[1].contains("%1"));
        EXPECT_EQ(messages[2], shell.catalogueText(c.texts[1]));
        EXPECT_EQ(shell.prompts.prompts()[1].icon, PromptIcon::Error);
        EXPECT_EQ(copyPath, shell.workFile("jpglogo.tmp"));
        EXPECT_FALSE(QFile::exists(copyPath));
        EXPECT_EQ(shell.recent, QStringList{file});
        EXPECT_FALSE(shell.locked);
    }
}

TEST(BootLogoLoader, AScriptPastItsTimeLimitIsEndedWithItsToolsAndLeavesNothing)
{
    FakeServices shell;
    FakeView view;
    // A converter that hangs, with a child of its own.
    writeTool(shell, "bmp2jpg", "sleep 30 & echo $! > \"$0.child\"\ntouch tempjpeg.tmp\nwait\n");
    writeTool(shell, "djpeg", "sleep 30\n");
    writeTool(shell, "mpeg2enc", "exit 0\n");
    const QString picture = shell.dir.filePath("p.bmp");
    ASSERT_TRUE(testfiles::write(picture, bitmapBytes(64, 48)));
    BootLogoLoader loader(shell.bootLogo(), view);
    loader.setTimeLimit(700);

    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(loader.loadBootLogo(picture), BootLogoLoad::EncodeFailed);
    EXPECT_LT(timer.elapsed(), 10000);

    const QString stopped = shell.catalogueText(10520).arg(shell.catalogueText(10521).arg(0));
    const QStringList messages = shell.prompts.messages();
    ASSERT_EQ(messages.size(), 3);   // the notice, then both scripts
    EXPECT_EQ(messages[1], stopped);
    EXPECT_EQ(messages[2], stopped);
    bool ok = false;
    const int child = testfiles::read(shell.programFile("bmp2jpg.child")).trimmed().toInt(&ok);
    ASSERT_TRUE(ok);
    // Gone with its group (or only waiting to be reaped).
    const QString stat = QStringLiteral("/proc/%1/stat").arg(child);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 3000 && QFile::exists(stat)
           && testfiles::read(stat).split(' ').value(2) != "Z")
        QThread::msleep(20);
    EXPECT_TRUE(!QFile::exists(stat) || testfiles::read(stat).split(' ').value(2) == "Z");
    QStringList left = QDir(shell.dir.path()).entryList(QDir::Files);
    for (const char *kept : {"bmp2jpg", "djpeg", "mpeg2enc", "bmp2jpg.child", "p.bmp"})
        left.removeAll(kept);
    EXPECT_EQ(left, QStringList());
    EXPECT_EQ(view.logo, shell.workFile("fbtemp.tmp"));
    EXPECT_FALSE(shell.locked);
}

// Only a stream the box can show, or one that lacks only its end code (the
// upload offers to append it), is shown as it is. Another one whose first
// picture decodes whole is offered as a logo made from that picture (No
// shows it as before); a cut-off one is refused with the reason.
TEST(BootLogoLoader, MpegStreamsTheBoxCannotShowAreMadeIntoLogosOrRefused)
{
    const QByteArray logo = mpegfixture::encode(mpegfixture::colourAreas(720, 576));
    ASSERT_FALSE(logo.isEmpty());
    struct Case { const char *name; QByteArray bytes; bool convertible; bool ready; };
    const Case cases[] = {
        {"box-ready", logo, false, true},
        {"no end code", logo.left(logo.size() - 4), false, true},
        {"two pictures", logo + logo, true, false},
        {"cut off", logo.left(logo.size() / 2), false, false},
    };
    for (const Case &c : cases) {
        for (const bool yes : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (yes ? ", Yes" : ", No"));
            FakeServices shell;
            FakeView view;
            writeRecordingTools(shell);
            const QString file = shell.dir.filePath("logo.m1v");
            ASSERT_TRUE(testfiles::write(file, c.bytes));
            shell.prompts.answer(yes);   // make a logo of it?
            shell.prompts.answer(false); // no frame
            const BootLogoLoad result = BootLogoLoader(shell.bootLogo(), view).loadBootLogo(file);
            if (c.ready) {
                EXPECT_EQ(result, BootLogoLoad::Shown);
                EXPECT_EQ(view.logo, file);
                EXPECT_TRUE(shell.prompts.prompts().empty());
            } else if (!c.convertible) {
                EXPECT_EQ(result, BootLogoLoad::NotLoaded);
                EXPECT_EQ(view.logo, QString());
                ASSERT_EQ(shell.prompts.messages().size(), 1);
                EXPECT_TRUE(shell.prompts.messages()[0].startsWith(shell.catalogueText(10642).section("%1", 0, 0)));
                EXPECT_TRUE(shell.prompts.messages()[0].contains(shell.catalogueText(10640)));
                EXPECT_FALSE(QFile::exists(shell.programFile("seen.bmp")));
            } else if (!yes) {
                EXPECT_EQ(result, BootLogoLoad::Shown);
                EXPECT_EQ(view.logo, file);
                ASSERT_EQ(questions(shell.prompts).size(), 1);
                EXPECT_TRUE(questions(shell.prompts)[0].startsWith(shell.catalogueText(10641).section("%1", 0, 0)));
            } else {
                EXPECT_EQ(view.logo, shell.workFile("fbtemp.tmp"));
                const QImage seen(shell.programFile("seen.bmp"));
                ASSERT_EQ(seen.size(), QSize(720, 576));
                for (const QPoint p : {QPoint(100, 100), QPoint(600, 100), QPoint(600, 500), QPoint(600, 288)})
                    EXPECT_TRUE(mpegfixture::close(seen.pixel(p), mpegfixture::colourAt(720, 576, p.x(), p.y())))
                        << p.x() << "," << p.y();
            }
        }
    }
}

// A picture its decoder reports damaged (cut off, corrupt data), or whose
// file is shorter than its header says, never becomes a logo: it is refused
// with the reason, also at 720 x 576.
TEST(BootLogoLoader, DamagedPicturesAreRefusedWithTheReason)
{
    const QByteArray bigJpeg = jpegBytes(noise(1024, 768));
    const QByteArray exactJpeg = jpegBytes(noise(720, 576));
    const QByteArray bitmap = bitmapBytes(64, 48);
    const QByteArray gif = onePixelGif();
    struct Case { const char *name; QByteArray bytes; const char *reason; };
    const Case cases[] = {
        {"cut.jpg", bigJpeg.left(bigJpeg.size() / 3), "Premature end of JPEG file"},
        {"exact.jpg", exactJpeg.left(exactJpeg.size() / 3), "Premature end of JPEG file"},
        {"cut.bmp", bitmap.left(bitmap.size() * 2 / 3), "bitmap file cut off"},
        {"cut.gif", gif.left(gif.size() - 1), "GIF file cut off"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeServices shell;
        FakeView view;
        writeRecordingTools(shell);
        const QString file = shell.dir.filePath(c.name);
        ASSERT_TRUE(testfiles::write(file, c.bytes));
        EXPECT_EQ(BootLogoLoader(shell.bootLogo(), view).loadBootLogo(file), BootLogoLoad::NotLoaded);
        const QStringList messages = shell.prompts.messages();
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_TRUE(messages.last().startsWith(shell.catalogueText(10643).section("%1", 0, 0)));
        EXPECT_TRUE(messages.last().contains(c.reason)) << messages.last().toStdString();
        EXPECT_EQ(shell.prompts.prompts().back().icon, PromptIcon::Error);
        EXPECT_TRUE(questions(shell.prompts).isEmpty());
        EXPECT_EQ(view.logo, QString());
        EXPECT_FALSE(QFile::exists(shell.programFile("seen.bmp")));
    }
}

// The file is opened and read once: another file put in its place while
// the loader speaks of it (as a program that saves by renaming does) gets
// no say in the checks or the decoding.
TEST(BootLogoLoader, AFileReplacedDuringTheLoadIsLoadedAsItWasOpened)
{
    const QByteArray gif = onePixelGif();
    struct Case { const char *name; QByteArray bytes; };
    const Case cases[] = {
        {"logo.bmp", bitmapBytes(64, 48)},
        {"logo.gif", gif},
        {"logo.jpg", jpegBytes(noise(64, 48))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeServices shell;
        FakeView view;
        writeRecordingTools(shell);
        const QString file = shell.dir.filePath(c.name);
        const QString other = shell.dir.filePath("other");
        ASSERT_TRUE(testfiles::write(file, c.bytes));
        // Cut off, damaged and no picture at all, whichever way it is read.
        ASSERT_TRUE(testfiles::write(other, c.bytes.left(40)));
        int replaced = 0;
        shell.prompts.whileMessageShows = [&](const ScriptedPrompter::Prompt &) {
            if (replaced++ == 0) {
                ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()), 0);
            }
        };
        BootLogoLoader(shell.bootLogo(), view).loadBootLogo(file);
        EXPECT_EQ(replaced, 1);
        for (const ScriptedPrompter::Prompt &p : shell.prompts.prompts())
            EXPECT_NE(p.icon, PromptIcon::Error) << p.text.toStdString();
        EXPECT_TRUE(QFile::exists(shell.programFile("seen.bmp")));
        EXPECT_EQ(testfiles::read(file), c.bytes.left(40));
    }
}

// A JPEG of 720 x 576 goes to the encoder as it is: a frame question would
// be answered for nothing.
TEST(BootLogoLoader, AJpegOf720x576IsAskedNothing)
{
    FakeServices shell;
    FakeView view;
    writeRecordingTools(shell);
    const QString file = shell.dir.filePath("exact.jpg");
    ASSERT_TRUE(testfiles::write(file, jpegBytes(noise(720, 576))));
    shell.prompts.answer(true);
    shell.prompts.answer(QStringLiteral("50"));
    BootLogoLoader(shell.bootLogo(), view).loadBootLogo(file);
    EXPECT_EQ(shell.prompts.messages().value(0), shell.catalogueText(10075));
    EXPECT_TRUE(questions(shell.prompts).isEmpty());
}

// The damage check reads a picture through before it is loaded; a scan
// bomb or a picture too large to hold while decoding must be refused by
// its markers first, not decoded there.
TEST(BootLogoLoader, ADecodingBombIsRefusedBeforeTheDamageCheckReadsIt)
{
    FakeServices shell;
    FakeView view;
    writeRecordingTools(shell);
    const QString file = shell.dir.filePath(QStringLiteral("bomb.jpg"));
    ASSERT_TRUE(testfiles::write(file, testfiles::jpegScanBomb(QSize(2000, 2000), 100000)));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(BootLogoLoader(shell.bootLogo(), view).loadBootLogo(file), BootLogoLoad::NotLoaded);
    EXPECT_LT(clock.elapsed(), 5000);
    ASSERT_FALSE(shell.prompts.messages().isEmpty());
    EXPECT_TRUE(shell.prompts.messages().join(u'|').contains(QStringLiteral("scans")))
        << shell.prompts.messages().join(u'|').toStdString();
    EXPECT_EQ(view.logo, QString());
}
