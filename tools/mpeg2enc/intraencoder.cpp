#include "tools/mpeg2enc/intraencoder.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cmath>
#include <iterator>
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
// Past quantiser 31, the halvings of the trellis weight's range: a few
// per cent apart at the end, where the rows' mix takes over.
constexpr int kLambdaHalvings = 5;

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

// Gives the rows the candidates' encodings that buy the most quality per
// byte until the budget is full. Each row's choices are reduced to their
// lower convex hull of distortion against bytes; starting from the
// smallest, the step with the steepest fall in distortion per byte that
// still fits is taken, row by row, until none fits. Returns base where
// that does not do better.
CodedPicture fillBudget(const CodedPicture &base, const std::vector<const CodedPicture *> &candidates,
                        double budget)
{
    struct Point
    {
        double bytes;
        double distortion;
        const CodedRow *row;
    };
    const size_t rows = base.rows.size();
    std::vector<std::vector<Point>> hulls(rows);
    double total = double(base.headers.size());
    for (size_t r = 0; r < rows; ++r) {
        std::vector<Point> points{{double(base.rows[r].slice.size()), base.rows[r].distortion, &base.rows[r]}};
        for (const CodedPicture *c : candidates) {
            if (c->rows.size() == rows)
                points.push_back({double(c->rows[r].slice.size()), c->rows[r].distortion, &c->rows[r]});
        }
        std::sort(points.begin(), points.end(), [](const Point &a, const Point &b) {
            return a.bytes < b.bytes || (a.bytes == b.bytes && a.distortion < b.distortion);
        });
        std::vector<Point> &hull = hulls[r];
        for (const Point &p : points) {
            if (!hull.empty() && p.distortion >= hull.back().distortion)
                continue;   // more bytes for no better picture
            // Drop points above the line from their left neighbour to p.
            while (hull.size() >= 2) {
                const Point &a = hull[hull.size() - 2];
                const Point &b = hull.back();
                if ((b.distortion - a.distortion) * (p.bytes - a.bytes) < (p.distortion - a.distortion) * (b.bytes - a.bytes))
                    break;
                hull.pop_back();
            }
            hull.push_back(p);
        }
        total += hull.front().bytes;
    }

    std::vector<size_t> at(rows, 0);
    for (;;) {
        double bestSlope = 0;
        size_t best = rows;
        for (size_t r = 0; r < rows; ++r) {
            if (at[r] + 1 >= hulls[r].size())
                continue;
            const Point &now = hulls[r][at[r]];
            const Point &next = hulls[r][at[r] + 1];
            if (total - now.bytes + next.bytes > budget)
                continue;
            const double slope = (now.distortion - next.distortion) / (next.bytes - now.bytes);
            if (slope > bestSlope) {
                bestSlope = slope;
                best = r;
            }
        }
        if (best == rows)
            break;
        total += hulls[best][at[best] + 1].bytes - hulls[best][at[best]].bytes;
        ++at[best];
    }

    double distortion = 0;
    for (size_t r = 0; r < rows; ++r)
        distortion += hulls[r][at[r]].distortion;
    if (total > budget || distortion >= base.distortion())
        return base;
    CodedPicture filled;
    filled.headers = base.headers;
    filled.rows.reserve(rows);
    for (size_t r = 0; r < rows; ++r)
        filled.rows.push_back(*hulls[r][at[r]].row);
    return filled;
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

bool IntraEncoder::run(std::vector<Job *> jobs, std::string &error)
{
    m_encodings += int(jobs.size());
    const int rows = rowCount();
    for (Job *job : jobs)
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
        for (Job *job : jobs) {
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

bool IntraEncoder::search(CodedPicture &result, Settings &chosen, std::string &error)
{
    const double budget = double(m_parameters.pictureBudget());
    std::map<int, double> plain;
    std::map<int, CodedPicture> plainPictures;
    std::map<int, CodedPicture> trellis;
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
        std::vector<Job *> jobs;
        if (trellisQuantiser)
            jobs.push_back(&trellisJob);
        for (Job &job : plainJobs)
            jobs.push_back(&job);
        if (!run(jobs, error))
            return false;
        for (Job &job : plainJobs) {
            plain[job.settings.quantiser] = double(job.picture.bytes());
            plainPictures[job.settings.quantiser] = std::move(job.picture);
        }
        if (trellisQuantiser)
            trellis[trellisQuantiser] = std::move(trellisJob.picture);
        return true;
    };

    // The picture for q, the finest quantiser whose trellis picture fits
    // (31 when none does): that trellis picture, unless a plain one fits at
    // a finer quantiser still, as happens with noise-like detail, where
    // trellis quantisation may code a picture larger than plain coding;
    // the finer quantiser gives the better picture then. When nothing
    // fits, the smaller of the two at 31.
    auto choose = [&](int q) {
        if (double(trellis[q].bytes()) > budget) {
            if (!code({q}, 0))
                return false;
            const bool smaller = trellis[q].bytes() <= plainPictures[q].bytes();
            result = std::move(smaller ? trellis[q] : plainPictures[q]);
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
        result = finer < q ? plainPictures[finer] : trellis[q];
        chosen = {finer, finer == q};
        return true;
    };
    // The whole-step picture, then the budget filled from every encoding
    // made on the way, the next finer trellis step among them.
    // Past quantiser 31: the trellis with a growing weight on rate (found
    // by halving its logarithm), then blocks cut to fewer and fewer zig-zag
    // coefficients, down to DC alone. The rows are then mixed from every
    // encoding made, as above, so they land just under the budget.
    auto squeeze = [&]() {
        std::vector<CodedPicture> coded;
        auto codeStep = [&](double scale, int keep) {
            Job job;
            job.settings = {kCoarsestQuantiser, true, scale, keep};
            if (!run({&job}, error))
                return false;
            coded.push_back(std::move(job.picture));
            return true;
        };
        auto fitting = [&] { return double(coded.back().bytes()) <= budget; };
        int base = -1;
        if (!codeStep(maxLambdaScale(), 64))
            return false;
        if (fitting()) {
            base = 0;
            double tooBig = 1.0;
            double fits = maxLambdaScale();
            for (int i = 0; i < kLambdaHalvings; ++i) {
                const double scale = std::sqrt(tooBig * fits);
                if (!codeStep(scale, 64))
                    return false;
                if (fitting()) {
                    fits = scale;
                    base = int(coded.size()) - 1;
                } else {
                    tooBig = scale;
                }
            }
        } else {
            static constexpr int kKeep[] = {36, 21, 15, 10, 6, 3, 1};
            constexpr int last = int(std::size(kKeep)) - 1;
            int tooBig = -1;
            int fits = last;
            while (fits - tooBig > 1) {
                const int step = (tooBig + fits + 1) / 2;
                if (!codeStep(maxLambdaScale(), kKeep[step]))
                    return false;
                if (fitting()) {
                    fits = step;
                    base = int(coded.size()) - 1;
                } else {
                    tooBig = step;
                }
            }
            if (base < 0) {
                // DC alone: the least a picture can take.
                if (!codeStep(maxLambdaScale(), kKeep[last]))
                    return false;
                if (!fitting()) {
                    result = std::move(coded.back());
                    return true;
                }
                base = int(coded.size()) - 1;
            }
        }
        std::vector<const CodedPicture *> candidates;
        for (const CodedPicture &c : coded)
            candidates.push_back(&c);
        candidates.push_back(&trellis[kCoarsestQuantiser]);
        result = fillBudget(coded[size_t(base)], candidates, budget);
        return true;
    };

    auto finish = [&](int q) {
        if (!choose(q))
            return false;
        if (double(result.bytes()) > budget)
            return squeeze();
        if (chosen.quantiser > kFinestQuantiser && chosen.trellis && !trellis.count(chosen.quantiser - 1)
            && !code({}, chosen.quantiser - 1))
            return false;
        std::vector<const CodedPicture *> candidates;
        for (const auto &entry : trellis)
            candidates.push_back(&entry.second);
        for (const auto &entry : plainPictures)
            candidates.push_back(&entry.second);
        result = fillBudget(result, candidates, budget);
        return true;
    };

    // Two trellis encodings at once.
    auto codeBoth = [&](int q, int other) {
        Job jobs[2];
        jobs[0].settings = {q, true};
        jobs[1].settings = {other, true};
        if (!run({&jobs[0], &jobs[1]}, error))
            return false;
        for (Job &job : jobs)
            trellis[job.settings.quantiser] = std::move(job.picture);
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
            if (double(coded.bytes()) <= budget)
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
            correction[q] = double(trellis[q].bytes()) / (plain[q] * trellisRatio(q));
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
    CodedPicture picture;
    if (!search(picture, chosen, error))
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
