// The boot-logo page end to end in the real window: recognition, messages,
// recent files, the preview, and the frame in the encoded result.
#include "mainwindowfixture.h"

#include "bootlogo/mediaplayer.h"
#include "support/mpegfixture.h"
#include "support/mpeg1check.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

namespace {

// A 1 x 1 GIF with a two-colour table, version bytes left to the caller.
QByteArray gif(const char *version)
{
    static const char rest[] = "\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00"
                               "\x00\x02\x02"
                               "D\x01\x00;";
    // The version follows the signature directly; the explicit length keeps the embedded zero
    // bytes and drops only the terminating zero of the literal.
    return QByteArray("GIF") + version + QByteArray(rest, sizeof rest - 1);
}

// Encodes into memory at quality 95; if saving fails the result stays empty and the offset checks
// below fail.
QByteArray jpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}

// RGB32 carries no alpha, so every pixel is exactly the given colour.
QImage filled(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Fixture for the boot-logo page; SetUp links the three real tools into the working folder, writes
// the configuration and only then starts the window, so every test begins on a freshly started
// form.
class BootLogoPageTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        // The real tools beside the program, as an installation has them.
        for (const char *tool : {"bmp2jpg", "djpeg", "mpeg2enc"})
            ASSERT_TRUE(QFile::link(QStringLiteral(MARLUNE_PROGRAM_DIR "/") + tool, path(tool)));
        writeConfig();
        start();
    }

    BootLogoPage &page() { return *bootLogoPage(*form); }
    QString logo() { return page().currentLogo(); }
    // Sorted file names in the working folder minus the tool links and the configuration, so only
    // files a load produced or a test wrote remain.
    QStringList workingFiles() const
    {
        QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
        for (const char *kept : {"bmp2jpg", "djpeg", "mpeg2enc", "marlune.cfg"})
            files.removeAll(kept);
        return files;
    }
};

} // namespace

