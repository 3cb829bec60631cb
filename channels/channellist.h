#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

class Texts;

// Neutrino's channel lists as the box's zapit keeps them: services.xml, the
// services the box found per satellite (or cable) and transponder, and
// bouquets.xml, the user's bouquets that name services by their ids. Both
// files come in two generations (long names: <transponder>, <channel
// service_id=…>; short ones: <TS>, <S i=…>) and in ISO-8859-1 or UTF-8, as
// their declaration says.
//
// Bouquets are edited; the file is written back byte for byte as it was
// read except for the elements an edit touched.

// Which service a channel of a bouquet means.
struct ChannelKey
{
    quint16 serviceId = 0;
    quint16 transportStreamId = 0;
    quint16 originalNetworkId = 0;

    bool operator==(const ChannelKey &other) const
    {
        return serviceId == other.serviceId && transportStreamId == other.transportStreamId
            && originalNetworkId == other.originalNetworkId;
    }
    bool operator!=(const ChannelKey &other) const { return !(*this == other); }
};

enum class ZapitGeneration { LongNames, ShortNames };

struct Service
{
    ChannelKey key;
    QString name;
    int serviceType = 0;
    QString position;    // the <sat>'s or <cable>'s name
    QString transponder; // what tells the transponder apart to a user: its frequency, else its id
};

// services.xml, read only.
class ServiceList
{
public:
    // Nothing and the reason (a text for the user) when the bytes are not
    // XML or not a zapit services file.
    static std::optional<ServiceList> read(const QByteArray &bytes, QString *why);
    // As above, with the reason in the language of texts (the one above
    // words it in the first language of the program, German).
    static std::optional<ServiceList> read(const QByteArray &bytes, QString *why, const Texts &texts);

    const std::vector<Service> &services() const;
    // The service of a key, or null.
    const Service *find(const ChannelKey &key) const;
    ZapitGeneration generation() const;
    const QByteArray &bytes() const;

    ServiceList(const ServiceList &);
    ServiceList(ServiceList &&) noexcept;
    ServiceList &operator=(const ServiceList &);
    ServiceList &operator=(ServiceList &&) noexcept;
    ~ServiceList();

private:
    struct Data;
    explicit ServiceList(std::unique_ptr<Data> data);
    std::unique_ptr<Data> d;
};

struct BouquetChannel
{
    ChannelKey key;
    QString name; // as bouquets.xml names it; may be empty
};

struct Bouquet
{
    QString name;
    bool hidden = false;
    bool locked = false;
    std::vector<BouquetChannel> channels;
};

// bouquets.xml with its edits and their history. Every edit is one step of
// undo; a step that changes nothing (moving a row onto itself) is not
// recorded. Rows out of range are a caller's fault (Q_ASSERT).
class BouquetList
{
public:
    static std::optional<BouquetList> read(const QByteArray &bytes, QString *why);
    static std::optional<BouquetList> read(const QByteArray &bytes, QString *why, const Texts &texts);

    const std::vector<Bouquet> &bouquets() const;
    ZapitGeneration generation() const;
    // A file without a channel does not show its generation (it reads as
    // the long names): new channels are then written in that of
    // services.xml.
    void takeGenerationFrom(const ServiceList &services);

    void moveBouquet(int from, int to);
    // Moves the channels at rows (any order) so that the first of them
    // lands at row to of the bouquet as it is after taking them out.
    void moveChannels(int bouquet, std::vector<int> rows, int to);
    // A new channel takes its name from the service.
    void addChannels(int bouquet, int at, const std::vector<Service> &services);
    void removeChannels(int bouquet, std::vector<int> rows);
    void renameBouquet(int bouquet, const QString &name);
    void addBouquet(int at, const QString &name);
    void removeBouquet(int bouquet);
    void setHidden(int bouquet, bool hidden);
    void setLocked(int bouquet, bool locked);
    // By the names the services give them (the bouquet's own name for a
    // channel without a service), case-insensitive, stable.
    void sortChannels(int bouquet, const ServiceList &services);

    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();
    // Changed since read() or since the last markSaved().
    bool isModified() const;
    void markSaved();

    // The file's bytes: exactly those read where nothing was edited.
    // Nothing and the reason when a name holds a character the file's
    // encoding cannot hold.
    std::optional<QByteArray> write(QString *why) const;
    std::optional<QByteArray> write(QString *why, const Texts &texts) const;
    // The encoding the declaration names ("ISO-8859-1", "UTF-8"; UTF-8
    // without one).
    QString encoding() const;

    BouquetList(const BouquetList &);
    BouquetList(BouquetList &&) noexcept;
    BouquetList &operator=(const BouquetList &);
    BouquetList &operator=(BouquetList &&) noexcept;
    ~BouquetList();

private:
    struct Data;
    explicit BouquetList(std::unique_ptr<Data> data);
    std::unique_ptr<Data> d;
};

// What the box would show wrongly or not at all.
struct ChannelProblem
{
    enum class Kind { MissingService, DuplicateChannel, EmptyBouquetName };
    Kind kind;
    int bouquet = 0;
    int channel = -1; // -1 for a problem of the bouquet itself
};

std::vector<ChannelProblem> findChannelProblems(const BouquetList &bouquets, const ServiceList &services);

// One line for the user about a problem, in the language of texts.
QString describeChannelProblem(const ChannelProblem &problem, const BouquetList &bouquets, const Texts &texts);
