/*
 * Builds the bouquets.xml and services.xml fixture texts the channel-list tests read, edit and
 * compare. label names a flavour for trace output. channelLine writes one bouquet channel with the
 * element and attribute names of either generation, bouquetsText and servicesText assemble whole
 * files behind an XML declaration naming the flavour's encoding, and bytes turns such a text into
 * file bytes with the flavour's line ends and encoding. Tests compare written lists byte for byte
 * with bytes() of these texts, so any change here also changes what those tests expect.
 */
#include "channelfixtures.h"

namespace channelfixtures {

std::string Flavour::label() const
{
    // For example a short-names UTF-8 flavour with crlf gives "short names, UTF-8, CRLF".
    return std::string(generation == ZapitGeneration::LongNames ? "long names, " : "short names, ") + encoding
        + (crlf ? ", CRLF" : "");
}

QString channelLine(ZapitGeneration generation, const char *sid, const QString &name, const char *tsid,
                    const char *onid, const QString &extra)
{
    // The long form keeps sid, tsid and onid exactly as given; extra follows the onid attribute
    // directly, so it must begin with a space.
    if (generation == ZapitGeneration::LongNames)
        return QStringLiteral("\t\t<channel serviceID=\"%1\" name=\"%2\" tsid=\"%3\" onid=\"%4\"%5/>\n")
            .arg(QLatin1String(sid), name, QLatin1String(tsid), QLatin1String(onid), extra);
    // Parses an id as hexadecimal and writes it back in lowercase hex without leading zeros:
    // "0441" becomes 0x441 and then "441", "0001" becomes "1"; text that does not parse gives "0".
    // The sid is not trimmed.
    auto trimmed = [](const char *id) { return QString::number(QString::fromLatin1(id).toUInt(nullptr, 16), 16); };
    return QStringLiteral("\t\t<S i=\"%1\" n=\"%2\" t=\"%3\" on=\"%4\"%5/>\n")
        .arg(QLatin1String(sid), name, trimmed(tsid), trimmed(onid), extra);
}

QString bouquetsText(const Flavour &f)
{
    const ZapitGeneration g = f.generation;
    // The declared encoding must agree with bytes(), which encodes UTF-8 only for the exact name
    // "UTF-8" and Latin-1 for anything else.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n").arg(QLatin1String(f.encoding))
        + "<!-- written by the box -->\n"
          "<zapit>\n"
          "\t<Bouquet name=\"Favoriten\" hidden=\"0\" locked=\"0\" epg=\"x\">\n"
        + channelLine(g, "6dca", "Das Erste", "0441", "0001") + channelLine(g, "6d66", "ZDF", "0437", "0001")
        + "\t\t<!-- Nachrichten -->\n" + channelLine(g, "2ee3", "BR Süd", "0443", "0001")
        + "\t</Bouquet>\n"
          "\t<Bouquet name=\"Österreich\" hidden=\"1\">\n"
        + channelLine(g, "32c9", "ORF1 &amp; mehr", "0451", "0001", " extra='kept'")
        + "\t\t<unknown a=\"1\"/>\n"
          "\t</Bouquet>\n"
          "\t<Bouquet name='Leer' hidden='0' locked='0'/>\n"
          "</zapit>\n";
}

QString servicesText(const Flavour &f)
{
    const QString head = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n<zapit>\n").arg(QLatin1String(f.encoding));
    // Both generations list the same five services with the same ids; the short one uses TS and S
    // elements with one- or two-letter attributes and shorter frequency and symbol rate values.
    if (f.generation == ZapitGeneration::LongNames)
        return head
            + "\t<sat name=\"Astra 19.2°E\" position=\"192\" diseqc=\"0\">\n"
              "\t\t<transponder id=\"0441\" onid=\"0001\" frequency=\"11836500\" inversion=\"2\" symbol_rate=\"27500000\" fec_inner=\"3\" polarization=\"1\">\n"
              "\t\t\t<channel service_id=\"6dca\" name=\"Das Erste\" service_type=\"01\"/>\n"
              "\t\t</transponder>\n"
              "\t\t<transponder id=\"0437\" onid=\"0001\" frequency=\"11953500\" inversion=\"2\" symbol_rate=\"27500000\" fec_inner=\"3\" polarization=\"0\">\n"
              "\t\t\t<channel service_id=\"6d66\" name=\"ZDF\" service_type=\"01\"/>\n"
              "\t\t</transponder>\n"
              "\t\t<transponder id=\"0443\" onid=\"0001\" frequency=\"12109500\" inversion=\"2\" symbol_rate=\"27500000\" fec_inner=\"3\" polarization=\"1\">\n"
              "\t\t\t<channel service_id=\"2ee3\" name=\"Bayerisches Fernsehen Süd\" service_type=\"01\"/>\n"
              "\t\t\t<channel service_id=\"1234\" name=\"Münchner TV\" service_type=\"01\"/>\n"
              "\t\t</transponder>\n"
              "\t</sat>\n"
              "\t<cable name=\"Kabel\">\n"
              "\t\t<transponder id=\"0001\" onid=\"0085\">\n"
              "\t\t\t<channel service_id=\"0010\" name=\"Kölner Lokal\" service_type=\"02\"/>\n"
              "\t\t</transponder>\n"
              "\t</cable>\n"
              "</zapit>\n";
    return head
        + "\t<sat name=\"Astra 19.2°E\" position=\"192\" diseqc=\"0\" uncommitted=\"0\">\n"
          "\t\t<TS id=\"0441\" on=\"0001\" frq=\"11836\" inv=\"2\" sr=\"27500\" fec=\"3\" pol=\"1\">\n"
          "\t\t\t<S i=\"6dca\" n=\"Das Erste\" t=\"1\" v=\"65\" a=\"66\" p=\"65\" pmt=\"64\" tx=\"68\" vt=\"0\" s=\"0\" num=\"0\" f=\"0\"/>\n"
          "\t\t</TS>\n"
          "\t\t<TS id=\"0437\" on=\"0001\" frq=\"11953\" inv=\"2\" sr=\"27500\" fec=\"3\" pol=\"0\">\n"
          "\t\t\t<S i=\"6d66\" n=\"ZDF\" t=\"1\"/>\n"
          "\t\t</TS>\n"
          "\t\t<TS id=\"0443\" on=\"0001\" frq=\"12109\" inv=\"2\" sr=\"27500\" fec=\"3\" pol=\"1\">\n"
          "\t\t\t<S i=\"2ee3\" n=\"Bayerisches Fernsehen Süd\" t=\"1\"/>\n"
          "\t\t\t<S i=\"1234\" n=\"Münchner TV\" t=\"1\"/>\n"
          "\t\t</TS>\n"
          "\t</sat>\n"
          "\t<cable name=\"Kabel\">\n"
          "\t\t<TS id=\"0001\" on=\"0085\">\n"
          "\t\t\t<S i=\"0010\" n=\"Kölner Lokal\" t=\"2\"/>\n"
          "\t\t</TS>\n"
          "\t</cable>\n"
          "</zapit>\n";
}

// text is taken by value, so the CRLF replacement works on a copy; every "\n" becomes "\r\n".
QByteArray bytes(QString text, const Flavour &flavour)
{
    if (flavour.crlf)
        text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    // toLatin1 turns characters Latin-1 cannot hold into '?', so the fixtures keep to Latin-1
    // characters such as the umlauts and the degree sign.
    return QLatin1String(flavour.encoding) == QLatin1String("UTF-8") ? text.toUtf8() : text.toLatin1();
}

} // namespace channelfixtures
