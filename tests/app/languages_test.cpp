#include "form1fixture.h"

#include <QScreen>

#include "app/aboutdialog.h"
#include "app/languagedialog.h"
#include "app/connectiondialog.h"

#include <QAction>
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
    return QString(action->text()).remove(u'&');
}

} // namespace

TEST_F(Languages, MenuSwitchesEveryCaptionAndTheCheckMark)
{
    writeConfig();
    MainWindow &f = start();
    const struct { const char *item; int language; } choices[] = {
        {"Sprache_English", 1000}, {"Sprache_Polski", 2000}, {"Sprache_Deutsch", 0}};
    for (const auto &c : choices) {
        f.menuAction(c.item)->trigger();
        const int l = c.language;
        EXPECT_EQ(f.languageOffset(), l);
        EXPECT_EQ(f.menuAction("Sprache_Deutsch")->isChecked(), l == 0);
        EXPECT_EQ(f.menuAction("Sprache_English")->isChecked(), l == 1000);
        EXPECT_EQ(f.menuAction("Sprache_Polski")->isChecked(), l == 2000);
        EXPECT_EQ(caption(f.menuAction("Datei")), text(10000, l));
        EXPECT_EQ(caption(f.menuAction("FTP_Einstellung")), text(10004, l));
        EXPECT_EQ(caption(f.menuAction("Sprache")), text(10005, l));
        EXPECT_EQ(caption(f.menuAction("About")), text(10007, l));
        EXPECT_EQ(f.lcdPage()->command(1)->text(), text(10012, l));
        EXPECT_EQ(f.lcdPage()->command(3)->text(), text(10014, l));
        EXPECT_EQ(f.bootLogoPage()->command(14)->text(), text(10025, l));
        EXPECT_EQ(f.channelListPage()->command(26)->text(), text(10037, l));
        EXPECT_EQ(f.lcdPage()->penWidthFrame()->title(), text(10038, l));
        EXPECT_EQ(f.channelListPage()->frame(6)->title(), text(10043, l));
        EXPECT_EQ(f.lcdPage()->label(7)->text(), text(10047, l));
        // Item captions, the "?" menu, Tessel and the tabs never change.
        EXPECT_EQ(caption(f.menuAction("Sprache_Polski")), "Polski");
        EXPECT_EQ(caption(f.menuAction("Infomenü")), "?");
        EXPECT_EQ(caption(f.menuAction("Tessel")), "Tessel");
        EXPECT_TRUE(f.tabStrip()->caption(0).contains("logo-lcd"));
    }
    EXPECT_EQ(caption(f.menuAction("Datei_öffnen")), QStringLiteral("Datei öffnen"));
}

