#include "base/logoresize.h"
#include "lcd/lcdlogo.h"
#include "box/backupstore.h"
#include "base/catalogue.h"
#include "support/processrun.h"
#include "support/testfiles.h"
#include "support/mpeg1check.h"

#include <QLinearGradient>
#include <QPainter>

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QThread>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

using Outcome = testprocess::Run;

const QString MarluneProgram = QStringLiteral(MARLUNE_PROGRAM_DIR "/Marlune");

Outcome marlune(const QStringList &arguments)
{
    return testprocess::run(MarluneProgram, testprocess::headless(arguments));
}

// Streams from another encoder than ours; true when ffmpeg made one.
bool ffmpeg(const QStringList &arguments)
{
    return testprocess::run(QStringLiteral("ffmpeg"), {arguments}).exitCode == 0;
}

// ffmpeg's raw video streams end without the sequence end code. A fixture
// meant to show another flaw gets it, so that flaw is its only one.
bool appendEndCode(const QString &path)
{
    const QByteArray stream = testfiles::read(path);
    return !stream.isEmpty() && testfiles::write(path, stream + QByteArray("\x00\x00\x01\xB7", 4));
}

// A wide picture with detail: gradients and shapes, 1920 x 1080.
QImage widePicture()
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 1920, 1080);
    g.setColorAt(0, QColor(20, 40, 160));
    g.setColorAt(1, QColor(230, 200, 40));
    p.fillRect(image.rect(), g);
    p.setBrush(QColor(200, 30, 30));
    p.drawEllipse(QRect(600, 200, 700, 700));
    p.fillRect(QRect(100, 100, 300, 880), QColor(250, 250, 250));
    return image;
}

} // namespace

TEST(CommandLine, LcdConvertsToRawOrBitmapByTheOutputName)
{
    QTemporaryDir dir;
    QImage picture(240, 64, QImage::Format_RGB32);
    picture.fill(Qt::black);
    ASSERT_TRUE(picture.save(dir.filePath("in.bmp"), "BMP"));

    const Outcome toRaw = marlune({"--lcd", dir.filePath("in.bmp"), dir.filePath("out")});
    EXPECT_EQ(toRaw.exitCode, 0) << toRaw;
    EXPECT_EQ(testfiles::read(dir.filePath("out")), QByteArray(7680, '\0'));
    const QString expected = catalogueText(10111, 0).replace("%1", "240").replace("%2", "64") + "\r\n" + catalogueText(10112, 0);
    EXPECT_EQ(toRaw.err.trimmed(), expected);

    const Outcome toBmp = marlune({"--lcd", dir.filePath("out"), dir.filePath("back.BMP")});
    EXPECT_EQ(toBmp.exitCode, 0);
    EXPECT_TRUE(toBmp.err.isEmpty());
    EXPECT_EQ(QImage(dir.filePath("back.BMP")).size(), QSize(120, 64));
}

