#include "app/cli.h"

#include "app/runfolder.h"

#include "bootlogo/bootlogoload.h"
#include "base/boxready.h"
#include "base/logoresize.h"
#include "base/fileaccess.h"
#include "base/busystate.h"
#include "base/debugswitch.h"
#include "base/pictureformats.h"
#include "base/recentlist.h"
#include "base/texts.h"
#include "base/workplaces.h"
#include "base/catalogue.h"
#include "base/configfile.h"
#include "base/configplaces.h"
#include "base/keychainpasswordstore.h"
#include "base/programplaces.h"
#include "lcd/lcdfile.h"
#include "lcd/lcdlogo.h"
#include "box/boxsets.h"
#include "box/ftpclient.h"
#include "base/connectionsettings.h"

#include <QFileInfo>

#include <QCoreApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>
#include <optional>

namespace {

// Prints every message the window would show; answers every question
// the way a cancelled dialog would.
class StreamPrompter : public Prompter
{
public:
    explicit StreamPrompter(QTextStream &err) : m_err(err) {}
    void message(const QString &, const QString &text, PromptIcon) override { m_err << text << Qt::endl; }
    bool question(const QString &, const QString &text, PromptIcon) override
    {
        // A question an option answers is not shown.
        if (!m_optionQuestion.isEmpty() && text == m_optionQuestion)
            return m_optionAnswer;
        m_err << text << Qt::endl;
        return false;
    }
    void answerByOption(const QString &question, bool answer)
    {
        m_optionQuestion = question;
        m_optionAnswer = answer;
    }
    QString input(const QString &, const QString &, const QString &) override { return QString(); }
    QString openFile(const FileDialogRequest &) override { return QString(); }
    QString saveFile(const FileDialogRequest &) override { return QString(); }

private:
    QTextStream &m_err;
    QString m_optionQuestion;
    bool m_optionAnswer = false;
};

// What the window's loaders and transfers use, without a window: German
// texts, prompts on the terminal, no busy state, no recent list.
class CommandLineServices : public Texts, public WorkPlaces, public BusyState, public RecentList, public DebugSwitch
{
public:
    explicit CommandLineServices(QTextStream &err) : m_prompter(err) {}
    QString catalogueText(int id) const override { return ::catalogueText(id, 0); }
    virtual Prompter &prompter() { return m_prompter; }
    StreamPrompter &streamPrompter() { return m_prompter; }
    QString programDir() const { return QCoreApplication::applicationDirPath(); }
    QString workDir() const override { return programDir(); }
    QString dialogFolder(const QString &) const override { return programDir(); }
    void rememberDialogFolder(const QString &, const QString &) override {}
    void addRecentFile(const QString &) override {}
    bool debugMode() const override { return false; }
    void lockControls() override {}
    void unlockControls() override {}
    void processEvents() override {}
    void setStatusText(const QString &) override {}

private:
    StreamPrompter m_prompter;
};

// The boot-logo page without its window: a preview that only remembers
// its file, and the bit-rate box as a string.
class HeadlessBootLogoView : public BootLogoView
{
public:
    explicit HeadlessBootLogoView(QString bitRate) : m_bitRate(std::move(bitRate)) {}
    void clearPreview() override { m_logo.clear(); }
    void showInPreview(const QString &path) override { m_logo = path; }
    QString currentLogo() const override { return m_logo; }
    QString bitRateText() const override { return m_bitRate; }
    void setBitRateText(const QString &text) override { m_bitRate = text; }

private:
    QString m_logo;
    QString m_bitRate;
};

// Works in a private folder of its own: two runs never meet, and the
// window's working files in ProgramDir are never touched. The tools are
// still taken from ProgramDir.
class BootLogoServices : public CommandLineServices
{
public:
    // The fitting's questions are answered from the options: a frame only
    // with --frame N, bars only with --bars.
    BootLogoServices(QTextStream &err, QString workDir, std::optional<QString> frame, bool bars)
        : CommandLineServices(err)
        , m_answers(CommandLineServices::prompter(), logoFitTexts(*this), std::move(frame), bars)
        , m_workDir(std::move(workDir))
    {
    }
    Prompter &prompter() override { return m_answers; }
    QString workDir() const override { return m_workDir; }

private:
    LogoAnswers m_answers;
    QString m_workDir;
};

// Talks to the box with the saved settings and the saved language; never
// writes the configuration file.
class BoxServices : public CommandLineServices, private ConfigPlaces
{
public:
    explicit BoxServices(QTextStream &err) : CommandLineServices(err)
    {
        const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        const QString folder = ProgramPlaces(programDir()).configDir();
        const QString path = folder + u'/' + exe.toLower() + QLatin1String(".cfg");
        ConfigFile config(folder, exe, std::make_unique<KeychainPasswordStore>(path));
        config.loadConfig(*this);
        if (!config.unreadReason().isEmpty())
            m_unreadConfig = QStringLiteral("cannot read %1: %2").arg(path, config.unreadReason());
        // The command line connects actively, whatever the dialog saved.
        m_settings.setPassiveMode(false);
    }
    QString catalogueText(int id) const override { return ::catalogueText(id, m_language); }
    // Why the saved settings could not be read: the box is then not
    // contacted at the built-in address instead.
    QString unreadConfig() const { return m_unreadConfig; }
    // An installed program folder takes no working files.
    QString workDir() const override { return ProgramPlaces(programDir()).workDir(); }
    bool debugMode() const override { return false; }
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

