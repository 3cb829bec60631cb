// The command-line tools of the boot-logo pipeline, run as the script runs
// them: bmp2jpg and mpeg2enc from the program folder, in a folder of their
// own with the working files made here.
#include "bootlogo/parfile.h"
#include "support/processrun.h"
#include "support/testfiles.h"
#include "support/testpictures.h"
#include "support/mpeg1check.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <climits>

namespace {

using ToolRun = testprocess::Run;

// fileSizeLimit > 0: run under that limit of the file size, in bytes (a
// multiple of 512), as on a full disk.
ToolRun runTool(const QString &name, const QStringList &arguments, const QString &folder, int fileSizeLimit = 0)
{
    // Each tool starts in the given folder, so the relative file names in its arguments resolve
    // there.
    testprocess::Options options;
    options.workingFolder = folder;
    // Tools are taken from the build's program folder, not from PATH.
    const QString program = QStringLiteral(MARLUNE_PROGRAM_DIR "/") + name;
    ToolRun run;
    // The shell sets ulimit -f, which counts 512-byte blocks (4096 bytes give 8), then execs the
    // tool with the program as $0 and the tool's arguments as $@. Because of exec, the limit, the
    // exit status and stderr all belong to the tool itself.
    if (fileSizeLimit > 0) {
        options.arguments =
            QStringList{"-c", QStringLiteral("ulimit -f %1 && exec \"$0\" \"$@\"").arg(fileSizeLimit / 512), program}
            + arguments;
        run = testprocess::run(QStringLiteral("/bin/sh"), options);
    } else {
        options.arguments = arguments;
        run = testprocess::run(program, options);
    }
    // A tool that did not end by itself has told nothing to check: only how
    // it ended is left for the messages.
    if (run.ending != testprocess::Ending::Exited) {
        run.out.clear();
        // Tests that look for text in err then see how the run ended rather than a stale partial
        // message.
        run.err = run.cause();
    }
    return run;
}

// Marlune's parameter file for a bit-rate text, with CR LF or LF.
QByteArray parameterFile(const QString &rate, const char *lineEnd = "\r\n")
{
    // The rate is copied into a named local and passed to parfileBitRate as such.
    QString bitRateText = rate;
    QByteArray text;
    for (const QString &line : parfileLines(parfileBitRate(bitRateText), QStringLiteral("720"), QStringLiteral("576")))
        text += line.toLatin1() + lineEnd;
    return text;
}

// Splitting on LF leaves each line's CR in place, and the replacement gets a CR of its own. This
// suits only CR LF files, and the 1-based line must exist.
QByteArray withLine(QByteArray par, int line, const QByteArray &value)
{
    QList<QByteArray> lines = par.split('\n');
    lines[line - 1] = value + '\r';
    return lines.join('\n');
}

// Every test gets a new temporary folder, removed with the fixture, which serves as the tools'
// working folder.
class Mpeg2enc : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    ToolRun encode(QStringList options = {})
    {
        // The options are taken by value, so appending the parameter file and the output name
        // changes only this call's copy.
        return runTool(QStringLiteral("mpeg2enc"), options << "mpeg-1.par" << "fbtemp.tmp", m_dir.path());
    }
    QByteArray output() const { return testfiles::read(path(QStringLiteral("fbtemp.tmp"))); }

    QTemporaryDir m_dir;
};

// ---- mpeg2enc: refusals ----

struct Refusal
{
    const char *name;
    // An empty par means the parameter file is not written at all; the output is always named
    // fbtemp.tmp.
    QByteArray par;          // empty: no parameter file
    QByteArray picture;      // written as logo0.ppm unless null
    const char *message;     // part of the message on stderr
};

// A picture as the bytes of a file in that format.
QByteArray saved(const QImage &image, const char *format)
{
    // The image is saved into memory through a QBuffer; if saving fails, the bytes stay empty.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray ppm(const QImage &image)
{
    return saved(image, "PPM");
}

TEST_F(Mpeg2enc, RefusesBadInputWithAMessageAndNoOutput)
{
    const QByteArray good = parameterFile(QStringLiteral("10000000"));
    const QByteArray picture = ppm(testpictures::logo());
    // A picture of {} is null, so no file is written, while "" is empty but not null, so "empty
    // picture" writes a zero-byte logo0.ppm. "Cut short" ends the file just before a line holding
    // 8. "Other picture size" gives a 352 x 288 pixmap to a parameter file that asks for 720 x
    // 576.
    const Refusal cases[] = {
        {"no parameter file", {}, picture, "cannot open the parameter file"},
        {"cut short", good.left(good.indexOf("\r\n8\r\n")), picture, "needs at least 22"},
        {"size not a number", withLine(good, 15, "wide"), picture, "line 15"},
        {"other input format", withLine(good, 7, "1"), picture, "line 7"},
        {"no bit rate", withLine(good, 19, "fast"), picture, "line 19"},
        {"unsafe name pattern", withLine(good, 2, "logo%s"), picture, "line 2"},
        {"missing picture", good, {}, "logo0.ppm: No such file"},
        {"empty picture", good, "", "logo0.ppm: the file is empty"},
        {"not a pixmap", good, "GIF89a not a pixmap", "not a binary portable pixmap"},
        {"pixmap cut short", good, picture.left(5000), "ends early"},
        {"other picture size", good, ppm(testpictures::logo().scaled(352, 288)), "asks for 720 x 576"},
    };
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.name);
        // Both inputs are removed first so that a file from the previous case cannot satisfy this
        // one.
        QFile::remove(path("mpeg-1.par"));
        QFile::remove(path("logo0.ppm"));
        if (!c.par.isEmpty()) {
            ASSERT_TRUE(testfiles::write(path("mpeg-1.par"), c.par));
        }
        if (!c.picture.isNull()) {
            ASSERT_TRUE(testfiles::write(path("logo0.ppm"), c.picture));
        }
        const ToolRun run = encode();
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.err.startsWith("mpeg2enc: ")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        // A refusal must leave no output behind, not even a partial one.
        EXPECT_FALSE(QFile::exists(path("fbtemp.tmp")));
    }
    // Only the parameter file is named and the output name is missing; this must fail as well.
    EXPECT_NE(runTool(QStringLiteral("mpeg2enc"), {"mpeg-1.par"}, m_dir.path()).exitCode, 0);
}

