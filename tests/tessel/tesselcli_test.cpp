/*
 * Runs the built Tessel program as a separate process and checks its command line. It covers
 * exporting a bitmap to a PAL and RAW pair, rendering a pair back to a 24-bit bitmap with optional
 * inversion and a log, and the frame and bars options. Exit codes are 0 for success, 1 for failed
 * work and 2 for usage errors. Failures must leave existing files as they were and create none.
 */
#include "support/processrun.h"
#include "support/testfiles.h"
#include "support/tesselfixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Outcome = testprocess::Run;

// Starts the program from the program folder with the arguments prepared by testprocess::headless,
// and returns its exit code and output.
Outcome tessel(const QStringList &arguments)
{
    return testprocess::run(QStringLiteral(MARLUNE_PROGRAM_DIR "/Tessel"), testprocess::headless(arguments));
}

// Standard error with Qt's QStandardPaths notes removed, so an empty result means the program
// wrote no error of its own.
QString errorLines(const Outcome &o)
{
    // Qt's own start-up notes (XDG_RUNTIME_DIR) are not ours.
    QStringList lines = o.err.split(u'\n');
    lines.removeIf([](const QString &l) { return l.startsWith("QStandardPaths:"); });
    return lines.join(u'\n').trimmed();
}

} // namespace

TEST(TesselCommandLine, ExportThenRenderGivesThePictureBack)
{
    QTemporaryDir dir;
    QImage picture = tesselfixtures::cycling(tesselfixtures::distinctColours(256));
    ASSERT_TRUE(picture.save(dir.filePath("in.bmp"), "BMP"));   // 24 bits: accepted without asking

    const Outcome exported = tessel({"--export", dir.filePath("in.bmp"), dir.filePath("o.pal"), dir.filePath("o.raw")});
    EXPECT_EQ(exported.exitCode, 0) << exported;
    EXPECT_EQ(errorLines(exported), "");
    EXPECT_EQ(testfiles::read(dir.filePath("o.pal")).size(), 768);
    // The RAW file begins with the same five header bytes that buildPaletteExport produces.
    EXPECT_TRUE(testfiles::read(dir.filePath("o.raw")).startsWith("\xD0\x02\x40\x02\xFF"));

    const Outcome rendered = tessel({"--render", dir.filePath("o.raw"), dir.filePath("o.pal"), dir.filePath("back.bmp"),
                                     "--log", dir.filePath("log.txt")});
    EXPECT_EQ(rendered.exitCode, 0) << rendered;
    const QByteArray bmp = testfiles::read(dir.filePath("back.bmp"));
    // Byte 28 of a BMP file holds the bits per pixel from its info header.
    EXPECT_EQ(bmp.at(28), 24);
    EXPECT_EQ(QImage(dir.filePath("back.bmp")).convertToFormat(QImage::Format_RGB32), picture);
    // The log has one CRLF line per pixel, 720 × 576 = 414720, plus 267 more.
    EXPECT_EQ(testfiles::read(dir.filePath("log.txt")).count("\r\n"), 267 + 414720);

    const Outcome inverted = tessel({"--render", dir.filePath("o.raw"), dir.filePath("o.pal"), dir.filePath("inv.bmp"), "--invrgb"});
    EXPECT_EQ(inverted.exitCode, 0);
    const QRgb first = picture.pixel(0, 0);
    // --invrgb turns each channel c into 255 − c, checked on the first pixel.
    EXPECT_EQ(QImage(dir.filePath("inv.bmp")).pixel(0, 0), qRgb(255 - qRed(first), 255 - qGreen(first), 255 - qBlue(first)));
}

TEST(TesselCommandLine, FrameAndBarsAnswerTheFittingQuestions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(testfiles::writeBitmap(dir.filePath("wide.bmp"), 1280, 720, qRgb(255, 255, 255)));
    const Outcome run = tessel({"--export", dir.filePath("wide.bmp"), dir.filePath("w.pal"), dir.filePath("w.raw"),
                                "--frame", "250", "--bars"});
    ASSERT_EQ(run.exitCode, 0) << run;
    const QByteArray raw = testfiles::read(dir.filePath("w.raw"));
    // Reads the palette index of pixel (x, y) after the five header bytes; index(0, 0), a frame
    // corner, serves as the black reference.
    const auto index = [&](int x, int y) { return int(quint8(raw.at(5 + 720 * y + x))); };
    // The frame of 100 (250 is held at 100) is black at the sides...
    EXPECT_EQ(index(50, 288), index(0, 0));
    // x = 50 lies inside the 100-pixel frame at the left edge, while x = 150 lies in the picture.
    EXPECT_NE(index(150, 288), index(0, 0));
    // ...and the bars above and below the 16:9 picture too.
    EXPECT_EQ(index(360, 120), index(0, 0));
    // y = 120 falls in the bar above the 16:9 picture, while y = 288, the middle row, falls in the
    // picture.
    EXPECT_NE(index(360, 288), index(0, 0));
}

