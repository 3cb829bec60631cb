#pragma once

#include "box/ftpclient.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

// The library of Debian's libcurl4 package.
inline const QString CurlLibraryFile = QStringLiteral("libcurl.so.4");

// The FTP client on libcurl. libcurl is opened at run time, by the first
// Connect, and never linked: it would load itself and the two dozen
// libraries it brings (TLS, Kerberos, LDAP, SSH, ...) at every start of
// the window, for a client that most runs never use.
class CurlFtpClient : public FtpClient
{
public:
    // Touches no network and loads nothing. When curlLibraryFile cannot be
    // opened and set up, Connect gives false and errorString() says why.
    explicit CurlFtpClient(const QString &curlLibraryFile = CurlLibraryFile);
    ~CurlFtpClient() override;

    QString Host() const override { return m_host; }
    void setHost(const QString &sHostName);
    QString User() const { return m_user; }
    void setUser(const QString &sUserName);
    QString Password() const { return m_password; }
    void setPassword(const QString &sPassword);
    QString Directory() const override { return m_directory; }
    void setDirectory(const QString &sDirectory) override;
    bool Connected() const override { return m_connected; }

    bool Connect(const QString &sHostName, const QString &sUserName, const QString &sPassword) override;
    bool Disconnect() override;
    bool GetFile(const QString &ServerFileAndPath, const QString &DestinationFileAndPath, int TransferType,
                 qint64 maxBytes = -1) override;
    bool downloadTooLarge() const override { return m_downloadTooLarge; }
    bool PutFile(const QString &LocalFileAndPath, const QString &ServerFileAndPath, int TransferType) override;
    bool GetData(const QString &ServerFileAndPath, QByteArray &data, int TransferType, qint64 maxBytes) override;
    bool RenameFile(const QString &ServerFileAndPath, const QString &NewName) override;
    bool DeleteFile(const QString &ServerFileAndPath) override;

    int port() const override { return m_port; }
    void setPort(int port) override { m_port = port; }
    Timeouts timeouts() const override { return m_timeouts; }
    void setTimeouts(const Timeouts &timeouts) override;
    bool passiveMode() const override { return m_passive; }
    void setPassiveMode(bool passive) override;

    void cancel() override { m_cancel = true; }
    void clearCancel() override { m_cancel = false; }
    bool cancelled() const override { return m_cancel; }
    Progress progress() const override { return {m_progressDone, m_progressTotal, m_running}; }

    QString errorString() const override { return m_errorString; }
    FailureCause failureCause() const override;
    long lastReply() const override { return m_lastReply; }
    bool commandRefused() const override;
    Failure lastFailure() const override;
    void restoreFailure(const Failure &failure) override;
    // The server's last reply line ("426 No space left on device."), and
    // whether the local disk ran full during the last download.
    QString lastReplyText() const { return m_lastReplyText; }
    bool localNoSpace() const { return m_localNoSpace; }

private:
    // libcurl's side: its functions, the handle and the last result.
    struct Curl;

    void RemoteChDir(const QString &sDirectory);

    void checkNotConnected(const char *operation) const;
    bool loadLibrary();
    bool openHandle();
    void closeHandle();
    void applyTimeouts();
    template <typename Value>
    void setOption(int option, Value value);
    QString resolve(const QString &remotePath) const;
    void prepareRequest(const QString &remotePath, bool directory, bool upload, int transferType);
    bool perform(const std::function<bool()> &beforeAttempt);
    bool performAttempts(const std::function<bool()> &beforeAttempt);
    bool commandsInFolder(const QString &ServerFileAndPath, const QStringList &commands);
    bool shortOfAnnounced(qint64 received);

    QString m_curlLibraryFile;
    std::unique_ptr<Curl> m_curl;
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
    long m_lastReply = 0;
    QString m_lastReplyText;
    bool m_localNoSpace = false;
    bool m_passive = false;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_running{false};
    std::atomic<qint64> m_progressDone{0};
    std::atomic<qint64> m_progressTotal{0};
    bool m_downloadTooLarge = false;
    int m_transferType = Binary; // of the request prepared last
    // The size the running download's 150 or 125 reply announced; -1: none.
    std::atomic<qint64> m_announcedBytes{-1};
    // The running attempt's start, for its deadline; set when it outran it.
    std::chrono::steady_clock::time_point m_attemptStart;
    bool m_pastDeadline = false;
    bool m_dataStarted = false; // the server opened the attempt's data transfer (150/125)
    bool m_notFtp = false;      // the peer answered with something no FTP server says
};
