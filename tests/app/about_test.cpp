// The about box, the read-me item and the Tessel item of the main window.
#include "mainwindowfixture.h"

#include "app/aboutdialog.h"
#include "app/readmewindow.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QDir>
#include <QPointer>
#include <QTest>

namespace {

// Fixture for the about box and the Help items: it opens the about box through its menu action and
// compares its texts with the fixture's language-indexed text table.
class About : public MainWindowFixture
{
protected:
    // Triggers the About action and returns the dialog found on the form, or null if none opened.
    AboutDialog *openAbout()
    {
        menuAction(*form, "About")->trigger();
        return aboutDialog(*form);
    }

    // Caption, description and disclaimer as shown.
    static QStringList texts(AboutDialog *about)
    {
        return {about->windowTitle(), about->descriptionLabel()->text(), about->disclaimerLabel()->text()};
    }
    // The same three text ids at a language offset: 0 for the starting (German) language, 1000
    // after Sprache_English and 2000 after Sprache_Polski, as the tests below use them.
    QStringList expected(int language) const
    {
        return {text(10007, language), text(10008, language), text(10009, language)};
    }
};

} // namespace

// Minor and revision are written one after the other with no separator, and the minor is not
// padded to two digits: 1,0,0 gives 1.00, 1,2,3 gives 1.23, but 2,10,4 gives 2.104.
TEST(AboutVersion, MinorAndRevisionRunTogether)
{
    EXPECT_EQ(AboutDialog::versionText(1, 0, 0), "Version 1.00");
    EXPECT_EQ(AboutDialog::versionText(1, 2, 3), "Version 1.23");
    EXPECT_EQ(AboutDialog::versionText(2, 10, 4), "Version 2.104");
}

TEST_F(About, ShowsTheTextsOfTheCurrentLanguageEachTimeItOpens)
{
    writeConfig();
    start();

    AboutDialog *first = openAbout();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(texts(first), expected(0));
    EXPECT_EQ(first->titleLabel()->text(), "Marlune");
    EXPECT_EQ(first->versionLabel()->text(),
              AboutDialog::versionText(MARLUNE_VERSION_MAJOR, MARLUNE_VERSION_MINOR, MARLUNE_VERSION_PATCH));
    EXPECT_FALSE(first->iconLabel()->pixmap().isNull());
    EXPECT_FALSE(first->windowIcon().isNull());
    // Size and OK-button geometry are pinned to exact pixel values, so any layout change in the
    // dialog shows up here.
    EXPECT_EQ(first->size(), QSize(382, 183));
    EXPECT_EQ(first->okButton()->geometry(), QRect(283, 144, 84, 23));
    EXPECT_TRUE(first->okButton()->isDefault());
    QTest::mouseClick(first->okButton(), Qt::LeftButton);
    QApplication::processEvents();
    // After OK and one event round, the dialog is no longer found on the form, so each opening
    // makes a new one.
    EXPECT_EQ(aboutDialog(*form), nullptr);

    // Again in German: never the texts of another language.
    AboutDialog *second = openAbout();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(texts(second), expected(0));
    second->close();
    QApplication::processEvents();

    menuAction(*form, "Sprache_English")->trigger();
    AboutDialog *english = openAbout();
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(texts(english), expected(1000));

    // A language chosen while it is open reaches it too.
    menuAction(*form, "Sprache_Polski")->trigger();
    EXPECT_EQ(texts(english), expected(2000));
    EXPECT_TRUE(prompts.prompts().empty());
}