// ---- mpeg2enc: the stream ----

struct StreamCase
{
    const char *name;
    QString rate;
    const char *lineEnd;
    bool grey;
    int bitRateField;    // bit rate / 400, rounded up
};

TEST_F(Mpeg2enc, WritesOneIntraPictureWithTheFilesHeaderFields)
{
    // The bit rate field is the rate divided by 400 and rounded up. For example, " 1 2 3 4 5 6 7
    // 8" reads as 12345678, and 12345678 / 400 = 30864.2, which rounds up to 30865. Likewise 3e6 /
    // 400 = 7500.
    const StreamCase cases[] = {
        {"CR LF", QStringLiteral("10000000"), "\r\n", false, 25000},
        {"LF only", QStringLiteral("10000000"), "\n", false, 25000},
        {"exponent, as Marlune passes it", QStringLiteral("3e6"), "\r\n", false, 7500},
        {"blanks in the rate", QStringLiteral(" 1 2 3 4 5 6 7 8"), "\r\n", false, 30865},
        {"greyscale graymap from djpeg", QStringLiteral("10000000"), "\r\n", true, 25000},
    };
    // Our coder may take quantiser 1; libavcodec's finest is 2.
    const struct
    {
        QStringList options;
        int finest;
    } coders[] = {{{}, 1}, {{QStringLiteral("--libavcodec")}, 2}};
    for (const auto &coder : coders) {
        for (const StreamCase &c : cases) {
            SCOPED_TRACE(c.name + (" " + coder.options.join(u' ')).toStdString());
            QImage source = testpictures::logo();
            QByteArray picture = ppm(source);
            // The source is also converted to grey, so the PSNR below compares against what the
            // graymap holds.
            if (c.grey) {
                source = source.convertToFormat(QImage::Format_Grayscale8);
                // A P5 graymap is stored under the name logo0.ppm, so the tool must go by content,
                // not by the name.
                picture = saved(source, "PGM");
                ASSERT_TRUE(picture.startsWith("P5"));
            }
            ASSERT_TRUE(testfiles::write(path("mpeg-1.par"), parameterFile(c.rate, c.lineEnd)));
            ASSERT_TRUE(testfiles::write(path("logo0.ppm"), picture));
            const ToolRun run = encode(coder.options);
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

            const QByteArray stream = output();
            mpeg1check::SequenceHeader h;
            ASSERT_TRUE(mpeg1check::sequenceHeader(stream, h));
            EXPECT_EQ(h.width, 720);
            EXPECT_EQ(h.height, 576);
            EXPECT_EQ(h.aspectCode, 8);
            EXPECT_EQ(h.frameRateCode, 3);
            EXPECT_EQ(h.bitRateField, c.bitRateField);
            EXPECT_EQ(h.vbvBufferSize, 20);
            EXPECT_EQ(h.constrained, 0);
            // Sequence header, group of pictures, one picture, one slice for
            // each of the 36 macroblock rows in order, each with a quantiser,
            // end.
            QList<int> expected = {0xB3, 0xB8, 0x00};
            // 576 / 16 = 36 macroblock rows, so slice start codes run from 1 to 36 in order.
            for (int row = 1; row <= 36; ++row)
                expected << row;
            expected << 0xB7;
            EXPECT_EQ(mpeg1check::startCodes(stream), expected);
            const QList<mpeg1check::Slice> slices = mpeg1check::slices(stream);
            ASSERT_EQ(slices.size(), 36);
            for (const mpeg1check::Slice &slice : slices) {
                // The lower bound depends on the coder: 1 for ours and 2 for libavcodec.
                EXPECT_GE(slice.quantiser, coder.finest) << "slice " << slice.code;
                EXPECT_LE(slice.quantiser, 31) << "slice " << slice.code;
            }
            EXPECT_TRUE(stream.endsWith(QByteArray::fromHex("000001B7")));

            const mpeg1check::Picture decoded = mpeg1check::decode(stream);
            ASSERT_FALSE(decoded.rgb.isNull());
            EXPECT_GT(mpeg1check::psnr(source, decoded.rgb), 30.0);
        }
    }
}

