/*
 * Decodes a bitmap through FreeImage, which is loaded at run time with dlopen, so the library is
 * only brought in when this path runs. openFreeImage looks up the seven entry points and stores
 * them in a FreeImageApi table. decodeWithFreeImage then checks the file type, loads the file and
 * converts it to 24 bits. It compares the size with the checked header and copies the rows,
 * flipped to top-down and reordered to red, green, blue, into the caller's buffer.
 */
#include "tools/bmp2jpg/freeimagebitmap.h"

#include <dlfcn.h>

#include <FreeImage.h>

namespace {

// Each pointer's type comes from FreeImage's own declaration, so calls through it are checked
// against the real signatures; each stays null until resolve fills it.
struct FreeImageApi
{
    decltype(&FreeImage_GetFileType) fileType = nullptr;
    decltype(&FreeImage_Load) load = nullptr;
    decltype(&FreeImage_Unload) unload = nullptr;
    decltype(&FreeImage_ConvertTo24Bits) to24 = nullptr;
    decltype(&FreeImage_GetWidth) width = nullptr;
    decltype(&FreeImage_GetHeight) height = nullptr;
    decltype(&FreeImage_GetScanLine) scanLine = nullptr;
};

template <typename Function>
bool resolve(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

bool openFreeImage(FreeImageApi &api, std::string &error)
{
    void *library = ::dlopen("libfreeimage.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *reason = ::dlerror();
        error = std::string("cannot open FreeImage for this bitmap: ") + (reason ? reason : "unknown reason");
        return false;
    }
    // The first missing function stops the lookups and leaves the later pointers null, so api must
    // not be used after a false return.
    if (!resolve(library, "FreeImage_GetFileType", api.fileType) || !resolve(library, "FreeImage_Load", api.load)
        || !resolve(library, "FreeImage_Unload", api.unload)
        || !resolve(library, "FreeImage_ConvertTo24Bits", api.to24)
        || !resolve(library, "FreeImage_GetWidth", api.width) || !resolve(library, "FreeImage_GetHeight", api.height)
        || !resolve(library, "FreeImage_GetScanLine", api.scanLine)) {
        error = "this FreeImage lacks a function bmp2jpg needs";
        return false;
    }
    return true;
}

} // namespace

bool decodeWithFreeImage(const std::string &path, const BitmapHeader &header, std::vector<uint8_t> &rgb,
                         std::string &error)
{
    FreeImageApi api;
    if (!openFreeImage(api, error))
        return false;
    if (api.fileType(path.c_str(), 0) != FIF_BMP) {
        error = "unreadable Windows bitmap";
        return false;
    }
    FIBITMAP *loaded = api.load(FIF_BMP, path.c_str(), 0);
    // The 24-bit copy is a separate bitmap, so the loaded one is unloaded at once, whether or not
    // conversion succeeded; only converted is unloaded at the end.
    FIBITMAP *converted = loaded ? api.to24(loaded) : nullptr;
    if (loaded)
        api.unload(loaded);
    if (!converted) {
        error = "unreadable Windows bitmap";
        return false;
    }
    const int width = int(api.width(converted));
    const int height = int(api.height(converted));
    // FreeImage read the size the header claims; the header check stands
    // for it.
    bool ok = width == header.width && height == header.height;
    if (ok)
        rgb.resize(size_t(width) * size_t(height) * 3);
    for (int y = 0; ok && y < height; ++y) {
        // FreeImage keeps rows bottom-up, pixels in its own byte order.
        const BYTE *from = api.scanLine(converted, height - 1 - y);
        // Output row y starts at y * width * 3 bytes: with width 640, row 2 starts at byte 3840.
        uint8_t *to = rgb.data() + size_t(y) * size_t(width) * 3;
        ok = from != nullptr;
        for (int x = 0; ok && x < width; ++x, from += 3, to += 3) {
            // FI_RGBA_RED and the others give each channel's offset in FreeImage's pixel byte
            // order, so the output is always red, green, blue.
            to[0] = from[FI_RGBA_RED];
            to[1] = from[FI_RGBA_GREEN];
            to[2] = from[FI_RGBA_BLUE];
        }
    }
    api.unload(converted);
    if (!ok)
        error = "unreadable Windows bitmap";
    return ok;
}
