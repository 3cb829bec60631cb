#pragma once

#include "box/ftpclient.h"
#include "support/processrun.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// A real FTP server on loopback serving a temporary folder, started and
// stopped by the test. It logs every connection ("CONNECT") and every
// command it receives ("CWD sub", "TYPE A", "RETR f.bin").
//
// Pyftpdlib serves one user; by default it listens on 127.0.0.1 and a free
// port. Vsftpd (root only) serves anonymous logins on port 21 of an address
// of its own; it stores and returns bytes unchanged also in ASCII type.
class FtpServer
{
public:
    enum class Kind { Pyftpdlib, Vsftpd };
    // What SIZE answers (pyftpdlib only): the file's size, 550, or 502.
    enum class SizeReply { True, Missing, Refused };
    struct Options
    {
        Kind kind = Kind::Pyftpdlib;
        QString user = QStringLiteral("box");
        QString password = QStringLiteral("dbox2");
        double idleSeconds = 0; // 0: the server's default of 300 s
        QString dropOnce;       // a command on which the server once hangs up; "*RETR": at every RETR
        // Pyftpdlib only: after storing a file of this name ("all": every
        // file) the server flips its first byte, as a faulty box would.
        QString alterStored;
        // Pyftpdlib only: the login's rights in pyftpdlib's letters; without
        // "r" the server takes files but will not send any.
        QString permissions = QStringLiteral("elradfmwMT");
        // Listen on port 21 of an unused 127.x.y.z address, so clients can
        // reach it by address alone. Needs root; vsftpd always does.
        bool ownAddress = false;
        // Pyftpdlib only, faults of a real box and line:
        int bytesPerSecond = 0;        // a throttled data line (0: unthrottled)
        int trickleBytesPerSecond = 0; // a box sending its files one byte at a time, this many a second
        qint64 freeBytes = -1;         // a disk that is full after this many bytes
        QString diskFullReply;         // the server's answer then (default: 452 and the reason)
        bool noRenameOverFile = false; // RNTO onto an existing file refused (550)
        QString breakStoreOf;          // the first store of this name breaks 1000 bytes in (disk full)
        bool refuseActive = false;     // PORT and EPRT refused: a firewall on the PC
        bool refuseDataConnection = false; // RETR answered 425: the data connection did not come up
        // Size claims that do not match the file: a box whose file changes
        // between SIZE and RETR, or whose server miscounts.
        SizeReply sizeReply = SizeReply::True;
        qint64 sizeOffset = 0;               // SIZE answers this many bytes more
        std::optional<qint64> claimOffset;   // RETR's 150 or 125 reply names "(N bytes)", this many more
        QByteArray storeExtra;               // appended to every stored file (Latin-1 text)
    };

    FtpServer();
    explicit FtpServer(const Options &options);
    ~FtpServer();

    bool start();
    void stop();
    // Ends the server at once, as a power cut or crash of the box would.
    void kill();
    QString errorString() const { return m_error; }

    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    QString user() const { return m_options.user; }
    QString password() const { return m_options.password; }
    // The served folder; "/" on the server.
    QString root() const { return m_dir.filePath(QStringLiteral("root")); }
    QString file(const QString &relative) const { return root() + u'/' + relative; }
    // Makes a folder below the root (and its parents) that the server may
    // write into.
    bool makeFolder(const QString &relative) const;
    // Writes a file below the root that the server may also replace.
    bool place(const QString &relative, const QByteArray &bytes) const;

    QStringList log() const;
    int connections() const { return int(log().count(QStringLiteral("CONNECT"))); }

    static bool vsftpdAvailable();
    // An address of 127.0.0.0/8 nothing else uses, picked at random.
    static QString freshLoopbackAddress();

private:
    bool startPyftpdlib();
    bool startVsftpd();
    bool startServer(const QString &program, const QStringList &arguments, const QString &portFile);
    QString faultsJson() const;

    Options m_options;
    QTemporaryDir m_dir;
    std::unique_ptr<testprocess::Running> m_server;
    QString m_host = QStringLiteral("127.0.0.1");
    quint16 m_port = 0;
    QString m_error;
};

// Every wait of a client at seconds: a broken transfer fails fast in the
// tests, where the box's own defaults are longer.
inline FtpClient::Timeouts quickTimeouts(long seconds)
{
    FtpClient::Timeouts timeouts;
    timeouts.connectSeconds = timeouts.responseSeconds = timeouts.dataConnectionSeconds = timeouts.lowSpeedSeconds =
        seconds;
    return timeouts;
}

// A server whose SIZE and RETR replies state other sizes than the file has.
inline FtpServer::Options sizeClaims(FtpServer::SizeReply size, qint64 sizeOffset, std::optional<qint64> claimOffset)
{
    FtpServer::Options options;
    options.sizeReply = size;
    options.sizeOffset = sizeOffset;
    options.claimOffset = claimOffset;
    return options;
}