TEST_F(Mpeg2enc, CodesEveryFrameWithItsOwnPictureAndTimeCode)
{
    // Two frames from one encoder, the time code counting on from line 10
    // across a second boundary at 25 pictures a second.
    QByteArray par = withLine(parameterFile(QStringLiteral("10000000")), 8, "2");
    // Frame 24 is the last of a second at 25 pictures a second, so the second frame's time code
    // must roll over to 01:02:04:00.
    par = withLine(par, 10, "01:02:03:24");
    const QImage first = testpictures::logo();
    // Flipped both ways so that the two frames differ, and a mix-up between them would lower the
    // PSNR.
    const QImage second = testpictures::logo().mirrored(true, true);
    ASSERT_TRUE(testfiles::write(path("mpeg-1.par"), par));
    ASSERT_TRUE(testfiles::write(path("logo0.ppm"), ppm(first)));
    ASSERT_TRUE(testfiles::write(path("logo1.ppm"), ppm(second)));
    const ToolRun run = encode();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const QByteArray stream = output();
    // Each frame carries its own sequence header and picture.
    EXPECT_EQ(mpeg1check::startCodes(stream).count(0xB3), 2);
    EXPECT_EQ(mpeg1check::startCodes(stream).count(0x00), 2);
    EXPECT_EQ(mpeg1check::groupTimeCodes(stream).join(u' ').toStdString(), "01:02:03:24 01:02:04:00");
    // The search starts at 4 to skip the first sequence header at offset 0 and find where the
    // second frame begins.
    const qsizetype secondStart = stream.indexOf(QByteArray::fromHex("000001B3"), 4);
    ASSERT_GT(secondStart, 0);
    // Each half is decoded on its own and compared with its own source.
    EXPECT_GT(mpeg1check::psnr(first, mpeg1check::decode(stream.left(secondStart)).rgb), 30.0);
    EXPECT_GT(mpeg1check::psnr(second, mpeg1check::decode(stream.mid(secondStart)).rgb), 30.0);
}

// ---- mpeg2enc: the byte budget ----

// Both decoders give the same planes, within the rounding their inverse
// DCTs may differ by.
void expectSameInBothDecoders(const QByteArray &stream, const mpeg1check::Picture &first)
{
    // The first picture comes from mpeg1check::decode, the second from libmpeg2.
    const mpeg1check::Picture second = mpeg1check::decodeWithLibmpeg2(stream);
    ASSERT_FALSE(first.luma.isNull());
    ASSERT_FALSE(second.luma.isNull()) << "libmpeg2 decodes nothing";
    const int luma = mpeg1check::largestDifference(first.luma, second.luma);
    const int cb = mpeg1check::largestDifference(first.cb, second.cb);
    const int cr = mpeg1check::largestDifference(first.cr, second.cr);
    // A negative difference fails just as one above 2 does.
    EXPECT_TRUE(luma >= 0 && luma <= 2) << "luma differs by " << luma;
    EXPECT_TRUE(cb >= 0 && cb <= 2) << "Cb differs by " << cb;
    EXPECT_TRUE(cr >= 0 && cr <= 2) << "Cr differs by " << cr;
}

// The distinct quantisers across all slices; one value means every row used the same step.
QSet<int> quantisers(const QByteArray &stream)
{
    QSet<int> found;
    for (const mpeg1check::Slice &slice : mpeg1check::slices(stream))
        found.insert(slice.quantiser);
    return found;
}

// libavcodec's coding, the reference our coder is measured against.
TEST_F(Mpeg2enc, LibavcodecFillsTheByteBudgetOfEveryPictureAtEveryRate)
{
    struct Picture
    {
        const char *name;
        QImage image;
    };
    const Picture pictures[] = {{"logo", testpictures::logo()}, {"noise", testpictures::noise()}};
    for (const Picture &picture : pictures) {
        ASSERT_TRUE(testfiles::write(path("logo0.ppm"), ppm(picture.image)));
        for (const char *rate : {"2500000", "5000000", "10000000", "20000000"}) {
            SCOPED_TRACE(std::string(picture.name) + " at " + rate);
            ASSERT_TRUE(testfiles::write(path("mpeg-1.par"), parameterFile(QString::fromLatin1(rate))));
            const ToolRun run = encode({QStringLiteral("--libavcodec")});
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            // A stream that fits must leave stderr completely empty.
            EXPECT_EQ(run.err, QString()) << "within the budget, nothing to warn of";
            const QByteArray stream = output();
            // Budget per picture at 25 pictures a second: for example, 2500000 / 25 / 8 = 12500
            // bytes and 20000000 / 25 / 8 = 100000 bytes.
            const qsizetype budget = QByteArray(rate).toLongLong() / 25 / 8;
            const qsizetype bytes = mpeg1check::pictureBytes(stream);
            EXPECT_LE(bytes, budget);
            // Just under it, unless every row has the finest quantiser.
            if (quantisers(stream) != QSet<int>{2}) {
                // Within 3 per cent: at 12500 bytes, the picture must exceed 12125.
                EXPECT_GT(bytes, budget * 97 / 100);
            }
            EXPECT_EQ(mpeg1check::slices(stream).size(), 36);
            const mpeg1check::Picture decoded = mpeg1check::decode(stream);
            expectSameInBothDecoders(stream, decoded);
            if (QByteArray(picture.name) == "logo") {
                EXPECT_GT(mpeg1check::psnr(picture.image, decoded.rgb), 30.0);
            }
        }
    }
}

