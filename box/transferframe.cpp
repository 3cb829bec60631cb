/*
 * Implements the transfer frame. runTransfer and runLoginTest hold the busy state through
 * TransferBusy, check the settings, log in afresh through connectTo and disconnect at the end, and
 * every client call in them goes through callFtp. uploadChecked sends to a hidden ".part" name
 * beside the target, compares a read-back with readBack, and renames it over the target. It falls
 * back to an in-place send only after the user agrees, and then tellDamaged offers the copy kept
 * by backUpBeforeUpload. Messages in the middle of a transfer go through askDuringTransfer, which
 * wraps them in the one program-wide frame set by setPromptFrame, and the tell functions turn the
 * client's failure cause into catalogue texts.
 */
#include "box/transferframe.h"

#include "base/busywait.h"
#include "base/fileaccess.h"
#include "base/busystate.h"
#include "base/texts.h"
#include "base/workplaces.h"
#include "box/ftpclient.h"
#include "box/uploadbackup.h"

#include <QDir>

namespace {

// Ends the busy state however the handler leaves, after the handler's
// last step.
class TransferBusy
{
public:
    // The BusyScope member enters the busy state here. beforeUnlock is held by reference, so the
    // caller's function must outlive this object, as the steps of runTransfer and the local in
    // runLoginTest do.
    TransferBusy(BusyState &busy, const std::function<void()> &beforeUnlock)
        : m_scope(busy), m_beforeUnlock(beforeUnlock)
    {
    }
    // Members are destroyed after this body, so beforeUnlock runs while m_scope still holds the
    // busy state, which ends only afterwards.
    ~TransferBusy()
    {
        if (m_beforeUnlock)
            m_beforeUnlock();
    }
    // Not copyable, because each instance stands for one transfer's busy state and one call of
    // beforeUnlock.
    TransferBusy(const TransferBusy &) = delete;
    TransferBusy &operator=(const TransferBusy &) = delete;

private:
    BusyScope m_scope;
    const std::function<void()> &m_beforeUnlock;
};

// True only when the settings exist and IP, the transfer's folder field, password and user ID are
// all non-empty. A null pointer counts as incomplete.
bool complete(const ConnectionSettings *settings, ConnectionField directory)
{
    if (!settings)
        return false;
    for (ConnectionField field : {ConnectionField::IP, directory, ConnectionField::PW, ConnectionField::UserID})
        if (settings->field(field).isEmpty())
            return false;
    return true;
}

} // namespace

// result is written inside the lambda and read after runWhileBusy returns. It stays false when
// call throws, so a thrown error and a refused call look the same to the caller.
bool callFtp(const std::function<bool()> &call)
{
    bool result = false;
    runWhileBusy([&] {
        try {
            result = call();
        } catch (...) {
            // Misuse errors of the client: the transfer just fails.
            result = false;
        }
    });
    return result;
}

namespace {

// A single frame for the whole program, installed by showNormalPointerDuringPrompts. While it is
// null, prompts run unframed, as on the command line.
PromptFrame promptFrame = nullptr;

} // namespace

void setPromptFrame(PromptFrame frame)
{
    promptFrame = frame;
}

// The prompt runs before this returns either way, so callers read the answer the lambda stored
// right after the call.
void askDuringTransfer(const std::function<void()> &prompt)
{
    if (promptFrame)
        promptFrame(prompt);
    else
        prompt();
}

void tellDuringTransfer(const TransferContext &transfer, const QString &text, PromptIcon icon)
{
    askDuringTransfer([&] { showMessage(transfer.prompter, text, icon); });
}

void tellDuringTransfer(const TransferContext &transfer, int textId, PromptIcon icon)
{
    tellDuringTransfer(transfer, transfer.texts.catalogueText(textId), icon);
}

namespace {

// The box's copy of what was sent, compared byte for byte.
UploadResult readBack(FtpClient *ftp, const QString &local, const QString &remote)
{
    // Reading one byte past the limit tells a local file over the limit from one exactly at it.
    // For example, a read of 268435457 bytes that comes back full is Altered without contacting
    // the box.
    const std::optional<QByteArray> sent = readFileHead(local, UploadCheckMaxBytes + 1);
    if (!sent || sent->size() > UploadCheckMaxBytes)
        return UploadResult::Altered;
    // One byte more than was sent is enough to see that the box's file is longer.
    QByteArray held;
    // held must match sent in both length and bytes, and a failed read also counts as Altered.
    const bool read = callFtp([&] { return ftp->getData(remote, held, sent->size()); });
    return read && held == *sent ? UploadResult::Arrived : UploadResult::Altered;
}

} // namespace