TEST(CommandLine, LcdDithersAPictureOfShadesWhenAsked)
{
    QTemporaryDir dir;
    QImage grey(120, 64, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    grey.setPixel(0, 0, qRgb(100, 100, 100));
    grey.setPixel(1, 0, qRgb(150, 150, 150)); // three colours: a picture of shades
    ASSERT_TRUE(grey.save(dir.filePath("grey.bmp"), "BMP"));
    const Outcome plain = marlune({"--lcd", dir.filePath("grey.bmp"), dir.filePath("plain")});
    const Outcome dithered = marlune({"--lcd", "--dither", dir.filePath("grey.bmp"), dir.filePath("dithered")});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(dithered.exitCode, 0) << dithered;
    EXPECT_FALSE(dithered.err.contains(catalogueText(10648, 0)));
    EXPECT_EQ(testfiles::read(dir.filePath("plain")).count(char(0)), 0);
    EXPECT_NEAR(testfiles::read(dir.filePath("dithered")).count(char(0)), 7680 / 2, 400);
    EXPECT_EQ(marlune({"--lcd", "in", "--dither"}).exitCode, 2);
}

TEST(CommandLine, UnloadableInputExitsWithOne)
{
    QTemporaryDir dir;
    const Outcome run = marlune({"--lcd", dir.filePath("missing"), dir.filePath("out")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.trimmed(), catalogueText(10063, 0));
    EXPECT_FALSE(QFile::exists(dir.filePath("out")));
}

TEST(CommandLine, HelpVersionAndUsageErrors)
{
    const Outcome help = marlune({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: Marlune [FILE]\n  or:  Marlune --lcd INPUT OUTPUT")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("--bootlogo INPUT OUTPUT [--bitrate N] [--frame N] [--bars]"));
    // The RAW logo's size, as the logo has it.
    const QString rawBytes = QString::number(LcdLogo::Width * LcdLogo::Height);
    EXPECT_TRUE(help.out.contains(rawBytes + "-byte RAW file")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("logo-lcd must be " + rawBytes + " bytes")) << help.out.toStdString();
    // An installed copy is started by the command "marlune".
    QTemporaryDir installed;
    ASSERT_TRUE(QFile::copy(MarluneProgram, installed.filePath("Marlune")));
    ASSERT_TRUE(testfiles::write(installed.filePath("marlune.installed"), ""));
    const Outcome installedHelp = testprocess::run(installed.filePath("Marlune"), testprocess::headless({"--help"}));
    EXPECT_TRUE(installedHelp.out.startsWith("Usage: marlune [FILE]\n  or:  marlune --lcd INPUT OUTPUT"))
        << installedHelp.out.toStdString();
    const Outcome version = marlune({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.trimmed(), "Marlune 1.0.0");
    const Outcome missing = marlune({"--lcd", "only-one"});
    EXPECT_EQ(missing.exitCode, 2);
    for (const QStringList &wrong : {QStringList{"--bootlogo", "in"}, QStringList{"--bootlogo", "a", "b", "--frame"},
                                     QStringList{"--bootlogo", "a", "b", "--colour", "red"},
                                     QStringList{"--bootlogo", "a", "b", "--frame", "wide"},
                                     QStringList{"--bootlogo", "a", "b", "--bitrate", "abc"}})
        EXPECT_EQ(marlune(wrong).exitCode, 2) << wrong.join(' ').toStdString();
}

// A file the box keeps is one row of the box files' table; the help and
// the shell completion, written by hand, must name it too.
TEST(CommandLine, HelpAndCompletionNameEveryBoxFile)
{
    const Outcome help = marlune({"--help"});
    QFile completion(QStringLiteral(MARLUNE_SOURCE_DIR "/app/desktop/completion/marlune"));
    ASSERT_TRUE(completion.open(QIODevice::ReadOnly));
    const QString completes = QString::fromUtf8(completion.readAll());
    for (const BoxFile &file : boxFiles()) {
        const QString name = QString::fromLatin1(file.name);
        EXPECT_TRUE(help.out.contains(name)) << file.name;
        EXPECT_TRUE(completes.contains(name)) << file.name;
    }
}

TEST(CommandLine, BootLogoFromAWidePictureThroughTheRealTools)
{
    QTemporaryDir dir;
    const QImage source = widePicture();
    ASSERT_TRUE(source.save(dir.filePath("wide.jpg"), "JPG", 95));

    // Two runs at once never meet in their working files.
    testprocess::Running first(MarluneProgram, testprocess::headless({"--bootlogo", dir.filePath("wide.jpg"),
                                                                      dir.filePath("bars.m1v"), "--bars"}));
    testprocess::Running second(MarluneProgram,
                                testprocess::headless({"--bootlogo", dir.filePath("wide.jpg"), dir.filePath("framed.m1v"),
                                                       "--frame", "20", "--bitrate", "1000"}));
    const Outcome bars = first.finish();
    const Outcome framed = second.finish();
    ASSERT_EQ(bars.exitCode, 0) << bars;
    ASSERT_EQ(framed.exitCode, 0) << framed;
    EXPECT_EQ(bars.err.trimmed(), catalogueText(10079, 0));

    const QImage decodedSource(dir.filePath("wide.jpg"));
    struct Case
    {
        const char *file;
        LogoBorder border;
        LogoPlacement placement;
        double minPsnr;
    };
    for (const Case &c : {Case{"bars.m1v", {}, LogoPlacement::BarsTopBottom, 30.0},
                          Case{"framed.m1v", {20, 15}, LogoPlacement::Fill, 26.0}}) {
        SCOPED_TRACE(c.file);
        const QByteArray stream = testfiles::read(dir.filePath(c.file));
        mpeg1check::SequenceHeader h;
        ASSERT_TRUE(mpeg1check::sequenceHeader(stream, h));
        EXPECT_EQ(QSize(h.width, h.height), QSize(720, 576));
        const mpeg1check::Picture decoded = mpeg1check::decode(stream);
        ASSERT_FALSE(decoded.rgb.isNull());
        // The box's kind of decoder reads it too.
        EXPECT_FALSE(mpeg1check::decodeWithLibmpeg2(stream).luma.isNull());
        const QImage fitted =
            paintLogoFrame(decodedSource, logoPlacementRect(decodedSource.size(), c.border, c.placement))
                .convertToFormat(QImage::Format_RGB888);
        EXPECT_GT(mpeg1check::psnr(fitted, decoded.rgb), c.minPsnr);
    }
    // The lower bit rate was held to its limit: the framed logo costs less.
    EXPECT_LT(testfiles::read(dir.filePath("framed.m1v")).size(), testfiles::read(dir.filePath("bars.m1v")).size());

    // An MPEG-1 input is copied unchanged.
    const Outcome copy = marlune({"--bootlogo", dir.filePath("bars.m1v"), dir.filePath("copy")});
    EXPECT_EQ(copy.exitCode, 0);
    EXPECT_EQ(testfiles::read(dir.filePath("copy")), testfiles::read(dir.filePath("bars.m1v")));
}

// A stream the box cannot show becomes a box-ready logo from its first
// picture, and the command says so; a cut-off one is refused with the reason.
TEST(CommandLine, BootLogoOfAStreamTheBoxCannotShow)
{
    QTemporaryDir dir;
    auto stream = [&](const char *name, const char *codec, int frames) {
        return ffmpeg({"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-frames:v",
                       QString::number(frames), "-q:v", "2", "-c:v", codec, "-f", codec, dir.filePath(name)});
    };
    ASSERT_TRUE(stream("mpeg2.m2v", "mpeg2video", 1));
    ASSERT_TRUE(stream("ten.m1v", "mpeg1video", 10));
    ASSERT_TRUE(stream("one.m1v", "mpeg1video", 1));
    ASSERT_TRUE(appendEndCode(dir.filePath("mpeg2.m2v")));
    ASSERT_TRUE(appendEndCode(dir.filePath("ten.m1v")));
    ASSERT_TRUE(testfiles::write(dir.filePath("cut.m1v"), testfiles::read(dir.filePath("one.m1v")).left(3000)));
    const QString converted = catalogueText(10644, 0).section("%1", 0, 0);

    for (const char *input : {"mpeg2.m2v", "ten.m1v"}) {
        SCOPED_TRACE(input);
        const Outcome run = marlune({"--bootlogo", dir.filePath(input), dir.filePath("out.m1v")});
        EXPECT_EQ(run.exitCode, 0) << run;
        EXPECT_TRUE(run.err.contains(converted)) << run.err.toStdString();
        const Outcome check = marlune({"--check-bootlogo", dir.filePath("out.m1v")});
        EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
        EXPECT_TRUE(check.out.contains("MPEG-1 video, 720x576, 1 picture")) << check.out.toStdString();
        EXPECT_NE(testfiles::read(dir.filePath("out.m1v")), testfiles::read(dir.filePath(input)));
        QFile::remove(dir.filePath("out.m1v"));
    }
    const Outcome cut = marlune({"--bootlogo", dir.filePath("cut.m1v"), dir.filePath("out.m1v")});
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_TRUE(cut.err.contains(catalogueText(10642, 0).section("%1", 0, 0))) << cut.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("out.m1v")));
}

// ffmpeg's raw MPEG-1 output lacks only the end code: its picture is whole,
// so the logo is that stream with the four bytes appended, not a new
// encoding. A stream cut inside its picture is still refused as cut off.
TEST(CommandLine, BootLogoOfAnFfmpegStreamGainsOnlyTheEndCode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(ffmpeg({"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-frames:v", "1",
                        "-c:v", "mpeg1video", "-f", "mpeg1video", dir.filePath("ff.m1v")}));
    const QByteArray stream = testfiles::read(dir.filePath("ff.m1v"));
    ASSERT_FALSE(stream.endsWith(QByteArray("\x00\x00\x01\xB7", 4)));
    ASSERT_TRUE(testfiles::write(dir.filePath("cut.m1v"), stream.left(stream.size() * 2 / 3)));

    const Outcome run = marlune({"--bootlogo", dir.filePath("ff.m1v"), dir.filePath("out.m1v"), "--frame", "10"});
    EXPECT_EQ(run.exitCode, 0) << run;
    EXPECT_EQ(testfiles::read(dir.filePath("out.m1v")), stream + QByteArray("\x00\x00\x01\xB7", 4));
    EXPECT_TRUE(run.err.contains(catalogueText(10658, 0))) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(catalogueText(10644, 0).section("%1", 0, 0)));
    EXPECT_TRUE(run.err.contains("--frame and --bars do not apply")) << run.err.toStdString();
    EXPECT_EQ(marlune({"--check-bootlogo", dir.filePath("out.m1v")}).exitCode, 0);

    const Outcome cut = marlune({"--bootlogo", dir.filePath("cut.m1v"), dir.filePath("cut-out.m1v")});
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_TRUE(cut.err.contains(catalogueText(10642, 0).section("%1", 0, 0))) << cut.err.toStdString();
    EXPECT_TRUE(cut.err.contains(catalogueText(10640, 0))) << cut.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("cut-out.m1v")));
    const Outcome check = marlune({"--check-bootlogo", dir.filePath("cut.m1v")});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_TRUE(check.out.contains("not box-ready (the picture is incomplete")) << check.out.toStdString();
}

