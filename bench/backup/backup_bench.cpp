// What keeping the box's file costs an upload: the fetch over the open
// connection, the comparison, the atomic write with its check and the
// pruning, for a 40 KB boot logo and a 200 KB channel list; beside it the
// upload itself (send and read-back) and a whole-box backup of eight files.
// Against the tests' FTP servers on loopback: pyftpdlib, and vsftpd when
// run as root.

#include "base/busystate.h"
#include "base/programplaces.h"
#include "base/texts.h"
#include "base/workplaces.h"
#include "box/boxfileset.h"
#include "box/curlftpclient.h"
#include "base/connectionsettings.h"
#include "box/transferframe.h"
#include "box/uploadbackup.h"
#include "support/ftpserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

class NoPrompter : public Prompter
{
public:
    void message(const QString &, const QString &, PromptIcon) override {}
    bool question(const QString &, const QString &, PromptIcon) override { return false; }
    QString input(const QString &, const QString &, const QString &) override { return {}; }
    QString openFile(const FileDialogRequest &) override { return {}; }
    QString saveFile(const FileDialogRequest &) override { return {}; }
};

using Settings = ConnectionSettings;

class BenchShell : public Texts, public WorkPlaces, public BusyState
{
public:
    QString catalogueText(int) const override { return QStringLiteral("%1 %2"); }
    QString workDir() const override { return dir.path(); }
    QString dialogFolder(const QString &) const override { return dir.path(); }
    void rememberDialogFolder(const QString &, const QString &) override {}
    void lockControls() override {}
    void unlockControls() override {}
    void processEvents() override {}
    void setStatusText(const QString &) override {}
    TransferContext transfers()
    {
        return TransferContext{*this,
                               m_prompter,
                               *this,
                               *this,
                               [this] { return &client; },
                               [this]() -> ConnectionSettings * { return &settings; },
                               ProgramPlaces(dir.path()).workDir()};
    }

    QTemporaryDir dir;
    mutable CurlFtpClient client;
    Settings settings;

private:
    NoPrompter m_prompter;
};

const char *const Folders[] = {"var/tuxbox/boot", "var/tuxbox/config/zapit", "var/tuxbox/config/enigma",
                               "var/tuxbox/config/lcars"};

QByteArray bytesOf(qint64 size, char salt)
{
    QByteArray bytes(size, '\0');
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(i * 31 + salt);
    return bytes;
}

struct Box
{
    std::unique_ptr<FtpServer> server;
    std::unique_ptr<BenchShell> shell;
};

// A served box with the settings of the shell pointing at it; empty when
// the server kind cannot run here.
Box startBox(FtpServer::Kind kind)
{
    if (kind == FtpServer::Kind::Vsftpd && !FtpServer::vsftpdAvailable())
        return {};
    FtpServer::Options options;
    options.kind = kind;
    Box box{std::make_unique<FtpServer>(options), std::make_unique<BenchShell>()};
    if (!box.server->start())
        return {};
    BenchShell &shell = *box.shell;
    shell.settings.setIP(box.server->host());
    shell.settings.setUserID(box.server->user());
    shell.settings.setPW(box.server->password());
    shell.client.setPort(box.server->port());
    const ConnectionField fields[] = {ConnectionField::Path, ConnectionField::PathSettings1,
                                      ConnectionField::PathSettings2, ConnectionField::PathSettings3};
    for (int i = 0; i < 4; ++i) {
        box.server->makeFolder(QString::fromLatin1(Folders[i]));
        shell.settings.setField(fields[i], u'/' + QString::fromLatin1(Folders[i]) + u'/');
    }
    return box;
}

FtpServer::Kind kindOf(const benchmark::State &state)
{
    return state.range(1) ? FtpServer::Kind::Vsftpd : FtpServer::Kind::Pyftpdlib;
}

