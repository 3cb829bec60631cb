#include "box/cftp.h"

#include "base/fileaccess.h"
#include "box/objecterror.h"

#include <QByteArrayList>
#include <QFile>
#include <QSaveFile>
#include <QUrl>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/socket.h>

namespace {

const QString NotConnectedText = QStringLiteral("Keine Verbindung zum FTP Server");
const QString NoLocalFileText = QStringLiteral("No local file name");

QString source(const char *operation)
{
    return QLatin1String("cFTP::") + QLatin1String(operation);
}

struct FileTarget
{
    QSaveFile *file;
    qint64 maxBytes = -1; // -1: no limit
    bool tooLarge = false;
    bool noSpace = false;
};

size_t writeToFile(char *data, size_t size, size_t count, void *target)
{
    auto *to = static_cast<FileTarget *>(target);
    const qint64 length = qint64(size * count);
    if (to->maxBytes >= 0 && to->file->pos() + length > to->maxBytes) {
        to->tooLarge = true;
        return 0;
    }
    // Anything short of the whole block makes libcurl stop with a write error.
    errno = 0;
    if (File_write_all(*to->file, data, length))
        return size * count;
    to->noSpace = errno == ENOSPC || errno == EDQUOT;
    return 0;
}

// Keeps the last reply line of the server (libcurl hands each one to the
// header function): its text tells a full disk from other refusals.
size_t keepReply(char *data, size_t size, size_t count, void *target)
{
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (line.size() > 3 && std::isdigit(static_cast<unsigned char>(line[0])))
        *static_cast<QString *>(target) = QString::fromLatin1(line);
    return size * count;
}

struct MemoryTarget
{
    QByteArray *data;
    qint64 maxBytes;
};

size_t writeToMemory(char *data, size_t size, size_t count, void *target)
{
    auto *memory = static_cast<MemoryTarget *>(target);
    const qint64 length = qint64(size * count);
    // One byte beyond the limit is enough to know the file is too long.
    const qint64 room = memory->maxBytes + 1 - memory->data->size();
    memory->data->append(data, qMin(length, qMax<qint64>(room, 0)));
    return memory->data->size() > memory->maxBytes ? 0 : size * count;
}

size_t discard(char *, size_t size, size_t count, void *)
{
    return size * count;
}

size_t readFromFile(char *buffer, size_t size, size_t count, void *file)
{
    const qint64 read = static_cast<QFile *>(file)->read(buffer, qint64(size * count));
    return read < 0 ? size_t(CURL_READFUNC_ABORT) : size_t(read);
}

// "/a b/c" -> "%2Fa%20b/c": each segment escaped, and a leading slash kept as
// a slash inside the first segment, so that libcurl changes to the server's
// absolute directory instead of one below the login directory.
QByteArray encodedPath(const QString &path)
{
    QByteArray raw = path.toLocal8Bit();
    QByteArray encoded;
    if (raw.startsWith('/')) {
        encoded = "%2F";
        raw.remove(0, 1);
    }
    QByteArrayList segments = raw.split('/');
    for (QByteArray &segment : segments)
        segment = segment.toPercentEncoding();
    return encoded + segments.join('/');
}

QString describe(const CurlFunctions &lib, CURLcode result, long responseCode)
{
    // The error buffer of libcurl names the wrong cause in active mode; the
    // code and the server's reply do not.
    QString text = QString::fromLatin1(lib.easy_strerror(result));
    if (responseCode > 0)
        text += QStringLiteral(" (server reply %1)").arg(responseCode);
    return text;
}

// Failures that say the reused control connection had died meanwhile, not
// that the server refused the request.
bool connectionLost(CURLcode result, long responseCode)
{
    if (responseCode == 421)
        return true;
    switch (result) {
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
        return true;
    default:
        return false;
    }
}

} // namespace

cFTP::cFTP(const QString &curlLibraryFile)
    : m_curlLibraryFile(curlLibraryFile)
{
}

cFTP::~cFTP()
{
    if (!m_lib)
        return;
    closeHandle();
    m_lib->slist_free_all(m_typeAscii);
    m_lib->slist_free_all(m_typeBinary);
    m_lib->global_cleanup();
}

void cFTP::checkNotConnected(const char *operation) const
{
    if (m_connected)
        throw ObjectError(2007, source(operation),
                          QStringLiteral("Diese Eigenschaft kann nicht geändert werden während eine "
                                         "Verbindung zum FTP Server besteht"));
}

void cFTP::setHost(const QString &sHostName)
{
    checkNotConnected("Host_Let");
    m_host = sHostName;
}

