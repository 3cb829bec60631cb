#include "tools/mpeg2enc/intraencoder.h"

#include "tools/mpeg2enc/lambdacoder.h"
#include "tools/mpeg2enc/quantisersearch.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

namespace {

constexpr int kFinestQuantiser = 2;
constexpr int kCoarsestQuantiser = 31;

// BT.601 studio-range conversion with 14 fractional bits.
inline uint8_t lumaOf(int r, int g, int b)
{
    return uint8_t(((4207 * r + 8260 * g + 1604 * b + (1 << 13)) >> 14) + 16);
}

// Chroma from the weighted colour sums of 4 pixels: 14 + 2 fractional bits.
inline uint8_t chromaOf(int weighted)
{
    return uint8_t(std::clamp(((weighted + (1 << 15)) >> 16) + 128, 16, 240));
}

// Converts chroma rows [first, end) and their two luma rows each, so that
// every RGB row is read once. MPEG-1 places chroma samples in the middle
// of each 2 x 2 block: the plain average of the four pixels is the right
// filter. A last odd row or column stands in for its missing neighbour.
void convertRows(const RgbPicture &picture, AVFrame *frame, int first, int end)
{
    const int w = picture.width;
    const int h = picture.height;
    const size_t stride = size_t(w) * 3;
    const int pairs = w / 2;
    for (int y = first; y < end; ++y) {
        const bool second = 2 * y + 1 < h;
        const uint8_t *row0 = picture.pixels + size_t(2 * y) * stride;
        const uint8_t *row1 = second ? row0 + stride : row0;
        uint8_t *luma0 = frame->data[0] + size_t(2 * y) * size_t(frame->linesize[0]);
        uint8_t *luma1 = second ? luma0 + frame->linesize[0] : luma0;
        uint8_t *cb = frame->data[1] + size_t(y) * size_t(frame->linesize[1]);
        uint8_t *cr = frame->data[2] + size_t(y) * size_t(frame->linesize[2]);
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
            const int r = 2 * (a[0] + b[0]);
            const int g = 2 * (a[1] + b[1]);
            const int bl = 2 * (a[2] + b[2]);
            cb[pairs] = chromaOf(-2428 * r - 4768 * g + 7196 * bl);
            cr[pairs] = chromaOf(7196 * r - 6026 * g - 1170 * bl);
        }
    }
}

struct BitWriter
{
    std::vector<uint8_t> &bytes;
    size_t bitPos;
    void put(int count, unsigned value)
    {
        for (int i = count - 1; i >= 0; --i, ++bitPos) {
            const uint8_t mask = uint8_t(0x80u >> (bitPos % 8));
            if ((value >> i) & 1u)
                bytes[bitPos / 8] |= mask;
            else
                bytes[bitPos / 8] &= uint8_t(~mask);
        }
    }
};

} // namespace

IntraEncoder::IntraEncoder(const EncoderParameters &parameters)
    : m_parameters(parameters)
    , m_coder(parameters)
    , m_helperCoder(parameters)
{
    // Opening a context takes a millisecond or two: the helper thread's
    // open on the other core while this one reads and converts the
    // picture. A failure shows again, with its message, when the encoding
    // opens it.
    try {
        m_opening = std::thread([this] {
            std::string ignored;
            m_helperCoder.prepare(false, ignored);
            m_helperCoder.prepare(true, ignored);
        });
    } catch (const std::system_error &) {
    }
}

IntraEncoder::~IntraEncoder()
{
    finishOpening();
    av_frame_free(&m_frame);
}

void IntraEncoder::finishOpening()
{
    if (m_opening.joinable())
        m_opening.join();
}

bool IntraEncoder::setPicture(const RgbPicture &picture, std::string &error)
{
    const int w = m_parameters.width;
    const int h = m_parameters.height;
    if (picture.width != w || picture.height != h) {
        error = "the picture is " + std::to_string(picture.width) + " x " + std::to_string(picture.height)
            + ", the parameter file asks for " + std::to_string(w) + " x " + std::to_string(h);
        return false;
    }
    int rc = 0;
    if (!m_frame) {
        m_frame = av_frame_alloc();
        if (!m_frame) {
            error = "out of memory";
            return false;
        }
        m_frame->format = AV_PIX_FMT_YUV420P;
        m_frame->width = w;
        m_frame->height = h;
        rc = av_frame_get_buffer(m_frame, 0);
    } else {
        // libavcodec may still hold the last picture.
        rc = av_frame_make_writable(m_frame);
    }
    if (rc < 0) {
        error = "no memory for the picture: " + libraryError(rc);
        return false;
    }

    // On this thread only: the other core opens the contexts meanwhile.
    convertRows(picture, m_frame, 0, (h + 1) / 2);
    return true;
}

size_t CodedPicture::bytes() const
{
    size_t total = headers.size();
    for (const CodedRow &row : rows)
        total += row.slice.size();
    return total;
}

double CodedPicture::distortion() const
{
    double total = 0;
    for (const CodedRow &row : rows)
        total += row.distortion;
    return total;
}

std::vector<uint8_t> CodedPicture::stream() const
{
    std::vector<uint8_t> out;
    out.reserve(bytes() + 4);
    out.insert(out.end(), headers.begin(), headers.end());
    for (size_t r = 0; r < rows.size(); ++r) {
        const size_t at = out.size();
        out.insert(out.end(), rows[r].slice.begin(), rows[r].slice.end());
        out[at + 3] = uint8_t(r + 1);
    }
    return out;
}

