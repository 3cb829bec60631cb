#pragma once

#include <QString>
#include <QStringList>

class Shell;

// Drives the three command-line tools in ProgramDir that turn the fitted
// picture into the boot logo: bmp2jpg, djpeg and mpeg2enc. Each operation
// checks its tools, writes the script "encode.sh", runs it with /bin/sh,
// waits for it without a time limit and deletes it.
class EncoderPipeline
{
public:
    explicit EncoderPipeline(Shell &shell);

    // The bitmap name (relative to ProgramDir) to "tempjpeg.tmp".
    void BMP_convert(const QString &name);
    // "tempjpeg.tmp", or source (relative to ProgramDir or a full path)
    // when it exists, to "fbtemp.tmp". Writes "mpeg-1.par" from the
    // bit-rate text text1 when needed, which may correct text1.
    void JPEG_encode(const QString &source, QString &text1);

    // The script lines, without line ends.
    static QStringList BMP_convert_script(const QString &programDir, const QString &name, bool debugMode,
                                          const QString &osName);
    static QStringList JPEG_encode_script(const QString &programDir, bool debugMode, const QString &osName);

    // The Windows version named from the version query's numbers.
    static QString OS_name(int platformId, int major, int minor, int build);
    // The running system's name; "Unbekanntes Betriebssystem" off Windows.
    static QString OS_name();

    // A word for /bin/sh that stays one word whatever it holds.
    static QString shellQuote(const QString &word);

private:
    bool toolPresent(const QString &name) const;
    void Script_run(const QStringList &lines, int statusTextId);

    Shell &m_shell;
};