void cFTP::setUser(const QString &sUserName)
{
    checkNotConnected("User_Let");
    m_user = sUserName;
}

void cFTP::setPassword(const QString &sPassword)
{
    checkNotConnected("Password_Let");
    m_password = sPassword;
}

void cFTP::setDirectory(const QString &sDirectory)
{
    if (!m_connected)
        return;
    try {
        RemoteChDir(sDirectory);
        m_directory = sDirectory;
    } catch (const ObjectError &) {
        // The caller only sees that the value did not change.
    }
}

void cFTP::setTimeouts(const Timeouts &timeouts)
{
    m_timeouts = timeouts;
    if (m_curl)
        applyTimeouts();
}

bool cFTP::Connect(const QString &sHostName, const QString &sUserName, const QString &sPassword)
{
    if (m_connected)
        throw ObjectError(2007, source("Connect"),
                          QStringLiteral("Es besteht bereits eine Verbindung zum FTP Server ") + m_host);
    if (!sHostName.isEmpty())
        m_host = sHostName;
    if (!sUserName.isEmpty())
        m_user = sUserName;
    if (!sPassword.isEmpty())
        m_password = sPassword;
    if (m_host.isEmpty())
        return false;

    QUrl base;
    base.setScheme(QStringLiteral("ftp"));
    base.setHost(m_host);
    base.setPort(m_port);
    if (!base.isValid() || base.host().isEmpty()) {
        m_errorString = QStringLiteral("Invalid host name: %1").arg(m_host);
        return false;
    }
    if (!m_curl && !openHandle())
        return false;
    m_baseUrl = base.toEncoded();
    m_remoteDirectory.clear();

    // Without a user libcurl logs in anonymously, as WinINet did.
    const QByteArray user = m_user.toLocal8Bit();
    const QByteArray password = m_password.toLocal8Bit();
    m_lib->easy_setopt(m_curl, CURLOPT_USERNAME, m_user.isEmpty() ? nullptr : user.constData());
    m_lib->easy_setopt(m_curl, CURLOPT_PASSWORD, m_user.isEmpty() ? nullptr : password.constData());

    // Logging in on the root: the connection stays in the handle's cache and
    // every later request of this object reuses it.
    m_progressDone = 0;
    m_progressTotal = 0;
    prepareRequest(QString(), true, false, Binary);
    m_connected = perform([] { return true; });
    if (!m_connected)
        closeHandle(); // nothing half-open may survive a failed login
    return m_connected;
}

bool cFTP::Disconnect()
{
    // Dropping the handle is libcurl's only way to close a cached
    // connection; it says QUIT first. The next Connect makes a new handle.
    if (m_connected) {
        closeHandle();
        m_connected = false;
    }
    m_host.clear();
    m_user.clear();
    m_password.clear();
    m_directory.clear();
    m_remoteDirectory.clear();
    return false;
}

bool cFTP::GetFile(const QString &ServerFileAndPath, const QString &DestinationFileAndPath,
                   int TransferType, qint64 maxBytes)
{
    m_downloadTooLarge = false;
    if (!m_connected)
        throw ObjectError(2005, source("GetFile"), NotConnectedText);

    // Written beside the target and renamed over it only on success, so a
    // broken download never destroys the file that was there.
    if (DestinationFileAndPath.isEmpty()) {
        m_errorString = NoLocalFileText;
        return false;
    }
    std::unique_ptr<QSaveFile> file;
    FileTarget target{nullptr, maxBytes};
    prepareRequest(ServerFileAndPath, false, false, TransferType);
    m_lib->easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, writeToFile);
    const bool done = perform([&] {
        file = std::make_unique<QSaveFile>(DestinationFileAndPath); // a retry starts empty
        target.file = file.get();
        if (!file->open(QIODevice::WriteOnly)) {
            m_errorString = file->errorString();
            return false;
        }
        m_lib->easy_setopt(m_curl, CURLOPT_WRITEDATA, &target);
        return true;
    });
    m_lib->easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, discard);
    m_lib->easy_setopt(m_curl, CURLOPT_WRITEDATA, nullptr);
    m_localNoSpace = target.noSpace;
    if (!done) {
        m_downloadTooLarge = target.tooLarge;
        if (target.tooLarge)
            m_errorString = QStringLiteral("the server sent more than %1 bytes").arg(maxBytes);
        else if (file && file->error() != QFileDevice::NoError)
            m_errorString = file->errorString();
        if (file)
            file->cancelWriting();
        return false;
    }
    // commit() in Qt 6.4 misses a failed write of the buffered tail (a disk
    // that fills up with the last block, a file-size limit): flush first.
    errno = 0;
    if (!File_flush(*file)) {
        m_localNoSpace = errno == ENOSPC || errno == EDQUOT;
        m_errorString = file->errorString();
        file->cancelWriting();
        return false;
    }
    if (!file->commit()) {
        m_localNoSpace = errno == ENOSPC || errno == EDQUOT;
        m_errorString = file->errorString();
        return false;
    }
    return true;
}

