#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "box/curllibrary.h"

#include <atomic>
#include <functional>

// The one FTP client through which the program talks to the box.
//
// It holds at most one connection: the control connection opened by Connect
// stays open for every transfer until Disconnect. Network failures (server
// unreachable, login refused, file missing, transfer broken) come back as
// false; only misuse and a failed creation raise an ObjectError.
// Active mode (PORT), default port 21, the transfer type chosen per call.
class cFTP
{
public:
    enum TransferTypes { Ascii = 1, Binary = 2 };

    // How long to wait before a call gives up; a frozen server would
    // otherwise hang the caller for ever. No limit on a whole transfer, so
    // large files still get through a slow line.
    struct Timeouts
    {
        long connectSeconds = 10;
        long responseSeconds = 15;
        long acceptSeconds = 10;   // the server's data connection in active mode
        long lowSpeedSeconds = 20; // below 1 byte/s for this long
        long quitSeconds = 2;      // the closing QUIT, also after a failure
    };

    // Touches no network and loads nothing: libcurl (curlLibraryFile) is
    // opened and set up by the first Connect. When it cannot be, Connect
    // gives false and errorString() says why.
    explicit cFTP(const QString &curlLibraryFile = CurlLibraryFile);
    ~cFTP();
    cFTP(const cFTP &) = delete;
    cFTP &operator=(const cFTP &) = delete;

    QString Host() const { return m_host; }
    void setHost(const QString &sHostName);
    QString User() const { return m_user; }
    void setUser(const QString &sUserName);
    QString Password() const { return m_password; }
    void setPassword(const QString &sPassword);
    // Setting it while connected changes the server's working directory
    // ("\" counts as "/") and keeps the value only if the server agreed;
    // every failure is swallowed. Without a connection it does nothing.
    QString Directory() const { return m_directory; }
    void setDirectory(const QString &sDirectory);
    bool Connected() const { return m_connected; }

    // Empty arguments keep the stored values. False when there is no host,
    // the server cannot be reached or refuses the login.
    bool Connect(const QString &sHostName, const QString &sUserName, const QString &sPassword);
    // Closes the connection and forgets the login data; always false.
    bool Disconnect();
    // Remote paths are used as given: "/x/y" is absolute on the server,
    // "y" relative to the current directory. The local file is replaced only
    // once the download has succeeded. Ascii only asks the server for TYPE A;
    // the bytes are moved as they come, whatever the server makes of them.
    // More than maxBytes (-1: no limit) stops the download with false and
    // downloadTooLarge() true; the local file stays as it was.
    bool GetFile(const QString &ServerFileAndPath, const QString &DestinationFileAndPath,
                 int TransferType, qint64 maxBytes = -1);
    // True when the last GetFile stopped at its limit.
    bool downloadTooLarge() const { return m_downloadTooLarge; }
    bool PutFile(const QString &LocalFileAndPath, const QString &ServerFileAndPath, int TransferType);
    // Downloads a remote file into memory, under the same timeouts as
    // GetFile. More than maxBytes stops the transfer with false; data then
    // holds the first maxBytes + 1 bytes at most.
    bool GetData(const QString &ServerFileAndPath, QByteArray &data, int TransferType, qint64 maxBytes);
    // Renames a file within its folder (RNFR/RNTO); NewName is a bare name.
    // Whether an existing file of that name is replaced is up to the server.
    bool RenameFile(const QString &ServerFileAndPath, const QString &NewName);
    bool DeleteFile(const QString &ServerFileAndPath);

    // Takes effect at the next Connect.
    int port() const { return m_port; }
    void setPort(int port) { m_port = port; }
    Timeouts timeouts() const { return m_timeouts; }
    void setTimeouts(const Timeouts &timeouts);
    // Passive mode (PASV): the client opens the data connections, for a PC
    // that refuses incoming ones. Off by default, as the box expects.
    bool passiveMode() const { return m_passive; }
    void setPassiveMode(bool passive);

    // Ends the running call within a second (it fails with
    // CURLE_ABORTED_BY_CALLBACK), and every later one until clearCancel.
    // Safe from any thread.
    void cancel() { m_cancel = true; }
    void clearCancel() { m_cancel = false; }
    bool cancelled() const { return m_cancel; }
    // The bytes so far and in all (0: not known) of the running call, or of
    // the session's last call that moved data; safe from any thread.
    // running is false between calls.
    struct Progress
    {
        qint64 done = 0;
        qint64 total = 0;
        bool running = false;
    };
    Progress progress() const { return {m_progressDone, m_progressTotal, m_running}; }

    // Why the last network call failed, for diagnostics; empty after success.
    QString errorString() const { return m_errorString; }
    // The same failure as libcurl and the server gave it: CURLE_OK and 0
    // after success or a failure before any network call.
    CURLcode lastResult() const { return m_lastResult; }
    long lastReply() const { return m_lastReply; }
    // All three together, to be put back after a clean-up call whose own
    // result does not matter.
    struct Failure
    {
        CURLcode result = CURLE_OK;
        long reply = 0;
        QString text;
        QString replyText;
        bool localNoSpace = false;
    };
    Failure lastFailure() const { return {m_lastResult, m_lastReply, m_errorString, m_lastReplyText, m_localNoSpace}; }
    void restoreFailure(const Failure &failure);
    // The server's last reply line ("426 No space left on device."), and
    // whether the local disk ran full during the last download.
    QString lastReplyText() const { return m_lastReplyText; }
    bool localNoSpace() const { return m_localNoSpace; }

private:
    void RemoteChDir(const QString &sDirectory);

    void checkNotConnected(const char *operation) const;
    bool loadLibrary();
    bool openHandle();
    void closeHandle();
    void applyTimeouts();
    QString resolve(const QString &remotePath) const;
    void prepareRequest(const QString &remotePath, bool directory, bool upload, int transferType);
    bool perform(const std::function<bool()> &beforeAttempt);
    bool performAttempts(const std::function<bool()> &beforeAttempt);
    bool commandsInFolder(const QString &ServerFileAndPath, const QStringList &commands);

    QString m_curlLibraryFile;
    const CurlFunctions *m_lib = nullptr; // set once the library is loaded and initialised
    CURL *m_curl = nullptr;
    bool m_connected = false;
    QString m_host;
    QString m_user;
    QString m_password;
    QString m_directory;
    // The server's working directory as the transfers must see it: relative
    // to the login directory or absolute; libcurl itself always starts from
    // the login directory.
    QString m_remoteDirectory;
    int m_port = 21;
    QByteArray m_baseUrl; // "ftp://host:port", fixed by Connect
    Timeouts m_timeouts;
    QString m_errorString;
    CURLcode m_lastResult = CURLE_OK;
    long m_lastReply = 0;
    QString m_lastReplyText;
    bool m_localNoSpace = false;
    bool m_passive = false;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_running{false};
    std::atomic<qint64> m_progressDone{0};
    std::atomic<qint64> m_progressTotal{0};
    static int reportProgress(void *self, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                              curl_off_t uploaded);
    bool m_downloadTooLarge = false;
    // The commands that set the transfer type just before each transfer.
    curl_slist *m_typeAscii = nullptr;
    curl_slist *m_typeBinary = nullptr;
};
