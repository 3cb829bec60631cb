/*
 * Reads a zapit services.xml into a flat list of services with a lookup by key, and reads a
 * bouquets.xml into pieces of its own bytes, so that writing it back reproduces every untouched
 * byte. Each bouquets edit copies the current EditState, changes only the affected bouquet node,
 * and commits the copy as a new history step; untouched nodes stay shared between steps through
 * shared_ptr. After every commit, undo or redo, refreshView rebuilds the plain Bouquet list that
 * callers read. findChannelProblems then checks that list against a ServiceList.
 */
#include "channels/channellist.h"

#include "channels/zapitmarkup.h"

#include "base/catalogue.h"
#include "base/languages.h"
#include "base/texts.h"

#include <QHash>

#include <algorithm>
#include <numeric>

namespace {

// The reasons of read() and write() without a Texts: the language the
// program starts in.
class FirstLanguageTexts : public Texts
{
public:
    // Takes the catalogue offset from the front of allLanguages(), so the texts come from the
    // first language in that list.
    QString catalogueText(int id) const override { return ::catalogueText(id, allLanguages().front().offset); }
};

// A null why is allowed; the reason is then dropped.
void tell(QString *why, const QString &text)
{
    if (why)
        *why = text;
}

// Packs the three 16-bit ids into separate bit ranges, so two different keys never give the same
// hash. For example, service 0x2a, stream 1 and network 0x85 give 0x0000002a00010085.
quint64 keyHash(const ChannelKey &key)
{
    return quint64(key.serviceId) << 32 | quint64(key.transportStreamId) << 16 | key.originalNetworkId;
}

// Ids are hex, with or without leading zeros; a value that is none reads
// as 0, which no service has.
quint16 hexId(QStringView text)
{
    // Both "0x2A" and "2a" give 42.
    if (text.startsWith(u"0x", Qt::CaseInsensitive))
        text = text.mid(2);
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    // A value that does not parse, or one above 0xffff such as "12345", gives 0, the same result
    // as a missing attribute.
    return ok && value <= 0xffff ? quint16(value) : 0;
}

// Returns the value of the first attribute that matches either name, so the long and short
// generations read alike. Returns an empty view when neither is present, and hexId reads that as
// 0.
QStringView attribute(const QXmlStreamAttributes &attributes, const char *longName, const char *shortName)
{
    for (const QXmlStreamAttribute &a : attributes)
        if (a.name() == QLatin1String(longName) || a.name() == QLatin1String(shortName))
            return a.value();
    return {};
}

// These top-level element names mark a services file; BouquetList::read refuses bytes whose root
// has any of them.
bool isSatelliteOrCable(QStringView name)
{
    return name == u"sat" || name == u"cable" || name == u"terrestrial";
}

} // namespace

// services.xml --------------------------------------------------------------

struct ServiceList::Data
{
    // The bytes as read, kept unchanged and handed back by bytes().
    QByteArray bytes;
    // Every service in document order, including ones whose key is repeated.
    std::vector<Service> services;
    // Maps keyHash of a key to that key's first index in services.
    QHash<quint64, int> byKey;
    // Set from the first channel element found; stays LongNames when the file has no channels.
    ZapitGeneration generation = ZapitGeneration::LongNames;
};

ServiceList::ServiceList(std::unique_ptr<Data> data) : d(std::move(data)) {}
// A copy gets its own Data, so copies never share the service vector or the index.
ServiceList::ServiceList(const ServiceList &other) : d(std::make_unique<Data>(*other.d)) {}
ServiceList::ServiceList(ServiceList &&) noexcept = default;
ServiceList &ServiceList::operator=(const ServiceList &other)
{
    if (this != &other)
        d = std::make_unique<Data>(*other.d);
    return *this;
}
ServiceList &ServiceList::operator=(ServiceList &&) noexcept = default;
ServiceList::~ServiceList() = default;

std::optional<ServiceList> ServiceList::read(const QByteArray &bytes, QString *why)
{
    return read(bytes, why, FirstLanguageTexts());
}

