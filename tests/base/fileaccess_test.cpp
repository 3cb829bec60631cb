#include "base/fileaccess.h"
#include "support/testfiles.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// A file-size limit fails a write part-way, as a full disk does.
class FileSizeLimit
{
public:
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
        FileSizeLimit limit(1000);
        EXPECT_FALSE(writeFileAtomic(path, QByteArray(7680, 'x'), &reason));
    }
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(testfiles::read(path), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList("logo-lcd"));

    reason.clear();
    EXPECT_FALSE(writeFileAtomic(dir.filePath(QStringLiteral("missing/x")), "x", &reason));
    EXPECT_FALSE(reason.isEmpty());

    EXPECT_TRUE(writeFileAtomic(path, QByteArray(7680, 'x'), &reason));
    EXPECT_EQ(testfiles::read(path).size(), 7680);
}

// Kinds of file that a rename must never replace, made in dir: a FIFO, a
// device node (only where the test may make one), a folder, and links to
// them. Returns the names made.
QStringList nodesNoWriteMayReplace(const QTemporaryDir &dir)
{
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
    EXPECT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    QStringList names{"fifo", "folder", "link-to-fifo", "link-to-link-to-fifo"};
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    QFile::link(QStringLiteral("fifo"), dir.filePath(QStringLiteral("link-to-fifo")));
    QFile::link(dir.filePath(QStringLiteral("link-to-fifo")), dir.filePath(QStringLiteral("link-to-link-to-fifo")));
    // The null device's numbers; writing into it would lose nothing.
    if (::mknod(QFile::encodeName(dir.filePath(QStringLiteral("device"))).constData(), S_IFCHR | 0600,
                makedev(1, 3)) == 0)
        names << QStringLiteral("device");
    return names;
}

TEST(FileWriteAtomic, WritesThroughLinksIntoRegularFilesOnly)
{
    QTemporaryDir dir;
    const QStringList refused = nodesNoWriteMayReplace(dir);
    for (const QString &name : refused) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.filePath(name);
        const QFileInfo before(path);
        QString reason;
        EXPECT_FALSE(writeFileAtomic(path, "logo", &reason));
        EXPECT_TRUE(reason.contains(QStringLiteral("not a regular file"))) << reason.toStdString();
        const QFileInfo after(path);
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isFile(), before.isFile());
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot).size(),
              refused.size()) << "a temporary file stayed behind";

    // A link to a file, and a dangling link, are written through: the link
    // stays, its target holds the bytes.
    ASSERT_TRUE(testfiles::write(dir.filePath(QStringLiteral("logo.raw")), "old"));
    ASSERT_TRUE(QFile::link(QStringLiteral("logo.raw"), dir.filePath(QStringLiteral("to-logo"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("sub/new.raw"), dir.filePath(QStringLiteral("to-new"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    for (const char *link : {"to-logo", "to-new"}) {
        SCOPED_TRACE(link);
        QString reason;
        EXPECT_TRUE(writeFileAtomic(dir.filePath(QLatin1String(link)), "new", &reason)) << reason.toStdString();
        EXPECT_TRUE(QFileInfo(dir.filePath(QLatin1String(link))).isSymLink());
    }
    EXPECT_EQ(testfiles::read(dir.filePath(QStringLiteral("logo.raw"))), "new");
    EXPECT_EQ(testfiles::read(dir.filePath(QStringLiteral("sub/new.raw"))), "new");
}

// The one copy: whole (also beyond one piece of its loop), through links,
// and a failure leaves the target as it was with the reason.
TEST(FileCopy, CopiesWholeOrLeavesTheTargetAsItWas)
{
    QTemporaryDir dir;
    QByteArray bytes(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 4096);
    const QString source = dir.filePath(QStringLiteral("logo.m1v"));
    const QString target = dir.filePath(QStringLiteral("copy.m1v"));
    ASSERT_TRUE(testfiles::write(source, bytes));
    ASSERT_TRUE(testfiles::write(target, "old"));
    ASSERT_TRUE(QFile::link(QStringLiteral("copy.m1v"), dir.filePath(QStringLiteral("to-copy"))));
    QString reason;
    EXPECT_TRUE(File_copy(source, dir.filePath(QStringLiteral("to-copy")), &reason)) << reason.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("to-copy"))).isSymLink());
    EXPECT_EQ(testfiles::read(target), bytes);

    ASSERT_TRUE(testfiles::write(target, "old"));
    EXPECT_FALSE(File_copy(dir.filePath(QStringLiteral("missing")), target, &reason));
    EXPECT_EQ(reason, dir.filePath(QStringLiteral("missing")) + QStringLiteral(": no such file"));
    EXPECT_FALSE(File_copy(dir.path(), target, &reason));
    EXPECT_TRUE(reason.endsWith(QStringLiteral("not a regular file"))) << reason.toStdString();
    EXPECT_FALSE(File_copy(source, dir.path(), &reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("a folder"))) << reason.toStdString();
    EXPECT_EQ(testfiles::read(target), "old");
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
        ASSERT_TRUE(f.resize(qint64(6) << 30));
    }
    const QString small = dir.filePath(QStringLiteral("small"));
    ASSERT_TRUE(testfiles::write(small, "0123456789abc"));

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
        EXPECT_EQ(readFileHead(c.path, c.max), c.expected);
    }
}

