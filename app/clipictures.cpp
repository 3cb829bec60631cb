#include "app/cli.h"

#include "app/cliservices.h"
#include "app/runfolder.h"
#include "bootlogo/bootlogoload.h"
#include "base/mpegcheck.h"
#include "base/logoresize.h"
#include "base/fileaccess.h"
#include "base/pictureformats.h"
#include "lcd/lcdfile.h"
#include "lcd/lcdlogo.h"

#include <QLocale>

#include <cmath>
#include <optional>

namespace {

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
            return usageError(err, QStringLiteral("Marlune: unknown or incomplete option %1\n").arg(a));
        } else {
            files << a;
        }
    }
    if (files.size() != 2) {
        return usageError(err, QStringLiteral("Marlune: --bootlogo needs INPUT and OUTPUT\n"));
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

std::optional<QByteArray> lcdLogoOf(const QString &path, const Texts &texts, Prompter &prompter, RecentList &recent)
{
    LcdLogo logo;
    if (!loadLcdLogo(logo, texts, prompter, recent, path, true))
        return std::nullopt;
    return logo.toRaw();
}

} // namespace

const PictureCommands &pictureCommands()
{
    static const PictureCommands commands{convertLcd, convertBootLogo, lcdLogoOf};
    return commands;
}

bool runCommandLine(const QStringList &arguments, QTextStream &out, QTextStream &err, int &exitCode)
{
    return runCommandLine(arguments, out, err, exitCode, pictureCommands());
}