bool cFTP::GetData(const QString &ServerFileAndPath, QByteArray &data, int TransferType, qint64 maxBytes)
{
    if (!m_connected)
        throw ObjectError(2005, source("GetData"), NotConnectedText);

    MemoryTarget target{&data, maxBytes};
    prepareRequest(ServerFileAndPath, false, false, TransferType);
    m_lib->easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, writeToMemory);
    m_lib->easy_setopt(m_curl, CURLOPT_WRITEDATA, &target);
    const bool done = perform([&] {
        data.clear(); // a retry starts empty
        return true;
    });
    m_lib->easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, discard);
    m_lib->easy_setopt(m_curl, CURLOPT_WRITEDATA, nullptr);
    return done && data.size() <= maxBytes;
}

bool cFTP::PutFile(const QString &LocalFileAndPath, const QString &ServerFileAndPath, int TransferType)
{
    if (!m_connected)
        throw ObjectError(2005, source("PutFile"), NotConnectedText);

    if (LocalFileAndPath.isEmpty()) { // an upload with nothing loaded
        m_errorString = NoLocalFileText;
        return false;
    }
    QFile file(LocalFileAndPath);
    prepareRequest(ServerFileAndPath, false, true, TransferType);
    m_lib->easy_setopt(m_curl, CURLOPT_READFUNCTION, readFromFile);
    m_lib->easy_setopt(m_curl, CURLOPT_READDATA, &file);
    const bool done = perform([&] {
        if (!file.isOpen() && !file.open(QIODevice::ReadOnly)) {
            m_errorString = file.errorString();
            return false;
        }
        file.seek(0);
        m_lib->easy_setopt(m_curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
        return true;
    });
    m_lib->easy_setopt(m_curl, CURLOPT_READDATA, nullptr);
    return done;
}

bool cFTP::RenameFile(const QString &ServerFileAndPath, const QString &NewName)
{
    if (!m_connected)
        throw ObjectError(2005, source("RenameFile"), NotConnectedText);
    const QString name = ServerFileAndPath.mid(ServerFileAndPath.lastIndexOf(u'/') + 1);
    return commandsInFolder(ServerFileAndPath, {QStringLiteral("RNFR ") + name, QStringLiteral("RNTO ") + NewName});
}

bool cFTP::DeleteFile(const QString &ServerFileAndPath)
{
    if (!m_connected)
        throw ObjectError(2005, source("DeleteFile"), NotConnectedText);
    const QString name = ServerFileAndPath.mid(ServerFileAndPath.lastIndexOf(u'/') + 1);
    return commandsInFolder(ServerFileAndPath, {QStringLiteral("DELE ") + name});
}

// Changes into the file's folder as a transfer would and sends the commands
// there, so that they name the file without a path that the server might
// read differently.
bool cFTP::commandsInFolder(const QString &ServerFileAndPath, const QStringList &commands)
{
    const QString folder = ServerFileAndPath.left(ServerFileAndPath.lastIndexOf(u'/') + 1);
    curl_slist *list = nullptr;
    for (const QString &command : commands) {
        const QByteArray line = command.toLocal8Bit();
        if (line.contains('\r') || line.contains('\n')) {
            m_lib->slist_free_all(list);
            m_errorString = QStringLiteral("Invalid file name: %1").arg(command);
            return false;
        }
        list = m_lib->slist_append(list, line.constData());
    }
    prepareRequest(folder, true, false, Binary);
    m_lib->easy_setopt(m_curl, CURLOPT_POSTQUOTE, list);
    const bool done = perform([] { return true; });
    m_lib->easy_setopt(m_curl, CURLOPT_POSTQUOTE, nullptr);
    m_lib->slist_free_all(list);
    return done;
}

void cFTP::restoreFailure(const Failure &failure)
{
    m_lastResult = failure.result;
    m_lastReply = failure.reply;
    m_errorString = failure.text;
    m_lastReplyText = failure.replyText;
    m_localNoSpace = failure.localNoSpace;
}

void cFTP::setPassiveMode(bool passive)
{
    m_passive = passive;
    if (m_curl)
        m_lib->easy_setopt(m_curl, CURLOPT_FTPPORT, passive ? nullptr : "-");
}

void cFTP::RemoteChDir(const QString &sDirectory)
{
    QString directory = sDirectory;
    directory.replace(u'\\', u'/');
    if (!m_connected)
        throw ObjectError(2005, source("RemoteChDir"), NotConnectedText);
    if (directory.isEmpty())
        return;

    // A directory request with no body: libcurl sends CWD and nothing else.
    // Going through the URL, unlike a quoted CWD, keeps the connection when
    // the server refuses.
    prepareRequest(directory, true, false, Binary);
    if (!perform([] { return true; }))
        throw ObjectError(2002, source("ChangeDirectory"),
                          QStringLiteral("Es kann nicht in das Directory %s gewechselt werden. Entweder es "
                                         "existiert nicht oder ist geschützt")
                              .replace(QLatin1String("%s"), directory));
    m_remoteDirectory = resolve(directory);
}

// Done once per object, at its first Connect; libcurl counts the global
// set-ups and undoes them with the last cleanup.
bool cFTP::loadLibrary()
{
    if (m_lib)
        return true;
    QString reason;
    const CurlFunctions *lib = Curl_functions(m_curlLibraryFile, &reason);
    if (!lib) {
        m_errorString = reason;
        return false;
    }
    if (lib->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        m_errorString = QStringLiteral("libcurl could not be set up");
        return false;
    }
    m_lib = lib;
    m_typeAscii = m_lib->slist_append(nullptr, "TYPE A");
    m_typeBinary = m_lib->slist_append(nullptr, "TYPE I");
    return true;
}

bool cFTP::openHandle()
{
    if (!loadLibrary())
        return false;
    m_curl = m_lib->easy_init();
    if (!m_curl) {
        m_errorString = QStringLiteral("libcurl could not be set up");
        return false;
    }
    m_lib->easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    m_lib->easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "ftp");
    m_lib->easy_setopt(m_curl, CURLOPT_REDIR_PROTOCOLS_STR, "ftp");
    // Straight to the server, whatever ftp_proxy says.
    m_lib->easy_setopt(m_curl, CURLOPT_PROXY, "");
    // Active mode with the plain PORT command, on the control connection's
    // own address; passive mode with the plain PASV command.
    m_lib->easy_setopt(m_curl, CURLOPT_FTPPORT, m_passive ? nullptr : "-");
    m_lib->easy_setopt(m_curl, CURLOPT_FTP_USE_EPRT, 0L);
    m_lib->easy_setopt(m_curl, CURLOPT_FTP_USE_EPSV, 0L);
    m_lib->easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
    m_lib->easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &cFTP::reportProgress);
    m_lib->easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);
    m_lib->easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, keepReply);
    m_lib->easy_setopt(m_curl, CURLOPT_HEADERDATA, &m_lastReplyText);
    m_lib->easy_setopt(m_curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    m_lib->easy_setopt(m_curl, CURLOPT_MAXCONNECTS, 1L);
    m_lib->easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    applyTimeouts();
    return true;
}

