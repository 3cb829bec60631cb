/*
 * Builds Neutrino channel lists in memory and writes them out as zapit XML. A fixed service table
 * feeds name lookups and two hand-made bouquet sets, and generators produce box-sized lists.
 * servicesXml and bouquetsXml emit either attribute style, and encoded prepends a matching XML
 * declaration. The names from manyServices and manyBouquets point into caller-owned byte-array
 * vectors, which must outlive the lists and stay unchanged.
 */
#pragma once

// Neutrino channel lists written out for the tests of the channel-list
// window, in either generation and encoding: a few satellites and
// transponders with umlauts among the names, and bouquets that name them
// (or services that are not there).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

namespace windowfixtures {

enum class Generation { LongNames, ShortNames };
enum class Encoding { Latin1, Utf8 };

struct TestService
{
    // servicesXml opens a new sat element whenever this differs from the previous service's, so
    // services must be grouped by position.
    const char *position;
    quint16 transportStreamId;
    quint16 originalNetworkId;
    int frequency;
    quint16 serviceId;
    const char *name; // UTF-8
};

struct TestChannel
{
    quint16 serviceId;
    quint16 transportStreamId;
    quint16 originalNetworkId;
    // From channelOf this points into the static services() table; from manyBouquets it points
    // into the names of manyServices.
    const char *name;
};

struct TestBouquet
{
    const char *name;
    bool hidden;
    bool locked;
    std::vector<TestChannel> channels;
};

inline const std::vector<TestService> &services()
{
    static const std::vector<TestService> list = {
        {"Astra 19.2E", 0x0441, 0x0001, 11836000, 0x6dca, "Das Erste"},
        {"Astra 19.2E", 0x0441, 0x0001, 11836000, 0x6dcb, "Bayerisches Fernsehen Süd"},
        {"Astra 19.2E", 0x0437, 0x0001, 12109000, 0x6d66, "ZDF"},
        {"Astra 19.2E", 0x0437, 0x0001, 12109000, 0x6d67, "3sat"},
        {"Astra 19.2E", 0x0437, 0x0001, 12109000, 0x6d68, "KiKA"},
        {"Hotbird 13.0E", 0x1388, 0x013e, 11034000, 0x0d49, "Rai 1"},
        {"Hotbird 13.0E", 0x1388, 0x013e, 11034000, 0x0d4a, "Rai 2"},
    };
    return list;
}

// Compares decoded UTF-8 so names with umlauts match. An unknown name yields a zero-initialised
// channel with a null name, so callers should only name listed services.
inline TestChannel channelOf(const char *name)
{
    for (const TestService &s : services())
        if (QString::fromUtf8(s.name) == QString::fromUtf8(name))
            return {s.serviceId, s.transportStreamId, s.originalNetworkId, s.name};
    return {};
}

// Bouquets without a problem.
inline std::vector<TestBouquet> cleanBouquets()
{
    return {
        {"Favoriten", false, false, {channelOf("Das Erste"), channelOf("ZDF"), channelOf("Rai 1")}},
        {"Dritte Programme", true, false, {channelOf("Bayerisches Fernsehen Süd"), channelOf("3sat")}},
        {"Kinder", false, true, {channelOf("KiKA")}},
    };
}

// Each problem once: a channel whose service is gone, one that is there
// twice and a bouquet without a name.
inline std::vector<TestBouquet> troubledBouquets()
{
    // Service 0x7777 is on an existing transponder but absent from services(), so it dangles. KiKA
    // appears twice in Kinder, and the third bouquet has an empty name.
    return {
        {"Favoriten", false, false, {channelOf("Das Erste"), {0x7777, 0x0441, 0x0001, "Alter Sender"}, channelOf("ZDF")}},
        {"Kinder", false, true, {channelOf("KiKA"), channelOf("3sat"), channelOf("KiKA")}},
        {"", false, false, {channelOf("Rai 2")}},
    };
}

inline QString hex4(quint16 value)
{
    // Four lower-case hex digits, zero-padded: 0x441 gives "0441".
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}

inline QString escaped(const char *text)
{
    // HTML escaping turns &, <, > and " into entities, so names fit inside the double-quoted
    // attributes.
    return QString::fromUtf8(text).toHtmlEscaped();
}

inline QByteArray encoded(const QString &text, Encoding encoding)
{
    const QString declared = encoding == Encoding::Latin1 ? QStringLiteral("iso-8859-1") : QStringLiteral("UTF-8");
    const QString whole = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n").arg(declared) + text;
    // Characters outside Latin-1 would be lost by toLatin1. The fixture names (ü, Ö) are all
    // within it, so the declaration matches the bytes.
    return encoding == Encoding::Latin1 ? whole.toLatin1() : whole.toUtf8();
}

inline QByteArray servicesXml(const std::vector<TestService> &list, Generation generation = Generation::LongNames,
                              Encoding encoding = Encoding::Latin1)
{
    const bool longNames = generation == Generation::LongNames;
    QString text = QStringLiteral("<zapit>\n");
    QString position;
    // -1 means no transponder element is open; it can never equal a quint16 id.
    int transponder = -1;
    const auto closeTransponder = [&] {
        if (transponder >= 0)
            text += longNames ? QStringLiteral("\t\t</transponder>\n") : QStringLiteral("\t\t</TS>\n");
        transponder = -1;
    };
    for (const TestService &s : list) {
        // A position seen again after another one opens a second sat element rather than rejoining
        // the first.
        if (QString::fromUtf8(s.position) != position) {
            closeTransponder();
            if (!position.isEmpty())
                text += QStringLiteral("\t</sat>\n");
            position = QString::fromUtf8(s.position);
            text += QStringLiteral("\t<sat name=\"%1\" diseqc=\"0\">\n").arg(escaped(s.position));
        }
        // Closing resets the sentinel, so the first service of every sat always opens a
        // transponder. Adjacent services sharing a transport stream id share one element even if
        // their network ids differ.
        if (s.transportStreamId != transponder) {
            closeTransponder();
            transponder = s.transportStreamId;
            text += longNames ? QStringLiteral("\t\t<transponder id=\"%1\" onid=\"%2\" frequency=\"%3\" inversion=\"2\" "
                                               "symbol_rate=\"27500000\" fec_inner=\"3\" polarization=\"0\">\n")
                                    .arg(hex4(s.transportStreamId), hex4(s.originalNetworkId))
                                    .arg(s.frequency)
                              : QStringLiteral("\t\t<TS id=\"%1\" on=\"%2\" frq=\"%3\" inv=\"2\" sr=\"27500000\" "
                                               "fec=\"3\" pol=\"0\">\n")
                                    .arg(hex4(s.transportStreamId), hex4(s.originalNetworkId))
                                    .arg(s.frequency);
        }
        text += longNames ? QStringLiteral("\t\t\t<channel service_id=\"%1\" name=\"%2\" service_type=\"01\"/>\n")
                                .arg(hex4(s.serviceId), escaped(s.name))
                          : QStringLiteral("\t\t\t<S i=\"%1\" n=\"%2\" t=\"1\"/>\n").arg(hex4(s.serviceId), escaped(s.name));
    }
    // Closes whatever the last service left open; an empty list yields just the zapit element.
    closeTransponder();
    if (!position.isEmpty())
        text += QStringLiteral("\t</sat>\n");
    text += QStringLiteral("</zapit>\n");
    return encoded(text, encoding);
}

inline QByteArray bouquetsXml(const std::vector<TestBouquet> &bouquets, Generation generation = Generation::LongNames,
                              Encoding encoding = Encoding::Latin1)
{
    const bool longNames = generation == Generation::LongNames;
    QString text = QStringLiteral("<zapit>\n");
    for (const TestBouquet &b : bouquets) {
        // The Bouquet element and its 1/0 flags are the same in both generations; only the channel
        // lines differ.
        text += QStringLiteral("\t<Bouquet name=\"%1\" hidden=\"%2\" locked=\"%3\">\n")
                    .arg(escaped(b.name))
                    .arg(b.hidden ? 1 : 0)
                    .arg(b.locked ? 1 : 0);
        for (const TestChannel &c : b.channels)
            text += longNames ? QStringLiteral("\t\t<channel serviceID=\"%1\" name=\"%2\" tsid=\"%3\" onid=\"%4\"/>\n")
                                    .arg(hex4(c.serviceId), escaped(c.name), hex4(c.transportStreamId),
                                         hex4(c.originalNetworkId))
                              : QStringLiteral("\t\t<S i=\"%1\" n=\"%2\" t=\"%3\" on=\"%4\"/>\n")
                                    .arg(hex4(c.serviceId), escaped(c.name), hex4(c.transportStreamId),
                                         hex4(c.originalNetworkId));
        text += QStringLiteral("\t</Bouquet>\n");
    }
    text += QStringLiteral("</zapit>\n");
    return encoded(text, encoding);
}

// A box's worth: services services on satellites of 50 transponders
// each, and bouquets bouquets of 40 channels taken in turn from them.
inline std::vector<TestService> manyServices(int count, std::vector<QByteArray> &names)
{
    // Clearing invalidates names handed out by an earlier call with the same vector.
    names.clear();
    // Reserving up front keeps the vector from reallocating while names are added, so earlier
    // constData pointers stay valid.
    names.reserve(size_t(count));
    std::vector<TestService> list;
    list.reserve(size_t(count));
    static const char *const Positions[] = {"Astra 19.2E", "Hotbird 13.0E", "Astra 28.2E", "Türksat 42.0E"};
    for (int i = 0; i < count; ++i) {
        const int transponder = i / 25;
        names.push_back(QStringLiteral("Sender %1 Ö").arg(i).toUtf8());
        list.push_back({Positions[(transponder / 50) % 4], quint16(0x1000 + transponder), quint16(1 + transponder / 50),
                        10700000 + transponder * 1000, quint16(i + 1), names.back().constData()});
    }
    return list;
}

inline std::vector<TestBouquet> manyBouquets(const std::vector<TestService> &list, int count, std::vector<QByteArray> &names)
{
    names.clear();
    names.reserve(size_t(count));
    std::vector<TestBouquet> bouquets;
    for (int b = 0; b < count; ++b) {
        names.push_back(QStringLiteral("Bouquet %1").arg(b).toUtf8());
        // Every seventh bouquet is hidden and every eleventh locked, so bouquet 0 is both.
        TestBouquet bouquet{names.back().constData(), b % 7 == 0, b % 11 == 0, {}};
        for (int c = 0; c < 40; ++c) {
            // Channels continue round the service list: with 100 services, bouquet 3 starts at (3
            // * 40) % 100 = 20.
            const TestService &s = list[size_t((b * 40 + c) % list.size())];
            bouquet.channels.push_back({s.serviceId, s.transportStreamId, s.originalNetworkId, s.name});
        }
        bouquets.push_back(bouquet);
    }
    return bouquets;
}

} // namespace windowfixtures
