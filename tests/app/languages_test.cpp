/*
 * Checks how the main window switches languages: every menu caption, page command, frame and label
 * follows the chosen offset, with text(id, offset) giving the expected string, while fixed
 * captions stay put. Further tests cover the first-start chooser that comes before the window, the
 * access keys of every menu item in each language, Qt's own button texts, the radio group of
 * language items, the settings dialog leaving the language in force alone, and Return and Escape
 * in the dialogs.
 */
#include "mainwindowfixture.h"

#include <QScreen>

#include "app/aboutdialog.h"
#include "app/languagedialog.h"
#include "app/connectiondialog.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using Languages = MainWindowFixture;

namespace {

// A caption as read, without its access-key mark.
QString caption(const QAction *action)
{
    // Every '&' is removed, so a single access-key mark vanishes and a doubled one, standing for a
    // literal ampersand, vanishes entirely too.
    return QString(action->text()).remove(u'&');
}

} // namespace

TEST_F(Languages, MenuSwitchesEveryCaptionAndTheCheckMark)
{
    writeConfig();
    MainWindow &f = start();
    // The last choice is German, so the check after the loop sees the German caption of the open
    // item with its umlaut intact.
    const struct { const char *item; int language; } choices[] = {
        {"Sprache_English", 1000}, {"Sprache_Polski", 2000}, {"Sprache_Deutsch", 0}};
    for (const auto &c : choices) {
        menuAction(f, c.item)->trigger();
        const int l = c.language;
        EXPECT_EQ(f.languageOffset(), l);
        // Exactly one of the three items is checked, the one whose offset was just chosen.
        EXPECT_EQ(menuAction(f, "Sprache_Deutsch")->isChecked(), l == 0);
        EXPECT_EQ(menuAction(f, "Sprache_English")->isChecked(), l == 1000);
        EXPECT_EQ(menuAction(f, "Sprache_Polski")->isChecked(), l == 2000);
        EXPECT_EQ(caption(menuAction(f, "Datei")), text(10000, l));
        EXPECT_EQ(caption(menuAction(f, "FTP_Einstellung")), text(10004, l));
        EXPECT_EQ(caption(menuAction(f, "Sprache")), text(10005, l));
        EXPECT_EQ(caption(menuAction(f, "About")), text(10007, l));
        EXPECT_EQ(lcdPage(f)->command(1)->text(), text(10012, l));
        EXPECT_EQ(lcdPage(f)->command(3)->text(), text(10014, l));
        EXPECT_EQ(bootLogoPage(f)->command(14)->text(), text(10025, l));
        EXPECT_EQ(channelListPage(f)->command(26)->text(), text(10037, l));
        EXPECT_EQ(lcdPage(f)->penWidthFrame()->title(), text(10038, l));
        EXPECT_EQ(channelListPage(f)->frame(6)->title(), text(10043, l));
        EXPECT_EQ(lcdPage(f)->label(7)->text(), text(10047, l));
        // Item captions, the "?" menu, Tessel and the tabs never change.
        EXPECT_EQ(caption(menuAction(f, "Sprache_Polski")), "Polski");
        EXPECT_EQ(caption(menuAction(f, "Infomenü")), "?");
        EXPECT_EQ(caption(menuAction(f, "Tessel")), "Tessel");
        EXPECT_TRUE(tabStrip(f)->caption(0).contains("logo-lcd"));
    }
    EXPECT_EQ(caption(menuAction(f, "Datei_öffnen")), QStringLiteral("Datei öffnen"));
}