// A regular file and a FIFO swapped under one name as fast as can be: a
// reader that looks at the name and then opens it would block on the FIFO.
TEST(FileReaders, NeverBlockOnAFifoSwappedInUnderTheName)
{
    QTemporaryDir dir;
    const QByteArray name = QFile::encodeName(dir.filePath(QStringLiteral("logo.bmp")));
    const QByteArray regular = QFile::encodeName(dir.filePath(QStringLiteral("regular")));
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
    const QByteArray spare = QFile::encodeName(dir.filePath(QStringLiteral("spare")));
    ASSERT_TRUE(testfiles::writeBitmap(QFile::decodeName(regular), 8, 8, qRgb(0, 0, 0)));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);

    std::atomic<bool> reading{true};
    std::thread swapper([&] {
        while (reading) {
            for (const QByteArray &node : {regular, fifo}) {
                ::link(node.constData(), spare.constData());
                ::rename(spare.constData(), name.constData());
            }
        }
    });
    std::atomic<bool> done{false};
    std::thread reader([&] {
        for (int i = 0; i < 3000 && reading; ++i) {
            readFileHead(QFile::decodeName(name), 64);
            readPicture(QFile::decodeName(name));
        }
        done = true;
    });
    for (int waited = 0; !done && waited < 20000; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool blocked = !done;
    reading = false;
    // A reader stuck in the open is let go by a writer at the other end.
    while (!done) {
        const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reader.join();
    swapper.join();
    EXPECT_FALSE(blocked);
}

TEST(PictureRead, RefusesPicturesBeyondTheLimitsBeforeDecoding)
{
    QTemporaryDir dir;
    const QString fine = dir.filePath(QStringLiteral("fine.bmp"));
    ASSERT_TRUE(testfiles::writeBitmap(fine, 30, 20, qRgb(1, 2, 3)));
    EXPECT_EQ(readPicture(fine).size(), QSize(30, 20));

    // The same bitmap claiming 20001 x 20 pixels, and 12000 x 12000.
    QByteArray bytes = testfiles::read(fine);
    for (const QSize claimed : {QSize(20001, 20), QSize(12000, 12000)}) {
        SCOPED_TRACE(claimed.width());
        QByteArray header = bytes;
        qToLittleEndian<qint32>(claimed.width(), header.data() + 18);
        qToLittleEndian<qint32>(claimed.height(), header.data() + 22);
        QString reason;
        EXPECT_TRUE(decodePicture(header, &reason).isNull());
        EXPECT_FALSE(reason.isEmpty());
    }
}

// A picture with detail everywhere, so that a wrong row or colour shows.
QImage detailed(QSize size, bool grey = false)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = grey ? qRgb((x + y) & 0xFF, (x + y) & 0xFF, (x + y) & 0xFF)
                           : qRgb(x & 0xFF, y & 0xFF, (x * y) & 0xFF);
    }
    return grey ? image.convertToFormat(QImage::Format_Grayscale8) : image;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, 90)) << format;
    return bytes;
}

TEST(PictureRead, RefusesJpegsOfTooManyScansOrTooMuchToHold)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *reason;   // nullptr: decodes
    };
    // A progressive picture of 20000 x 6000 in the frame header, its coded
    // data cut off: the decoder would hold every coefficient of it.
    QByteArray claiming = testfiles::jpegScanBomb(QSize(16, 16), 0);
    const qsizetype frame = claiming.indexOf(QByteArrayLiteral("\xFF\xC2"));
    ASSERT_GT(frame, 0);
    qToBigEndian<quint16>(6000, claiming.data() + frame + 5);
    qToBigEndian<quint16>(20000, claiming.data() + frame + 7);
    const Case cases[] = {
        {"ordinary progressive", testfiles::jpegScanBomb(QSize(2000, 2000), 0), nullptr},
        {"scan bomb", testfiles::jpegScanBomb(QSize(2000, 2000), 3000), "more than 100 scans"},
        {"too large to hold", claiming, "MB to decode"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("picture.jpg"));
        ASSERT_TRUE(testfiles::write(path, c.bytes));
        QString reasons[3];
        QSize held;
        const QImage images[3] = {readPicture(path, &reasons[0]),
                                  readPictureCovering(path, QSize(120, 64), &held, &reasons[1]),
                                  decodePicture(c.bytes, &reasons[2])};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(images[i].isNull(), c.reason != nullptr);
            if (c.reason) {
                EXPECT_TRUE(reasons[i].contains(QLatin1String(c.reason))) << reasons[i].toStdString();
            }
        }
    }
}

