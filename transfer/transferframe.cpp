/*
 * Shared steps of the transfers with the box. Each FTP call runs under Busy_run with any exception
 * turned into failure, prompts get an arrow pointer while the busy pointer is up, and uploads are
 * checked by reading the file back. Transfer_run ties these together: it locks the controls,
 * checks the connection fields, connects afresh, makes the folder end in a slash, hands it to the
 * caller's file step and disconnects.
 */
#include "transfer/transferframe.h"

#include "dialogs/busywait.h"
#include "dialogs/fileaccess.h"
#include "dialogs/shell.h"
#include "transfer/cftp.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

// Ends the busy state however the handler leaves.
class BusyState
{
public:
    BusyState(Shell &shell, const std::function<void()> &beforeUnlock)
        : m_shell(shell), m_beforeUnlock(beforeUnlock)
    {
        m_shell.Controls_lock();
    }
    ~BusyState()
    {
        if (m_beforeUnlock)
            m_beforeUnlock();
        m_shell.Controls_unlock();
    }
    BusyState(const BusyState &) = delete;
    BusyState &operator=(const BusyState &) = delete;

private:
    Shell &m_shell;
    // This is a reference, not a copy, so the function must outlive this object; in Transfer_run
    // it is steps.beforeUnlock, which does.
    const std::function<void()> &m_beforeUnlock;
};

// Returns false when there are no settings, or when the address, the given folder field, the
// password or the user is empty.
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

bool Transfer_call(const std::function<bool()> &call)
{
    bool result = false;
    Busy_run([&] {
        try {
            result = call();
        } catch (...) {
            // Misuse errors of the client: the transfer just fails.
            result = false;
        }
    });
    return result;
}

void Transfer_ask(const std::function<void()> &prompt)
{
    // An arrow is pushed only when an override pointer is already up, and it is popped afterwards,
    // so the busy pointer returns once the prompt closes.
    const bool busyPointer = QGuiApplication::overrideCursor() != nullptr;
    if (busyPointer)
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    prompt();
    if (busyPointer)
        QGuiApplication::restoreOverrideCursor();
}

void Transfer_tell(Shell &shell, const QString &text, PromptIcon icon)
{
    Transfer_ask([&] { shell.showMessage(text, icon); });
}

void Transfer_tell(Shell &shell, int textId, PromptIcon icon)
{
    Transfer_tell(shell, shell.Text_load(textId), icon);
}

UploadResult Transfer_upload(cFTP *ftp, const QString &local, const QString &remote, int transferType)
{
    if (!Transfer_call([&] { return ftp->PutFile(local, remote, transferType); }))
        return UploadResult::Failed;
    const std::optional<QByteArray> sent = File_read_head(local, UploadCheckMaxBytes + 1);
    // A local file that cannot be read, or is larger than the check limit, cannot be compared and
    // counts as altered.
    if (!sent || sent->size() > UploadCheckMaxBytes)
        return UploadResult::Altered;
    // One byte more than was sent is enough to see that the box's file is longer.
    QByteArray held;
    // For example, with 100 bytes sent the limit is 100: a remote file of 101 bytes makes GetData
    // fail, and one of 99 bytes differs, so both give Altered.
    const bool read = Transfer_call([&] { return ftp->GetData(remote, held, transferType, sent->size()); });
    return read && held == *sent ? UploadResult::Arrived : UploadResult::Altered;
}

void Transfer_report_altered(Shell &shell, const QString &remoteName)
{
    Transfer_tell(shell, shell.Text_load(10579).replace(QLatin1String("%1"), remoteName), PromptIcon::Error);
}

QString Transfer_filter(const QString &description, const QString &pattern)
{
    // The result is a list ended by two NULs: "Text" and "*.txt" give "Text\0*.txt\0\0".
    return description + QChar(0) + pattern + QChar(0) + QChar(0);
}

void Transfer_run(Shell &shell, const TransferSteps &steps)
{
    // Held for the whole run, so every return below unlocks the controls after running
    // beforeUnlock.
    const BusyState busy(shell, steps.beforeUnlock);

    ConnectionSettings *settings = shell.connectionFields();
    if (!complete(settings, steps.directory)) {
        Transfer_tell(shell, 10059, PromptIcon::Error);
        return;
    }
    // A failing beforeConnect ends the run, and no message is shown here.
    if (steps.beforeConnect && !steps.beforeConnect())
        return;

    cFTP *ftp = shell.ftp();
    bool connected = false;
    if (ftp) {
        // Read afresh: a transfer uses the fields as they stand, unsaved
        // edits of the open dialog included.
        const QString ip = settings->IP();
        const QString user = settings->UserID();
        const QString password = settings->PW();
        connected = Transfer_call([&] {
            // Any open connection is dropped first, so the login uses the values just read.
            if (ftp->Connected())
                ftp->Disconnect();
            return ftp->Connect(ip, user, password);
        });
    }
    if (!connected) {
        Transfer_tell(shell, 10060, PromptIcon::Error);
        return;
    }

    QString directory = settings->field(steps.directory);
    if (!directory.endsWith(u'/')) {
        directory += u'/';
        // Written back so the field keeps the slash for later transfers and saves.
        settings->setField(steps.directory, directory);
    }
    if (steps.fileStep)
        steps.fileStep(directory);
    Transfer_call([ftp] { return ftp->Disconnect(); });
}

void Transfer_tell_failed_download(Shell &shell, const cFTP *ftp, const QString &remoteName, qint64 maxBytes,
                                   int failureText)
{
    // A download stopped at its limit gets text 10620 with the name and the limit filled in; any
    // other failure gets the caller's text.
    if (ftp && ftp->downloadTooLarge())
        Transfer_tell(shell,
                      shell.Text_load(10620)
                          .replace(QLatin1String("%1"), remoteName)
                          .replace(QLatin1String("%2"), QString::number(maxBytes)),
                      PromptIcon::Error);
    else
        Transfer_tell(shell, failureText, PromptIcon::Error);
}
