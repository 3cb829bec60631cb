// The main window of an installed copy: configuration and working files
// in the user's folders, the program folder left alone.
#include "mainwindowfixture.h"

#include "base/programplaces.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QStandardPaths>

namespace {

// Runs the main window with the user's configuration and data folders and HOME pointed into a
// temporary folder, so the standard locations resolve below it and the real ones are never
// touched.
class InstalledCopy : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        // The previous values are kept to be put back in TearDown; on Unix QStandardPaths takes
        // the config and data locations from these two variables and HOME, so each test's
        // locations fall inside home.
        saved = {qgetenv("XDG_CONFIG_HOME"), qgetenv("XDG_DATA_HOME")};
        savedHome = qgetenv("HOME");
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        qputenv("HOME", home.path().toUtf8());
    }
    void TearDown() override
    {
        // The window is destroyed before the variables are restored, so whatever it does on
        // closing still sees the temporary folders.
        form.reset();
        qputenv("XDG_CONFIG_HOME", saved.first);
        qputenv("XDG_DATA_HOME", saved.second);
        qputenv("HOME", savedHome);
    }

    // The folder the next dialog of the LCD page's "load" button opens in.
    QString lcdDialogFolder()
    {
        // Clearing first means back() is the dialog this click asked for; with no dialog the
        // sentinel text makes the comparison fail with a readable value.
        prompts.clear();
        command(*form, 1)->click();
        return prompts.prompts().empty() ? QString("no dialog") : prompts.prompts().back().request.initialDirectory;
    }

    QTemporaryDir home;
    QPair<QByteArray, QByteArray> saved;
    QByteArray savedHome;
};

} // namespace

TEST_F(InstalledCopy, KeepsConfigurationAndWorkingFilesOutOfTheProgramFolder)
{
    // The marker file in the program folder makes this copy count as installed; the next test,
    // without it, shows everything staying beside the program.
    testfiles::write(path(ProgramPlaces::installMarker()), "installed");
    const QString configDir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const QString workDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(configDir);
    QDir().mkpath(workDir);
    testfiles::write(configDir + "/marlune.cfg", "[Marlune]\r\n");
    testfiles::write(workDir + "/fbtemp.tmp", "stale");
    testfiles::write(workDir + "/mpeg-1.par", "left over");

    start();
    EXPECT_EQ(form->configFilePath(), configDir + "/marlune.cfg");
    EXPECT_EQ(form->workDir(), workDir);
    EXPECT_EQ(form->workFile("fbtemp.tmp"), workDir + "/fbtemp.tmp");
    EXPECT_EQ(form->programDir(), dir.path());
    // No language chooser: the configuration file in the user's folder counts.
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(QFile::exists(workDir + "/fbtemp.tmp"));

    menuAction(*form, "Sprache_English")->trigger();
    menuAction(*form, "Beenden")->trigger();
    EXPECT_FALSE(QFile::exists(workDir + "/mpeg-1.par"));
    // Choosing English before exit must land in the user's configuration file as Sprache=1000, and
    // the program folder must end holding only the marker.
    EXPECT_TRUE(testfiles::read(configDir + "/marlune.cfg").contains("Sprache=1000"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{ProgramPlaces::installMarker()});
}

TEST_F(InstalledCopy, WritableProgramFolderStillKeepsEverythingBesideTheProgram)
{
    writeConfig();
    testfiles::write(path("fbtemp.tmp"), "stale");
    start();
    EXPECT_EQ(form->configFilePath(), path("marlune.cfg"));
    EXPECT_EQ(form->workDir(), dir.path());
    EXPECT_FALSE(QFile::exists(path("fbtemp.tmp")));
    menuAction(*form, "Beenden")->trigger();
    // Neither user folder is even created when the program folder holds the configuration.
    EXPECT_FALSE(QFileInfo::exists(home.filePath("config")));
    EXPECT_FALSE(QFileInfo::exists(home.filePath("data")));
}

TEST_F(InstalledCopy, FileDialogsStartInPicturesOrHomeAndThenWhereTheUserWent)
{
    testfiles::write(path(ProgramPlaces::installMarker()), "installed");
    const QString configDir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(configDir);
    testfiles::write(configDir + "/marlune.cfg", "[Marlune]\r\n");

    start();
    // Without a Pictures folder under home the first LCD dialog opens in home itself; the window
    // is then restarted so the new Pictures folder is found.
    EXPECT_EQ(lcdDialogFolder(), home.path()) << "no Pictures folder: home";
    menuAction(*form, "Beenden")->trigger();
    form.reset();
    ASSERT_TRUE(QDir(home.path()).mkdir("Pictures"));
    start();
    EXPECT_EQ(lcdDialogFolder(), home.filePath("Pictures"));

    // A choice in one kind moves that kind only, and stays for the next run.
    ASSERT_TRUE(QDir(home.path()).mkpath("logos/lcd"));
    // 7680 zero bytes make a raw LCD logo the load accepts, so the answered dialog really loads a
    // file and moves the LCD folder.
    testfiles::write(home.filePath("logos/lcd/box.raw"), QByteArray(7680, '\0'));
    prompts.answer(home.filePath("logos/lcd/box.raw"));
    command(*form, 1)->click();
    EXPECT_EQ(lcdDialogFolder(), home.filePath("logos/lcd"));
    prompts.clear();
    // The File menu's open dialog shares the LCD folder, while button 11 of the boot logo page
    // keeps Pictures.
    menuAction(*form, "Datei_öffnen")->trigger();
    ASSERT_EQ(prompts.prompts().size(), 1u);
    EXPECT_EQ(prompts.prompts()[0].request.initialDirectory, home.filePath("logos/lcd"));
    prompts.clear();
    command(*form, 11)->click();
    ASSERT_FALSE(prompts.prompts().empty());
    EXPECT_EQ(prompts.prompts()[0].request.initialDirectory, home.filePath("Pictures")) << "boot logos keep their own";

    menuAction(*form, "Beenden")->trigger();
    form.reset();
    start();
    EXPECT_EQ(lcdDialogFolder(), home.filePath("logos/lcd"));
    // The chosen folder is remembered in marlune.state beside the configuration file, as a line
    // ending in a newline, and is never written into marlune.cfg.
    EXPECT_TRUE(testfiles::read(configDir + "/marlune.state")
                    .contains("folder.pictures=" + home.filePath("logos/lcd").toUtf8() + "\n"));
    EXPECT_FALSE(testfiles::read(configDir + "/marlune.cfg").contains("folder"));
    // A remembered folder that has gone: the first folder again.
    ASSERT_TRUE(QDir(home.filePath("logos")).removeRecursively());
    EXPECT_EQ(lcdDialogFolder(), home.filePath("Pictures"));
}

TEST_F(InstalledCopy, PortableCopyDialogsStartInTheProgramFolder)
{
    writeConfig();
    start();
    // Without the marker and with the configuration beside the program, dialogs start in the
    // program folder, and a file saved through button 5 into the subfolder mine moves the LCD
    // folder there.
    EXPECT_EQ(lcdDialogFolder(), dir.path());
    ASSERT_TRUE(QDir(dir.path()).mkdir("mine"));
    prompts.answer(path("mine/new.bmp"));
    command(*form, 5)->click();
    EXPECT_TRUE(QFileInfo(path("mine/new.bmp")).isFile());
    EXPECT_EQ(lcdDialogFolder(), path("mine"));
    EXPECT_TRUE(QFileInfo(path("marlune.state")).isFile());
}