QString partFileName(const QString &remote)
{
    // With no slash, lastIndexOf gives -1, so slash is 0: "logo-fb" becomes ".logo-fb.part" with
    // no folder part.
    const qsizetype slash = remote.lastIndexOf(u'/') + 1;
    return remote.left(slash) + u'.' + remote.mid(slash) + QLatin1String(".part");
}

UploadResult uploadChecked(const TransferContext &transfer, const QString &local, const QString &remote,
                           UploadForm *form)
{
    // form starts at None and stays so for every result that ends before a rename or an in-place
    // send.
    if (form)
        *form = UploadForm::None;
    QString kept;
    // An engaged result (AlreadyThere or NotSent) has already been told to the user. kept receives
    // the backup path that tellDamaged offers later.
    if (const std::optional<UploadResult> unsent = backUpBeforeUpload(transfer, local, remote, &kept))
        return *unsent;
    FtpClient *ftp = transfer.ftp();
    const QString temporary = partFileName(remote);
    // The rename target is only the part after the last slash, while the temporary file keeps the
    // full path.
    const QString name = remote.mid(remote.lastIndexOf(u'/') + 1);
    // The failure the user hears of is the upload's, not the clean-up's.
    // A cancelled upload still takes its temporary file away.
    const auto dropTemporary = [&] {
        // The failure and the cancel flag are saved and then put back, so the remove runs with the
        // cancel cleared and callers still see the upload's own failure.
        const FtpClient::Failure failure = ftp->failure();
        const bool cancelled = ftp->cancelled();
        ftp->clearCancel();
        callFtp([&] { return ftp->remove(temporary); });
        ftp->restoreFailure(failure);
        if (cancelled)
            ftp->cancel();
    };
    if (!callFtp([&] { return ftp->putFile(local, temporary); })) {
        dropTemporary();
        return UploadResult::Failed;
    }
    const UploadResult arrived = readBack(ftp, local, temporary);
    if (arrived != UploadResult::Arrived) {
        // Taken before dropTemporary. A cancelled read-back reports Failed rather than Altered.
        const bool cancelled = ftp->cancelled();
        dropTemporary();
        return cancelled ? UploadResult::Failed : arrived;
    }
    if (callFtp([&] { return ftp->rename(temporary, name); })) {
        if (form)
            *form = UploadForm::Renamed;
        return UploadResult::Arrived;
    }
    // Only a refused rename (CommandRefused) leads on to the in-place offer. Any other rename
    // failure ends as Failed once the temporary file is dropped.
    const bool refused = ftp->failureCause() == FailureCause::CommandRefused;
    dropTemporary();
    if (!refused)
        return UploadResult::Failed;
    // Only here can a broken upload still cut off the box's file: asked first.
    bool inPlace = false;
    // The question text gets the bare file name in %1, and No ends the upload as NotSent with form
    // still None.
    askDuringTransfer([&] {
        inPlace = transfer.prompter.question(
            messageTitle(), transfer.texts.catalogueText(10783).replace(QLatin1String("%1"), name), PromptIcon::Warning);
    });
    if (!inPlace)
        return UploadResult::NotSent;
    if (form)
        *form = UploadForm::InPlace;
    // Both a failed put and a mismatching read-back end as Damaged, since this send overwrites the
    // box's file directly.
    const UploadResult sent = callFtp([&] { return ftp->putFile(local, remote); })
        ? readBack(ftp, local, remote)
        : UploadResult::Failed;
    if (sent == UploadResult::Arrived)
        return sent;
    tellDamaged(transfer, remote, kept);
    return UploadResult::Damaged;
}

namespace {

// Fills %1 with the file name and %2 with the reason. For text 10787 the caller fills %3
// afterwards.
QString damagedText(const TransferContext &transfer, int textId, const QString &name, const QString &reason)
{
    return transfer.texts.catalogueText(textId)
        .replace(QLatin1String("%1"), name)
        .replace(QLatin1String("%2"), reason);
}

} // namespace

