/*
 * Guards an upload by fetching the box's current file and keeping it in a BackupStore under the
 * shared backup folder before anything is sent. backUpBeforeUpload returns nothing to let the
 * upload go on. It stops the upload when the box already holds the same bytes, and it asks whether
 * to overwrite without a backup when fetching or keeping fails. restoreBackup sends a chosen local
 * file through the normal box-file upload.
 */
#include "box/uploadbackup.h"

#include "base/fileaccess.h"
#include "base/busystate.h"
#include "base/texts.h"
#include "base/workplaces.h"
#include "box/backupstore.h"
#include "box/boxfiletransfers.h"
#include "box/ftpclient.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Fills %1 with the remote file name and %2 with the reason, and returns the user's Yes. Texts
// 10700 and 10701 both use it.
bool overwriteWithoutBackup(const TransferContext &transfer, int textId, const QString &remote, const QString &reason)
{
    const QString text = transfer.texts.catalogueText(textId)
                             .replace(QLatin1String("%1"), QFileInfo(remote).fileName())
                             .replace(QLatin1String("%2"), reason);
    bool yes = false;
    askDuringTransfer([&] { yes = transfer.prompter.question(messageTitle(), text, PromptIcon::Warning); });
    return yes;
}

} // namespace

bool boxLacksFile(const FtpClient &ftp)
{
    const FailureCause cause = ftp.failureCause();
    return cause == FailureCause::FileMissing || cause == FailureCause::FolderMissing;
}

QString backupWorkDir(const TransferContext &transfer)
{
    return transfer.backupDir;
}

std::optional<UploadResult> backUpBeforeUpload(const TransferContext &transfer, const QString &local,
                                                 const QString &remote, QString *kept)
{
    if (kept)
        kept->clear();
    // A file that cannot be read is not sent either; the upload reports it.
    const std::optional<QByteArray> sending = readFileHead(local, BackupMaxBytes + 1);
    if (!sending)
        return std::nullopt;

    FtpClient *ftp = transfer.ftp();
    QByteArray held;
    // Capped at BackupMaxBytes. A larger box file fails the fetch, and held then exceeding the cap
    // selects the size text as the reason.
    const bool fetched = callFtp([&] { return ftp->getData(remote, held, BackupMaxBytes); });
    if (!fetched) {
        if (boxLacksFile(*ftp))
            return std::nullopt; // nothing there to lose
        const QString reason = held.size() > BackupMaxBytes
            ? QStringLiteral("more than %1 bytes").arg(BackupMaxBytes)
            : ftp->errorString();
        if (overwriteWithoutBackup(transfer, 10700, remote, reason))
            return std::nullopt;
        return UploadResult::NotSent;
    }
    if (held == *sending) {
        tellDuringTransfer(transfer,
                      transfer.texts.catalogueText(10702).replace(QLatin1String("%1"), QFileInfo(remote).fileName()),
                      PromptIcon::Information);
        return UploadResult::AlreadyThere;
    }
    QString error;
    // keep fills error and kept. The user is asked only when keeping fails, and No ends the upload
    // as NotSent.
    if (!BackupStore(backupWorkDir(transfer)).keep(ftp->host(), remote, held, &error, kept)
        && !overwriteWithoutBackup(transfer, 10701, remote, error))
        return UploadResult::NotSent;
    return std::nullopt;
}

UploadResult restoreBackup(const TransferContext &transfer, const BoxFile &file, const QString &source,
                            const QString &remote)
{
    return uploadBoxFile(transfer, file, [&source] { return source; }, remote);
}
