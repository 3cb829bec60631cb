/*
 * Builds and writes the encoder's parameter file. writeParfile runs the steps in order:
 * parfileBitRate clamps the bit-rate text and gives the value to write, parfileLines places it and
 * the display sizes among the fixed lines, and the lines are joined with CR LF as Latin-1 and
 * written in one piece. The caller gets back the text its bit-rate box should show, and
 * askParfileDisplay supplies the sizes beforehand.
 */
#include "bootlogo/parfile.h"

#include "base/fileaccess.h"
#include "base/debugswitch.h"
#include "base/prompter.h"
#include "tools/common/leadingnumber.h"


#include <cmath>

namespace {

// Both limits are inclusive: exactly 2500000 or 20000000 passes through as typed.
constexpr double kMinBitrate = 2500000.0;
constexpr double kMaxBitrate = 20000000.0;

} // namespace

QString parfileBitRate(QString &bitRateText)
{
    // Worked cases: "3000000" writes "3000000.0" and leaves the text alone, "1000000" writes
    // "2500000.0" and resets the text to "2500000", and "50000000" writes "20000000.0".
    const double v = std::floor(leadingNumber(bitRateText.toStdString()));
    if (v < kMinBitrate) {
        bitRateText = QStringLiteral("2500000");
        return QStringLiteral("2500000.0");
    }
    if (v > kMaxBitrate) {
        bitRateText = QStringLiteral("20000000");
        return QStringLiteral("20000000.0");
    }
    // An in-range value keeps the user's own text rather than being rebuilt from v.
    return bitRateText + QStringLiteral(".0");
}

// The encoder reads by position, so each value's meaning is its place in this list; inserting or
// dropping an entry shifts every value after it.
QStringList parfileLines(const QString &bitrate, const QString &displayWidth, const QString &displayHeight)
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

ParfileDisplay askParfileDisplay(Prompter &prompter, const DebugSwitch &debug)
{
    ParfileDisplay display;
    // Outside debug mode nothing is asked and the struct's defaults of 720 and 576 are used.
    if (debug.debugMode()) {
        // German in every language, like the rest of debug mode.
        const QString title = QStringLiteral("DEBUG MODE");
        display.width = prompter.input(title, QStringLiteral("Sichtbare horizontale Größe des Logos:"), QString());
        display.height = prompter.input(title, QStringLiteral("Sichtbare vertikale Größe des Logos:"), QString());
    }
    return display;
}

QString writeParfile(const QString &path, const QString &bitRateText, const ParfileDisplay &display, QString *error)
{
    // A copy, because parfileBitRate overwrites its argument when it clamps.
    QString shown = bitRateText;
    const QString bitrate = parfileBitRate(shown);
    QByteArray text;
    // Any character outside Latin-1 in a debug-mode answer does not survive the conversion to
    // bytes.
    for (const QString &line : parfileLines(bitrate, display.width, display.height))
        text += line.toLatin1() + "\r\n";
    // Whole or not at all: the encoder reports a missing file clearly,
    // whereas a cut one would be read with values missing.
    writeFileAtomic(path, text, error);
    // The box text is returned whether or not the write succeeded; a failure is seen only through
    // error.
    return shown;
}