    const std::unique_ptr<FtpClient> m_ftp = createFtpClient();
    // As the window would start: the designed defaults, then the configuration file.
    ConnectionSettings m_settings = ConnectionSettings::designedDefaults();
    qint16 m_language = 0;
    QString m_unreadConfig;
};

// The name the user types: an installed copy is started by the command
// "marlune" (a script that runs this program in its folder); any other
// copy by the name it was started by.
QString commandName()
{
    if (QFileInfo::exists(QCoreApplication::applicationDirPath() + u'/' + ProgramPlaces::installMarker()))
        return QStringLiteral("marlune");
    const QString name = QFileInfo(QCoreApplication::arguments().value(0)).fileName();
    return name.isEmpty() ? QFileInfo(QCoreApplication::applicationFilePath()).fileName() : name;
}

void usage(QTextStream &out)
{
    const QString name = commandName();
    out << "Usage: " << name << " [FILE]\n"
        << "  or:  " << name << " --lcd INPUT OUTPUT [--dither]\n"
        << "  or:  " << name << " --bootlogo INPUT OUTPUT [--bitrate N] [--frame N] [--bars]\n"
        << "  or:  " << name << " --check-bootlogo FILE\n"
        << "  or:  " << name << " --backup-box [--to FOLDER]\n"
        << "  or:  " << name << " --restore-box SET [--allow-incomplete]\n"
        << "  or:  " << name << " --help | --version\n"
           "\n"
           "Without options Marlune opens its window; a FILE is opened by its content\n"
           "(boot logos and pictures on the logo-fb page, everything else on the LCD page).\n"
           "\n"
           "  --lcd INPUT OUTPUT  load INPUT as the 120x64 LCD logo (a RAW file, or a JPEG,\n"
           "                      GIF, bitmap, PNG or WebP picture turned black and white;\n"
           "                      transparent parts become white) and write\n"
           "                      OUTPUT as a 7680-byte RAW file, or as a Windows bitmap\n"
           "                      when OUTPUT ends in .bmp\n"
           "    --dither          a picture of more than two colours is dithered by its\n"
           "                      brightness (Floyd-Steinberg); without it only nearly\n"
           "                      black pixels become black\n"
           "  --bootlogo INPUT OUTPUT\n"
           "                      make the boot logo (logo-fb, MPEG-1 720x576) from INPUT, as\n"
           "                      the logo-fb page does: a box-ready MPEG-1 file is copied\n"
           "                      unchanged, one that lacks only the end code gets it\n"
           "                      appended, another MPEG stream becomes a logo from its\n"
           "                      first picture (refused when that does not decode whole),\n"
           "                      a GIF, bitmap, JPEG, PNG or WebP picture is fitted into\n"
           "                      720x576 (transparent parts become black) and\n"
           "                      encoded with bmp2jpg, djpeg and mpeg2enc from the program\n"
           "                      folder. Messages go to stderr. Exit status 0, or 1 when\n"
           "                      INPUT is no boot logo, cannot be loaded or the encoder\n"
           "                      produced nothing (OUTPUT is then left as it was)\n"
           "    --bitrate N       bit/s of the encoding (default 10000000; below 2500000\n"
           "                      or above 20000000 the limit is used)\n"
           "    --frame N         draw a black frame N pixels wide (at most 100) around\n"
           "                      the picture; no frame without it\n"
           "    --bars            keep a picture that is not 4:3 in proportion with black\n"
           "                      bars where the question would be asked\n"
           "  --check-bootlogo FILE\n"
           "                      read the MPEG headers of FILE and print what they hold;\n"
           "                      exit status 0 when the box can show it (MPEG-1 video,\n"
           "                      720x576, exactly one intra-coded picture that decodes\n"
           "                      whole, the end code after it), 1 when not (with the\n"
           "                      reason), 2 when FILE cannot be read\n"
           "  --backup-box        fetch every box file that the box holds (logo-lcd, logo-fb\n"
           "                      and the six channel lists) into one new dated folder, the\n"
           "                      set, with the saved connection settings; files the box\n"
           "                      lacks are listed. Exit status 0 when every file the box\n"
           "                      holds was saved, 1 otherwise\n"
           "    --to FOLDER       make the set in FOLDER instead of box-backups/ of the\n"
           "                      working-files folder\n"
           "  --restore-box SET   send the box files of a set back to the box, each one\n"
           "                      to the path it was fetched from and backed up first as\n"
           "                      an upload does. A set that is not whole (a file failed\n"
           "                      or changed since, no list of its files) sends nothing.\n"
           "                      Exit status 0 when every file arrived or the box had it\n"
           "                      already, 1 otherwise\n"
           "    --allow-incomplete\n"
           "                      send what a set that is not whole holds all the same\n"
           "  --help              show this help\n"
           "  --version           show the version\n";
}

int convertLcd(const QString &input, const QString &output, bool dither, QTextStream &err)
{
    CommandLineServices services(err);
    // The dithering question gets the option's answer.
    services.streamPrompter().answerByOption(services.catalogueText(10648), dither);
    LcdLogo logo;
    if (!loadLcdLogo(logo, services, services.prompter(), services, input, true))
        return 1;
    const bool bitmap = output.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive);
    QString reason;
    const bool written = bitmap ? saveLcdBitmap(logo, output, &reason) : saveLcdLogo(logo, output, &reason);
    if (!written) {
        err << "Marlune: cannot write " << output << ": " << reason << Qt::endl;
        return 1;
    }
    return 0;
}

