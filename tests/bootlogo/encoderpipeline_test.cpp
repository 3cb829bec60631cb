// The encoder pipeline: scripts, tool checks, working files, and a real
// run of the three tools.
#include "bootlogo/encoderpipeline.h"
#include "bootlogo/parfile.h"
#include "base/mpegcheck.h"
#include "support/fakeservices.h"
#include "support/testfiles.h"
#include "support/mpeg1check.h"
#include "support/testpictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// A ProgramDir whose name a careless script would split or expand.
class OddFolderShell : public FakeServices
{
public:
    // The folder's name holds an apostrophe, blanks and a dollar sign. A script that does not
    // single-quote it would end its quote early, split the name into words or expand $HOME. mkpath
    // creates the folder inside the fake's directory before any stub is written into it.
    OddFolderShell()
        : folder(dir.filePath(QStringLiteral("it's a $HOME dir")))
    {
        QDir().mkpath(folder);
    }
    // The tests that use this class find programFile paths inside this folder: the stubs appear in
    // filesIn(folder), and nothing appears in the fake's own directory.
    QString programDir() const override { return folder; }

    QString folder;
};

// A stand-in for a tool: a shell script that leaves traces.
void writeStub(const FakeServices &shell, const QString &name, const QByteArray &body)
{
    // ASSERT_TRUE in a void helper only returns from the helper, so the calling test carries on
    // after a failed write and shows the failure there.
    const QString path = shell.programFile(name);
    ASSERT_TRUE(testfiles::write(path, "#!/bin/sh\n" + body));
    // Adding owner-execute permission lets the script be started as ./name. Without it the
    // pipeline would find the file present but could not run it.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
}

void writeStubs(const FakeServices &shell)
{
    // bmp2jpg records its working folder and arguments, and prints "converted", which the
    // debug-mode test looks for. djpeg copies tempjpeg.tmp to seen.jpg, so a test can tell which
    // JPEG reached it, and creates logo0.ppm. mpeg2enc keeps a copy of the parameter file as
    // seen.par, writes "stream" into fbtemp.tmp, and leaves the files that the script's rm line
    // must delete.
    writeStub(shell, "bmp2jpg", "pwd > bmp2jpg.pwd\necho \"$@\" > bmp2jpg.args\necho converted\n");
    writeStub(shell, "djpeg", "echo \"$@\" > djpeg.args\ncp tempjpeg.tmp seen.jpg\necho P6 > logo0.ppm\n");
    writeStub(shell, "mpeg2enc",
              "pwd > mpeg2enc.pwd\necho \"$@\" > mpeg2enc.args\ncp mpeg-1.par seen.par\n"
              "echo stream > fbtemp.tmp\ntouch stat.out q0.y q0.u q0.v\n");
}

