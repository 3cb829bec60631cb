/*
 * Converts packed 8-bit RGB pictures to studio-range YUV 4:2:0 in integer fixed point: one luma
 * sample per pixel and one Cb and one Cr sample per 2 x 2 block. convertRows does the work on any
 * band of chroma rows, writing into planes the caller gives it. YuvPicture owns tightly packed
 * planes, fills them through convertRows and hands them out as a YuvPlanes view.
 */
#include "tools/mpeg2enc/yuvpicture.h"

#include <algorithm>

namespace {

// BT.601 studio-range conversion with 14 fractional bits.
inline uint8_t lumaOf(int r, int g, int b)
{
    // Adding half of 1 << 14 rounds before the shift. Black maps to ((0 + 8192) >> 14) + 16 = 16.
    // White (255, 255, 255) maps to ((14071 * 255 + 8192) >> 14) + 16 = 219 + 16 = 235.
    return uint8_t(((4207 * r + 8260 * g + 1604 * b + (1 << 13)) >> 14) + 16);
}

// Chroma from the weighted colour sums of 4 pixels: 14 + 2 fractional bits.
inline uint8_t chromaOf(int weighted)
{
    // For grey input each set of weights sums to zero, so any grey gives ((0 + 32768) >> 16) + 128
    // = 128. The clamp keeps every result within 16 to 240.
    return uint8_t(std::clamp(((weighted + (1 << 15)) >> 16) + 128, 16, 240));
}

} // namespace

// Every RGB row is read once. MPEG-1 places chroma samples in the middle
// of each 2 x 2 block: the plain average of the four pixels is the right
// filter. A last odd row or column stands in for its missing neighbour.
void convertRows(const RgbPicture &picture, uint8_t *const planes[3], const int linesize[3], int first, int end)
{
    const int w = picture.width;
    const int h = picture.height;
    const size_t stride = size_t(w) * 3;
    const int pairs = w / 2;
    for (int y = first; y < end; ++y) {
        // On an odd height the last chroma row has only one RGB row. row1 and luma1 point back at
        // row 0, so that row's luma is written twice with the same values and counts twice in the
        // chroma sums.
        const bool second = 2 * y + 1 < h;
        const uint8_t *row0 = picture.pixels + size_t(2 * y) * stride;
        const uint8_t *row1 = second ? row0 + stride : row0;
        uint8_t *luma0 = planes[0] + size_t(2 * y) * size_t(linesize[0]);
        uint8_t *luma1 = second ? luma0 + linesize[0] : luma0;
        uint8_t *cb = planes[1] + size_t(y) * size_t(linesize[1]);
        uint8_t *cr = planes[2] + size_t(y) * size_t(linesize[2]);
        for (int x = 0; x < pairs; ++x) {
            const uint8_t *a = row0 + 6 * x;
            const uint8_t *b = row1 + 6 * x;
            luma0[2 * x] = lumaOf(a[0], a[1], a[2]);
            luma0[2 * x + 1] = lumaOf(a[3], a[4], a[5]);
            luma1[2 * x] = lumaOf(b[0], b[1], b[2]);
            luma1[2 * x + 1] = lumaOf(b[3], b[4], b[5]);
            const int r = a[0] + a[3] + b[0] + b[3];
            const int g = a[1] + a[4] + b[1] + b[4];
            const int bl = a[2] + a[5] + b[2] + b[5];
            cb[x] = chromaOf(-2428 * r - 4768 * g + 7196 * bl);
            cr[x] = chromaOf(7196 * r - 6026 * g - 1170 * bl);
        }
        if (w % 2) {
            const uint8_t *a = row0 + 6 * pairs;
            const uint8_t *b = row1 + 6 * pairs;
            luma0[w - 1] = lumaOf(a[0], a[1], a[2]);
            luma1[w - 1] = lumaOf(b[0], b[1], b[2]);
            // The lone pixel of each row is doubled so the sums weigh four samples, as the 16-bit
            // shift in chromaOf expects.
            const int r = 2 * (a[0] + b[0]);
            const int g = 2 * (a[1] + b[1]);
            const int bl = 2 * (a[2] + b[2]);
            cb[pairs] = chromaOf(-2428 * r - 4768 * g + 7196 * bl);
            cr[pairs] = chromaOf(7196 * r - 6026 * g - 1170 * bl);
        }
    }
}

YuvPicture::YuvPicture(int width, int height)
    : width(width)
    , height(height)
{
    const size_t chroma = size_t((width + 1) / 2) * size_t((height + 1) / 2);
    plane[0].assign(size_t(width) * size_t(height), 16);
    plane[1].assign(chroma, 128);
    plane[2].assign(chroma, 128);
}

YuvPicture::YuvPicture(const RgbPicture &picture)
    : YuvPicture(picture.width, picture.height)
{
    const int cw = (width + 1) / 2;
    const int ch = (height + 1) / 2;
    uint8_t *const planes[3] = {plane[0].data(), plane[1].data(), plane[2].data()};
    const int linesize[3] = {width, cw, cw};
    convertRows(picture, planes, linesize, 0, ch);
}

YuvPlanes YuvPicture::view() const
{
    YuvPlanes v;
    v.width = width;
    v.height = height;
    for (int i = 0; i < 3; ++i) {
        v.data[i] = plane[i].data();
        v.linesize[i] = i ? (width + 1) / 2 : width;
    }
    return v;
}