TEST(PictureRead, DecodesOffTheWindowsThreadWhileEventsGoOn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("slow.jpg"));
    // As many scans as allowed over a large picture: slow, yet accepted.
    ASSERT_TRUE(testfiles::write(path, testfiles::jpegScanBomb(QSize(2000, 2000), 60)));
    bool timerRan = false;
    QTimer::singleShot(0, [&timerRan] { timerRan = true; });
    QSize held;
    const QImage picture = readPictureCovering(path, QSize(720, 576), &held);
    const bool ranDuringDecoding = timerRan;
    EXPECT_EQ(held, QSize(2000, 2000));
    EXPECT_FALSE(picture.isNull());
    EXPECT_TRUE(ranDuringDecoding);
}

TEST(PictureRead, TellsTheFormatByContentWhateverTheName)
{
    const QImage source = detailed(QSize(40, 30));
    struct Case
    {
        const char *format;
        const char *name;
    };
    const Case cases[] = {{"PNG", "picture.jpg"}, {"JPEG", "bmplogo.tmp"}, {"TIFF", "picture.bmp"},
                          {"BMP", "picture.png"}, {"WEBP", "picture"},     {"PPM", "picture.gif"}};
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        const QString path = dir.filePath(QLatin1String(c.name));
        ASSERT_TRUE(testfiles::write(path, encoded(source, c.format)));
        QString reason;
        EXPECT_EQ(readPicture(path, &reason).size(), source.size()) << reason.toStdString();
        QSize held;
        EXPECT_EQ(readPictureCovering(path, QSize(720, 576), &held).size(), source.size());
        EXPECT_EQ(held, source.size());
        QFile::remove(path);
    }
}

// A 9 x 7 bitmap of 4 bits whose table lists 3 colours while its pixels
// name entries up to 15 (found by fuzzing Tessel's import): Qt's scaling
// read past the table. Every index must have a colour; missing ones are black.
TEST(PictureRead, PalettePicturesCoverEveryIndexTheirPixelsName)
{
    const QByteArray shortTable = QByteArray::fromBase64(
        "Qk16AAAAAAAAAEIAAAAoAAAACQAAAAcAAAABAAQAAAAAADgAAABhDwAAYQ8AAAMAAAADAAAAAAAAAAAA/wD///8AIiIiIiAAAHRn"
        "YQAiIiIiIAAAACIiIiIgAAAAAAARERAAAAAAABEREAAAAAAAEREQAAAAAP//////////////////////////////////////////"
        "//////////////////////////////////////////////////////////////////////////////////////////////////8A"
        "AAAAEREQAAAA");
    const QImage picture = decodePicture(shortTable);
    ASSERT_FALSE(picture.isNull());
    ASSERT_EQ(picture.format(), QImage::Format_Indexed8);
    int highest = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            highest = qMax(highest, picture.pixelIndex(x, y));
    EXPECT_GT(highest, 2);
    ASSERT_GT(picture.colorCount(), highest);
    EXPECT_EQ(picture.color(highest), qRgb(0, 0, 0));
    EXPECT_EQ(picture.color(1), qRgb(0xff, 0, 0)) << "the listed colours stay";
    // What crashed: scaling it on Qt's worker threads.
    EXPECT_EQ(picture.scaled(720, 576).size(), QSize(720, 576));
}

