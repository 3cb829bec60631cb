#include "app/cli.h"

#include "app/cliservices.h"
#include "app/runfolder.h"

#include "base/mpegcheck.h"
#include "base/fileaccess.h"
#include "base/pictureformats.h"
#include "base/catalogue.h"
#include "base/configfile.h"
#include "base/configplaces.h"
#include "base/keychainpasswordstore.h"
#include "base/programplaces.h"
#include "channels/channellist.h"
#include "base/languages.h"
#include "lcd/lcdlogo.h"
#include "box/boxfileset.h"
#include "box/backupstore.h"
#include "box/boxfiletransfers.h"
#include "box/logotransfers.h"
#include "base/savedboxes.h"
#include "box/ftpclient.h"
#include "base/connectionsettings.h"

#include <QFileInfo>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <signal.h>
#include <unistd.h>

namespace {

// How a command that talks to the box connects: --box, --passive or
// --active, --quiet.
struct BoxOptions
{
    QString box;                 // empty: the current box
    std::optional<bool> passive; // empty: the box's saved mode
    bool quiet = false;
};

// Talks to the box with the saved settings (of the current box, or the one
// --box names) and the saved language; never writes the configuration.
// Works in a private folder of its own; the backups of what an upload
// replaces go where the window keeps them.
class BoxServices : public CommandLineServices, private ConfigPlaces
{
public:
    // A command that needs no working file (a download goes from memory to
    // its target) makes no working folder.
    enum WorkFolder { NoWorkFolder, OwnWorkFolder };
    BoxServices(QTextStream &err, const BoxOptions &options, WorkFolder work = OwnWorkFolder)
        : CommandLineServices(err)
    {
        // Made first: its signal handlers come before Ctrl+C's cancel.
        if (work == OwnWorkFolder)
            m_run = std::make_unique<RunFolder>();
        const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        const QString folder = ProgramPlaces(programDir()).configDir();
        const QString path = folder + u'/' + exe.toLower() + QLatin1String(".cfg");
        ConfigFile config(folder, exe, std::make_unique<KeychainPasswordStore>(path));
        config.loadConfig(*this);
        if (!config.unreadReason().isEmpty())
            m_unreadConfig = QStringLiteral("cannot read %1: %2").arg(path, config.unreadReason());
        // Every other box's password has an entry of its own beside the
        // current one's, as the window keeps them.
        m_book = std::make_unique<SavedBoxes>(folder + u'/' + SavedBoxes::fileName(),
                                           [path](const QString &name) -> std::unique_ptr<PasswordStore> {
                                               return std::make_unique<KeychainPasswordStore>(
                                                   path + QStringLiteral("#box=") + name);
                                           });
        if (!options.box.isEmpty())
            m_knownBox = m_book->settingsOf(options.box, m_settings);
        if (options.passive)
            m_settings.setPassiveMode(*options.passive);
        streamPrompter().setQuiet(options.quiet);
    }
    QString catalogueText(int id) const override { return ::catalogueText(id, m_language); }
    // Why the saved settings could not be read: the box is then not
    // contacted at the built-in address instead.
    QString unreadConfig() const { return m_unreadConfig; }
    // False when --box named a box that is not saved.
    bool knownBox() const { return m_knownBox; }
    const SavedBoxes &book() const { return *m_book; }
    const ConnectionSettings &settings() const { return m_settings; }
    // The run's own folder: two runs never share a working file.
    QString workDir() const override { return m_run && m_run->isValid() ? m_run->path() : QString(); }
    bool debugMode() const override { return false; }
    FtpClient &ftp() { return *m_ftp; }
    TransferContext transfers()
    {
        return TransferContext{*this,
                               prompter(),
                               *this,
                               *this,
                               [this] { return m_ftp.get(); },
                               [this]() -> ConnectionSettings * { return &m_settings; },
                               ProgramPlaces(programDir()).workDir()};
    }

private:
    // ConfigPlaces
    ConnectionSettings &connectionSettings() override { return m_settings; }
    QString recentFile(int) const override { return QString(); }
    void setRecentFile(int, const QString &) override {}
    void showRecentFiles() override {}
    qint16 language() const override { return m_language; }
    void setLanguage(qint16 language) override { m_language = language; }
    void setDebugMode(bool) override {}
    QString caption() const override { return QString(); }
    void setCaption(const QString &) override {}

