#include "base/jpegread.h"

#include "base/fileaccess.h"

#include <QFile>
#include <QSysInfo>
#include <QTransform>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace {

struct ErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void errorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(cinfo->err)->jump, 1);
}

// Counts the scans as they come, as libjpeg-turbo's tools do, in case the
// markers said less than the decoder finds.
void scanLimit(j_common_ptr cinfo)
{
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > JpegMaxScans)
        std::longjmp(reinterpret_cast<ErrorManager *>(cinfo->err)->jump, 2);
}

int bigEndian16(const uchar *p)
{
    return (p[0] << 8) | p[1];
}

// A picture cut short decodes as far as it goes, grey below, as with Qt;
// the warning is not for the terminal.
void noOutput(j_common_ptr)
{
}

struct Decompressor
{
    jpeg_decompress_struct cinfo {};
    ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
};

// The Orientation tag (0x0112) of an Exif segment's first directory, 1
// (as stored) when there is none or it makes no sense.
int exifOrientation(const uchar *data, unsigned size)
{
    if (size < 6 + 8 || std::memcmp(data, "Exif\0\0", 6) != 0)
        return 1;
    const uchar *tiff = data + 6;
    const qint64 length = size - 6;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
        return 1;
    auto read16 = [&](qint64 at) {
        return little ? tiff[at] | (tiff[at + 1] << 8) : (tiff[at] << 8) | tiff[at + 1];
    };
    auto read32 = [&](qint64 at) {
        return (qint64(read16(little ? at + 2 : at)) << 16) | read16(little ? at : at + 2);
    };
    const qint64 directory = read32(4);
    if (directory < 8 || directory + 2 > length)
        return 1;
    const int entries = read16(directory);
    for (int i = 0; i < entries; ++i) {
        const qint64 entry = directory + 2 + 12 * qint64(i);
        if (entry + 12 > length)
            break;
        // A SHORT, so its value sits in the entry's first two value bytes.
        if (read16(entry) == 0x0112 && read16(entry + 2) == 3) {
            const int value = read16(entry + 8);
            return value >= 1 && value <= 8 ? value : 1;
        }
    }
    return 1;
}

} // namespace

