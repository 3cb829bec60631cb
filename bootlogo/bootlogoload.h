#pragma once

#include "bootlogo/bootlogocontext.h"
#include "base/fileaccess.h"
#include "base/imagelibrary.h"
#include "base/logoresize.h"
#include "base/pictureformats.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

// What a file's first bytes make of it.
struct BootLogoHead
{
    // Unknown for anything the loader does not take.
    PictureFormat format = PictureFormat::Unknown;
    // JPEG: a baseline frame header of 720 x 576 at offset 158.
    bool jpeg720x576 = false;
    // Bitmap: the header's width and height (a top-down bitmap's height
    // counted as its absolute value); only for the messages.
    qint64 bitmapWidth = 0;
    qint64 bitmapHeight = 0;
    // GIF: bytes 3 to 5, the version ("87a", "89a").
    QString gifVersion;
};

// How much of a file the recognition reads: up to byte 166, the last one
// the 720 x 576 JPEG test looks at.
constexpr qint64 BootLogoHeadBytes = 167;

// Recognition by the first bytes, in order: MPEG sequence header, "GIF",
// "BM", JPEG start or "JFIF" at byte 6, PNG signature, "RIFF"..."WEBP". A test that needs a byte beyond the
// end of head is not met.
BootLogoHead recogniseBootLogo(const QByteArray &head);

// What the loader says of a picture format it takes: the status while it
// works, and for a picture of the logo's own size and for any other the
// message that names it and the failures of reading it (Qt's reader, the
// image library's second attempt, the library's copy; 0 where there is no
// second attempt). Every format the picture-format table gives the
// boot-logo loader has a row (a test holds the two tables together).
struct BootLogoFormatTexts
{
    struct Said
    {
        int message = 0;
        int failed = 0;
        int library = 0;
        int copy = 0;
    };
    PictureFormat format;
    int status;
    Said exactSize;
    Said otherSize;
};
// The row of format; nullptr for a format the loader does not take.
const BootLogoFormatTexts *bootLogoFormatTexts(PictureFormat format);

// What the boot-logo loader needs of its page: the preview and the
// bit-rate box.
class BootLogoView
{
public:
    virtual ~BootLogoView() = default;
    // The preview lets go of its file and shows nothing.
    virtual void clearPreview() = 0;
    // The preview shows path (the current boot logo), then takes its size.
    virtual void showInPreview(const QString &path) = 0;
    // The current boot logo: the path the preview shows, "" when none.
    virtual QString currentLogo() const = 0;
    // The text of the bit-rate box.
    virtual QString bitRateText() const = 0;
    virtual void setBitRateText(const QString &text) = 0;
};

// How a load ended.
enum class BootLogoLoad {
    Nothing,       // empty path
    NotLoaded,     // missing, empty, not a regular file, or the picture could not be read
    NotBootLogo,   // none of the four kinds
    EncodeFailed,  // a tool was missing or failed; the preview got what there is
    Shown,         // the preview shows the MPEG-1 file or the encoded logo
};

// The boot-logo page's work without its widgets: loading and recognising a
// file, fitting and encoding pictures into the boot logo. The window and
// the command line run the same code.
class BootLogoLoader
{
public:
    using Reencode = std::function<ImageLibraryResult(const QString &path, ImageLibraryFormat format,
                                                      const QString &jpegPath, QString *error)>;

    BootLogoLoader(const BootLogoContext &context, BootLogoView &view);

    BootLogoLoad loadBootLogo(const QString &path);

    // The black frame of the last load: sideBorder at the left and right,
    // topBorder at the top and bottom, in pixels.
    qint16 sideBorder() const { return m_border.x; }
    qint16 topBorder() const { return m_border.y; }

    // Time limit of each encoder script, in milliseconds.
    void setTimeLimit(int msecs) { m_timeLimit = msecs; }
    // An MPEG file the box cannot show, whose first picture decodes, is
    // made into a logo after a question; here without one, saying so.
    void setConvertWithoutAsking(bool without) { m_convertWithoutAsking = without; }
    // The second attempt's re-encoding (FreeImage unless replaced).
    void setReencode(Reencode reencode) { m_reencode = std::move(reencode); }

private:
    BootLogoLoad load(const QString &path);
    void showStatus(int id);
    // A picture as decoded for fitting into the frame: a large JPEG comes
    // decoded smaller, and the size the file holds gives the proportions.
    struct FramePicture
    {
        QImage image;
        QSize fullSize;
    };
    // loadPicture: the picture, or a null image after the messages of a failure.
    // bytes are the file's at path; the second attempt reads the file anew.
    FramePicture loadPicture(const QString &path, const QByteArray &bytes, ImageLibraryFormat format,
                             const BootLogoFormatTexts::Said &said);
    // userJpeg: the bytes of the user's own 720 x 576 JPEG, which the
    // encoder takes as they are; empty for any other picture.
    BootLogoLoad encode(const FramePicture &picture, const QByteArray &userJpeg);
    BootLogoLoad loadModern(const QByteArray &bytes, const BootLogoFormatTexts &said);
    BootLogoLoad loadMpeg(const QString &path, OpenedFile &file);
    // Why a picture could not be read, for the message.
    QString readFailure(const QByteArray &bytes, const QString &error) const;
    // A damaged JPEG (its decoder's reason), a cut-off bitmap or GIF is
    // refused with the reason.
    bool refusedAsDamaged(const QByteArray &bytes, PictureFormat format);

    BootLogoContext m_context;
    BootLogoView &m_view;
    LogoBorder m_border;
    int m_timeLimit;
    QString m_status;
    Reencode m_reencode;
    bool m_convertWithoutAsking = false;
};
