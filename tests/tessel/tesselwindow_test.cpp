/*
 * Drives the Tessel main window through a scripted prompter that answers file dialogs and
 * questions in queue order, so no real dialog opens. The fixture builds the window on a temporary
 * program folder, finds widgets by object name and sends mouse moves straight to the logo surface.
 * The tests cover the start layout, the paired RevRGB and InvRGB boxes, and drawing a pair row by
 * row through a row hook while the window is busy. They also cover cancelled and failing dialogs,
 * export progress and the colour limit, bitmap import, the caption timer, closing during a
 * drawing, and dialog folders remembered across windows.
 */
#include "tessel/bitmapimport.h"
#include "tessel/logosurface.h"
#include "tessel/tesselwindow.h"
#include "base/programplaces.h"
#include "support/scriptedprompter.h"
#include "support/testfiles.h"
#include "support/tesselfixtures.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tessel;

namespace {

// dir and prompts are declared before form, so they are built before form's initialiser uses them
// and are destroyed after it.
class TesselWindow : public ::testing::Test
{
protected:
    TesselWindow() : form(prompts, dir.path(), "www.example.org") { form.show(); }

    // Finds a child by object name; findChild gives null when no child of that type has the name.
    template <typename T> T *child(const char *name) { return form.findChild<T *>(QLatin1String(name)); }
    QPushButton *command(int n) { return child<QPushButton>(QStringLiteral("Command%1").arg(n).toLatin1()); }
    QCheckBox *check(int n) { return child<QCheckBox>(QStringLiteral("Check%1").arg(n).toLatin1()); }
    QString statusText() { return child<QLabel>("Label1")->text(); }
    QWidget *swatch() { return child<QWidget>("Picture2"); }
    // Idle only when all four buttons and all three check boxes are enabled and the colour swatch
    // is shown.
    bool idle()
    {
        for (int n = 1; n <= 4; ++n)
            if (!command(n)->isEnabled())
                return false;
        for (int n = 1; n <= 3; ++n)
            if (!check(n)->isEnabled())
                return false;
        return swatch()->isVisibleTo(&form);
    }
    void moveMouse(QPoint p)
    {
        // A move with no button held, at p in surface coordinates plus its global position. It
        // goes straight to the surface, so no real cursor is needed.
        QMouseEvent move(QEvent::MouseMove, QPointF(p), form.logoSurface()->mapToGlobal(QPointF(p)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.logoSurface(), &move);
    }
    QString writePair(const QByteArray &indices, const QByteArray &pal)
    {
        // Writes a.raw from the given indices through rawBytes and a.pal with the given bytes, and
        // returns the RAW path to answer the first dialog.
        testfiles::write(dir.filePath("a.raw"), tesselfixtures::rawBytes(indices));
        testfiles::write(dir.filePath("a.pal"), pal);
        return dir.filePath("a.raw");
    }

    QTemporaryDir dir;
    ScriptedPrompter prompts;
    MainWindow form;
};

// Only six bytes, so the file holds just the two entries that indices 0 and 1 refer to.
const QByteArray Pal = QByteArray("\x0A\x14\x1E\xFF\x00\x80", 6);   // (10,20,30), (255,0,128)

} // namespace

TEST_F(TesselWindow, StartsIdleWithItsCaptionAndLayout)
{
    EXPECT_EQ(form.windowTitle(), "Tessel Version 0.23 (BETA)");
    EXPECT_EQ(form.size(), QSize(737, 674));
    EXPECT_TRUE(idle());
    for (int n = 1; n <= 3; ++n)
        EXPECT_FALSE(check(n)->isChecked());
    EXPECT_EQ(form.logoSurface()->geometry(), QRect(8, 8, 720, 576));
    // The surface starts black.
    EXPECT_EQ(form.logoSurface()->image().pixel(719, 575), qRgb(0, 0, 0));
    EXPECT_EQ(command(1)->geometry(), QRect(8, 592, 161, 25));
    EXPECT_EQ(command(1)->text(), "PAL und RAW laden");
    EXPECT_EQ(command(2)->geometry(), QRect(176, 624, 185, 25));
    EXPECT_EQ(command(3)->text(), "PAL und RAW speichern");
    EXPECT_EQ(command(4)->text(), "Bitmap laden");
    EXPECT_EQ(check(3)->geometry(), QRect(368, 656, 73, 17));
    EXPECT_EQ(child<QGroupBox>("Frame1")->geometry(), QRect(456, 592, 273, 57));
    EXPECT_EQ(child<QGroupBox>("Frame1")->title(), "Status");
    EXPECT_EQ(child<QLabel>("Label2")->geometry(), QRect(616, 656, 113, 17));
    // Label2 shows the link text passed to the constructor.
    EXPECT_EQ(child<QLabel>("Label2")->text(), "www.example.org");
    // Nothing is being drawn, so the caption timer is off.
    EXPECT_FALSE(form.findChild<QTimer *>()->isActive());
}

TEST_F(TesselWindow, RevRgbAndInvRgbExcludeEachOther)
{
    struct Case
    {
        bool rev, inv;
        int click;
        bool revAfter, invAfter;
    };
    // Each case sets both boxes and clicks one. A click that checks a box clears the other; a
    // click that unchecks a box leaves both clear.
    const Case cases[] = {
        {false, true, 2, true, false},  {true, false, 3, false, true},
        {true, false, 2, false, false}, {false, true, 3, false, false},
        {false, false, 2, true, false},
    };
    for (const Case &c : cases) {
        check(2)->setChecked(c.rev);
        check(3)->setChecked(c.inv);
        check(c.click)->click();
        EXPECT_EQ(check(2)->isChecked(), c.revAfter);
        EXPECT_EQ(check(3)->isChecked(), c.invAfter);
    }
}

TEST_F(TesselWindow, LoadDrawsInTheChosenModeAndIsBusyMeanwhile)
{
    const QString raw = writePair(QByteArray("\0\1", 2), Pal);
    int rows = 0;
    bool busyThroughout = true;
    QString labelDuring;
    // The hook runs once per drawn row, so its checks see the window in the middle of drawing.
    form.setRowHook([&] {
        ++rows;
        busyThroughout = busyThroughout && !command(1)->isEnabled() && !check(2)->isEnabled()
                         && !swatch()->isVisibleTo(&form) && form.findChild<QTimer *>()->isActive();
        moveMouse({0, 0});   // the read-out is off
        labelDuring = statusText();
    });
    check(2)->click();   // RevRGB
    // Answers are used in order: the RAW dialog first, then the PAL dialog.
    prompts.answer(raw);
    prompts.answer(dir.filePath("a.pal"));
    command(1)->click();
    EXPECT_EQ(rows, 576);
    EXPECT_TRUE(busyThroughout);
    EXPECT_EQ(labelDuring, "Erzeuge Grafik...");
    EXPECT_TRUE(idle());
    EXPECT_EQ(statusText(), "Erzeuge Grafik...");
    // RevRGB swaps red and blue: (10,20,30) is drawn as (30,20,10), and (255,0,128) as
    // (128,0,255).
    EXPECT_EQ(form.logoSurface()->image().pixel(0, 0), qRgb(30, 20, 10));
    EXPECT_EQ(form.logoSurface()->image().pixel(1, 0), qRgb(128, 0, 255));
    ASSERT_EQ(prompts.prompts().size(), 2u);
    EXPECT_EQ(prompts.prompts()[0].request.filters.value(0).patterns, QStringList{"*.raw"});
    // The first dialog opens in the program folder given to the window.
    EXPECT_EQ(prompts.prompts()[0].request.initialDirectory, dir.path());
    EXPECT_EQ(prompts.prompts()[1].request.filters.value(0).patterns, QStringList{"*.pal"});

    // The read-out shows the colour as drawn; outside the surface nothing changes.
    form.setRowHook({});
    moveMouse({1, 0});
    EXPECT_EQ(statusText(), "Farbe=80 00 FF  X=1   Y=0  ");
    EXPECT_EQ(swatch()->palette().color(QPalette::Base), QColor(128, 0, 255));
    moveMouse({-5, 900});
    // x = 720 is one past the last column, 719, so it is outside the surface too.
    moveMouse({720, 10});
    EXPECT_EQ(statusText(), "Farbe=80 00 FF  X=1   Y=0  ");
}

TEST_F(TesselWindow, CancelledLogDialogUnchecksLogAndStillDraws)
{
    const QString raw = writePair(QByteArray("\0", 1), Pal);
    check(1)->setChecked(true);
    prompts.answer(raw);
    prompts.answer(dir.filePath("a.pal"));
    prompts.answer(QString());   // log dialog cancelled
    command(1)->click();
    ASSERT_EQ(prompts.prompts().size(), 3u);
    // The third prompt is the log file's save dialog, asked after both pair files.
    EXPECT_EQ(prompts.prompts()[2].kind, ScriptedPrompter::Kind::Save);
    EXPECT_EQ(prompts.prompts()[2].request.defaultExtension, "txt");
    // The cancelled log dialog unchecks the log box but the drawing still runs; with no log file,
    // only a.raw and a.pal are in the folder.
    EXPECT_FALSE(check(1)->isChecked());
    EXPECT_EQ(form.logoSurface()->image().pixel(5, 5), qRgb(10, 20, 30));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(TesselWindow, CancelledDialogsChangeNothing)
{
    // Marks one pixel so that any redraw would show.
    form.logoSurface()->image().setPixel(0, 0, qRgb(1, 2, 3));
    command(1)->click();                  // RAW dialog cancelled
    prompts.answer(dir.filePath("a.raw"));
    command(1)->click();                  // PAL dialog cancelled
    command(3)->click();                  // PAL save cancelled
    prompts.answer(dir.filePath("x.pal"));
    command(3)->click();                  // RAW save cancelled
    // Command2 saves the surface as a bitmap and Command4 loads one; cancelled, they change
    // nothing either.
    command(2)->click();
    command(4)->click();
    EXPECT_EQ(form.logoSurface()->image().pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_TRUE(idle());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(TesselWindow, UnreadableFileIsToldAndTheWindowIsIdleAgain)
{
    form.logoSurface()->image().setPixel(0, 0, qRgb(1, 2, 3));
    prompts.answer(dir.path());   // a folder, not a file
    prompts.answer(dir.filePath("missing.pal"));
    command(1)->click();
    // Reading a folder fails with one message; the marked pixel stays and the window is idle
    // again.
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(idle());
    EXPECT_EQ(form.logoSurface()->image().pixel(0, 0), qRgb(1, 2, 3));
}

TEST_F(TesselWindow, ExportShowsItsProgressAndSavesTheSurface)
{
    // Right after start: black bitmap and the all-black pair.
    prompts.answer(dir.filePath("shot.bmp"));
    // Right after start the surface is the 720×576 black picture, and that is what gets saved.
    command(2)->click();
    const QImage shot(dir.filePath("shot.bmp"));
    EXPECT_EQ(shot.size(), QSize(720, 576));
    EXPECT_EQ(shot.pixel(719, 575), qRgb(0, 0, 0));

    QStringList statuses;
    form.setRowHook([&] { statuses << statusText(); });
    prompts.answer(dir.filePath("b.pal"));
    prompts.answer(dir.filePath("b.raw"));
    // Asks for the PAL name, then the RAW name, then exports the surface.
    command(3)->click();
    // Prompt 0 was the bitmap save, so the PAL and RAW dialogs are prompts 1 and 2.
    EXPECT_EQ(prompts.prompts().at(1).request.defaultExtension, "pal");
    EXPECT_EQ(prompts.prompts().at(2).request.defaultExtension, "raw");
    EXPECT_EQ(testfiles::read(dir.filePath("b.pal")), QByteArray(768, '\0'));
    EXPECT_EQ(testfiles::read(dir.filePath("b.raw")).size(), 414725);
    // One status per row in each pass gives 2 × 576 = 1152; afterwards the label keeps the last
    // RAW text.
    ASSERT_EQ(statuses.size(), 1152);
    EXPECT_EQ(statuses.at(575), "Erzeuge PAL... 1 Farbe");
    EXPECT_EQ(statusText(), "Erzeuge RAW... 414725 Pixel");
    EXPECT_TRUE(idle());
}

TEST_F(TesselWindow, TooManyColoursAbortWithoutTouchingTheFiles)
{
    form.logoSurface()->setImage(tesselfixtures::cycling(tesselfixtures::distinctColours(257)));
    testfiles::write(dir.filePath("c.pal"), "keep");
    testfiles::write(dir.filePath("c.raw"), "keep");
    prompts.answer(dir.filePath("c.pal"));
    prompts.answer(dir.filePath("c.raw"));
    command(3)->click();
    // The limit is found before any write, so one message is shown and both files keep their
    // contents.
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].startsWith("Abbruch des Vorgangs!"));
    EXPECT_EQ(testfiles::read(dir.filePath("c.pal")), "keep");
    EXPECT_EQ(testfiles::read(dir.filePath("c.raw")), "keep");
    EXPECT_TRUE(idle());
}

TEST_F(TesselWindow, BitmapImportFillsTheSurface)
{
    // A 720×540 bitmap, shorter than the surface, brings two questions after the file dialog.
    testfiles::write(dir.filePath("in.bmp"), tesselfixtures::bitmapFile(720, 540, 24, qRgb(9, 99, 199)));
    prompts.answer(dir.filePath("in.bmp"));
    prompts.answer(true);    // load it all the same
    prompts.answer(false);   // no frame
    command(4)->click();
    EXPECT_EQ(prompts.prompts()[0].request.filters.value(0).patterns, QStringList{"*.bmp"});
    EXPECT_EQ(prompts.prompts().size(), 3u);
    EXPECT_EQ(form.logoSurface()->image().pixel(0, 0), qRgb(9, 99, 199));
    // Opposite corners both carry the bitmap's colour, so the surface is filled edge to edge.
    EXPECT_EQ(form.logoSurface()->image().pixel(719, 575), qRgb(9, 99, 199));
}

TEST_F(TesselWindow, TimerFlashesTheCaption)
{
    // beginBusy starts the caption timer at one second.
    form.beginBusy();
    EXPECT_TRUE(form.findChild<QTimer *>()->isActive());
    EXPECT_EQ(form.findChild<QTimer *>()->interval(), 1000);
    // Each flash toggles between another title and the normal caption.
    form.flashCaption();
    EXPECT_NE(form.windowTitle(), MainWindow::caption());
    form.flashCaption();
    EXPECT_EQ(form.windowTitle(), MainWindow::caption());
    form.flashCaption();
    // endBusy after an odd number of flashes still restores the normal caption.
    form.endBusy();
    EXPECT_EQ(form.windowTitle(), MainWindow::caption());
    EXPECT_TRUE(idle());
    form.endBusy();   // idle already: stays idle
    EXPECT_TRUE(idle());
}

TEST_F(TesselWindow, CloseRequestWaitsForTheDrawingToEnd)
{
    const QString raw = writePair(QByteArray("\1", 1), Pal);
    bool closedMidway = false;
    form.setRowHook([&] {
        if (!closedMidway) {
            closedMidway = true;
            // A close request during drawing is refused, and the window stays visible for every
            // later row.
            EXPECT_FALSE(form.close());
        }
        EXPECT_TRUE(form.isVisible());
    });
    prompts.answer(raw);
    prompts.answer(dir.filePath("a.pal"));
    command(1)->click();
    EXPECT_TRUE(closedMidway);
    // The last pixel shows entry 1, so the drawing ran to its end despite the close request.
    EXPECT_EQ(form.logoSurface()->image().pixel(719, 575), qRgb(255, 0, 128));   // drawn to the end
    // The refused close takes effect once events are processed after the drawing.
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(TesselWindow, DialogsOpenWhereTheLastOneWasLeftAlsoInTheNextRun)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("pairs"));
    const QString raw = dir.filePath("pairs/b.raw");
    testfiles::write(raw, tesselfixtures::rawBytes(QByteArray("\0\1", 2)));
    testfiles::write(dir.filePath("pairs/b.pal"), Pal);
    prompts.answer(raw);
    prompts.answer(dir.filePath("pairs/b.pal"));
    command(1)->click();
    ASSERT_EQ(prompts.prompts().size(), 2u);
    EXPECT_EQ(prompts.prompts()[0].request.initialDirectory, dir.path());
    // The PAL dialog opens in the folder of the RAW file just chosen.
    EXPECT_EQ(prompts.prompts()[1].request.initialDirectory, dir.filePath("pairs"));

    ScriptedPrompter again;
    // A second window on the same program folder, as in a later run.
    MainWindow next(again, dir.path(), "www.example.org");
    next.findChild<QPushButton *>("Command4")->click();
    ASSERT_EQ(again.prompts().size(), 1u);
    // Its bitmap dialog opens where the first window's last dialog was left.
    EXPECT_EQ(again.prompts()[0].request.initialDirectory, dir.filePath("pairs"));
}

// An installed Tessel keeps what it remembers in the user's configuration
// folder, made (for its owner only) with the first thing remembered: a run
// that remembers nothing leaves no empty folder behind.
TEST(InstalledTessel, MakesItsConfigurationFolderOnlyToRememberSomething)
{
    QTemporaryDir home;
    QTemporaryDir program;
    // The saved value is put back at the end; the redirect places the configuration location in
    // the temporary home.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    // The install marker in the program folder makes the window behave as an installed Tessel.
    ASSERT_TRUE(testfiles::write(program.filePath(ProgramPlaces::installMarker()), "installed"));
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    ASSERT_TRUE(config.startsWith(home.path()));

    ScriptedPrompter prompts;
    {
        // A window that is only shown and then destroyed remembers nothing, so the folder must not
        // exist afterwards.
        MainWindow quiet(prompts, program.path(), "www.example.org");
        quiet.show();
    }
    EXPECT_FALSE(QFileInfo::exists(config));

    ASSERT_TRUE(QDir(program.path()).mkdir("pairs"));
    const QString raw = program.filePath("pairs/b.raw");
    testfiles::write(raw, tesselfixtures::rawBytes(QByteArray("\0\1", 2)));
    testfiles::write(program.filePath("pairs/b.pal"), Pal);
    prompts.answer(raw);
    prompts.answer(program.filePath("pairs/b.pal"));
    MainWindow form(prompts, program.path(), "www.example.org");
    // Loading a pair remembers its folder, which writes the state file.
    form.findChild<QPushButton *>("Command1")->click();
    EXPECT_TRUE(QFileInfo(config + "/tessel.state").isFile());
    // Neither group nor others may read or enter the configuration folder.
    EXPECT_EQ(QFileInfo(config).permissions() & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther),
              QFile::Permissions());
    qputenv("XDG_CONFIG_HOME", saved);
}
