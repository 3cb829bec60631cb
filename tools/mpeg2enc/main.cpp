// mpeg2enc [--libavcodec] PARFILE OUTPUT
// Encodes the frames that the parameter file names into an MPEG-1 video
// stream of intra-coded pictures, each within the byte budget that the
// file's bit rate gives one picture, with our own rate-distortion coder.
// --libavcodec codes them with libavcodec and a quantiser search instead:
// the reference the coder is measured against. (--rd-coder, the default,
// is still taken.)
#include "tools/mpeg2enc/intraencoder.h"
#include "tools/mpeg2enc/lambdacoder.h"
#include "tools/mpeg2enc/parameterfile.h"
#include "tools/mpeg2enc/pnmfile.h"
#include "tools/common/wholefile.h"

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

int fail(const std::string &message)
{
    std::fprintf(stderr, "mpeg2enc: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string option = argc == 4 ? argv[1] : "";
    const bool byLibavcodec = option == "--libavcodec";
    if (argc != 3 && !byLibavcodec && option != "--rd-coder")
        return fail(std::string("usage: mpeg2enc [--libavcodec] PARFILE OUTPUT\n") + kLambdaCoderMark);
    // Past a file-size limit, a failed write with its reason rather than
    // death by signal.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::string parFile = argv[argc - 2];
    const std::string output = argv[argc - 1];

    EncoderParameters parameters;
    std::string error;
    if (!readParameterFile(parFile, parameters, error))
        return fail(parFile + ": " + error);

    // libavcodec's contexts are opened only when it codes.
    std::optional<IntraEncoder> encoder;
    if (byLibavcodec)
        encoder.emplace(parameters);
    std::vector<uint8_t> stream;
    const long long timeCode = parameters.timeCodeFrames();
    for (int i = 0; i < parameters.frameCount; ++i) {
        const std::string source = parameters.sourceFile(parameters.firstFrame + i);
        RgbPicture picture;
        if (!readPnm(source, picture, error))
            return fail(source + ": " + error);
        std::vector<uint8_t> coded;
        IntraEncoder::Settings chosen;
        int encodings = 0;
        if (encoder) {
            if (!encoder->setPicture(picture, error) || !encoder->encodeBest(timeCode + i, coded, chosen, error))
                return fail(source + ": " + error);
            encodings = encoder->encodings();
        } else {
            if (picture.width != parameters.width || picture.height != parameters.height)
                return fail(source + ": " + pictureSizeMismatch(picture, parameters));
            coded = encodeWithinBudget(YuvPicture(picture).view(), parameters, timeCode + i, &encodings);
            chosen = sliceQuantisers(coded);
        }
        // Like the reference encoder, tell what became of each frame; Marlune
        // shows this output in debug mode only.
        std::printf("%s: %zu bytes (budget %lld), quantiser %d to %d, %d encodings\n", source.c_str(),
                    coded.size(), parameters.pictureBudget(), chosen.finest, chosen.quantiser, encodings);
        if ((long long)coded.size() > parameters.pictureBudget())
            std::fprintf(stderr, "mpeg2enc: %s: %zu bytes, over the budget of %lld bytes even with DC alone\n",
                         source.c_str(), coded.size(), parameters.pictureBudget());
        stream.insert(stream.end(), coded.begin(), coded.end());
    }
    // libavcodec leaves the sequence end code out; decoders need it.
    stream.insert(stream.end(), {0x00, 0x00, 0x01, 0xB7});

    const std::string reason = writeWhole(output, stream.data(), stream.size());
    if (!reason.empty())
        return fail(output + ": " + reason);
    return 0;
}
