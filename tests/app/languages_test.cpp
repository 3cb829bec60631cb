#include "form1fixture.h"

#include <QScreen>

#include "app/frmlanguage.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

using Languages = Form1Fixture;

TEST_F(Languages, MenuSwitchesEveryCaptionAndTheCheckMark)
{
    writeConfig();
    Form1 &f = start();
    const struct { const char *item; int language; } choices[] = {
        {"Sprache_English", 1000}, {"Sprache_Polski", 2000}, {"Sprache_Deutsch", 0}};
    for (const auto &c : choices) {
        f.menuAction(c.item)->trigger();
        const int l = c.language;
        EXPECT_EQ(f.languageOffset(), l);
        EXPECT_EQ(f.menuAction("Sprache_Deutsch")->isChecked(), l == 0);
        EXPECT_EQ(f.menuAction("Sprache_English")->isChecked(), l == 1000);
        EXPECT_EQ(f.menuAction("Sprache_Polski")->isChecked(), l == 2000);
        EXPECT_EQ(f.menuAction("Datei")->text(), text(10000, l));
        EXPECT_EQ(f.menuAction("FTP_Einstellung")->text(), text(10004, l));
        EXPECT_EQ(f.menuAction("Sprache")->text(), text(10005, l));
        EXPECT_EQ(f.menuAction("About")->text(), text(10007, l));
        EXPECT_EQ(f.lcdPage()->command(1)->text(), text(10012, l));
        EXPECT_EQ(f.lcdPage()->command(3)->text(), text(10014, l));
        EXPECT_EQ(f.bootLogoPage()->command(14)->text(), text(10025, l));
        EXPECT_EQ(f.channelListPage()->command(26)->text(), text(10037, l));
        EXPECT_EQ(f.lcdPage()->frame1()->title(), text(10038, l));
        EXPECT_EQ(f.channelListPage()->frame(6)->title(), text(10043, l));
        EXPECT_EQ(f.lcdPage()->label(7)->text(), text(10047, l));
        // Item captions, the "?" menu, Tessel and the tabs never change.
        EXPECT_EQ(f.menuAction("Sprache_Polski")->text(), "Polski");
        EXPECT_EQ(f.menuAction("Infomenü")->text(), "?");
        EXPECT_EQ(f.menuAction("Tessel")->text(), "Tessel");
        EXPECT_TRUE(f.lightTab1()->caption(0).contains("logo-lcd"));
    }
    EXPECT_EQ(f.menuAction("Datei_öffnen")->text(), QStringLiteral("Datei öffnen"));
}

TEST_F(Languages, ReadmeItemFollowsTheReadmeOfTheLanguage)
{
    writeConfig();
    testfiles::write(path("Readme_English.txt"), "read me");
    Form1 &f = start();
    EXPECT_FALSE(f.menuAction("Readme")->isVisible());
    f.menuAction("Sprache_English")->trigger();
    EXPECT_TRUE(f.menuAction("Readme")->isVisible());
    EXPECT_EQ(f.menuAction("Readme")->text(), "Readme");
    f.menuAction("Sprache_Polski")->trigger();
    EXPECT_FALSE(f.menuAction("Readme")->isVisible());
}

TEST_F(Languages, FirstStartAsksForTheLanguageBeforeShowingTheWindow)
{
    // No configuration file: the chooser comes first, the LCD page and a
    // file from the command line are ready behind it.
    testfiles::write(path("logo"), QByteArray(7680, '\0'));
    Form1 &f = start({path("logo")});
    EXPECT_FALSE(f.isVisible());
    FrmLanguage *chooser = f.frmLanguage();
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(chooser->windowTitle(), "Choose your language");
    EXPECT_EQ(chooser->combo1()->count(), 3);
    EXPECT_EQ(chooser->combo1()->currentText(), "Deutsch");
    EXPECT_TRUE(f.lcdPage()->logo().isBlack(119, 63));
    EXPECT_EQ(visiblePage(), 0);

    chooser->combo1()->setCurrentIndex(2);
    chooser->command1()->click();
    QApplication::processEvents();
    EXPECT_TRUE(f.isVisible());
    // Centred on the screen, as on every start.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((f.frameGeometry().center() - screen.center()).manhattanLength(), 40);
    EXPECT_EQ(f.languageOffset(), 2000);
    EXPECT_EQ(f.lcdPage()->command(1)->text(), text(10012, 2000));
    EXPECT_TRUE(f.menuAction("Sprache_Polski")->isChecked());
}

TEST_F(Languages, ClosingTheChooserConfirmsItsChoice)
{
    testfiles::write(path("marlune.cfg"), "");   // empty counts as missing
    Form1 &f = start();
    ASSERT_NE(f.frmLanguage(), nullptr);
    f.frmLanguage()->combo1()->setCurrentIndex(1);
    f.frmLanguage()->close();
    QApplication::processEvents();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.languageOffset(), 1000);
    EXPECT_EQ(f.menuAction("Datei")->text(), "File");
}