// Opening and cancelling the FTP settings reloads the connection fields
// from the file; the language and the recent files in force stay as the
// window shows them.
TEST_F(Languages, TheSettingsDialogKeepsTheLanguageAndRecentFilesInForce)
{
    // Every key is given, with Sprache=0 and the recent-file slots empty, so a reload of these two
    // from the file would bring back German and no recent file.
    testfiles::write(path("marlune.cfg"), "[Marlune]\r\nIP=127.0.0.1\r\nUserID=root\r\nPW=\r\nPath=\r\n"
                                          "PathSettings1=\r\nPathSettings2=\r\nPathSettings3=\r\nDatei1=\r\n"
                                          "Datei2=\r\nDatei3=\r\nDatei4=\r\nSprache=0\r\n");
    MainWindow &f = start();
    ASSERT_EQ(f.languageOffset(), 0);
    menuAction(f, "Sprache_English")->trigger();
    const QString logo = path("logo.raw");
    testfiles::write(logo, QByteArray(7680, '\0'));
    f.openByContent(logo);
    ASSERT_EQ(f.recentFiles().slot(1), logo);

    menuAction(f, "FTP_Einstellung")->trigger();
    ASSERT_NE(connectionDialog(f), nullptr);
    QPushButton *cancel = connectionDialog(f)->findChild<QPushButton *>(QStringLiteral("Command2"));
    ASSERT_NE(cancel, nullptr);
    // Cancel makes the dialog reread the file; had the language and recent files been reread too,
    // the window would show German and an empty slot 1 instead of English and the logo.
    cancel->click();

    EXPECT_EQ(f.languageOffset(), 1000);
    EXPECT_TRUE(menuAction(f, "Sprache_English")->isChecked());
    EXPECT_FALSE(menuAction(f, "Sprache_Deutsch")->isChecked());
    EXPECT_EQ(caption(menuAction(f, "Datei")), text(10000, 1000));
    EXPECT_EQ(f.recentFiles().slot(1), logo);
}

// Each button, frame and option word of the three pages shows its own
// text, in a language other than the German the pages are made in.
TEST_F(Languages, EveryControlOfThePagesShowsItsOwnText)
{
    writeConfig();
    MainWindow &f = start();
    for (const char *item : {"Sprache_English", "Sprache_Polski"}) {
        SCOPED_TRACE(item);
        menuAction(f, item)->trigger();
        // The offset is read back from the window rather than fixed, so the loop follows whatever
        // offset each item sets.
        const int l = f.languageOffset();
        // Command k shows text 10011 + k, and there is no 27th.
        for (int k = 1; k <= 26; ++k) {
            ASSERT_NE(command(f, k), nullptr) << k;
            EXPECT_EQ(command(f, k)->text(), text(10011 + k, l)) << "Command" << k;
        }
        EXPECT_EQ(command(f, 27), nullptr);
        const struct { const char *name; int id; } captions[] = {
            {"Frame1", 10038}, {"Frame2", 10039}, {"Frame3", 10040}, {"Frame4", 10041}, {"Frame5", 10042},
            {"Frame6", 10043}, {"Label4", 10044}, {"Label5", 10045}, {"Label6", 10046}, {"Label7", 10047}};
        for (const auto &c : captions) {
            SCOPED_TRACE(c.name);
            // Searching by object name must find exactly one widget, so a name given to two
            // controls fails here.
            const QList<QWidget *> found = f.centralWidget()->findChildren<QWidget *>(c.name);
            ASSERT_EQ(found.size(), 1);
            QString shown;
            // A widget that is neither a group box nor a label leaves shown empty, which fails the
            // comparison.
            if (const auto *frame = qobject_cast<QGroupBox *>(found[0]))
                shown = frame->title();
            else if (const auto *label = qobject_cast<QLabel *>(found[0]))
                shown = label->text();
            EXPECT_EQ(shown, text(c.id, l));
        }
    }
}

TEST_F(Languages, ReadmeItemFollowsTheReadmeOfTheLanguage)
{
    writeConfig();
    testfiles::write(path("Readme_English.txt"), "read me");
    MainWindow &f = start();
    // Only the English readme exists, so the item shows for English and hides for German and
    // Polish.
    EXPECT_FALSE(menuAction(f, "Readme")->isVisible());
    menuAction(f, "Sprache_English")->trigger();
    EXPECT_TRUE(menuAction(f, "Readme")->isVisible());
    EXPECT_EQ(caption(menuAction(f, "Readme")), "Readme");
    menuAction(f, "Sprache_Polski")->trigger();
    EXPECT_FALSE(menuAction(f, "Readme")->isVisible());
}