    std::unique_ptr<RunFolder> m_run;
    const std::unique_ptr<FtpClient> m_ftp = createFtpClient();
    // As the window would start: the designed defaults, then the configuration file.
    ConnectionSettings m_settings = ConnectionSettings::designedDefaults();
    std::unique_ptr<SavedBoxes> m_book;
    bool m_knownBox = true;
    qint16 m_language = 0;
    QString m_unreadConfig;
};

// Ctrl+C during a transfer cancels it: the transfer ends as a cancelled one
// does in the window (the box keeps its file, no temporary file stays on
// the box or on the disk). A second Ctrl+C goes to the handler before.
std::atomic<FtpClient *> interruptedClient{nullptr};
volatile sig_atomic_t interrupted = 0;
struct sigaction beforeInterrupt;

void cancelOnInterrupt(int signal)
{
    FtpClient *ftp = interruptedClient.load();
    if (!interrupted && ftp) {
        interrupted = 1;
        ftp->cancel();
        return;
    }
    ::sigaction(signal, &beforeInterrupt, nullptr);
    ::raise(signal);
}

class InterruptCancels
{
public:
    explicit InterruptCancels(FtpClient &ftp)
    {
        interrupted = 0;
        interruptedClient = &ftp;
        struct sigaction action = {};
        action.sa_handler = cancelOnInterrupt;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &beforeInterrupt);
    }
    ~InterruptCancels()
    {
        ::sigaction(SIGINT, &beforeInterrupt, nullptr);
        interruptedClient = nullptr;
    }
    InterruptCancels(const InterruptCancels &) = delete;
    InterruptCancels &operator=(const InterruptCancels &) = delete;
};

// On a terminal, one line on stderr for the running transfer: its bytes,
// the share of the whole where the size is known, and the rate; cleared
// when the command ends.
class ProgressLine
{
public:
    ProgressLine(FtpClient &ftp, const QString &name, bool quiet)
        : m_ftp(ftp), m_name(name), m_shown(!quiet && ::isatty(STDERR_FILENO))
    {
        if (!m_shown)
            return;
        QObject::connect(&m_timer, &QTimer::timeout, [this] { show(); });
        m_timer.start(200);
    }
    ~ProgressLine()
    {
        if (m_written)
            std::fputs("\r\033[K", stderr);
    }
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

private:
    void show()
    {
        const FtpClient::Progress progress = m_ftp.progress();
        if (!progress.running)
            return;
        // A new call (the backup, the upload, the read-back) starts its own count.
        if (progress.done < m_lastDone || !m_clock.isValid())
            m_clock.start();
        m_lastDone = progress.done;
        const double seconds = std::max(m_clock.elapsed(), qint64(1)) / 1000.0;
        QString line = QStringLiteral("%1: %2 bytes").arg(m_name).arg(progress.done);
        if (progress.total > 0)
            line += QStringLiteral(" of %1 (%2%)").arg(progress.total).arg(progress.done * 100 / progress.total);
        line += QStringLiteral(", %1 kB/s").arg(progress.done / 1024.0 / seconds, 0, 'f', 1);
        std::fprintf(stderr, "\r\033[K%s", line.toLocal8Bit().constData());
        std::fflush(stderr);
        m_written = true;
    }

    FtpClient &m_ftp;
    QString m_name;
    bool m_shown;
    bool m_written = false;
    qint64 m_lastDone = 0;
    QElapsedTimer m_clock;
    QTimer m_timer;
};