void cFTP::closeHandle()
{
    if (m_curl) {
        // Dropping the handle says QUIT and waits for the answer as long as
        // any answer (libcurl takes the timeout from the last transfer): a
        // server that has stopped answering gets quitSeconds, then the
        // connection is shut.
        curl_socket_t control = CURL_SOCKET_BAD;
        m_lib->easy_getinfo(m_curl, CURLINFO_ACTIVESOCKET, &control);
        std::mutex mutex;
        std::condition_variable closed;
        bool done = false;
        std::thread watchdog;
        if (control != CURL_SOCKET_BAD) {
            watchdog = std::thread([&] {
                std::unique_lock<std::mutex> lock(mutex);
                if (!closed.wait_for(lock, std::chrono::seconds(m_timeouts.quitSeconds), [&] { return done; }))
                    ::shutdown(control, SHUT_RDWR);
            });
        }
        m_lib->easy_cleanup(m_curl);
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        closed.notify_one();
        if (watchdog.joinable())
            watchdog.join();
    }
    m_curl = nullptr;
}

void cFTP::applyTimeouts()
{
    m_lib->easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, m_timeouts.connectSeconds);
    m_lib->easy_setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, m_timeouts.responseSeconds);
    m_lib->easy_setopt(m_curl, CURLOPT_ACCEPTTIMEOUT_MS, m_timeouts.acceptSeconds * 1000L);
    m_lib->easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, m_timeouts.lowSpeedSeconds);
}

