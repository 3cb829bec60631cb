#include "tools/mpeg2enc/lambdacoder.h"

#include "tools/mpeg2enc/mpeg1vlc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <thread>

using namespace mpeg1vlc;

namespace {

constexpr int kFinestQuantiser = 1;
constexpr int kCoarsestQuantiser = 31;
// A quantiser change costs macroblock_type intra+quant (2 bits instead of
// 1) and the 5-bit quantiser.
constexpr int kSameQuantiserBits = 1;
constexpr int kNewQuantiserBits = 7;
// The quantisers a macroblock may take at one lambda, as factors of the
// one that belongs to it (lambda = 0.25 q^2, fitted on photographs at 2.5
// to 25 Mbit/s: at 0.3 to 0.4 the luma error is a little lower, but smooth
// skies lose structure that SSIM sees): wide enough that flat and busy
// macroblocks both find theirs, few enough to stay quick. Fewer than these
// seven cost a few hundredths of a dB.
constexpr double kLambdaPerSquaredQuantiser = 0.25;
constexpr double kQuantiserFactors[] = {0.6, 0.75, 0.88, 1.0, 1.15, 1.35, 1.6};
// The lambda search: its bounds, the encodings it may make, and how close
// the lambdas on either side of the budget must come (the final mixing of
// rows from every encoding fills the gap at no measurable loss).
constexpr double kLeastLambda = 0.05;
constexpr double kMostLambda = 1e6;
constexpr double kFirstLambda = 60;
constexpr int kMostEncodings = 12;
constexpr double kCloseEnough = 1.1;
// The first search on every third row only, as close as their sizes tell.
constexpr int kLeastRowsToSample = 9;
constexpr int kSampleStep = 3;
constexpr double kCloseEnoughSampled = 1.15;
// Either search also ends at a size this near the budget: a sampled
// estimate within 2 % (about what sampling may be off by), a picture that
// fits and fills 99.8 %.
constexpr double kNearEnoughSampled = 0.02;
constexpr double kFullEnough = 0.998;

struct DctTable
{
    float c[8][8];   // c[k][n]: basis k at sample n, orthonormal
    DctTable()
    {
        for (int k = 0; k < 8; ++k)
            for (int n = 0; n < 8; ++n)
                c[k][n] = float((k ? 0.5 : std::sqrt(0.125)) * std::cos((2 * n + 1) * k * M_PI / 16));
    }
};

// The forward DCT of the 8 x 8 block at (x, y) of a plane; samples past
// the plane's edge repeat its last row and column.
void transform(const uint8_t *plane, int linesize, int width, int height, int x0, int y0, float out[64])
{
    static const DctTable table;
    const auto &c = table.c;
    float block[8][8];
    for (int y = 0; y < 8; ++y) {
        const uint8_t *line = plane + ptrdiff_t(std::min(y0 + y, height - 1)) * linesize;
        for (int x = 0; x < 8; ++x)
            block[y][x] = line[std::min(x0 + x, width - 1)];
    }
    float rows[8][8];
    for (int y = 0; y < 8; ++y)
        for (int k = 0; k < 8; ++k) {
            float sum = 0;
            for (int n = 0; n < 8; ++n)
                sum += c[k][n] * block[y][n];
            rows[y][k] = sum;
        }
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            float sum = 0;
            for (int n = 0; n < 8; ++n)
                sum += c[v][n] * rows[n][u];
            out[8 * v + u] = sum;
        }
}

// What a decoder makes of an intra AC level (MPEG-1: odd values only).
inline int reconstruct(int level, int quantiser, int weight)
{
    const int magnitude = std::abs(level);
    int value = (magnitude * quantiser * weight) >> 3;
    if (value && !(value & 1))
        --value;
    value = std::min(value, 2047);
    return level < 0 ? -value : value;
}

inline int dcLevel(float coefficient)
{
    return std::clamp(int(std::lround(coefficient / 8)), 0, 255);
}

// The run/level code lengths at hand.
struct BitTable
{
    uint8_t length[64][256];
    BitTable()
    {
        for (int run = 0; run < 64; ++run)
            for (int level = 1; level < 256; ++level)
                length[run][level] = uint8_t(acBits(run, level));
    }
};

// One block's AC levels in zig-zag order with their distortion and bits.
struct BlockLevels
{
    int16_t level[64];
    double distortion;
    int bits;
};