QStringList filesIn(const QString &folder)
{
    // Only plain files are listed, sorted by name, so lists compare in a stable order. Subfolders
    // are never listed, which is why the odd folder itself does not show up in its parent.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

TEST(EncoderScript, LinesInEachMode)
{
    const QString dir = "/opt/it's here";
    // An apostrophe inside single quotes is written as '\'': close the quote, an escaped
    // apostrophe, reopen the quote. "|| exit 1" stops the script when the folder cannot be
    // entered, so no tool runs in the wrong place.
    const QString cd = "cd '/opt/it'\\''s here' || exit 1";
    const QString pause = "# pause: Marlune shows this script's output when it has ended";
    // A failing tool only records its name in $failed, so the rm line still cleans up. The last
    // line, test -z, then gives the script a non-zero exit status when any tool failed.
    const QStringList encodeTools = {"./djpeg -pnm -outfile logo0.ppm tempjpeg.tmp || failed=djpeg",
                                     "./mpeg2enc mpeg-1.par fbtemp.tmp || failed=mpeg2enc",
                                     "rm -f stat.out ./*.y ./*.u ./*.v logo0.ppm tempjpeg.tmp mpeg-1.par",
                                     "test -z \"$failed\""};

    // A normal script begins with "set +x". A debug script leaves that line out and ends with the
    // pause line instead. A file name is quoted only when it needs it, as 'my logo.bmp' below
    // shows.
    EXPECT_EQ(EncoderPipeline::bitmapToJpegScript(dir, dir, "bmplogo.tmp", false),
              (QStringList{"set +x", cd, "./bmp2jpg -Q100 bmplogo.tmp tempjpeg.tmp"}));
    EXPECT_EQ(EncoderPipeline::bitmapToJpegScript(dir, dir, "bmplogo.tmp", true),
              (QStringList{cd, "./bmp2jpg -Q100 bmplogo.tmp tempjpeg.tmp", pause}));
    EXPECT_EQ(EncoderPipeline::bitmapToJpegScript(dir, dir, "my logo.bmp", false),
              (QStringList{"set +x", cd, "./bmp2jpg -Q100 'my logo.bmp' tempjpeg.tmp"}));

    // No input name is passed here: the encoding script always reads tempjpeg.tmp.
    EXPECT_EQ(EncoderPipeline::jpegToMpegScript(dir, dir, false), QStringList({"set +x", cd}) + encodeTools);
    EXPECT_EQ(EncoderPipeline::jpegToMpegScript(dir, dir, true), QStringList{cd} + encodeTools + QStringList{pause});

    // Working elsewhere than beside the tools: into that folder, and the
    // tools by their full path.
    const QStringList elsewhere = EncoderPipeline::jpegToMpegScript(dir, "/tmp/w 1", false);
    // The second argument is the working folder. The script changes into it, and the tools are
    // then named by their quoted full path inside the first folder.
    EXPECT_EQ(elsewhere.at(1), "cd '/tmp/w 1' || exit 1");
    EXPECT_EQ(elsewhere.at(2), "'/opt/it'\\''s here/djpeg' -pnm -outfile logo0.ppm tempjpeg.tmp || failed=djpeg");
    EXPECT_EQ(EncoderPipeline::bitmapToJpegScript(dir, "/w", "bmplogo.tmp", false).last(),
              "'/opt/it'\\''s here/bmp2jpg' -Q100 bmplogo.tmp tempjpeg.tmp");
}

TEST(EncoderPipeline, ScriptsRunInsideAFolderWithBlankQuoteAndDollar)
{
    OddFolderShell shell;
    writeStubs(shell);
    // Old copies of both files exist beforehand, so the checks below show what the run replaced or
    // removed.
    ASSERT_TRUE(testfiles::write(shell.programFile("jpgtemp.tmp"), "old copy"));
    ASSERT_TRUE(testfiles::write(shell.programFile("fbtemp.tmp"), "old logo"));
    QString bitRateText = "10000000";
    EncoderPipeline pipeline(shell.bootLogo());

    pipeline.convertBitmapToJpeg("bmplogo.tmp");
    // encodeJpegToMpeg returns the bit-rate text it used, and the caller stores it back.
    bitRateText = pipeline.encodeJpegToMpeg("jpgtemp.tmp", bitRateText);

    // pwd prints the folder followed by a newline. It is compared with the canonical form of the
    // folder's path.
    const QString here = QDir(shell.folder).canonicalPath() + '\n';
    EXPECT_EQ(testfiles::read(shell.programFile("bmp2jpg.pwd")), here.toUtf8());
    EXPECT_EQ(testfiles::read(shell.programFile("bmp2jpg.args")), "-Q100 bmplogo.tmp tempjpeg.tmp\n");
    EXPECT_EQ(testfiles::read(shell.programFile("mpeg2enc.pwd")), here.toUtf8());
    EXPECT_EQ(testfiles::read(shell.programFile("djpeg.args")), "-pnm -outfile logo0.ppm tempjpeg.tmp\n");
    EXPECT_EQ(testfiles::read(shell.programFile("mpeg2enc.args")), "mpeg-1.par fbtemp.tmp\n");
    // The stub's output has replaced the old logo in fbtemp.tmp.
    EXPECT_EQ(testfiles::read(shell.programFile("fbtemp.tmp")), "stream\n");
    // The intermediate files are gone and nothing of the folder's name was
    // taken for a command: no stray files outside it either.
    EXPECT_EQ(filesIn(shell.folder), (QStringList{"bmp2jpg", "bmp2jpg.args", "bmp2jpg.pwd", "djpeg", "djpeg.args",
                                                  "fbtemp.tmp", "mpeg2enc", "mpeg2enc.args", "mpeg2enc.pwd",
                                                  "seen.par"}));
    // Any file here would come from a folder name that was split or expanded.
    EXPECT_EQ(filesIn(shell.dir.path()), QStringList());
    // Each stage sets its catalogue text and then clears it, the bitmap stage first.
    EXPECT_EQ(shell.statusTexts, (QStringList{shell.catalogueText(10123), "", shell.catalogueText(10121), ""}));
    EXPECT_TRUE(shell.prompts.prompts().empty());
}

TEST(EncoderPipeline, MissingOrEmptyToolStopsAfterTheFirstDeletions)
{
    struct Case
    {
        const char *name;
        const char *tool;
        const char *broken;    // "missing", "empty" or "empty target"
        // This is the catalogue text expected in the error prompt. 10122 also chooses the bitmap
        // stage in the run below.
        int text;
    };
    const Case cases[] = {
        {"bmp2jpg missing", "bmp2jpg", "missing", 10122},
        {"bmp2jpg empty", "bmp2jpg", "empty", 10122},
        {"djpeg missing", "djpeg", "missing", 10119},
        {"djpeg links to an empty file", "djpeg", "empty target", 10119},
        {"mpeg2enc empty", "mpeg2enc", "empty", 10120},
        {"mpeg2enc missing", "mpeg2enc", "missing", 10120},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeServices shell;
        shell.language = 2000;
        writeStubs(shell);
        const QString tool = shell.programFile(c.tool);
        // The tool is removed first and only then made empty or made a link to an empty file, so
        // the check must look at the size of the link's target and not just at whether a file
        // exists.
        QFile::remove(tool);
        if (QByteArray(c.broken) == "empty") {
            ASSERT_TRUE(testfiles::write(tool, QByteArray()));
        } else if (QByteArray(c.broken) == "empty target") {
            ASSERT_TRUE(testfiles::write(shell.dir.filePath("empty"), QByteArray()));
            ASSERT_TRUE(QFile::link(shell.dir.filePath("empty"), tool));
        }
        // Old copies of the working files let the case check which of them each stage deletes
        // before its tool check stops it.
        for (const char *name : {"jpgtemp.tmp", "logo0.ppm", "fbtemp.tmp", "tempjpeg.tmp"})
            ASSERT_TRUE(testfiles::write(shell.programFile(name), "old"));
        QString bitRateText = "1000";
        EncoderPipeline pipeline(shell.bootLogo());

        if (c.text == 10122)
            pipeline.convertBitmapToJpeg("bmplogo.tmp");
        else
            bitRateText = pipeline.encodeJpegToMpeg("jpgtemp.tmp", bitRateText);

        ASSERT_EQ(shell.prompts.prompts().size(), 1u);
        EXPECT_EQ(shell.prompts.prompts()[0].text, shell.catalogueText(c.text));
        EXPECT_EQ(shell.prompts.prompts()[0].icon, PromptIcon::Error);
        EXPECT_EQ(shell.prompts.prompts()[0].title, "Marlune");
        EXPECT_GE(shell.eventPasses, 1);
        const QStringList left = filesIn(shell.dir.path());
        // The bitmap stage has already deleted jpgtemp.tmp but leaves logo0.ppm. The encoding
        // stage deletes logo0.ppm, fbtemp.tmp and the parameter file, keeps the source JPEG, and
        // returns the bit-rate text unchanged.
        if (c.text == 10122) {
            EXPECT_FALSE(left.contains("jpgtemp.tmp"));
            EXPECT_TRUE(left.contains("logo0.ppm"));
        } else {
            EXPECT_FALSE(left.contains("logo0.ppm"));
            EXPECT_FALSE(left.contains("fbtemp.tmp"));
            EXPECT_TRUE(left.contains("jpgtemp.tmp"));
            EXPECT_FALSE(left.contains("mpeg-1.par"));
            EXPECT_EQ(bitRateText, "1000");
        }
        // tempjpeg.tmp survives in every case, and no stub left its argument file. No tool ran at
        // all, not even the ones that were present, and the status line was never set.
        EXPECT_TRUE(left.contains("tempjpeg.tmp"));
        EXPECT_FALSE(left.contains("bmp2jpg.args"));
        EXPECT_FALSE(left.contains("djpeg.args"));
        EXPECT_TRUE(shell.statusTexts.isEmpty());
    }
}

TEST(EncoderPipeline, ParameterFileAndSourceOfAnEncoding)
{
    struct Case
    {
        const char *name;
        // A null QByteArray ({}) means no file. The non-null empty "" writes a file of zero bytes,
        // which the run treats like a missing one.
        QByteArray parfile;    // present before the run unless null
        bool sourceExists;
        bool debug;
        QByteArray parSeen;    // line 19 of the file the encoder saw, or the whole file
        const char *bitRateTextAfter;
        int prompts;
    };
    const Case cases[] = {
        {"no parameter file", {}, true, false, "2500000.0", "2500000", 0},
        {"empty parameter file", "", true, false, "2500000.0", "2500000", 0},
        {"parameter file left over", "kept as it is\r\n", false, false, "kept as it is\r\n", "1000", 0},
        {"debug mode", {}, false, true, "2500000.0", "2500000", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeServices shell;
        shell.debug = c.debug;
        // Only the debug case shows prompts, three of them. The other cases must leave these
        // answers unused.
        shell.prompts.answer("720");
        shell.prompts.answer("576");
        writeStubs(shell);
        if (!c.parfile.isNull()) {
            ASSERT_TRUE(testfiles::write(shell.programFile("mpeg-1.par"), c.parfile));
        }
        ASSERT_TRUE(testfiles::write(shell.programFile("tempjpeg.tmp"), "from bmp2jpg"));
        const QString source = shell.dir.filePath("user.jpg");
        if (c.sourceExists) {
            ASSERT_TRUE(testfiles::write(source, "the user's JPEG"));
        }
        QString bitRateText = "1000";

        bitRateText = EncoderPipeline(shell.bootLogo()).encodeJpegToMpeg(source, bitRateText);

        const QByteArray seen = testfiles::read(shell.programFile("seen.par"));
        if (c.parSeen.endsWith('\n'))
            EXPECT_EQ(seen, c.parSeen);
        else
            EXPECT_EQ(seen.split('\n').value(18), c.parSeen + '\r');
        EXPECT_EQ(bitRateText, c.bitRateTextAfter);
        // When the user's JPEG exists, djpeg sees it through tempjpeg.tmp. When it does not, djpeg
        // gets bmp2jpg's earlier output.
        EXPECT_EQ(testfiles::read(shell.programFile("seen.jpg")),
                  c.sourceExists ? "the user's JPEG" : "from bmp2jpg");
        EXPECT_EQ(int(shell.prompts.prompts().size()), c.prompts);
        // In every case the parameter file and the script file are gone after the run.
        EXPECT_FALSE(QFile::exists(shell.programFile("mpeg-1.par")));
        EXPECT_FALSE(QFile::exists(shell.programFile("encode.sh")));
    }
}

TEST(EncoderPipeline, DebugModeShowsTheScriptOutputAfterwards)
{
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug" : "normal");
        FakeServices shell;
        shell.debug = debug;
        writeStubs(shell);

        EncoderPipeline(shell.bootLogo()).convertBitmapToJpeg("bmplogo.tmp");

        const QStringList messages = shell.prompts.messages();
        if (!debug) {
            EXPECT_TRUE(messages.isEmpty());
            continue;
        }
        ASSERT_EQ(messages.size(), 1);
        // The message holds the script's own output and its exit status, and it is shown with the
        // information icon.
        EXPECT_TRUE(messages[0].contains("converted")) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains("exit status 0")) << messages[0].toStdString();
        EXPECT_EQ(shell.prompts.prompts()[0].icon, PromptIcon::Information);
        EXPECT_FALSE(QFile::exists(shell.programFile("encode.sh")));
    }
}

