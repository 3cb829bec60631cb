#include "base/passwordscramble.h"
#include "support/processrun.h"
#include "support/testfiles.h"

#include <QDir>
#include <QLocalServer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The credential store seen from a separate process (keychain_probe), so
// every run meets exactly the session bus set up for it.
namespace {

enum class Bus { Missing, Silent, SecretService };

class KeychainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid() && programDir.isValid());
        // The desktop in use must not pick KWallet or the user's own keyring.
        for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "KDE_SESSION_VERSION", "GNOME_KEYRING_CONTROL", "DBUS_SESSION_BUS_ADDRESS"})
            options.unset << QLatin1String(name);
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString path = home.filePath(QLatin1String(name));
            QDir().mkpath(path);
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            options.set.emplace_back(QLatin1String(name), path);
        }
    }

    QString probe(Bus bus, const QStringList &args)
    {
        testprocess::Options runOptions = options;
        if (bus == Bus::Missing)
            runOptions.set.emplace_back("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.filePath("no-bus"));
        if (bus == Bus::Silent) {
            // Takes the connection and never says a word.
            if (!silentBus.isListening())
                silentBus.listen(home.filePath("silent-bus"));
            runOptions.set.emplace_back("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + silentBus.fullServerName());
        }
        QString program = QStringLiteral(KEYCHAIN_PROBE);
        runOptions.arguments = args;
        if (bus == Bus::SecretService) {
            runOptions.arguments = QStringList{"--", program, "--start-keyring"} + args;
            program = QStringLiteral("dbus-run-session");
        }
        const testprocess::Run run = testprocess::run(program, runOptions);
        EXPECT_EQ(run.ending, testprocess::Ending::Exited) << run;
        EXPECT_EQ(run.exitCode, 0) << run;
        return run.out.trimmed();
    }

    QString passwordLine() const
    {
        return QString::fromUtf8(testfiles::read(programDir.filePath("marlune.cfg"))).split("\r\n").value(3);
    }

    // Saving and loading in separate runs: the password comes back, and an
    // emptied password does not bring back an old one.
    void saveAndLoad(Bus bus, bool storeKeepsIt)
    {
        const QString password = QStringLiteral("Geheim ä 7");
        probe(bus, {"save", programDir.path(), password});
        EXPECT_EQ(passwordLine(), "PW=" + (storeKeepsIt ? QString() : Encrypt(password)));
        EXPECT_EQ(probe(bus, {"load", programDir.path()}), "PW=" + password);

        probe(bus, {"save", programDir.path(), QString()});
        EXPECT_EQ(passwordLine(), "PW=");
        EXPECT_EQ(probe(bus, {"load", programDir.path()}), "PW=unchanged");
    }

    QTemporaryDir home;
    QTemporaryDir programDir;
    // A home of the test's own, no desktop's keyring.
    testprocess::Options options;
    QLocalServer silentBus;
};

TEST_F(KeychainTest, NoStoreAnswers)
{
    const struct
    {
        const char *name;
        Bus bus;
    } cases[] = {{"no session bus", Bus::Missing}, {"a bus that never answers", Bus::Silent}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        saveAndLoad(c.bus, false);
    }
}

TEST_F(KeychainTest, SecretService)
{
    if (QStandardPaths::findExecutable("dbus-run-session").isEmpty()
        || QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty())
        GTEST_SKIP() << "needs dbus-run-session and gnome-keyring-daemon (packages dbus, gnome-keyring)";
    saveAndLoad(Bus::SecretService, true);
}

} // namespace