int checkBootLogo(const QString &path, QTextStream &out, QTextStream &err)
{
    const BoxReadyCheck check = checkBoxReadiness(path);
    if (!check.readable) {
        QString reason;
        readFileHead(path, 0, &reason);
        err << "Marlune: cannot read " << path << ": " << (reason.isEmpty() ? describeBoxReadiness(check) : reason)
            << Qt::endl;
        return 2;
    }
    const bool ready = check.boxReady();
    out << path << ": " << describeBoxReadiness(check) << ": " << (ready ? "box-ready" : "not box-ready");
    if (!ready && check.mpeg)
        out << " (" << boxReadinessProblem(check) << ")";
    out << Qt::endl;
    return ready ? 0 : 1;
}

// The English catalogue: the lines of --check-channels around them are
// English too.
class EnglishTexts : public Texts
{
public:
    QString catalogueText(int id) const override
    {
        const Language *english = nullptr;
        for (const Language &language : allLanguages())
            if (QLatin1String(language.name) == QLatin1String("English"))
                english = &language;
        return ::catalogueText(id, english ? english->offset : 0);
    }
};

// A channel list's bytes, at most as many as the box's file may have;
// nothing (with the reason told) when it cannot be read.
std::optional<QByteArray> readChannelList(const QString &path, const char *boxFile, QTextStream &err)
{
    const qint64 limit = findBoxFile(QLatin1String(boxFile))->maxBytes;
    QString reason;
    std::optional<QByteArray> bytes = readFileHead(path, limit + 1, &reason);
    if (bytes && bytes->size() > limit) {
        reason = QStringLiteral("larger than %1 bytes").arg(limit);
        bytes.reset();
    }
    if (!bytes)
        err << "Marlune: cannot read " << path << ": " << reason << Qt::endl;
    return bytes;
}

int checkChannelLists(const QString &servicesPath, const QString &bouquetsPath, QTextStream &out, QTextStream &err)
{
    const std::optional<QByteArray> servicesBytes = readChannelList(servicesPath, "services.xml", err);
    const std::optional<QByteArray> bouquetsBytes = readChannelList(bouquetsPath, "bouquets.xml", err);
    if (!servicesBytes || !bouquetsBytes)
        return 2;
    const EnglishTexts texts;
    QString why;
    const std::optional<ServiceList> services = ServiceList::read(*servicesBytes, &why, texts);
    if (!services) {
        err << "Marlune: " << servicesPath << ": " << why << Qt::endl;
        return 2;
    }
    const std::optional<BouquetList> bouquets = BouquetList::read(*bouquetsBytes, &why, texts);
    if (!bouquets) {
        err << "Marlune: " << bouquetsPath << ": " << why << Qt::endl;
        return 2;
    }
    size_t channels = 0;
    for (const Bouquet &bouquet : bouquets->bouquets()) {
        out << bouquet.name << ": " << bouquet.channels.size() << " channels\n";
        channels += bouquet.channels.size();
    }
    const std::vector<ChannelProblem> problems = findChannelProblems(*bouquets, *services);
    for (const ChannelProblem &problem : problems)
        out << describeChannelProblem(problem, *bouquets, texts) << '\n';
    out << bouquets->bouquets().size() << " bouquets, " << channels << " channels, " << problems.size()
        << " problems" << Qt::endl;
    return problems.empty() ? 0 : 1;
}

// The box the options name, with the settings read; false (and the exit
// status) when the command cannot go on.
bool readyToTalk(BoxServices &services, const BoxOptions &options, QTextStream &err, int &exitCode)
{
    if (!services.unreadConfig().isEmpty()) {
        err << "Marlune: " << services.unreadConfig() << Qt::endl;
        exitCode = 1;
        return false;
    }
    if (!services.knownBox()) {
        err << "Marlune: no saved box is called " << options.box << " (--list-boxes lists them)" << Qt::endl;
        exitCode = 2;
        return false;
    }
    return true;
}

