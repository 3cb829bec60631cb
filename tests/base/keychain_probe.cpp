// Saves or loads a configuration file with the password in the desktop's
// credential store, in a process of its own, so each run meets the
// session bus the test set up for it:
//
//   keychain_probe [--start-keyring] save PROGRAMDIR PASSWORD
//   keychain_probe [--start-keyring] load PROGRAMDIR      prints "PW=<field>"
//
// --start-keyring starts gnome-keyring-daemon on the current session bus
// first, unlocked, with its keyring under $XDG_DATA_HOME.
#include "base/configfile.h"
#include "support/fakeconfigplaces.h"
#include "base/keychainpasswordstore.h"
#include "support/connectionrecord.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <cstdio>

namespace {

bool startKeyring(QProcess &keyring)
{
    keyring.start(QStringLiteral("gnome-keyring-daemon"),
                  {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!keyring.waitForStarted()) {
        std::fprintf(stderr, "gnome-keyring-daemon: %s\n", qPrintable(keyring.errorString()));
        return false;
    }
    keyring.write("probe-unlock");
    keyring.waitForBytesWritten();
    keyring.closeWriteChannel();

    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    const QString service = QStringLiteral("org.freedesktop.secrets");
    QDeadlineTimer deadline(10000);
    while (!(bus && bus->isServiceRegistered(service)) && !deadline.hasExpired()) {
        if (keyring.state() == QProcess::NotRunning)
            break;
        QThread::msleep(50);
    }
    if (bus && bus->isServiceRegistered(service))
        return true;
    keyring.kill();
    keyring.waitForFinished();
    std::fprintf(stderr, "no Secret Service: %s\n", keyring.readAllStandardError().constData());
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool withKeyring = args.removeAll(QStringLiteral("--start-keyring")) > 0;
    if (args.size() < 2)
        return 2;

    QProcess keyring;
    if (withKeyring && !startKeyring(keyring))
        return 3;

    const QString programDir = args[1];
    ConfigFile config(programDir, QStringLiteral("Marlune"),
                      std::make_unique<KeychainPasswordStore>(programDir + QStringLiteral("/marlune.cfg"), 700));
    ConnectionRecord record;
    FakeConfigPlaces places(record);
    if (args[0] == QLatin1String("save")) {
        record.setPW(args.value(2));
        config.saveConfig(places);
    } else {
        record.setPW(QStringLiteral("unchanged"));
        config.loadConfig(places);
        std::printf("PW=%s\n", record.PW().toUtf8().constData());
    }

    if (withKeyring) {
        keyring.terminate();
        keyring.waitForFinished(3000);
    }
    return 0;
}
