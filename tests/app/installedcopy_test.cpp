// The main window of an installed copy: configuration and working files
// in the user's folders, the program folder left alone.
#include "form1fixture.h"

#include "config/programplaces.h"

#include <QDir>
#include <QStandardPaths>

namespace {

class InstalledCopy : public Form1Fixture
{
protected:
    void SetUp() override
    {
        saved = {qgetenv("XDG_CONFIG_HOME"), qgetenv("XDG_DATA_HOME")};
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    }
    void TearDown() override
    {
        form.reset();
        qputenv("XDG_CONFIG_HOME", saved.first);
        qputenv("XDG_DATA_HOME", saved.second);
    }

    QTemporaryDir home;
    QPair<QByteArray, QByteArray> saved;
};

} // namespace

TEST_F(InstalledCopy, KeepsConfigurationAndWorkingFilesOutOfTheProgramFolder)
{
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

    form->menuAction("Sprache_English")->trigger();
    form->menuAction("Beenden")->trigger();
    EXPECT_FALSE(QFile::exists(workDir + "/mpeg-1.par"));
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
    form->menuAction("Beenden")->trigger();
    EXPECT_FALSE(QFileInfo::exists(home.filePath("config")));
    EXPECT_FALSE(QFileInfo::exists(home.filePath("data")));
}
