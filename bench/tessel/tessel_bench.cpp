/*
 * Benchmarks for the tessel logo code: exporting a palette and raw picture, drawing a logo from
 * them with or without a draw log, the same work as whole file commands, and loading a pair in a
 * shown window. scattered256 is the common input. Pair builds the palette and raw data from it
 * once, outside any timed loop, and writePair stores them as the files that the file-based and
 * window benchmarks read. SilentPrompter answers every prompt without a dialog and hands out
 * queued paths to the file dialogs.
 */
#include "tessel/logosurface.h"
#include "tessel/paletteexport.h"
#include "tessel/tesselwindow.h"
#include "tessel/tesselcommands.h"
#include "base/prompter.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tessel;

namespace {

// 256 colours scattered so that neighbours differ: no help from runs.
QImage scattered256()
{
    QImage image(LogoWidth, LogoHeight, QImage::Format_RGB32);
    for (int y = 0; y < LogoHeight; ++y)
        for (int x = 0; x < LogoWidth; ++x) {
            // k takes the colour index from the position, so neighbouring pixels differ; for
            // example, x = 1 and y = 1 give k = 20 and the colour (21, 235, 228).
            const int k = (x * 7 + y * 13) % 256;
            image.setPixel(x, y, qRgb(1 + k, 255 - k, (k * 37) % 256));
        }
    return image;
}

class SilentPrompter : public Prompter
{
public:
    void message(const QString &, const QString &, PromptIcon) override {}
    bool question(const QString &, const QString &, PromptIcon) override { return false; }
    QString input(const QString &, const QString &, const QString &) override { return {}; }
    QString openFile(const FileDialogRequest &) override { return next(); }
    QString saveFile(const FileDialogRequest &) override { return next(); }

    QStringList files;   // answers of the file dialogs, in turn

private:
    // Once the queue is empty, a file dialog returns a null string.
    QString next() { return files.isEmpty() ? QString() : files.takeFirst(); }
};

// Declared ahead because writePair builds a Pair, which is defined further down.
void writePair(const QString &rawPath, const QString &palPath);

void BM_ExportWork(benchmark::State &state)
{
    const QImage picture = scattered256();
    for (auto _ : state) {
        PaletteExport pair = buildPaletteExport(picture);
        // The benchmark expects all 256 colours to come out of the export; any other count marks
        // the run as failed.
        if (!pair.ok || pair.count != 256)
            state.SkipWithError("unexpected palette");
        benchmark::DoNotOptimize(pair.raw.bytes.data());
    }
}
BENCHMARK(BM_ExportWork)->Unit(benchmark::kMillisecond);

void BM_ExportWithFiles(benchmark::State &state)
{
    const QImage picture = scattered256();
    QTemporaryDir dir;
    SilentPrompter prompter;
    for (auto _ : state)
        if (!exportPair(prompter, picture, dir.filePath("b.pal"), dir.filePath("b.raw")))
            state.SkipWithError("export failed");
}
BENCHMARK(BM_ExportWithFiles)->Unit(benchmark::kMillisecond);

struct Pair
{
    PaletteTable palette{};
    RawPicture raw;
    Pair()
    {
        // The export runs once per Pair, so the draw benchmarks time only drawLogo.
        const PaletteExport e = buildPaletteExport(scattered256());
        palette = e.palette;
        raw = e.raw;
    }
};

void BM_DrawWork(benchmark::State &state)
{
    const Pair pair;
    QImage surface;
    for (auto _ : state) {
        drawLogo(pair.palette, pair.raw, ReadingMode::Normal, surface);
        benchmark::DoNotOptimize(surface.constBits());
    }
}
BENCHMARK(BM_DrawWork)->Unit(benchmark::kMillisecond);

void BM_DrawWithLogWork(benchmark::State &state)
{
    const Pair pair;
    QImage surface;
    for (auto _ : state) {
        // A new log on each pass keeps the measured bytes to one draw's.
        DrawLog log(QStringLiteral("/tmp/a.raw"), QStringLiteral("/tmp/a.pal"), pair.palette);
        drawLogo(pair.palette, pair.raw, ReadingMode::Normal, surface, &log);
        benchmark::DoNotOptimize(log.bytes().constData());
    }
}
BENCHMARK(BM_DrawWithLogWork)->Unit(benchmark::kMillisecond);

// Whole commands as the window runs them, file reads and writes included.
void BM_DrawPairFiles(benchmark::State &state)
{
    // The Arg(0) and Arg(1) runs: an empty log path draws without a log.
    const bool withLog = state.range(0) != 0;
    QTemporaryDir dir;
    SilentPrompter prompter;
    writePair(dir.filePath("a.raw"), dir.filePath("a.pal"));
    DrawRequest request{dir.filePath("a.raw"), dir.filePath("a.pal"), withLog ? dir.filePath("log.txt") : QString(),
                        ReadingMode::Normal};
    QImage surface;
    for (auto _ : state)
        if (!drawPair(prompter, request, surface))
            state.SkipWithError("draw failed");
}
BENCHMARK(BM_DrawPairFiles)->Arg(0)->Arg(1)->ArgName("log")->Unit(benchmark::kMillisecond);

// "PAL und RAW laden" in the shown window: 576 row repaints and event
// passes included.
void BM_WindowLoad(benchmark::State &state)
{
    QTemporaryDir dir;
    writePair(dir.filePath("a.raw"), dir.filePath("a.pal"));
    SilentPrompter prompter;
    MainWindow form(prompter, dir.path(), QStringLiteral("www.example.org"));
    form.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        // Each loadPair takes two dialog answers, raw then palette, so the queue is filled again
        // on every pass.
        prompter.files = {dir.filePath("a.raw"), dir.filePath("a.pal")};
        form.loadPair();
    }
}
BENCHMARK(BM_WindowLoad)->Unit(benchmark::kMillisecond);

void writePair(const QString &rawPath, const QString &palPath)
{
    const Pair pair;
    QFile raw(rawPath);
    raw.open(QIODevice::WriteOnly);
    // Writes exactly RawSize and PalSize bytes from the built pair, which the draw benchmarks then
    // read back.
    raw.write(reinterpret_cast<const char *>(pair.raw.bytes.data()), RawSize);
    QFile pal(palPath);
    pal.open(QIODevice::WriteOnly);
    pal.write(reinterpret_cast<const char *>(pair.palette.data()), PalSize);
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen unless a platform is already set, so the window benchmark runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
