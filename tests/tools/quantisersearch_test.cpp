// The quantiser search driven by encodings of known sizes, where the right
// answer is known: size curves, budgets and failures that real pictures
// seldom give.
#include "tools/mpeg2enc/quantisersearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr int kRows = 4;
constexpr size_t kHeaderBytes = 12;
// Far more than any search takes: a search still going is stuck.
constexpr size_t kMostEncodings = 40;

// Encodings whose whole-picture size follows a curve over the quantiser,
// split evenly over the rows, finer ones with less distortion. Past 31 a
// heavier trellis weight and fewer coefficients shrink the picture down
// to a floor that DC alone takes.
struct CurveEncodings
{
    using Size = std::function<double(int quantiser, bool trellis)>;
    explicit CurveEncodings(Size size, double dcAlone = 0, int failAt = -1)
        : size(std::move(size))
        , dcAlone(dcAlone)
        , failAt(failAt)
    {
    }

    Size size;
    double dcAlone;
    int failAt;   // the call that fails, counted from 0
    int calls = 0;
    std::vector<RowSettings> coded;

    static size_t rowBytes(double bytes) { return size_t(bytes / kRows); }
    size_t pictureBytes(int quantiser, bool trellis) const
    {
        return kHeaderBytes + kRows * rowBytes(size(quantiser, trellis));
    }

    EncodeJobs encoder()
    {
        return [this](const std::vector<EncodingJob *> &jobs, std::string &error) {
            if (calls++ == failAt) {
                error = "the encoder failed";
                return false;
            }
            if (coded.size() >= kMostEncodings) {
                error = "the search does not end";
                return false;
            }
            for (EncodingJob *job : jobs) {
                const RowSettings &s = job->settings;
                coded.push_back(s);
                double bytes = size(s.quantiser, s.trellis);
                if (s.keep < 64 || s.lambdaScale > 1.0)
                    bytes = std::max(dcAlone, bytes * s.keep / 64.0 / (1.0 + 0.2 * std::log(s.lambdaScale)));
                job->picture.headers.assign(kHeaderBytes, 0);
                job->picture.rows.assign(kRows, CodedRow());
                for (CodedRow &row : job->picture.rows) {
                    row.slice.assign(rowBytes(bytes), 0);
                    row.distortion = 1e9 / bytes;
                }
            }
            return true;
        };
    }
};

double powerCurve(int quantiser, double atTwo, double exponent)
{
    return atTwo * std::pow(2.0 / quantiser, exponent);
}

struct Curve
{
    const char *name;
    std::function<double(int, bool)> size;
};

// Photo-like: trellis a few per cent smaller than plain. Noise-like:
// trellis larger, so a plain picture at a finer step may fit where the
// trellis one does not. Steep and flat curves stretch the estimates.
const std::vector<Curve> &smoothCurves()
{
    static const std::vector<Curve> curves = {
        {"photo", [](int q, bool t) { return powerCurve(q, 200000, 0.9) * (t ? 0.93 : 1.0); }},
        {"noise", [](int q, bool t) { return powerCurve(q, 600000, 1.1) * (t ? 1.04 : 1.0); }},
        {"steep", [](int q, bool t) { return powerCurve(q, 400000, 1.6) * (t ? 0.95 : 1.0); }},
        {"flat", [](int q, bool t) { return powerCurve(q, 30000, 0.3) * (t ? 0.97 : 1.0); }},
    };
    return curves;
}

} // namespace

