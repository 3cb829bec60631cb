#include "bootlogo/bootlogoload.h"

#include "base/busywait.h"

#include "base/mpegcheck.h"
#include "base/bytefields.h"
#include "bootlogo/encoderpipeline.h"
#include "base/mpegpicture.h"
#include "base/busywait.h"
#include "base/fileaccess.h"
#include "base/pictureformats.h"
#include "base/jpegread.h"
#include "base/systemreason.h"
#include "base/busystate.h"
#include "base/debugswitch.h"
#include "base/recentlist.h"
#include "base/texts.h"
#include "base/workplaces.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {

const BootLogoFormatTexts FormatTexts[] = {
    {PictureFormat::Mpeg, 10064, {}, {}},
    {PictureFormat::Gif, 10065, {10128, 10066}, {10128, 10066}},
    {PictureFormat::Bitmap, 10069, {10067, 10071, 10072, 10073}, {10068, 10071, 10072, 10073}},
    {PictureFormat::Jpeg, 10074, {10075, 10076, 10077, 10078}, {10079, 10080, 10081, 10082}},
    {PictureFormat::Png, 10572, {10646, 10574}, {10570, 10574}},
    {PictureFormat::Webp, 10573, {10647, 10575}, {10571, 10575}},
};

} // namespace

const BootLogoFormatTexts *bootLogoFormatTexts(PictureFormat format)
{
    for (const BootLogoFormatTexts &row : FormatTexts)
        if (row.format == format)
            return &row;
    return nullptr;
}

BootLogoHead recogniseBootLogo(const QByteArray &head)
{
    BootLogoHead h;
    h.format = identifyPicture(head, PictureUse::BootLogo);
    switch (h.format) {
    case PictureFormat::Mpeg:
        break;
    case PictureFormat::Gif:
        h.gifVersion = QString::fromLatin1(head.mid(3, 3));
        break;
    case PictureFormat::Bitmap:
        // An OS/2 header (12 bytes) has 16-bit sizes; every later one 32-bit,
        // the height negative for a bitmap stored top-down.
        if (littleEndianAt(head, 14, 4) == 12) {
            h.bitmapWidth = littleEndianAt(head, 18, 2);
            h.bitmapHeight = littleEndianAt(head, 20, 2);
        } else {
            h.bitmapWidth = signedLittleEndianAt(head, 18, 4);
            h.bitmapHeight = qAbs(qint64(signedLittleEndianAt(head, 22, 4)));
        }
        break;
    case PictureFormat::Jpeg:
        // Where the plain JFIF header and two quantisation tables put it.
        h.jpeg720x576 = bytesAt(head, 158, "\xFF\xC0") && bytesAt(head, 163, "\x02\x40\x02\xD0");
        break;
    case PictureFormat::Png:
    case PictureFormat::Webp:
    case PictureFormat::Tiff:
    case PictureFormat::Unknown:
        break;
    }
    return h;
}

BootLogoLoader::BootLogoLoader(const BootLogoContext &context, BootLogoView &view)
    : m_context(context)
    , m_view(view)
    , m_timeLimit(EncoderPipeline::DefaultTimeLimit)
    , m_reencode(reencodeWithImageLibrary)
{
}

void BootLogoLoader::showStatus(int id)
{
    m_status = m_context.texts.catalogueText(id);
    m_context.busy.setStatusText(m_status);
}

BootLogoLoad BootLogoLoader::loadBootLogo(const QString &path)
{
    const BusyScope busy(m_context.busy);
    const BootLogoLoad result = path.isEmpty() ? BootLogoLoad::Nothing : load(path);
    m_status.clear();
    m_context.busy.setStatusText(QString());
    return result;
}