std::optional<ServiceList> ServiceList::read(const QByteArray &bytes, QString *why, const Texts &texts)
{
    // A parse failure has already filled why, so it is passed on as it is.
    std::optional<ZapitDocument> document = parseZapit(bytes, why, texts);
    if (!document)
        return std::nullopt;
    auto data = std::make_unique<Data>();
    data->bytes = bytes;
    bool generationSeen = false;
    for (const ZapitElement &place : document->root.children) {
        // A Bouquet element at top level means these bytes are a bouquets file, not a services
        // file, and the whole read fails.
        if (place.name == u"Bouquet") {
            tell(why, texts.catalogueText(10862));
            return std::nullopt;
        }
        // Each top-level child counts as a position (satellite, cable or other), and its name
        // attribute is copied into every service below it.
        const QString position = attribute(place.attributes, "name", "name").toString();
        for (const ZapitElement &transponder : place.children) {
            if (transponder.name != u"transponder" && transponder.name != u"TS")
                continue;
            const quint16 transportStreamId = hexId(attribute(transponder.attributes, "id", "id"));
            const quint16 originalNetworkId = hexId(attribute(transponder.attributes, "onid", "on"));
            const QStringView frequency = attribute(transponder.attributes, "frequency", "frq");
            // When a transponder has no frequency attribute, its raw id text is shown in its
            // place.
            const QString shownAs =
                (frequency.isEmpty() ? attribute(transponder.attributes, "id", "id") : frequency).toString();
            for (const ZapitElement &channel : transponder.children) {
                if (channel.name != u"channel" && channel.name != u"S")
                    continue;
                // Only the first channel decides whether the file uses long or short names; later
                // channels do not change it.
                if (!generationSeen) {
                    data->generation = channel.name == u"S" ? ZapitGeneration::ShortNames : ZapitGeneration::LongNames;
                    generationSeen = true;
                }
                Service service;
                service.key = {hexId(attribute(channel.attributes, "service_id", "i")), transportStreamId,
                               originalNetworkId};
                service.name = attribute(channel.attributes, "name", "n").toString();
                service.serviceType = int(hexId(attribute(channel.attributes, "service_type", "t")));
                service.position = position;
                service.transponder = shownAs;
                // Of two services with one key the first is the one found.
                const quint64 hash = keyHash(service.key);
                if (!data->byKey.contains(hash))
                    data->byKey.insert(hash, int(data->services.size()));
                data->services.push_back(std::move(service));
            }
        }
    }
    return ServiceList(std::move(data));
}

const std::vector<Service> &ServiceList::services() const
{
    return d->services;
}

// Returns a pointer into services. It becomes invalid once the ServiceList is destroyed or
// assigned.
const Service *ServiceList::find(const ChannelKey &key) const
{
    const auto it = d->byKey.constFind(keyHash(key));
    return it == d->byKey.constEnd() ? nullptr : &d->services[size_t(*it)];
}

ZapitGeneration ServiceList::generation() const
{
    return d->generation;
}

const QByteArray &ServiceList::bytes() const
{
    return d->bytes;
}

// bouquets.xml --------------------------------------------------------------

namespace {

// The file is kept as pieces that together are its bytes: the head up to
// and with <zapit …>, then per bouquet its element with the whitespace
// before it, and per channel likewise inside the bouquet, then the tail.
// An edit replaces only the pieces it touches; the rest stay the bytes
// that were read.

// A channel or anything else among a bouquet's channels (a comment, an
// element the program does not know), with the whitespace before it.
struct Piece
{
    // The piece's exact bytes, including the whitespace before it; write() joins these unchanged.
    QByteArray text;
    // How many leading bytes of text are that whitespace. addChannels copies this prefix as the
    // lead for new channels.
    qsizetype leadLength = 0;
    bool isChannel = false;
    // Filled only when isChannel is set.
    BouquetChannel channel;
    // When set, write() refuses the whole list until this piece is removed.
    QString unencodable; // a name the file's encoding cannot hold
};

struct BouquetNode
{
    // The whitespace before the start tag. write() emits it first.
    QByteArray lead;
    // The bytes of the start tag. Renames and flag changes rewrite only these bytes.
    QByteArray startTag;
    std::vector<Piece> body;
    QByteArray tail; // whitespace and </Bouquet>; empty for <Bouquet …/>
    // Parsed copies of the start tag's attributes. An edit updates them together with startTag so
    // that refreshView matches the bytes.
    QString name;
    bool hidden = false;
    bool locked = false;
    // A name that could not be encoded for the start tag. renameBouquet clears it again once a
    // name fits.
    QString unencodable;
};

// A bouquet or anything else among them.
struct TopItem
{
    // Holds the verbatim bytes when bouquet is null, and is unused otherwise.
    QByteArray other;
    // Pointing to a const node lets several history steps share one node. Edits always build a new
    // node instead of changing a shared one.
    std::shared_ptr<const BouquetNode> bouquet;
};

// One step of the history; the bouquets an edit does not touch are shared
// with the steps before.
struct EditState
{
    std::vector<TopItem> items;
    // Unique per commit, taken from nextId. The state as read has id 0.
    quint64 id = 0;
};

// With the step as read, history holds at most 501 entries. Beyond that the oldest is dropped, and
// the state as read can no longer be reached by undo.
constexpr size_t HistorySteps = 500;

bool flag(const QXmlStreamAttributes &attributes, const char *name)
{
    const QStringView value = attribute(attributes, name, name);
    // Accepts "1" or "true" in any case. Anything else, including a missing attribute, counts as
    // false.
    return value == u"1" || value.compare(u"true", Qt::CaseInsensitive) == 0;
}

// Cuts what follows from into pieces: each child with the whitespace
// before it, and what lies between them (comments, text) as it is.
// Returns where the last child ends (from without children).
template<typename Child, typename Other>
qsizetype splitChildren(const QByteArray &bytes, qsizetype from, const std::vector<ZapitElement> &children,
                        Child child, Other other)
{
    // The bytes from at up to the child's leading whitespace are not whitespace. They go to other
    // before the child, so no byte between children is lost.
    qsizetype at = from;
    for (const ZapitElement &element : children) {
        const qsizetype lead = whitespaceBefore(bytes, at, element.begin);
        if (lead > at)
            other(bytes.mid(at, lead - at));
        child(element, lead);
        at = element.end;
    }
    return at;
}

} // namespace

