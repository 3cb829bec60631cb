#pragma once

#include "tools/mpeg2enc/intraencoder.h"
#include "tools/mpeg2enc/picturecoder.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// One encoding of the whole picture at one setting.
struct EncodingJob
{
    RowSettings settings;
    CodedPicture picture;
};

// Codes every job's picture at its settings; false with the reason when
// one fails.
using EncodeJobs = std::function<bool(const std::vector<EncodingJob *> &jobs, std::string &error)>;

// Finds the best picture within a byte budget from as few encodings as it
// can. Plain encodings, several times quicker than trellis ones, estimate
// where the trellis one should fit; trellis encodings then narrow the
// range of whole quantiser steps, each round aimed by an estimate that the
// measured trellis sizes correct, until the finest one that fits is known.
// The rows then take finer steps from every encoding made on the way until
// the budget is full. A picture that does not fit even at quantiser 31 is
// squeezed further: a heavier trellis weight, then fewer coefficients a
// block. One search a picture.
class QuantiserSearch
{
public:
    QuantiserSearch(double budget, EncodeJobs encode);

    // The chosen picture, and the whole step it started from.
    bool run(CodedPicture &picture, IntraEncoder::Settings &chosen, std::string &error);

private:
    // The range of whole steps still open, from the trellis encodings:
    // coarsest measured not to fit, finest measured to fit.
    struct Range
    {
        int tooBig;
        int fits;
    };

    // Encoding steps; each records its pictures and sizes.
    bool encode(const std::vector<EncodingJob *> &jobs);
    bool codePlain(std::initializer_list<int> quantisers, int trellisQuantiser = 0);
    bool codeTrellisPair(int quantiser, int other);

    // The search for the whole step.
    bool search();
    bool probePlainSizes();
    Range measuredRange() const;
    bool measureCorrections(const Range &range);
    double typicalEstimate(int quantiser) const;
    double correctedEstimate(int quantiser) const;
    int nextAim(const Range &range, int rounds) const;
    bool codeAim(int aim, const Range &range);

    // The picture from the whole step on.
    bool finish(int quantiser);
    bool choose(int quantiser);
    bool fillFromEverything();
    bool squeeze();
    bool squeezeTrellisWeight(int &base);
    bool squeezeCoefficients(int &base, bool &nothingFits);
    bool codeSqueezed(double lambdaScale, int keep);
    bool lastSqueezedFits() const;

    const double m_budget;
    const EncodeJobs m_encode;
    std::map<int, double> m_plain;                // plain sizes by quantiser (0: being coded)
    std::map<int, CodedPicture> m_plainPictures;  // by quantiser
    std::map<int, CodedPicture> m_trellis;        // by quantiser
    // This round's trellis to estimate ratios at the ends of the open range.
    std::map<int, double> m_correction;
    Range m_correctedRange{0, 0};
    std::vector<CodedPicture> m_squeezed;   // past quantiser 31, in coding order
    CodedPicture m_result;
    IntraEncoder::Settings m_chosen;
    std::string m_error;
};