void tellDamaged(const TransferContext &transfer, const QString &remote, const QString &kept)
{
    FtpClient *ftp = transfer.ftp();
    const QString name = remote.mid(remote.lastIndexOf(u'/') + 1);
    // Without a client the reason stays empty.
    const QString reason = ftp ? failureReason(transfer, *ftp) : QString();
    // With no backup path there is nothing to offer, so the message with text 10785 only tells of
    // the damage.
    if (kept.isEmpty()) {
        tellDuringTransfer(transfer, damagedText(transfer, 10785, name, reason), PromptIcon::Error);
        return;
    }
    bool sendBack = false;
    askDuringTransfer([&] {
        sendBack = transfer.prompter.question(messageTitle(), damagedText(transfer, 10784, name, reason),
                                              PromptIcon::Error);
    });
    if (!sendBack)
        return;
    // In place again: the box will not take it any other way, and its file
    // is damaged already.
    ftp->clearCancel();
    // Success needs both the put and a byte-for-byte read-back of the kept file.
    const bool back = callFtp([&] { return ftp->putFile(kept, remote); })
        && readBack(ftp, kept, remote) == UploadResult::Arrived;
    if (back)
        tellDuringTransfer(transfer, transfer.texts.catalogueText(10786).replace(QLatin1String("%1"), name),
                           PromptIcon::Information);
    else
        tellDuringTransfer(transfer,
                           damagedText(transfer, 10787, name, QDir::toNativeSeparators(kept))
                               .replace(QLatin1String("%3"), failureReason(transfer, *ftp)),
                           PromptIcon::Error);
}

QString failureReason(const TransferContext &transfer, const FtpClient &ftp)
{
    // Each listed cause maps to its own catalogue text. TooLarge, CommandRefused and Other fall
    // through to 10679 with the client's errorString in %1. None gives an empty string, which
    // tellTransferFailure treats as having no reason line.
    switch (ftp.failureCause()) {
    case FailureCause::None: return QString();
    case FailureCause::LoginRefused: return transfer.texts.catalogueText(10670);
    case FailureCause::NoAnswer: return transfer.texts.catalogueText(10671);
    case FailureCause::StoppedAnswering: return transfer.texts.catalogueText(10672);
    case FailureCause::ActiveRefused: return transfer.texts.catalogueText(10673);
    case FailureCause::PassiveFailed: return transfer.texts.catalogueText(10674);
    case FailureCause::BoxDiskFull: return transfer.texts.catalogueText(10675);
    case FailureCause::FileMissing: return transfer.texts.catalogueText(10676);
    case FailureCause::LocalDiskFull: return transfer.texts.catalogueText(10677);
    case FailureCause::Cancelled: return transfer.texts.catalogueText(10678);
    case FailureCause::FolderMissing: return transfer.texts.catalogueText(10680);
    case FailureCause::TooSlow: return transfer.texts.catalogueText(10782);
    // The client's own words say these best.
    case FailureCause::TooLarge:
    case FailureCause::CommandRefused:
    case FailureCause::Other: break;
    }
    return transfer.texts.catalogueText(10679).replace(QLatin1String("%1"), ftp.errorString());
}

void tellTransferFailure(const TransferContext &transfer, int textId)
{
    const FtpClient *ftp = transfer.ftp();
    if (ftp && ftp->failureCause() == FailureCause::Cancelled) {
        // The user's own choice, not an error: only that nothing changed.
        tellDuringTransfer(transfer, 10694, PromptIcon::Information);
        return;
    }
    // With a reason, the message is the catalogue text, a blank line, then the reason; with none,
    // it is the text alone.
    const QString reason = ftp ? failureReason(transfer, *ftp) : QString();
    tellDuringTransfer(transfer,
                  reason.isEmpty() ? transfer.texts.catalogueText(textId)
                                   : transfer.texts.catalogueText(textId) + QLatin1String("\n\n") + reason,
                  PromptIcon::Error);
}

void tellAlteredUpload(const TransferContext &transfer, const QString &remoteName)
{
    tellDuringTransfer(transfer, transfer.texts.catalogueText(10579).replace(QLatin1String("%1"), remoteName),
                  PromptIcon::Error);
}

QList<FileFilter> singleFilter(const QString &description, const QString &pattern)
{
    return {FileFilter{description, {pattern}}};
}

namespace {

// A fresh login with the fields as they stand, unsaved edits of the open
// dialog included. False where the window has no client.
bool connectTo(FtpClient *ftp, const ConnectionSettings &settings)
{
    if (!ftp)
        return false;
    const QString ip = settings.IP();
    const QString user = settings.UserID();
    const QString password = settings.PW();
    // In passive mode the PC opens the data connections; otherwise the box does.
    const DataConnections data = settings.passiveMode() ? DataConnections::PcOpens : DataConnections::BoxOpens;
    // Clears any cancel left from an earlier transfer before logging in.
    ftp->clearCancel();
    return callFtp([&] {
        // Any existing session is dropped first, so the login uses the fields as they are now.
        if (ftp->isConnected())
            ftp->disconnect();
        return ftp->connect(ip, user, password, data);
    });
}

} // namespace