struct BouquetList::Data
{
    // Used only to size the output buffer in write().
    QByteArray original;
    QByteArray head;
    QByteArray tail;
    // A <zapit/> root. write() then has to open it before bouquets can go inside.
    bool rootSelfClosing = false;
    ZapitEncoding encoding = ZapitEncoding::Utf8;
    QString encodingName;
    ZapitGeneration generation = ZapitGeneration::LongNames;
    // Once a channel of the file has shown its generation, takeGenerationFrom no longer overrides
    // it.
    bool generationShown = false; // by a channel of the file
    // How new elements look: the file's line end and indentation, its
    // quote, whether its ids have leading zeros.
    QByteArray newline = "\n";
    QByteArray bouquetLead;
    QByteArray channelLead;
    char quote = '"';
    bool paddedIds = true;
    // Set by the first channel with a tsid, so only that channel decides the padding.
    bool paddingShown = false;

    // Always holds at least the state as read. Index current is the state shown and written.
    std::vector<EditState> history;
    size_t current = 0;
    // The id of the step that was last saved. It starts at 0, the id of the state as read, so a
    // freshly read list is not modified.
    quint64 savedId = 0;
    // Starts at 1 so that no commit reuses the id 0 of the state as read.
    quint64 nextId = 1;
    // Must be rebuilt by refreshView whenever current or history[current] changes.
    std::vector<Bouquet> bouquets; // of history[current]

    const EditState &state() const { return history[current]; }
    // The index in items of bouquet row, or -1.
    int itemOf(const EditState &s, int row) const;
    void commit(EditState next);
    void refreshView();
    QByteArray channelText(const ChannelKey &key, const QString &name, QString *unencodable) const;
    // A bouquet as read, whose whitespace before it begins at lead; the
    // first bouquet and channel tell how new ones look.
    std::shared_ptr<const BouquetNode> readBouquet(const QByteArray &bytes, const ZapitElement &element,
                                                   qsizetype lead);
    Piece readChannel(const QByteArray &bytes, const ZapitElement &element, qsizetype lead);
    // One step that changes bouquet row: change gets a copy of its node
    // and says whether it changed anything; the other bouquets stay shared.
    template<typename Change>
    void editBouquet(int row, Change change);
};

template<typename Change>
void BouquetList::Data::editBouquet(int row, Change change)
{
    // Row counts bouquets only. itemOf turns it into an index that also counts comments and other
    // items.
    const int item = itemOf(state(), row);
    Q_ASSERT(item >= 0);
    // Changes a private copy, so that earlier history steps keep the old node unchanged.
    auto node = std::make_shared<BouquetNode>(*state().items[size_t(item)].bouquet);
    // When nothing changes, no step is recorded, so neither undo nor isModified sees a no-op.
    if (!change(*node))
        return;
    // A copy of the item vector holds only shared pointers, so this copies no bouquet contents.
    EditState next = state();
    next.items[size_t(item)].bouquet = std::move(node);
    commit(std::move(next));
}

int BouquetList::Data::itemOf(const EditState &s, int row) const
{
    // For example, with items [comment, B0, comment, B1], row 1 gives 3 and row 2 gives -1.
    int seen = 0;
    for (size_t i = 0; i < s.items.size(); ++i)
        if (s.items[i].bouquet && seen++ == row)
            return int(i);
    return -1;
}

void BouquetList::Data::commit(EditState next)
{
    // Each commit gets a new id, so a state equal in content to a saved one but reached by new
    // edits still counts as modified.
    next.id = nextId++;
    // Drops every step after current, so a new edit after an undo discards the redo steps.
    history.resize(current + 1);
    history.push_back(std::move(next));
    // Removes the oldest step. current is then set from the new size, so it still points at the
    // step just added.
    if (history.size() > HistorySteps + 1)
        history.erase(history.begin());
    current = history.size() - 1;
    refreshView();
}

