#include "tools/mpeg2enc/quantisersearch.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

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

} // namespace

// Each row's choices are reduced to their lower convex hull of distortion
// against bytes; starting from the smallest, the step with the steepest
// fall in distortion per byte that still fits is taken, row by row, until
// none fits.

QuantiserSearch::QuantiserSearch(double budget, EncodeJobs encode)
    : m_budget(budget)
    , m_encode(std::move(encode))
{
}

bool QuantiserSearch::run(CodedPicture &picture, IntraEncoder::Settings &chosen, std::string &error)
{
    if (!search()) {
        error = m_error;
        return false;
    }
    picture = std::move(m_result);
    chosen = m_chosen;
    return true;
}

bool QuantiserSearch::search()
{
    if (!probePlainSizes())
        return false;
    for (int rounds = 0;;) {
        const Range range = measuredRange();
        // (Sizes not falling with the quantiser could leave a measured
        // fitting one finer than one too big: take it.)
        if (range.fits <= kCoarsestQuantiser
            && (range.fits == range.tooBig + 1 || range.fits == kFinestQuantiser || range.tooBig > range.fits))
            return finish(range.fits);
        if (range.tooBig >= kCoarsestQuantiser)
            return finish(kCoarsestQuantiser);

        if (!measureCorrections(range))
            return false;
        // A fitting picture whose next finer quantiser lies over the budget
        // by the corrected estimate from its measured plain size is taken
        // without coding that one: a step's ratio drift stayed within 4 %
        // on photos, logos, text and noise, mostly within 2.
        if (range.fits <= kCoarsestQuantiser) {
            if (!codePlain({range.fits - 1}))
                return false;
            if (correctedEstimate(range.fits - 1) > m_budget * (1 + kSureMargin))
                return finish(range.fits);
        }
        if (!codeAim(nextAim(range, ++rounds), range))
            return false;
    }
}

bool QuantiserSearch::encode(const std::vector<EncodingJob *> &jobs)
{
    return m_encode(jobs, m_error);
}

// Plain encodings of those quantisers (in range, not yet coded), with the
// trellis one (0: none) beside them.
bool QuantiserSearch::codePlain(std::initializer_list<int> quantisers, int trellisQuantiser)
{
    std::vector<EncodingJob> plainJobs;
    for (int q : quantisers) {
        if (q >= kFinestQuantiser && q <= kCoarsestQuantiser && !m_plain.count(q)) {
            plainJobs.emplace_back();
            plainJobs.back().settings = {q, false};
            m_plain[q] = 0;   // claimed, so that a quantiser is coded once
        }
    }
    EncodingJob trellisJob;
    trellisJob.settings = {trellisQuantiser, true};
    std::vector<EncodingJob *> jobs;
    if (trellisQuantiser)
        jobs.push_back(&trellisJob);
    for (EncodingJob &job : plainJobs)
        jobs.push_back(&job);
    if (!encode(jobs))
        return false;
    for (EncodingJob &job : plainJobs) {
        m_plain[job.settings.quantiser] = double(job.picture.bytes());
        m_plainPictures[job.settings.quantiser] = std::move(job.picture);
    }
    if (trellisQuantiser)
        m_trellis[trellisQuantiser] = std::move(trellisJob.picture);
    return true;
}

// Two trellis encodings at once.
bool QuantiserSearch::codeTrellisPair(int quantiser, int other)
{
    EncodingJob jobs[2];
    jobs[0].settings = {quantiser, true};
    jobs[1].settings = {other, true};
    if (!encode({&jobs[0], &jobs[1]}))
        return false;
    for (EncodingJob &job : jobs)
        m_trellis[job.settings.quantiser] = std::move(job.picture);
    return true;
}

// The typical trellis to plain ratio turns the plain size curve into a
// first estimate of where the trellis picture fits. The first probe at 31,
// the cheapest: where even that is over the budget, its trellis encoding
// may be all that is left to do.
bool QuantiserSearch::probePlainSizes()
{
    if (!codePlain({kFirstProbe}))
        return false;
    for (int probe = 1; probe < kMaxPlainProbes; ++probe) {
        const int aim = finestFitting([this](int q) { return typicalEstimate(q); }, m_budget, kFinestQuantiser,
                                      kCoarsestQuantiser);
        const int q = aim < 0 ? kCoarsestQuantiser : aim;
        if (m_plain.count(q))
            break;
        // After the second, only where the aim lies far from every
        // measured point: the size curve bends.
        if (probe > 1) {
            double nearest = HUGE_VAL;
            for (const auto &entry : m_plain)
                nearest = std::min(nearest, std::abs(std::log(double(entry.first) / q)));
            if (nearest <= std::log(kNear))
                break;
        }
        if (!codePlain({q}))
            return false;
    }
    return true;
}

