/*
 * Tests three helpers: File_write_atomic under a lowered file-size limit and into a missing
 * directory, and File_read_head against a fifo, a directory, a device, a missing path, a sparse
 * file and a small file. It also checks that Picture_decode refuses a bitmap whose header claims
 * oversized dimensions. FileSizeLimit tightens the limit only within its scope and restores it
 * when destroyed.
 */
#include "dialogs/fileaccess.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// A file-size limit fails a write part-way, as a full disk does.
class FileSizeLimit
{
public:
    // SIGXFSZ is ignored so that crossing the limit makes the write fail with an error instead of
    // ending the test process; only the soft limit is lowered.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_before);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tight = m_before;
        tight.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &tight);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_before {};
    void (*m_handler)(int) = nullptr;
};

TEST(FileWriteAtomic, AFailedWriteKeepsTheOldFileAndSaysWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logo-lcd"));
    ASSERT_TRUE(testfiles::write(path, "old"));

    QString reason;
    {
        // 7680 bytes against a 1000-byte limit fails part-way through. The block ends the limit
        // before the later successful write.
        FileSizeLimit limit(1000);
        EXPECT_FALSE(File_write_atomic(path, QByteArray(7680, 'x'), &reason));
    }
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(testfiles::read(path), "old");
    // Hidden files are listed too, so a leftover temporary file beside the target would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList("logo-lcd"));

    reason.clear();
    EXPECT_FALSE(File_write_atomic(dir.filePath(QStringLiteral("missing/x")), "x", &reason));
    EXPECT_FALSE(reason.isEmpty());

    EXPECT_TRUE(File_write_atomic(path, QByteArray(7680, 'x'), &reason));
    EXPECT_EQ(testfiles::read(path).size(), 7680);
}

TEST(FileReadHead, ReadsOnlyRegularFilesAndNoMoreThanAsked)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A sparse file far larger than memory; only its head is read.
    const QString huge = dir.filePath(QStringLiteral("huge.raw"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 6 << 30 bytes is 6 GiB; resizing creates it without writing data.
        ASSERT_TRUE(f.resize(qint64(6) << 30));
    }
    const QString small = dir.filePath(QStringLiteral("small"));
    ASSERT_TRUE(testfiles::write(small, "0123456789abc"));

    // nullopt marks a path the helper must refuse: /dev/zero is an endless character device, and
    // the fifo would block a reader.
    const struct { QString path; qint64 max; std::optional<QByteArray> expected; } cases[] = {
        {fifo, 10, std::nullopt},
        {dir.path(), 10, std::nullopt},
        {QStringLiteral("/dev/zero"), 10, std::nullopt},
        {dir.filePath(QStringLiteral("missing")), 10, std::nullopt},
        {huge, 7680, QByteArray(7680, '\0')},
        {small, 10, QByteArray("0123456789")},
        {small, 100, QByteArray("0123456789abc")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(File_read_head(c.path, c.max), c.expected);
    }
}

TEST(PictureRead, RefusesPicturesBeyondTheLimitsBeforeDecoding)
{
    QTemporaryDir dir;
    const QString fine = dir.filePath(QStringLiteral("fine.bmp"));
    ASSERT_TRUE(testfiles::writeBitmap(fine, 30, 20, qRgb(1, 2, 3)));
    EXPECT_EQ(Picture_read(fine).size(), QSize(30, 20));

    // The same bitmap claiming 20001 x 20 pixels, and 12000 x 12000.
    QByteArray bytes = testfiles::read(fine);
    for (const QSize claimed : {QSize(20001, 20), QSize(12000, 12000)}) {
        SCOPED_TRACE(claimed.width());
        QByteArray header = bytes;
        // Offsets 18 and 22 of a BMP file hold the width and height as little-endian 32-bit
        // integers; the pixel data stays as small as before.
        qToLittleEndian<qint32>(claimed.width(), header.data() + 18);
        qToLittleEndian<qint32>(claimed.height(), header.data() + 22);
        QString reason;
        EXPECT_TRUE(Picture_decode(header, &reason).isNull());
        EXPECT_FALSE(reason.isEmpty());
    }
}

} // namespace