void BouquetList::Data::refreshView()
{
    // Copies only channel pieces into each Bouquet, so comments inside a bouquet never show as
    // channels.
    bouquets.clear();
    for (const TopItem &item : state().items) {
        if (!item.bouquet)
            continue;
        Bouquet bouquet;
        bouquet.name = item.bouquet->name;
        bouquet.hidden = item.bouquet->hidden;
        bouquet.locked = item.bouquet->locked;
        for (const Piece &piece : item.bouquet->body)
            if (piece.isChannel)
                bouquet.channels.push_back(piece.channel);
        bouquets.push_back(std::move(bouquet));
    }
}

QByteArray BouquetList::Data::channelText(const ChannelKey &key, const QString &name, QString *unencodable) const
{
    // A width of 0 leaves the digits as they are. Service id 0x2a is written "002a" when padded
    // and "2a" when not.
    auto id = [this](quint16 value) {
        return QByteArray::number(value, 16).rightJustified(paddedIds ? 4 : 0, '0');
    };
    QByteArray encodedName;
    // The name is still written with whatever encodeAttributeValue produced. The caller's
    // unencodable is set so that write() refuses until the name is dealt with.
    if (!encodeAttributeValue(name, quote, encoding, &encodedName))
        *unencodable = name;
    auto attr = [this](const char *n, const QByteArray &value) {
        return QByteArray(" ") + n + '=' + quote + value + quote;
    };
    // Uses the element and attribute names of the generation the list has settled on, which are
    // the names readChannel parses back.
    if (generation == ZapitGeneration::ShortNames)
        return "<S" + attr("i", id(key.serviceId)) + attr("n", encodedName) + attr("t", id(key.transportStreamId))
            + attr("on", id(key.originalNetworkId)) + "/>";
    return "<channel" + attr("serviceID", id(key.serviceId)) + attr("name", encodedName)
        + attr("tsid", id(key.transportStreamId)) + attr("onid", id(key.originalNetworkId)) + "/>";
}

std::shared_ptr<const BouquetNode> BouquetList::Data::readBouquet(const QByteArray &bytes, const ZapitElement &element,
                                                                  qsizetype lead)
{
    auto node = std::make_shared<BouquetNode>();
    // The lead is the bytes from where splitChildren found the whitespace up to the tag itself.
    node->lead = bytes.mid(lead, element.begin - lead);
    node->startTag = bytes.mid(element.begin, element.startTagEnd - element.begin);
    node->name = attribute(element.attributes, "name", "name").toString();
    node->hidden = flag(element.attributes, "hidden");
    node->locked = flag(element.attributes, "locked");
    // The first bouquet read sets the lead and quote that addBouquet copies for new bouquets.
    if (bouquetLead.isEmpty()) {
        bouquetLead = node->lead;
        quote = attributeQuote(node->startTag);
    }
    // A <Bouquet …/> keeps an empty body and tail. addChannels later gives it an end tag.
    if (element.selfClosing)
        return node;
    const qsizetype channelsEnd = splitChildren(
        bytes, element.startTagEnd, element.children,
        [&](const ZapitElement &channel, qsizetype channelLead) {
            node->body.push_back(readChannel(bytes, channel, channelLead));
        },
        [&](const QByteArray &other) { node->body.push_back({other, 0, false, {}, {}}); });
    // Everything after the last child up to the end of the element, that is the closing whitespace
    // and </Bouquet>.
    node->tail = bytes.mid(channelsEnd, element.end - channelsEnd);
    return node;
}

Piece BouquetList::Data::readChannel(const QByteArray &bytes, const ZapitElement &element, qsizetype lead)
{
    Piece piece;
    // The piece starts at its leading whitespace, so removing or moving it carries its whitespace
    // along.
    piece.text = bytes.mid(lead, element.end - lead);
    piece.leadLength = element.begin - lead;
    piece.isChannel = element.name == u"channel" || element.name == u"S";
    if (!piece.isChannel)
        return piece;
    // Only the first channel of the file decides the generation.
    if (!generationShown) {
        generation = element.name == u"S" ? ZapitGeneration::ShortNames : ZapitGeneration::LongNames;
        generationShown = true;
    }
    // The first channel's whitespace becomes the default lead for channels added to a bouquet that
    // has none.
    if (channelLead.isEmpty())
        channelLead = piece.text.left(piece.leadLength);
    const QStringView tsid = attribute(element.attributes, "tsid", "t");
    // A tsid of exactly four digits means the file pads ids. Any other length means it does not.
    if (!paddingShown && !tsid.isEmpty()) {
        paddedIds = tsid.size() == 4;
        paddingShown = true;
    }
    // Accepts both the long and short attribute names, so either generation reads into the same
    // key.
    piece.channel.key = {hexId(attribute(element.attributes, "serviceID", "i")), hexId(tsid),
                         hexId(attribute(element.attributes, "onid", "on"))};
    piece.channel.name = attribute(element.attributes, "name", "n").toString();
    return piece;
}