QuantiserSearch::Range QuantiserSearch::measuredRange() const
{
    Range range{kFinestQuantiser - 1, kCoarsestQuantiser + 1};
    for (const auto &[q, coded] : m_trellis) {
        if (double(coded.bytes()) <= m_budget)
            range.fits = std::min(range.fits, q);
        else
            range.tooBig = std::max(range.tooBig, q);
    }
    return range;
}

// A picture's own trellis ratio lies up to 5 % off the typical one and
// drifts slowly with the quantiser (faster for noise at coarse
// quantisers): the measured trellis encodings on either side of the open
// range correct the estimate, interpolated between them.
bool QuantiserSearch::measureCorrections(const Range &range)
{
    m_correction.clear();
    m_correctedRange = range;
    for (int q : {range.tooBig, range.fits}) {
        if (!m_trellis.count(q))
            continue;
        if (!codePlain({q}))
            return false;
        m_correction[q] = double(m_trellis[q].bytes()) / (m_plain[q] * trellisRatio(q));
    }
    return true;
}

double QuantiserSearch::typicalEstimate(int quantiser) const
{
    return plainSize(m_plain, quantiser) * trellisRatio(quantiser);
}

double QuantiserSearch::correctedEstimate(int quantiser) const
{
    double c = 1.0;
    if (m_correction.size() == 1) {
        c = m_correction.begin()->second;
    } else if (m_correction.size() == 2) {
        const int tooBig = m_correctedRange.tooBig;
        const int fits = m_correctedRange.fits;
        const double t = double(quantiser - tooBig) / double(fits - tooBig);
        c = m_correction.at(tooBig) + std::clamp(t, 0.0, 1.0) * (m_correction.at(fits) - m_correction.at(tooBig));
    }
    return typicalEstimate(quantiser) * c;
}

// The finest step of the open range that fits by the corrected estimate;
// should the estimates keep missing on some odd picture, the middle of the
// range instead.
int QuantiserSearch::nextAim(const Range &range, int rounds) const
{
    const int last = std::min(range.fits, kCoarsestQuantiser + 1) - 1;
    int next = finestFitting([this](int q) { return correctedEstimate(q); }, m_budget, range.tooBig + 1, last);
    if (next < 0)
        next = last;
    if (rounds > kTrustedRounds && last - range.tooBig > 2)
        next = (range.tooBig + 1 + last) / 2;
    return next;
}

// Where the estimate leaves the deciding neighbour in doubt (the one whose
// estimate lies nearer the budget), it is coded at the same time: two
// trellis encodings side by side take about a third longer than one.
// Otherwise the plain sizes that the next decision will want if the
// picture fits as expected.
bool QuantiserSearch::codeAim(int aim, const Range &range)
{
    const double over = aim - 1 > range.tooBig ? correctedEstimate(aim - 1) / m_budget - 1 : HUGE_VAL;
    const double under = aim + 1 < range.fits && aim < kCoarsestQuantiser ? 1 - correctedEstimate(aim) / m_budget
                                                                         : HUGE_VAL;
    int neighbour = 0;
    if (std::min(over, under) <= kDoubt)
        neighbour = over <= under ? aim - 1 : aim + 1;
    if (neighbour && !m_trellis.count(neighbour))
        return codeTrellisPair(aim, neighbour);
    if (correctedEstimate(aim) <= m_budget)
        return codePlain({aim, aim - 1}, aim);
    return codePlain({}, aim);
}

// The whole-step picture, then the budget filled from every encoding made
// on the way, the next finer trellis step among them; past quantiser 31
// squeezed instead.
bool QuantiserSearch::finish(int quantiser)
{
    if (!choose(quantiser))
        return false;
    if (double(m_result.bytes()) > m_budget)
        return squeeze();
    return fillFromEverything();
}

