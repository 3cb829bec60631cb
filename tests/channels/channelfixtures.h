#pragma once

#include "channels/channellist.h"

#include <QByteArray>
#include <QString>

// services.xml and bouquets.xml as a box writes them, in both generations
// and both encodings, with umlauts, a comment, an unknown attribute and an
// unknown element. Texts use "\n"; bytes() turns them into the file.
namespace channelfixtures {

struct Flavour
{
    ZapitGeneration generation;
    const char *encoding; // "ISO-8859-1" or "UTF-8"
    bool crlf = false;

    std::string label() const;
};

// A channel line of bouquets.xml, with its indentation and line end, as
// the flavour's generation writes it: the short one without leading zeros
// in tsid and onid.
QString channelLine(ZapitGeneration generation, const char *sid, const QString &name, const char *tsid,
                    const char *onid, const QString &extra = QString());

// Favoriten: Das Erste, ZDF, a comment, BR Süd. Österreich (hidden):
// ORF1 (which services.xml lacks) and an unknown element, no "locked".
// Leer: empty, in single quotes,
// written as <Bouquet …/>.
QString bouquetsText(const Flavour &flavour);
// Astra: Das Erste, ZDF, BR Süd, Münchner TV; cable: Kölner Lokal.
QString servicesText(const Flavour &flavour);

QByteArray bytes(QString text, const Flavour &flavour);

} // namespace channelfixtures