int backupBox(const QStringList &arguments, const BoxOptions &options, QTextStream &out, QTextStream &err,
              const PictureCommands &)
{
    QString parent;
    if (arguments.size() == 2 && arguments.at(0) == QLatin1String("--to") && !arguments.at(1).isEmpty()) {
        parent = QFileInfo(arguments.at(1)).absoluteFilePath();
    } else if (!arguments.isEmpty()) {
        return usageError(err, QStringLiteral("Marlune: --backup-box takes only --to FOLDER\n"));
    }
    BoxServices services(err, options);
    int exitCode = 0;
    if (!readyToTalk(services, options, err, exitCode))
        return exitCode;
    const InterruptCancels interrupt(services.ftp());
    const ProgressLine progress(services.ftp(), QStringLiteral("--backup-box"), options.quiet);
    const BoxSetReport report = backUpBoxSet(services.transfers(), parent);
    if (report.reached && (!options.quiet || !report.complete()))
        out << boxSetSummary(services.transfers(), report) << Qt::endl;
    return report.complete() ? 0 : 1;
}

int restoreBox(const QStringList &arguments, const BoxOptions &options, QTextStream &, QTextStream &err,
               const PictureCommands &)
{
    QStringList rest = arguments;
    const bool allowIncomplete = rest.removeAll(QStringLiteral("--allow-incomplete")) > 0;
    if (rest.size() != 1) {
        return usageError(err, QStringLiteral("Marlune: --restore-box needs SET\n"));
    }
    const QString set = rest.at(0);
    if (!QFileInfo(set).isDir()) {
        err << "Marlune: no such folder: " << set << Qt::endl;
        return 1;
    }
    BoxServices services(err, options);
    int exitCode = 0;
    if (!readyToTalk(services, options, err, exitCode))
        return exitCode;
    const InterruptCancels interrupt(services.ftp());
    const ProgressLine progress(services.ftp(), QStringLiteral("--restore-box"), options.quiet);
    const BoxSetRestore restore = restoreBoxSet(services.transfers(), set, allowIncomplete);
    if (!restore.problems.isEmpty()) {
        err << "Marlune: " << set << " is not a whole set:\n";
        for (const QString &problem : restore.problems)
            err << "  " << problem << '\n';
        if (!allowIncomplete) {
            err << "Nothing was sent. --allow-incomplete sends what it holds all the same." << Qt::endl;
            return 1;
        }
    }
    const auto &results = restore.results;
    if (results.empty()) {
        err << "Marlune: " << set << " holds none of the box files" << Qt::endl;
        return 1;
    }
    for (const auto &[name, result] : results)
        if (result != UploadResult::Arrived && result != UploadResult::AlreadyThere)
            return 1;
    return 0;
}

QString boxFileNames()
{
    QStringList names;
    for (const BoxFile &file : boxFiles())
        names << QString::fromLatin1(file.name);
    return names.join(QStringLiteral(", "));
}

// The box file BOXFILE names; null (with the usage error told) when none.
const BoxFile *namedBoxFile(const QString &name, QTextStream &err)
{
    const BoxFile *file = findBoxFile(name);
    if (!file)
        err << "Marlune: " << name << " is none of the box files: " << boxFileNames() << Qt::endl;
    return file;
}

// Where a download is written: the file the user names, "-" for stdout,
// in a folder under the box file's name. Written once, whole or not at
// all: the target keeps what it held when the write fails.
bool deliverDownload(const QByteArray &fetched, const QString &local, const BoxFile &file, QTextStream &err)
{
    const QString name = QString::fromLatin1(file.name);
    if (local == QLatin1String("-")) {
        if (std::fwrite(fetched.constData(), 1, size_t(fetched.size()), stdout) == size_t(fetched.size())
            && std::fflush(stdout) == 0)
            return true;
        err << "Marlune: cannot write " << name << " to standard output: "
            << QString::fromLocal8Bit(std::strerror(errno)) << Qt::endl;
        return false;
    }
    const QString target = QFileInfo(local).isDir() ? local + u'/' + name : local;
    QString reason;
    if (writeFileAtomic(target, fetched, &reason))
        return true;
    err << catalogueText(10540, 0).arg(name, target, reason) << Qt::endl;
    return false;
}