// The levels nearest each coefficient.
void quantisePlain(const float *coefficient, int quantiser, BlockLevels &out)
{
    out.distortion = 0;
    out.bits = kEndOfBlockBits;
    int run = 0;
    for (int i = 1; i < 64; ++i) {
        const int at = kZigZag[i];
        const float c = coefficient[at];
        const float a = std::fabs(c);
        const int weight = kIntraMatrix[at];
        int best = 0;
        double bestError = double(a) * a;
        const int below = std::min(255, int(a * 8 / float(quantiser * weight)));
        for (int l = std::max(1, below); l <= std::min(255, below + 1); ++l) {
            const double e = a - reconstruct(l, quantiser, weight);
            if (e * e < bestError) {
                bestError = e * e;
                best = l;
            }
        }
        out.distortion += bestError;
        out.level[i] = int16_t(c < 0 ? -best : best);
        if (best) {
            out.bits += acBits(run, best);
            run = 0;
        } else {
            ++run;
        }
    }
}

// The levels whose distortion plus lambda times bits is least: every
// choice of which coefficients to keep and, for those kept, the two
// levels nearest, over the exact run/level code lengths (a shortest path
// whose nodes are the kept coefficients). A node reached more cheaply
// than an earlier one is a better start for everything after it (a code
// is never shorter for a longer run), so the earlier one drops out of the
// predecessors; and of the levels at one position only the cheapest
// counts. Both keep the search exact and its predecessors few.
void quantiseOptimal(const float *coefficient, int end, double acEnergy, int quantiser, double lambda,
                     BlockLevels &out)
{
    struct Node
    {
        int position;
        double cost;
        int from;    // previous node
        int level;   // magnitude
        double delta;
    };
    static const BitTable bitTable;
    Node nodes[64];
    int survivors[64];
    int count = 0;
    int survivorCount = 0;
    nodes[count++] = {0, 0.0, -1, 0, 0.0};
    survivors[survivorCount++] = 0;
    // A level of 1 beats leaving a coefficient out only when 2 |c| is past
    // its reconstruction, which is at least q w / 8 - 2: so never where
    // 16 |c| / w <= q - 1.
    const float dead = float(quantiser - 1);
    for (int i = 1; i < end; ++i) {
        const int at = kZigZag[i];
        const float a = std::fabs(coefficient[at]);
        const int weight = kIntraMatrix[at];
        if (16 * a <= dead * float(weight))
            continue;
        const double zero = double(a) * a;
        const int below = std::min(255, int(a * 8 / float(quantiser * weight)));
        Node best{i, HUGE_VAL, -1, 0, 0.0};
        for (int l = std::max(1, below); l <= std::min(255, below + 1); ++l) {
            const double e = a - reconstruct(l, quantiser, weight);
            const double delta = e * e - zero;
            if (delta >= 0)
                continue;   // no better than leaving it out, and dearer
            const uint8_t *length = nullptr;
            for (int s = 0; s < survivorCount; ++s) {
                const Node &p = nodes[survivors[s]];
                length = bitTable.length[i - p.position - 1];
                const double cost = p.cost + lambda * length[l] + delta;
                if (cost < best.cost)
                    best = {i, cost, survivors[s], l, delta};
            }
        }
        if (best.from < 0)
            continue;
        while (survivorCount > 0 && nodes[survivors[survivorCount - 1]].cost >= best.cost)
            --survivorCount;
        survivors[survivorCount++] = count;
        nodes[count++] = best;
    }
    int last = 0;
    for (int k = 1; k < count; ++k)
        if (nodes[k].cost < nodes[last].cost)
            last = k;
    std::fill(out.level, out.level + 64, int16_t(0));
    out.distortion = acEnergy;
    out.bits = kEndOfBlockBits;
    for (int k = last; k > 0; k = nodes[k].from) {
        const Node &n = nodes[k];
        const int at = kZigZag[n.position];
        out.level[n.position] = int16_t(coefficient[at] < 0 ? -n.level : n.level);
        out.distortion += n.delta;
        out.bits += acBits(n.position - nodes[n.from].position - 1, n.level);
    }
}