TEST(EncoderPipeline, RealToolsTurnAPictureIntoTheBootLogo)
{
    struct Case
    {
        const char *name;
        bool viaBitmap;          // else a 720 x 576 JPEG of the user's
        QStringList leftOver;    // besides the tools
    };
    // In the bitmap case there is no jpgtemp.tmp, so the encoding reads bmp2jpg's tempjpeg.tmp,
    // and the script deletes that file. The user's jpgtemp.tmp survives in the JPEG case.
    const Case cases[] = {
        {"bitmap", true, {"bmplogo.tmp", "fbtemp.tmp"}},
        {"JPEG", false, {"fbtemp.tmp", "jpgtemp.tmp"}},
    };
    const QImage source = testpictures::logo();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeServices shell;
        for (const char *tool : {"bmp2jpg", "djpeg", "mpeg2enc"})
            ASSERT_TRUE(QFile::link(QStringLiteral(MARLUNE_PROGRAM_DIR "/") + tool, shell.programFile(tool)));
        QString bitRateText = "10000000";
        EncoderPipeline pipeline(shell.bootLogo());
        if (c.viaBitmap) {
            ASSERT_TRUE(source.save(shell.programFile("bmplogo.tmp"), "BMP"));
            pipeline.convertBitmapToJpeg("bmplogo.tmp");
        } else {
            ASSERT_TRUE(source.save(shell.programFile("jpgtemp.tmp"), "JPG", 95));
        }
        bitRateText = pipeline.encodeJpegToMpeg("jpgtemp.tmp", bitRateText);

        const QByteArray stream = testfiles::read(shell.programFile("fbtemp.tmp"));
        mpeg1check::SequenceHeader h;
        ASSERT_TRUE(mpeg1check::sequenceHeader(stream, h));
        EXPECT_EQ(QSize(h.width, h.height), QSize(720, 576));
        EXPECT_EQ(h.aspectCode, 8);
        EXPECT_EQ(h.frameRateCode, 3);
        // The MPEG-1 bit-rate field counts units of 400 bit/s: 10000000 / 400 = 25000.
        EXPECT_EQ(h.bitRateField, 25000);
        EXPECT_EQ(h.vbvBufferSize, 20);
        EXPECT_LE(mpeg1check::pictureBytes(stream), 50000);
        const mpeg1check::Picture decoded = mpeg1check::decode(stream);
        ASSERT_FALSE(decoded.rgb.isNull());
        // The decoded picture must stay above 32 dB PSNR against the original image.
        EXPECT_GT(mpeg1check::psnr(source, decoded.rgb), 32.0);

        QStringList left = filesIn(shell.dir.path());
        for (const char *tool : {"bmp2jpg", "djpeg", "mpeg2enc"})
            left.removeOne(tool);
        EXPECT_EQ(left, c.leftOver);
        EXPECT_TRUE(shell.prompts.prompts().empty());
    }
}