TEST(PictureReadCovering, DecodesAJpegAtTheSmallestQuickFractionThatStillCovers)
{
    struct Case
    {
        QSize picture;
        QSize cover;
        QSize decoded;
        bool grey;
    };
    const Case cases[] = {
        {QSize(1920, 1080), QSize(720, 576), QSize(1920, 1080), false},   // a half has 540 rows only
        {QSize(1600, 1280), QSize(720, 576), QSize(800, 640), false},
        {QSize(2904, 2304), QSize(720, 576), QSize(726, 576), false},    // quarters
        {QSize(1600, 1280), QSize(100, 80), QSize(200, 160), false},     // eighths
        {QSize(400, 300), QSize(720, 576), QSize(400, 300), false},
        {QSize(1600, 1280), QSize(720, 576), QSize(800, 640), true},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << " x " << c.picture.height() << (c.grey ? " grey" : ""));
        ASSERT_TRUE(testfiles::write(path, encoded(detailed(c.picture, c.grey), "JPEG")));
        QSize held;
        QString reason;
        const QImage image = readPictureCovering(path, c.cover, &held, &reason);
        ASSERT_EQ(image.size(), c.decoded) << reason.toStdString();
        EXPECT_EQ(held, c.picture);
        EXPECT_EQ(image.format(), QImage::Format_RGB32);

        // The very pixels Qt's own reader gives at that size.
        QImageReader reader(path);
        reader.setScaledSize(c.decoded);
        const QImage expected = reader.read().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(expected.size(), c.decoded);
        EXPECT_EQ(image, expected);
    }
}

namespace {

// Four areas of their own colour: every turn and mirror of it differs.
const QRgb Quarters[2][2] = {{qRgb(224, 32, 32), qRgb(32, 224, 32)}, {qRgb(32, 32, 224), qRgb(224, 224, 224)}};

QImage quarters(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, Quarters[2 * y / size.height()][2 * x / size.width()]);
    return image;
}

// The colour in the middle of each quarter, row by row.
std::vector<QRgb> quarterColours(const QImage &image)
{
    std::vector<QRgb> colours;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            const QRgb c = image.pixel(image.width() * (2 * column + 1) / 4, image.height() * (2 * row + 1) / 4);
            // Rounded off the encoder's deviations.
            colours.push_back(qRgb(qRed(c) / 64 * 64, qGreen(c) / 64 * 64, qBlue(c) / 64 * 64));
        }
    return colours;
}

} // namespace

// A phone stores its picture as the sensor saw it and says in Exif how to
// turn it upright. Both readers turn it, the small JPEG decoding as Qt's
// own reader does, and a reduced picture still covers the size asked for
// once it stands upright.
TEST(PictureRead, TurnsACameraJpegUprightByItsExifOrientation)
{
    QTemporaryDir dir;
    const QSize stored(640, 320);
    // ImageMagick's names for the orientations 1 to 8.
    const char *const names[] = {"top-left",  "top-right", "bottom-right", "bottom-left",
                                 "left-top", "right-top", "right-bottom", "left-bottom"};
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(names[orientation - 1]);
        const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(orientation));
        ASSERT_TRUE(testfiles::writeExifJpeg(path, quarters(stored), names[orientation - 1]));
        const QSize upright = orientation >= 5 ? stored.transposed() : stored;

        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QImage byQt = reader.read();
        ASSERT_EQ(byQt.size(), upright) << "Qt's reader did not see the orientation";

        const QImage whole = readPicture(path);
        EXPECT_EQ(whole.size(), upright);
        EXPECT_EQ(quarterColours(whole), quarterColours(byQt));

        QSize held;
        const QImage small = readPictureCovering(path, QSize(120, 64), &held);
        EXPECT_EQ(held, upright);
        EXPECT_GE(small.width(), 120);
        EXPECT_GE(small.height(), 64);
        EXPECT_LT(small.width(), upright.width());
        EXPECT_EQ(quarterColours(small), quarterColours(byQt));
    }
    // Worked out by hand for the phone's 6: a quarter turn clockwise brings
    // the stored left column to the top, its bottom-left corner to the
    // top-left.
    const QImage six = readPictureCovering(dir.filePath("photo6.jpg"), QSize(120, 64), nullptr);
    const auto round = [](QRgb c) { return qRgb(qRed(c) / 64 * 64, qGreen(c) / 64 * 64, qBlue(c) / 64 * 64); };
    EXPECT_EQ(quarterColours(six),
              (std::vector<QRgb>{round(Quarters[1][0]), round(Quarters[0][0]), round(Quarters[1][1]),
                                 round(Quarters[0][1])}));
}