TEST(TesselCommandLine, FailedExportsLeaveExistingFilesAlone)
{
    QTemporaryDir dir;
    const QString pal = dir.filePath("keep.pal");
    const QString raw = dir.filePath("keep.raw");
    ASSERT_TRUE(testfiles::write(pal, "old pal"));
    ASSERT_TRUE(testfiles::write(raw, "old raw"));
    ASSERT_TRUE(tesselfixtures::cycling(tesselfixtures::distinctColours(257)).save(dir.filePath("many.bmp"), "BMP"));
    QImage jpeg(720, 576, QImage::Format_RGB32);
    jpeg.fill(Qt::red);
    // JPEG data under a .bmp name, so the file name alone cannot pass the bitmap check.
    ASSERT_TRUE(jpeg.save(dir.filePath("photo.bmp"), "JPEG"));

    struct Case
    {
        const char *name;
        QString input;
        QString message;
    };
    const Case cases[] = {
        {"257 colours", dir.filePath("many.bmp"),
         "Abbruch des Vorgangs!\n\nEs sind nicht mehr als 256 Farben in der PAL Datei möglich!"},
        {"JPEG named .bmp", dir.filePath("photo.bmp"), "Das Logo ist keine Bitmap Datei!"},
        {"missing input", dir.filePath("none.bmp"), "Die Datei kann nicht gelesen werden:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each failing export must exit with 1 and start its error output with the case's message;
        // here the line breaks are plain newlines, not CRLF.
        const Outcome run = tessel({"--export", c.input, pal, raw});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(errorLines(run).startsWith(c.message)) << run.err.toStdString();
    }
    EXPECT_EQ(testfiles::read(pal), "old pal");
    EXPECT_EQ(testfiles::read(raw), "old raw");

    ASSERT_TRUE(testfiles::writeBitmap(dir.filePath("ok.bmp"), 720, 576, qRgb(1, 2, 3)));
    const Outcome unwritable = tessel({"--export", dir.filePath("ok.bmp"), dir.filePath("no/x.pal"), raw});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_TRUE(errorLines(unwritable).startsWith("Die Datei kann nicht geschrieben werden:"));
    // The PAL write failed, and the RAW file named with it keeps its old contents.
    EXPECT_EQ(testfiles::read(raw), "old raw");
    const Outcome missingPair = tessel({"--render", dir.filePath("none.raw"), pal, dir.filePath("out.bmp")});
    EXPECT_EQ(missingPair.exitCode, 1);
    EXPECT_FALSE(QFile::exists(dir.filePath("out.bmp")));
    // The five are keep.pal, keep.raw, many.bmp, photo.bmp and ok.bmp; neither the failed exports
    // nor the failed render added a file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 5);   // nothing left behind
}

TEST(TesselCommandLine, HelpAndUsageErrors)
{
    const Outcome help = tessel({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--export BITMAP OUT.pal OUT.raw [--frame N] [--bars]"));
    EXPECT_TRUE(help.out.contains("--render IN.raw IN.pal OUT.bmp [--revrgb | --invrgb] [--log LOG.txt]"));
    const Outcome version = tessel({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QStringLiteral("Tessel %1.%2.%3\n").arg(MARLUNE_VERSION_MAJOR).arg(MARLUNE_VERSION_MINOR).arg(MARLUNE_VERSION_PATCH));
    // Each list is a usage error: too few arguments, --revrgb together with --invrgb, a frame that
    // is not a number, and an unknown option.
    for (const QStringList &args : {QStringList{"--export", "a.bmp"}, QStringList{"--render", "a", "b", "c", "--revrgb", "--invrgb"},
                                    QStringList{"--export", "a", "b", "c", "--frame", "wide"}, QStringList{"--bogus"}}) {
        const Outcome run = tessel(args);
        // A usage error exits with 2 and prints the usage text to standard error.
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains("Usage:"));
    }
}