// The DC levels of one component's blocks in coding order whose squared
// error plus lambda times the bits of their differences is least, each
// within two of the nearest: the prediction runs along the slice from
// 128, so a level one off that repeats its neighbour's can save more bits
// than it costs. At lambda 0, the nearest levels.
void chooseDcLevels(const std::vector<float> &dc, bool chroma, double lambda, std::vector<int> &levels)
{
    constexpr int kReach = 2;
    constexpr int kChoices = 2 * kReach + 1;
    struct DcBitTable
    {
        uint8_t bits[2][511];   // by chroma and difference + 255
        DcBitTable()
        {
            for (int c = 0; c < 2; ++c)
                for (int d = -255; d <= 255; ++d)
                    bits[c][d + 255] = uint8_t(dcBits(d, c != 0));
        }
    };
    static const DcBitTable table;
    const uint8_t *bits = table.bits[chroma ? 1 : 0] + 255;
    const size_t count = dc.size();
    levels.resize(count);
    if (lambda <= 0) {
        for (size_t i = 0; i < count; ++i)
            levels[i] = dcLevel(dc[i]);
        return;
    }
    struct Step
    {
        int level[kChoices];
        double cost[kChoices];
        int from[kChoices];
    };
    std::vector<Step> steps(count);
    for (size_t i = 0; i < count; ++i) {
        Step &step = steps[i];
        const int nearest = dcLevel(dc[i]);
        for (int c = 0; c < kChoices; ++c) {
            const int level = std::clamp(nearest + c - kReach, 0, 255);
            step.level[c] = level;
            const double error = double(dc[i] - 8 * level) * double(dc[i] - 8 * level);
            double best = HUGE_VAL;
            int from = 0;
            if (i == 0) {
                best = lambda * bits[level - 128];
            } else {
                const Step &before = steps[i - 1];
                for (int p = 0; p < kChoices; ++p) {
                    const double cost = before.cost[p] + lambda * bits[level - before.level[p]];
                    if (cost < best) {
                        best = cost;
                        from = p;
                    }
                }
            }
            step.cost[c] = best + error;
            step.from[c] = from;
        }
    }
    const Step &last = steps[count - 1];
    int at = int(std::min_element(last.cost, last.cost + kChoices) - last.cost);
    for (size_t i = count; i-- > 0;) {
        levels[i] = steps[i].level[at];
        at = steps[i].from[at];
    }
}

} // namespace

LambdaCoder::LambdaCoder(const YuvPlanes &picture)
    : m_width(picture.width)
    , m_height(picture.height)
    , m_columns((picture.width + 15) / 16)
    , m_rows((picture.height + 15) / 16)
    , m_blocks(size_t(m_columns) * size_t(m_rows) * 6)
{
    const int cw = (m_width + 1) / 2;
    const int ch = (m_height + 1) / 2;
    // Rows alternate between two threads, as in coding.
    auto transformRows = [&](int first, int step) {
        for (int my = first; my < m_rows; my += step) {
            for (int mx = 0; mx < m_columns; ++mx) {
                Block *b = &m_blocks[(size_t(my) * size_t(m_columns) + size_t(mx)) * 6];
                for (int i = 0; i < 4; ++i)
                    transform(picture.data[0], picture.linesize[0], m_width, m_height, 16 * mx + 8 * (i & 1),
                              16 * my + 8 * (i >> 1), b[i].coefficient);
                transform(picture.data[1], picture.linesize[1], cw, ch, 8 * mx, 8 * my, b[4].coefficient);
                transform(picture.data[2], picture.linesize[2], cw, ch, 8 * mx, 8 * my, b[5].coefficient);
                for (int i = 0; i < 6; ++i) {
                    float largest = 0;   // from position z on
                    double energy = 0;
                    int q = kFinestQuantiser;
                    for (int z = 63; z > 0; --z) {
                        const float a = std::fabs(b[i].coefficient[kZigZag[z]]);
                        largest = std::max(largest, 16 * a / float(kIntraMatrix[kZigZag[z]]));
                        energy += double(a) * a;
                        for (; q <= kCoarsestQuantiser && largest > float(q - 1); ++q)
                            b[i].reach[q] = uint8_t(z + 1);
                    }
                    for (; q <= kCoarsestQuantiser; ++q)
                        b[i].reach[q] = 1;
                    b[i].acEnergy = energy;
                }
            }
        }
    };
    std::thread helper;
    try {
        helper = std::thread(transformRows, 1, 2);
    } catch (const std::system_error &) {
    }
    transformRows(0, helper.joinable() ? 2 : 1);
    if (helper.joinable())
        helper.join();
}