BouquetList::BouquetList(std::unique_ptr<Data> data) : d(std::move(data)) {}
// The copy has its own history and position. Nodes stay shared, which is allowed because they are
// never changed in place.
BouquetList::BouquetList(const BouquetList &other) : d(std::make_unique<Data>(*other.d)) {}
BouquetList::BouquetList(BouquetList &&) noexcept = default;
BouquetList &BouquetList::operator=(const BouquetList &other)
{
    if (this != &other)
        d = std::make_unique<Data>(*other.d);
    return *this;
}
BouquetList &BouquetList::operator=(BouquetList &&) noexcept = default;
BouquetList::~BouquetList() = default;

std::optional<BouquetList> BouquetList::read(const QByteArray &bytes, QString *why)
{
    return read(bytes, why, FirstLanguageTexts());
}

std::optional<BouquetList> BouquetList::read(const QByteArray &bytes, QString *why, const Texts &texts)
{
    std::optional<ZapitDocument> document = parseZapit(bytes, why, texts);
    if (!document)
        return std::nullopt;
    const ZapitElement &root = document->root;
    for (const ZapitElement &child : root.children) {
        if (isSatelliteOrCable(child.name)) {
            tell(why, texts.catalogueText(10863));
            return std::nullopt;
        }
    }
    auto data = std::make_unique<Data>();
    data->original = bytes;
    data->encoding = document->encoding;
    data->encodingName = document->encodingName;
    data->rootSelfClosing = root.selfClosing;
    // Index 0 is excluded along with -1 (not found), so bytes.at never reads before the start.
    // Only the first line end is checked, and without one the default "\n" stays.
    const qsizetype firstNewline = bytes.indexOf('\n');
    if (firstNewline > 0 && bytes.at(firstNewline - 1) == '\r')
        data->newline = "\r\n";

    EditState state;
    // The head runs through the root start tag, XML declaration included, and is written back as
    // it is.
    data->head = bytes.left(root.startTagEnd);
    const qsizetype bodyEnd = splitChildren(
        bytes, root.startTagEnd, root.children,
        [&](const ZapitElement &element, qsizetype lead) {
            // Only Bouquet elements become nodes. Any other element is kept as raw bytes with its
            // whitespace and is never shown or edited.
            if (element.name == u"Bouquet")
                state.items.push_back({QByteArray(), data->readBouquet(bytes, element, lead)});
            else
                state.items.push_back({bytes.mid(lead, element.end - lead), nullptr});
        },
        [&](const QByteArray &other) { state.items.push_back({other, nullptr}); });
    // Everything after the last child, such as </zapit> and trailing whitespace, is written back
    // as it is.
    data->tail = bytes.mid(bodyEnd);

    // Without siblings to copy: one level deeper per element, by the
    // file's line end and a tab.
    if (data->bouquetLead.isEmpty())
        data->bouquetLead = data->newline + '\t';
    // Indents one step beyond the bouquets. For example, a bouquetLead of "\n  " gives "\n    ",
    // and "\n" alone gives "\n\t".
    if (data->channelLead.isEmpty()) {
        const QByteArray indent = data->bouquetLead.mid(data->bouquetLead.lastIndexOf('\n') + 1);
        data->channelLead = data->bouquetLead + (indent.isEmpty() ? QByteArray("\t") : indent);
    }
    // History always starts with this single step, so canUndo is false right after reading.
    state.id = 0;
    data->history.push_back(std::move(state));
    data->refreshView();
    return BouquetList(std::move(data));
}

const std::vector<Bouquet> &BouquetList::bouquets() const
{
    return d->bouquets;
}

ZapitGeneration BouquetList::generation() const
{
    return d->generation;
}

void BouquetList::takeGenerationFrom(const ServiceList &services)
{
    // Lets new channels in a bouquets file without channels follow the service list's naming.
    if (!d->generationShown)
        d->generation = services.generation();
}

QString BouquetList::encoding() const
{
    return d->encodingName;
}

std::optional<QByteArray> BouquetList::write(QString *why) const
{
    return write(why, FirstLanguageTexts());
}