QImage orientedPicture(const QImage &stored, int orientation)
{
    // As Qt's own reader turns pictures (mirror or flip first, then a
    // quarter turn clockwise), so both readers give the same picture.
    const bool mirror = orientation == 2 || orientation == 3 || orientation == 7 || orientation == 8;
    const bool flip = orientation == 3 || orientation == 4 || orientation == 5 || orientation == 8;
    const bool quarterTurn = orientation >= 5 && orientation <= 8;
    QImage image = mirror || flip ? stored.mirrored(mirror, flip) : stored;
    if (quarterTurn)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

QString jpegRefusal(const uchar *bytes, qint64 size)
{
    if (size < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return {};
    int scans = 0;
    bool progressive = false;
    qint64 coefficientBytes = 0;
    // Marker by marker as the decoder finds them: bytes that are no marker
    // (entropy-coded data, stuffed zeros, restart markers) are passed over.
    for (qint64 at = 2; at + 1 < size;) {
        const uchar marker = bytes[at + 1];
        if (bytes[at] != 0xFF || marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9 || at + 3 >= size)
            break;
        const int length = bigEndian16(bytes + at + 2);
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && at + 10 < size) {
            progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            const qint64 height = bigEndian16(bytes + at + 5);
            const qint64 width = bigEndian16(bytes + at + 7);
            const int components = bytes[at + 9];
            int maxH = 1, maxV = 1;
            for (int c = 0; c < components && at + 12 + 3 * c < size; ++c) {
                maxH = qMax(maxH, bytes[at + 11 + 3 * c] >> 4);
                maxV = qMax(maxV, bytes[at + 11 + 3 * c] & 15);
            }
            coefficientBytes = 0;
            for (int c = 0; c < components && at + 12 + 3 * c < size; ++c) {
                const int h = qMax(1, bytes[at + 11 + 3 * c] >> 4);
                const int v = qMax(1, bytes[at + 11 + 3 * c] & 15);
                const qint64 blocksWide = (width * h + 8 * maxH - 1) / (8 * maxH);
                const qint64 blocksHigh = (height * v + 8 * maxV - 1) / (8 * maxV);
                coefficientBytes += blocksWide * blocksHigh * 64 * 2;
            }
        }
        if (marker == 0xDA && ++scans > JpegMaxScans)
            return QStringLiteral("JPEG of more than %1 scans").arg(JpegMaxScans);
        at += 2 + length;
    }
    if ((progressive || scans > 1) && coefficientBytes > JpegMaxCoefficientBytes)
        return QStringLiteral("JPEG needing %1 MB to decode, more than %2 MB")
            .arg(coefficientBytes >> 20)
            .arg(JpegMaxCoefficientBytes >> 20);
    return {};
}

JpegRead readJpegCovering(const uchar *bytes, qint64 size, QSize cover, QSize maxSize, qint64 maxPixels,
                            QImage &image, QSize &fullSize, QString &error)
{
    if (size < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF)
        return JpegRead::Declined;
    error = jpegRefusal(bytes, size);
    if (!error.isEmpty())
        return JpegRead::Refused;

    Decompressor d;
    ErrorManager manager {};
    d.cinfo.err = jpeg_std_error(&manager.base);
    manager.base.error_exit = errorExit;
    manager.base.output_message = noOutput;
    jpeg_progress_mgr progress {};
    progress.progress_monitor = scanLimit;
    QImage decoded;
    // Nothing below holds a resource the jump would leak: the image and
    // the decompressor clean up after themselves.
    switch (setjmp(manager.jump)) {
    case 0:
        break;
    case 1:
        return JpegRead::Declined;
    default:
        error = QStringLiteral("JPEG of more than %1 scans").arg(JpegMaxScans);
        return JpegRead::Refused;
    }

    jpeg_create_decompress(&d.cinfo);
    d.cinfo.progress = &progress;
    // The same bound in the decoder's own accounting.
    d.cinfo.mem->max_memory_to_use = long(JpegMaxCoefficientBytes + (qint64(16) << 20));
    jpeg_mem_src(&d.cinfo, bytes, static_cast<unsigned long>(size));
    // A camera stores a picture as its sensor saw it and tells in Exif
    // how to turn it upright.
    jpeg_save_markers(&d.cinfo, JPEG_APP0 + 1, 0xFFFF);
    if (jpeg_read_header(&d.cinfo, TRUE) != JPEG_HEADER_OK)
        return JpegRead::Declined;
    const QSize held(int(qMin<JDIMENSION>(d.cinfo.image_width, 1u << 30)),
                     int(qMin<JDIMENSION>(d.cinfo.image_height, 1u << 30)));
    if (held.width() > maxSize.width() || held.height() > maxSize.height()
        || qint64(held.width()) * held.height() > maxPixels) {
        error = QStringLiteral("picture too large (%1 x %2)").arg(held.width()).arg(held.height());
        return JpegRead::Refused;
    }
    int orientation = 1;
    for (jpeg_saved_marker_ptr marker = d.cinfo.marker_list; marker && orientation == 1; marker = marker->next)
        if (marker->marker == JPEG_APP0 + 1)
            orientation = exifOrientation(marker->data, marker->data_length);
    // Upright, a quarter turn swaps the sides that must cover.
    if (orientation >= 5)
        cover.transpose();
    // Four-colour pictures need the inversions Qt's reader knows.
    if (d.cinfo.jpeg_color_space != JCS_GRAYSCALE && d.cinfo.jpeg_color_space != JCS_YCbCr
        && d.cinfo.jpeg_color_space != JCS_RGB)
        return JpegRead::Declined;

    // libjpeg-turbo has fast code for halves, quarters and eighths only;
    // other fractions decode slower than the whole picture.
    for (const unsigned denominator : {8u, 4u, 2u}) {
        if ((held.width() + denominator - 1) / denominator >= unsigned(cover.width())
            && (held.height() + denominator - 1) / denominator >= unsigned(cover.height())) {
            d.cinfo.scale_num = 1;
            d.cinfo.scale_denom = denominator;
            break;
        }
    }
    // Straight into Format_RGB32's bytes: 0xffRRGGBB in the machine's order.
    d.cinfo.out_color_space = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    jpeg_start_decompress(&d.cinfo);
    decoded = allocatePicture(QSize(int(d.cinfo.output_width), int(d.cinfo.output_height)), QImage::Format_RGB32);
    if (decoded.isNull()) {
        error = QStringLiteral("not enough memory for a %1 x %2 picture").arg(held.width()).arg(held.height());
        return JpegRead::Refused;
    }
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        JSAMPROW row = decoded.scanLine(int(d.cinfo.output_scanline));
        jpeg_read_scanlines(&d.cinfo, &row, 1);
    }
    jpeg_finish_decompress(&d.cinfo);
    image = orientedPicture(decoded, orientation);
    fullSize = orientation >= 5 ? held.transposed() : held;
    return JpegRead::Decoded;
}

