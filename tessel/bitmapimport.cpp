/*
 * Checks and loads a bitmap for the logo: the first bytes of the file are read and checked for the
 * bitmap mark, a bit count above 8 may lead to a yes/no question, then the whole picture is
 * decoded and handed to the shared fitting. Each failing step shows its message through the
 * prompter and ends the import with nullopt, so a later step runs only on a file that passed the
 * earlier ones.
 */
#include "tessel/bitmapimport.h"

#include "base/fileaccess.h"
#include "base/prompter.h"

#include <QDir>
#include <QtEndian>

#include <cmath>

namespace tessel {

namespace {

// Title of the question and of the fitting prompts; Fehler below titles the error messages.
const QString Hinweis = QStringLiteral("Hinweis");
const QString Fehler = QStringLiteral("Fehler");
// File header (14 bytes) and the information header up to the bit count.
constexpr int HeadBytes = 30;

} // namespace

QString BitmapHeader::colourCountText() const
{
    // Below 63 bits the count is exact as a 64-bit integer; from 63 on it goes through a double
    // printed with 15 significant digits, so 64 bits gives 1.84467440737096e+19.
    if (bitCount < 63)
        return QString::number(qint64(1) << bitCount);
    return QString::number(std::ldexp(1.0, bitCount), 'g', 15);
}

BitmapHeader readBitmapHeader(const QByteArray &head)
{
    // A short file reads its missing bytes as 0.
    QByteArray bytes = head.left(HeadBytes);
    // A 10-byte file, for example, is padded with 20 zeros, so its bit count reads as 0.
    bytes.append(QByteArray(HeadBytes - bytes.size(), '\0'));
    BitmapHeader header;
    header.isBitmap = bytes.startsWith("BM");
    // Bytes 28 and 29: 14 bytes of file header, then the information header's size, width, height
    // and plane count.
    header.bitCount = qFromLittleEndian<quint16>(bytes.constData() + 28);
    return header;
}

LogoResizeTexts tesselLogoFitTexts()
{
    LogoResizeTexts texts;
    texts.title = Hinweis;
    texts.frameQuestion = QStringLiteral("Soll um das Logo ein schwarzer Rahmen gezeichnet werden?");
    texts.framePrompt = QStringLiteral("Rahmenbreite in Pixel angeben (max. 100):");
    // Lines are broken with CR LF, as in every message here.
    texts.widerQuestion = QStringLiteral(
        "Das Logo ist breiter als das normale Seitenverhältnis von 4:3 (Breite x Höhe).\r\n\r\n"
        "Soll die Bildgröße im Seitenverhältnis 4:3 angepaßt werden (es werden schwarze Balken oben und unten eingefügt)?");
    texts.higherQuestion = QStringLiteral(
        "Das Logo ist höher als das normale Seitenverhältnis von 4:3 (Breite x Höhe).\r\n\r\n"
        "Soll die Bildgröße im Seitenverhältnis 4:3 angepaßt werden (es werden schwarze Balken links und rechts eingefügt)?");
    texts.keepBorderOnNo = false;
    return texts;
}

QString notBitmapText()
{
    return QStringLiteral("Das Logo ist keine Bitmap Datei!");
}

QString colourDepthQuestion(const BitmapHeader &header)
{
    return QStringLiteral("Der Header der Bitmap Datei zeigt an, daß ") + header.colourCountText()
           + QStringLiteral(" Farben vorhanden sein könnten.\r\n"
                            "Es können allerdings nur maximal 256 Farben verarbeitet werden!\r\n\r\n"
                            "Soll die Bitmap Datei trotzdem geladen werden?");
}

std::optional<QImage> importBitmap(Prompter &prompter, const QString &path, bool askColourDepth)
{
    QString reason;
    const std::optional<QByteArray> head = readFileHead(path, HeadBytes, &reason);
    if (!head) {
        prompter.message(Fehler,
                         QStringLiteral("Die Datei kann nicht gelesen werden:\r\n") + QDir::toNativeSeparators(path)
                             + QStringLiteral("\r\n") + reason,
                         PromptIcon::Error);
        return std::nullopt;
    }
    const BitmapHeader header = readBitmapHeader(*head);
    if (!header.isBitmap) {
        prompter.message(Fehler, notBitmapText(), PromptIcon::Error);
        return std::nullopt;
    }
    // Without askColourDepth, or with a bit count of 8 or less, loading goes on unasked; No to the
    // question ends the import.
    if (askColourDepth && header.tooManyColours()
        && !prompter.question(Hinweis, colourDepthQuestion(header), PromptIcon::None))
        return std::nullopt;

    const QImage picture = readPicture(path, &reason);
    if (picture.isNull()) {
        prompter.message(Fehler,
                         QStringLiteral("Die Bitmap Datei kann nicht geladen werden:\r\n") + QDir::toNativeSeparators(path)
                             + QStringLiteral("\r\n") + reason,
                         PromptIcon::Error);
        return std::nullopt;
    }
    LogoBorder border;   // nothing of an earlier import survives
    // For example, a 640 x 480 picture gives an outer size of 644 x 484.
    const QSize outer = picture.size() + QSize(2 * PictureBoxBorder, 2 * PictureBoxBorder);
    // A palette logo of up to 256 colours: scaling must not blend new ones.
    return fitLogo(prompter, tesselLogoFitTexts(), picture, border, outer, LogoScaling::Exact);
}

} // namespace tessel
