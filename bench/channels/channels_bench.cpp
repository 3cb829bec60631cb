// Opening and saving the channel lists of a well-filled box: services.xml
// with 5,000 services (ISO-8859-1, umlauts in the names) and bouquets.xml
// with 100 bouquets of 50 channels each, in the long names of the DBOX2's
// zapit. "channels_bench --files FOLDER" writes the two files there, for
// measuring "marlune --check-channels" from outside.

#include "channels/channellist.h"
#include "base/fileaccess.h"

#include <QString>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace {

// With 20 services per transponder, the 5,000 services fill 250 transponders, and their service
// ids run from 1 to 5000.
constexpr int Services = 5000;
constexpr int PerTransponder = 20;
constexpr int Bouquets = 100;
constexpr int PerBouquet = 50;

// Gives four lowercase hex digits, padded with zeros on the left, so 26 gives "001a". Larger
// values are not cut off, but the largest value used here is 5000 (0x1388), which fits.
QString hex(int value)
{
    return QString::number(value, 16).rightJustified(4, u'0');
}

// Service s on transponder t gets the id hex(t * 20 + s + 1), while its name uses the zero-based
// index t * 20 + s.
QByteArray servicesFile()
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<zapit>\n"
                                  "\t<sat name=\"Astra 19.2°E\" position=\"192\" diseqc=\"0\">\n");
    // For t = 3, the transponder id is "0004", the frequency is 10700000 + 3 * 7000 = 10721000 and
    // the polarization is 1. The polarization alternates between 0 and 1 from one transponder to
    // the next.
    for (int t = 0; t < Services / PerTransponder; ++t) {
        text += QStringLiteral("\t\t<transponder id=\"%1\" onid=\"0001\" frequency=\"%2\" inversion=\"2\" "
                               "symbol_rate=\"27500000\" fec_inner=\"3\" polarization=\"%3\">\n")
                    .arg(hex(t + 1))
                    .arg(10700000 + t * 7000)
                    .arg(t % 2);
        for (int s = 0; s < PerTransponder; ++s)
            text += QStringLiteral("\t\t\t<channel service_id=\"%1\" name=\"Sender Nr. %2 Münchner Süd\" service_type=\"01\"/>\n")
                        .arg(hex(t * PerTransponder + s + 1))
                        .arg(t * PerTransponder + s);
        text += QStringLiteral("\t\t</transponder>\n");
    }
    text += QStringLiteral("\t</sat>\n</zapit>\n");
    // toLatin1 writes the degree sign and the umlauts as single ISO-8859-1 bytes, which matches
    // the encoding the header declares.
    return text.toLatin1();
}

QByteArray bouquetsFile()
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<zapit>\n");
    for (int b = 0; b < Bouquets; ++b) {
        text += QStringLiteral("\t<Bouquet name=\"Bouquet Nr. %1 Größte\" hidden=\"0\" locked=\"0\">\n").arg(b);
        for (int c = 0; c < PerBouquet; ++c) {
            // For b = 1 and c = 2 the index is 239, so the channel gets serviceID "00f0", name
            // number 239 and tsid hex(239 / 20 + 1) = "000c". These are the same values
            // servicesFile gave that service. Because c * 101 stays below 5000 for c up to 49, no
            // bouquet repeats a service.
            const int service = (b * 37 + c * 101) % Services;
            text += QStringLiteral("\t\t<channel serviceID=\"%1\" name=\"Sender Nr. %2 Münchner Süd\" tsid=\"%3\" onid=\"0001\"/>\n")
                        .arg(hex(service + 1))
                        .arg(service)
                        .arg(hex(service / PerTransponder + 1));
        }
        text += QStringLiteral("\t</Bouquet>\n");
    }
    text += QStringLiteral("</zapit>\n");
    return text.toLatin1();
}

// The file is built once, before the loop, so only the parsing is timed. SetBytesProcessed turns
// the iteration count into a throughput figure.
void ReadServices(benchmark::State &state)
{
    const QByteArray bytes = servicesFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(ServiceList::read(bytes, nullptr));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(ReadServices)->Unit(benchmark::kMillisecond);

void ReadBouquets(benchmark::State &state)
{
    const QByteArray bytes = bouquetsFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(BouquetList::read(bytes, nullptr));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(ReadBouquets)->Unit(benchmark::kMillisecond);

// Both lists are parsed before the loop, so only findChannelProblems is timed.
void CheckProblems(benchmark::State &state)
{
    const std::optional<ServiceList> services = ServiceList::read(servicesFile(), nullptr);
    const std::optional<BouquetList> bouquets = BouquetList::read(bouquetsFile(), nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(findChannelProblems(*bouquets, *services));
}
BENCHMARK(CheckProblems)->Unit(benchmark::kMillisecond);

void WriteUnchanged(benchmark::State &state)
{
    const std::optional<BouquetList> bouquets = BouquetList::read(bouquetsFile(), nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(bouquets->write(nullptr));
}
BENCHMARK(WriteUnchanged)->Unit(benchmark::kMillisecond);

// One edit in each of the 100 bouquets (a step each), then the write.
void EditAndWrite(benchmark::State &state)
{
    const std::optional<ServiceList> services = ServiceList::read(servicesFile(), nullptr);
    const std::optional<BouquetList> read = BouquetList::read(bouquetsFile(), nullptr);
    for (auto _ : state) {
        // Each iteration copies the lists as they were read, so every pass edits the same starting
        // state; the copy is part of the measured time.
        BouquetList bouquets = *read;
        for (int b = 0; b < Bouquets; ++b)
            bouquets.moveChannels(b, {0}, PerBouquet - 1);
        bouquets.sortChannels(0, *services);
        benchmark::DoNotOptimize(bouquets.write(nullptr));
    }
}
BENCHMARK(EditAndWrite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // With exactly "--files FOLDER", the program writes the two files and exits without running
    // any benchmark. Because of &&, a failed first write skips the second, so why holds that first
    // message, and the exit code is 1.
    if (argc == 3 && std::strcmp(argv[1], "--files") == 0) {
        const QString folder = QString::fromLocal8Bit(argv[2]);
        QString why;
        const bool written = writeFileAtomic(folder + QLatin1String("/services.xml"), servicesFile(), &why)
            && writeFileAtomic(folder + QLatin1String("/bouquets.xml"), bouquetsFile(), &why);
        if (!written)
            std::fprintf(stderr, "channels_bench: %s\n", qPrintable(why));
        return written ? 0 : 1;
    }
    // Any other command line goes to Google Benchmark, which reads its own flags from it.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