// Our own coder, the default: the same stream layout and header fields,
// the budget filled and never exceeded.
TEST_F(Mpeg2enc, OurCoderFillsTheBudgetWithTheSameStreamLayout)
{
    QList<int> layout = {0xB3, 0xB8, 0x00};
    for (int row = 1; row <= 36; ++row)
        layout << row;
    layout << 0xB7;
    const QImage pictures[] = {testpictures::logo(), testpictures::noise()};
    for (const QImage &picture : pictures) {
        ASSERT_TRUE(testfiles::write(path("logo0.ppm"), ppm(picture)));
        for (const char *rate : {"2500000", "20000000"}) {
            SCOPED_TRACE(rate);
            ASSERT_TRUE(testfiles::write(path("mpeg-1.par"), parameterFile(QString::fromLatin1(rate))));
            const ToolRun run = encode();
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_EQ(run.err, QString());
            const QByteArray stream = output();
            EXPECT_EQ(mpeg1check::startCodes(stream), layout);
            mpeg1check::SequenceHeader h;
            ASSERT_TRUE(mpeg1check::sequenceHeader(stream, h));
            EXPECT_EQ(h.aspectCode, 8);
            // The test rates are multiples of 400, so the quotient is exact: 2500000 / 400 = 6250.
            EXPECT_EQ(h.bitRateField, QByteArray(rate).toInt() / 400);
            EXPECT_EQ(h.vbvBufferSize, 20);
            const qsizetype budget = QByteArray(rate).toLongLong() / 25 / 8;
            const qsizetype bytes = mpeg1check::pictureBytes(stream);
            EXPECT_LE(bytes, budget);
            // Just under it, unless the finest quantiser everywhere fits.
            if (quantisers(stream) != QSet<int>{1}) {
                // Our coder is held to 1 per cent: more than 99000 of 100000 bytes.
                EXPECT_GT(bytes, budget * 99 / 100);
            }
            expectSameInBothDecoders(stream, mpeg1check::decode(stream));
        }
    }
}

TEST_F(Mpeg2enc, MixesQuantisersAcrossRowsIntoOneDecodablePicture)
{
    // At 2.5 Mbit/s the logo's budget falls between two whole steps.
    const QImage source = testpictures::logo();
    ASSERT_TRUE(testfiles::write(path("logo0.ppm"), ppm(source)));
    ASSERT_TRUE(testfiles::write(path("mpeg-1.par"), parameterFile(QStringLiteral("2500000"))));
    ASSERT_EQ(encode().exitCode, 0);
    const QByteArray stream = output();
    const QSet<int> used = quantisers(stream);
    // If only one quantiser is found, the budget was not filled by mixing steps across rows.
    ASSERT_GE(used.size(), 2) << "one quantiser for all rows";
    const mpeg1check::Picture decoded = mpeg1check::decode(stream);
    expectSameInBothDecoders(stream, decoded);
    EXPECT_GT(mpeg1check::psnr(source, decoded.rgb), 30.0);
    // Every row decodes near its source: no row was lost to a bad slice.
    const QImage sourceLuma = source.convertToFormat(QImage::Format_Grayscale8);
    for (int row = 0; row < 36; ++row) {
        // Each 16-row band is one macroblock row and so one slice. A band that decoded badly would
        // drop below 25 dB even if the whole picture passed.
        const QRect band(0, 16 * row, 720, 16);
        EXPECT_GT(mpeg1check::psnr(sourceLuma.copy(band), decoded.luma.copy(band)), 25.0) << "row " << row;
    }
}

TEST_F(Mpeg2enc, ExceedsOnlyWhatDcAloneNeedsAndSaysSo)
{
    // 100000 bit/s leaves 500 bytes, less than DC alone takes.
    ASSERT_TRUE(testfiles::write(path("logo0.ppm"), ppm(testpictures::noise())));
    ASSERT_TRUE(testfiles::write(path("mpeg-1.par"), withLine(parameterFile(QStringLiteral("10000000")), 19, "100000.0")));
    const ToolRun run = encode();
    // Overrunning what DC alone needs is a warning on stderr, not a failure.
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("over the budget of 500 bytes even with DC alone")) << run.err.toStdString();
    const QByteArray stream = output();
    // DC alone: a flat 8 x 8 block wherever the decoder looks.
    const mpeg1check::Picture decoded = mpeg1check::decode(stream);
    expectSameInBothDecoders(stream, decoded);
    ASSERT_FALSE(decoded.luma.isNull());
    // Each 8 x 8 block of luma must be flat within 1, since it carries no AC coefficients.
    for (int y = 0; y < 576; y += 8) {
        for (int x = 0; x < 720; x += 8) {
            const QImage block = decoded.luma.copy(x, y, 8, 8);
            QImage same = block;
            same.fill(block.pixelColor(0, 0));
            ASSERT_LE(mpeg1check::largestDifference(block, same), 1) << "block at " << x << ", " << y;
        }
    }
}