int download(const QStringList &arguments, const BoxOptions &options, QTextStream &, QTextStream &err,
             const PictureCommands &)
{
    if (arguments.isEmpty() || arguments.size() > 2) {
        return usageError(err, QStringLiteral("Marlune: --download needs BOXFILE and at most one LOCAL\n"));
    }
    const BoxFile *file = namedBoxFile(arguments.at(0), err);
    if (!file)
        return 2;
    const QString name = QString::fromLatin1(file->name);
    const QString local = arguments.value(1, name);
    // Fetched into memory and written once where it belongs: no working
    // folder and no working file.
    BoxServices services(err, options, BoxServices::NoWorkFolder);
    int exitCode = 0;
    if (!readyToTalk(services, options, err, exitCode))
        return exitCode;
    const InterruptCancels interrupt(services.ftp());
    const ProgressLine progress(services.ftp(), name, options.quiet);
    const bool saved = downloadBoxFileBytes(services.transfers(), *file, [&](const QByteArray &fetched) {
        return deliverDownload(fetched, local, *file, err);
    });
    return saved ? 0 : 1;
}

// The upload of a box file from a local file, by the window's path for
// that file: the LCD logo loaded (and a picture converted) as the LCD page
// does, the boot logo checked as the logo-fb page does, a channel list as
// its button sends it.
UploadResult uploadFile(BoxServices &services, const BoxFile &file, const QString &local, bool force,
                        const PictureCommands &pictures, QTextStream &err)
{
    const QString name = QString::fromLatin1(file.name);
    const TransferContext transfer = services.transfers();
    if (name == QLatin1String("logo-lcd")) {
        // The window's LCD page shows whatever it loads and may send it;
        // a script gets a refusal for a file that is neither a RAW logo
        // (7680 bytes of 0x00 and 0xFF) nor a picture.
        QString reason;
        const std::optional<QByteArray> bytes = readFileHead(local, LcdLogo::RawSize + 1, &reason);
        if (!bytes) {
            err << "Marlune: cannot read " << local << ": " << reason << Qt::endl;
            return UploadResult::Failed;
        }
        const bool raw = bytes->size() == LcdLogo::RawSize
            && std::all_of(bytes->begin(), bytes->end(), [](char c) { return c == '\0' || c == '\xff'; });
        if (!raw && identifyPicture(bytes->left(PictureMarkBytes), PictureUse::Lcd) == PictureFormat::Unknown) {
            err << "Marlune: " << local << " is no LCD logo: neither " << LcdLogo::RawSize
                << " bytes of 0x00 and 0xFF nor a picture" << Qt::endl;
            return UploadResult::Failed;
        }
        // A RAW logo is sent as it is, as the LCD page saves what it loads;
        // a picture is turned black and white as --lcd does without --dither.
        std::optional<QByteArray> logo = bytes;
        if (!raw) {
            services.streamPrompter().answerByOption(services.catalogueText(10648), false);
            logo = pictures.lcdLogoOf(local, services, services.prompter(), services);
            if (!logo)
                return UploadResult::Failed;
        }
        return uploadLcdLogo(transfer, [&](const QString &path) { return writeFileAtomic(path, *logo); });
    }
    if (name == QLatin1String("logo-fb")) {
        const BoxReadyCheck check = checkBoxReadiness(local);
        if (force) {
            // The logo-fb page's two questions on a logo that is not box-ready.
            services.streamPrompter().answerByOption(services.catalogueText(10657), true);
            services.streamPrompter().answerByOption(
                services.catalogueText(10578).replace(QLatin1String("%1"), describeBoxReadiness(check, services)),
                true);
        }
        const UploadResult sent = uploadBootLogo(transfer, {[] {}, [](const QString &) {}, [&] { return local; }});
        if (!check.boxReady() && !force && sent == UploadResult::Failed)
            err << "Marlune: --force sends it all the same" << Qt::endl;
        return sent;
    }
    return uploadBoxFile(transfer, file, [&] { return local; });
}