std::optional<QByteArray> BouquetList::write(QString *why, const Texts &texts) const
{
    // Only the current step is written. Undone and redo steps have no effect on the output.
    const EditState &state = d->state();
    auto refuse = [&](const QString &name) {
        QString bad;
        QByteArray ignored;
        // The encoding is run again only to fill bad, the part of the name that will not encode,
        // for the message.
        encodeAttributeValue(name, d->quote, d->encoding, &ignored, &bad);
        tell(why, texts.catalogueText(10865).arg(name, bad, d->encodingName));
        return std::nullopt;
    };
    for (const TopItem &item : state.items) {
        if (!item.bouquet)
            continue;
        if (!item.bouquet->unencodable.isEmpty())
            return refuse(item.bouquet->unencodable);
        for (const Piece &piece : item.bouquet->body)
            if (!piece.unencodable.isEmpty())
                return refuse(piece.unencodable);
    }
    // Ranges over every item of the current state, bouquets and other items alike.
    QByteArray out;
    out.reserve(d->original.size() + 1024);
    // <zapit/> that has gained a bouquet opens and closes.
    const bool reopen = d->rootSelfClosing && !state.items.empty();
    // An originally empty <zapit/> with items added: the slash of the root tag is dropped and a
    // </zapit> is written after the items.
    if (reopen) {
        QByteArray head = d->head;
        // The head ends at the root start tag, so its last '/' is the one that closes <zapit/>.
        head.remove(head.lastIndexOf('/'), 1);
        out += head;
    } else {
        out += d->head;
    }
    for (const TopItem &item : state.items) {
        if (!item.bouquet) {
            out += item.other;
            continue;
        }
        const BouquetNode &node = *item.bouquet;
        out += node.lead;
        out += node.startTag;
        for (const Piece &piece : node.body)
            out += piece.text;
        out += node.tail;
    }
    if (reopen)
        out += d->newline + "</zapit>";
    out += d->tail;
    return out;
}

// Edits -------------------------------------------------------------------