// A box-ready boot logo (or one that lacks only its end code) and a JPEG of
// 720 x 576 reach the box as they are: nothing is fitted, so the fitting's
// options have nothing to act on.
bool usedAsItIs(const QString &input)
{
    const std::optional<QByteArray> head = readFileHead(input, BootLogoHeadBytes);
    if (!head)
        return false;
    const BootLogoHead h = recogniseBootLogo(*head);
    if (h.format == PictureFormat::Jpeg)
        return h.jpeg720x576;
    if (h.format != PictureFormat::Mpeg)
        return false;
    const BoxReadyCheck check = checkBoxReadiness(input);
    return check.boxReady() || check.onlyEndCodeMissing();
}

int convertBootLogo(const QStringList &arguments, QTextStream &err)
{
    QStringList files;
    QString bitRate = QStringLiteral("10000000");
    std::optional<QString> frame;
    bool bars = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if ((a == QLatin1String("--bitrate") || a == QLatin1String("--frame")) && i + 1 < arguments.size()) {
            (a == QLatin1String("--bitrate") ? bitRate : frame.emplace()) = arguments.at(++i);
        } else if (a == QLatin1String("--bars")) {
            bars = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            err << "Marlune: unknown or incomplete option " << a << "\n";
            usage(err);
            return 2;
        } else {
            files << a;
        }
    }
    if (files.size() != 2) {
        err << "Marlune: --bootlogo needs INPUT and OUTPUT\n";
        usage(err);
        return 2;
    }
    // The window asks again after an answer that is no number; here the
    // answer cannot change, so it is refused at once.
    if (frame && !parseBorderWidth(*frame)) {
        err << "Marlune: --frame needs a number, not " << *frame << "\n";
        return 2;
    }
    bool rateOk = false;
    const double rate = QLocale::c().toDouble(bitRate.trimmed(), &rateOk);
    if (!rateOk || !std::isfinite(rate)) {
        err << "Marlune: --bitrate needs a number, not " << bitRate << "\n";
        return 2;
    }
    if ((frame || bars) && usedAsItIs(files.at(0)))
        err << "Marlune: --frame and --bars do not apply to " << files.at(0)
            << ": it is used as it is, without fitting" << Qt::endl;

    RunFolder work;
    if (!work.isValid()) {
        err << "Marlune: no working folder: " << work.errorString() << Qt::endl;
        return 1;
    }
    BootLogoServices services(err, work.path(), frame, bars);
    HeadlessBootLogoView view(bitRate);
    const BootLogoContext context{
        services, services.prompter(), services, services, services, services, services.programDir()};
    BootLogoLoader loader(context, view);
    loader.setConvertWithoutAsking(true);
    if (loader.loadBootLogo(files.at(0)) != BootLogoLoad::Shown)
        return 1;

    // The MPEG-1 input itself, or what the encoder made of the picture.
    const QString logo = view.currentLogo();
    const std::optional<QByteArray> head = readFileHead(logo, 4);
    if (!head || identifyPicture(*head, PictureUse::BootLogo) != PictureFormat::Mpeg) {
        err << "Marlune: the encoder produced no boot logo" << Qt::endl;
        return 1;
    }
    QString error;
    if (!File_copy(logo, files.at(1), &error)) {
        err << ::catalogueText(10522, 0).arg(files.at(1), error) << Qt::endl;
        return 1;
    }
    return 0;
}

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

