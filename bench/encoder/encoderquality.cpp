// Picture quality of the boot-logo encoder: encodes each picture with the
// program folder's mpeg2enc at several bit rates, as Marlune's parameter
// file sets them, and prints size, quantiser, time and PSNR against the
// source. Further pictures (any format Qt reads) may be named on the
// command line; they are scaled to 720 x 576.
//
//   encoder_quality [PICTURE ...]
//   encoder_quality --prepare FOLDER [PICTURE ...]
// The second form only writes the pictures as NAME.ppm and the parameter
// file for 10000000 bit/s into FOLDER, for speed.sh.
#include "benchpictures.h"
#include "bootlogo/parfile.h"
#include "tools/mpeg1check.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const QString kEncoder = QStringLiteral(MARLUNE_PROGRAM_DIR "/mpeg2enc");

struct Result
{
    bool ok = false;
    qsizetype bytes = 0;
    int quantiser = -1;
    double milliseconds = 0;
    double luma = 0;
    double rgb = 0;
};

bool writeParameterFile(const QString &path, const QString &rate)
{
    QString text1 = rate;
    QByteArray par;
    for (const QString &line : Parfile_lines(Parfile_bitrate(text1), QStringLiteral("720"), QStringLiteral("576")))
        par += line.toLatin1() + "\r\n";
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(par) == par.size();
}

Result encode(const QImage &picture, const QString &rate)
{
    Result result;
    QTemporaryDir dir;
    if (!picture.save(dir.filePath(QStringLiteral("logo0.ppm")), "PPM")
        || !writeParameterFile(dir.filePath(QStringLiteral("mpeg-1.par")), rate))
        return result;

    QProcess encoder;
    encoder.setWorkingDirectory(dir.path());
    QElapsedTimer timer;
    timer.start();
    encoder.start(kEncoder, {QStringLiteral("mpeg-1.par"), QStringLiteral("fbtemp.tmp")});
    encoder.waitForFinished(-1);
    result.milliseconds = timer.nsecsElapsed() / 1e6;
    if (encoder.exitStatus() != QProcess::NormalExit || encoder.exitCode() != 0) {
        std::fprintf(stderr, "%s", encoder.readAllStandardError().constData());
        return result;
    }
    QFile out(dir.filePath(QStringLiteral("fbtemp.tmp")));
    if (!out.open(QIODevice::ReadOnly))
        return result;
    const QByteArray stream = out.readAll();
    const mpeg1check::Picture decoded = mpeg1check::decode(stream);
    result.ok = !decoded.rgb.isNull();
    result.bytes = mpeg1check::pictureBytes(stream);
    result.quantiser = mpeg1check::firstSliceQuantiser(stream);
    result.luma = mpeg1check::lumaPsnr(picture, decoded.luma);
    result.rgb = mpeg1check::psnr(picture, decoded.rgb);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QList<BenchPicture> pictures = benchPictures();
    QString prepare;
    int first = 1;
    if (argc > 2 && QByteArray(argv[1]) == "--prepare") {
        prepare = QString::fromLocal8Bit(argv[2]);
        first = 3;
    }
    for (int i = first; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        QImage image(path);
        if (image.isNull()) {
            std::fprintf(stderr, "%s: not a picture\n", argv[i]);
            return 1;
        }
        image = image.scaled(720, 576, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_RGB888);
        pictures.append({QFileInfo(path).completeBaseName(), image});
    }

    if (!prepare.isEmpty()) {
        bool ok = writeParameterFile(prepare + QStringLiteral("/mpeg-1.par"), QStringLiteral("10000000"));
        for (const BenchPicture &picture : pictures)
            ok = picture.image.save(prepare + u'/' + picture.name + QStringLiteral(".ppm"), "PPM") && ok;
        return ok ? 0 : 1;
    }

    const QStringList rates = {QStringLiteral("2500000"), QStringLiteral("5000000"), QStringLiteral("10000000"),
                               QStringLiteral("15000000"), QStringLiteral("20000000")};
    std::printf("%-12s %10s %8s %8s %6s %9s %9s %9s\n", "picture", "bit/s", "budget", "bytes", "quant",
                "Y dB", "RGB dB", "ms");
    bool allOk = true;
    for (const BenchPicture &picture : pictures) {
        for (const QString &rate : rates) {
            const Result r = encode(picture.image, rate);
            allOk = allOk && r.ok;
            std::printf("%-12s %10s %8lld %8lld %6d %9.2f %9.2f %9.1f%s\n", qPrintable(picture.name),
                        qPrintable(rate), rate.toLongLong() / 25 / 8, (long long)r.bytes, r.quantiser, r.luma,
                        r.rgb, r.milliseconds, r.ok ? "" : "  FAILED");
        }
    }
    return allOk ? 0 : 1;
}