// Each button, frame and option word of the three pages shows its own
// text, in a language other than the German the pages are made in.
TEST_F(Languages, EveryControlOfThePagesShowsItsOwnText)
{
    writeConfig();
    MainWindow &f = start();
    for (const char *item : {"Sprache_English", "Sprache_Polski"}) {
        SCOPED_TRACE(item);
        f.menuAction(item)->trigger();
        const int l = f.languageOffset();
        // Command k shows text 10011 + k, and there is no 27th.
        for (int k = 1; k <= 26; ++k) {
            ASSERT_NE(f.command(k), nullptr) << k;
            EXPECT_EQ(f.command(k)->text(), text(10011 + k, l)) << "Command" << k;
        }
        EXPECT_EQ(f.command(27), nullptr);
        const struct { const char *name; int id; } captions[] = {
            {"Frame1", 10038}, {"Frame2", 10039}, {"Frame3", 10040}, {"Frame4", 10041}, {"Frame5", 10042},
            {"Frame6", 10043}, {"Label4", 10044}, {"Label5", 10045}, {"Label6", 10046}, {"Label7", 10047}};
        for (const auto &c : captions) {
            SCOPED_TRACE(c.name);
            const QList<QWidget *> found = f.centralWidget()->findChildren<QWidget *>(c.name);
            ASSERT_EQ(found.size(), 1);
            QString shown;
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
    EXPECT_FALSE(f.menuAction("Readme")->isVisible());
    f.menuAction("Sprache_English")->trigger();
    EXPECT_TRUE(f.menuAction("Readme")->isVisible());
    EXPECT_EQ(caption(f.menuAction("Readme")), "Readme");
    f.menuAction("Sprache_Polski")->trigger();
    EXPECT_FALSE(f.menuAction("Readme")->isVisible());
}

TEST_F(Languages, FirstStartAsksForTheLanguageBeforeShowingTheWindow)
{
    // No configuration file: the chooser comes first, the LCD page and a
    // file from the command line are ready behind it.
    testfiles::write(path("logo"), QByteArray(7680, '\0'));
    MainWindow &f = start({path("logo")});
    EXPECT_FALSE(f.isVisible());
    LanguageDialog *chooser = f.languageDialog();
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(chooser->windowTitle(), "Choose your language");
    EXPECT_EQ(chooser->languageList()->count(), 3);
    EXPECT_EQ(chooser->languageList()->currentText(), "Deutsch");
    EXPECT_TRUE(f.lcdPage()->logo().isBlack(119, 63));
    EXPECT_EQ(visiblePage(), 0);

    chooser->languageList()->setCurrentIndex(2);
    chooser->okButton()->click();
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
    MainWindow &f = start();
    ASSERT_NE(f.languageDialog(), nullptr);
    f.languageDialog()->languageList()->setCurrentIndex(1);
    f.languageDialog()->close();
    QApplication::processEvents();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.languageOffset(), 1000);
    EXPECT_EQ(f.menuAction("Datei")->text(), "&File");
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
    EXPECT_EQ(f.menuAction("Datei")->text(), "&Datei");
    EXPECT_EQ(f.menuAction("Extras")->text(), "E&xtras");
    EXPECT_EQ(f.recentFileAction(2)->text(), "&2 " + path("a"));
    const std::function<void(const QList<QAction *> &, const QString &)> check =
        [&](const QList<QAction *> &items, const QString &where) {
            QSet<QChar> keys;
            for (const QAction *item : items) {
                if (item->isSeparator() || !item->isVisible())
                    continue;
                const QString text = QString(item->text()).replace(QLatin1String("&&"), QString());
                SCOPED_TRACE(qPrintable(where + " > " + text));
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
        f.menuAction(language)->trigger();
        check(f.menuBar()->actions(), QString::fromLatin1(language));
    }
    EXPECT_EQ(f.menuAction("Datei_öffnen")->text(), "&Otworz plik");

    EXPECT_EQ(f.menuAction("Datei_öffnen")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(f.menuAction("Beenden")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(f.menuAction("Readme")->shortcut(), QKeySequence(Qt::Key_F1));
    // Pressed in the window, Ctrl+O asks for a file.
    QApplication::setActiveWindow(&f);
    QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(prompts.prompts().size(), 1u);
    EXPECT_EQ(prompts.prompts()[0].kind, ScriptedPrompter::Kind::Open);
}

TEST_F(Languages, QtsOwnTextsFollowTheLanguage)
{
    writeConfig();
    MainWindow &f = start();
    const struct { const char *item; const char *cancel; const char *yes; } choices[] = {
        {"Sprache_Deutsch", "Abbrechen", "&Ja"}, {"Sprache_Polski", "Anuluj", "&Tak"},
        {"Sprache_English", "Cancel", "&Yes"}, {"Sprache_Deutsch", "Abbrechen", "&Ja"}};
    for (const auto &c : choices) {
        SCOPED_TRACE(c.item);
        f.menuAction(c.item)->trigger();
        // The buttons of every message box and file dialog.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8(c.cancel));
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QString::fromUtf8(c.yes));
    }
}

TEST_F(Languages, EscapeClosesEveryDialog)
{
    testfiles::write(path("marlune.cfg"), "");   // the chooser first
    MainWindow &f = start();
    ASSERT_NE(f.languageDialog(), nullptr);
    QPointer<LanguageDialog> chooser = f.languageDialog();
    chooser->languageList()->setCurrentIndex(1);
    QApplication::setActiveWindow(chooser);
    QTest::keyClick(chooser, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(chooser.isNull() || !chooser->isVisible());
    EXPECT_EQ(f.languageOffset(), 1000);
    EXPECT_TRUE(f.isVisible());

    f.menuAction("FTP_Einstellung")->trigger();
    ASSERT_TRUE(f.connectionDialog()->isVisible());
    QApplication::setActiveWindow(f.connectionDialog());
    QTest::keyClick(f.connectionDialog(), Qt::Key_Escape);
    EXPECT_FALSE(f.connectionDialog()->isVisible());

    f.menuAction("About")->trigger();
    QPointer<AboutDialog> about = f.aboutDialog();
    ASSERT_FALSE(about.isNull());
    QApplication::setActiveWindow(about);
    QTest::keyClick(about, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(about.isNull() || !about->isVisible());
    EXPECT_TRUE(f.isEnabled());
}