// The step before the upload on an open connection: the box's file differs
// from the local one, so it is fetched, compared, written and pruned.
void BM_BackupBeforeUpload(benchmark::State &state)
{
    Box box = startBox(kindOf(state));
    if (!box.server) {
        state.SkipWithError("server not available");
        return;
    }
    const qint64 size = state.range(0);
    const QString remote = QStringLiteral("/var/tuxbox/boot/logo-fb");
    box.server->place(QStringLiteral("var/tuxbox/boot/logo-fb"), bytesOf(size, 1));
    const QString local = box.shell->dir.filePath(QStringLiteral("local"));
    QFile::remove(local);
    QFile file(local);
    file.open(QIODevice::WriteOnly);
    file.write(bytesOf(size, 2));
    file.close();
    CurlFtpClient &ftp = box.shell->client;
    ftp.connect(box.server->host(), box.server->user(), box.server->password());
    for (auto _ : state) {
        const std::optional<UploadResult> unsent =
            backUpBeforeUpload(box.shell->transfers(), local, remote);
        if (unsent)
            state.SkipWithError("the backup did not let the upload go on");
    }
    ftp.disconnect();
}

// The upload itself on an open connection, backup included: send, read back.
void BM_UploadWithBackup(benchmark::State &state)
{
    Box box = startBox(kindOf(state));
    if (!box.server) {
        state.SkipWithError("server not available");
        return;
    }
    const qint64 size = state.range(0);
    const QString remote = QStringLiteral("/var/tuxbox/boot/logo-fb");
    const QString local[2] = {box.shell->dir.filePath(QStringLiteral("a")),
                              box.shell->dir.filePath(QStringLiteral("b"))};
    for (int i = 0; i < 2; ++i) {
        QFile file(local[i]);
        file.open(QIODevice::WriteOnly);
        file.write(bytesOf(size, char(i)));
    }
    box.server->place(QStringLiteral("var/tuxbox/boot/logo-fb"), bytesOf(size, 1));
    CurlFtpClient &ftp = box.shell->client;
    ftp.connect(box.server->host(), box.server->user(), box.server->password());
    int turn = 0;
    for (auto _ : state) {
        // Alternating, so the box always holds the other file.
        if (uploadChecked(box.shell->transfers(), local[turn], remote) != UploadResult::Arrived)
            state.SkipWithError("upload failed");
        turn = 1 - turn;
    }
    ftp.disconnect();
}

// Connect, fetch the eight files (a 40 KB boot logo, the LCD logo and six
// channel lists of 200 KB), write the set, disconnect.
void BM_WholeBoxBackup(benchmark::State &state)
{
    Box box = startBox(kindOf(state));
    if (!box.server) {
        state.SkipWithError("server not available");
        return;
    }
    const struct { const char *path; qint64 size; } files[] = {
        {"var/tuxbox/boot/logo-lcd", 7680},
        {"var/tuxbox/boot/logo-fb", 40 * 1024},
        {"var/tuxbox/config/zapit/services.xml", 200 * 1024},
        {"var/tuxbox/config/zapit/bouquets.xml", 200 * 1024},
        {"var/tuxbox/config/enigma/services", 200 * 1024},
        {"var/tuxbox/config/enigma/bouquets", 200 * 1024},
        {"var/tuxbox/config/lcars/lcars.dvb", 200 * 1024},
        {"var/tuxbox/config/lcars/transponders.dvb2", 200 * 1024},
    };
    for (const auto &f : files)
        box.server->place(QString::fromLatin1(f.path), bytesOf(f.size, 3));
    const QString sets = box.shell->dir.filePath(QStringLiteral("sets"));
    for (auto _ : state) {
        const BoxSetReport report = backUpBoxSet(box.shell->transfers(), sets);
        if (report.saved.size() != 8)
            state.SkipWithError("not all eight saved");
    }
}

void sizesAndServers(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"bytes", "vsftpd"});
    for (int vsftpd : {0, 1})
        for (qint64 size : {40 * 1024, 200 * 1024})
            b->Args({size, vsftpd});
}

} // namespace

BENCHMARK(BM_BackupBeforeUpload)->Apply(sizesAndServers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadWithBackup)->Apply(sizesAndServers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeBoxBackup)->ArgsProduct({{0}, {0, 1}})->ArgNames({"", "vsftpd"})->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The transfer calls wait in a local event loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
