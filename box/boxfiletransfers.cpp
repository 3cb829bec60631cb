#include "box/boxfiletransfers.h"

#include "base/fileaccess.h"
#include "base/texts.h"
#include "base/workplaces.h"
#include "box/backupstore.h"
#include "box/ftpclient.h"
#include "box/uploadbackup.h"

#include <QFile>

namespace {

// The download of a box file by fetch (into a working file or into
// memory), told as the window tells it; deliver runs only on a whole file,
// while the connection is still open.
bool downloadWith(const TransferContext &transfer, const BoxFile &file,
                  const std::function<bool(FtpClient *ftp, const QString &remote)> &fetch,
                  const std::function<bool()> &deliver)
{
    const QString name = QString::fromLatin1(file.name);
    bool delivered = false;
    TransferSteps steps;
    steps.directory = file.directory;
    steps.fileStep = [&](const QString &directory) {
        FtpClient *ftp = transfer.ftp();
        if (callFtp([&] { return fetch(ftp, directory + name); }))
            delivered = deliver();
        else
            tellFailedDownload(transfer, ftp, name, file.maxBytes, file.downloadFailureText);
    };
    runTransfer(transfer, steps);
    return delivered;
}

} // namespace

bool downloadBoxFile(const TransferContext &transfer, const BoxFile &file,
                     const std::function<bool(const QString &fetched)> &deliver)
{
    const QString fetched = transfer.places.workFile(QString::fromLatin1(file.workingName));
    const bool delivered = downloadWith(
        transfer, file,
        [&](FtpClient *ftp, const QString &remote) { return ftp->getFile(remote, fetched, file.maxBytes); },
        [&] { return deliver(fetched); });
    QFile::remove(fetched);
    return delivered;
}

bool downloadBoxFileBytes(const TransferContext &transfer, const BoxFile &file,
                          const std::function<bool(const QByteArray &fetched)> &deliver)
{
    QByteArray fetched;
    return downloadWith(
        transfer, file,
        [&](FtpClient *ftp, const QString &remote) { return ftp->getData(remote, fetched, file.maxBytes); },
        [&] { return deliver(fetched); });
}

UploadResult uploadBoxFile(const TransferContext &transfer, const BoxFile &file,
                           const std::function<QString()> &source, const QString &remote)
{
    const QString name = QString::fromLatin1(file.name);
    UploadResult result = UploadResult::Failed;
    QString chosen;
    TransferSteps steps;
    steps.directory = file.directory;
    steps.beforeConnect = [&] {
        chosen = source();
        return !chosen.isEmpty();
    };
    steps.fileStep = [&](const QString &directory) {
        // Sent from a copy: the file cannot change between the backup's
        // comparison and the read-back, and backing up the file it replaces
        // may drop the oldest version, which may be the one being restored.
        // (The name restores have always used.)
        const QString copy = transfer.places.workFile(QStringLiteral("ftp-restore"));
        QString reason;
        const std::optional<QByteArray> bytes = readFileHead(chosen, BackupMaxBytes + 1, &reason);
        if (bytes && bytes->size() > BackupMaxBytes)
            reason = QStringLiteral("more than %1 bytes").arg(BackupMaxBytes);
        else if (bytes && writeFileAtomic(copy, *bytes, &reason))
            result = uploadChecked(transfer, copy, remote.isEmpty() ? directory + name : remote);
        QFile::remove(copy);
        switch (result) {
        case UploadResult::Arrived:
            tellDuringTransfer(transfer, file.successText, PromptIcon::None);
            break;
        case UploadResult::Altered:
            tellAlteredUpload(transfer, name);
            break;
        case UploadResult::Failed:
            // With the reason: the box's, or why the file could not be read.
            if (!reason.isEmpty())
                tellDuringTransfer(transfer,
                                   transfer.texts.catalogueText(file.failureText) + QLatin1String("\n\n")
                                       + transfer.texts.catalogueText(10679).replace(QLatin1String("%1"), reason),
                                   PromptIcon::Error);
            else
                tellTransferFailure(transfer, file.failureText);
            break;
        case UploadResult::AlreadyThere:
        case UploadResult::NotSent:
        case UploadResult::Damaged:
            break;
        }
    };
    runTransfer(transfer, steps);
    return result;
}