int upload(const QStringList &arguments, const BoxOptions &options, QTextStream &, QTextStream &err,
           const PictureCommands &pictures)
{
    QStringList rest = arguments;
    const bool force = rest.removeAll(QStringLiteral("--force")) > 0;
    if (rest.size() != 2) {
        return usageError(err, QStringLiteral("Marlune: --upload needs LOCAL and BOXFILE\n"));
    }
    const BoxFile *file = namedBoxFile(rest.at(1), err);
    if (!file)
        return 2;
    const QString name = QString::fromLatin1(file->name);
    BoxServices services(err, options);
    int exitCode = 0;
    if (!readyToTalk(services, options, err, exitCode))
        return exitCode;
    QString local = rest.at(0);
    if (local == QLatin1String("-")) {
        // Standard input is read whole first: the checks, the backup's
        // comparison and the read-back each need the file.
        QFile in;
        QString reason;
        local = services.workFile(name);
        if (!in.open(stdin, QIODevice::ReadOnly) || !writeFileAtomic(local, in.readAll(), &reason)) {
            err << "Marlune: cannot read standard input: " << (reason.isEmpty() ? in.errorString() : reason)
                << Qt::endl;
            return 1;
        }
    }
    const InterruptCancels interrupt(services.ftp());
    const ProgressLine progress(services.ftp(), name, options.quiet);
    const UploadResult sent = uploadFile(services, *file, local, force, pictures, err);
    return sent == UploadResult::Arrived || sent == UploadResult::AlreadyThere ? 0 : 1;
}

int listBoxes(const QStringList &arguments, const BoxOptions &options, QTextStream &out, QTextStream &err,
              const PictureCommands &)
{
    if (!arguments.isEmpty()) {
        return usageError(err, QStringLiteral("Marlune: --list-boxes takes no arguments\n"));
    }
    BoxServices services(err, BoxOptions{}, BoxServices::NoWorkFolder);
    int exitCode = 0;
    if (!readyToTalk(services, options, err, exitCode))
        return exitCode;
    // Never a password; the current box first.
    const SavedBoxes &book = services.book();
    for (const QString &name : book.names()) {
        ConnectionSettings settings(services.settings());
        book.settingsOf(name, settings);
        QStringList fields{name, settings.IP(), settings.passiveMode() ? QStringLiteral("passive") : QStringLiteral("active")};
        for (ConnectionField folder : {ConnectionField::Path, ConnectionField::PathSettings1,
                                       ConnectionField::PathSettings2, ConnectionField::PathSettings3})
            fields << settings.field(folder);
        out << fields.join(u'\t') << '\n';
    }
    out.flush();
    return 0;
}

int showHelp(const QStringList &, const BoxOptions &, QTextStream &out, QTextStream &, const PictureCommands &)
{
    usage(out);
    return 0;
}

int showVersion(const QStringList &, const BoxOptions &, QTextStream &out, QTextStream &, const PictureCommands &)
{
    out << "Marlune " << MARLUNE_VERSION_MAJOR << '.' << MARLUNE_VERSION_MINOR << '.' << MARLUNE_VERSION_PATCH
        << Qt::endl;
    return 0;
}

int makeLcd(const QStringList &arguments, const BoxOptions &, QTextStream &, QTextStream &err,
            const PictureCommands &pictures)
{
    QStringList files = arguments;
    const bool dither = files.removeAll(QStringLiteral("--dither")) > 0;
    if (files.size() != 2 || files.at(0).startsWith(QLatin1String("--")) || files.at(1).startsWith(QLatin1String("--"))) {
        return usageError(err, QStringLiteral("Marlune: --lcd needs INPUT and OUTPUT\n"));
    }
    return pictures.lcd(files.at(0), files.at(1), dither, err);
}

int makeBootLogo(const QStringList &arguments, const BoxOptions &, QTextStream &, QTextStream &err,
                 const PictureCommands &pictures)
{
    return pictures.bootLogo(arguments, err);
}

