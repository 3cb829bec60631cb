// Time from creating the main window to the window shown and painted, with
// a configuration file and a logo-lcd beside the program, as on every
// start after the first. Run with QT_QPA_PLATFORM=offscreen or under X.
#include "app/mainwindow.h"
#include "ui/qtprompter.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

void BM_StartUpToShownWindow(benchmark::State &state)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("marlune.cfg"), "[Marlune]\r\nIP=127.0.0.1\r\n");
    writeFile(dir.filePath("logo-lcd"), QByteArray(7680, '\x80'));
    QtPrompter prompter;
    for (auto _ : state) {
        MainWindowSetup setup;
        setup.programDir = dir.path();
        setup.prompter = &prompter;
        auto form = std::make_unique<MainWindow>(setup);
        form->startUp();
        if (!QTest::qWaitForWindowExposed(form.get()))
            state.SkipWithError("window not exposed");
        form->repaint();
        state.PauseTiming();
        form->close();
        form.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToShownWindow)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