// The same pixels make the same boot logo whatever the file format: PNG,
// bitmap and lossless WebP written by ImageMagick from one photo-like
// picture larger than the frame.
TEST(CommandLine, BootLogoIsTheSameFromPngBitmapAndWebp)
{
    QTemporaryDir dir;
    const auto convert = [](const QStringList &arguments) {
        return testprocess::run(QStringLiteral("convert"), {arguments}).exitCode == 0;
    };
    ASSERT_TRUE(convert({"-seed", "7", "-size", "800x600", "plasma:fractal", "-blur", "0x1", "-depth", "8",
                         dir.filePath("photo.ppm")}));
    ASSERT_TRUE(convert({dir.filePath("photo.ppm"), "PNG24:" + dir.filePath("photo.png")}));
    ASSERT_TRUE(convert({dir.filePath("photo.ppm"), "-type", "TrueColor", "BMP3:" + dir.filePath("photo.bmp")}));
    ASSERT_TRUE(convert({dir.filePath("photo.ppm"), "-define", "webp:lossless=true", dir.filePath("photo.webp")}));

    QByteArray first;
    for (const char *format : {"bmp", "png", "webp"}) {
        SCOPED_TRACE(format);
        const QString output = dir.filePath(QStringLiteral("logo-%1.m1v").arg(format));
        const Outcome run = marlune({"--bootlogo", dir.filePath(QStringLiteral("photo.") + format), output});
        ASSERT_EQ(run.exitCode, 0) << run;
        const QByteArray logo = testfiles::read(output);
        ASSERT_FALSE(logo.isEmpty());
        if (first.isEmpty())
            first = logo;
        EXPECT_EQ(logo, first);
    }
}

