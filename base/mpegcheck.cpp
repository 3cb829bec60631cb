#include "base/mpegcheck.h"

#include "base/mpegpicture.h"

#include "base/fileaccess.h"
#include "base/texts.h"

#include <QFile>

namespace {

constexpr unsigned char SequenceHeader = 0xB3;
constexpr unsigned char Extension = 0xB5;
constexpr unsigned char Picture = 0x00;
const QByteArray SequenceEndCode("\x00\x00\x01\xB7", 4);

QChar pictureType(unsigned code)
{
    switch (code) {
    case 1: return u'I';
    case 2: return u'P';
    case 3: return u'B';
    case 4: return u'D';
    default: return u'?';
    }
}

// The headers say one intra picture; only decoding it tells whether all of
// it is there.
void checkPicture(const QByteArray &stream, BoxReadyCheck &check)
{
    const MpegPictureCheck picture = decodeFirstPictureChecked(stream);
    check.decoded = !picture.planes.isNull();
    check.complete = picture.complete;
    // Zero bytes may pad a stream after its end code.
    qsizetype end = stream.size();
    while (end > 0 && stream.at(end - 1) == 0)
        --end;
    check.endCode = end >= 4 && stream.mid(end - 4, 4) == SequenceEndCode;
}

} // namespace

BoxReadyCheck checkBoxReadiness(const QByteArray &stream, qint64 fileSize)
{
    BoxReadyCheck check;
    check.readable = true;
    if (fileSize > BoxReadyMaxBytes) {
        check.tooLarge = true;
        return check;
    }

    const auto *b = reinterpret_cast<const unsigned char *>(stream.constData());
    const qint64 n = stream.size();
    if (n < 4 || b[0] != 0 || b[1] != 0 || b[2] != 1 || b[3] != SequenceHeader)
        return check; // not MPEG video at all
    check.mpeg = true;
    if (n >= 7) {
        check.width = (b[4] << 4) | (b[5] >> 4);
        check.height = ((b[5] & 0x0F) << 8) | b[6];
    }

    // A start code is 00 00 01 xx; MPEG video never lets that pattern
    // appear inside coded data, so a plain scan finds every header.
    bool pendingPicture = false;
    qint64 i = 4;
    for (; i + 3 < n; ++i) {
        if (pendingPicture) {
            // Coding type: 3 bits after the 10-bit temporal reference.
            check.pictureTypes += pictureType((b[i + 1] >> 3) & 0x07);
            pendingPicture = false;
            if (check.pictures == 2)
                return check; // a second picture is enough to know
        }
        if (b[i] != 0 || b[i + 1] != 0 || b[i + 2] != 1)
            continue;
        const unsigned char code = b[i + 3];
        if (code == Extension && check.pictures == 0)
            check.mpeg2 = true; // the sequence extension comes before any picture
        if (code == Picture) {
            ++check.pictures;
            pendingPicture = true;
            i += 3; // the header's own bytes follow
        }
    }
    if (pendingPicture && i + 1 < n) {
        check.pictureTypes += pictureType((b[i + 1] >> 3) & 0x07);
        pendingPicture = false;
        if (check.pictures == 2)
            return check;
    }
    if (pendingPicture)
        check.pictureTypes += u'?';
    if (check.headersReady())
        checkPicture(stream, check);
    return check;
}

BoxReadyCheck checkBoxReadiness(const QString &path)
{
    OpenedFile file;
    if (!file.open(path))
        return BoxReadyCheck();
    // A file too large is not read at all.
    const QByteArray stream = file.size() > BoxReadyMaxBytes ? QByteArray() : file.head(BoxReadyMaxBytes);
    if (!file.error().isEmpty())
        return BoxReadyCheck();
    return checkBoxReadiness(stream, file.size());
}

QString describeBoxReadiness(const BoxReadyCheck &check)
{
    if (!check.readable)
        return QStringLiteral("not a readable regular file");
    if (check.tooLarge)
        return QStringLiteral("larger than %1 bytes").arg(BoxReadyMaxBytes);
    if (!check.mpeg)
        return QStringLiteral("no MPEG video (no sequence header at the start of the file)");
    const QString pictures =
        check.pictures >= 2 ? QStringLiteral("2 or more pictures")
                            : QStringLiteral("%1 picture%2").arg(check.pictures).arg(check.pictures == 1 ? "" : "s");
    return QStringLiteral("%1 video, %2x%3, %4, picture types: %5")
        .arg(check.mpeg2 ? QStringLiteral("MPEG-2") : QStringLiteral("MPEG-1"))
        .arg(check.width)
        .arg(check.height)
        .arg(pictures, check.pictureTypes.isEmpty() ? QStringLiteral("none") : check.pictureTypes);
}

QString boxReadinessProblem(const BoxReadyCheck &check)
{
    if (!check.readable || check.tooLarge || !check.mpeg)
        return describeBoxReadiness(check);
    if (check.mpeg2)
        return QStringLiteral("MPEG-2, the box shows MPEG-1 only");
    if (check.width != 720 || check.height != 576)
        return QStringLiteral("the box needs 720x576");
    if (check.pictures != 1)
        return QStringLiteral("the box needs exactly one picture");
    if (check.pictureTypes != QLatin1String("I"))
        return QStringLiteral("the picture is not intra-coded");
    if (!check.decoded)
        return QStringLiteral("the picture does not decode");
    if (!check.complete)
        return QStringLiteral("the picture is incomplete: macroblock rows are missing or damaged");
    if (!check.endCode)
        return QStringLiteral("only the sequence end code is missing: the picture is whole, and appending "
                              "the 4 bytes 00 00 01 B7 repairs the stream");
    return QString();
}

QString describeBoxReadiness(const BoxReadyCheck &check, const Texts &texts)
{
    if (!check.readable || check.tooLarge || !check.mpeg)
        return texts.catalogueText(10581);
    // The headers alone look right: what is wrong lies in the picture, or
    // only its end code is missing.
    QString damage;
    if (check.headersReady() && !check.boxReady())
        damage = QStringLiteral("; ") + texts.catalogueText(check.onlyEndCodeMissing() ? 10656 : 10640);
    return texts.catalogueText(10580)
        .arg(check.mpeg2 ? QStringLiteral("MPEG-2") : QStringLiteral("MPEG-1"))
        .arg(check.width)
        .arg(check.height)
        .arg(check.pictures >= 2 ? QStringLiteral("2+") : QString::number(check.pictures),
             check.pictureTypes.isEmpty() ? QStringLiteral("-") : check.pictureTypes)
        + damage;
}

bool writeWithEndCode(const QByteArray &stream, const QString &target, QString *error)
{
    const QByteArray repaired = stream + SequenceEndCode;
    // Bytes that only looked like the end of a picture (a start code cut
    // in two, say) would make a new header of the appended code.
    if (!checkBoxReadiness(repaired, repaired.size()).boxReady()) {
        QFile::remove(target);
        if (error)
            error->clear();
        return false;
    }
    return writeFileAtomic(target, repaired, error);
}

bool writeWithEndCode(const QString &source, const QString &target, QString *error)
{
    const std::optional<QByteArray> stream = readFileHead(source, BoxReadyMaxBytes, error);
    return stream && writeWithEndCode(*stream, target, error);
}
