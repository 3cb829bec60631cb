#pragma once

#include "base/prompter.h"
#include "base/connectionsettings.h"
#include "box/transfercontext.h"

#include <QString>

#include <functional>
#include <vector>

class FtpClient;

// Every transfer to or from the box runs in the same frame: the busy state,
// the check that the settings it needs are filled in, a fresh connection
// with the login of the settings dialog, the trailing "/" of its folder,
// its file step, the disconnect and the end of the busy state, on every
// path. Every call of the FTP client runs on a worker thread while the
// window keeps painting.
struct TransferSteps
{
    // The settings field that names the box folder of the transfer.
    ConnectionField directory = ConnectionField::Path;
    // Runs after the completeness check, before connecting; false ends the
    // transfer without contacting the box (a cancelled file dialog).
    std::function<bool()> beforeConnect;
    // The file step on the open connection; directory ends with "/".
    // The frame disconnects afterwards.
    std::function<void(const QString &directory)> fileStep;
    // The last thing before the busy state ends, on every path.
    std::function<void()> beforeUnlock;
};

void runTransfer(const TransferContext &transfer, const TransferSteps &steps);

// Runs one FTP client call off the user-interface thread and waits for it
// in a local event loop that leaves out user input. A raised error counts
// as a failed call.
bool callFtp(const std::function<bool()> &call);

// The user is asked or told something in the middle of a transfer: once
// the window has called showNormalPointerDuringPrompts, the dialog gets the
// normal pointer and the waits around it keep the busy one.
void askDuringTransfer(const std::function<void()> &prompt);
// Called by the window, which shows a busy pointer. Lives apart from the
// transfers: the command line has no pointer and loads no Qt Gui for one.
void showNormalPointerDuringPrompts();
// How a prompt in the middle of a transfer is framed; null: just shown.
using PromptFrame = void (*)(const std::function<void()> &prompt);
void setPromptFrame(PromptFrame frame);
void tellDuringTransfer(const TransferContext &transfer, const QString &text, PromptIcon icon);
void tellDuringTransfer(const TransferContext &transfer, int textId, PromptIcon icon);
// After a failed download of remoteName (at most maxBytes): that the box
// sent more than such a file can have, or else the failure text.
void tellFailedDownload(const TransferContext &transfer, const FtpClient *ftp, const QString &remoteName,
                                   qint64 maxBytes, int failureText);

// Before anything is sent, the box's current file is backed up
// (box/uploadbackup.h); AlreadyThere and NotSent end an upload that
// sent nothing and told the user why. Then the upload goes to a temporary
// name beside the target, is read back over the same connection and
// compared byte for byte, and only then renamed over the target: a broken
// or garbled upload leaves the box's file as it was, and the temporary file
// is deleted where the server still answers. A server that refuses to
// rename over an existing file can only get the file in place (form
// InPlace), the one way that can damage the box's file: the user is asked
// first (No: NotSent), and it is read back the same way. Where it broke or
// did not arrive as sent, the user is told that the box's file is damaged
// and offered the backup just made back in one answer (Damaged: told).
enum class UploadResult { Failed, Altered, Arrived, AlreadyThere, NotSent, Damaged };
enum class UploadForm { None, Renamed, InPlace };
UploadResult uploadChecked(const TransferContext &transfer, const QString &local, const QString &remote,
                           UploadForm *form = nullptr);
// After an in-place send that broke: tells that the box's file remote is
// damaged and, where a version was kept before (kept), offers to send it
// back and does so on Yes.
void tellDamaged(const TransferContext &transfer, const QString &remote, const QString &kept);
// "/dir/logo-fb" -> "/dir/.logo-fb.part"
QString partFileName(const QString &remote);
// The largest file that is read back whole into memory.
constexpr qint64 UploadCheckMaxBytes = 256 * 1024 * 1024;
// The message for an upload that did not arrive as sent (10579).
void tellAlteredUpload(const TransferContext &transfer, const QString &remoteName);

// Why the client's last call failed, as a line in the window's language
// ("" when it did not).
QString failureReason(const TransferContext &transfer, const FtpClient &ftp);
// A failure message: the catalogue text, then the reason on a line of its own.
void tellTransferFailure(const TransferContext &transfer, int textId);

// "Test login" of the settings dialog: connects with its fields, logs in,
// checks that the logo folder and the three channel-list folders exist,
// and tells the result per folder. Fields and a folder missing on the box:
// (10059, or 10689 with the reason; else 10686 and a line per folder).
struct FolderCheck
{
    ConnectionField field;
    QString folder;
    bool present;
};
void runLoginTest(const TransferContext &transfer);
// The check itself on a connected client.
std::vector<FolderCheck> checkBoxFolders(FtpClient *ftp, const ConnectionSettings &settings);

// A file dialog's filter list of one entry.
QList<FileFilter> singleFilter(const QString &description, const QString &pattern);
