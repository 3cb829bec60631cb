#pragma once

#include "box/ftpclient.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The library of Debian's libcurl4 package.
inline const QString CurlLibraryFile = QStringLiteral("libcurl.so.4");

// The FTP client on libcurl. libcurl is opened at run time, by the first
// connect, and never linked: it would load itself and the two dozen
// libraries it brings (TLS, Kerberos, LDAP, SSH, ...) at every start of
// the window, for a client that most runs never use.
class CurlFtpClient : public FtpClient
{
public:
    // FTP's transfer types: what the server is asked for (TYPE A or I);
    // the bytes move unchanged either way.
    enum class TransferType { Ascii, Binary };

    // Touches no network and loads nothing. When curlLibraryFile cannot be
    // opened and set up, connect gives false and errorString() says why.
    explicit CurlFtpClient(const QString &curlLibraryFile = CurlLibraryFile);
    ~CurlFtpClient() override;

    bool connect(const QString &host, const QString &user, const QString &password,
                 DataConnections dataConnections = DataConnections::BoxOpens) override;
    bool disconnect() override;
    bool isConnected() const override { return m_connected; }
    QString host() const override { return m_host; }
    QString directory() const override { return m_directory; }
    void setDirectory(const QString &directory) override;

    bool getFile(const QString &remote, const QString &local, qint64 maxBytes = -1) override;
    bool getData(const QString &remote, QByteArray &data, qint64 maxBytes) override;
    bool putFile(const QString &local, const QString &remote) override;
    bool rename(const QString &remote, const QString &newName) override;
    bool remove(const QString &remote) override;

    int port() const override { return m_port; }
    void setPort(int port) override { m_port = port; }
    Timeouts timeouts() const override { return m_timeouts; }
    void setTimeouts(const Timeouts &timeouts) override;

    void cancel() override { m_cancel = true; }
    void clearCancel() override { m_cancel = false; }
    bool cancelled() const override { return m_cancel; }
    Progress progress() const override { return {m_progressDone, m_progressTotal, m_running}; }

    Failure failure() const override;
    void restoreFailure(const Failure &failure) override;

    // The login data that connect fills in for empty arguments; setting them
    // while connected raises an ObjectError.
    void setHost(const QString &host);
    QString user() const { return m_user; }
    void setUser(const QString &user);
    QString password() const { return m_password; }
    void setPassword(const QString &password);
    // The type asked for by every later transfer; Binary at first.
    TransferType transferType() const { return m_transferType; }
    void setTransferType(TransferType type) { m_transferType = type; }
    // Passive mode (PASV) stands for DataConnections::PcOpens, active mode
    // (PORT) for BoxOpens; the one of the last connect.
    bool passiveMode() const { return m_passive; }
    // The server's last reply line ("426 No space left on device."), for
    // diagnostics.
    QString lastReplyText() const { return m_lastReplyText; }

private:
    // libcurl's side: its functions, the handle and the last result.
    struct Curl;

    void RemoteChDir(const QString &directory);
    FailureCause classify() const;
    void beginCall();

    void checkNotConnected(const char *operation) const;
    bool loadLibrary();
    bool openHandle();
    void closeHandle();
    void applyTimeouts();
    template <typename Value>
    void setOption(int option, Value value);
    QString resolve(const QString &remotePath) const;
    void prepareRequest(const QString &remotePath, bool directory, bool upload, TransferType type);
    bool perform(const std::function<bool()> &beforeAttempt);
    bool performAttempts(const std::function<bool()> &beforeAttempt);
    bool commandsInFolder(const QString &remote, const QStringList &commands);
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
    QByteArray m_baseUrl; // "ftp://host:port", fixed by connect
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
    bool m_commandCall = false; // the last call was a rename or a removal
    std::optional<Failure> m_restored;
    TransferType m_transferType = TransferType::Binary;
    TransferType m_requestType = TransferType::Binary; // of the request prepared last
    // The size the running download's 150 or 125 reply announced; -1: none.
    std::atomic<qint64> m_announcedBytes{-1};
    // The running attempt's start, for its deadline; set when it outran it.
    std::chrono::steady_clock::time_point m_attemptStart;
    bool m_pastDeadline = false;
    bool m_dataStarted = false; // the server opened the attempt's data transfer (150/125)
    bool m_notFtp = false;      // the peer answered with something no FTP server says
};