TEST_F(About, MainWindowTakesNoInputWhileItIsOpen)
{
    writeConfig();
    start();
    QPushButton *invert = command(*form, 2);   // "Logo invertieren"
    // The logo's raw bytes before any click, so a click that reached the main window shows as a
    // change in these bytes.
    const QByteArray before = lcdPage(*form)->logo().toRaw();

    AboutDialog *about = openAbout();
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(form->isEnabled());
    EXPECT_TRUE(about->isEnabled());
    // The main window is disabled while the about box is open, so this click must leave the logo
    // unchanged.
    QTest::mouseClick(invert, Qt::LeftButton);
    EXPECT_EQ(lcdPage(*form)->logo().toRaw(), before);

    QTest::keyClick(about, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(aboutDialog(*form), nullptr);
    EXPECT_TRUE(form->isEnabled());
    // After Escape the window is enabled again, and the same click now inverts the logo.
    QTest::mouseClick(invert, Qt::LeftButton);
    EXPECT_NE(lcdPage(*form)->logo().toRaw(), before);

    // Enter presses OK; the close box closes it too, and both enable again.
    about = openAbout();
    ASSERT_NE(about, nullptr);
    QTest::keyClick(about, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(aboutDialog(*form), nullptr);
    EXPECT_TRUE(form->isEnabled());
    about = openAbout();
    ASSERT_NE(about, nullptr);
    about->close();
    QApplication::processEvents();
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(About, ProgramEndClosesIt)
{
    writeConfig();
    start();
    QPointer<AboutDialog> about = openAbout();
    ASSERT_FALSE(about.isNull());
    // Quitting through the Beenden item must take the about box with it and hide the main window.
    menuAction(*form, "Beenden")->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(about.isNull() || !about->isVisible());
    EXPECT_FALSE(form->isVisible());
}

TEST_F(About, ReadmeOpensTheFileOfTheLanguageOrSaysItCannot)
{
    QList<QUrl> opened;
    bool starts = true;
    // Stands in for opening a URL: each request is recorded, and the return value, taken from
    // starts, decides whether a viewer counts as started.
    openUrl = [&](const QUrl &url) {
        opened << url;
        return starts;
    };
    writeConfig();
    testfiles::write(path("Readme_English.txt"), "read me");
    testfiles::write(path("Readme_Deutsch.txt"), "lies mich");
    // Both read-me files exist; the starting language picks the German one first.
    start();

    menuAction(*form, "Readme")->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(path("Readme_Deutsch.txt")));
    EXPECT_TRUE(prompts.prompts().empty());

    menuAction(*form, "Sprache_English")->trigger();
    // From here on the viewer "fails to start", so the program must show the file in its own
    // read-me window.
    starts = false;
    menuAction(*form, "Readme")->trigger();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(path("Readme_English.txt")));
    // No viewer started: Marlune shows the file itself and says why.
    EXPECT_TRUE(prompts.prompts().empty());
    ASSERT_NE(readmeWindow(*form), nullptr);
    EXPECT_TRUE(readmeWindow(*form)->isVisible());
    EXPECT_EQ(readmeWindow(*form)->textView()->toPlainText(), "read me");
    // The reason names the viewer command through the %1 argument of text 10602 in English.
    EXPECT_EQ(readmeWindow(*form)->reasonLabel()->text(), text(10602, 1000).arg("xdg-open"));
}

namespace {

// The read-me item with the real desktop handler, xdg-open found (or not)
// through a PATH of the test's own.
class ReadmeViewer : public About
{
protected:
    void SetUp() override
    {
        savedPath = qgetenv("PATH");
        // PATH holds only the temporary folder, so xdg-open exists only after standIn writes it
        // there.
        qputenv("PATH", bin.path().toUtf8());
        writeConfig();
        // Umlauts in the read-me check that the file is read back as UTF-8.
        testfiles::write(path("Readme_Deutsch.txt"), "lies mich\nÄrger über Größe\n");
    }
    void TearDown() override
    {
        form.reset();
        qputenv("PATH", savedPath);
    }
    void standIn(const QByteArray &script)
    {
        const QString file = bin.filePath("xdg-open");
        testfiles::write(file, "#!/bin/sh\n" + script);
        // Owner execute permission is needed for the script to be run as a program.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString shownReason()
    {
        // Polls up to 100 times at 100 ms, 10 seconds in all, because a failure is known only
        // after the started process ends, so the window appears asynchronously.
        for (int wait = 0; wait < 100 && !(readmeWindow(*form) && readmeWindow(*form)->isVisible()); ++wait)
            QTest::qWait(100);
        // A text in place of the reason makes the caller's comparison fail with a readable message
        // instead of dereferencing null.
        if (!readmeWindow(*form))
            return QStringLiteral("no read-me window");
        EXPECT_EQ(readmeWindow(*form)->textView()->toPlainText(), QStringLiteral("lies mich\nÄrger über Größe\n"));
        EXPECT_TRUE(prompts.prompts().empty());
        return readmeWindow(*form)->reasonLabel()->text();
    }

    QTemporaryDir bin;
    QByteArray savedPath;
};

} // namespace

TEST_F(ReadmeViewer, MissingXdgOpenIsNamedAndTheFileShownHere)
{
    start();
    menuAction(*form, "Readme")->trigger();
    // With no xdg-open on PATH, the reason is text 10600, which needs no arguments.
    EXPECT_EQ(shownReason(), text(10600));
    // Escape closes it like any dialog.
    QPointer<ReadmeWindow> window = readmeWindow(*form);
    QTest::keyClick(window, Qt::Key_Escape);
    // Escape must close the read-me window like any dialog; the QPointer goes null if the window
    // deletes itself, so either null or hidden counts as closed.
    QApplication::processEvents();
    EXPECT_TRUE(window.isNull() || !window->isVisible());
}

TEST_F(ReadmeViewer, AFailingXdgOpenIsHeardAndTheFileShownHere)
{
    standIn("echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
    start();
    menuAction(*form, "Readme")->trigger();
    EXPECT_EQ(shownReason(), text(10601).arg(3).arg("xdg-open: no method available for opening '" +
                                                    path("Readme_Deutsch.txt") + "'"));
}

TEST_F(ReadmeViewer, AWorkingXdgOpenGetsTheFileAndNothingElseHappens)
{
    standIn("echo \"$#:$1\" > \"$(dirname \"$0\")/opened\"\n");
    start();
    menuAction(*form, "Readme")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(bin.filePath("opened")).size() > 0, 10000);
    // A short extra wait gives a wrongly opened read-me window time to appear before the checks
    // below.
    QTest::qWait(200);
    // 1: means exactly one argument was passed, the read-me's path.
    EXPECT_EQ(testfiles::read(bin.filePath("opened")), "1:" + path("Readme_Deutsch.txt").toUtf8() + "\n");
    EXPECT_EQ(readmeWindow(*form), nullptr);
    EXPECT_TRUE(prompts.prompts().empty());
}

TEST_F(ReadmeViewer, AMissingFileIsSaidToBeMissing)
{
    QFile::remove(path("Readme_Deutsch.txt"));
    // The viewer would succeed, so the only thing that can be reported is the missing file, as the
    // message with text 10011.
    standIn("exit 0\n");
    start();
    // The item is hidden then, but F1 could still reach it before a language switch.
    menuAction(*form, "Readme")->trigger();
    EXPECT_EQ(prompts.messages(), QStringList{text(10011)});
    EXPECT_EQ(readmeWindow(*form), nullptr);
}

TEST_F(About, TesselMissingGivesItsMessageAndNothingElse)
{
    writeConfig();
    start();
    // Files in the working folder before the action; the same list afterwards shows the failed
    // start wrote nothing.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    menuAction(*form, "Tessel")->trigger();
    // Exactly one prompt, with an error icon, and the main window stays enabled.
    ASSERT_EQ(prompts.prompts().size(), 1u);
    EXPECT_EQ(prompts.prompts()[0].text, text(10118));
    EXPECT_EQ(prompts.prompts()[0].icon, PromptIcon::Error);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(About, TesselStartsDetachedWithoutArguments)
{
    writeConfig();
    // A stand-in that writes its arguments and where it was started.
    testfiles::write(path("Tessel"), "#!/bin/sh\necho \"$#:$*\" > \"$(dirname \"$0\")/started.tmp\"\n");
    QFile::setPermissions(path("Tessel"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    start();
    menuAction(*form, "Tessel")->trigger();
    EXPECT_TRUE(prompts.prompts().empty());
    // Marlune did not wait: the file appears when the stand-in has run.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path("started.tmp")) && QFileInfo(path("started.tmp")).size() > 0, 10000);
    EXPECT_EQ(testfiles::read(path("started.tmp")), QByteArray("0:\n"));
}

TEST(ReadmeFiles, TellWhatTheProgramDoesNow)
{
    // For each read-me, phrases it must contain and phrases it must no longer contain.
    const struct
    {
        const char *file;
        QStringList said;
        QStringList untrue;
    } readmes[] = {
        {"Readme_English.txt",
         {"reads the file back from the box and compares it", "While a transfer runs", "Ctrl+O", "F1",
          "Escape closes every dialog", "marlune.state", "/usr/share/doc/marlune/copyright",
          "Cancel or Escape ends the transfer", "a failed or cancelled upload leaves the box's file as it was",
          "before every upload Marlune fetches the box's current file", "backups/<box address>/",
          "the 20 newest versions", "Test login", "Passive mode (firewall)", "marlune.boxes", "--backup-box",
          "--restore-box SET", "--allow-incomplete", "--check-bootlogo", "--check-channels SERVICES.xml BOUQUETS.xml", "--dither", "a name without an ending gets \".m1v\""},
         {"without questions", "the name must end in", "as soon as the transfer is over",
          "download them first"}},
        {"Readme_Deutsch.txt",
         {"liest Marlune die Datei von der Box zurück", "Während eine Übertragung läuft", "Strg+O", "F1",
          "Escape schließt jeden Dialog", "marlune.state", "/usr/share/doc/marlune/copyright",
          "\"Abbrechen\" oder Escape beendet die Übertragung",
          "abgebrochener Upload lässt die Datei der Box also, wie sie war",
          "Vor jedem Upload holt Marlune die aktuelle Datei der Box", "backups/<Adresse der Box>/",
          "die 20 neuesten Fassungen", "Anmeldung testen", "Passiver Modus (Firewall)", "marlune.boxes",
          "--backup-box", "--restore-box SATZ", "--allow-incomplete", "--check-bootlogo", "--check-channels SERVICES.xml BOUQUETS.xml", "--dither",
          "ein Name ohne Endung erhält \".m1v\""},
         {"ohne Rückfragen", "der Name muss auf", "sobald die Übertragung vorbei ist", "zuerst herunterladen"}},
        {"Czytaj_polski.txt",
         {"Marlune odczytuje plik z powrotem z tunera", "Podczas przesyłania", "Ctrl+O", "F1",
          "Escape zamyka każde okno dialogowe", "marlune.state", "/usr/share/doc/marlune/copyright",
          "\"Anuluj\" lub Escape kończy przesyłanie", "przerwane wysyłanie pozostawia więc plik tunera bez zmian",
          "przed każdym wysłaniem Marlune pobiera bieżący plik tunera", "backups/<adres tunera>/",
          "20 najnowszych wersji", "Testuj logowanie", "Tryb pasywny (zapora sieciowa)", "marlune.boxes",
          "--backup-box", "--restore-box ZESTAW", "--allow-incomplete", "--check-bootlogo", "--check-channels SERVICES.xml BOUQUETS.xml", "--dither",
          "nazwa bez rozszerzenia otrzymuje \".m1v\""},
         {"bez pytań", "nazwa musi kończyć się", "gdy tylko przesyłanie się zakończy", "najpierw je pobierz"}},
    };
    for (const auto &r : readmes) {
        SCOPED_TRACE(r.file);
        const QString text =
            QString::fromUtf8(testfiles::read(QStringLiteral(MARLUNE_SOURCE_DIR "/docs/readme/") + r.file)).simplified();
        // An empty or unreadable file would let every must-not-contain check pass, so it fails
        // here first.
        ASSERT_FALSE(text.isEmpty());
        for (const QString &phrase : r.said)
            EXPECT_TRUE(text.contains(phrase)) << phrase.toStdString();
        for (const QString &phrase : r.untrue)
            EXPECT_FALSE(text.contains(phrase)) << phrase.toStdString();
    }
}