TEST_F(Mpeg2enc, AFlatPictureDoesNotGrowWithTheBudget)
{
    QImage flat(720, 576, QImage::Format_RGB888);
    flat.fill(QColor(40, 90, 160));
    ASSERT_TRUE(testfiles::write(path("logo0.ppm"), ppm(flat)));
    qsizetype sizes[2] = {};
    int i = 0;
    for (const char *rate : {"2500000", "20000000"}) {
        ASSERT_TRUE(testfiles::write(path("mpeg-1.par"), parameterFile(QString::fromLatin1(rate))));
        ASSERT_EQ(encode().exitCode, 0);
        const QByteArray stream = output();
        sizes[i++] = mpeg1check::pictureBytes(stream);
        expectSameInBothDecoders(stream, mpeg1check::decode(stream));
    }
    // A flat picture is already at its smallest, so a larger budget must not add bytes. There are
    // 45 x 36 = 1620 macroblocks of 6 blocks each, which is 9720 blocks.
    EXPECT_EQ(sizes[0], sizes[1]);
    // DC and end of block in each of 9720 blocks, 36 slice headers.
    EXPECT_LT(sizes[1], 8000);
}

// ---- mpeg2enc and bmp2jpg: files that are not what they seem ----

TEST_F(Mpeg2enc, ReadsOnlyRegularFilesAndNeverFollowsAPlantedLink)
{
    const QByteArray par = parameterFile(QStringLiteral("10000000"));
    const QByteArray picture = ppm(testpictures::logo());
    // A FIFO as pixmap or parameter file is refused at once, not waited on.
    for (const char *fifo : {"logo0.ppm", "mpeg-1.par"}) {
        SCOPED_TRACE(fifo);
        QFile::remove(path("logo0.ppm"));
        QFile::remove(path("mpeg-1.par"));
        ASSERT_TRUE(testfiles::write(path("mpeg-1.par"), par));
        ASSERT_TRUE(testfiles::write(path("logo0.ppm"), picture));
        QFile::remove(path(fifo));
        ASSERT_EQ(::mkfifo(QFile::encodeName(path(fifo)).constData(), 0600), 0);
        const ToolRun run = encode();
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.err.contains("not a regular file")) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(path("fbtemp.tmp")));
    }
    // The second round left the parameter file as a FIFO, so it is written again before the link
    // test.
    QFile::remove(path("mpeg-1.par"));
    ASSERT_TRUE(testfiles::write(path("mpeg-1.par"), par));

    // A link planted at the old fixed temporary name is not written; the
    // output, a link as well, is written through as Marlune and Tessel do.
    ASSERT_TRUE(testfiles::write(path("victim"), "keep me"));
    ASSERT_TRUE(testfiles::write(path("target"), "old"));
    // The .part name points at victim, which must stay untouched after the run.
    ASSERT_TRUE(QFile::link(path("victim"), path("fbtemp.tmp.part")));
    // The link is relative, so it resolves to target in the same folder; the stream must arrive in
    // target.
    ASSERT_TRUE(QFile::link(QStringLiteral("target"), path("fbtemp.tmp")));
    const ToolRun run = encode();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(testfiles::read(path("victim")), "keep me");
    EXPECT_TRUE(QFileInfo(path("fbtemp.tmp")).isSymLink());
    EXPECT_FALSE(mpeg1check::decode(testfiles::read(path("target"))).rgb.isNull());
    // Readable like any file the user makes, not private as a temporary one.
    EXPECT_TRUE(QFileInfo(path("target")).permissions() & QFileDevice::ReadGroup);
}

TEST(ToolOutput, AFullDiskKeepsTheOldFileAndSaysWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(testfiles::write(dir.filePath("logo0.ppm"), ppm(testpictures::logo())));
    ASSERT_TRUE(testfiles::write(dir.filePath("mpeg-1.par"), parameterFile(QStringLiteral("10000000"))));
    ASSERT_TRUE(testfiles::write(dir.filePath("bmplogo.tmp"), saved(testpictures::logo(), "BMP")));
    struct Case
    {
        const char *tool;
        QStringList arguments;
        const char *output;
    };
    const Case cases[] = {
        {"mpeg2enc", {"mpeg-1.par", "fbtemp.tmp"}, "fbtemp.tmp"},
        {"bmp2jpg", {"-Q100", "bmplogo.tmp", "tempjpeg.tmp"}, "tempjpeg.tmp"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tool);
        ASSERT_TRUE(testfiles::write(dir.filePath(c.output), "the old one"));
        // The folder's listing before the run; an unchanged listing afterwards shows that no
        // partial file remained.
        const QStringList before = QDir(dir.path()).entryList(QDir::Files);
        // Room for 4 KB: every input is larger than that, so is every output.
        const ToolRun run = runTool(QString::fromLatin1(c.tool), c.arguments, dir.path(), 4096);
        EXPECT_NE(run.exitCode, 0);
        // The message names the output and includes the system's text for a write beyond the file
        // size limit.
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.output) + ": File too large")) << run.err.toStdString();
        // The earlier output must survive intact when the new one cannot be written.
        EXPECT_EQ(testfiles::read(dir.filePath(c.output)), "the old one");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before) << "a temporary file stayed behind";
    }
}

