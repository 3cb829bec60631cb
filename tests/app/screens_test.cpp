// Every page and dialog of Marlune (in each language) and of Tessel as a
// picture. Here each one is only rendered and checked to show something;
// with MARLUNE_SCREENS_DIR set they are written there as PNG files
// (<language>/<name>.png, "common/" for the windows of one language only,
// "x2/" in front on a screen of twice the density), so that two builds can
// be compared pixel by pixel with scripts/compare-screens.sh.
//
// The windows are reached by their object names and menu items, as a user
// reaches them, so that the pictures stay comparable when classes change.
#include "mainwindowfixture.h"

#include "support/mpegfixture.h"
#include "tessel/tesselwindow.h"
#include "base/fileaccess.h"
#include "channels/channellistwindow.h"
#include "ui/qtprompter.h"

#include <QAction>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <ctime>

namespace {

// The language's folder: its offset in the catalogue gives its texts.
struct Language
{
    int offset;
    const char *folder;
    const char *menuItem;
};

void PrintTo(const Language &language, std::ostream *out)
{
    *out << language.folder;
}

const Language AllLanguages[] = {
    {0, "de", "Sprache_Deutsch"}, {1000, "en", "Sprache_English"}, {2000, "pl", "Sprache_Polski"}};

// Lets posted layout and paint work run, also what that work posts.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// A picture of one colour shows nothing of the window.
bool showsSomething(const QImage &image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

// Renders widget and, when asked to, writes it as folder/name.png.
void shoot(QWidget *widget, const QString &folder, const QString &name)
{
    ASSERT_NE(widget, nullptr) << qPrintable(name);
    ASSERT_TRUE(widget->isVisible()) << qPrintable(name);
    settle();
    const QPixmap picture = widget->grab();
    ASSERT_FALSE(picture.isNull()) << qPrintable(name);
    EXPECT_TRUE(showsSomething(picture.toImage())) << qPrintable(name);

    QString root = qEnvironmentVariable("MARLUNE_SCREENS_DIR");
    if (root.isEmpty())
        return;
    if (qApp->devicePixelRatio() > 1)
        root += QStringLiteral("/x2");
    const QString dir = root + u'/' + folder;
    ASSERT_TRUE(QDir().mkpath(dir)) << qPrintable(dir);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG")) << qPrintable(name);
    QString error;
    EXPECT_TRUE(writeFileAtomic(dir + u'/' + name + QStringLiteral(".png"), png, &error))
        << qPrintable(name) << ": " << qPrintable(error);
}

// The shown window of that object name, parented or not.
QWidget *shownWindow(const char *name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String(name))
            return w;
    return nullptr;
}

// Runs ask, which opens a modal dialog and waits in it; the dialog is
// photographed and closed from inside its wait.
void shootModal(const QString &folder, const QString &name, const std::function<void()> &ask)
{
    bool shot = false;
    int tries = 0;
    QObject lookingOnlyMeanwhile; // its end cancels a look still pending
    std::function<void()> look = [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog) {
            if (++tries < 200)
                QTimer::singleShot(10, &lookingOnlyMeanwhile, look);
            return;
        }
        shoot(dialog, folder, name);
        shot = true;
        if (auto *d = qobject_cast<QDialog *>(dialog))
            d->done(0);
    };
    QTimer::singleShot(0, &lookingOnlyMeanwhile, look);
    ask();
    EXPECT_TRUE(shot) << qPrintable(name);
}

// A 120 x 64 RAW logo: a frame, a ring and a chequered band.
QByteArray lcdLogo()
{
    QByteArray raw(120 * 64, '\xFF');
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 120; ++x) {
            const int dx = x - 84, dy = y - 32;
            const bool frame = x < 2 || x > 117 || y < 2 || y > 61;
            const bool ring = dx * dx + dy * dy <= 22 * 22 && dx * dx + dy * dy >= 16 * 16;
            const bool band = x >= 8 && x < 48 && y >= 8 && y < 56 && (x / 4 + y / 4) % 2 == 0;
            if (frame || ring || band)
                raw[y * 120 + x] = 0;
        }
    return raw;
}

// A 720 x 576 picture with smooth shades and sharp edges, where any change
// of the encoder shows.
QImage bootLogoPicture()
{
    QImage picture(720, 576, QImage::Format_RGB32);
    for (int y = 0; y < 576; ++y)
        for (int x = 0; x < 720; ++x) {
            const int dx = x - 480, dy = y - 288;
            const bool disc = dx * dx + dy * dy < 160 * 160;
            const bool stripe = x >= 60 && x < 300 && (x / 12) % 2 == 0;
            picture.setPixel(x, y, disc ? qRgb(250, 220 - y / 4, 40)
                                   : stripe ? qRgb(20, 20, 20)
                                            : qRgb(x * 255 / 719, 80 + y * 100 / 575, 255 - x * 200 / 719));
        }
    return picture;
}