BootLogoLoad BootLogoLoader::load(const QString &path)
{
    m_border = LogoBorder();

    // The file is opened once, and every check and decoder below works on
    // its bytes, each read once. The first bytes decide; a special file or
    // a huge one is never read whole.
    OpenedFile file;
    const QByteArray head = file.open(path) ? file.head(BootLogoHeadBytes) : QByteArray();
    if (head.isEmpty()) {
        showText(m_context.prompter, m_context.texts, 10063, PromptIcon::Error);
        return BootLogoLoad::NotLoaded;
    }
    m_view.clearPreview();
    m_context.recent.addRecentFile(path);

    const BootLogoHead h = recogniseBootLogo(head);
    const BootLogoFormatTexts *said = bootLogoFormatTexts(h.format);
    switch (h.format) {
    case PictureFormat::Mpeg:
        showStatus(said->status);
        return loadMpeg(path, file);

    case PictureFormat::Gif: {
        const QByteArray bytes = file.head(PictureMaxFileBytes);
        const QString &v = h.gifVersion;
        showMessage(m_context.prompter,
                    m_context.texts.catalogueText(said->otherSize.message).arg(v.mid(0, 1), v.mid(1, 1), v.mid(2, 1)),
                    PromptIcon::Information);
        showStatus(said->status);
        if (refusedAsDamaged(bytes, h.format))
            return BootLogoLoad::NotLoaded;
        QString error;
        FramePicture picture;
        picture.image =
            decodePictureCovering(bytes, QSize(LogoFrameWidth, LogoFrameHeight), &picture.fullSize, &error);
        if (picture.image.isNull()) {
            showMessage(m_context.prompter,
                        m_context.texts.catalogueText(said->otherSize.failed) + readFailure(bytes, error),
                        PromptIcon::Error);
            return BootLogoLoad::NotLoaded;
        }
        return encode(picture, QByteArray());
    }

    case PictureFormat::Bitmap: {
        const QByteArray bytes = file.head(PictureMaxFileBytes);
        const bool exact = h.bitmapWidth == 720 && h.bitmapHeight == 576;
        const BootLogoFormatTexts::Said &named = exact ? said->exactSize : said->otherSize;
        showMessage(m_context.prompter, m_context.texts.catalogueText(named.message)
                                .replace(QStringLiteral("%1"), QString::number(h.bitmapWidth))
                                .replace(QStringLiteral("%2"), QString::number(h.bitmapHeight)),
                            PromptIcon::Information);
        showStatus(said->status);
        if (refusedAsDamaged(bytes, h.format))
            return BootLogoLoad::NotLoaded;
        // A bitmap of 720 x 576 is fitted like any other, frame and all.
        const FramePicture picture = loadPicture(path, bytes, ImageLibraryFormat::Bitmap, named);
        return picture.image.isNull() ? BootLogoLoad::NotLoaded : encode(picture, QByteArray());
    }

    case PictureFormat::Jpeg: {
        const QByteArray bytes = file.head(PictureMaxFileBytes);
        showStatus(said->status);
        if (refusedAsDamaged(bytes, h.format))
            return BootLogoLoad::NotLoaded;
        const bool exact = h.jpeg720x576;
        const BootLogoFormatTexts::Said &named = exact ? said->exactSize : said->otherSize;
        showText(m_context.prompter, m_context.texts, named.message, PromptIcon::Information);
        const FramePicture picture = loadPicture(path, bytes, ImageLibraryFormat::Jpeg, named);
        if (picture.image.isNull())
            return BootLogoLoad::NotLoaded;
        return encode(picture, exact ? bytes : QByteArray());
    }

    case PictureFormat::Png:
    case PictureFormat::Webp:
        return loadModern(file.head(PictureMaxFileBytes), *said);

    case PictureFormat::Tiff:
    case PictureFormat::Unknown:
        break;
    }
    showText(m_context.prompter, m_context.texts, 10083, PromptIcon::Error);
    return BootLogoLoad::NotBootLogo;
}

QString BootLogoLoader::readFailure(const QByteArray &bytes, const QString &error) const
{
    // The reader's words for a picture too large to decode say nothing of it.
    const QString tooLarge = pictureTooLargeReason(bytes, m_context.texts);
    return tooLarge.isEmpty() ? error : tooLarge;
}

