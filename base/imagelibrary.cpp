#include "base/imagelibrary.h"

#include "base/dynamiclibrary.h"
#include "base/fileaccess.h"
#include "base/jpegread.h"

#include <QFile>

#include <FreeImage.h>

namespace {

// The few FreeImage calls the re-encoding needs, resolved at run time.
struct FreeImageApi
{
    decltype(&FreeImage_Load) load = nullptr;
    decltype(&FreeImage_Unload) unload = nullptr;
    decltype(&FreeImage_GetWidth) width = nullptr;
    decltype(&FreeImage_GetHeight) height = nullptr;
    decltype(&FreeImage_GetBPP) bpp = nullptr;
    decltype(&FreeImage_ConvertTo24Bits) to24 = nullptr;
    decltype(&FreeImage_OpenMemory) openMemory = nullptr;
    decltype(&FreeImage_CloseMemory) closeMemory = nullptr;
    decltype(&FreeImage_SaveToMemory) saveToMemory = nullptr;
    decltype(&FreeImage_AcquireMemory) acquireMemory = nullptr;
};

// The library of Debian's libfreeimage3 package, tried once per process.
const FreeImageApi *freeImage(QString *error)
{
    static FreeImageApi api;
    static const DynamicLibraryLoad load = openDynamicLibrary(
        {QStringLiteral("libfreeimage.so.3")},
        {{"FreeImage_Load", api.load}, {"FreeImage_Unload", api.unload}, {"FreeImage_GetWidth", api.width},
         {"FreeImage_GetHeight", api.height}, {"FreeImage_GetBPP", api.bpp},
         {"FreeImage_ConvertTo24Bits", api.to24}, {"FreeImage_OpenMemory", api.openMemory},
         {"FreeImage_CloseMemory", api.closeMemory}, {"FreeImage_SaveToMemory", api.saveToMemory},
         {"FreeImage_AcquireMemory", api.acquireMemory}});
    if (load.loaded())
        return &api;
    if (error)
        *error = load.file.isEmpty()
            ? load.error
            : QStringLiteral("%1 has no function %2").arg(load.file, load.missing.join(QLatin1String(", ")));
    return nullptr;
}

// Frees a FreeImage picture when it goes out of scope.
struct Dib
{
    const FreeImageApi &api;
    FIBITMAP *dib;
    ~Dib()
    {
        if (dib)
            api.unload(dib);
    }
};

} // namespace

ImageLibraryResult reencodeWithImageLibrary(const QString &path, ImageLibraryFormat format, const QString &jpegPath,
                                         QString *error)
{
    const FreeImageApi *api = freeImage(error);
    if (!api)
        return ImageLibraryResult::NotLoaded;
    // FreeImage opens by name: it gets the file already opened (and found
    // regular), so that nothing swapped in under the name can block it.
    QFile opened;
    if (!openRegularFile(opened, path, error))
        return ImageLibraryResult::NotLoaded;
    const QByteArray name = "/proc/self/fd/" + QByteArray::number(opened.handle());
    // FreeImage's libjpeg knows no limits of its own: the same scan and
    // memory bounds as for every other JPEG.
    if (format == ImageLibraryFormat::Jpeg) {
        const qint64 size = opened.size();
        const uchar *bytes = size > 0 ? opened.map(0, size) : nullptr;
        const QString refusal = bytes ? jpegRefusal(bytes, size) : QString();
        if (bytes)
            opened.unmap(const_cast<uchar *>(bytes));
        if (!refusal.isEmpty()) {
            if (error)
                *error = refusal;
            return ImageLibraryResult::NotLoaded;
        }
    }
    const FREE_IMAGE_FORMAT fif = format == ImageLibraryFormat::Jpeg ? FIF_JPEG : FIF_BMP;

    // The header first: a picture beyond the limits is refused before its
    // pixels take any memory.
    {
        Dib header{*api, api->load(fif, name.constData(), FIF_LOAD_NOPIXELS)};
        if (!header.dib) {
            if (error)
                *error = QStringLiteral("FreeImage cannot read the file");
            return ImageLibraryResult::NotLoaded;
        }
        const qint64 w = api->width(header.dib);
        const qint64 h = api->height(header.dib);
        // FreeImage holds the whole picture, and a converted copy of it.
        const qint64 maxPixels = qMin(PictureMaxPixels, (qint64(PictureMaxDecodedMiB) << 20) / 4);
        if (w <= 0 || h <= 0 || w > PictureMaxSide || h > PictureMaxSide || w * h > maxPixels) {
            if (error)
                *error = QStringLiteral("picture too large (%1 x %2)").arg(w).arg(h);
            return ImageLibraryResult::NotLoaded;
        }
    }

    Dib loaded{*api, api->load(fif, name.constData(), 0)};
    if (!loaded.dib) {
        if (error)
            *error = QStringLiteral("FreeImage cannot read the file");
        return ImageLibraryResult::NotLoaded;
    }
    // Its JPEG writer takes grey and true-colour pictures only.
    const unsigned bpp = api->bpp(loaded.dib);
    Dib converted{*api, bpp == 8 || bpp == 24 ? nullptr : api->to24(loaded.dib)};
    FIBITMAP *picture = converted.dib ? converted.dib : loaded.dib;

    FIMEMORY *memory = api->openMemory(nullptr, 0);
    BYTE *data = nullptr;
    DWORD size = 0;
    const bool encoded = memory && api->saveToMemory(FIF_JPEG, picture, memory, 0)
        && api->acquireMemory(memory, &data, &size) && size > 0;
    const QByteArray jpeg = encoded ? QByteArray(reinterpret_cast<const char *>(data), int(size)) : QByteArray();
    if (memory)
        api->closeMemory(memory);
    if (!encoded) {
        if (error)
            *error = QStringLiteral("FreeImage cannot write a JPEG of it");
        return ImageLibraryResult::NotWritten;
    }
    if (!writeFileAtomic(jpegPath, jpeg, error))
        return ImageLibraryResult::NotWritten;
    return ImageLibraryResult::Written;
}