TEST_F(BootLogoPageTest, RecognitionByTheFirstBytes)
{
    // A logo the box can show; any other stream is made into one (tested
    // with the loader).
    const QByteArray mpeg = mpegfixture::encode(mpegfixture::colourAreas(720, 576));
    QImage bitmap720 = filled(720, 576, qRgb(200, 40, 40));
    QByteArray bmp720;
    {
        QBuffer b(&bmp720);
        b.open(QIODevice::WriteOnly);
        bitmap720.save(&b, "BMP");
    }
    QByteArray bmpOther;
    {
        QBuffer b(&bmpOther);
        b.open(QIODevice::WriteOnly);
        filled(64, 48, qRgb(0, 90, 200)).save(&b, "BMP");
    }
    const QByteArray jfif720 = jpeg(filled(720, 576, qRgb(40, 160, 40)));
    // These pin the encoder's layout: the marker at offset 6 and the frame header at 158, which
    // the Exif variant then shifts.
    ASSERT_EQ(jfif720.mid(6, 4), "JFIF");
    ASSERT_EQ(jfif720.mid(158, 2), "\xFF\xC0");
    // The same picture behind an Exif segment: the frame header moves on.
    const QByteArray exif720 = jfif720.left(2) + QByteArray("\xFF\xE1\x00\x10" "Exif\0\0abcdefgh", 18) + jfif720.mid(2);
    const QByteArray jpegOther = jpeg(filled(100, 75, qRgb(40, 160, 40)));

    struct Case
    {
        const char *name;
        // A null array means no file is written, while QByteArray("") is empty but not null, so
        // the "empty" case writes a zero-byte file.
        QByteArray bytes;           // null: no file at all
        QStringList messages;       // German texts
        bool entersRecent;
        enum { Untouched, Itself, Encoded, Empty } preview;
    };
    const QString bmp720Text = text(10067).replace("%1", "720").replace("%2", "576");
    // The cases run in order on one page, so each case's "before" is whatever the previous case
    // left. The Exif JPEG expects the same message as the 100 x 75 one, not the 720 x 576 one.
    const Case cases[] = {
        {"MPEG-1 under any name.txt", mpeg, {}, true, Case::Itself},
        {"old.gif", gif("87a"), {text(10128).arg("8", "7", "a")}, true, Case::Encoded},
        {"new.gif", gif("89a"), {text(10128).arg("8", "9", "a")}, true, Case::Encoded},
        {"exact.bmp", bmp720, {bmp720Text}, true, Case::Encoded},
        {"other.bmp", bmpOther, {text(10068).replace("%1", "64").replace("%2", "48")}, true, Case::Encoded},
        {"exact.jpg", jfif720, {text(10075)}, true, Case::Encoded},
        {"exif.jpg", exif720, {text(10079)}, true, Case::Encoded},
        {"other.jpg", jpegOther, {text(10079)}, true, Case::Encoded},
        {"notes.txt", "just some text\n", {text(10083)}, true, Case::Empty},
        {"empty", QByteArray(""), {text(10063)}, false, Case::Untouched},
        {"missing", QByteArray(), {text(10063)}, false, Case::Untouched},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(c.name);
        if (!c.bytes.isNull()) {
            ASSERT_TRUE(testfiles::write(file, c.bytes));
        }
        // Snapshots let the Untouched cases prove that a rejected file changes neither the preview
        // nor the newest recent entry.
        const QString before = logo();
        const QString recentBefore = form->recentFiles().slot(1);
        // Cleared so that only this load's prompts are compared.
        prompts.clear();

        page().loadBootLogo(file);

        EXPECT_EQ(prompts.messages(), c.messages);
        for (const auto &p : prompts.prompts()) {
            if (p.kind == ScriptedPrompter::Kind::Message) {
                // A message starting with either prefix must carry the information icon; every
                // other message must be shown as an error.
                EXPECT_EQ(p.icon, p.text.startsWith("Das Logo ist ist") || p.text.startsWith("Das Logo ist eine GIF")
                                      ? PromptIcon::Information
                                      : PromptIcon::Error);
            }
        }
        EXPECT_EQ(form->recentFiles().slot(1), c.entersRecent ? file : recentBefore);
        switch (c.preview) {
        case Case::Untouched: EXPECT_EQ(logo(), before); break;
        case Case::Itself: EXPECT_EQ(logo(), file); break;
        case Case::Empty: EXPECT_EQ(logo(), QString()); break;
        case Case::Encoded:
            // Every encoded case previews the same temporary file, and the player must hold a
            // decoded picture of it.
            EXPECT_EQ(logo(), path("fbtemp.tmp"));
            EXPECT_FALSE(page().mediaPlayer()->picture().isNull());
            break;
        }
        EXPECT_FALSE(form->isBusy());
        // After each load the busy state ends, the load command is enabled again and the status
        // line is cleared.
        EXPECT_TRUE(page().command(11)->isEnabled());
        EXPECT_EQ(page().statusLabel()->text(), QString());
        // Only the encoded logo and the direct chain's bitmap stay.
        QStringList left = workingFiles();
        left.removeAll("bmplogo.tmp");
        for (const Case &other : cases)
            left.removeAll(other.name);
        EXPECT_TRUE(left.isEmpty() || left == QStringList{"fbtemp.tmp"}) << left.join(' ').toStdString();
    }
    EXPECT_FALSE(QFile::exists(path("missing")));
}

TEST_F(BootLogoPageTest, OpeningAPictureSwitchesThePageAndEntersItOnce)
{
    ASSERT_TRUE(filled(80, 60, qRgb(9, 9, 9)).save(path("a.bmp"), "BMP"));
    form->openByContent(path("a.bmp"));
    EXPECT_EQ(visiblePage(), 1);
    EXPECT_EQ(form->recentFiles().slot(1), path("a.bmp"));
    // An empty second slot shows the file was entered only once.
    EXPECT_EQ(form->recentFiles().slot(2), QString());
    EXPECT_EQ(logo(), path("fbtemp.tmp"));
}