TEST_F(Languages, FirstStartAsksForTheLanguageBeforeShowingTheWindow)
{
    // No configuration file: the chooser comes first, the LCD page and a
    // file from the command line are ready behind it.
    testfiles::write(path("logo"), QByteArray(7680, '\0'));
    // The 7680-byte all-zero file is passed as a command-line argument and is loaded while the
    // chooser is still up.
    MainWindow &f = start({path("logo")});
    EXPECT_FALSE(f.isVisible());
    LanguageDialog *chooser = languageDialog(f);
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(chooser->windowTitle(), "Choose your language");
    EXPECT_EQ(chooser->languageList()->count(), 3);
    EXPECT_EQ(chooser->languageList()->currentText(), "Deutsch");
    // An all-zero logo is black throughout, down to its last pixel at (119, 63).
    EXPECT_TRUE(lcdPage(f)->logo().isBlack(119, 63));
    EXPECT_EQ(visiblePage(), 0);

    // Index 2 is the third entry, which the offset 2000 and the checked Polish item below show to
    // be Polish.
    chooser->languageList()->setCurrentIndex(2);
    chooser->okButton()->click();
    QApplication::processEvents();
    EXPECT_TRUE(f.isVisible());
    // Centred on the screen, as on every start.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The frame's centre may lie at most 40 pixels, counted as x distance plus y distance, from
    // the centre of the screen's available area.
    EXPECT_LE((f.frameGeometry().center() - screen.center()).manhattanLength(), 40);
    EXPECT_EQ(f.languageOffset(), 2000);
    EXPECT_EQ(lcdPage(f)->command(1)->text(), text(10012, 2000));
    EXPECT_TRUE(menuAction(f, "Sprache_Polski")->isChecked());
}

TEST_F(Languages, ClosingTheChooserConfirmsItsChoice)
{
    testfiles::write(path("marlune.cfg"), "");   // empty counts as missing
    MainWindow &f = start();
    ASSERT_NE(languageDialog(f), nullptr);
    // Index 1 is English; closing the dialog without OK still applies it, as the offset 1000 and
    // the caption &File show.
    languageDialog(f)->languageList()->setCurrentIndex(1);
    languageDialog(f)->close();
    QApplication::processEvents();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.languageOffset(), 1000);
    EXPECT_EQ(menuAction(f, "Datei")->text(), "&File");
}

TEST_F(Languages, EveryMenuAndItemHasItsOwnAccessKeyInEveryLanguage)
{
    writeConfig();
    testfiles::write(path("Readme_Deutsch.txt"), "lies mich");
    testfiles::write(path("Readme_English.txt"), "read me");
    testfiles::write(path("Czytaj_polski.txt"), "czytaj");
    MainWindow &f = start();
    for (const char *name : {"a", "b"}) {
        testfiles::write(path(name), QByteArray(7680, '\0'));
        f.addRecentFile(path(name));
    }
    // The keys a reader would expect, in one language each.
    EXPECT_EQ(menuAction(f, "Datei")->text(), "&Datei");
    EXPECT_EQ(menuAction(f, "Extras")->text(), "E&xtras");
    // File b, added last, takes slot 1 and pushes a into slot 2, whose caption carries the key 2.
    EXPECT_EQ(recentFileAction(f, 2)->text(), "&2 " + path("a"));
    // The check is held in a std::function so the lambda can call itself for each submenu, each
    // level starting its own key set.
    const std::function<void(const QList<QAction *> &, const QString &)> check =
        [&](const QList<QAction *> &items, const QString &where) {
            QSet<QChar> keys;
            for (const QAction *item : items) {
                if (item->isSeparator() || !item->isVisible())
                    continue;
                // Doubled ampersands are dropped first so a literal ampersand is not taken for the
                // access-key mark.
                const QString text = QString(item->text()).replace(QLatin1String("&&"), QString());
                SCOPED_TRACE(qPrintable(where + " > " + text));
                // There must be exactly one mark with a character after it; that character,
                // lowercased, may not repeat among the visible items of the same menu, so O and o
                // count as one key.
                const int mark = int(text.indexOf(u'&'));
                ASSERT_GE(mark, 0);
                ASSERT_LT(mark + 1, text.size());
                EXPECT_EQ(text.indexOf(u'&', mark + 1), -1);
                EXPECT_FALSE(keys.contains(text.at(mark + 1).toLower())) << "key used twice";
                keys.insert(text.at(mark + 1).toLower());
                if (item->menu())
                    check(item->menu()->actions(), where + " > " + text);
            }
        };
    for (const char *language : {"Sprache_Deutsch", "Sprache_English", "Sprache_Polski"}) {
        menuAction(f, language)->trigger();
        check(f.menuBar()->actions(), QString::fromLatin1(language));
    }
    // The loop ended on Polish, so the open item now carries the Polish caption with its own key.
    EXPECT_EQ(menuAction(f, "Datei_öffnen")->text(), "&Otworz plik");

    EXPECT_EQ(menuAction(f, "Datei_öffnen")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(menuAction(f, "Beenden")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(menuAction(f, "Readme")->shortcut(), QKeySequence(Qt::Key_F1));
    // Pressed in the window, Ctrl+O asks for a file.
    QApplication::setActiveWindow(&f);
    // With the window made active, a real Ctrl+O press must reach the open item and raise exactly
    // one open prompt.
    QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(prompts.prompts().size(), 1u);
    EXPECT_EQ(prompts.prompts()[0].kind, ScriptedPrompter::Kind::Open);
}

TEST_F(Languages, QtsOwnTextsFollowTheLanguage)
{
    writeConfig();
    MainWindow &f = start();
    // German comes first and last, showing that the German texts come back after other languages
    // were in force.
    const struct { const char *item; const char *cancel; const char *yes; } choices[] = {
        {"Sprache_Deutsch", "Abbrechen", "&Ja"}, {"Sprache_Polski", "Anuluj", "&Tak"},
        {"Sprache_English", "Cancel", "&Yes"}, {"Sprache_Deutsch", "Abbrechen", "&Ja"}};
    for (const auto &c : choices) {
        SCOPED_TRACE(c.item);
        menuAction(f, c.item)->trigger();
        // The buttons of every message box and file dialog.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8(c.cancel));
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QString::fromUtf8(c.yes));
    }
}

// The languages are radio items of one group: one is chosen at a time,
// and choosing the chosen one again leaves it chosen.
TEST_F(Languages, LanguageItemsAreRadioItemsOfOneGroup)
{
    writeConfig();
    MainWindow &f = start();
    QActionGroup *group = menuAction(f, "Sprache_Deutsch")->actionGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isExclusive());
    for (const char *name : {"Sprache_Deutsch", "Sprache_English", "Sprache_Polski"})
        EXPECT_EQ(menuAction(f, name)->actionGroup(), group) << name;
    // In an exclusive group a second trigger of the checked item leaves it checked rather than
    // turning it off.
    for (int twice = 0; twice < 2; ++twice)
        menuAction(f, "Sprache_English")->trigger();
    EXPECT_TRUE(menuAction(f, "Sprache_English")->isChecked());
    EXPECT_FALSE(menuAction(f, "Sprache_Deutsch")->isChecked());
    EXPECT_EQ(f.languageOffset(), 1000);
}

