/*
 * Compresses rows into an in-memory JPEG with libjpeg, pulling each row from a callback from top
 * to bottom. An error inside libjpeg becomes a longjmp back to writeJpeg, which then frees the
 * compressor and the output buffer and reports the formatted message.
 */
#include "tools/bmp2jpg/jpegwriter.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

// base must stay the first member: libjpeg hands back only the jpeg_error_mgr pointer, and
// errorExit casts it to the enclosing ErrorManager.
struct ErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void errorExit(j_common_ptr cinfo)
{
    auto *manager = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->message);
    // Never returns into libjpeg.
    std::longjmp(manager->jump, 1);
}

} // namespace

bool writeJpeg(int width, int height, JpegRowLayout layout, const JpegRowSource &row, int quality,
               std::vector<uint8_t> &jpeg, std::string &error)
{
    if (!row || width < 1 || height < 1) {
        error = "no picture to encode";
        return false;
    }

    jpeg_compress_struct cinfo {};
    ErrorManager manager {};
    cinfo.err = jpeg_std_error(&manager.base);
    manager.base.error_exit = errorExit;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // libjpeg updates buffer and size through the pointers given to jpeg_mem_dest; after a jump
    // buffer may be null or partly filled, and free accepts both.
    if (setjmp(manager.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        error = manager.message;
        return false;
    }

    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    // libjpeg-turbo takes the bitmap's byte orders as they are.
    cinfo.input_components = layout == JpegRowLayout::Bgrx ? 4 : 3;
    cinfo.in_color_space = layout == JpegRowLayout::Rgb ? JCS_RGB
                         : layout == JpegRowLayout::Bgr ? JCS_EXT_BGR
                                                        : JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Setting sampling factor 1 on every component turns off chroma subsampling.
    if (quality >= 100) {
        for (int c = 0; c < cinfo.num_components; ++c) {
            cinfo.comp_info[c].h_samp_factor = 1;
            cinfo.comp_info[c].v_samp_factor = 1;
        }
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW line = const_cast<JSAMPROW>(row(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &line, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);

    jpeg.assign(buffer, buffer + size);
    std::free(buffer);
    return true;
}