// The picture for q, the finest quantiser whose trellis picture fits (31
// when none does): that trellis picture, unless a plain one fits at a
// finer quantiser still, as happens with noise-like detail, where trellis
// quantisation may code a picture larger than plain coding; the finer
// quantiser gives the better picture then. When nothing fits, the smaller
// of the two at 31.
bool QuantiserSearch::choose(int q)
{
    if (double(m_trellis[q].bytes()) > m_budget) {
        if (!codePlain({q}))
            return false;
        const bool smaller = m_trellis[q].bytes() <= m_plainPictures[q].bytes();
        m_result = std::move(smaller ? m_trellis[q] : m_plainPictures[q]);
        m_chosen = {q, smaller};
        return true;
    }
    int finer = q;
    while (finer > kFinestQuantiser) {
        if (!codePlain({finer - 1}))
            return false;
        if (m_plain[finer - 1] > m_budget)
            break;
        --finer;
    }
    m_result = finer < q ? m_plainPictures[finer] : m_trellis[q];
    m_chosen = {finer, finer == q};
    return true;
}

bool QuantiserSearch::fillFromEverything()
{
    const int q = m_chosen.quantiser;
    if (q > kFinestQuantiser && m_chosen.trellis && !m_trellis.count(q - 1) && !codePlain({}, q - 1))
        return false;
    std::vector<const CodedPicture *> candidates;
    for (const auto &entry : m_trellis)
        candidates.push_back(&entry.second);
    for (const auto &entry : m_plainPictures)
        candidates.push_back(&entry.second);
    m_result = fillBudget(m_result, candidates, m_budget);
    return true;
}

// Past quantiser 31: the trellis with a growing weight on rate (found by
// halving its logarithm), then blocks cut to fewer and fewer zig-zag
// coefficients, down to DC alone. The rows are then mixed from every
// encoding made, as above, so they land just under the budget.
bool QuantiserSearch::squeeze()
{
    int base = -1;
    if (!codeSqueezed(maxLambdaScale(), 64))
        return false;
    if (lastSqueezedFits()) {
        if (!squeezeTrellisWeight(base))
            return false;
    } else {
        bool nothingFits = false;
        if (!squeezeCoefficients(base, nothingFits))
            return false;
        if (nothingFits) {
            m_result = std::move(m_squeezed.back());
            return true;
        }
    }
    std::vector<const CodedPicture *> candidates;
    for (const CodedPicture &c : m_squeezed)
        candidates.push_back(&c);
    candidates.push_back(&m_trellis[kCoarsestQuantiser]);
    m_result = fillBudget(m_squeezed[size_t(base)], candidates, m_budget);
    return true;
}

// The lightest trellis weight that fits, the heaviest one coded first and
// fitting; base is the encoding to fill from.
bool QuantiserSearch::squeezeTrellisWeight(int &base)
{
    base = 0;
    double tooBig = 1.0;
    double fits = maxLambdaScale();
    for (int i = 0; i < kLambdaHalvings; ++i) {
        const double scale = std::sqrt(tooBig * fits);
        if (!codeSqueezed(scale, 64))
            return false;
        if (lastSqueezedFits()) {
            fits = scale;
            base = int(m_squeezed.size()) - 1;
        } else {
            tooBig = scale;
        }
    }
    return true;
}

// The most coefficients a block that fit at the heaviest trellis weight,
// down to DC alone; nothingFits when even that is over the budget, as the
// last encoding.
bool QuantiserSearch::squeezeCoefficients(int &base, bool &nothingFits)
{
    static constexpr int kKeep[] = {36, 21, 15, 10, 6, 3, 1};
    constexpr int last = int(std::size(kKeep)) - 1;
    int tooBig = -1;
    int fits = last;
    while (fits - tooBig > 1) {
        const int step = (tooBig + fits + 1) / 2;
        if (!codeSqueezed(maxLambdaScale(), kKeep[step]))
            return false;
        if (lastSqueezedFits()) {
            fits = step;
            base = int(m_squeezed.size()) - 1;
        } else {
            tooBig = step;
        }
    }
    if (base < 0) {
        // DC alone: the least a picture can take.
        if (!codeSqueezed(maxLambdaScale(), kKeep[last]))
            return false;
        if (!lastSqueezedFits()) {
            nothingFits = true;
            return true;
        }
        base = int(m_squeezed.size()) - 1;
    }
    return true;
}

bool QuantiserSearch::codeSqueezed(double lambdaScale, int keep)
{
    EncodingJob job;
    job.settings = {kCoarsestQuantiser, true, lambdaScale, keep};
    if (!encode({&job}))
        return false;
    m_squeezed.push_back(std::move(job.picture));
    return true;
}

bool QuantiserSearch::lastSqueezedFits() const
{
    return double(m_squeezed.back().bytes()) <= m_budget;
}