bool IntraEncoder::run(const std::vector<EncodingJob *> &jobs, std::string &error)
{
    m_encodings += int(jobs.size());
    const int rows = rowCount();
    for (EncodingJob *job : jobs)
        job->picture.rows.assign(size_t(rows), CodedRow());
    // Each thread codes its half of the rows in every job, so the two stay
    // equally busy whatever the mix of plain and trellis encodings. Each
    // coder has contexts of its own and every row is coded alone, so the
    // streams do not depend on the threads.
    struct Part
    {
        std::string error;
        bool ok = true;
    };
    auto work = [this, &jobs](PictureCoder &coder, int first, int end, Part &part) {
        for (EncodingJob *job : jobs) {
            for (int r = first; r < end && part.ok; ++r)
                part.ok = coder.encodeRow(m_frame, r, job->settings, job->picture.rows[size_t(r)],
                                          r == 0 ? &job->picture.headers : nullptr, part.error);
        }
    };
    finishOpening();
    const int middle = rows / 2;
    Part parts[2];
    std::thread helper;
    if (middle > 0) {
        try {
            helper = std::thread(work, std::ref(m_helperCoder), middle, rows, std::ref(parts[1]));
        } catch (const std::system_error &) {
        }
    }
    work(m_coder, 0, middle, parts[0]);
    if (helper.joinable())
        helper.join();
    else
        work(m_coder, middle, rows, parts[1]);
    for (const Part &part : parts) {
        if (!part.ok) {
            error = part.error;
            return false;
        }
    }
    return true;
}

bool IntraEncoder::encodeBest(long long timeCode, std::vector<uint8_t> &stream, Settings &chosen, std::string &error)
{
    CodedPicture picture;
    QuantiserSearch search(double(m_parameters.pictureBudget()),
                           [this](const std::vector<EncodingJob *> &jobs, std::string &error) { return run(jobs, error); });
    if (!search.run(picture, chosen, error))
        return false;
    stream = picture.stream();
    chosen.quantiser = kFinestQuantiser;
    chosen.finest = kCoarsestQuantiser;
    for (const CodedRow &row : picture.rows) {
        const int q = row.slice.size() > 4 ? row.slice[4] >> 3 : kCoarsestQuantiser;
        chosen.quantiser = std::max(chosen.quantiser, q);
        chosen.finest = std::min(chosen.finest, q);
    }
    setHeaderFields(stream, m_parameters, timeCode);
    return true;
}

bool IntraEncoder::encodeByLambda(long long timeCode, std::vector<uint8_t> &stream, Settings &chosen,
                                  std::string &error)
{
    if (!m_frame) {
        error = "no picture to encode";
        return false;
    }
    YuvPlanes planes;
    planes.width = m_parameters.width;
    planes.height = m_parameters.height;
    for (int i = 0; i < 3; ++i) {
        planes.data[i] = m_frame->data[i];
        planes.linesize[i] = m_frame->linesize[i];
    }
    const LambdaCoder coder(planes);
    int encodings = 0;
    const CodedPicture picture = coder.codeWithin(double(m_parameters.pictureBudget()), &encodings);
    m_encodings += encodings;
    stream = picture.stream();
    chosen = {1, false, 31};
    for (const CodedRow &row : picture.rows) {
        const int q = row.slice.size() > 4 ? row.slice[4] >> 3 : 31;
        chosen.quantiser = std::max(chosen.quantiser, q);
        chosen.finest = std::min(chosen.finest, q);
    }
    setHeaderFields(stream, m_parameters, timeCode);
    return true;
}

void setHeaderFields(std::vector<uint8_t> &stream, const EncoderParameters &p, long long timeCode)
{
    const unsigned bitRateField = unsigned(std::ceil(p.bitRate / 400.0));
    // Time code fields as libavcodec writes them: frames counted at the
    // rounded frame rate, no drop-frame counting.
    const long long fps = (p.frameRateNum() + p.frameRateDen() / 2) / p.frameRateDen();
    for (size_t i = 0; i + 12 <= stream.size(); ++i) {
        if (stream[i] != 0 || stream[i + 1] != 0 || stream[i + 2] != 1)
            continue;
        if (stream[i + 3] == 0xB3) {
            BitWriter w{stream, (i + 4) * 8};
            w.put(12, unsigned(p.width));
            w.put(12, unsigned(p.height));
            w.put(4, unsigned(p.aspectCode));
            w.put(4, unsigned(p.frameRateCode));
            w.put(18, bitRateField);
            w.put(1, 1);   // marker bit
            w.put(10, unsigned(p.vbvBufferSize));
            w.put(1, unsigned(p.constrainedParameters));
            i += 11;
        } else if (stream[i + 3] == 0xB8) {
            BitWriter w{stream, (i + 4) * 8};
            w.put(1, 0);   // drop-frame flag
            w.put(5, unsigned((timeCode / (fps * 3600)) % 24));
            w.put(6, unsigned((timeCode / (fps * 60)) % 60));
            w.put(1, 1);   // marker bit
            w.put(6, unsigned((timeCode / fps) % 60));
            w.put(6, unsigned(timeCode % fps));
            w.put(1, 1);   // closed GOP: every picture is intra coded
            w.put(1, 0);   // broken link
            i += 7;
        }
    }
}
