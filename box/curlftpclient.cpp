#include "box/curlftpclient.h"

#include "base/dynamiclibrary.h"
#include "base/fileaccess.h"
#include "box/objecterror.h"

#include <QByteArrayList>
#include <QFile>
#include <QMutex>
#include <QSaveFile>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/socket.h>

#include <curl/curl.h>

namespace {

const QString NoLocalFileText = QStringLiteral("No local file name");

// The libcurl functions the client calls.
struct CurlFunctions
{
    CURLcode (*global_init)(long flags) = nullptr;
    void (*global_cleanup)() = nullptr;
    CURL *(*easy_init)() = nullptr;
    void (*easy_cleanup)(CURL *handle) = nullptr;
    CURLcode (*easy_setopt)(CURL *handle, CURLoption option, ...) = nullptr;
    CURLcode (*easy_perform)(CURL *handle) = nullptr;
    CURLcode (*easy_getinfo)(CURL *handle, CURLINFO info, ...) = nullptr;
    const char *(*easy_strerror)(CURLcode code) = nullptr;
    curl_slist *(*slist_append)(curl_slist *list, const char *text) = nullptr;
    void (*slist_free_all)(curl_slist *list) = nullptr;
};

// The functions of the library file, opened once per process; a file that
// cannot be opened or lacks one of the functions gives null and the reason
// in *error, and is tried again on the next call.
const CurlFunctions *curlFunctions(const QString &libraryFile, QString *error)
{
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<CurlFunctions>> opened;
    const QMutexLocker lock(&mutex);
    auto found = opened.find(libraryFile);
    if (found != opened.end())
        return found->second.get();
    auto f = std::make_unique<CurlFunctions>();
    const DynamicLibraryLoad load = openDynamicLibrary(
        {libraryFile},
        {{"curl_global_init", f->global_init}, {"curl_global_cleanup", f->global_cleanup},
         {"curl_easy_init", f->easy_init}, {"curl_easy_cleanup", f->easy_cleanup},
         {"curl_easy_setopt", f->easy_setopt}, {"curl_easy_perform", f->easy_perform},
         {"curl_easy_getinfo", f->easy_getinfo}, {"curl_easy_strerror", f->easy_strerror},
         {"curl_slist_append", f->slist_append}, {"curl_slist_free_all", f->slist_free_all}},
        // libcurl brings two dozen libraries of its own (TLS, Kerberos, LDAP,
        // SSH, ...) and needs nothing of the program's.
        SymbolLookup::LibraryFirst);
    if (load.file.isEmpty()) {
        *error = QStringLiteral("%1 cannot be loaded: %2").arg(libraryFile, load.error);
        return nullptr;
    }
    if (!load.missing.isEmpty()) {
        *error = QStringLiteral("%1 has no function %2: not a usable libcurl").arg(libraryFile, load.missing.first());
        return nullptr;
    }
    return opened.emplace(libraryFile, std::move(f)).first->second.get();
}

struct FileTarget
{
    QSaveFile *file;
    qint64 maxBytes = -1; // -1: no limit
    bool tooLarge = false;
    bool noSpace = false;
    qint64 written = 0;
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
    if (writeAllBytes(*to->file, data, length)) {
        to->written += length;
        return size * count;
    }
    to->noSpace = errno == ENOSPC || errno == EDQUOT;
    return 0;
}

// The byte count a RETR's 150 or 125 reply announces ("... (38 bytes)."),
// or -1.
qint64 announcedBytes(const QByteArray &line)
{
    static const QRegularExpression count(QStringLiteral("\\((\\d{1,18}) bytes\\)"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (!line.startsWith("150") && !line.startsWith("125"))
        return -1;
    const QRegularExpressionMatch m = count.match(QString::fromLatin1(line));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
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

struct CurlFtpClient::Curl
{
    const CurlFunctions *lib = nullptr; // set once the library is loaded and initialised
    CURL *handle = nullptr;
    CURLcode lastResult = CURLE_OK;
    // The commands that set the transfer type just before each transfer.
    curl_slist *typeAscii = nullptr;
    curl_slist *typeBinary = nullptr;
    // libcurl's own words for the last failure; read only where its code
    // alone says too little.
    char errorText[CURL_ERROR_SIZE] = {};

    static int reportProgress(void *client, curl_off_t downloadTotal, curl_off_t downloaded,
                              curl_off_t uploadTotal, curl_off_t uploaded);
    static size_t keepReply(char *data, size_t size, size_t count, void *client);
};

// Keeps the last reply line of the server (libcurl hands each one to the
// header function): its text tells a full disk from other refusals. And the
// size a download's 150 or 125 reply announces, which is only a hint.
size_t CurlFtpClient::Curl::keepReply(char *data, size_t size, size_t count, void *client)
{
    auto *ftp = static_cast<CurlFtpClient *>(client);
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (line.size() > 3 && std::isdigit(static_cast<unsigned char>(line[0]))) {
        ftp->m_lastReplyText = QString::fromLatin1(line);
        if (line.startsWith("150") || line.startsWith("125"))
            ftp->m_dataStarted = true;
        if (const qint64 announced = announcedBytes(line); announced >= 0)
            ftp->m_announcedBytes = announced;
    }
    return size * count;
}

template <typename Value>
void CurlFtpClient::setOption(int option, Value value)
{
    m_curl->lib->easy_setopt(m_curl->handle, CURLoption(option), value);
}

CurlFtpClient::CurlFtpClient(const QString &curlLibraryFile)
    : m_curlLibraryFile(curlLibraryFile),
      m_curl(std::make_unique<Curl>())
{
}

CurlFtpClient::~CurlFtpClient()
{
    if (!m_curl->lib)
        return;
    closeHandle();
    m_curl->lib->slist_free_all(m_curl->typeAscii);
    m_curl->lib->slist_free_all(m_curl->typeBinary);
    m_curl->lib->global_cleanup();
}

void CurlFtpClient::checkNotConnected(const char *operation) const
{
    if (m_connected)
        throw changeWhileConnected(operation);
}

void CurlFtpClient::setHost(const QString &host)
{
    checkNotConnected("Host_Let");
    m_host = host;
}

void CurlFtpClient::setUser(const QString &user)
{
    checkNotConnected("User_Let");
    m_user = user;
}

void CurlFtpClient::setPassword(const QString &password)
{
    checkNotConnected("Password_Let");
    m_password = password;
}

// Every call starts without the last one's failure.
void CurlFtpClient::beginCall()
{
    m_restored.reset();
    m_downloadTooLarge = false;
    m_commandCall = false;
}

void CurlFtpClient::setDirectory(const QString &directory)
{
    if (!m_connected)
        return;
    beginCall();
    try {
        RemoteChDir(directory);
        m_directory = directory;
    } catch (const ObjectError &) {
        // The caller only sees that the value did not change.
    }
}

void CurlFtpClient::setTimeouts(const Timeouts &timeouts)
{
    m_timeouts = timeouts;
    if (m_curl->handle)
        applyTimeouts();
}

bool CurlFtpClient::connect(const QString &host, const QString &user, const QString &password,
                            DataConnections dataConnections)
{
    if (m_connected)
        throw alreadyConnected(m_host);
    beginCall();
    if (!host.isEmpty())
        m_host = host;
    if (!user.isEmpty())
        m_user = user;
    if (!password.isEmpty())
        m_password = password;
    m_passive = dataConnections == DataConnections::PcOpens;
    if (m_curl->handle)
        setOption(CURLOPT_FTPPORT, m_passive ? nullptr : "-");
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
    if (!m_curl->handle && !openHandle())
        return false;
    m_baseUrl = base.toEncoded();
    m_remoteDirectory.clear();

    // Without a user libcurl logs in anonymously, as WinINet did.
    const QByteArray userBytes = m_user.toLocal8Bit();
    const QByteArray passwordBytes = m_password.toLocal8Bit();
    setOption(CURLOPT_USERNAME, m_user.isEmpty() ? nullptr : userBytes.constData());
    setOption(CURLOPT_PASSWORD, m_user.isEmpty() ? nullptr : passwordBytes.constData());

    // Logging in on the root: the connection stays in the handle's cache and
    // every later request of this object reuses it.
    m_progressDone = 0;
    m_progressTotal = 0;
    prepareRequest(QString(), true, false, TransferType::Binary);
    m_connected = perform([] { return true; });
    if (!m_connected)
        closeHandle(); // nothing half-open may survive a failed login
    return m_connected;
}

bool CurlFtpClient::disconnect()
{
    beginCall();
    // Dropping the handle is libcurl's only way to close a cached
    // connection; it says QUIT first. The next connect makes a new handle.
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

bool CurlFtpClient::getFile(const QString &remote, const QString &local, qint64 maxBytes)
{
    if (!m_connected)
        throw notConnected("GetFile");
    beginCall();

    // Written beside the target and renamed over it only on success, so a
    // broken download never destroys the file that was there.
    if (local.isEmpty()) {
        m_errorString = NoLocalFileText;
        return false;
    }
    std::unique_ptr<QSaveFile> file;
    FileTarget target{nullptr, maxBytes};
    prepareRequest(remote, false, false, m_transferType);
    setOption(CURLOPT_WRITEFUNCTION, writeToFile);
    const bool done = perform([&] {
        file = std::make_unique<QSaveFile>(local); // a retry starts empty
        target.file = file.get();
        if (!file->open(QIODevice::WriteOnly)) {
            m_errorString = file->errorString();
            return false;
        }
        setOption(CURLOPT_WRITEDATA, &target);
        return true;
    });
    setOption(CURLOPT_WRITEFUNCTION, discard);
    setOption(CURLOPT_WRITEDATA, nullptr);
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
    if (shortOfAnnounced(target.written)) {
        file->cancelWriting();
        return false;
    }
    // commit() in Qt 6.4 misses a failed write of the buffered tail (a disk
    // that fills up with the last block, a file-size limit): flush first.
    errno = 0;
    if (!flushFile(*file)) {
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

bool CurlFtpClient::getData(const QString &remote, QByteArray &data, qint64 maxBytes)
{
    if (!m_connected)
        throw notConnected("GetData");
    beginCall();

    MemoryTarget target{&data, maxBytes};
    prepareRequest(remote, false, false, m_transferType);
    setOption(CURLOPT_WRITEFUNCTION, writeToMemory);
    setOption(CURLOPT_WRITEDATA, &target);
    const bool done = perform([&] {
        data.clear(); // a retry starts empty
        return true;
    });
    setOption(CURLOPT_WRITEFUNCTION, discard);
    setOption(CURLOPT_WRITEDATA, nullptr);
    // Stopped at the limit: that is the reason, not the write libcurl saw fail.
    if (data.size() > maxBytes) {
        m_downloadTooLarge = true;
        m_errorString = QStringLiteral("the server sent more than %1 bytes").arg(maxBytes);
        return false;
    }
    return done && !shortOfAnnounced(data.size());
}

// A binary download whose data connection ended before the size its 150
// or 125 reply announced: the box stopped sending, whatever its final reply said.
// More than announced is the file as it is now (it grew meanwhile) and is
// kept whole.
bool CurlFtpClient::shortOfAnnounced(qint64 received)
{
    if (m_requestType == TransferType::Ascii || m_announcedBytes < 0 || received >= m_announcedBytes)
        return false;
    m_errorString = QStringLiteral("the box announced %1 bytes and sent only %2").arg(m_announcedBytes).arg(received);
    return true;
}

bool CurlFtpClient::putFile(const QString &local, const QString &remote)
{
    if (!m_connected)
        throw notConnected("PutFile");
    beginCall();

    if (local.isEmpty()) { // an upload with nothing loaded
        m_errorString = NoLocalFileText;
        return false;
    }
    QFile file(local);
    prepareRequest(remote, false, true, m_transferType);
    setOption(CURLOPT_READFUNCTION, readFromFile);
    setOption(CURLOPT_READDATA, &file);
    const bool done = perform([&] {
        if (!file.isOpen() && !file.open(QIODevice::ReadOnly)) {
            m_errorString = file.errorString();
            return false;
        }
        file.seek(0);
        setOption(CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
        return true;
    });
    setOption(CURLOPT_READDATA, nullptr);
    return done;
}

bool CurlFtpClient::rename(const QString &remote, const QString &newName)
{
    if (!m_connected)
        throw notConnected("RenameFile");
    const QString name = remote.mid(remote.lastIndexOf(u'/') + 1);
    return commandsInFolder(remote, {QStringLiteral("RNFR ") + name, QStringLiteral("RNTO ") + newName});
}

bool CurlFtpClient::remove(const QString &remote)
{
    if (!m_connected)
        throw notConnected("DeleteFile");
    const QString name = remote.mid(remote.lastIndexOf(u'/') + 1);
    return commandsInFolder(remote, {QStringLiteral("DELE ") + name});
}

// Changes into the file's folder as a transfer would and sends the commands
// there, so that they name the file without a path that the server might
// read differently.
bool CurlFtpClient::commandsInFolder(const QString &remote, const QStringList &commands)
{
    beginCall();
    const QString folder = remote.left(remote.lastIndexOf(u'/') + 1);
    curl_slist *list = nullptr;
    for (const QString &command : commands) {
        const QByteArray line = command.toLocal8Bit();
        if (line.contains('\r') || line.contains('\n')) {
            m_curl->lib->slist_free_all(list);
            m_errorString = QStringLiteral("Invalid file name: %1").arg(command);
            return false;
        }
        list = m_curl->lib->slist_append(list, line.constData());
    }
    prepareRequest(folder, true, false, TransferType::Binary);
    setOption(CURLOPT_POSTQUOTE, list);
    m_commandCall = true;
    const bool done = perform([] { return true; });
    setOption(CURLOPT_POSTQUOTE, nullptr);
    m_curl->lib->slist_free_all(list);
    return done;
}

FtpClient::Failure CurlFtpClient::failure() const
{
    if (m_restored)
        return *m_restored;
    return {classify(), m_errorString};
}

void CurlFtpClient::restoreFailure(const Failure &failure)
{
    m_restored = failure;
}

// The cause of the last call's failure, from libcurl's code and the
// server's last reply.
FailureCause CurlFtpClient::classify() const
{
    if (m_localNoSpace)
        return FailureCause::LocalDiskFull;
    if (m_downloadTooLarge)
        return FailureCause::TooLarge;
    const CURLcode result = m_curl->lastResult;
    const long reply = m_lastReply;
    const QString &replyText = m_lastReplyText;
    if (result == CURLE_OK)
        return m_errorString.isEmpty() ? FailureCause::None : FailureCause::Other;
    if (result == CURLE_ABORTED_BY_CALLBACK)
        return m_pastDeadline ? FailureCause::TooSlow : FailureCause::Cancelled;
    // A rename or removal the server answered with a permanent refusal, as
    // opposed to a connection that broke meanwhile.
    if (m_commandCall && result == CURLE_QUOTE_ERROR && reply >= 500)
        return FailureCause::CommandRefused;
    if (result == CURLE_LOGIN_DENIED || reply == 530)
        return FailureCause::LoginRefused;
    // 452/552: no room; 451 with the system's reason, or vsftpd's "426
    // Failure writing to local file.": a write on the box failed. (Its "426
    // Failure writing network stream." is a broken data connection.)
    if (reply == 452 || reply == 552 || replyText.contains(QLatin1String("space"), Qt::CaseInsensitive)
        || (reply == 451 && replyText.contains(QLatin1String("writ"), Qt::CaseInsensitive))
        || (reply == 426 && replyText.contains(QLatin1String("local file"), Qt::CaseInsensitive)))
        return FailureCause::BoxDiskFull;
    switch (result) {
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return FailureCause::FileMissing;
    case CURLE_REMOTE_ACCESS_DENIED:
        return reply == 550 ? FailureCause::FolderMissing : FailureCause::Other;
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_PORT_FAILED:
        return FailureCause::ActiveRefused;
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
        return FailureCause::PassiveFailed;
    default:
        break;
    }
    if (reply == 425)
        return m_passive ? FailureCause::PassiveFailed : FailureCause::ActiveRefused;
    if (m_notFtp)
        return FailureCause::Other;
    const bool everAnswered = !replyText.isEmpty();
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
        // No reply at all: the control connection never came up. After the
        // PASV reply it is the data connection that failed.
        if (!everAnswered)
            return FailureCause::NoAnswer;
        if (m_passive && replyText.startsWith(QLatin1String("227")))
            return FailureCause::PassiveFailed;
        return FailureCause::StoppedAnswering;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_UPLOAD_FAILED:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
        return everAnswered ? FailureCause::StoppedAnswering : FailureCause::NoAnswer;
    default:
        return FailureCause::Other;
    }
}

void CurlFtpClient::RemoteChDir(const QString &folder)
{
    QString directory = folder;
    directory.replace(u'\\', u'/');
    if (!m_connected)
        throw notConnected("RemoteChDir");
    if (directory.isEmpty())
        return;

    // A directory request with no body: libcurl sends CWD and nothing else.
    // Going through the URL, unlike a quoted CWD, keeps the connection when
    // the server refuses.
    prepareRequest(directory, true, false, TransferType::Binary);
    if (!perform([] { return true; }))
        throw directoryRefused(directory);
    m_remoteDirectory = resolve(directory);
}

// Done once per object, at its first connect; libcurl counts the global
// set-ups and undoes them with the last cleanup.
bool CurlFtpClient::loadLibrary()
{
    if (m_curl->lib)
        return true;
    QString reason;
    const CurlFunctions *lib = curlFunctions(m_curlLibraryFile, &reason);
    if (!lib) {
        m_errorString = reason;
        return false;
    }
    if (lib->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        m_errorString = QStringLiteral("libcurl could not be set up");
        return false;
    }
    m_curl->lib = lib;
    m_curl->typeAscii = m_curl->lib->slist_append(nullptr, "TYPE A");
    m_curl->typeBinary = m_curl->lib->slist_append(nullptr, "TYPE I");
    return true;
}

bool CurlFtpClient::openHandle()
{
    if (!loadLibrary())
        return false;
    m_curl->handle = m_curl->lib->easy_init();
    if (!m_curl->handle) {
        m_errorString = QStringLiteral("libcurl could not be set up");
        return false;
    }
    setOption(CURLOPT_NOSIGNAL, 1L);
    setOption(CURLOPT_PROTOCOLS_STR, "ftp");
    setOption(CURLOPT_REDIR_PROTOCOLS_STR, "ftp");
    // Straight to the server, whatever ftp_proxy says.
    setOption(CURLOPT_PROXY, "");
    // Active mode with the plain PORT command, on the control connection's
    // own address; passive mode with the plain PASV command.
    setOption(CURLOPT_FTPPORT, m_passive ? nullptr : "-");
    setOption(CURLOPT_FTP_USE_EPRT, 0L);
    setOption(CURLOPT_FTP_USE_EPSV, 0L);
    setOption(CURLOPT_NOPROGRESS, 0L);
    setOption(CURLOPT_XFERINFOFUNCTION, &Curl::reportProgress);
    setOption(CURLOPT_XFERINFODATA, this);
    setOption(CURLOPT_ERRORBUFFER, m_curl->errorText);
    setOption(CURLOPT_HEADERFUNCTION, &Curl::keepReply);
    setOption(CURLOPT_HEADERDATA, this);
    setOption(CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    setOption(CURLOPT_MAXCONNECTS, 1L);
    setOption(CURLOPT_LOW_SPEED_LIMIT, 1L);
    applyTimeouts();
    return true;
}

void CurlFtpClient::closeHandle()
{
    if (m_curl->handle) {
        // Dropping the handle says QUIT and waits for the answer as long as
        // any answer (libcurl takes the timeout from the last transfer): a
        // server that has stopped answering gets quitSeconds, then the
        // connection is shut.
        curl_socket_t control = CURL_SOCKET_BAD;
        m_curl->lib->easy_getinfo(m_curl->handle, CURLINFO_ACTIVESOCKET, &control);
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
        m_curl->lib->easy_cleanup(m_curl->handle);
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        closed.notify_one();
        if (watchdog.joinable())
            watchdog.join();
    }
    m_curl->handle = nullptr;
}

void CurlFtpClient::applyTimeouts()
{
    setOption(CURLOPT_CONNECTTIMEOUT, m_timeouts.connectSeconds);
    setOption(CURLOPT_SERVER_RESPONSE_TIMEOUT, m_timeouts.responseSeconds);
    setOption(CURLOPT_ACCEPTTIMEOUT_MS, m_timeouts.dataConnectionSeconds * 1000L);
    setOption(CURLOPT_LOW_SPEED_TIME, m_timeouts.lowSpeedSeconds);
}

// libcurl starts every request from the login directory; a relative path
// must still mean "below the directory setDirectory went to".
QString CurlFtpClient::resolve(const QString &remotePath) const
{
    if (m_remoteDirectory.isEmpty() || remotePath.startsWith(u'/'))
        return remotePath;
    if (m_remoteDirectory.endsWith(u'/'))
        return m_remoteDirectory + remotePath;
    return m_remoteDirectory + u'/' + remotePath;
}

void CurlFtpClient::prepareRequest(const QString &remotePath, bool directory, bool upload, TransferType type)
{
    QByteArray path = encodedPath(resolve(remotePath));
    if (directory && !path.isEmpty() && !path.endsWith('/'))
        path += '/';
    const QByteArray url = m_baseUrl + '/' + path;
    setOption(CURLOPT_URL, url.constData());
    // These stay set from one request to the next unless set every time.
    setOption(CURLOPT_UPLOAD, upload ? 1L : 0L);
    setOption(CURLOPT_NOBODY, directory ? 1L : 0L);
    setOption(CURLOPT_QUOTE, nullptr);
    // libcurl's own text mode would turn line ends around on this side as
    // well; the type is the server's business only. libcurl always asks for
    // TYPE I, and the command sent right after it names the type wanted.
    // Sent for binary too: libcurl does not see the TYPE A and would take
    // the server to be still in binary on the next request.
    const bool ascii = type == TransferType::Ascii;
    setOption(CURLOPT_TRANSFERTEXT, 0L);
    setOption(CURLOPT_PREQUOTE, directory ? nullptr : (ascii ? m_curl->typeAscii : m_curl->typeBinary));
    // Every download reads to the end of the data connection. Left to
    // itself libcurl asks SIZE first and stops where the answer says the
    // file ends (a services.xml that the box rewrote meanwhile comes back
    // cut), takes a SIZE answered 550 for a missing file, and else trusts
    // the count of the 150 reply. The count is checked afterwards instead
    // (shortOfAnnounced).
    setOption(CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    m_requestType = type;
    // Whatever a request without a target file receives goes nowhere.
    setOption(CURLOPT_WRITEFUNCTION, discard);
    setOption(CURLOPT_WRITEDATA, nullptr);
}

// Runs the prepared request. One that failed because the connection it
// reused had died (an idle connection the server closed) is sent once more;
// libcurl then connects and logs in afresh.
// libcurl calls this about once a second even while nothing moves, and
// after every block: often enough for a Cancel to end the call in time.
int CurlFtpClient::Curl::reportProgress(void *client, curl_off_t downloadTotal, curl_off_t downloaded,
                                        curl_off_t uploadTotal, curl_off_t uploaded)
{
    auto *ftp = static_cast<CurlFtpClient *>(client);
    const bool upload = uploadTotal > 0 || uploaded > 0;
    // A call that moves no data (a rename, a size query) keeps the figure of
    // the last one that did: the message after an upload is not shown
    // beside "0 Bytes".
    if (upload || downloadTotal > 0 || downloaded > 0) {
        // A download's total is the size the box announced, as long as the
        // data has not gone past it.
        const qint64 announced = ftp->m_announcedBytes;
        ftp->m_progressDone = upload ? uploaded : downloaded;
        ftp->m_progressTotal = upload ? uploadTotal : (downloaded <= announced ? announced : 0);
    }
    // The deadline grows with the size: the upload's, or what has come of
    // the download so far.
    const Timeouts &limits = ftp->m_timeouts;
    const qint64 size = upload ? std::max<qint64>(uploadTotal, uploaded) : downloaded;
    const auto allowed = std::chrono::seconds(limits.deadlineFloorSeconds)
        + std::chrono::milliseconds(size * 1000 / std::max<long>(limits.deadlineBytesPerSecond, 1));
    if (std::chrono::steady_clock::now() - ftp->m_attemptStart > allowed) {
        ftp->m_pastDeadline = true;
        return 1;
    }
    return ftp->m_cancel ? 1 : 0;
}

bool CurlFtpClient::perform(const std::function<bool()> &beforeAttempt)
{
    if (m_cancel) {
        m_curl->lastResult = CURLE_ABORTED_BY_CALLBACK;
        m_lastReply = 0;
        m_errorString = QString::fromLatin1(m_curl->lib->easy_strerror(CURLE_ABORTED_BY_CALLBACK));
        return false;
    }
    m_running = true;
    const bool done = performAttempts(beforeAttempt);
    m_running = false;
    return done;
}

bool CurlFtpClient::performAttempts(const std::function<bool()> &beforeAttempt)
{
    for (int attempt = 1;; ++attempt) {
        m_curl->lastResult = CURLE_OK;
        m_lastReply = 0;
        m_lastReplyText.clear();
        m_announcedBytes = -1;
        m_localNoSpace = false;
        m_pastDeadline = false;
        m_dataStarted = false;
        m_notFtp = false;
        m_curl->errorText[0] = '\0';
        if (!beforeAttempt())
            return false;
        m_attemptStart = std::chrono::steady_clock::now();
        const CURLcode result = m_curl->lib->easy_perform(m_curl->handle);
        long responseCode = 0;
        m_curl->lib->easy_getinfo(m_curl->handle, CURLINFO_RESPONSE_CODE, &responseCode);
        m_curl->lastResult = result;
        m_lastReply = result == CURLE_OK ? 0 : responseCode;
        if (result == CURLE_OK) {
            m_errorString.clear();
            return true;
        }
        long connects = 0;
        m_curl->lib->easy_getinfo(m_curl->handle, CURLINFO_NUM_CONNECTS, &connects);
        m_errorString = describe(*m_curl->lib, result, responseCode);
        if (m_pastDeadline)
            m_errorString = QStringLiteral("the transfer took longer than its deadline");
        // Replies longer than any FTP server sends: something answers, but
        // no FTP server; not "nothing answers". libcurl tells it only in
        // words, which differ between its versions.
        const QString said = QString::fromLatin1(m_curl->errorText);
        if ((result == CURLE_RECV_ERROR || result == CURLE_WEIRD_SERVER_REPLY)
            && (said.contains(QLatin1String("too large response"), Qt::CaseInsensitive)
                || said.contains(QLatin1String("response line length"), Qt::CaseInsensitive)
                || said.contains(QLatin1String("too big"), Qt::CaseInsensitive))) {
            m_notFtp = true;
            m_errorString = QStringLiteral("something answers at this address, but not as an FTP server (%1)").arg(said);
        }
        // Not a connection that had died while idle when the transfer had
        // begun: a download read to its end cannot tell a box that
        // vanished mid-file from one whose control connection was stale.
        if (attempt > 1 || connects > 0 || m_dataStarted || !connectionLost(result, responseCode))
            return false;
    }
}