// Our own mpeg2enc beside the program: the frame is coded here, to the
// very bytes the tool makes of the same pixels, and leaves nothing else.
// Another encoder in its place, a missing tool or debug mode keep the
// scripts.
TEST(EncoderPipeline, OurOwnEncoderIsStoodInForWithTheSameStream)
{
    struct Case
    {
        const char *name;
        const char *replaced;   // a tool that is a script, or missing
        bool missing;
        bool debug;
        bool inProcess;
    };
    const Case cases[] = {
        {"our tools", nullptr, false, false, true},
        {"another encoder", "mpeg2enc", false, false, false},
        {"djpeg missing", "djpeg", true, false, false},
        {"debug mode", nullptr, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeServices shell;
        shell.debug = c.debug;
        for (const char *tool : {"bmp2jpg", "djpeg", "mpeg2enc"}) {
            if (c.replaced && QByteArray(tool) == c.replaced) {
                if (!c.missing)
                    writeStub(shell, tool, "exec \"" MARLUNE_PROGRAM_DIR "/mpeg2enc\" \"$@\"\n");
                continue;
            }
            ASSERT_TRUE(QFile::link(QStringLiteral(MARLUNE_PROGRAM_DIR "/") + tool, shell.programFile(tool)));
        }
        // Coding in-process happens only with all three real tools linked and debug mode off.
        EXPECT_EQ(EncoderPipeline(shell.bootLogo()).codesInProcess(), c.inProcess);
    }

    FakeServices shell;
    for (const char *tool : {"bmp2jpg", "djpeg", "mpeg2enc"})
        ASSERT_TRUE(QFile::link(QStringLiteral(MARLUNE_PROGRAM_DIR "/") + tool, shell.programFile(tool)));
    const QImage frame = testpictures::logo().convertToFormat(QImage::Format_RGB888);
    EncoderPipeline pipeline(shell.bootLogo());
    EXPECT_EQ(pipeline.codeFrame(frame, "1000"), "2500000");   // the parameter file's rule
    EXPECT_FALSE(pipeline.failed());
    const QByteArray stream = testfiles::read(shell.programFile("fbtemp.tmp"));
    EXPECT_TRUE(checkBoxReadiness(stream, stream.size()).boxReady());
    // The single picture stays within 12500 bytes.
    EXPECT_LE(mpeg1check::pictureBytes(stream), 12500);
    QStringList left = filesIn(shell.dir.path());
    for (const char *tool : {"bmp2jpg", "djpeg", "mpeg2enc"})
        left.removeOne(tool);
    // Coding in-process leaves no working file, only the stream.
    EXPECT_EQ(left, QStringList{"fbtemp.tmp"});
    EXPECT_TRUE(shell.prompts.prompts().empty());

    // The tool on the same pixels.
    QTemporaryDir tool;
    QByteArray ppm;
    QBuffer buffer(&ppm);
    buffer.open(QIODevice::WriteOnly);
    // The same RGB888 pixels are saved as PPM and handed to the real encoder, together with a
    // parameter file written for the same bit rate, in a folder of their own.
    ASSERT_TRUE(frame.save(&buffer, "PPM"));
    ASSERT_TRUE(testfiles::write(tool.filePath("logo0.ppm"), ppm));
    writeParfile(tool.filePath("mpeg-1.par"), "2500000", ParfileDisplay());
    QProcess run;
    run.setWorkingDirectory(tool.path());
    run.start(QStringLiteral(MARLUNE_PROGRAM_DIR "/mpeg2enc"), {"mpeg-1.par", "fbtemp.tmp"});
    // The run may take up to 60 s. On a non-zero exit the encoder's stderr is shown.
    ASSERT_TRUE(run.waitForFinished(60000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    // The stream coded in-process must be byte-for-byte the stream the tool writes.
    EXPECT_TRUE(testfiles::read(tool.filePath("fbtemp.tmp")) == stream) << "not the tool's stream";
}

} // namespace