namespace {

// The indexes in body of the channel pieces, in order.
std::vector<size_t> channelPieces(const BouquetNode &node)
{
    std::vector<size_t> at;
    for (size_t i = 0; i < node.body.size(); ++i)
        if (node.body[i].isChannel)
            at.push_back(i);
    return at;
}

// Where in body a channel inserted at row lands: before the channel now
// at that row, else after the last channel, else at fallback.
size_t insertionPoint(const BouquetNode &node, int row, size_t fallback)
{
    // For example, with channels at body indexes [1, 3, 5], row 1 gives 3, row 3 gives 6, and with
    // no channels the fallback is used, capped at the body size.
    const std::vector<size_t> channels = channelPieces(node);
    if (size_t(row) < channels.size())
        return channels[size_t(row)];
    if (!channels.empty())
        return channels.back() + 1;
    return std::min(fallback, node.body.size());
}

std::vector<int> sortedRows(std::vector<int> rows)
{
    // Duplicate rows are removed, so moving or removing the same row twice cannot erase two
    // pieces.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace

void BouquetList::moveBouquet(int from, int to)
{
    // from and to are bouquet rows, not item indexes.
    const int count = int(d->bouquets.size());
    Q_ASSERT(from >= 0 && from < count && to >= 0 && to < count);
    if (from == to)
        return;
    EditState next = d->state();
    const int fromItem = d->itemOf(next, from);
    // Moves the whole TopItem with its lead, so the bouquet keeps its own whitespace wherever it
    // lands.
    TopItem moved = next.items[size_t(fromItem)];
    next.items.erase(next.items.begin() + fromItem);
    // to is looked up after the removal. For example, moving row 0 of A, B, C to row 2 leaves B,
    // C, where row 2 does not exist.
    int toItem = d->itemOf(next, to);
    // In that case the bouquet goes right after the last remaining bouquet, which gives B, C, A.
    if (toItem < 0)
        toItem = d->itemOf(next, to - 1) + 1;
    next.items.insert(next.items.begin() + toItem, std::move(moved));
    d->commit(std::move(next));
}

void BouquetList::moveChannels(int bouquet, std::vector<int> rows, int to)
{
    // to counts positions among the channels left after the moved rows are taken out, as the
    // second assertion requires.
    rows = sortedRows(std::move(rows));
    d->editBouquet(bouquet, [&](BouquetNode &node) {
        const std::vector<size_t> channels = channelPieces(node);
        Q_ASSERT(rows.empty() || (rows.front() >= 0 && size_t(rows.back()) < channels.size()));
        Q_ASSERT(to >= 0 && size_t(to) <= channels.size() - rows.size());
        if (rows.empty())
            return false;
        // Nothing moves when the rows are one block that lands where it is.
        if (rows.back() - rows.front() + 1 == int(rows.size()) && rows.front() == to)
            return false;
        // Removes from the back so that the body indexes in channels still hold for the rows not
        // yet removed. Inserting at the front keeps the moved channels in their original order.
        std::vector<Piece> moved;
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
            moved.insert(moved.begin(), std::move(node.body[channels[size_t(*row)]]));
            node.body.erase(node.body.begin() + qsizetype(channels[size_t(*row)]));
        }
        // For example, moving rows {0, 2} of A, B, C, D to row 1 leaves B, D and inserts before D,
        // which gives B, A, C, D.
        const size_t at = insertionPoint(node, to, channels[size_t(rows.front())]);
        node.body.insert(node.body.begin() + qsizetype(at), std::make_move_iterator(moved.begin()),
                         std::make_move_iterator(moved.end()));
        return true;
    });
}

void BouquetList::addChannels(int bouquet, int at, const std::vector<Service> &services)
{
    if (services.empty())
        return;
    d->editBouquet(bouquet, [&](BouquetNode &node) {
        const std::vector<size_t> channels = channelPieces(node);
        Q_ASSERT(at >= 0 && size_t(at) <= channels.size());
        // As the bouquet's own channels stand, else as the file's do.
        const QByteArray lead =
            channels.empty() ? d->channelLead : node.body[channels.front()].text.left(node.body[channels.front()].leadLength);
        // An empty tail marks a self-closing bouquet.
        if (node.tail.isEmpty()) {
            // <Bouquet …/> gets an end tag to hold its channels.
            node.startTag.remove(node.startTag.lastIndexOf('/'), 1);
            node.tail = (node.lead.isEmpty() ? d->newline : node.lead) + "</Bouquet>";
        }
        std::vector<Piece> added;
        for (const Service &service : services) {
            Piece piece;
            piece.isChannel = true;
            piece.channel = {service.key, service.name};
            piece.text = lead + d->channelText(service.key, service.name, &piece.unencodable);
            piece.leadLength = lead.size();
            added.push_back(std::move(piece));
        }
        // With no channels yet, new channels go at the end of the body, after any comments already
        // inside.
        const size_t point = insertionPoint(node, at, node.body.size());
        node.body.insert(node.body.begin() + qsizetype(point), std::make_move_iterator(added.begin()),
                         std::make_move_iterator(added.end()));
        return true;
    });
}

void BouquetList::removeChannels(int bouquet, std::vector<int> rows)
{
    rows = sortedRows(std::move(rows));
    if (rows.empty())
        return;
    d->editBouquet(bouquet, [&](BouquetNode &node) {
        const std::vector<size_t> channels = channelPieces(node);
        Q_ASSERT(rows.front() >= 0 && size_t(rows.back()) < channels.size());
        // Erasing from the highest row down keeps the indexes of the lower rows valid. Each
        // channel's whitespace goes with it.
        for (auto row = rows.rbegin(); row != rows.rend(); ++row)
            node.body.erase(node.body.begin() + qsizetype(channels[size_t(*row)]));
        return true;
    });
}

void BouquetList::renameBouquet(int bouquet, const QString &name)
{
    d->editBouquet(bouquet, [&](BouquetNode &node) {
        if (node.name == name)
            return false;
        QByteArray value;
        // Uses this bouquet's own quote rather than the file's, so the rewritten attribute matches
        // its neighbours in the tag.
        const bool fits = encodeAttributeValue(name, attributeQuote(node.startTag), d->encoding, &value);
        // Setting or clearing the mark on each rename means that renaming back to a name that fits
        // lets write() succeed again.
        node.unencodable = fits ? QString() : name;
        node.startTag = withAttribute(node.startTag, "name", value);
        node.name = name;
        return true;
    });
}

void BouquetList::setHidden(int bouquet, bool hidden)
{
    d->editBouquet(bouquet, [&](BouquetNode &node) {
        if (node.hidden == hidden)
            return false;
        // Always writes "1" or "0", both of which flag reads back correctly.
        node.startTag = withAttribute(node.startTag, "hidden", hidden ? "1" : "0");
        node.hidden = hidden;
        return true;
    });
}

void BouquetList::setLocked(int bouquet, bool locked)
{
    d->editBouquet(bouquet, [&](BouquetNode &node) {
        if (node.locked == locked)
            return false;
        node.startTag = withAttribute(node.startTag, "locked", locked ? "1" : "0");
        node.locked = locked;
        return true;
    });
}

void BouquetList::addBouquet(int at, const QString &name)
{
    Q_ASSERT(at >= 0 && size_t(at) <= d->bouquets.size());
    auto node = std::make_shared<BouquetNode>();
    node->name = name;
    node->lead = d->bouquetLead;
    QByteArray value;
    if (!encodeAttributeValue(name, d->quote, d->encoding, &value))
        node->unencodable = name;
    // A new bouquet is written with the file's quote and the lead of the first bouquet read. Both
    // flags start at "0".
    const QByteArray q(1, d->quote);
    node->startTag = "<Bouquet name=" + q + value + q + " hidden=" + q + '0' + q + " locked=" + q + '0' + q + '>';
    // Closing with the bouquet lead puts </Bouquet> on its own line at the bouquet's indentation,
    // so it is never left self-closing.
    node->tail = d->bouquetLead + "</Bouquet>";
    EditState next = d->state();
    int item = d->itemOf(next, at);
    // Past the last bouquet, the new one goes right after it. With no bouquets at all, it goes
    // after every other item.
    if (item < 0)
        item = at == 0 ? int(next.items.size()) : d->itemOf(next, at - 1) + 1;
    next.items.insert(next.items.begin() + item, TopItem{QByteArray(), std::move(node)});
    d->commit(std::move(next));
}

void BouquetList::removeBouquet(int bouquet)
{
    EditState next = d->state();
    const int item = d->itemOf(next, bouquet);
    Q_ASSERT(item >= 0);
    next.items.erase(next.items.begin() + item);
    d->commit(std::move(next));
}

void BouquetList::sortChannels(int bouquet, const ServiceList &services)
{
    d->editBouquet(bouquet, [&](BouquetNode &node) {
        const std::vector<size_t> channels = channelPieces(node);
        std::vector<QString> names;
        for (size_t at : channels) {
            const BouquetChannel &channel = node.body[at].channel;
            const Service *service = services.find(channel.key);
            names.push_back(service ? service->name : channel.name);
        }
        std::vector<size_t> order(channels.size());
        // Sorts positions rather than pieces, so that is_sorted can tell when nothing would move.
        std::iota(order.begin(), order.end(), size_t(0));
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return names[a].compare(names[b], Qt::CaseInsensitive) < 0;
        });
        // For example, names "b", "A", "a" sort stably, ignoring case, to positions [1, 2, 0], and
        // a step is recorded. An order already sorted records no step.
        if (std::is_sorted(order.begin(), order.end()))
            return false;
        std::vector<Piece> sorted;
        for (size_t from : order)
            sorted.push_back(node.body[channels[from]]);
        // Only the channel slots are rewritten. Comments and other pieces keep their places in the
        // body.
        for (size_t i = 0; i < channels.size(); ++i)
            node.body[channels[i]] = std::move(sorted[i]);
        return true;
    });
}