// libcurl starts every request from the login directory; a relative path
// must still mean "below the directory the Directory property went to".
QString cFTP::resolve(const QString &remotePath) const
{
    if (m_remoteDirectory.isEmpty() || remotePath.startsWith(u'/'))
        return remotePath;
    if (m_remoteDirectory.endsWith(u'/'))
        return m_remoteDirectory + remotePath;
    return m_remoteDirectory + u'/' + remotePath;
}

void cFTP::prepareRequest(const QString &remotePath, bool directory, bool upload, int transferType)
{
    QByteArray path = encodedPath(resolve(remotePath));
    if (directory && !path.isEmpty() && !path.endsWith('/'))
        path += '/';
    const QByteArray url = m_baseUrl + '/' + path;
    m_lib->easy_setopt(m_curl, CURLOPT_URL, url.constData());
    // These stay set from one request to the next unless set every time.
    m_lib->easy_setopt(m_curl, CURLOPT_UPLOAD, upload ? 1L : 0L);
    m_lib->easy_setopt(m_curl, CURLOPT_NOBODY, directory ? 1L : 0L);
    m_lib->easy_setopt(m_curl, CURLOPT_QUOTE, nullptr);
    // libcurl's own text mode would turn line ends around on this side as
    // well; the type is the server's business only. libcurl always asks for
    // TYPE I, and the command sent right after it names the type wanted.
    // Sent for binary too: libcurl does not see the TYPE A and would take
    // the server to be still in binary on the next request.
    const bool ascii = (transferType & 3) == Ascii;
    m_lib->easy_setopt(m_curl, CURLOPT_TRANSFERTEXT, 0L);
    m_lib->easy_setopt(m_curl, CURLOPT_PREQUOTE, directory ? nullptr : (ascii ? m_typeAscii : m_typeBinary));
    // A size the server gives for the binary file says nothing about what
    // an ASCII transfer delivers.
    m_lib->easy_setopt(m_curl, CURLOPT_IGNORE_CONTENT_LENGTH, ascii ? 1L : 0L);
    // Whatever a request without a target file receives goes nowhere.
    m_lib->easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, discard);
    m_lib->easy_setopt(m_curl, CURLOPT_WRITEDATA, nullptr);
}

// Runs the prepared request. One that failed because the connection it
// reused had died (an idle connection the server closed) is sent once more;
// libcurl then connects and logs in afresh.
// libcurl calls this about once a second even while nothing moves, and
// after every block: often enough for a Cancel to end the call in time.
int cFTP::reportProgress(void *self, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                         curl_off_t uploaded)
{
    auto *ftp = static_cast<cFTP *>(self);
    const bool upload = uploadTotal > 0 || uploaded > 0;
    // A call that moves no data (a rename, a size query) keeps the figure of
    // the last one that did: the message after an upload is not shown
    // beside "0 Bytes".
    if (upload || downloadTotal > 0 || downloaded > 0) {
        ftp->m_progressDone = upload ? uploaded : downloaded;
        ftp->m_progressTotal = upload ? uploadTotal : downloadTotal;
    }
    return ftp->m_cancel ? 1 : 0;
}

bool cFTP::perform(const std::function<bool()> &beforeAttempt)
{
    if (m_cancel) {
        m_lastResult = CURLE_ABORTED_BY_CALLBACK;
        m_lastReply = 0;
        m_errorString = QString::fromLatin1(m_lib->easy_strerror(CURLE_ABORTED_BY_CALLBACK));
        return false;
    }
    m_running = true;
    const bool done = performAttempts(beforeAttempt);
    m_running = false;
    return done;
}

bool cFTP::performAttempts(const std::function<bool()> &beforeAttempt)
{
    for (int attempt = 1;; ++attempt) {
        m_lastResult = CURLE_OK;
        m_lastReply = 0;
        m_lastReplyText.clear();
        m_localNoSpace = false;
        if (!beforeAttempt())
            return false;
        const CURLcode result = m_lib->easy_perform(m_curl);
        long responseCode = 0;
        m_lib->easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &responseCode);
        m_lastResult = result;
        m_lastReply = result == CURLE_OK ? 0 : responseCode;
        if (result == CURLE_OK) {
            m_errorString.clear();
            return true;
        }
        long connects = 0;
        m_lib->easy_getinfo(m_curl, CURLINFO_NUM_CONNECTS, &connects);
        m_errorString = describe(*m_lib, result, responseCode);
        if (attempt > 1 || connects > 0 || !connectionLost(result, responseCode))
            return false;
    }
}
