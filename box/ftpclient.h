#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class ObjectError;

// Why a client's last call failed, as far as it can tell.
enum class FailureCause {
    None, LoginRefused, NoAnswer, StoppedAnswering, ActiveRefused, PassiveFailed, BoxDiskFull,
    FileMissing, FolderMissing, LocalDiskFull, Cancelled, TooSlow, Other
};

// The one FTP client through which the program talks to the box, as the
// transfers and the command line see it; box/curlftpclient.h is the one
// implementation.
//
// It holds at most one connection: the control connection opened by Connect
// stays open for every transfer until Disconnect. Network failures (server
// unreachable, login refused, file missing, transfer broken) come back as
// false; only misuse raises an ObjectError (box/objecterror.h): a call that
// needs a connection without one, a second Connect, or changing the login
// while connected. Active mode (PORT), default port 21, the transfer type
// chosen per call.
class FtpClient
{
public:
    enum TransferTypes { Ascii = 1, Binary = 2 };

    // How long to wait before a call gives up; a frozen server would
    // otherwise hang the caller for ever. A whole transfer may take
    // deadlineFloorSeconds, and a second more for every
    // deadlineBytesPerSecond bytes of its size (of what has come so far,
    // where the size is not known): large files still get through a slow
    // line, a box that trickles a few bytes a second does not hold the
    // caller for minutes.
    struct Timeouts
    {
        long connectSeconds = 10;
        long responseSeconds = 15;
        long acceptSeconds = 10;   // the server's data connection in active mode
        long lowSpeedSeconds = 20; // below 1 byte/s for this long
        long quitSeconds = 2;      // the closing QUIT, also after a failure
        long deadlineFloorSeconds = 60;
        long deadlineBytesPerSecond = 2048;
    };

    FtpClient() = default;
    virtual ~FtpClient() = default;
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    virtual QString Host() const = 0;
    // Setting it while connected changes the server's working directory
    // ("\" counts as "/") and keeps the value only if the server agreed;
    // every failure is swallowed. Without a connection it does nothing.
    virtual QString Directory() const = 0;
    virtual void setDirectory(const QString &sDirectory) = 0;
    virtual bool Connected() const = 0;

    // Empty arguments keep the stored values. False when there is no host,
    // the server cannot be reached or refuses the login.
    virtual bool Connect(const QString &sHostName, const QString &sUserName, const QString &sPassword) = 0;
    // Closes the connection and forgets the login data; always false.
    virtual bool Disconnect() = 0;
    // Remote paths are used as given: "/x/y" is absolute on the server,
    // "y" relative to the current directory. The local file is replaced only
    // once the download has succeeded. Ascii only asks the server for TYPE A;
    // the bytes are moved as they come, whatever the server makes of them.
    // More than maxBytes (-1: no limit) stops the download with false and
    // downloadTooLarge() true; the local file stays as it was.
    virtual bool GetFile(const QString &ServerFileAndPath, const QString &DestinationFileAndPath,
                         int TransferType, qint64 maxBytes = -1) = 0;
    // True when the last GetFile or GetData stopped at its limit.
    virtual bool downloadTooLarge() const = 0;
    virtual bool PutFile(const QString &LocalFileAndPath, const QString &ServerFileAndPath, int TransferType) = 0;
    // Downloads a remote file into memory, under the same timeouts as
    // GetFile. More than maxBytes stops the transfer with false; data then
    // holds the first maxBytes + 1 bytes at most.
    virtual bool GetData(const QString &ServerFileAndPath, QByteArray &data, int TransferType,
                         qint64 maxBytes) = 0;
    // Renames a file within its folder (RNFR/RNTO); NewName is a bare name.
    // Whether an existing file of that name is replaced is up to the server.
    virtual bool RenameFile(const QString &ServerFileAndPath, const QString &NewName) = 0;
    virtual bool DeleteFile(const QString &ServerFileAndPath) = 0;

    // Takes effect at the next Connect.
    virtual int port() const = 0;
    virtual void setPort(int port) = 0;
    virtual Timeouts timeouts() const = 0;
    virtual void setTimeouts(const Timeouts &timeouts) = 0;
    // Passive mode (PASV): the client opens the data connections, for a PC
    // that refuses incoming ones. Off by default, as the box expects.
    virtual bool passiveMode() const = 0;
    virtual void setPassiveMode(bool passive) = 0;

    // Ends the running call within a second (it fails as Cancelled), and
    // every later one until clearCancel. Safe from any thread.
    virtual void cancel() = 0;
    virtual void clearCancel() = 0;
    virtual bool cancelled() const = 0;
    // The bytes so far and in all (0: not known) of the running call, or of
    // the session's last call that moved data; safe from any thread.
    // running is false between calls.
    struct Progress
    {
        qint64 done = 0;
        qint64 total = 0;
        bool running = false;
    };
    virtual Progress progress() const = 0;

    // Why the last network call failed, for diagnostics; empty after success.
    virtual QString errorString() const = 0;
    virtual FailureCause failureCause() const = 0;
    // The server's reply code to the failed call (550: no such file); 0
    // after success or a failure before any reply.
    virtual long lastReply() const = 0;
    // The server answered the last RenameFile or DeleteFile and said no, as
    // opposed to a connection that broke meanwhile.
    virtual bool commandRefused() const = 0;
    // The last failure as a whole, to be put back after a clean-up call whose
    // own result does not matter.
    struct Failure
    {
        int code = 0; // the client library's own code: only the client that gave it reads it
        long reply = 0;
        QString text;
        QString replyText;
        bool localNoSpace = false;
        bool pastDeadline = false;
    };
    virtual Failure lastFailure() const = 0;
    virtual void restoreFailure(const Failure &failure) = 0;

protected:
    // The misuse errors, the same from every client; operation names the
    // call ("GetFile", "Host_Let").
    static ObjectError notConnected(const char *operation);
    static ObjectError alreadyConnected(const QString &host);
    static ObjectError changeWhileConnected(const char *operation);
    static ObjectError directoryRefused(const QString &directory);
};

// The client the program talks to the box with: the one place that picks
// the FTP library.
std::unique_ptr<FtpClient> createFtpClient();
