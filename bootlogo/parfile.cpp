#include "bootlogo/parfile.h"

#include "base/fileaccess.h"
#include "base/debugswitch.h"
#include "base/prompter.h"
#include "tools/common/leadingnumber.h"


#include <cmath>

namespace {

constexpr double kMinBitrate = 2500000.0;
constexpr double kMaxBitrate = 20000000.0;

} // namespace

QString Parfile_bitrate(QString &text1)
{
    const double v = std::floor(leadingNumber(text1.toStdString()));
    if (v < kMinBitrate) {
        text1 = QStringLiteral("2500000");
        return QStringLiteral("2500000.0");
    }
    if (v > kMaxBitrate) {
        text1 = QStringLiteral("20000000");
        return QStringLiteral("20000000.0");
    }
    return text1 + QStringLiteral(".0");
}

QStringList Parfile_lines(const QString &bitrate, const QString &displayWidth, const QString &displayHeight)
{
    return {
        QStringLiteral("MPEG-1 Test Sequence, 25 frames/sec"),
        QStringLiteral("logo%d"),
        QStringLiteral("q%d"),
        QStringLiteral("-"),
        QStringLiteral("-"),
        QStringLiteral("stat.out"),
        QStringLiteral("2"),
        QStringLiteral("1"),
        QStringLiteral("0"),
        QStringLiteral("00:00:00:00"),
        QStringLiteral("12"),
        QStringLiteral("3"),
        QStringLiteral("1"),
        QStringLiteral("0"),
        QStringLiteral("720"),
        QStringLiteral("576"),
        QStringLiteral("8"),
        QStringLiteral("3"),
        bitrate,
        QStringLiteral("20"),
        QStringLiteral("0"),
        QStringLiteral("0"),
        QStringLiteral("4"),
        QStringLiteral("8"),
        QStringLiteral("1"),
        QStringLiteral("1"),
        QStringLiteral("1"),
        QStringLiteral("5"),
        QStringLiteral("5"),
        QStringLiteral("5"),
        displayWidth,
        displayHeight,
        QStringLiteral("0"),
        QStringLiteral("0"),
        QStringLiteral("1 1 1"),
        QStringLiteral("0 0 0"),
        QStringLiteral("0 0 0"),
        QStringLiteral("0 0 0"),
        QStringLiteral("0 0 0"),
        QStringLiteral("1"),
        QStringLiteral("1"),
        QStringLiteral("0"),
        QStringLiteral("0"),
        QStringLiteral("0"),
        QStringLiteral("0"),
        QStringLiteral("0"),
        QStringLiteral("0"),
        QStringLiteral("0"),
        QStringLiteral("0"),
        QStringLiteral("0"),
        QStringLiteral("2 2 11 11"),
        QStringLiteral("1 1 3  3"),
        QStringLiteral("1 1 7  7"),
        QStringLiteral("1 1 7  7"),
        QStringLiteral("1 1 3  3"),
    };
}

ParfileDisplay Parfile_askDisplay(Prompter &prompter, const DebugSwitch &debug)
{
    ParfileDisplay display;
    if (debug.debugMode()) {
        // German in every language, like the rest of debug mode.
        const QString title = QStringLiteral("DEBUG MODE");
        display.width = prompter.input(title, QStringLiteral("Sichtbare horizontale Größe des Logos:"), QString());
        display.height = prompter.input(title, QStringLiteral("Sichtbare vertikale Größe des Logos:"), QString());
    }
    return display;
}

QString Parfile_write(const QString &path, const QString &text1, const ParfileDisplay &display, QString *error)
{
    QString shown = text1;
    const QString bitrate = Parfile_bitrate(shown);
    QByteArray text;
    for (const QString &line : Parfile_lines(bitrate, display.width, display.height))
        text += line.toLatin1() + "\r\n";
    // Whole or not at all: the encoder reports a missing file clearly,
    // whereas a cut one would be read with values missing.
    File_write_atomic(path, text, error);
    return shown;
}
