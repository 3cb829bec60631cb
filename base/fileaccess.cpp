#include "base/fileaccess.h"

#include "base/busywait.h"
#include "base/jpegread.h"
#include "base/pictureformats.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPainter>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QThread>
#include <QtEndian>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>

bool openRegularFile(QFile &file, const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errno == ENOENT ? QStringLiteral("no such file") : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        if (error)
            *error = QStringLiteral("not a regular file");
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString atomicWriteTarget(const QString &path, QString *error)
{
    QByteArray target = QFile::encodeName(path);
    // As many links as the system itself follows before it gives up.
    for (int links = 0; links < 40; ++links) {
        struct stat info;
        // Missing: made new; any other reason shows when writing.
        if (target.isEmpty() || ::lstat(target.constData(), &info) != 0 || S_ISREG(info.st_mode))
            return QFile::decodeName(target);
        const char *kind = S_ISFIFO(info.st_mode)                          ? "a FIFO"
                           : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device"
                           : S_ISSOCK(info.st_mode)                         ? "a socket"
                           : S_ISDIR(info.st_mode)                          ? "a folder"
                                                                            : nullptr;
        if (kind || !S_ISLNK(info.st_mode)) {
            if (error)
                *error = QStringLiteral("%1, not a regular file: nothing written")
                             .arg(QLatin1String(kind ? kind : "something"));
            return {};
        }
        QByteArray link(qsizetype(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(target.constData(), link.data(), size_t(link.size()));
        if (n < 0) {
            if (error)
                *error = QString::fromLocal8Bit(std::strerror(errno));
            return {};
        }
        link.truncate(n);
        if (!link.startsWith('/'))
            link.prepend(target.left(target.lastIndexOf('/') + 1));
        target = link;
    }
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(ELOOP));
    return {};
}

namespace {

// fill writes the whole content into the open file; false (its reason in
// the file's errorString() unless it sets error itself) aborts the write.
bool writeThrough(const QString &path, QString *error, bool directWriteFallback, bool ownerOnly,
                  const std::function<bool(QSaveFile &, QString *)> &fill)
{
    const QString target = atomicWriteTarget(path, error);
    if (target.isEmpty())
        return false;
    QSaveFile file(target);
    file.setDirectWriteFallback(directWriteFallback);
    const bool opened = file.open(QIODevice::WriteOnly);
    // Narrowed on the open file, before a byte is in it: QSaveFile copies
    // the rights of a file it replaces. A file written in place that
    // belongs to someone else keeps its rights, as any direct write would.
    if (opened && ownerOnly)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // commit() in Qt 6.4 does not notice a buffered write that failed
    // (full disk, file-size limit), so flush before it.
    QString reason;
    if (!opened || !fill(file, &reason) || !flushFile(file)) {
        if (error)
            *error = reason.isEmpty() ? file.errorString() : reason;
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool writeWhole(const QString &path, const QByteArray &bytes, QString *error, bool directWriteFallback,
                bool ownerOnly)
{
    return writeThrough(path, error, directWriteFallback, ownerOnly, [&bytes](QSaveFile &file, QString *) {
        return writeAllBytes(file, bytes.constData(), bytes.size());
    });
}

} // namespace

bool writeFileAtomic(const QString &path, const QByteArray &bytes, QString *error, bool directWriteFallback)
{
    return writeWhole(path, bytes, error, directWriteFallback, false);
}

bool writePrivateFileAtomic(const QString &path, const QByteArray &bytes, QString *error, bool directWriteFallback)
{
    return writeWhole(path, bytes, error, directWriteFallback, true);
}

bool File_copy(const QString &source, const QString &target, QString *error)
{
    QFile in;
    QString reason;
    if (!openRegularFile(in, source, &reason)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(source, reason);
        return false;
    }
    // In pieces: a boot logo shown where it lies may be any MPEG file.
    return writeThrough(target, error, false, false, [&in](QSaveFile &out, QString *failure) {
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (;;) {
            const qint64 n = in.read(chunk.data(), chunk.size());
            if (n < 0) {
                *failure = in.errorString();
                return false;
            }
            if (n == 0)
                return true;
            if (!writeAllBytes(out, chunk.constData(), n))
                return false;
        }
    });
}

bool writeAllBytes(QFileDevice &file, const char *data, qint64 size)
{
    for (qint64 done = 0; done < size;) {
        const qint64 n = file.write(data + done, size - done);
        if (n <= 0) {
            // What a cut-short flush inside write() left is tried once more.
            flushFile(file);
            return false;
        }
        done += n;
    }
    return true;
}

bool flushFile(QFileDevice &file)
{
    for (qint64 left = file.bytesToWrite();;) {
        if (file.flush())
            return true;
        const qint64 now = file.bytesToWrite();
        if (now == 0 || now >= left)
            return false;
        left = now;
    }
}

void removeIfPresent(const QString &path)
{
    if (QFileInfo::exists(path))
        QFile::remove(path);
}

bool isRegularFile(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<QByteArray> readFileHead(const QString &path, qint64 maxBytes, QString *error)
{
    QFile file;
    if (!openRegularFile(file, path, error))
        return std::nullopt;
    QByteArray bytes = file.read(maxBytes);
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

bool OpenedFile::open(const QString &path, QString *error)
{
    m_bytes.clear();
    m_atEnd = false;
    m_error.clear();
    if (!openRegularFile(m_file, path, &m_error)) {
        if (error)
            *error = m_error;
        return false;
    }
    m_size = m_file.size();
    return true;
}

QByteArray OpenedFile::head(qint64 maxBytes)
{
    if (!m_atEnd && m_bytes.size() < maxBytes && m_file.isOpen()) {
        // In pieces into room for what the file holds: a read of the most
        // that may be asked would take that much memory first.
        m_bytes.reserve(qMin(maxBytes, qMax(m_size, m_bytes.size())));
        constexpr qint64 Piece = 1 << 20;
        while (m_bytes.size() < maxBytes) {
            const qsizetype have = m_bytes.size();
            const qint64 want = qMin(Piece, maxBytes - have);
            m_bytes.resize(have + want);
            const qint64 got = m_file.read(m_bytes.data() + have, want);
            if (got < 0) {
                m_error = m_file.errorString();
                m_bytes.clear();
                m_atEnd = true;
                m_file.close();
                return {};
            }
            m_bytes.resize(have + got);
            if (got < want) {
                m_atEnd = true;
                break;
            }
        }
    }
    // Shared, not copied, when all that was read is asked for.
    return m_bytes.size() <= maxBytes ? m_bytes : m_bytes.left(maxBytes);
}
