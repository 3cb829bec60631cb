// The channel-list window with a box's worth of lists (5,000 services on
// 200 transponders, 100 bouquets of 40 channels): from the two files on
// the disk to the window showing them, and one page of scrolling through
// the services tree, every service shown, to its repainted view. Opening
// is meant to stay under a second, a page of scrolling and a keystroke in
// the filter field under a frame (16 ms).
#include "windowfixtures.h"

#include "channels/channellistwindow.h"
#include "support/fakeservices.h"
#include "support/testfiles.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTreeView>
#include <benchmark/benchmark.h>

using namespace windowfixtures;

namespace {

// The window over the lists on the disk, shown.
struct ShownLists
{
    ShownLists()
    {
        std::vector<QByteArray> serviceNames;
        std::vector<QByteArray> bouquetNames;
        const std::vector<TestService> many = manyServices(5000, serviceNames);
        testfiles::write(services, servicesXml(many));
        testfiles::write(bouquets, bouquetsXml(manyBouquets(many, 100, bouquetNames)));
        window.show();
        QCoreApplication::processEvents();
    }
    bool open() { return window.openFiles(services, bouquets); }
    template <typename T>
    T *control(const char *name) const { return window.findChild<T *>(QLatin1String(name)); }

    FakeServices shell;
    const QString services = shell.programFile(QStringLiteral("services.xml"));
    const QString bouquets = shell.programFile(QStringLiteral("bouquets.xml"));
    ChannelListWindow window{shell.transfers()};
};

void BM_OpenLists(benchmark::State &state)
{
    ShownLists lists;
    for (auto _ : state) {
        if (!lists.open())
            state.SkipWithError("the lists did not open");
        // Until the window has painted them.
        lists.window.repaint();
    }
}
BENCHMARK(BM_OpenLists)->Unit(benchmark::kMillisecond);

void BM_ScrollServicesPage(benchmark::State &state)
{
    ShownLists lists;
    lists.open();
    auto *services = lists.control<QTreeView>("lstServices");
    services->expandAll();
    QCoreApplication::processEvents();
    QScrollBar *bar = services->verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        services->viewport()->repaint();
    }
    state.counters["pages"] = double(bar->maximum()) / bar->pageStep();
}
BENCHMARK(BM_ScrollServicesPage)->Unit(benchmark::kMillisecond);

// A few letters typed into the filter field, and the tree cleared again:
// each keystroke filters all 5,000 services and shows what is left.
void BM_FilterServices(benchmark::State &state)
{
    ShownLists lists;
    lists.open();
    auto *filter = lists.control<QLineEdit>("txtFilter");
    auto *services = lists.control<QTreeView>("lstServices");
    QCoreApplication::processEvents();
    const QString typed = state.range(0) ? QStringLiteral("Sender 12") : QStringLiteral("S");
    for (auto _ : state) {
        filter->setText(typed);
        services->viewport()->repaint();
        filter->clear();
        services->viewport()->repaint();
    }
}
BENCHMARK(BM_FilterServices)->Arg(0)->Arg(1)->ArgName("narrow")->Unit(benchmark::kMillisecond);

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