// Qt's PNG reader decodes smaller only by averaging boxes of pixels, which
// softens a picture that is scaled again afterwards; Qt's WebP and bitmap
// readers cannot decode smaller at all. So a PNG comes whole, with the
// very pixels of the same picture as a bitmap, and small (in proportion)
// only when it is too large to hold whole.
TEST(PictureReadCovering, DecodesPngSmallOnlyWhenTooLargeToHoldWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture"));
    const QImage source = detailed(QSize(2400, 1600));
    for (const char *format : {"PNG", "BMP"}) {
        SCOPED_TRACE(format);
        ASSERT_TRUE(testfiles::write(path, encoded(source, format)));
        QSize held;
        QString reason;
        QImage image = readPictureCovering(path, QSize(120, 64), &held, &reason);
        // The pixels, whatever colour space the file names.
        image.setColorSpace(QColorSpace());
        EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), source) << reason.toStdString();
        EXPECT_EQ(held, QSize(2400, 1600));
    }

    // Four bytes a pixel: more than PictureMaxDecodedMiB.
    const QSize huge(8000, 5400);
    ASSERT_GT(qint64(huge.width()) * huge.height() * 4, qint64(PictureMaxDecodedMiB) << 20);
    QImage flat(huge, QImage::Format_RGB32);
    flat.fill(qRgb(40, 90, 160));
    ASSERT_TRUE(testfiles::write(path, encoded(flat, "PNG")));
    flat = QImage();
    QSize held;
    QString reason;
    const QImage image = readPictureCovering(path, QSize(120, 64), &held, &reason);
    EXPECT_EQ(image.width(), 120) << reason.toStdString();
    EXPECT_NEAR(image.height(), 81, 1);
    EXPECT_EQ(held, huge);
}

TEST(PictureReadCovering, RefusesOrHandsOnWhatItCannotDecode)
{
    QTemporaryDir dir;
    const QByteArray jpeg = encoded(detailed(QSize(64, 48)), "JPEG");

    // A frame header claiming 30000 x 48: refused before decoding.
    QByteArray huge = jpeg;
    const qsizetype frame = huge.indexOf(QByteArray::fromHex("FFC0"));
    ASSERT_GT(frame, 0);
    qToBigEndian<quint16>(30000, huge.data() + frame + 7);
    // Garbage after the start of image: left to Qt, which says why.
    const QByteArray broken = jpeg.left(4) + QByteArray(200, 'x');
    for (const QByteArray &bytes : {huge, broken}) {
        const QString path = dir.filePath(QStringLiteral("bad.jpg"));
        ASSERT_TRUE(testfiles::write(path, bytes));
        QString reason;
        QSize held;
        EXPECT_TRUE(readPictureCovering(path, QSize(720, 576), &held, &reason).isNull());
        EXPECT_FALSE(reason.isEmpty());
    }
}

TEST(BitmapBytes, WritesA24BitBitmapThatReadsBackExactly)
{
    const QImage source = detailed(QSize(37, 5));   // rows padded to 4 bytes
    const QByteArray bytes = bitmapFileBytes(source);
    EXPECT_EQ(bytes.size(), 54 + 5 * 112);
    EXPECT_EQ(QImage::fromData(bytes, "BMP").convertToFormat(QImage::Format_RGB32), source);
    EXPECT_EQ(QImage::fromData(bitmapFileBytes(source.convertToFormat(QImage::Format_RGB888)), "BMP")
                  .convertToFormat(QImage::Format_RGB32),
              source);
}

} // namespace


namespace {

TEST(PictureAllocate, GivesOrdinaryPicturesOfAnySize)
{
    struct Case
    {
        QSize size;
        QImage::Format format;
    };
    const Case cases[] = {{QSize(100, 80), QImage::Format_RGB32},
                          {QSize(720, 576), QImage::Format_RGB32},   // the frame, just on large pages
                          {QSize(1921, 1081), QImage::Format_RGB888},
                          {QSize(0, 10), QImage::Format_RGB32}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size.width());
        QImage image = allocatePicture(c.size, c.format);
        const QImage plain(c.size, c.format);
        ASSERT_EQ(image.isNull(), plain.isNull());
        if (image.isNull())
            continue;
        EXPECT_EQ(image.bytesPerLine(), plain.bytesPerLine());
        image.fill(qRgb(10, 20, 30));
        image.setPixel(c.size.width() - 1, c.size.height() - 1, qRgb(200, 100, 50));
        // A copy shares the pixels until written, then stands alone; both
        // outlive each other in either order.
        QImage copy = image;
        copy.setPixel(0, 0, qRgb(1, 2, 3));
        EXPECT_EQ(image.pixel(0, 0), qRgb(10, 20, 30));
        EXPECT_EQ(copy.pixel(c.size.width() - 1, c.size.height() - 1), qRgb(200, 100, 50));
        image = QImage();
        EXPECT_EQ(copy.pixel(1, 1), qRgb(10, 20, 30));
    }
}

} // namespace