TEST_F(BootLogoPageTest, OnlyRegularFilesAreRead)
{
    const QString fifo = path("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A pipe is refused with the same message as an empty or missing file and is not entered as
    // recent.
    page().loadBootLogo(fifo);   // would block on a read
    EXPECT_EQ(prompts.messages(), QStringList{text(10063)});
    EXPECT_EQ(form->recentFiles().slot(1), QString());
    page().loadBootLogo(dir.path());
    // A folder is refused as well and adds a second message.
    EXPECT_EQ(prompts.messages().size(), 2);
}

TEST_F(BootLogoPageTest, AFrameShowsForABitmapButNotForA720x576Jpeg)
{
    const QImage white = filled(720, 576, qRgb(255, 255, 255));
    ASSERT_TRUE(white.save(path("white.bmp"), "BMP"));
    testfiles::write(path("white.jpg"), jpeg(white));

    struct Case
    {
        const char *file;
        bool framed;
    };
    for (const Case &c : {Case{"white.bmp", true}, Case{"white.jpg", false}}) {
        SCOPED_TRACE(c.file);
        prompts.clear();
        // Queued answers: yes to the frame question, then the width; the page sets the height to
        // 30 itself.
        prompts.answer(true);   // a frame ...
        prompts.answer("40");   // ... 40 pixels wide, 30 high
        page().loadBootLogo(path(c.file));
        // The JPEG goes to the encoder as it is: no frame is asked for.
        EXPECT_EQ(page().sideBorder(), c.framed ? 40 : 0);
        EXPECT_EQ(page().topBorder(), c.framed ? 30 : 0);

        // The encoded logo is decoded back to check the frame in the real output.
        const mpeg1check::Picture decoded = mpeg1check::decode(testfiles::read(path("fbtemp.tmp")));
        ASSERT_FALSE(decoded.luma.isNull());
        EXPECT_EQ(decoded.luma.size(), QSize(720, 576));
        EXPECT_GT(qGray(decoded.rgb.pixel(360, 288)), 230);
        // Points 15 from the left and right edges (15 and 720 - 705) lie inside the 40-pixel side
        // border, and points 10 from the top and 11 from the bottom (576 - 565) lie inside the
        // 30-pixel top and bottom borders, so they are dark only when framed.
        for (QPoint inFrame : {QPoint(15, 288), QPoint(360, 10), QPoint(705, 300), QPoint(360, 565)})
            EXPECT_EQ(qGray(decoded.rgb.pixel(inFrame)) < 30, c.framed) << inFrame.x() << "," << inFrame.y();
    }
    // The direct chain keeps its bitmap until the end; the copy is gone.
    EXPECT_TRUE(QFile::exists(path("bmplogo.tmp")));
    // The working copy made for the JPEG must not outlive the load.
    EXPECT_FALSE(QFile::exists(path("jpgtemp.tmp")));
}

TEST_F(BootLogoPageTest, LoadButtonAsksForAFileAndTheBitRateBoxIsCorrected)
{
    ASSERT_TRUE(filled(320, 240, qRgb(9, 9, 9)).save(path("dark.bmp"), "BMP"));
    // An invalid rate is put in first, so the load can be seen correcting it to 2500000.
    page().bitRateEdit()->setText("1000");
    prompts.answer(path("dark.bmp"));
    QTest::mouseClick(page().command(11), Qt::LeftButton);
    // The first prompt must be the open dialog with the catch-all logo filter, starting in the
    // working folder.
    ASSERT_GE(prompts.prompts().size(), 1u);
    EXPECT_EQ(prompts.prompts()[0].kind, ScriptedPrompter::Kind::Open);
    EXPECT_EQ(prompts.prompts()[0].request.filters.value(0).name, "Logo (*.*)");
    EXPECT_EQ(prompts.prompts()[0].request.initialDirectory, dir.path());
    EXPECT_EQ(logo(), path("fbtemp.tmp"));
    EXPECT_EQ(page().bitRateEdit()->text(), "2500000");
    EXPECT_FALSE(form->isBusy());

    // Cancelled: nothing changes.
    prompts.clear();
    // No answer is queued this time, so the dialog yields no file.
    QTest::mouseClick(page().command(11), Qt::LeftButton);
    EXPECT_EQ(prompts.messages(), QStringList());
    EXPECT_EQ(logo(), path("fbtemp.tmp"));
    EXPECT_FALSE(form->isBusy());
}
