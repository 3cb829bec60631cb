/*
 * Drives the main window through start-up, layout, tabs, working files, exit, loading and saving a
 * logo, the busy lock and the LCD edit menu. Each test writes a configuration beside the program
 * with writeConfig, calls start, and checks the window through fixture helpers that look up pages,
 * commands and menu items, reading files back from the program folder. Raw LCD logos are 7680
 * bytes, one byte per pixel in rows of 120, and a zero byte is drawn black.
 */
#include "mainwindowfixture.h"

#include "bootlogo/mediaplayer.h"
#include "base/statefile.h"
#include "lcd/lcdpage.h"
#include "lcd/lcdzoomwindow.h"
#include "lcd/lcdpicture.h"
#include "support/processrun.h"
#include "app/connectiondialog.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSysInfo>
#include <QTest>

using MainWindowTest = MainWindowFixture;

TEST_F(MainWindowTest, StartUpShowsTheLcdPageWithTheLogoBesideTheProgram)
{
    writeConfig();
    QByteArray raw(7680, char(0xFF));
    // Only the first byte is zero, so pixel (0, 0) is black and its right neighbour, read from the
    // 0xFF bytes, is not.
    raw[0] = 0;
    testfiles::write(path("logo-lcd"), raw);
    testfiles::write(path("fbtemp.tmp"), "stale");

    MainWindow &f = start();
    EXPECT_EQ(f.windowTitle(), "Marlune V1.00");
    // The version digits are joined behind a V with a point after the first: 1, 2, 3 gives V1.23.
    EXPECT_EQ(MainWindow::captionForVersion(1, 2, 3), "Marlune V1.23");
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.centralWidget()->size(), QSize(473, 233));
    EXPECT_TRUE(lcdPage(f)->logo().isBlack(0, 0));
    EXPECT_FALSE(lcdPage(f)->logo().isBlack(1, 0));
    EXPECT_FALSE(recentFileAction(f, 1)->isVisible());
    EXPECT_FALSE(QFileInfo::exists(path("fbtemp.tmp")));
    EXPECT_TRUE(prompts.prompts().empty());
    EXPECT_EQ(tabStrip(f)->numberOfTabs(), 3);
    EXPECT_EQ(visiblePage(), 0);
    EXPECT_EQ(tabPage(f, 0)->geometry(), QRect(18, 25, 437, 195));
    EXPECT_NE(f.ftp(), nullptr);
    // Set once the window is shown, on the settings dialog too.
    EXPECT_FALSE(f.windowIcon().isNull());
    EXPECT_EQ(connectionDialog(f)->windowIcon().cacheKey(), f.windowIcon().cacheKey());
}

TEST_F(MainWindowTest, ControlsSitAtTheirDesignedPlaces)
{
    writeConfig();
    MainWindow &f = start();
    EXPECT_EQ(tabStrip(f)->geometry(), QRect(8, 0, 457, 225));
    EXPECT_EQ(lcdPage(f)->command(1)->geometry(), QRect(0, 8, 129, 25));
    EXPECT_EQ(lcdPage(f)->command(3)->geometry(), QRect(296, 136, 129, 25));
    EXPECT_EQ(lcdPage(f)->logoPicture()->geometry(), QRect(152, 8, 124, 68));
    // The logo picture is 124 by 68 with a 120 by 64 area inside, a 2-pixel border on each side;
    // the mouse test below adds 2 to each coordinate for it.
    EXPECT_EQ(lcdPage(f)->logoPicture()->contentsRect().size(), QSize(120, 64));
    EXPECT_EQ(lcdPage(f)->colourFrame()->geometry(), QRect(152, 120, 121, 41));
    EXPECT_EQ(bootLogoPage(f)->mediaPlayer()->geometry(), QRect(152, 8, 210, 167));
    EXPECT_EQ(bootLogoPage(f)->bitRateEdit()->text(), "10000000");
    // The default bit rate already fills all 8 characters the field accepts.
    EXPECT_EQ(bootLogoPage(f)->bitRateEdit()->maxLength(), 8);
    EXPECT_EQ(channelListPage(f)->frame(6)->geometry(), QRect(290, 8, 145, 161));
    EXPECT_EQ(channelListPage(f)->command(26)->geometry(), QRect(8, 120, 129, 25));
    EXPECT_EQ(channelListPage(f)->command(26)->text(), "transponders Upload");
}

TEST_F(MainWindowTest, TheThreeTabsFitTheStrip)
{
    writeConfig();
    MainWindow &f = start();
    EXPECT_TRUE(tabStrip(f)->captionsFit());
    const QRect strip = tabStrip(f)->rect();
    for (int tab = 0; tab < 3; ++tab) {
        tabStrip(f)->setActiveTab(tab);
        EXPECT_TRUE(strip.contains(tabStrip(f)->highlightRect())) << tab;
    }
}