// ---- bmp2jpg ----

struct Conversion
{
    const char *name;
    QByteArray input;
    QStringList arguments;   // before the two file names
    // Whether the tool must succeed; on success, the JPEG is checked against picture or Qt's
    // decoding of input.
    bool converts;
    const char *message;     // on failure, part of stderr
    QImage picture = {};     // what the bitmap shows, when not Qt's reading of it
};

QByteArray bitmap(const QImage &image)
{
    return saved(image, "BMP");
}

// A 1,078-byte 8-bit bitmap (headers and palette, no pixels) whose header
// claims width x height, compressed as given (1: RLE8).
QByteArray bitmapClaiming(qint32 width, qint32 height, quint32 compression = 0)
{
    // The first 54 bytes of Qt's 8-bit bitmap, the file header plus the 40-byte information
    // header, followed by 256 x 4 = 1024 bytes of zero palette, for 1078 bytes in all.
    QByteArray b = bitmap(QImage(8, 8, QImage::Format_Indexed8)).left(54);
    b.resize(1078, '\0');
    auto put = [&b](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    // The pixel offset of 1078 equals the file's length, so no pixel bytes exist at all.
    put(10, 1078);
    put(18, quint32(width));
    // Written as raw 32 bits; INT_MIN arrives as 0x80000000.
    put(22, quint32(height));
    b[28] = 8;
    b[29] = 0;
    // The compression field sits at offset 30; 1 asks for RLE8.
    put(30, compression);
    return b;
}

void putLe(QByteArray &b, int at, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = char((value >> (8 * i)) & 0xFF);
}

// The same 24-bit bitmap with its rows stored top to bottom.
QByteArray topDown(const QImage &image)
{
    QByteArray b = bitmap(image.convertToFormat(QImage::Format_RGB888));
    // The pixel offset is read from bytes 10 and 11 only, which suffices for Qt's small headers.
    const int offset = int(uchar(b[10])) | int(uchar(b[11])) << 8;
    // Rows are padded to 4 bytes; for 720 pixels, 2160 bytes already are a multiple of 4.
    const int stride = (image.width() * 3 + 3) & ~3;
    QByteArray flipped = b.left(offset);
    // Qt stores rows bottom-up, so copying them from the last stored row back to the first puts
    // the top row first.
    for (int y = image.height() - 1; y >= 0; --y)
        flipped += b.mid(offset + y * stride, stride);
    // A negative height tells readers that rows run top to bottom.
    putLe(flipped, 22, quint32(-image.height()), 4);
    return flipped;
}

// A 24-bit bitmap behind the 12-byte header of OS/2 1.x, which only the
// full decoder knows.
QByteArray os2Bitmap(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int stride = (rgb.width() * 3 + 3) & ~3;
    // 26 bytes: the 14-byte file header and the 12-byte core header, with no palette.
    QByteArray b(26, '\0');
    b[0] = 'B';
    b[1] = 'M';
    putLe(b, 2, quint32(26 + stride * rgb.height()), 4);
    putLe(b, 10, 26, 4);
    putLe(b, 14, 12, 4);
    putLe(b, 18, quint32(rgb.width()), 2);
    putLe(b, 20, quint32(rgb.height()), 2);
    putLe(b, 22, 1, 2);
    putLe(b, 24, 24, 2);
    // Rows are stored bottom row first, each in B, G, R order, padded to 4 bytes.
    for (int y = rgb.height() - 1; y >= 0; --y) {
        QByteArray row(stride, '\0');
        const uchar *from = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            row[3 * x] = char(from[3 * x + 2]);
            row[3 * x + 1] = char(from[3 * x + 1]);
            row[3 * x + 2] = char(from[3 * x]);
        }
        b += row;
    }
    return b;
}

// A palette picture of 720 x 576 with every colour of its 2, 16 or 256 in
// use, in stripes two pixels wide, so that a wrong palette, a wrong order of
// the pixels within a byte or a wrong row order shows.
QImage palettePicture(int bits)
{
    const int colours = 1 << bits;
    QImage picture(720, 576, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < colours; ++i)
        table << qRgb((i * 97 + 40) & 0xFF, (i * 53 + 200) & 0xFF, (255 - i * 29) & 0xFF);
    picture.setColorTable(table);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, uint((x / 2 + y / 3 + (x * y) / 4096) % colours));
    return picture;
}