TEST(QuantiserSearch, FindsTheFinestWholeStepThatFitsAndCodesNoSettingTwice)
{
    for (const Curve &curve : smoothCurves()) {
        const CurveEncodings sizes(curve.size);
        // Budgets on, just under and just over every trellis step's size.
        std::vector<double> budgets;
        for (int q = 2; q <= 31; ++q) {
            const double bytes = double(sizes.pictureBytes(q, true));
            budgets.insert(budgets.end(), {bytes - 1, bytes, bytes + 1});
        }
        for (const double budget : budgets) {
            SCOPED_TRACE(std::string(curve.name) + " within " + std::to_string(budget));
            if (double(sizes.pictureBytes(31, true)) > budget)
                continue;   // squeezed past 31: below
            // The finest trellis step that fits, then plain ones finer
            // still while they fit.
            int step = 31;
            while (step > 2 && double(sizes.pictureBytes(step - 1, true)) <= budget)
                --step;
            int finer = step;
            while (finer > 2 && double(sizes.pictureBytes(finer - 1, false)) <= budget)
                --finer;

            CurveEncodings encodings(curve.size);
            QuantiserSearch search(budget, encodings.encoder());
            CodedPicture picture;
            IntraEncoder::Settings chosen;
            std::string error;
            ASSERT_TRUE(search.run(picture, chosen, error)) << error;
            EXPECT_EQ(chosen.quantiser, finer);
            EXPECT_EQ(chosen.trellis, finer == step);
            EXPECT_LE(double(picture.bytes()), budget);
            EXPECT_EQ(picture.rows.size(), size_t(kRows));
            std::set<std::tuple<int, bool, double, int>> seen;
            for (const RowSettings &s : encodings.coded)
                EXPECT_TRUE(seen.insert({s.quantiser, s.trellis, s.lambdaScale, s.keep}).second)
                    << "coded twice: quantiser " << s.quantiser << (s.trellis ? " trellis" : " plain");
        }
    }
}

TEST(QuantiserSearch, EndsWithinTheBudgetWhereSizesDoNotFallWithTheQuantiser)
{
    // One trellis step larger than the next finer one, at every step and
    // for budgets around every size.
    for (int bump = 3; bump <= 30; ++bump) {
        const auto bumpy = [bump](int q, bool t) {
            return powerCurve(q, 200000, 0.9) * (t ? (q == bump ? 1.3 : 0.93) : 1.0);
        };
        const CurveEncodings sizes(bumpy);
        for (int q = 2; q <= 31; ++q) {
            const double bytes = double(sizes.pictureBytes(q, true));
            for (const double budget : {bytes - 1, bytes, bytes + 1}) {
                SCOPED_TRACE("bump at " + std::to_string(bump) + ", within " + std::to_string(budget));
                CurveEncodings encodings(bumpy);
                QuantiserSearch search(budget, encodings.encoder());
                CodedPicture picture;
                IntraEncoder::Settings chosen;
                std::string error;
                ASSERT_TRUE(search.run(picture, chosen, error)) << error;
                EXPECT_LE(double(picture.bytes()), budget);
            }
        }
    }
}

TEST(QuantiserSearch, AFailedEncodingAnywhereEndsTheSearchWithItsReason)
{
    const auto photo = smoothCurves().front().size;
    struct Case
    {
        const char *path;
        double budget;
        double dcAlone;
    };
    const Case cases[] = {
        {"a whole step with finer rows", 60000, 0},
        {"a heavier trellis weight past 31", 15000, 0},
        {"fewer coefficients", 6000, 1000},
        {"over the budget with DC alone", 500, 1000},
    };
    for (const Case &c : cases) {
        CurveEncodings clean(photo, c.dcAlone);
        {
            QuantiserSearch search(c.budget, clean.encoder());
            CodedPicture picture;
            IntraEncoder::Settings chosen;
            std::string error;
            ASSERT_TRUE(search.run(picture, chosen, error)) << c.path << ": " << error;
        }
        for (int failAt = 0; failAt < clean.calls; ++failAt) {
            SCOPED_TRACE(std::string(c.path) + ", call " + std::to_string(failAt) + " fails");
            CurveEncodings failing(photo, c.dcAlone, failAt);
            QuantiserSearch search(c.budget, failing.encoder());
            CodedPicture picture;
            IntraEncoder::Settings chosen;
            std::string error;
            EXPECT_FALSE(search.run(picture, chosen, error));
            EXPECT_EQ(error, "the encoder failed");
            EXPECT_EQ(failing.calls, failAt + 1) << "went on after the failure";
        }
    }
}
