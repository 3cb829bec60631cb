#include "tessel/tesselcommands.h"

#include "base/fileaccess.h"
#include "base/prompter.h"

#include <QDir>

namespace tessel {

void File_failure(Prompter &prompter, const QString &what, const QString &path, const QString &reason)
{
    prompter.message(QStringLiteral("Fehler"),
                     what + QStringLiteral("\r\n") + QDir::toNativeSeparators(path) + QStringLiteral("\r\n") + reason,
                     PromptIcon::Error);
}

bool Pair_draw(Prompter &prompter, const DrawRequest &request, QImage &surface,
               const std::function<void()> &started, const std::function<void(int y)> &afterRow)
{
    const QString cannotRead = QStringLiteral("Die Datei kann nicht gelesen werden:");
    QString reason;
    const std::optional<QByteArray> pal = File_read_head(request.palPath, PalSize, &reason);
    if (!pal) {
        File_failure(prompter, cannotRead, request.palPath, reason);
        return false;
    }
    const std::optional<QByteArray> rawBytes = File_read_head(request.rawPath, RawSize, &reason);
    if (!rawBytes) {
        File_failure(prompter, cannotRead, request.rawPath, reason);
        return false;
    }
    const PaletteTable palette = Palette_from_bytes(*pal);
    RawPicture raw;
    Raw_from_bytes(*rawBytes, raw);

    if (started)
        started();
    std::optional<DrawLog> log;
    if (!request.logPath.isEmpty())
        log.emplace(QDir::toNativeSeparators(request.rawPath), QDir::toNativeSeparators(request.palPath), palette);
    Logo_draw(palette, raw, request.mode, surface, log ? &*log : nullptr, afterRow);

    if (log && !File_write_atomic(request.logPath, log->bytes(), &reason)) {
        File_failure(prompter, QStringLiteral("Die Log Datei kann nicht geschrieben werden:"), request.logPath, reason);
        return false;
    }
    return true;
}

bool Pair_export(Prompter &prompter, const QImage &surface, const QString &palPath, const QString &rawPath,
                 const ExportProgress &progress)
{
    const PaletteExport pair = Palette_export(surface, progress);
    if (!pair.ok) {
        prompter.message(QStringLiteral("Fehler"), Export_abort_text(), PromptIcon::Error);
        return false;
    }
    QString error;
    if (!Pair_write(pair, palPath, rawPath, &error)) {
        prompter.message(QStringLiteral("Fehler"),
                         QStringLiteral("Die Datei kann nicht geschrieben werden:\r\n") + error, PromptIcon::Error);
        return false;
    }
    return true;
}

bool Surface_save(Prompter &prompter, const QImage &surface, const QString &path)
{
    QString reason;
    if (!File_write_atomic(path, Bitmap_bytes(surface), &reason)) {
        File_failure(prompter, QStringLiteral("Die Datei kann nicht geschrieben werden:"), path, reason);
        return false;
    }
    return true;
}

} // namespace tessel