TEST_F(MainWindowTest, TabsShowExactlyOnePageAlwaysInTheSamePlace)
{
    writeConfig();
    MainWindow &f = start();
    for (int tab : {0, 1, 2, 0}) {
        tabStrip(f)->setActiveTab(tab);
        EXPECT_EQ(visiblePage(), tab);
        EXPECT_EQ(tabPage(f, tab)->geometry(), QRect(18, 25, 437, 195));
    }
    // Tab 0 is active from the loop's last step, and an index past the third tab leaves page 0
    // showing.
    f.showTabPage(3);
    EXPECT_EQ(visiblePage(), 0);
}

TEST_F(MainWindowTest, ASecondWindowKeepsItsWorkingFilesApartFromTheFirst)
{
    writeConfig();
    MainWindow &first = start();
    ASSERT_TRUE(testfiles::write(first.workFile("fbtemp.tmp"), "the first window's logo"));
    // A folder left by a window that was killed: its lock names a process
    // that has ended.
    const qint64 endedPid = testprocess::endedProcessId();
    // An ended process id is needed so the lock looks abandoned rather than held by a running
    // window.
    ASSERT_GT(endedPid, 0);
    const QString abandoned = path(QStringLiteral("window-%1-0").arg(endedPid));
    ASSERT_TRUE(QDir().mkpath(abandoned));
    // The lock holds the process id, the program name and the host name, one per line, from which
    // the second window finds the owner gone.
    ASSERT_TRUE(testfiles::write(abandoned + "/window.lock",
                                 QStringLiteral("%1\nMarlune\n%2\n")
                                     .arg(endedPid)
                                     .arg(QSysInfo::machineHostName())
                                     .toUtf8()));
    {
        MainWindowSetup setup;
        setup.programDir = dir.path();
        setup.prompter = &prompts;
        setup.makePasswordStore = makePasswordStore;
        setup.openUrl = openUrl;
        setup.startDetached = startDetached;
        // A second window on the same program folder, built from the same setup parts as the
        // fixture's, lives in this block so it is destroyed before the last check.
        MainWindow second(setup);
        second.startUp();
        EXPECT_NE(second.workDir(), first.workDir());
        EXPECT_EQ(testfiles::read(first.workFile("fbtemp.tmp")), "the first window's logo");
        // Starting the second window removes the abandoned folder but leaves the first window's
        // files alone.
        EXPECT_FALSE(QFileInfo::exists(abandoned));
        ASSERT_TRUE(testfiles::write(second.workFile("fbtemp.tmp"), "the second window's logo"));
        menuAction(second, "Beenden")->trigger();
        EXPECT_FALSE(QFileInfo::exists(second.workFile("fbtemp.tmp")));
    }
    EXPECT_EQ(testfiles::read(first.workFile("fbtemp.tmp")), "the first window's logo");
}

TEST_F(MainWindowTest, ExitRemovesTheWorkingFilesAndClosesTheWindow)
{
    writeConfig();
    MainWindow &f = start();
    const QStringList files = {"fbtemp.tmp", "mpeg-1.par", "jpglogo.tmp", "bmplogo.tmp", "jpgtemp.tmp"};
    for (const QString &name : files)
        testfiles::write(path(name), "x");
    // logo-lcd is not a working file, so exit must leave it.
    testfiles::write(path("logo-lcd"), "kept");

    menuAction(f, "Beenden")->trigger();
    for (const QString &name : files)
        EXPECT_FALSE(QFileInfo::exists(path(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path("logo-lcd")));
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.ftp(), nullptr);
    EXPECT_EQ(bootLogoPage(f)->mediaPlayer()->fileName(), QString());
    f.shutDown();   // a second run finds nothing left to do
}

TEST_F(MainWindowTest, LoadDrawAndSaveThroughTheWindow)
{
    writeConfig();
    MainWindow &f = start();
    QImage picture(240, 128, QImage::Format_RGB32);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(path("picture.bmp"), "BMP"));

    prompts.answer(path("picture.bmp"));
    QTest::mouseClick(lcdPage(f)->command(1), Qt::LeftButton);
    // Loading a 240 by 128 picture raises two prompts: the open dialog, then a message with the
    // size filled into text 10111 and text 10114 on a new line.
    ASSERT_EQ(prompts.prompts().size(), 2u);
    EXPECT_EQ(prompts.prompts()[0].title, QStringLiteral("Öffnen"));
    EXPECT_EQ(prompts.prompts()[0].request.initialDirectory, dir.path());
    EXPECT_EQ(prompts.prompts()[1].text,
              text(10111).replace("%1", "240").replace("%2", "128") + "\r\n" + text(10114));
    EXPECT_EQ(recentFileAction(f, 1)->text(), "&1 " + path("picture.bmp"));

    // Widget point (7, 8) minus the 2-pixel border is logo pixel (5, 6); pressing there on the
    // white picture draws it black.
    QTest::mousePress(lcdPage(f)->logoPicture(), Qt::LeftButton, {}, QPoint(2 + 5, 2 + 6));
    prompts.answer(path("drawn"));
    QTest::mouseClick(lcdPage(f)->command(4), Qt::LeftButton);
    const QByteArray raw = testfiles::read(path("drawn"));
    ASSERT_EQ(raw.size(), 7680);
    EXPECT_EQ(raw.count(char(0)), 1);
    // With rows of 120 bytes, pixel (5, 6) is byte 6 × 120 + 5 = 725, the only zero in the saved
    // file.
    EXPECT_EQ(raw.at(6 * 120 + 5), char(0));
}