bool BouquetList::canUndo() const
{
    // Index 0 is the oldest kept step, which is the state as read until more than 500 edits have
    // been made.
    return d->current > 0;
}

bool BouquetList::canRedo() const
{
    return d->current + 1 < d->history.size();
}

void BouquetList::undo()
{
    if (!canUndo())
        return;
    // Moves within history without committing, so the steps after current stay available to redo.
    --d->current;
    d->refreshView();
}

void BouquetList::redo()
{
    if (!canRedo())
        return;
    ++d->current;
    d->refreshView();
}

bool BouquetList::isModified() const
{
    // For example: edit (id 1), markSaved, then undo to id 0, and the list counts as modified.
    // Redo to id 1 and it does not.
    return d->state().id != d->savedId;
}

void BouquetList::markSaved()
{
    // Call only after the bytes of write() have been stored.
    d->savedId = d->state().id;
}

// Checks --------------------------------------------------------------------

std::vector<ChannelProblem> findChannelProblems(const BouquetList &bouquets, const ServiceList &services)
{
    std::vector<ChannelProblem> problems;
    const std::vector<Bouquet> &list = bouquets.bouquets();
    for (size_t b = 0; b < list.size(); ++b) {
        const Bouquet &bouquet = list[b];
        // A name of only whitespace counts as empty.
        if (bouquet.name.trimmed().isEmpty())
            problems.push_back({ChannelProblem::Kind::EmptyBouquetName, int(b), -1});
        QHash<quint64, int> seen;
        for (size_t c = 0; c < bouquet.channels.size(); ++c) {
            const ChannelKey &key = bouquet.channels[c].key;
            if (!services.find(key))
                problems.push_back({ChannelProblem::Kind::MissingService, int(b), int(c)});
            // The first channel with a key is not reported. Each later channel with the same key
            // in the same bouquet is reported once.
            if (seen.contains(keyHash(key)))
                problems.push_back({ChannelProblem::Kind::DuplicateChannel, int(b), int(c)});
            else
                seen.insert(keyHash(key), int(c));
        }
    }
    return problems;
}

QString describeChannelProblem(const ChannelProblem &problem, const BouquetList &bouquets, const Texts &texts)
{
    // The problem must come from the current bouquets; at() throws for a row or channel that is no
    // longer there.
    const Bouquet &bouquet = bouquets.bouquets().at(size_t(problem.bouquet));
    switch (problem.kind) {
    case ChannelProblem::Kind::EmptyBouquetName:
        return texts.catalogueText(10868).arg(problem.bouquet + 1);
    case ChannelProblem::Kind::MissingService:
    case ChannelProblem::Kind::DuplicateChannel: {
        const BouquetChannel &channel = bouquet.channels.at(size_t(problem.channel));
        // Always four hex digits, so keys appear as, for example, 002a:0001:0085, whether or not
        // the file pads its ids.
        auto hex = [](quint16 id) { return QString::number(id, 16).rightJustified(4, u'0'); };
        const QString ids = hex(channel.key.serviceId) + u':' + hex(channel.key.transportStreamId) + u':'
            + hex(channel.key.originalNetworkId);
        const QString shown = channel.name.isEmpty() ? ids : channel.name + QStringLiteral(" (") + ids + u')';
        const int text = problem.kind == ChannelProblem::Kind::MissingService ? 10866 : 10867;
        return texts.catalogueText(text).arg(bouquet.name, QString::number(problem.channel + 1), shown);
    }
    }
    return QString();
}