BootLogoLoad BootLogoLoader::loadMpeg(const QString &path, OpenedFile &file)
{
    // All of it for the check; of a stream too large to be a logo, only
    // as much as its first picture is looked for in.
    const QByteArray stream =
        file.head(file.size() > BoxReadyMaxBytes ? MpegFirstPictureMaxBytes : BoxReadyMaxBytes);
    const BoxReadyCheck check = checkBoxReadiness(stream, file.size());
    if (check.boxReady()) {
        // Shown where it lies, neither copied nor converted.
        m_view.showInPreview(path);
        return BootLogoLoad::Shown;
    }
    // A whole picture that lacks only its end code (the raw output of
    // common encoders) is repaired rather than encoded again, which would
    // cost quality: here at once, in the window before an upload.
    if (check.onlyEndCodeMissing()) {
        if (!m_convertWithoutAsking) {
            m_view.showInPreview(path);
            return BootLogoLoad::Shown;
        }
        const QString repaired = m_context.places.workFile(QStringLiteral("fbtemp.tmp"));
        if (writeWithEndCode(stream, repaired)) {
            showText(m_context.prompter, m_context.texts, 10658, PromptIcon::Information);
            m_view.showInPreview(repaired);
            return BootLogoLoad::Shown;
        }
    }
    // Anything else becomes a logo from its first picture, if that is whole.
    bool complete = false;
    const QImage first = decodeFirstPicture(stream, complete);
    const QString found = describeBoxReadiness(check, m_context.texts);
    if (first.isNull() || !complete) {
        showMessage(m_context.prompter, m_context.texts.catalogueText(10642).replace(QStringLiteral("%1"), found),
                    PromptIcon::Error);
        return BootLogoLoad::NotLoaded;
    }
    if (m_convertWithoutAsking) {
        showMessage(m_context.prompter, m_context.texts.catalogueText(10644).replace(QStringLiteral("%1"), found),
                    PromptIcon::Information);
    } else if (!m_context.prompter.question(messageTitle(),
                                            m_context.texts.catalogueText(10641).replace(QStringLiteral("%1"), found),
                                            PromptIcon::Question)) {
        m_view.showInPreview(path);
        return BootLogoLoad::Shown;
    }
    return encode({first, first.size()}, QByteArray());
}

namespace {

// Qt's readers show what there is of a cut-off bitmap or GIF and say
// nothing: the file's own structure tells. "" when it looks whole.
QString cutOffReason(const QByteArray &bytes, PictureFormat format)
{
    const qint64 size = bytes.size();
    if (format == PictureFormat::Gif) {
        if (size < 1)
            return QString();
        // Every GIF ends with its trailer byte.
        return bytes.back() == char(0x3B) ? QString() : QStringLiteral("GIF file cut off (no trailer)");
    }
    if (format != PictureFormat::Bitmap)
        return QString();
    if (size < 34 || littleEndianAt(bytes, 14, 4) < 40)
        return QString();
    const qint64 compression = littleEndianAt(bytes, 30, 4);
    if (compression != 0 && compression != 3)
        return QString(); // compressed rows have no fixed length
    const qint64 width = qAbs(qint64(signedLittleEndianAt(bytes, 18, 4)));
    const qint64 height = qAbs(qint64(signedLittleEndianAt(bytes, 22, 4)));
    const qint64 bits = littleEndianAt(bytes, 28, 2);
    const qint64 needed = qint64(littleEndianAt(bytes, 10, 4)) + (width * bits + 31) / 32 * 4 * height;
    if (size >= needed)
        return QString();
    return QStringLiteral("bitmap file cut off (%1 of %2 bytes)").arg(size).arg(needed);
}

} // namespace

