#include "box/logotransfers.h"

#include "base/mpegcheck.h"
#include "base/busystate.h"
#include "base/texts.h"
#include "base/workplaces.h"
#include "box/backupstore.h"
#include "box/boxfiletransfers.h"
#include "box/ftpclient.h"
#include "box/transferframe.h"

#include <QFile>

namespace {

const QString LcdRemote = QStringLiteral("logo-lcd");
const QString LcdTemporary = QStringLiteral("ftp-logo-lcd");
const QString FbRemote = QStringLiteral("logo-fb");
const QString FbWorkingFile = QStringLiteral("fbtemp.tmp");
const QString FbRepairedFile = QStringLiteral("ftp-logo-fb");

} // namespace

bool downloadLcdLogo(const TransferContext &transfer, const std::function<bool(const QString &path)> &load)
{
    return downloadBoxFile(transfer, boxFileOf(LcdRemote), load);
}

UploadResult uploadLcdLogo(const TransferContext &transfer, const std::function<bool(const QString &path)> &save)
{
    UploadResult sent = UploadResult::Failed;
    TransferSteps steps;
    steps.fileStep = [&](const QString &directory) {
        const QString local = transfer.places.workFile(LcdTemporary);
        // Nothing is sent unless this logo was written: a stale file of
        // that name must not reach the box.
        sent = save(local) ? uploadChecked(transfer, local, directory + LcdRemote) : UploadResult::Failed;
        if (sent == UploadResult::Arrived)
            tellDuringTransfer(transfer, 10062, PromptIcon::None);
        else if (sent == UploadResult::Altered)
            tellAlteredUpload(transfer, LcdRemote);
        else if (sent == UploadResult::Failed)
            tellTransferFailure(transfer, 10061);
        QFile::remove(local);
    };
    runTransfer(transfer, steps);
    return sent;
}

void downloadBootLogo(const TransferContext &transfer, const BootLogoPreview &preview)
{
    transfer.busy.setStatusText(transfer.texts.catalogueText(10084));
    TransferSteps steps;
    steps.fileStep = [&](const QString &directory) {
        FtpClient *ftp = transfer.ftp();
        const QString working = transfer.places.workFile(FbWorkingFile);
        // The player lets go of the file before it may be replaced; the
        // client writes beside it and renames only a complete download.
        const QString before = preview.current();
        preview.reset();
        const qint64 maxBytes = boxFileOf(FbRemote).maxBytes;
        if (callFtp([&] { return ftp->getFile(directory + FbRemote, working, maxBytes); })) {
            preview.show(working);
        } else {
            if (!before.isEmpty())
                preview.show(before);
            tellFailedDownload(transfer, ftp, FbRemote, maxBytes, boxFileOf(FbRemote).downloadFailureText);
        }
    };
    steps.beforeUnlock = [&] { transfer.busy.setStatusText(QString()); };
    runTransfer(transfer, steps);
}

UploadResult uploadBootLogo(const TransferContext &transfer, const BootLogoPreview &preview)
{
    UploadResult sent = UploadResult::Failed;
    transfer.busy.setStatusText(transfer.texts.catalogueText(10086));
    // What is sent: the current boot logo, or its copy with the end code.
    QString logo = preview.current();
    const QString repaired = transfer.places.workFile(FbRepairedFile);
    TransferSteps steps;
    steps.beforeConnect = [&] {
        // A logo the box may not show is sent only when the user says so;
        // with none loaded the upload fails as before.
        if (logo.isEmpty())
            return true;
        const BoxReadyCheck check = checkBoxReadiness(logo);
        if (check.boxReady())
            return true;
        if (check.onlyEndCodeMissing()) {
            // Appending the end code changes no picture byte: offered instead
            // of sending a stream the box may wait on for ever.
            bool repair = false;
            askDuringTransfer([&] {
                repair = transfer.prompter.question(messageTitle(), transfer.texts.catalogueText(10657),
                                                    PromptIcon::Question);
            });
            if (!repair)
                return false;
            QString reason;
            if (!writeWithEndCode(logo, repaired, &reason)) {
                tellDuringTransfer(transfer, transfer.texts.catalogueText(10087) + QLatin1String("\n\n") + reason,
                                   PromptIcon::Error);
                return false;
            }
            logo = repaired;
            return true;
        }
        const QString text =
            transfer.texts.catalogueText(10578).replace(QLatin1String("%1"), describeBoxReadiness(check, transfer.texts));
        bool send = false;
        askDuringTransfer([&] { send = transfer.prompter.questionDefaultNo(messageTitle(), text, PromptIcon::Question); });
        return send;
    };
    steps.fileStep = [&](const QString &directory) {
        sent = uploadChecked(transfer, logo, directory + FbRemote);
        switch (sent) {
        case UploadResult::Arrived:
            tellDuringTransfer(transfer, 10088, PromptIcon::None);
            break;
        case UploadResult::Altered:
            tellAlteredUpload(transfer, FbRemote);
            break;
        case UploadResult::Failed:
            tellTransferFailure(transfer, 10087);
            break;
        case UploadResult::AlreadyThere:
        case UploadResult::NotSent:
        case UploadResult::Damaged:
            break;
        }
    };
    steps.beforeUnlock = [&] { transfer.busy.setStatusText(QString()); };
    runTransfer(transfer, steps);
    QFile::remove(repaired);
    return sent;
}