TEST_F(MainWindowTest, BusyStateDisablesTheCommandsButNotMenusOrTabs)
{
    writeConfig();
    MainWindow &f = start();
    f.lockControls();
    EXPECT_FALSE(lcdPage(f)->command(1)->isEnabled());
    EXPECT_FALSE(channelListPage(f)->command(26)->isEnabled());
    EXPECT_FALSE(lcdPage(f)->logoPicture()->isEnabled());
    EXPECT_FALSE(bootLogoPage(f)->bitRateEdit()->isEnabled());
    EXPECT_FALSE(bootLogoPage(f)->mediaPlayer()->isEnabled());
    EXPECT_TRUE(tabStrip(f)->isEnabled());
    EXPECT_TRUE(menuAction(f, "Datei")->isEnabled());
    f.unlockControls();
    EXPECT_TRUE(lcdPage(f)->command(1)->isEnabled());
    EXPECT_TRUE(bootLogoPage(f)->mediaPlayer()->isEnabled());
}

TEST_F(MainWindowTest, TheLcdEditMenuSpeaksTheLanguageRestsWhileBusyAndKeepsTheZoom)
{
    writeConfig();
    testfiles::write(path("logo-lcd"), QByteArray(7680, char(0x00)));
    // The state file from an earlier run asks for grid on and zoom 4, so the enlarged logo opens
    // at start-up.
    testfiles::write(path(StateFile::fileName()), "lcd.grid=1\nlcd.zoom=4\n");
    MainWindow &f = start();
    // The enlarged logo of the last run is back.
    ASSERT_TRUE(lcdPage(f)->zoomWindow() && lcdPage(f)->zoomWindow()->isVisible());
    EXPECT_EQ(lcdPage(f)->zoomWindow()->picture()->zoom(), 4);
    EXPECT_TRUE(lcdPage(f)->zoomWindow()->picture()->grid());
    // The edit menu sits second, between the file and settings menus.
    EXPECT_EQ(f.menuBar()->actions().mid(0, 3),
              QList<QAction *>({menuAction(f, "Datei"), menuAction(f, "Bearbeiten"), menuAction(f, "Einstellungen")}));
    menuAction(f, "Sprache_English")->trigger();
    EXPECT_EQ(menuAction(f, "Bearbeiten")->text(), "&Edit");
    EXPECT_EQ(lcdPage(f)->editAction("LcdZoomIn")->text(), "Zoom &in");
    // The logo the program starts with cannot be undone into a blank one.
    EXPECT_FALSE(lcdPage(f)->history().canUndo());
    // A file dropped on the enlarged logo loads as on logoPicture, one step.
    const QString white = path("white-logo");
    testfiles::write(white, QByteArray(7680, char(0xFF)));
    ASSERT_TRUE(drop(lcdPage(f)->zoomWindow()->picture(), {white}));
    EXPECT_FALSE(lcdPage(f)->logo().isBlack(0, 0));
    ASSERT_TRUE(lcdPage(f)->history().canUndo());
    EXPECT_EQ(lcdPage(f)->history().undoStep(), LcdHistory::Step::Load);
    // The undo item names the step and keeps its access key.
    EXPECT_TRUE(lcdPage(f)->editAction("LcdUndo")->text().startsWith("&Undo: ")) << lcdPage(f)->editAction("LcdUndo")->text().toStdString();
    // Zoom 1 here means the zoom-in item below brings it to 2, which the state file must record at
    // once.
    lcdPage(f)->setZoom(1);

    QAction *zoomIn = lcdPage(f)->editAction("LcdZoomIn");
    // While locked the zoom and text items rest; after unlocking, zoom-in must be usable again
    // before it is triggered.
    f.lockControls();
    EXPECT_FALSE(zoomIn->isEnabled());
    EXPECT_FALSE(lcdPage(f)->editAction("LcdText")->isEnabled());
    f.unlockControls();
    ASSERT_TRUE(zoomIn->isEnabled());
    zoomIn->trigger();
    EXPECT_TRUE(testfiles::read(path(StateFile::fileName())).contains("lcd.zoom=2\n"));
    // The enlarged logo goes with the window, and comes back at the next start.
    ASSERT_TRUE(lcdPage(f)->zoomWindow()->isVisible());
    // Closing the window hides the enlarged logo but keeps zoom 2 in the state file for the next
    // start.
    f.close();
    EXPECT_FALSE(lcdPage(f)->zoomWindow()->isVisible());
    EXPECT_TRUE(testfiles::read(path(StateFile::fileName())).contains("lcd.zoom=2\n"));
}