namespace {

// Keeps the first warning's text: later trace messages reuse the code.
struct DamageManager
{
    ErrorManager errors;
    char first[JMSG_LENGTH_MAX];
};

void keepFirstWarning(j_common_ptr cinfo, int level)
{
    auto *manager = reinterpret_cast<DamageManager *>(cinfo->err);
    if (level >= 0)
        return;
    if (manager->errors.base.num_warnings++ == 0)
        (*manager->errors.base.format_message)(cinfo, manager->first);
}

} // namespace

QString jpegFileDamage(const QString &path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return QString();
    const qint64 size = file.size();
    const uchar *bytes = size > 0 ? file.map(0, size) : nullptr;
    return bytes ? jpegDamage(bytes, size) : QString();
}

QString jpegDamage(const uchar *bytes, qint64 size)
{
    if (!bytes || size < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF)
        return QString();
    // A picture that must not be decoded at all (a scan bomb, too much to
    // hold) is refused by the reader with that reason; looking for damage
    // would decode it all the same.
    if (!jpegRefusal(bytes, size).isEmpty())
        return QString();

    Decompressor d;
    DamageManager manager {};
    d.cinfo.err = jpeg_std_error(&manager.errors.base);
    manager.errors.base.error_exit = errorExit;
    manager.errors.base.emit_message = keepFirstWarning;
    // A picture libjpeg cannot read at all is for the readers to report.
    if (setjmp(manager.errors.jump))
        return QString();
    jpeg_create_decompress(&d.cinfo);
    jpeg_mem_src(&d.cinfo, bytes, static_cast<unsigned long>(size));
    if (jpeg_read_header(&d.cinfo, TRUE) != JPEG_HEADER_OK)
        return QString();
    if (qint64(d.cinfo.image_width) * d.cinfo.image_height > PictureMaxPixels)
        return QString(); // refused by its size elsewhere
    // An eighth is enough: the warnings come from the entropy decoding,
    // which reads every byte whatever the output size.
    d.cinfo.scale_num = 1;
    d.cinfo.scale_denom = 8;
    jpeg_start_decompress(&d.cinfo);
    // From libjpeg's own pool: freed with the decompressor, also after a jump.
    JSAMPARRAY row = (*d.cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&d.cinfo), JPOOL_IMAGE,
                                                   d.cinfo.output_width * JDIMENSION(d.cinfo.output_components), 1);
    while (d.cinfo.output_scanline < d.cinfo.output_height)
        jpeg_read_scanlines(&d.cinfo, row, 1);
    jpeg_finish_decompress(&d.cinfo);
    return manager.errors.base.num_warnings > 0 ? QString::fromLocal8Bit(manager.first) : QString();
}
