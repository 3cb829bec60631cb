#include "box/uploadbackup.h"

#include "base/programplaces.h"
#include "base/fileaccess.h"
#include "base/shell.h"
#include "box/boxbackup.h"
#include "box/ftpclient.h"

#include <QFile>
#include <QFileInfo>

namespace {

bool overwriteWithoutBackup(Shell &shell, int textId, const QString &remote, const QString &reason)
{
    const QString text = shell.Text_load(textId)
                             .replace(QLatin1String("%1"), QFileInfo(remote).fileName())
                             .replace(QLatin1String("%2"), reason);
    bool yes = false;
    Transfer_ask([&] { yes = shell.prompter().question(Shell::title(), text, PromptIcon::Warning); });
    return yes;
}

} // namespace

QString Backup_work_dir(const Shell &shell)
{
    return ProgramPlaces(shell.programDir()).workDir();
}

std::optional<UploadResult> Backup_before_upload(Shell &shell, const QString &local, const QString &remote,
                                                 int transferType)
{
    // A file that cannot be read is not sent either; the upload reports it.
    const std::optional<QByteArray> sending = File_read_head(local, BackupMaxBytes + 1);
    if (!sending)
        return std::nullopt;

    FtpClient *ftp = shell.ftp();
    QByteArray held;
    const bool fetched = Transfer_call([&] { return ftp->GetData(remote, held, transferType, BackupMaxBytes); });
    if (!fetched) {
        const long reply = ftp->lastReply();
        if (reply == 550)
            return std::nullopt; // nothing there to lose
        const QString reason = held.size() > BackupMaxBytes
            ? QStringLiteral("more than %1 bytes").arg(BackupMaxBytes)
            : ftp->errorString();
        if (overwriteWithoutBackup(shell, 10700, remote, reason))
            return std::nullopt;
        return UploadResult::NotSent;
    }
    if (held == *sending) {
        Transfer_tell(shell, shell.Text_load(10702).replace(QLatin1String("%1"), QFileInfo(remote).fileName()),
                      PromptIcon::Information);
        return UploadResult::AlreadyThere;
    }
    QString error;
    if (!BoxBackups(Backup_work_dir(shell)).keep(ftp->Host(), remote, held, &error)
        && !overwriteWithoutBackup(shell, 10701, remote, error))
        return UploadResult::NotSent;
    return std::nullopt;
}

UploadResult Backup_restore(Shell &shell, const BoxFile &file, const QString &source, const QString &remote)
{
    const QString name = QString::fromLatin1(file.name);
    UploadResult result = UploadResult::Failed;
    TransferSteps steps;
    steps.directory = file.directory;
    steps.fileStep = [&](const QString &directory) {
        // Sent from a copy: backing up the file it replaces may drop the
        // oldest version, which may be the one being restored.
        const QString copy = shell.workFile(QStringLiteral("ftp-restore"));
        QString reason;
        const std::optional<QByteArray> bytes = File_read_head(source, BackupMaxBytes + 1, &reason);
        if (bytes && bytes->size() <= BackupMaxBytes && File_write_atomic(copy, *bytes, &reason))
            result = Transfer_upload(shell, copy, remote.isEmpty() ? directory + name : remote, FtpClient::Binary);
        QFile::remove(copy);
        switch (result) {
        case UploadResult::Arrived:
            Transfer_tell(shell, file.successText, PromptIcon::None);
            break;
        case UploadResult::Altered:
            Transfer_report_altered(shell, name);
            break;
        case UploadResult::Failed:
            Transfer_tell(shell, file.failureText, PromptIcon::Error);
            break;
        case UploadResult::AlreadyThere:
        case UploadResult::NotSent:
            break;
        }
    };
    Transfer_run(shell, steps);
    return result;
}