bool BootLogoLoader::refusedAsDamaged(const QByteArray &bytes, PictureFormat format)
{
    // Reading a large photo through takes a moment: the window paints meanwhile.
    QString damage;
    if (format == PictureFormat::Jpeg)
        runWhileBusy([&] {
            damage = jpegDamage(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
        });
    else
        damage = cutOffReason(bytes, format);
    if (damage.isEmpty())
        return false;
    showMessage(m_context.prompter, m_context.texts.catalogueText(10643).replace(QStringLiteral("%1"), damage),
                PromptIcon::Error);
    return true;
}

BootLogoLoad BootLogoLoader::loadModern(const QByteArray &bytes, const BootLogoFormatTexts &said)
{
    // The size comes from the decoder's header reading, before any pixel.
    const QSize size = pictureSize(bytes);
    // Only a picture of another size than the logo's is resized.
    const bool exact = size == QSize(LogoFrameWidth, LogoFrameHeight);
    const BootLogoFormatTexts::Said &named = exact ? said.exactSize : said.otherSize;
    showMessage(m_context.prompter, m_context.texts.catalogueText(named.message)
                            .replace(QStringLiteral("%1"), QString::number(qMax(size.width(), 0)))
                            .replace(QStringLiteral("%2"), QString::number(qMax(size.height(), 0))),
                        PromptIcon::Information);
    showStatus(said.status);
    QString error;
    QSize fullSize;
    const QImage picture = decodePictureCovering(bytes, QSize(LogoFrameWidth, LogoFrameHeight), &fullSize, &error);
    if (picture.isNull()) {
        showMessage(m_context.prompter, m_context.texts.catalogueText(named.failed) + readFailure(bytes, error),
                    PromptIcon::Error);
        return BootLogoLoad::NotLoaded;
    }
    // The frame is black where nothing is drawn, and so is the box's screen.
    return encode({flattenPicture(picture, qRgb(0, 0, 0)), fullSize}, QByteArray());
}

BootLogoLoader::FramePicture BootLogoLoader::loadPicture(const QString &path, const QByteArray &bytes,
                                                        ImageLibraryFormat format,
                                                        const BootLogoFormatTexts::Said &said)
{
    // Nothing is drawn larger than the frame, so a large JPEG need not be
    // decoded whole.
    const QSize frame(LogoFrameWidth, LogoFrameHeight);
    FramePicture picture;
    QString error;
    picture.image = decodePictureCovering(bytes, frame, &picture.fullSize, &error);
    if (!picture.image.isNull())
        return picture;

    // The second attempt: the image library's own JPEG of the picture.
    showMessage(m_context.prompter,
                m_context.texts.catalogueText(said.failed).replace(QStringLiteral("%1"), readFailure(bytes, error)),
                PromptIcon::Error);
    const QString copy = m_context.places.workFile(QStringLiteral("jpglogo.tmp"));
    QString libraryError;
    const ImageLibraryResult result = m_reencode(path, format, copy, &libraryError);
    if (result == ImageLibraryResult::NotLoaded) {
        if (!libraryError.isEmpty())
            qWarning("FreeImage: %s", qPrintable(libraryError));
        showText(m_context.prompter, m_context.texts, said.library, PromptIcon::Error);
        return {};
    }
    if (result == ImageLibraryResult::Written)
        picture.image = readPictureCovering(copy, frame, &picture.fullSize);
    removeIfPresent(copy);
    if (picture.image.isNull())
        showText(m_context.prompter, m_context.texts, said.copy, PromptIcon::Error);
    return picture;
}

BootLogoLoad BootLogoLoader::encode(const FramePicture &picture, const QByteArray &userJpeg)
{
    // The user's own 720 x 576 JPEG goes to the encoder as it is: a frame
    // would not reach it, so none is asked for.
    const QImage frame =
        userJpeg.isEmpty()
            ? fitLogo(m_context.prompter, logoFitTexts(m_context.texts), picture.image, m_border,
                          picture.fullSize)
            : paintLogoFrame(picture.image, logoPlacementRect(picture.image.size(), m_border, LogoPlacement::Fill));

    const QString bitmap = m_context.places.workFile(QStringLiteral("bmplogo.tmp"));
    EncoderPipeline pipeline(m_context);
    pipeline.setTimeLimit(m_timeLimit);
    pipeline.setRestingStatus(m_status);
    if (pipeline.codesInProcess()) {
        // The direct chain keeps its bitmap until the program ends, as
        // with the tools; any other frame goes straight to the coder.
        if (userJpeg.isEmpty())
            removeIfPresent(bitmap);
        else
            writeFileAtomic(bitmap, bitmapFileBytes(frame));
        removeIfPresent(m_context.places.workFile(QStringLiteral("jpgtemp.tmp")));
        m_view.setBitRateText(pipeline.codeFrame(frame, m_view.bitRateText()));
        m_view.showInPreview(m_context.places.workFile(QStringLiteral("fbtemp.tmp")));
        return pipeline.failed() ? BootLogoLoad::EncodeFailed : BootLogoLoad::Shown;
    }

    writeFileAtomic(bitmap, bitmapFileBytes(frame));
    const bool converted = pipeline.convertBitmapToJpeg(QStringLiteral("bmplogo.tmp"));
    const QString jpegCopy = m_context.places.workFile(QStringLiteral("jpgtemp.tmp"));
    // The user's own 720 x 576 JPEG is what gets encoded; the fitted
    // picture (and any frame) gives way to it.
    if (!userJpeg.isEmpty())
        writeFileAtomic(jpegCopy, userJpeg);
    m_view.setBitRateText(pipeline.encodeJpegToMpeg(QStringLiteral("jpgtemp.tmp"), m_view.bitRateText()));
    const bool encoded = !pipeline.failed() && (converted || !userJpeg.isEmpty());

    m_view.showInPreview(m_context.places.workFile(QStringLiteral("fbtemp.tmp")));
    // The direct chain keeps its bitmap until the program ends.
    if (userJpeg.isEmpty())
        removeIfPresent(bitmap);
    removeIfPresent(jpegCopy);
    return encoded ? BootLogoLoad::Shown : BootLogoLoad::EncodeFailed;
}