std::vector<uint8_t> LambdaCoder::headers() const
{
    // Placeholders where the parameter file decides (setHeaderFields):
    // square pels, 25 frames a second, variable bit rate.
    std::vector<uint8_t> bytes;
    BitWriter w(bytes);
    w.startCode(0xB3);
    w.put(12, uint32_t(m_width));
    w.put(12, uint32_t(m_height));
    w.put(4, 1);         // aspect ratio code
    w.put(4, 3);         // frame rate code
    w.put(18, 0x3FFFF);  // bit rate
    w.put(1, 1);         // marker bit
    w.put(10, 0);        // VBV buffer size
    w.put(1, 0);         // constrained parameters flag
    w.put(1, 0);         // the default intra matrix
    w.put(1, 0);         // the default non-intra matrix
    w.startCode(0xB8);
    w.put(25, 1 << 12);  // time code 00:00:00:00, marker bit set
    w.put(1, 1);         // closed GOP
    w.put(1, 0);         // broken link
    w.startCode(0x00);
    w.put(10, 0);        // temporal reference
    w.put(3, 1);         // I picture
    w.put(16, 0xFFFF);   // VBV delay: variable bit rate
    w.put(1, 0);         // extra bit
    w.alignToByte();
    return bytes;
}

// A macroblock coded at one quantiser.
struct LambdaCoder::RowChoice
{
    int quantiser;
    double cost;   // D + lambda * R of the AC levels
    double distortion;
    BlockLevels blocks[6];
};

LambdaCoder::~LambdaCoder() = default;

void LambdaCoder::codeRow(int row, double lambda, int fixedQuantiser, CodedRow &coded,
                          std::vector<RowChoice> &choices) const
{
    // The quantisers this row may take.
    std::vector<int> quantisers;
    if (fixedQuantiser) {
        quantisers.push_back(fixedQuantiser);
    } else {
        const double q0 = std::sqrt(lambda / kLambdaPerSquaredQuantiser);
        for (double f : kQuantiserFactors) {
            const int q = std::clamp(int(std::lround(q0 * f)), kFinestQuantiser, kCoarsestQuantiser);
            if (quantisers.empty() || quantisers.back() != q)
                quantisers.push_back(q);
        }
    }
    const size_t n = quantisers.size();
    const int columns = m_columns;
    choices.resize(size_t(columns) * n);
    for (int mx = 0; mx < columns; ++mx) {
        const Block *blocks = &m_blocks[(size_t(row) * size_t(columns) + size_t(mx)) * 6];
        for (size_t qi = 0; qi < n; ++qi) {
            RowChoice &choice = choices[size_t(mx) * n + qi];
            choice.quantiser = quantisers[qi];
            choice.distortion = 0;
            int bits = 0;
            for (int b = 0; b < 6; ++b) {
                BlockLevels &levels = choice.blocks[b];
                if (fixedQuantiser)
                    quantisePlain(blocks[b].coefficient, choice.quantiser, levels);
                else
                    quantiseOptimal(blocks[b].coefficient, blocks[b].reach[choice.quantiser], blocks[b].acEnergy, choice.quantiser,
                                    lambda, levels);
                choice.distortion += levels.distortion;
                bits += levels.bits;
            }
            choice.cost = choice.distortion + lambda * bits;
        }
    }

    // The row's quantisers by least total cost, changes paid for.
    std::vector<double> total(n);
    std::vector<int> from(size_t(columns) * n, 0);
    for (size_t qi = 0; qi < n; ++qi)
        total[qi] = choices[qi].cost + lambda * kSameQuantiserBits;
    for (int mx = 1; mx < columns; ++mx) {
        std::vector<double> next(n);
        for (size_t qi = 0; qi < n; ++qi) {
            double best = HUGE_VAL;
            for (size_t pi = 0; pi < n; ++pi) {
                const double c = total[pi] + lambda * (pi == qi ? kSameQuantiserBits : kNewQuantiserBits);
                if (c < best) {
                    best = c;
                    from[size_t(mx) * n + qi] = int(pi);
                }
            }
            next[qi] = best + choices[size_t(mx) * n + qi].cost;
        }
        total.swap(next);
    }
    std::vector<int> chosen(static_cast<size_t>(columns));
    chosen.back() = int(std::min_element(total.begin(), total.end()) - total.begin());
    for (int mx = columns - 1; mx > 0; --mx)
        chosen[size_t(mx - 1)] = from[size_t(mx) * n + size_t(chosen[size_t(mx)])];

    coded.slice.clear();
    coded.distortion = 0;
    BitWriter w(coded.slice);
    w.startCode(uint8_t(row + 1));
    int quantiser = choices[size_t(chosen[0])].quantiser;
    w.put(5, uint32_t(quantiser));
    w.put(1, 0);   // extra bit
    // Each component's DC levels along the row.
    std::vector<float> dc[3];
    std::vector<int> dcLevels[3];
    for (int mx = 0; mx < columns; ++mx) {
        const Block *blocks = &m_blocks[(size_t(row) * size_t(columns) + size_t(mx)) * 6];
        for (int b = 0; b < 6; ++b)
            dc[b < 4 ? 0 : b - 3].push_back(blocks[b].coefficient[0]);
    }
    for (int component = 0; component < 3; ++component)
        chooseDcLevels(dc[component], component != 0, lambda, dcLevels[component]);
    size_t dcAt[3] = {0, 0, 0};
    int predictor[3] = {128, 128, 128};
    for (int mx = 0; mx < columns; ++mx) {
        const RowChoice &choice = choices[size_t(mx) * n + size_t(chosen[size_t(mx)])];
        const Block *blocks = &m_blocks[(size_t(row) * size_t(columns) + size_t(mx)) * 6];
        w.put(1, 1);   // address increment 1
        if (choice.quantiser == quantiser) {
            w.put(1, 1);   // intra
        } else {
            quantiser = choice.quantiser;
            w.put(2, 1);   // intra with quantiser
            w.put(5, uint32_t(quantiser));
        }
        coded.distortion += choice.distortion;
        for (int b = 0; b < 6; ++b) {
            const int component = b < 4 ? 0 : b - 3;
            const float dcCoefficient = blocks[b].coefficient[0];
            const int level = dcLevels[component][dcAt[component]++];
            coded.distortion += double(dcCoefficient - 8 * level) * double(dcCoefficient - 8 * level);
            w.dcDifference(level - predictor[component], component != 0);
            predictor[component] = level;
            int run = 0;
            for (int i = 1; i < 64; ++i) {
                const int l = choice.blocks[b].level[i];
                if (!l) {
                    ++run;
                    continue;
                }
                w.ac(run, l);
                run = 0;
            }
            w.endOfBlock();
        }
    }
    w.alignToByte();
}