// A phone's photo stored sideways with Exif orientation 6 becomes an
// upright LCD logo and boot logo, as every viewer shows it: the stored
// left quarter is black, so upright the top quarter is.
TEST(CommandLine, PhonePhotosComeOutUpright)
{
    QTemporaryDir dir;
    QImage stored(320, 160, QImage::Format_RGB32);
    stored.fill(Qt::white);
    QPainter(&stored).fillRect(QRect(0, 0, 80, 160), Qt::black);
    ASSERT_TRUE(testfiles::writeExifJpeg(dir.filePath("phone.jpg"), stored, "right-top"));

    const Outcome lcd = marlune({"--lcd", dir.filePath("phone.jpg"), dir.filePath("logo-lcd")});
    ASSERT_EQ(lcd.exitCode, 0) << lcd;
    const QByteArray raw = testfiles::read(dir.filePath("logo-lcd"));
    ASSERT_EQ(raw.size(), 7680);
    const auto lcdPixel = [&](int x, int y) { return raw.at(120 * y + x) == 0 ? "black" : "white"; };
    EXPECT_STREQ(lcdPixel(60, 4), "black");
    EXPECT_STREQ(lcdPixel(4, 40), "white");
    EXPECT_STREQ(lcdPixel(60, 40), "white");

    const Outcome boot = marlune({"--bootlogo", dir.filePath("phone.jpg"), dir.filePath("logo.m1v")});
    ASSERT_EQ(boot.exitCode, 0) << boot;
    // Upright it is a portrait; without --bars it fills the frame.
    const mpeg1check::Picture decoded = mpeg1check::decode(testfiles::read(dir.filePath("logo.m1v")));
    ASSERT_EQ(decoded.rgb.size(), QSize(720, 576));
    EXPECT_LT(qGray(decoded.rgb.pixel(360, 60)), 40);
    EXPECT_GT(qGray(decoded.rgb.pixel(60, 400)), 215);
    EXPECT_GT(qGray(decoded.rgb.pixel(360, 400)), 215);
}