int checkLogo(const QStringList &arguments, const BoxOptions &, QTextStream &out, QTextStream &err,
              const PictureCommands &)
{
    if (arguments.size() != 1) {
        return usageError(err, QStringLiteral("Marlune: --check-bootlogo needs FILE\n"));
    }
    return checkBootLogo(arguments.at(0), out, err);
}

int checkChannels(const QStringList &arguments, const BoxOptions &, QTextStream &out, QTextStream &err,
                  const PictureCommands &)
{
    if (arguments.size() != 2 || arguments.at(0).startsWith(QLatin1String("--"))
        || arguments.at(1).startsWith(QLatin1String("--"))) {
        return usageError(err, QStringLiteral("Marlune: --check-channels needs SERVICES.xml and BOUQUETS.xml\n"));
    }
    return checkChannelLists(arguments.at(0), arguments.at(1), out, err);
}

// Every option of the command line, the one list that decides both whether
// the window starts (main.cpp) and what runs. A command runs with the
// arguments after it; the connection options may stand anywhere and apply
// to the commands that talk to the box.
struct Option
{
    const char *name;
    int (*run)(const QStringList &arguments, const BoxOptions &options, QTextStream &out, QTextStream &err,
               const PictureCommands &pictures);
    bool talksToBox;
    bool takesValue; // connection options only
};

constexpr Option Options[] = {
    {"--help", showHelp, false, false},
    {"-h", showHelp, false, false},
    {"--version", showVersion, false, false},
    {"--lcd", makeLcd, false, false},
    {"--bootlogo", makeBootLogo, false, false},
    {"--check-bootlogo", checkLogo, false, false},
    {"--check-channels", checkChannels, false, false},
    {"--download", download, true, false},
    {"--upload", upload, true, false},
    {"--backup-box", backupBox, true, false},
    {"--restore-box", restoreBox, true, false},
    {"--list-boxes", listBoxes, false, false},
    // Connection options: no command of their own.
    {"--box", nullptr, false, true},
    {"--passive", nullptr, false, false},
    {"--active", nullptr, false, false},
    {"--quiet", nullptr, false, false},
};

const Option *optionNamed(const QString &name)
{
    for (const Option &option : Options)
        if (name == QLatin1String(option.name))
            return &option;
    return nullptr;
}

} // namespace

bool isCommandLineOption(const char *first)
{
    return first && optionNamed(QString::fromLocal8Bit(first));
}

bool runCommandLine(const QStringList &arguments, QTextStream &out, QTextStream &err, int &exitCode,
                    const PictureCommands &pictures)
{
    if (arguments.isEmpty() || !optionNamed(arguments.first()))
        return false;
    // The connection options out of the way, wherever they stand; the
    // command is then the first argument left.
    BoxOptions options;
    QStringList rest;
    QStringList connectionOptions;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        const Option *option = optionNamed(a);
        if (!option || option->run) {
            rest << a;
            continue;
        }
        connectionOptions << a;
        if (a == QLatin1String("--box")) {
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty()) {
                exitCode = usageError(err, QStringLiteral("Marlune: --box needs NAME\n"));
                return true;
            }
            options.box = arguments.at(++i);
        } else if (a == QLatin1String("--quiet")) {
            options.quiet = true;
        } else {
            const bool passive = a == QLatin1String("--passive");
            if (options.passive && *options.passive != passive) {
                err << "Marlune: --passive and --active exclude each other\n";
                exitCode = 2;
                return true;
            }
            options.passive = passive;
        }
    }
    const Option *command = rest.isEmpty() ? nullptr : optionNamed(rest.first());
    if (!command || !command->run) {
        exitCode = usageError(err, QStringLiteral("Marlune: %1 needs a command\n").arg(connectionOptions.join(u' ')));
        return true;
    }
    if (!command->talksToBox && !connectionOptions.isEmpty()) {
        exitCode = usageError(err, QStringLiteral("Marlune: %1 does not apply to %2\n")
                                       .arg(connectionOptions.join(u' '), rest.first()));
        return true;
    }
    exitCode = command->run(rest.mid(1), options, out, err, pictures);
    return true;
}