CodedPicture LambdaCoder::code(double lambda, int fixedQuantiser, int rowStep, const CodedPicture *done) const
{
    CodedPicture picture;
    picture.headers = headers();
    picture.rows.assign(size_t(m_rows), CodedRow());
    std::vector<int> rows;
    for (int r = rowStep / 2; r < m_rows; r += rowStep) {
        if (done && size_t(r) < done->rows.size() && !done->rows[size_t(r)].slice.empty())
            picture.rows[size_t(r)] = done->rows[size_t(r)];
        else
            rows.push_back(r);
    }
    // Rows alternate between the threads: the busy part of a picture is
    // often in one half.
    auto alternate = [&](size_t first, size_t step) {
        for (size_t i = first; i < rows.size(); i += step)
            codeRow(rows[i], lambda, fixedQuantiser, picture.rows[size_t(rows[i])], m_choices[first]);
    };
    std::thread helper;
    if (rows.size() > 1) {
        try {
            helper = std::thread(alternate, 1, 2);
        } catch (const std::system_error &) {
        }
    }
    if (helper.joinable()) {
        alternate(0, 2);
        helper.join();
    } else {
        alternate(0, 1);
    }
    return picture;
}

CodedPicture LambdaCoder::codeAtQuantiser(int quantiser) const
{
    return code(0, std::clamp(quantiser, kFinestQuantiser, kCoarsestQuantiser), 1);
}

CodedPicture LambdaCoder::codeAtLambda(double lambda) const
{
    return code(std::max(lambda, 0.0), 0, 1);
}

namespace {

// Lambdas either side of the budget, with their sizes: the least found to
// fit and the most found not to.
struct Bracket
{
    // How far past the estimate a step from one side aims, to get to the
    // other side.
    double overshoot;
    double fits = 0, fitsBytes = 0;
    double tooBig = 0, tooBigBytes = 0;

