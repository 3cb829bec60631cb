#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class ObjectError;

// Why a client's last call failed, as far as it can tell.
enum class FailureCause {
    None, LoginRefused, NoAnswer, StoppedAnswering, ActiveRefused, PassiveFailed, BoxDiskFull,
    FileMissing, FolderMissing, LocalDiskFull, Cancelled, TooSlow,
    TooLarge,       // a download sent more than the caller allowed
    CommandRefused, // the box answered a rename or a removal, and said no
    Other
};

// Who opens the connections that carry the files of a session.
enum class DataConnections {
    // The box connects back to the PC for each file: what the box expects.
    BoxOpens,
    // The PC opens them as well, for a PC whose firewall refuses incoming
    // connections.
    PcOpens
};

// The one client through which the program moves files to and from the
// box, as the transfers and the command line see it; box/curlftpclient.h is
// the one implementation, and tests/box/ftpclient_contract_test.cpp what
// any other must pass.
//
// It holds at most one connection: what connect opens stays open for every
// call until disconnect. Network failures (server unreachable, login
// refused, file missing, transfer broken) come back as false, with the
// cause and a text in failure(); only misuse raises an ObjectError
// (box/objecterror.h): a call that needs a connection without one, or a
// second connect.
class FtpClient
{
public:
    // How long to wait before a call gives up; a frozen box would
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
        long dataConnectionSeconds = 10; // for the box to open a file's connection
        long lowSpeedSeconds = 20;       // below 1 byte/s for this long
        long quitSeconds = 2;            // the goodbye of disconnect, also after a failure
        long deadlineFloorSeconds = 60;
        long deadlineBytesPerSecond = 2048;
    };

    // The bytes so far and in all (0: not known) of the running call, or of
    // the session's last call that moved data. running is false between
    // calls.
    struct Progress
    {
        qint64 done = 0;
        qint64 total = 0;
        bool running = false;
    };

    // Why the last call failed; cause None and no text after success.
    struct Failure
    {
        FailureCause cause = FailureCause::None;
        QString text; // for diagnostics, in the client's own words
    };

    FtpClient() = default;
    virtual ~FtpClient() = default;
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    // Empty arguments keep the stored values. False when there is no host,
    // the box cannot be reached or refuses the login.
    virtual bool connect(const QString &host, const QString &user, const QString &password,
                         DataConnections dataConnections = DataConnections::BoxOpens) = 0;
    // Closes the connection and forgets the login data; always false.
    virtual bool disconnect() = 0;
    virtual bool isConnected() const = 0;
    virtual QString host() const = 0;
    // Setting it while connected changes the box's working folder ("\"
    // counts as "/") and keeps the value only if the box agreed; every
    // failure is swallowed. Without a connection it does nothing.
    virtual QString directory() const = 0;
    virtual void setDirectory(const QString &directory) = 0;

    // Remote paths are used as given: "/x/y" is absolute on the box, "y"
    // relative to the current directory. Every byte moves unchanged.
    // The local file is replaced only once the download has succeeded. More
    // than maxBytes (-1: no limit) stops the download as TooLarge; the local
    // file stays as it was.
    virtual bool getFile(const QString &remote, const QString &local, qint64 maxBytes = -1) = 0;
    // The same into memory. More than maxBytes stops it as TooLarge; data
    // then holds the first maxBytes + 1 bytes at most.
    virtual bool getData(const QString &remote, QByteArray &data, qint64 maxBytes) = 0;
    // Whether an existing remote file is replaced is up to the box.
    virtual bool putFile(const QString &local, const QString &remote) = 0;
    // Renames a file within its folder; newName is a bare name. Whether an
    // existing file of that name is replaced is up to the box.
    virtual bool rename(const QString &remote, const QString &newName) = 0;
    virtual bool remove(const QString &remote) = 0;

    // Takes effect at the next connect.
    virtual int port() const = 0;
    virtual void setPort(int port) = 0;
    virtual Timeouts timeouts() const = 0;
    virtual void setTimeouts(const Timeouts &timeouts) = 0;

    // Ends the running call within a second (it fails as Cancelled), and
    // every later one until clearCancel. Safe from any thread, as is
    // progress().
    virtual void cancel() = 0;
    virtual void clearCancel() = 0;
    virtual bool cancelled() const = 0;
    virtual Progress progress() const = 0;

    virtual Failure failure() const = 0;
    // Puts a failure back after a clean-up call whose own result does not
    // matter; the next call replaces it.
    virtual void restoreFailure(const Failure &failure) = 0;
    FailureCause failureCause() const { return failure().cause; }
    QString errorString() const { return failure().text; }

protected:
    // The misuse errors, the same from every client; operation names the
    // call by the word the errors have always carried ("GetFile" for
    // getFile, "Host_Let" for setting the host).
    static ObjectError notConnected(const char *operation);
    static ObjectError alreadyConnected(const QString &host);
    static ObjectError changeWhileConnected(const char *operation);
    static ObjectError directoryRefused(const QString &directory);
};

// The client the program talks to the box with: the one place that picks
// the library.
std::unique_ptr<FtpClient> createFtpClient();
