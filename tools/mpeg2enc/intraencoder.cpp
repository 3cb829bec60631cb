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

// The coarsest and the finest of the slices' quantisers in a stream.
IntraEncoder::Settings sliceQuantisers(const std::vector<uint8_t> &stream)
{
    IntraEncoder::Settings chosen{1, false, 31};
    for (size_t i = 0; i + 4 < stream.size(); ++i) {
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1 && stream[i + 3] >= 0x01
            && stream[i + 3] <= 0xAF) {
            const int q = stream[i + 4] >> 3;
            chosen.quantiser = std::max(chosen.quantiser, q);
            chosen.finest = std::min(chosen.finest, q);
        }
    }
    return chosen;
}

std::string pictureSizeMismatch(const RgbPicture &picture, const EncoderParameters &parameters)
{
    return "the picture is " + std::to_string(picture.width) + " x " + std::to_string(picture.height)
        + ", the parameter file asks for " + std::to_string(parameters.width) + " x "
        + std::to_string(parameters.height);
}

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
        error = pictureSizeMismatch(picture, m_parameters);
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
    convertRows(picture, m_frame->data, m_frame->linesize, 0, (h + 1) / 2);
    return true;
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
    const Settings slices = sliceQuantisers(stream);
    chosen.quantiser = slices.quantiser;
    chosen.finest = slices.finest;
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
    int encodings = 0;
    stream = encodeWithinBudget(planes, m_parameters, timeCode, &encodings);
    m_encodings += encodings;
    chosen = sliceQuantisers(stream);
    return true;
}

