/*
 * Carries out Tessel's draw, export and save commands once the paths are known. Every failure is
 * reported through the given Prompter as an error made of one line of text, the native path and
 * the system's reason. drawPair reads both files before touching the surface, exportPair builds
 * the whole pair before writing anything, and saveSurface writes the bitmap in one atomic write.
 */
#include "tessel/tesselcommands.h"

#include "base/fileaccess.h"
#include "base/prompter.h"

#include <QDir>

namespace tessel {

void tellFileFailure(Prompter &prompter, const QString &what, const QString &path, const QString &reason)
{
    // The path is shown with native separators, and the three parts are joined by \r\n.
    prompter.message(QStringLiteral("Fehler"),
                     what + QStringLiteral("\r\n") + QDir::toNativeSeparators(path) + QStringLiteral("\r\n") + reason,
                     PromptIcon::Error);
}

bool drawPair(Prompter &prompter, const DrawRequest &request, QImage &surface,
               const std::function<void()> &started, const std::function<void(int y)> &afterRow)
{
    const QString cannotRead = QStringLiteral("Die Datei kann nicht gelesen werden:");
    QString reason;
    // PAL is read before RAW. If either read fails, the function returns before started runs, so
    // the surface is left as it was.
    const std::optional<QByteArray> pal = readFileHead(request.palPath, PalSize, &reason);
    if (!pal) {
        tellFileFailure(prompter, cannotRead, request.palPath, reason);
        return false;
    }
    const std::optional<QByteArray> rawBytes = readFileHead(request.rawPath, RawSize, &reason);
    if (!rawBytes) {
        tellFileFailure(prompter, cannotRead, request.rawPath, reason);
        return false;
    }
    const PaletteTable palette = paletteFromBytes(*pal);
    RawPicture raw;
    rawFromBytes(*rawBytes, raw);

    if (started)
        started();
    std::optional<DrawLog> log;
    // The log exists only when a path is given. It is made from the native paths and the palette
    // before drawing, and drawLogo fills it.
    if (!request.logPath.isEmpty())
        log.emplace(QDir::toNativeSeparators(request.rawPath), QDir::toNativeSeparators(request.palPath), palette);
    drawLogo(palette, raw, request.mode, surface, log ? &*log : nullptr, afterRow);

    // The log is written after drawing, so a log failure returns false with the picture already
    // drawn.
    if (log && !writeFileAtomic(request.logPath, log->bytes(), &reason)) {
        tellFileFailure(prompter, QStringLiteral("Die Log Datei kann nicht geschrieben werden:"), request.logPath, reason);
        return false;
    }
    return true;
}

bool exportPair(Prompter &prompter, const QImage &surface, const QString &palPath, const QString &rawPath,
                 const ExportProgress &progress)
{
    const PaletteExport pair = buildPaletteExport(surface, progress);
    // When ok is false, neither file is written.
    if (!pair.ok) {
        prompter.message(QStringLiteral("Fehler"), exportAbortText(), PromptIcon::Error);
        return false;
    }
    QString error;
    if (!writePalRawPair(pair, palPath, rawPath, &error)) {
        prompter.message(QStringLiteral("Fehler"),
                         QStringLiteral("Die Datei kann nicht geschrieben werden:\r\n") + error, PromptIcon::Error);
        return false;
    }
    return true;
}

bool saveSurface(Prompter &prompter, const QImage &surface, const QString &path)
{
    QString reason;
    if (!writeFileAtomic(path, bitmapFileBytes(surface), &reason)) {
        tellFileFailure(prompter, QStringLiteral("Die Datei kann nicht geschrieben werden:"), path, reason);
        return false;
    }
    return true;
}

} // namespace tessel