// A 720 x 576 JPEG reaches the encoder as it is: --frame and --bars have
// nothing to act on, and the command says so instead of ignoring them.
TEST(CommandLine, FittingOptionsOnAnInputUsedAsItIsAreWarnedAbout)
{
    QTemporaryDir dir;
    ASSERT_TRUE(widePicture().scaled(720, 576).save(dir.filePath("exact.jpg"), "JPG", 90));
    const Outcome run = marlune({"--bootlogo", dir.filePath("exact.jpg"), dir.filePath("out.m1v"), "--frame", "50"});
    EXPECT_EQ(run.exitCode, 0) << run;
    EXPECT_TRUE(run.err.contains("--frame and --bars do not apply")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(catalogueText(10124, 0)));
    const Outcome plain = marlune({"--bootlogo", dir.filePath("exact.jpg"), dir.filePath("plain.m1v")});
    EXPECT_FALSE(plain.err.contains("do not apply"));
}

TEST(CommandLine, BootLogoFailuresExitWithOneAndLeaveOutputAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(testfiles::write(dir.filePath("notes.txt"), "no picture\n"));
    ASSERT_TRUE(testfiles::write(dir.filePath("broken.bmp"), "BM but nothing else"));
    ASSERT_TRUE(testfiles::write(dir.filePath("out.m1v"), "previous logo"));
    struct Case
    {
        const char *input;
        int text;
    };
    for (const Case &c : {Case{"notes.txt", 10083}, Case{"missing", 10063}, Case{"broken.bmp", 10072}}) {
        SCOPED_TRACE(c.input);
        const Outcome run = marlune({"--bootlogo", dir.filePath(c.input), dir.filePath("out.m1v")});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(catalogueText(c.text, 0))) << run.err.toStdString();
        EXPECT_EQ(testfiles::read(dir.filePath("out.m1v")), "previous logo");
        const Outcome fresh = marlune({"--bootlogo", dir.filePath(c.input), dir.filePath("new.m1v")});
        EXPECT_EQ(fresh.exitCode, 1);
        EXPECT_FALSE(QFile::exists(dir.filePath("new.m1v")));
    }
}