class ScreensOfMarlune : public MainWindowFixture, public ::testing::WithParamInterface<Language>
{
protected:
    void SetUp() override
    {
        // The backups' dates are shown in local time.
        qputenv("TZ", "UTC");
        tzset();
        QApplication::setCursorFlashTime(0); // the text cursor stays shown, never blinks
    }

    // Started in the language of the configuration file: a language chosen
    // in the menu lasts only until the next load of the file.
    MainWindow &startInLanguage()
    {
        const QByteArray config = "[Marlune]\r\nIP=\r\nUserID=\r\nPW=\r\nPath=\r\nPathSettings1=\r\nPathSettings2=\r\n"
                                  "PathSettings3=\r\nDatei1=\r\nDatei2=\r\nDatei3=\r\nDatei4=\r\nSprache=";
        testfiles::write(path("marlune.cfg"), config + QByteArray::number(GetParam().offset) + "\r\n");
        MainWindow &f = start();
        EXPECT_TRUE(action(GetParam().menuItem)->isChecked());
        return f;
    }

    QAction *action(const char *name) const
    {
        QAction *a = form->findChild<QAction *>(QLatin1String(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }

    void showPage(int index)
    {
        auto *tabs = form->findChild<LightTab *>(QStringLiteral("LightTab1"));
        ASSERT_NE(tabs, nullptr);
        tabs->setActiveTab(index);
        settle();
    }

    void shootWindow(QWidget *window, const QString &name) { shoot(window, GetParam().folder, name); }
    void shootAndClose(const char *objectName, const QString &name)
    {
        QWidget *window = shownWindow(objectName);
        shootWindow(window, name);
        if (window)
            window->close();
        settle();
    }

    QString writeLcdLogo()
    {
        testfiles::write(path("pattern.raw"), lcdLogo());
        return path("pattern.raw");
    }
};

} // namespace

TEST_P(ScreensOfMarlune, MainWindowPages)
{
    MainWindow &f = startInLanguage();
    shootWindow(&f, "form1-lcdpage");
    f.openByContent(writeLcdLogo());
    shootWindow(&f, "form1-lcdpage-logo");

    showPage(1);
    shootWindow(&f, "form1-bootlogopage");
    testfiles::write(path("logo.m1v"), mpegfixture::encode(mpegfixture::colourAreas(720, 576)));
    f.openByContent(path("logo.m1v"));
    shootWindow(&f, "form1-bootlogopage-logo");
    // A picture goes through the real tools beside the program, without a
    // frame; the only message is the note that it is being encoded.
    for (const char *tool : {"bmp2jpg", "djpeg", "mpeg2enc"})
        ASSERT_TRUE(QFile::link(QStringLiteral(MARLUNE_PROGRAM_DIR "/") + tool, path(tool)));
    ASSERT_TRUE(bootLogoPicture().save(path("picture.bmp"), "BMP"));
    prompts.answer(false);
    f.openByContent(path("picture.bmp"));
    EXPECT_EQ(prompts.messages().size(), 1);
    prompts.clear();
    shootWindow(&f, "form1-bootlogopage-picture");

    showPage(2);
    shootWindow(&f, "form1-channellistpage");
    EXPECT_EQ(prompts.prompts().size(), 0u) << qPrintable(prompts.messages().join(u'\n'));
}

TEST_P(ScreensOfMarlune, Dialogs)
{
    // Two kept versions of the LCD logo of one box.
    const QString versions = path("backups/127.0.0.1/var/tuxbox/boot/logo-lcd/");
    ASSERT_TRUE(QDir().mkpath(versions));
    ASSERT_TRUE(testfiles::write(versions + "20260102-030405-006", lcdLogo()));
    ASSERT_TRUE(testfiles::write(versions + "20250607-080910-011", QByteArray(120 * 64, '\0')));
    // The desktop cannot show the read-me: Marlune's own window does.
    openUrl = [](const QUrl &) { return false; };
    testfiles::write(path(text(10010, GetParam().offset)), "Marlune\n=======\n\nÄÖÜ äöü ß ąćęłńóśźż\n");
    MainWindow &f = startInLanguage();
    f.openByContent(writeLcdLogo());

    action("LcdGrid")->trigger();
    action("LcdZoom4")->trigger();
    shootAndClose("LcdZoomWindow", "lcdzoomwindow");

    action("LcdText")->trigger();
    QWidget *textTool = shownWindow("LcdTextTool");
    ASSERT_NE(textTool, nullptr);
    auto *textField = textTool->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(textField, nullptr);
    QTest::keyClicks(textField, "Marlune");
    shootWindow(&f, "form1-lcdpage-text");
    shootAndClose("LcdTextTool", "lcdtexttool");

    action("FTP_Einstellung")->trigger();
    shootAndClose("Form2", "form2");
    action("About")->trigger();
    shootAndClose("frmAbout", "frmabout");
    action("Sicherungen")->trigger();
    shootAndClose("frmBackups", "backups");
    action("Kanallisten")->trigger();
    shootWindow(shownWindow("frmChannelLists"), "channellists-empty");
    // With lists, one of their problems and the services filtered.
    testfiles::write(path("services.xml"),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zapit>\n<sat name=\"Astra 19.2E\">\n"
                     "<transponder id=\"0441\" onid=\"0001\" frequency=\"11836000\">\n"
                     "<channel service_id=\"6dca\" name=\"Das Erste\" service_type=\"01\"/>\n"
                     "<channel service_id=\"6dcb\" name=\"Bayerisches Fernsehen Süd\" service_type=\"01\"/>\n"
                     "</transponder>\n</sat>\n</zapit>\n");
    testfiles::write(path("bouquets.xml"),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zapit>\n"
                     "<Bouquet name=\"Favoriten\" hidden=\"0\" locked=\"1\">\n"
                     "<channel serviceID=\"6dca\" name=\"Das Erste\" tsid=\"0441\" onid=\"0001\"/>\n"
                     "<channel serviceID=\"7777\" name=\"Alter Sender\" tsid=\"0441\" onid=\"0001\"/>\n"
                     "</Bouquet>\n<Bouquet name=\"Dritte\" hidden=\"1\" locked=\"0\">\n</Bouquet>\n</zapit>\n");
    auto *channelLists = qobject_cast<ChannelListWindow *>(shownWindow("frmChannelLists"));
    ASSERT_NE(channelLists, nullptr);
    ASSERT_TRUE(channelLists->openFiles(path("services.xml"), path("bouquets.xml")));
    shootAndClose("frmChannelLists", "channellists");
    action("Readme")->trigger();
    shootAndClose("ReadmeWindow", "readmewindow");

    f.activateWindow();
    settle();
    QtPrompter prompter;
    shootModal(GetParam().folder, "prompter-message", [&] {
        prompter.message("Marlune", text(10117, GetParam().offset), PromptIcon::Error);
    });
    shootModal(GetParam().folder, "prompter-question", [&] {
        prompter.question("Marlune", text(10648, GetParam().offset), PromptIcon::Question);
    });
    EXPECT_EQ(prompts.prompts().size(), 0u) << qPrintable(prompts.messages().join(u'\n'));
}

INSTANTIATE_TEST_SUITE_P(Languages, ScreensOfMarlune, ::testing::ValuesIn(AllLanguages),
                         [](const ::testing::TestParamInfo<Language> &info) { return info.param.folder; });

// The first start's chooser comes before any language.
using ScreensOfTheFirstStart = MainWindowFixture;

TEST_F(ScreensOfTheFirstStart, LanguageChooser)
{
    QApplication::setCursorFlashTime(0);
    start();
    shoot(shownWindow("frmLanguage"), "common", "frmlanguage");
}

// Tessel speaks German only.
TEST(ScreensOfTessel, EmptyAndWithALogo)
{
    QApplication::setCursorFlashTime(0);
    QTemporaryDir dir;
    ScriptedPrompter prompts;
    tessel::MainWindow tessel(prompts, dir.path(), "www.example.org");
    tessel.show();
    shoot(&tessel, "common", "tessel");

    // A pair of four colours in bands: the header, then one index a pixel.
    QByteArray raw("\xD0\x02\x40\x02\xFF", 5);
    for (int y = 0; y < 576; ++y)
        for (int x = 0; x < 720; ++x)
            raw += char((x / 90 + y / 72 + (x + y) / 200) % 4);
    const QByteArray pal("\x0A\x14\x1E\xFF\x00\x80\x00\xA0\x50\xF0\xDC\x28", 12);
    ASSERT_TRUE(testfiles::write(dir.filePath("logo.raw"), raw));
    ASSERT_TRUE(testfiles::write(dir.filePath("logo.pal"), pal));
    prompts.answer(dir.filePath("logo.raw"));
    prompts.answer(dir.filePath("logo.pal"));
    auto *load = tessel.findChild<QPushButton *>(QStringLiteral("Command1"));
    ASSERT_NE(load, nullptr);
    load->click();
    shoot(&tessel, "common", "tessel-logo");
    EXPECT_EQ(prompts.messages(), QStringList());
}
