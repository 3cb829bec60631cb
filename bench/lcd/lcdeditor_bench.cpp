// The LCD editor at 8x: from a move event with the left button held to the
// repainted logo in the enlarged window (the line drawn into the logo, both
// pictures painted and flushed). A stroke follows a 250 Hz mouse when this
// stays under 4 ms. Run with QT_SCALE_FACTOR=2 for a dense screen.
#include "lcd/lcdpage.h"
#include "lcd/lcdpicture.h"
#include "lcd/lcdzoomwindow.h"
#include "support/fakeservices.h"

#include <QApplication>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

namespace {

void BM_MoveToRepaintedLogo(benchmark::State &state)
{
    const int zoom = int(state.range(0));
    const bool grid = state.range(1) != 0;
    FakeServices services;
    LcdPage page(services.transfers(), services);
    page.show();
    page.setZoom(zoom);
    page.setGridShown(grid);
    QCoreApplication::processEvents();
    LcdPicture *picture = zoom > 1 ? page.zoomWindow()->picture() : page.logoPicture();
    // The whole enlarged logo in view, whatever the size of the test screen.
    if (zoom > 1)
        page.zoomWindow()->resize(picture->size() + QSize(48, 64));
    QCoreApplication::processEvents();
    const auto at = [zoom](int x, int y) { return QPointF(2 + x * zoom + 1, 2 + y * zoom + 1); };
    QMouseEvent press(QEvent::MouseButtonPress, at(0, 0), picture->mapToGlobal(at(0, 0)), Qt::LeftButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(picture, &press);
    // Long lines across the whole logo, back and forth, row by row; or, the
    // worst case, from corner to corner, so that the whole logo repaints.
    const bool diagonal = state.range(2) != 0;
    int step = 0;
    for (auto _ : state) {
        int x = (step / LcdLogo::Height) % 2 == 0 ? (step % 2 ? 119 : 0) : (step % 2 ? 0 : 119);
        int y = step % LcdLogo::Height;
        if (diagonal) {
            x = step % 2 ? 119 : 0;
            y = step % 2 ? 63 : 0;
        }
        ++step;
        QMouseEvent move(QEvent::MouseMove, at(x, y), picture->mapToGlobal(at(x, y)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(picture, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, at(0, 0), picture->mapToGlobal(at(0, 0)), Qt::LeftButton,
                        Qt::NoButton, {});
    QApplication::sendEvent(picture, &release);
    state.counters["density"] = picture->devicePixelRatioF();
}
BENCHMARK(BM_MoveToRepaintedLogo)
    ->Args({8, 0, 0})->Args({8, 1, 0})->Args({8, 0, 1})->Args({8, 1, 1})->Args({1, 0, 0})
    ->ArgNames({"zoom", "grid", "diagonal"})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