// Return (and Enter on the keypad) takes the default button, as in every
// dialog, also while the language list has the focus.
TEST_F(Languages, ReturnConfirmsTheChoosersLanguage)
{
    // Each key gets its own start with an empty configuration, so the chooser comes up again for
    // the second key.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        testfiles::write(path("marlune.cfg"), ""); // the chooser first
        MainWindow &f = start();
        // QPointer turns null if the dialog is deleted on accepting, so the check below accepts
        // either a deleted or a hidden chooser.
        QPointer<LanguageDialog> chooser = languageDialog(f);
        ASSERT_NE(chooser, nullptr);
        chooser->languageList()->setCurrentIndex(2);
        QApplication::setActiveWindow(chooser);
        chooser->languageList()->setFocus();
        // The key goes to the combo box itself, so the default button must be taken even while the
        // list has the focus.
        QTest::keyClick(chooser->languageList(), key);
        QApplication::processEvents();
        EXPECT_TRUE(chooser.isNull() || !chooser->isVisible());
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.languageOffset(), 2000);
    }
}

TEST_F(Languages, EscapeClosesEveryDialog)
{
    testfiles::write(path("marlune.cfg"), "");   // the chooser first
    MainWindow &f = start();
    ASSERT_NE(languageDialog(f), nullptr);
    QPointer<LanguageDialog> chooser = languageDialog(f);
    // Escape on the chooser still applies its current entry, index 1, so the window comes up in
    // English.
    chooser->languageList()->setCurrentIndex(1);
    QApplication::setActiveWindow(chooser);
    QTest::keyClick(chooser, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(chooser.isNull() || !chooser->isVisible());
    EXPECT_EQ(f.languageOffset(), 1000);
    EXPECT_TRUE(f.isVisible());

    menuAction(f, "FTP_Einstellung")->trigger();
    ASSERT_TRUE(connectionDialog(f)->isVisible());
    QApplication::setActiveWindow(connectionDialog(f));
    QTest::keyClick(connectionDialog(f), Qt::Key_Escape);
    EXPECT_FALSE(connectionDialog(f)->isVisible());

    menuAction(f, "About")->trigger();
    QPointer<AboutDialog> about = aboutDialog(f);
    ASSERT_FALSE(about.isNull());
    QApplication::setActiveWindow(about);
    QTest::keyClick(about, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(about.isNull() || !about->isVisible());
    // The main window must be enabled again once the about dialog is gone.
    EXPECT_TRUE(f.isEnabled());
}
