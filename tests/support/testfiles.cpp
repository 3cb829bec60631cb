/*
 * Writes and reads fixture files and builds unusual inputs: an inflated progressive JPEG,
 * one-colour bitmaps, Exif-tagged JPEGs made through ImageMagick's convert, and names of special
 * file types. It also offers a way to run checks without root rights. Each helper reports failure
 * by returning false or an empty result, so tests can assert on it.
 */
#include "testfiles.h"
#include "processrun.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>

namespace testfiles {

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as failure as well as an open error. Truncate drops any older, longer
    // content.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray read(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray jpegScanBomb(QSize size, int repeats)
{
    QImage grey(size, QImage::Format_Grayscale8);
    grey.fill(128);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // Progressive writing splits the picture into several scans, so there is a last scan to copy.
    writer.setProgressiveScanWrite(true);
    if (!writer.write(grey))
        return {};
    // The last scan runs from its marker to the end-of-image marker; in
    // coded data a 0xFF byte is always followed by a zero, so the marker
    // found is the scan's.
    const qsizetype last = bytes.lastIndexOf(QByteArrayLiteral("\xFF\xDA"));
    // scan runs from the start-of-scan marker through the coded data. It stops before the final
    // two bytes, the end-of-image marker that chop then removes.
    const QByteArray scan = bytes.mid(last, bytes.size() - 2 - last);
    bytes.chop(2);
    // Reserving once avoids regrowing the array on each of what may be many appends.
    bytes.reserve(bytes.size() + scan.size() * repeats + 2);
    for (int i = 0; i < repeats; ++i)
        bytes += scan;
    return bytes + QByteArrayLiteral("\xFF\xD9");
}

bool writeBitmap(const QString &path, int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "BMP");
}

bool runUnprivileged(const std::function<bool()> &work)
{
    // Without root there are no rights to drop, so the work runs in this process and its side
    // effects stay visible.
    if (geteuid() != 0)
        return work();
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const gid_t nogroup = 65534;
        const uid_t nobody = 65534;
        // Groups are set before the user ID: once setuid drops root, setgroups and setgid would no
        // longer be permitted.
        if (setgroups(1, &nogroup) != 0 || setgid(nogroup) != 0 || setuid(nobody) != 0)
            _exit(2);
        // _exit skips atexit handlers and stdio flushing, so the child does not repeat cleanup the
        // parent registered.
        _exit(work() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return false;
    // Only a normal exit with status 0 counts. Exit 2 from a failed drop, exit 1 from failed work,
    // and death by a signal all give false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QStringList makeSpecialOutputs(const QString &folder)
{
    const QDir dir(folder);
    // The link's target is the relative name fifo, so it resolves to the FIFO beside it wherever
    // the folder is opened from.
    if (::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600) != 0 || !dir.mkdir("folder")
        || !QFile::link("fifo", dir.filePath("link-to-fifo")))
        return {};
    QStringList outputs{"fifo", "folder", "link-to-fifo"};
    // Making a device node usually needs privileges, so a failing mknod only leaves the device out
    // of the list.
    if (::mknod(QFile::encodeName(dir.filePath("device")).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0)
        outputs << "device";
    return outputs;
}

bool writeExifJpeg(const QString &path, const QImage &picture, const QString &orientation)
{
    // The three intermediate files sit next to path and are removed whatever the outcome.
    const QString stored = path + QStringLiteral(".stored.png");
    const QString seeded = path + QStringLiteral(".seeded.jpg");
    const QString segment = path + QStringLiteral(".exif");
    // "Exif", a little-endian TIFF header and one directory entry:
    // Orientation (0x0112), SHORT, 1.
    const QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x01\0\0\0\0\0\0\0", 32);
    const auto convert = [](const QStringList &arguments) {
        return testprocess::run(QStringLiteral("convert"), {arguments}).exitCode == 0;
    };
    // The chain stops at the first failure. A convert that exits non-zero or cannot start at all
    // (exit code -1) counts as failed. The first call embeds the segment as an APP1 profile; the
    // second sets the orientation in it.
    const bool made = picture.save(stored, "PNG") && write(segment, exif)
                      && convert({stored, "-quality", "95", "-profile", "APP1:" + segment, seeded})
                      && convert({seeded, "-orient", orientation, path});
    QFile::remove(stored);
    QFile::remove(seeded);
    QFile::remove(segment);
    return made;
}

} // namespace testfiles