int backupBox(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QString parent;
    if (arguments.size() == 2 && arguments.at(0) == QLatin1String("--to") && !arguments.at(1).isEmpty()) {
        parent = QFileInfo(arguments.at(1)).absoluteFilePath();
    } else if (!arguments.isEmpty()) {
        err << "Marlune: --backup-box takes only --to FOLDER\n";
        usage(err);
        return 2;
    }
    BoxServices services(err);
    if (!services.unreadConfig().isEmpty()) {
        err << "Marlune: " << services.unreadConfig() << Qt::endl;
        return 1;
    }
    const BoxSetReport report = backUpBoxSet(services.transfers(), parent);
    if (report.reached)
        out << boxSetSummary(services.transfers(), report) << Qt::endl;
    return report.complete() ? 0 : 1;
}

int restoreBox(const QString &set, bool allowIncomplete, QTextStream &err)
{
    if (!QFileInfo(set).isDir()) {
        err << "Marlune: no such folder: " << set << Qt::endl;
        return 1;
    }
    BoxServices services(err);
    if (!services.unreadConfig().isEmpty()) {
        err << "Marlune: " << services.unreadConfig() << Qt::endl;
        return 1;
    }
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

} // namespace

bool runCommandLine(const QStringList &arguments, QTextStream &out, QTextStream &err, int &exitCode)
{
    if (arguments.isEmpty())
        return false;
    const QString &first = arguments.first();
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        usage(out);
        exitCode = 0;
        return true;
    }
    if (first == QLatin1String("--version")) {
        out << "Marlune " << MARLUNE_VERSION_MAJOR << '.' << MARLUNE_VERSION_MINOR << '.' << MARLUNE_VERSION_PATCH
            << Qt::endl;
        exitCode = 0;
        return true;
    }
    if (first == QLatin1String("--lcd")) {
        QStringList files = arguments.mid(1);
        const bool dither = files.removeAll(QStringLiteral("--dither")) > 0;
        if (files.size() != 2 || files.at(0).startsWith(QLatin1String("--"))
            || files.at(1).startsWith(QLatin1String("--"))) {
            err << "Marlune: --lcd needs INPUT and OUTPUT\n";
            usage(err);
            exitCode = 2;
            return true;
        }
        exitCode = convertLcd(files.at(0), files.at(1), dither, err);
        return true;
    }
    if (first == QLatin1String("--check-bootlogo")) {
        if (arguments.size() != 2) {
            err << "Marlune: --check-bootlogo needs FILE\n";
            usage(err);
            exitCode = 2;
            return true;
        }
        exitCode = checkBootLogo(arguments.at(1), out, err);
        return true;
    }
    if (first == QLatin1String("--backup-box")) {
        exitCode = backupBox(arguments.mid(1), out, err);
        return true;
    }
    if (first == QLatin1String("--restore-box")) {
        QStringList rest = arguments.mid(1);
        const bool allowIncomplete = rest.removeAll(QStringLiteral("--allow-incomplete")) > 0;
        if (rest.size() != 1) {
            err << "Marlune: --restore-box needs SET\n";
            usage(err);
            exitCode = 2;
            return true;
        }
        exitCode = restoreBox(rest.at(0), allowIncomplete, err);
        return true;
    }
    if (first == QLatin1String("--bootlogo")) {
        exitCode = convertBootLogo(arguments.mid(1), err);
        return true;
    }
    return false;
}
