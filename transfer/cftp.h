#pragma once

#include <QByteArray>
#include <QString>

#include "transfer/curllibrary.h"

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

    // Takes effect at the next Connect.
    int port() const { return m_port; }
    void setPort(int port) { m_port = port; }
    Timeouts timeouts() const { return m_timeouts; }
    void setTimeouts(const Timeouts &timeouts);

    // Why the last network call failed, for diagnostics; empty after success.
    QString errorString() const { return m_errorString; }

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
    bool m_downloadTooLarge = false;
    // The commands that set the transfer type just before each transfer.
    curl_slist *m_typeAscii = nullptr;
    curl_slist *m_typeBinary = nullptr;
};
