// Where the configuration and the working files go: beside a program the
// user may write, in per-user folders for an installed copy.
#include "base/programplaces.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The user's folders point into a temporary home for the test.
class Places : public ::testing::Test
{
protected:
    // Points the XDG config and data homes into the temporary home, so QStandardPaths resolves
    // per-user folders there instead of in the real home; the old values are kept for TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        saved = {qgetenv("XDG_CONFIG_HOME"), qgetenv("XDG_DATA_HOME")};
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        QDir().mkpath(program.filePath("."));
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", saved.first);
        qputenv("XDG_DATA_HOME", saved.second);
    }
    // Keeps only the nine owner, group and other bits, dropping Qt's per-user flags (ReadUser and
    // the like), which depend on who runs the test, so the result can be compared with OwnerOnly.
    static QFile::Permissions permissions(const QString &path)
    {
        return QFileInfo(path).permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
            | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
            | QFile::ExeOther);
    }

    QTemporaryDir home;
    QTemporaryDir program;
    QPair<QByteArray, QByteArray> saved;
};

// Read, write and search for the owner alone, nothing for group or others.
constexpr QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

} // namespace

// Without the install marker, a folder the user may write holds both the configuration and the
// working files, and nothing is created under the temporary home.
TEST_F(Places, WritableProgramFolderKeepsEverythingBesideTheProgram)
{
    const ProgramPlaces places(program.path());
    EXPECT_TRUE(places.besideProgram());
    EXPECT_EQ(places.configDir(), program.path());
    EXPECT_EQ(places.workDir(), program.path());
    EXPECT_FALSE(QFileInfo::exists(home.filePath("config")));
    EXPECT_FALSE(QFileInfo::exists(home.filePath("data")));
}

TEST_F(Places, InstalledCopyUsesTheUsersFoldersAndAPrivateWorkFolder)
{
    // The marker file alone makes the copy count as installed, even though its folder stays
    // writable.
    testfiles::write(program.filePath(ProgramPlaces::installMarker()), "installed");
    const ProgramPlaces places(program.path());
    EXPECT_FALSE(places.besideProgram());

    const QString config = places.configDir();
    // With XDG_CONFIG_HOME set in SetUp, AppConfigLocation lies under home/config, as the next
    // check confirms.
    EXPECT_EQ(config, QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    EXPECT_TRUE(config.startsWith(home.filePath("config") + '/'));
    EXPECT_TRUE(QFileInfo(config).isDir());
    EXPECT_EQ(permissions(config), OwnerOnly);

    const QString work = places.workDir();
    EXPECT_EQ(work, QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    EXPECT_TRUE(work.startsWith(home.filePath("data") + '/'));
    EXPECT_TRUE(QFileInfo(work).isDir());
    EXPECT_EQ(permissions(work), OwnerOnly);

    // A folder left open by someone else is closed again.
    QFile::setPermissions(work, OwnerOnly | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // workDir() checks the folder's mode on each call, so asking again narrows the widened mode
    // back to OwnerOnly.
    EXPECT_EQ(places.workDir(), work);
    EXPECT_EQ(permissions(work), OwnerOnly);
}

TEST_F(Places, ProgramFolderTheUserCannotWriteCountsAsInstalled)
{
    // Root may write every folder: the decision is taken as a user who may not.
    QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    // Runs the decision as a user other than root, who may not write the folder; the lambda's
    // result comes back as the bool.
    const bool installed = testfiles::runUnprivileged([this] { return !ProgramPlaces(program.path()).besideProgram(); });
    // Owner write access is given back before the result is checked.
    QFile::setPermissions(program.path(), OwnerOnly);
    EXPECT_TRUE(installed);
}