void runTransfer(const TransferContext &transfer, const TransferSteps &steps)
{
    // Declared first, so its destructor and beforeUnlock run after every return below.
    const TransferBusy busy(transfer.busy, steps.beforeUnlock);

    ConnectionSettings *settings = transfer.settings();
    // A missing field ends the transfer with text 10059 before the box is contacted.
    if (!complete(settings, steps.directory)) {
        tellDuringTransfer(transfer, 10059, PromptIcon::Error);
        return;
    }
    if (steps.beforeConnect && !steps.beforeConnect())
        return;

    FtpClient *ftp = transfer.ftp();
    if (!connectTo(ftp, *settings)) {
        tellTransferFailure(transfer, 10060);
        return;
    }

    // The added slash is also written back into the settings, so later readers of the field see
    // the completed folder.
    QString directory = settings->field(steps.directory);
    if (!directory.endsWith(u'/')) {
        directory += u'/';
        settings->setField(steps.directory, directory);
    }
    if (steps.fileStep)
        steps.fileStep(directory);
    // The cancel is cleared so the disconnect is attempted even after a cancelled file step. Its
    // result is ignored.
    ftp->clearCancel();
    callFtp([ftp] { return ftp->disconnect(); });
}

std::vector<FolderCheck> checkBoxFolders(FtpClient *ftp, const ConnectionSettings &settings)
{
    std::vector<FolderCheck> checks;
    // Always four checks, in this order, one per folder field. An empty field is recorded as not
    // present.
    for (ConnectionField field : {ConnectionField::Path, ConnectionField::PathSettings1,
                                  ConnectionField::PathSettings2, ConnectionField::PathSettings3}) {
        const QString folder = settings.field(field);
        bool present = false;
        if (!folder.isEmpty()) {
            // Changing into it is the test; every check starts from the root,
            // so that relative folders mean the same as in a transfer.
            callFtp([&] {
                ftp->setDirectory(QStringLiteral("/"));
                ftp->setDirectory(folder);
                present = ftp->directory() == folder;
                return true;
            });
        }
        checks.push_back({field, folder, present});
    }
    return checks;
}

// The caption of a folder's field in the connection settings dialog.
static int folderCaption(ConnectionField field)
{
    // Returns 0 for any field other than the four folder fields, which are the only ones
    // checkBoxFolders produces.
    switch (field) {
    case ConnectionField::Path:
        return 10051;
    case ConnectionField::PathSettings1:
        return 10052;
    case ConnectionField::PathSettings2:
        return 10053;
    case ConnectionField::PathSettings3:
        return 10054;
    default:
        return 0;
    }
}

void runLoginTest(const TransferContext &transfer)
{
    // An empty function, declared before busy so the reference that TransferBusy keeps stays valid
    // until its destructor.
    const std::function<void()> nothing;
    const TransferBusy busy(transfer.busy, nothing);
    ConnectionSettings *settings = transfer.settings();
    FtpClient *ftp = transfer.ftp();
    // Only IP, user and password are required here. The folders are tested on the box instead.
    if (!settings || settings->IP().isEmpty() || settings->UserID().isEmpty() || settings->PW().isEmpty()) {
        tellDuringTransfer(transfer, 10059, PromptIcon::Error);
        return;
    }
    if (!connectTo(ftp, *settings)) {
        tellTransferFailure(transfer, 10689);
        return;
    }
    const std::vector<FolderCheck> checks = checkBoxFolders(ftp, *settings);
    // Disconnects before building and showing the message, so the connection is closed while the
    // result is on screen.
    callFtp([ftp] { return ftp->disconnect(); });
    // The text is the heading and a blank line, then for each folder its caption on one line and
    // an indented "folder: status" line with 10687 or 10688.
    QString text = transfer.texts.catalogueText(10686) + u'\n';
    bool allPresent = true;
    for (const FolderCheck &check : checks) {
        text += QStringLiteral("\n%1\n    %2: %3")
                    .arg(transfer.texts.catalogueText(folderCaption(check.field)), check.folder,
                         transfer.texts.catalogueText(check.present ? 10687 : 10688));
        allPresent = allPresent && check.present;
    }
    // Warning when any folder is missing, including folders left empty.
    tellDuringTransfer(transfer, text, allPresent ? PromptIcon::Information : PromptIcon::Warning);
}

void tellFailedDownload(const TransferContext &transfer, const FtpClient *ftp, const QString &remoteName,
                                   qint64 maxBytes, int failureText)
{
    // Only a TooLarge cause gets text 10620, with the name and the byte limit. Everything else,
    // and a null client, goes to tellTransferFailure.
    if (ftp && ftp->failureCause() == FailureCause::TooLarge)
        tellDuringTransfer(transfer,
                      transfer.texts.catalogueText(10620)
                          .replace(QLatin1String("%1"), remoteName)
                          .replace(QLatin1String("%2"), QString::number(maxBytes)),
                      PromptIcon::Error);
    else
        tellTransferFailure(transfer, failureText);
}