    // True when lambda is the least so far that fits.
    bool add(double lambda, double bytes, double budget)
    {
        if (bytes <= budget) {
            if (fits && lambda >= fits)
                return false;
            fits = lambda;
            fitsBytes = bytes;
            return true;
        }
        if (lambda > tooBig) {
            tooBig = lambda;
            tooBigBytes = bytes;
        }
        return false;
    }
    bool done(double closeEnough) const
    {
        return (fits && fits <= kLeastLambda)        // as fine as it gets
            || (!fits && tooBig >= kMostLambda)      // nothing fits
            || (fits && tooBig && fits / tooBig <= closeEnough);
    }
    double next(double budget) const
    {
        if (fits && tooBig) {
            // Size falls with lambda roughly as a power: aim between.
            const double k = std::log(tooBigBytes / fitsBytes) / std::log(fits / tooBig);
            const double aim = tooBig * std::pow(tooBigBytes / budget, k > 0 ? 1 / k : 0.5);
            return std::clamp(aim, tooBig * std::pow(fits / tooBig, 0.1), tooBig * std::pow(fits / tooBig, 0.9));
        }
        if (fits)
            return std::max(kLeastLambda, fits / std::pow(fitsBytes > 0 ? budget / fitsBytes : 4.0, 2.0) / overshoot);
        return std::min(kMostLambda, tooBig * std::pow(tooBigBytes / budget, 2.0) * overshoot);
    }
    // Where the budget should lie by the sizes so far.
    double aim(double budget) const
    {
        if (fits && tooBig) {
            const double k = std::log(tooBigBytes / fitsBytes) / std::log(fits / tooBig);
            return std::clamp(tooBig * std::pow(tooBigBytes / budget, k > 0 ? 1 / k : 0.5), tooBig, fits);
        }
        return next(budget);
    }
};

} // namespace

CodedPicture LambdaCoder::codeWithin(double budget, int *encodings) const
{
    int coded = 0;
    double lambda = kFirstLambda;
    // The last sampled rows, while the first whole picture is coded at
    // their lambda: a third of it is done then.
    CodedPicture sample;
    // Every third row first: their sizes, scaled, come within a few per
    // cent of the whole picture's and cost a third of an encoding.
    if (m_rows >= kLeastRowsToSample) {
        Bracket estimate{1.5};
        int samples = 0;
        double near = 0;
        while (samples < kMostEncodings && !estimate.done(kCloseEnoughSampled)) {
            sample = code(lambda, 0, kSampleStep);
            ++samples;
            double rowBytes = 0;
            int rows = 0;
            for (const CodedRow &row : sample.rows) {
                rowBytes += double(row.slice.size());
                rows += row.slice.empty() ? 0 : 1;
            }
            const double bytes = double(sample.headers.size()) + rowBytes * m_rows / std::max(rows, 1);
            estimate.add(lambda, bytes, budget);
            if (std::fabs(bytes - budget) <= kNearEnoughSampled * budget) {
                near = lambda;
                break;
            }
            lambda = estimate.next(budget);
        }
        lambda = near ? near : estimate.aim(budget);
        if (!near)
            sample = CodedPicture();
        coded += (samples + kSampleStep - 1) / kSampleStep;
    }

    std::vector<CodedPicture> made;
    made.reserve(kMostEncodings);
    Bracket bracket{1.05};
    int fitting = -1;
    for (int i = 0; i < kMostEncodings; ++i) {
        made.push_back(i == 0 ? code(std::max(lambda, 0.0), 0, 1, &sample) : codeAtLambda(lambda));
        if (bracket.add(lambda, double(made.back().bytes()), budget))
            fitting = int(made.size()) - 1;
        if (bracket.done(kCloseEnough) || (fitting >= 0 && double(made[size_t(fitting)].bytes()) >= kFullEnough * budget))
            break;
        lambda = bracket.next(budget);
    }
    if (encodings)
        *encodings = coded + int(made.size());
    if (fitting < 0) {
        // Even the heaviest lambda is over: the smallest picture made.
        size_t smallest = 0;
        for (size_t i = 1; i < made.size(); ++i)
            if (made[i].bytes() < made[smallest].bytes())
                smallest = i;
        return made[smallest];
    }
    std::vector<const CodedPicture *> candidates;
    for (const CodedPicture &p : made)
        candidates.push_back(&p);
    return fillBudget(made[size_t(fitting)], candidates, budget);
}

const char kLambdaCoderMark[] = "mpeg2enc: intra pictures by lambda, coder 1";

std::vector<uint8_t> encodeWithinBudget(const YuvPlanes &picture, const EncoderParameters &parameters,
                                        long long timeCode, int *encodings)
{
    const LambdaCoder coder(picture);
    std::vector<uint8_t> stream = coder.codeWithin(double(parameters.pictureBudget()), encodings).stream();
    setHeaderFields(stream, parameters, timeCode);
    return stream;
}
