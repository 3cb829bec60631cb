// Picture quality of the boot-logo encoder: encodes each picture with the
// program folder's mpeg2enc at several bit rates, as Marlune's parameter
// file sets them, and prints bytes against the budget, the quantisers of
// the rows, time and PSNR against the source, and the difference in luma
// PSNR to the results of the encoder as it was before its rows took
// quantisers of their own (before.txt beside this file). Further pictures
// (any format Qt reads) may be named on the command line; they are scaled
// to 720 x 576.
//
//   encoder_quality [--encoder PROGRAM] [PICTURE ...]
//   encoder_quality --prepare FOLDER [PICTURE ...]
// --encoder measures another build of mpeg2enc (before.txt was made so).
// The second form only writes the pictures as NAME.ppm and the parameter
// file for 10000000 bit/s into FOLDER, for speed.sh.
#include "benchpictures.h"
#include "bootlogo/parfile.h"
#include "support/mpeg1check.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMap>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

QString encoderProgram = QStringLiteral(MARLUNE_PROGRAM_DIR "/mpeg2enc");

struct Result
{
    bool ok = false;
    qsizetype bytes = 0;
    int finest = -1;      // quantisers of the rows
    int coarsest = -1;
    double milliseconds = 0;
    double luma = 0;
    double rgb = 0;
};

bool writeParameterFile(const QString &path, const QString &rate)
{
    QString bitRateText = rate;
    QByteArray par;
    for (const QString &line : parfileLines(parfileBitRate(bitRateText), QStringLiteral("720"), QStringLiteral("576")))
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
    encoder.start(encoderProgram, {QStringLiteral("mpeg-1.par"), QStringLiteral("fbtemp.tmp")});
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
    // Both decoders must read it.
    result.ok = !decoded.rgb.isNull() && !mpeg1check::decodeWithLibmpeg2(stream).luma.isNull();
    result.bytes = mpeg1check::pictureBytes(stream);
    for (const mpeg1check::Slice &slice : mpeg1check::slices(stream)) {
        result.finest = result.finest < 0 ? slice.quantiser : std::min(result.finest, slice.quantiser);
        result.coarsest = std::max(result.coarsest, slice.quantiser);
    }
    result.luma = mpeg1check::lumaPsnr(picture, decoded.luma);
    result.rgb = mpeg1check::psnr(picture, decoded.rgb);
    return result;
}

struct Before
{
    qsizetype bytes = 0;
    double luma = 0;
};

// "picture rate bytes luma-dB" lines; # begins a comment.
QMap<QString, Before> readBefore(const QString &path)
{
    QMap<QString, Before> table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return table;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")));
        if (line.startsWith(u'#') || fields.size() < 4)
            continue;
        table.insert(fields[0] + u' ' + fields[1], {fields[2].toLongLong(), fields[3].toDouble()});
    }
    return table;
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
    } else if (argc > 2 && QByteArray(argv[1]) == "--encoder") {
        encoderProgram = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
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
    const QMap<QString, Before> before = readBefore(QStringLiteral(MARLUNE_ENCODER_BEFORE));
    std::printf("%-8s %9s %7s %7s %6s %7s %7s %7s %8s %8s %7s\n", "picture", "bit/s", "budget", "bytes", "fill",
                "quant", "Y dB", "RGB dB", "ms", "before", "dY");
    bool allOk = true;
    double sumGain = 0;
    int compared = 0;
    int overBudget = 0;
    for (const BenchPicture &picture : pictures) {
        for (const QString &rate : rates) {
            const Result r = encode(picture.image, rate);
            allOk = allOk && r.ok;
            const long long budget = rate.toLongLong() / 25 / 8;
            overBudget += r.bytes > budget ? 1 : 0;
            const QString quant = r.finest == r.coarsest ? QString::number(r.finest)
                                                         : QStringLiteral("%1-%2").arg(r.finest).arg(r.coarsest);
            // Before: its Y dB, and a star where it broke the budget (so
            // the difference is not at the same size).
            QString was = QStringLiteral("-");
            QString gain = QStringLiteral("-");
            const auto it = before.constFind(picture.name + u' ' + rate);
            if (it != before.constEnd()) {
                was = QString::number(it->luma, 'f', 2) + (it->bytes > budget ? u'*' : u' ');
                gain = QString::asprintf("%+.2f", r.luma - it->luma);
                if (it->bytes <= budget) {
                    sumGain += r.luma - it->luma;
                    ++compared;
                }
            }
            std::printf("%-8s %9s %7lld %7lld %5.1f%% %7s %7.2f %7.2f %8.1f %8s %7s%s\n", qPrintable(picture.name),
                        qPrintable(rate), budget, (long long)r.bytes, 100.0 * double(r.bytes) / double(budget),
                        qPrintable(quant), r.luma, r.rgb, r.milliseconds, qPrintable(was), qPrintable(gain),
                        r.ok ? "" : "  FAILED");
        }
    }
    if (compared)
        std::printf("mean dY where the encoder before kept the budget: %+.2f dB over %d; over the budget now: %d\n",
                    sumGain / compared, compared, overBudget);
    return allOk ? 0 : 1;
}