// The bitmap most programs other than Qt write: a full palette with
// biClrUsed = 0, pixels packed from the high bits of each byte.
QByteArray handWrittenBitmap(const QImage &picture, int bits, bool topDown)
{
    const int colours = 1 << bits;
    // Bits per row rounded up to whole 32-bit words. For 720 pixels at 1 bit, (720 + 31) / 32 = 23
    // words, or 92 bytes; at 4 bits, 360 bytes; at 8 bits, 720 bytes.
    const int stride = (picture.width() * bits + 31) / 32 * 4;
    // The full palette always follows the 40-byte header; 8 bits give 14 + 40 + 1024 = 1078.
    const int offset = 14 + 40 + 4 * colours;
    QByteArray b(offset, '\0');
    b[0] = 'B';
    b[1] = 'M';
    putLe(b, 2, quint32(offset + stride * picture.height()), 4);
    putLe(b, 10, quint32(offset), 4);
    putLe(b, 14, 40, 4);
    putLe(b, 18, quint32(picture.width()), 4);
    putLe(b, 22, quint32(topDown ? -picture.height() : picture.height()), 4);
    putLe(b, 26, 1, 2);
    putLe(b, 28, quint32(bits), 2);
    putLe(b, 34, quint32(stride * picture.height()), 4);
    putLe(b, 38, 2835, 4);
    putLe(b, 42, 2835, 4);
    // 46: biClrUsed = 0, 50: biClrImportant = 0.
    for (int i = 0; i < colours; ++i) {
        const QRgb c = picture.color(i);
        // Each palette entry is blue, green, red and a zero byte.
        putLe(b, 54 + 4 * i, quint32(qBlue(c)) | quint32(qGreen(c)) << 8 | quint32(qRed(c)) << 16, 4);
    }
    for (int row = 0; row < picture.height(); ++row) {
        const int y = topDown ? row : picture.height() - 1 - row;
        QByteArray line(stride, '\0');
        for (int x = 0; x < picture.width(); ++x) {
            const int bit = x * bits;
            // Pixels are packed from the high bits: at 4 bits, pixel 0 shifts by 4 into the high
            // nibble and pixel 1 shifts by 0 into the low one.
            line[bit / 8] = char(uchar(line[bit / 8]) | picture.pixelIndex(x, y) << (8 - bits - bit % 8));
        }
        b += line;
    }
    return b;
}

TEST(Bmp2jpg, ConvertsBitmapsByContentAndRefusesAllElse)
{
    const QImage source = testpictures::logo();
    // At 8 bits, 20000 x 6000 pixels take 120000000 bytes, far more than 118, so the size check
    // reports the shortfall. The 40-byte header-only case expects only the file name in the
    // message.
    const Conversion cases[] = {
        {"24-bit bitmap", bitmap(source), {"-Q100"}, true, nullptr},
        {"palette bitmap", bitmap(source.convertToFormat(QImage::Format_Indexed8)), {"-Q100"}, true, nullptr},
        {"1-bit bitmap", bitmap(source.convertToFormat(QImage::Format_Mono)), {"-Q100"}, true, nullptr},
        {"24-bit bitmap stored top down", topDown(source), {"-Q100"}, true, nullptr},
        {"32-bit bitmap with alpha", bitmap(source.convertToFormat(QImage::Format_ARGB32)), {"-Q100"}, true, nullptr},
        {"OS/2 bitmap", os2Bitmap(source), {"-Q100"}, true, nullptr},
        {"1-bit bitmap, biClrUsed 0", handWrittenBitmap(palettePicture(1), 1, false), {"-Q100"}, true, nullptr,
         palettePicture(1)},
        {"1-bit bitmap, biClrUsed 0, top down", handWrittenBitmap(palettePicture(1), 1, true), {"-Q100"}, true,
         nullptr, palettePicture(1)},
        {"4-bit bitmap, biClrUsed 0", handWrittenBitmap(palettePicture(4), 4, false), {"-Q100"}, true, nullptr,
         palettePicture(4)},
        {"4-bit bitmap, biClrUsed 0, top down", handWrittenBitmap(palettePicture(4), 4, true), {"-Q100"}, true,
         nullptr, palettePicture(4)},
        {"8-bit bitmap, biClrUsed 0", handWrittenBitmap(palettePicture(8), 8, false), {"-Q100"}, true, nullptr,
         palettePicture(8)},
        {"8-bit bitmap, biClrUsed 0, top down", handWrittenBitmap(palettePicture(8), 8, true), {"-Q100"}, true,
         nullptr, palettePicture(8)},
        {"text file", "just some text, no picture", {"-Q100"}, false, "not a Windows bitmap"},
        {"JPEG, not a bitmap", QByteArray::fromHex("FFD8FFE000104A464946"), {"-Q100"}, false, "not a Windows bitmap"},
        {"bitmap header only", bitmap(source).left(40), {"-Q100"}, false, "bmplogo.tmp"},
        {"header claiming 20000 x 20000", bitmapClaiming(20000, 20000), {"-Q100"}, false,
         "20000 x 20000 pixels, more than a boot logo can use"},
        {"RLE8 header claiming 20000 x 20000", bitmapClaiming(20000, 20000, 1), {"-Q100"}, false,
         "more than a boot logo can use"},
        {"header claiming 120 x 2^31", bitmapClaiming(120, INT_MIN), {"-Q100"}, false,
         "more than a boot logo can use"},
        {"118 bytes claiming 20000 x 6000", bitmapClaiming(20000, 6000).left(118), {"-Q100"}, false,
         "bmplogo.tmp: the file has 118 bytes, fewer than the 120000000 bytes of the 20000 x 6000 pixels"},
        {"24-bit bitmap cut short", bitmap(source).left(50000), {"-Q100"}, false, "fewer than the"},
        {"quality out of range", bitmap(source), {"-Q0"}, false, "quality"},
        {"file names missing", bitmap(source), {}, false, "usage"},
    };
    QTemporaryDir dir;
    for (const Conversion &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's JPEG is removed so that a refusal cannot pass on an old file.
        QFile::remove(dir.filePath("tempjpeg.tmp"));
        ASSERT_TRUE(testfiles::write(dir.filePath("bmplogo.tmp"), c.input));
        QStringList arguments = c.arguments;
        // The usage case gets no file names; all others get the input and output names last.
        if (!QByteArray(c.name).startsWith("file names"))
            arguments << "bmplogo.tmp" << "tempjpeg.tmp";
        const ToolRun run = runTool(QStringLiteral("bmp2jpg"), arguments, dir.path());
        if (!c.converts) {
            EXPECT_NE(run.exitCode, 0);
            EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
            EXPECT_FALSE(QFile::exists(dir.filePath("tempjpeg.tmp")));
            continue;
        }
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QByteArray jpeg = testfiles::read(dir.filePath("tempjpeg.tmp"));
        // Baseline frame header where Marlune's check looks for a 720 x 576
        // JPEG, and three components at full resolution.
        ASSERT_GT(jpeg.size(), 200);
        EXPECT_EQ(jpeg.mid(158, 2), QByteArray::fromHex("FFC0"));
        // The frame header stores height before width, so these bytes hold 576 and then 720.
        EXPECT_EQ(jpeg.mid(163, 4), QByteArray::fromHex("024002D0"));
        EXPECT_EQ(uchar(jpeg[167]), 3);
        for (int component = 0; component < 3; ++component)
            EXPECT_EQ(uchar(jpeg[169 + 3 * component]), 0x11) << "component " << component;
        const QImage decoded = QImage::fromData(jpeg, "JPG");
        ASSERT_EQ(decoded.size(), QSize(720, 576));
        QImage expected = c.picture.isNull() ? QImage::fromData(c.input, "BMP") : c.picture.convertToFormat(QImage::Format_RGB32);
        if (expected.isNull())   // Qt knows no OS/2 bitmap
            expected = source;
        // 40 dB at quality 100 catches a wrong palette, bit order or row order, each of which
        // would fall far below it.
        EXPECT_GT(mpeg1check::psnr(expected, decoded), 40.0);
    }
}

} // namespace

