#include "tools/mpeg2enc/intraencoder.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cmath>
#include <map>
#include <system_error>
#include <thread>

namespace {

constexpr int kFinestQuantiser = 2;
constexpr int kCoarsestQuantiser = 31;
// The search (tuned on photos, logos, text, screenshots and noise):
// the first plain encoding, the most plain ones before the first trellis
// one, and how close (as a factor) to a measured quantiser the aim may lie
// for the plain size curve to be trusted there; how far (relative) an
// estimate must lie over the budget to be trusted without a trellis
// encoding, how near the budget an estimate leaves a neighbour's trellis
// size in doubt, and the rounds of trellis encodings aimed by estimate
// before the search falls back to halving.
constexpr int kFirstProbe = 31;
constexpr int kMaxPlainProbes = 4;
constexpr double kNear = 1.5;
constexpr double kSureMargin = 0.02;
constexpr double kDoubt = 0.05;
constexpr int kTrustedRounds = 3;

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

// Picture size against quantiser near two measured points: a power law,
// which follows photos, logos and text better than a + b / q.
struct PowerLaw
{
    double q0 = 1;
    double s0 = 0;
    double k = 0;

    static PowerLaw through(int q0, double s0, int q1, double s1)
    {
        PowerLaw law;
        law.q0 = q0;
        law.s0 = s0;
        if (q0 != q1 && s0 > 0 && s1 > 0)
            law.k = std::max(0.0, std::log(s0 / s1) / std::log(double(q1) / q0));
        return law;
    }
    double size(int q) const { return s0 * std::pow(q0 / q, k); }
};

// Plain size at any quantiser from the measured ones: the power law through
// the two nearest, or from a single one a slope typical of photos and
// logos.
double plainSize(const std::map<int, double> &plain, int q)
{
    int first = 0;
    int second = 0;
    for (const auto &entry : plain) {
        if (!first || std::abs(entry.first - q) < std::abs(first - q)) {
            second = first;
            first = entry.first;
        } else if (!second || std::abs(entry.first - q) < std::abs(second - q)) {
            second = entry.first;
        }
    }
    if (!second)
        return plain.at(first) * std::pow(double(first) / q, 0.6);
    return PowerLaw::through(first, plain.at(first), second, plain.at(second)).size(q);
}

// Trellis to plain size at one quantiser: a few per cent more near 2, less
// and less towards 31. The fit over photos, logos, text and noise; single
// pictures lie up to 5 % off it (noise at 31 more), which the measured
// trellis sizes then correct.
double trellisRatio(int q)
{
    return 1.05 - 0.03 * std::log(double(q));
}

// The finest quantiser in [from, to] whose size and every coarser one's up
// to `to` fit the budget by the estimate; -1 when `to` does not.
template<typename Size>
int finestFitting(Size size, double budget, int from, int to)
{
    int best = -1;
    for (int q = to; q >= from; --q) {
        if (size(q) > budget)
            break;
        best = q;
    }
    return best;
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
    // Opening a context takes a millisecond or two: the trellis one, not
    // needed before the first plain encodings, opens on the other core. A
    // failure shows again, with its message, when the encoding opens it.
    try {
        m_opening = std::thread([this] {
            std::string ignored;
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

bool IntraEncoder::run(Job *trellisJob, Job *mainJobs, int mainCount, std::string &error)
{
    m_encodings += mainCount + (trellisJob ? 1 : 0);
    auto work = [this](PictureCoder &coder, Job &job) {
        job.ok = coder.encode(m_frame, job.settings.quantiser, job.settings.trellis, job.stream, job.error);
    };
    // The trellis encoding on a helper thread while this one codes the
    // others: trellis quantisation is branchy scalar code, plain coding
    // mostly vector arithmetic, and the two share this machine's cores
    // well (two plain encodings side by side gain nothing). Each coder has
    // contexts of its own, so the streams do not depend on the threads.
    if (trellisJob)
        finishOpening();
    std::thread helper;
    if (trellisJob && mainCount > 0) {
        try {
            helper = std::thread(work, std::ref(m_helperCoder), std::ref(*trellisJob));
        } catch (const std::system_error &) {
        }
    }
    for (int i = 0; i < mainCount; ++i)
        work(m_coder, mainJobs[i]);
    if (helper.joinable())
        helper.join();
    else if (trellisJob)
        work(m_helperCoder, *trellisJob);

    for (int i = 0; i < mainCount; ++i) {
        if (!mainJobs[i].ok) {
            error = mainJobs[i].error;
            return false;
        }
    }
    if (trellisJob && !trellisJob->ok) {
        error = trellisJob->error;
        return false;
    }
    return true;
}

bool IntraEncoder::search(std::vector<uint8_t> &stream, Settings &chosen, std::string &error)
{
    const double budget = double(m_parameters.pictureBudget());
    std::map<int, double> plain;
    std::map<int, std::vector<uint8_t>> plainStreams;
    std::map<int, std::vector<uint8_t>> trellis;
    // Plain encodings of those quantisers (in range, not yet coded), with
    // the trellis one (0: none) beside them.
    auto code = [&](std::initializer_list<int> plainQuantisers, int trellisQuantiser) {
        std::vector<Job> plainJobs;
        for (int q : plainQuantisers) {
            if (q >= kFinestQuantiser && q <= kCoarsestQuantiser && !plain.count(q)) {
                plainJobs.emplace_back();
                plainJobs.back().settings = {q, false};
                plain[q] = 0;   // claimed, so that a quantiser is coded once
            }
        }
        Job trellisJob;
        trellisJob.settings = {trellisQuantiser, true};
        if (!run(trellisQuantiser ? &trellisJob : nullptr, plainJobs.data(), int(plainJobs.size()), error))
            return false;
        for (Job &job : plainJobs) {
            plain[job.settings.quantiser] = double(job.stream.size());
            plainStreams[job.settings.quantiser].swap(job.stream);
        }
        if (trellisQuantiser)
            trellis[trellisQuantiser].swap(trellisJob.stream);
        return true;
    };

    // The picture for q, the finest quantiser whose trellis picture fits
    // (31 when none does): that trellis picture, unless a plain one fits at
    // a finer quantiser still, as happens with noise-like detail, where
    // trellis quantisation may code a picture larger than plain coding;
    // the finer quantiser gives the better picture then. When nothing
    // fits, the smaller of the two at 31.
    auto finish = [&](int q) {
        if (double(trellis[q].size()) > budget) {
            if (!code({q}, 0))
                return false;
            const bool smaller = trellis[q].size() <= plainStreams[q].size();
            stream.swap(smaller ? trellis[q] : plainStreams[q]);
            chosen = {q, smaller};
            return true;
        }
        int finer = q;
        while (finer > kFinestQuantiser) {
            if (!code({finer - 1}, 0))
                return false;
            if (plain[finer - 1] > budget)
                break;
            --finer;
        }
        stream.swap(finer < q ? plainStreams[finer] : trellis[q]);
        chosen = {finer, finer == q};
        return true;
    };

    // Two trellis encodings at once.
    auto codeBoth = [&](int q, int other) {
        Job jobs[2];
        jobs[0].settings = {q, true};
        jobs[1].settings = {other, true};
        if (!run(&jobs[0], &jobs[1], 1, error))
            return false;
        for (Job &job : jobs)
            trellis[job.settings.quantiser].swap(job.stream);
        return true;
    };

    // Plain encodings, several times quicker than trellis ones, find where
    // the trellis one should fit: the typical trellis to plain ratio turns
    // the plain size curve into a first estimate. The first at 31, the
    // cheapest: where even that is over the budget, its trellis encoding
    // may be all that is left to do.
    if (!code({kFirstProbe}, 0))
        return false;
    for (int probe = 1; probe < kMaxPlainProbes; ++probe) {
        auto estimate = [&](int q) { return plainSize(plain, q) * trellisRatio(q); };
        const int aim = finestFitting(estimate, budget, kFinestQuantiser, kCoarsestQuantiser);
        const int q = aim < 0 ? kCoarsestQuantiser : aim;
        if (plain.count(q))
            break;
        // After the second, only where the aim lies far from every
        // measured point: the size curve bends.
        if (probe > 1) {
            double nearest = HUGE_VAL;
            for (const auto &entry : plain)
                nearest = std::min(nearest, std::abs(std::log(double(entry.first) / q)));
            if (nearest <= std::log(kNear))
                break;
        }
        if (!code({q}, 0))
            return false;
    }

    for (int rounds = 0;;) {
        // Coarsest measured not to fit, finest measured to fit.
        int tooBig = kFinestQuantiser - 1;
        int fits = kCoarsestQuantiser + 1;
        for (const auto &[q, coded] : trellis) {
            if (double(coded.size()) <= budget)
                fits = std::min(fits, q);
            else
                tooBig = std::max(tooBig, q);
        }
        // (Sizes not falling with the quantiser could leave a measured
        // fitting one finer than one too big: take it.)
        if (fits <= kCoarsestQuantiser && (fits == tooBig + 1 || fits == kFinestQuantiser || tooBig > fits))
            return finish(fits);
        if (tooBig >= kCoarsestQuantiser)
            return finish(kCoarsestQuantiser);

        // A picture's own trellis ratio lies up to 5 % off the typical one
        // and drifts slowly with the quantiser (faster for noise at coarse
        // quantisers): the measured trellis encodings on either side of the
        // open range correct the estimate, interpolated between them.
        std::map<int, double> correction;
        for (int q : {tooBig, fits}) {
            if (!trellis.count(q))
                continue;
            if (!code({q}, 0))
                return false;
            correction[q] = double(trellis[q].size()) / (plain[q] * trellisRatio(q));
        }
        auto estimate = [&](int q) {
            double c = 1.0;
            if (correction.size() == 1) {
                c = correction.begin()->second;
            } else if (correction.size() == 2) {
                const double t = double(q - tooBig) / double(fits - tooBig);
                c = correction[tooBig] + std::clamp(t, 0.0, 1.0) * (correction[fits] - correction[tooBig]);
            }
            return plainSize(plain, q) * trellisRatio(q) * c;
        };

        // A fitting picture whose next finer quantiser lies over the budget
        // by the corrected estimate from its measured plain size is taken
        // without coding that one: a step's ratio drift stayed within 4 %
        // on photos, logos, text and noise, mostly within 2.
        if (fits <= kCoarsestQuantiser) {
            if (!code({fits - 1}, 0))
                return false;
            if (estimate(fits - 1) > budget * (1 + kSureMargin))
                return finish(fits);
        }
        const int last = std::min(fits, kCoarsestQuantiser + 1) - 1;
        int next = finestFitting(estimate, budget, tooBig + 1, last);
        if (next < 0)
            next = last;
        // Should the estimates keep missing on some odd picture, halve the
        // open range instead.
        if (++rounds > kTrustedRounds && last - tooBig > 2)
            next = (tooBig + 1 + last) / 2;
        // Where the estimate leaves the deciding neighbour in doubt (the one
        // whose estimate lies nearer the budget), it is coded at the same
        // time: two trellis encodings side by side take about a third longer
        // than one. Otherwise the plain sizes that the next decision will
        // want if the picture fits as expected.
        const double over = next - 1 > tooBig ? estimate(next - 1) / budget - 1 : HUGE_VAL;
        const double under = next + 1 < fits && next < kCoarsestQuantiser ? 1 - estimate(next) / budget : HUGE_VAL;
        int neighbour = 0;
        if (std::min(over, under) <= kDoubt)
            neighbour = over <= under ? next - 1 : next + 1;
        bool coded = false;
        if (neighbour && !trellis.count(neighbour))
            coded = codeBoth(next, neighbour);
        else if (estimate(next) <= budget)
            coded = code({next, next - 1}, next);
        else
            coded = code({}, next);
        if (!coded)
            return false;
    }
}

bool IntraEncoder::encodeBest(long long timeCode, std::vector<uint8_t> &stream, Settings &chosen, std::string &error)
{
    if (!search(stream, chosen, error))
        return false;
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