// What the box shows is one intra MPEG-1 picture of 720 x 576: our own
// encoder's output and an independent encoder's such stream pass; another
// size, MPEG-2, a second picture or no MPEG at all do not. Each stream
// that shows a flaw has that flaw alone.
TEST(CommandLine, CheckBootLogoTellsBoxReadyStreamsFromOthers)
{
    QTemporaryDir dir;
    const QImage source = widePicture().scaled(720, 576);
    ASSERT_TRUE(source.save(dir.filePath("p.bmp"), "BMP"));
    const Outcome own = marlune({"--bootlogo", dir.filePath("p.bmp"), dir.filePath("own.m1v")});
    ASSERT_EQ(own.exitCode, 0) << own.err.toStdString();

    auto stream = [&](const char *name, const char *size, const char *codec, int frames) {
        return ffmpeg({"-v", "error", "-y", "-f", "lavfi", "-i", QStringLiteral("testsrc=size=%1:rate=25").arg(size),
                       "-frames:v", QString::number(frames), "-c:v", codec, "-f", codec, dir.filePath(name)});
    };
    ASSERT_TRUE(stream("ff.m1v", "720x576", "mpeg1video", 1));
    ASSERT_TRUE(stream("mpeg2.m2v", "720x576", "mpeg2video", 1));
    ASSERT_TRUE(stream("cif.m1v", "352x288", "mpeg1video", 1));
    ASSERT_TRUE(stream("two.m1v", "720x576", "mpeg1video", 2));
    for (const char *name : {"mpeg2.m2v", "cif.m1v", "two.m1v"})
        ASSERT_TRUE(appendEndCode(dir.filePath(name)));
    ASSERT_TRUE(testfiles::write(dir.filePath("text.txt"), "hello"));
    ASSERT_TRUE(testfiles::write(dir.filePath("cut.m1v"), testfiles::read(dir.filePath("own.m1v")).left(3000)));
    // A raw stream from ffmpeg has no end code: the box's decoder would wait
    // for more before it shows the picture.
    ASSERT_TRUE(testfiles::write(dir.filePath("ffend.m1v"),
                                 testfiles::read(dir.filePath("ff.m1v")) + QByteArray("\x00\x00\x01\xB7", 4)));

    struct Case { const char *file; int exitCode; const char *found; };
    const Case cases[] = {
        {"own.m1v", 0, "MPEG-1 video, 720x576, 1 picture, picture types: I: box-ready"},
        {"ffend.m1v", 0, "MPEG-1 video, 720x576, 1 picture, picture types: I: box-ready"},
        {"ff.m1v", 1, "MPEG-1 video, 720x576, 1 picture, picture types: I: not box-ready (only the sequence end code "
                      "is missing: the picture is whole, and appending the 4 bytes 00 00 01 B7 repairs the stream)"},
        {"mpeg2.m2v", 1, "MPEG-2 video, 720x576, 1 picture, picture types: I: not box-ready (MPEG-2, the box shows "
                         "MPEG-1 only)"},
        {"cif.m1v", 1, "MPEG-1 video, 352x288, 1 picture, picture types: I: not box-ready (the box needs 720x576)"},
        {"two.m1v", 1, "MPEG-1 video, 720x576, 2 or more pictures, picture types: IP: not box-ready (the box needs "
                       "exactly one picture)"},
        {"cut.m1v", 1, "MPEG-1 video, 720x576, 1 picture, picture types: I: not box-ready (the picture is "
                       "incomplete"},
        {"text.txt", 1, "no MPEG video"},
        {"missing", 2, "missing: no such file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const Outcome check = marlune({"--check-bootlogo", dir.filePath(c.file)});
        EXPECT_EQ(check.exitCode, c.exitCode);
        EXPECT_TRUE((check.out + check.err).contains(c.found)) << (check.out + check.err).toStdString();
    }
    EXPECT_EQ(marlune({"--check-bootlogo"}).exitCode, 2);
    EXPECT_TRUE(marlune({"--help"}).out.contains("--check-bootlogo FILE"));
}

namespace {

// The folders named like a run's working folder in dir.
QStringList runFolders(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList({"Marlune-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

TEST(CommandLine, BootLogoLeavesNoWorkingFolderWhenStoppedOrKilled)
{
    QTemporaryDir dir;
    QTemporaryDir temp;
    ASSERT_TRUE(widePicture().save(dir.filePath("wide.png"), "PNG"));
    qputenv("TMPDIR", QFile::encodeName(temp.path()));

    // Left by runs killed outright: one whose process has ended, and one
    // that is not a run's at all (no lock). A running owner's folder stays
    // too.
    const qint64 endedPid = testprocess::endedProcessId();
    ASSERT_GT(endedPid, 0);
    testprocess::Running running(QStringLiteral("/bin/sleep"), {{"60"}});
    ASSERT_TRUE(running.started());
    const struct { const char *name; qint64 pid; const char *app; } planted[] = {
        {"Marlune-ended1", endedPid, "Marlune"},
        {"Marlune-alive1", running.processId(), "sleep"},
        {"Marlune-nolock", 0, nullptr},
    };
    for (const auto &p : planted) {
        ASSERT_TRUE(QDir(temp.path()).mkdir(p.name));
        if (p.app) {
            ASSERT_TRUE(testfiles::write(temp.filePath(p.name) + "/run.lock",
                                         QStringLiteral("%1\n%2\n%3\n")
                                             .arg(p.pid)
                                             .arg(p.app, QSysInfo::machineHostName())
                                             .toUtf8()));
        }
    }
    const QStringList kept = {"Marlune-alive1", "Marlune-nolock"};

    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        testprocess::Options options = testprocess::headless({"--bootlogo", dir.filePath("wide.png"), dir.filePath("out.m2v")});
        options.timeoutMs = 20000;
        testprocess::Running process(MarluneProgram, options);
        // Stopped while it works in its folder.
        bool working = false;
        for (int waited = 0; !working && waited < 20000; waited += 2) {
            for (const QString &folder : runFolders(temp))
                working = working
                    || (!QStringList{"Marlune-ended1", "Marlune-alive1", "Marlune-nolock"}.contains(folder)
                        && QFile::exists(temp.filePath(folder) + "/run.lock"));
            QThread::msleep(2);
        }
        ASSERT_TRUE(working);
        QThread::msleep(20);
        ::kill(pid_t(process.processId()), signal);
        const Outcome stopped = process.finish();
        EXPECT_EQ(stopped.ending, testprocess::Ending::Crashed) << stopped;
        EXPECT_EQ(runFolders(temp), kept);
    }
    running.stop();
    qunsetenv("TMPDIR");
}

// A run killed in its first milliseconds leaves its folder before the
// lock is in it, and one killed while it removed such a folder leaves only
// QLockFile's guard. A later run removes those once they have lain
// unchanged for a while; a fresh one (a run about to lock it) and one
// holding anything else stay.
TEST(CommandLine, LaterRunsRemoveFoldersLeftBeforeTheirLock)
{
    QTemporaryDir temp;
    const struct { const char *name; QStringList files; bool old; bool removed; } planted[] = {
        {"Marlune-empty1", {}, true, true},
        {"Marlune-guard1", {"run.lock.rmlock"}, true, true},
        {"Marlune-unwrit", {"run.lock"}, true, true},
        {"Marlune-fresh1", {}, false, false},
        {"Marlune-other1", {"notes.txt"}, true, false},
        {"Marlune-other2", {"run.lock.rmlock", "fbtemp.tmp"}, true, false},
    };
    for (const auto &p : planted) {
        const QString folder = temp.filePath(p.name);
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString &file : p.files)
            ASSERT_TRUE(testfiles::write(folder + u'/' + file, file == "run.lock" ? QByteArray() : "12345\n"));
        if (p.old) {
            // An hour ago, as a folder left by a run killed then.
            const timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
        }
    }
    testprocess::Options options =
        testprocess::headless({"--bootlogo", temp.filePath("missing.png"), temp.filePath("out.m1v")});
    options.set = {{"TMPDIR", temp.path()}};
    const Outcome run = testprocess::run(MarluneProgram, options);
    EXPECT_EQ(run.exitCode, 1) << run;
    for (const auto &p : planted)
        EXPECT_EQ(QFileInfo::exists(temp.filePath(p.name)), !p.removed) << p.name;
    EXPECT_EQ(runFolders(temp).size(), 3) << runFolders(temp).join(' ').toStdString();
}

// A run's lock tells every later run that its owner still works: a run
// that starts meanwhile, and removes the folders of runs that have gone,
// leaves it alone, and the first run ends as if alone.
TEST(CommandLine, LaterRunsLeaveTheFolderOfARunningRun)
{
    QTemporaryDir dir;
    QTemporaryDir temp;
    ASSERT_TRUE(widePicture().save(dir.filePath("wide.png"), "PNG"));
    testprocess::Options options = testprocess::headless({"--bootlogo", dir.filePath("wide.png"), dir.filePath("out.m2v")});
    options.set = {{"TMPDIR", temp.path()}};
    options.timeoutMs = 60000;
    testprocess::Running first(MarluneProgram, options);
    QString folder;
    for (int waited = 0; folder.isEmpty() && waited < 20000; waited += 2) {
        for (const QString &name : runFolders(temp))
            if (QFile::exists(temp.filePath(name) + "/run.lock"))
                folder = name;
        QThread::msleep(2);
    }
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_TRUE(first.isRunning());

    testprocess::Options later = testprocess::headless({"--bootlogo", dir.filePath("missing.png"), dir.filePath("x.m1v")});
    later.set = {{"TMPDIR", temp.path()}};
    const Outcome second = testprocess::run(MarluneProgram, later);
    EXPECT_EQ(second.exitCode, 1) << second;
    const Outcome ended = first.finish();
    EXPECT_EQ(ended.exitCode, 0) << ended;
    EXPECT_EQ(marlune({"--check-bootlogo", dir.filePath("out.m2v")}).exitCode, 0);
    EXPECT_TRUE(runFolders(temp).isEmpty()) << runFolders(temp).join(' ').toStdString();
}

TEST(CommandLine, WritesNoFifoDeviceOrFolderInPlaceOfTheOutput)
{
    QTemporaryDir dir;
    ASSERT_TRUE(widePicture().save(dir.filePath("wide.png"), "PNG"));
    const QStringList outputs = testfiles::makeSpecialOutputs(dir.path());
    ASSERT_FALSE(outputs.isEmpty());
    for (const QString &output : outputs) {
        for (const char *option : {"--lcd", "--bootlogo"}) {
            SCOPED_TRACE((option + (" " + output)).toStdString());
            const QFileInfo before(dir.filePath(output));
            const Outcome run = marlune({option, dir.filePath("wide.png"), dir.filePath(output)});
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_TRUE(run.err.contains("not a regular file")) << run.err.toStdString();
            const QFileInfo after(dir.filePath(output));
            EXPECT_EQ(after.isSymLink(), before.isSymLink());
            EXPECT_FALSE(after.isFile());
        }
    }
}

// Killed outright while a tool runs, the program takes the tools with it:
// none goes on working for a program that is gone.
TEST(CommandLine, BootLogoToolsEndWithAKilledProgram)
{
    QTemporaryDir program;
    QTemporaryDir dir;
    const QString copy = program.filePath("Marlune");
    ASSERT_TRUE(QFile::copy(MarluneProgram, copy));
    // The picture commands' module beside the copy, as beside the program.
    ASSERT_TRUE(QFile::link(QStringLiteral(MARLUNE_PROGRAM_DIR "/modules"), program.filePath("modules")));
    ASSERT_TRUE(widePicture().save(dir.filePath("wide.png"), "PNG"));
    // A tool that hangs: it says who it is, then waits.
    const QString pidFile = dir.filePath("tool.pid");
    const QString tool = program.filePath("bmp2jpg");
    ASSERT_TRUE(testfiles::write(tool, "#!/bin/sh\necho $$ > '" + QFile::encodeName(pidFile) + ".part'\nmv '"
                                           + QFile::encodeName(pidFile) + ".part' '" + QFile::encodeName(pidFile)
                                           + "'\nexec sleep 60\n"));
    ASSERT_TRUE(QFile::setPermissions(tool, QFile::permissions(tool) | QFile::ExeOwner));

    testprocess::Options options = testprocess::headless({"--bootlogo", dir.filePath("wide.png"), dir.filePath("out.m1v")});
    options.set = {{"TMPDIR", dir.path()}};
    testprocess::Running run(copy, options);
    ASSERT_TRUE(run.started());
    for (int waited = 0; !QFile::exists(pidFile) && waited < 20000; waited += 10)
        QThread::msleep(10);
    const pid_t toolPid = pid_t(testfiles::read(pidFile).trimmed().toInt());
    ASSERT_GT(toolPid, 0);
    ::kill(pid_t(run.processId()), SIGKILL);
    run.finish();

    // Gone, or a zombie that nobody has reaped yet: no longer running.
    const auto running = [toolPid] {
        const QByteArray stat = testfiles::read(QStringLiteral("/proc/%1/stat").arg(toolPid));
        return !stat.isEmpty() && !stat.contains(") Z ");
    };
    for (int waited = 0; running() && waited < 10000; waited += 10)
        QThread::msleep(10);
    EXPECT_FALSE(running()) << "the tool outlived the program";
    ::kill(toolPid, SIGKILL);
}