namespace {

TEST(Bmp2jpg, RefusesAFifoAtOnce)
{
    QTemporaryDir dir;
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("bmplogo.tmp")).constData(), 0600), 0);
    const ToolRun run = runTool(QStringLiteral("bmp2jpg"), {"-Q100", "bmplogo.tmp", "tempjpeg.tmp"}, dir.path());
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains("bmplogo.tmp: not a regular file")) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("tempjpeg.tmp")));
}

} // namespace

namespace {

// Neither tool replaces a FIFO, a device or a folder at its output, nor
// what a link there leads to; the nodes are made in the test's own folder.
TEST(ToolOutput, RefusesToReplaceAnythingButARegularFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(testfiles::write(dir.filePath("logo0.ppm"), ppm(testpictures::logo())));
    ASSERT_TRUE(testfiles::write(dir.filePath("mpeg-1.par"), parameterFile(QStringLiteral("10000000"))));
    ASSERT_TRUE(testfiles::write(dir.filePath("bmplogo.tmp"), saved(testpictures::logo(), "BMP")));
    // The special nodes are named relative to dir.
    const QStringList outputs = testfiles::makeSpecialOutputs(dir.path());
    ASSERT_FALSE(outputs.isEmpty());
    for (const QString &output : outputs) {
        for (const QStringList &command : {QStringList{"mpeg2enc", "mpeg-1.par", output},
                                           QStringList{"bmp2jpg", "-Q100", "bmplogo.tmp", output}}) {
            SCOPED_TRACE((command.join(' ')).toStdString());
            const QFileInfo before(dir.filePath(output));
            const ToolRun run = runTool(command.first(), command.mid(1), dir.path());
            // Exit code 1 exactly, not a crash or a signal, which runTool would report
            // differently.
            EXPECT_EQ(run.exitCode, 1);
            // The message names the output and then the kind of node found there.
            EXPECT_TRUE(run.err.contains(output + ": a ")) << run.err.toStdString();
            EXPECT_TRUE(run.err.contains("not a regular file")) << run.err.toStdString();
            const QFileInfo after(dir.filePath(output));
            // A link must remain a link, and whatever it leads to must not have become a regular
            // file.
            EXPECT_EQ(after.isSymLink(), before.isSymLink());
            EXPECT_FALSE(after.isFile());
        }
    }
}

} // namespace
