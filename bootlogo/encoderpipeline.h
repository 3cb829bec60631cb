#pragma once

#include "bootlogo/bootlogocontext.h"

#include <QImage>
#include <QString>
#include <QStringList>

// Drives the three command-line tools in ProgramDir that turn the fitted
// picture into the boot logo: bmp2jpg, djpeg and mpeg2enc. Each operation
// checks its tools, writes the script "encode.sh" into the working
// folder, runs it with /bin/sh in a process group of its own, waits for it
// (the window keeps painting) at most the time limit, and deletes it.
class EncoderPipeline
{
public:
    static constexpr int DefaultTimeLimit = 120'000;

    explicit EncoderPipeline(const BootLogoContext &context);

    // Past this many milliseconds a script's whole process group is ended
    // and the run counts as failed.
    void setTimeLimit(int msecs) { m_timeLimit = msecs; }
    // The status text shown once a script has ended ("" by default).
    void setRestingStatus(const QString &text) { m_restingStatus = text; }

    // The bitmap name (relative to the working folder) to "tempjpeg.tmp".
    // false when the converter is missing or failed (already reported).
    bool convertBitmapToJpeg(const QString &name);
    // "tempjpeg.tmp", or source (relative to the working folder or a full
    // path) when it exists, to "fbtemp.tmp". Writes "mpeg-1.par" from the
    // bit-rate text bitRateText when needed and returns the text the bit-rate
    // box shows afterwards. failed() tells whether it went wrong.
    QString encodeJpegToMpeg(const QString &source, const QString &bitRateText);

    // Whether codeFrame may stand in for the tools: not in debug mode (its
    // scripts show their output), all three tools there, and the mpeg2enc
    // among them our own, whose coder this program holds too. Another
    // encoder put in its place is run through the scripts.
    bool codesInProcess() const;
    // The fitted 720 x 576 frame to "fbtemp.tmp" as the tools would make
    // it, without their scripts, processes or intermediate files: the
    // picture goes to mpeg2enc's coder as it is, not through a JPEG.
    // Otherwise as encodeJpegToMpeg: "mpeg-1.par" written when needed and
    // removed afterwards, the bit-rate box's text returned, failed().
    QString codeFrame(const QImage &frame, const QString &bitRateText);
    // The last operation stopped for a missing tool or its script failed.
    bool failed() const { return m_failed; }

    // The script lines, without line ends. Tools are run from programDir,
    // the script itself works in workDir.
    static QStringList bitmapToJpegScript(const QString &programDir, const QString &workDir, const QString &name,
                                          bool debugMode);
    static QStringList jpegToMpegScript(const QString &programDir, const QString &workDir, bool debugMode);

    // A word for /bin/sh that stays one word whatever it holds.
    static QString shellQuote(const QString &word);

private:
    bool toolPresent(const QString &name) const;
    bool runScript(const QStringList &lines, int statusTextId, const QStringList &workingFiles);
    // The parameter file at hand, written from bitRateText when missing or
    // empty; the text the bit-rate box shows afterwards.
    QString prepareParfile(const QString &bitRateText);
    void fail(const QString &reason);
    void removeWorkingFiles(const QStringList &names) const;

    BootLogoContext m_context;
    int m_timeLimit = DefaultTimeLimit;
    QString m_restingStatus;
    bool m_failed = false;
};
