/*
 * Builds a three-level tree of satellite positions, transponders and services from the document's
 * service list, and serves it to views through QAbstractItemModel. rebuild groups the list once
 * for each opened document into m_positions, which holds only indexes into that list, so data
 * reads each service's name back from the document. Each index carries the rows of its ancestors
 * in its internal id, so parent and rowCount find an item's place without a pointer into
 * m_positions. A reset by rebuild drops every index handed out before it. Dragging yields the
 * chosen services' list indexes as MIME data.
 */
#include "channels/servicesmodel.h"

#include "channels/channellistdocument.h"
#include "channels/rowsmime.h"

#include <QHash>

#include <algorithm>

// Which item an index is, in its internal id: 0 for a satellite; the
// satellite's row + 1 for a transponder; for a service, the satellite's
// row + 1 in the high half and the transponder's row + 1 in the low one.
namespace {

// The id is split into two 32-bit halves. A transponder's id fits in the low half alone, so a zero
// high half marks a transponder.
constexpr int HalfBits = 32;
constexpr quintptr LowMask = (quintptr(1) << HalfBits) - 1;

quintptr high(quintptr id)
{
    return id >> HalfBits;
}

quintptr low(quintptr id)
{
    return id & LowMask;
}

} // namespace

ServicesModel::ServicesModel(ChannelListDocument &document, QObject *parent)
    : QAbstractItemModel(parent)
    , m_document(document)
{
    // Edits of the bouquets leave the services as they are.
    connect(&m_document, &ChannelListDocument::opened, this, &ServicesModel::rebuild);
}

// Services are grouped by position and then by transponder, each in order of first appearance.
// Services A on 19.2E/11493H, B on 13.0E/10719V and C on 19.2E/11493H give positions 19.2E and
// 13.0E, and under 19.2E one transponder holding services 0 and 2. Without an open list the tree
// stays empty.
void ServicesModel::rebuild()
{
    beginResetModel();
    m_positions.clear();
    if (const ServiceList *list = m_document.services()) {
        // positions maps a name to its row in m_positions. transponders runs parallel to
        // m_positions with one name-to-row map per position, so each lookup is a hash find and not
        // a scan.
        QHash<QString, size_t> positions;
        std::vector<QHash<QString, size_t>> transponders;
        const std::vector<Service> &services = list->services();
        for (size_t i = 0; i < services.size(); ++i) {
            const Service &service = services[i];
            auto p = positions.constFind(service.position);
            if (p == positions.constEnd()) {
                p = positions.insert(service.position, m_positions.size());
                m_positions.push_back({service.position, {}});
                transponders.emplace_back();
            }
            // These references are taken only after any push_back above, because a push may move
            // the vectors' elements.
            Position &position = m_positions[*p];
            QHash<QString, size_t> &named = transponders[*p];
            auto t = named.constFind(service.transponder);
            if (t == named.constEnd()) {
                t = named.insert(service.transponder, position.transponders.size());
                position.transponders.push_back({service.transponder, {}});
            }
            position.transponders[*t].services.push_back(int(i));
        }
    }
    endResetModel();
}

ServicesModel::Level ServicesModel::levelOf(const QModelIndex &index) const
{
    const quintptr id = index.internalId();
    // A satellite's id is 0, and a transponder's id is at least 1 with an empty high half, so the
    // three cases never overlap.
    if (id == 0)
        return Level::Position;
    return high(id) == 0 ? Level::Transponder : Level::Service;
}

QModelIndex ServicesModel::index(int row, int column, const QModelIndex &parent) const
{
    // The bounds check goes through rowCount, which reads m_positions, so no index is made for a
    // row that is not there.
    if (row < 0 || column < 0 || column >= columnCount(parent) || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, quintptr(0));
    if (levelOf(parent) == Level::Position)
        return createIndex(row, column, quintptr(parent.row()) + 1);
    const quintptr position = parent.internalId();
    // The parent transponder's id (satellite row + 1) moves to the high half, and the
    // transponder's row + 1 fills the low half. Satellite row 2 and transponder row 4 give 3 << 32
    // | 5.
    return createIndex(row, column, (position << HalfBits) | (quintptr(parent.row()) + 1));
}

QModelIndex ServicesModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const quintptr id = child.internalId();
    switch (levelOf(child)) {
    case Level::Position:
        return {};
    case Level::Transponder:
        // A transponder's id is its satellite's row + 1, so id 3 gives parent row 2.
        return createIndex(int(id) - 1, 0, quintptr(0));
    case Level::Service:
        // The parent transponder is rebuilt from both halves: its row comes from the low half, and
        // the satellite's row + 1 becomes its own id.
        return createIndex(int(low(id)) - 1, 0, high(id));
    }
    return {};
}

int ServicesModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_positions.size());
    if (parent.column() != 0)
        return 0;
    const quintptr id = parent.internalId();
    switch (levelOf(parent)) {
    case Level::Position:
        return int(m_positions[size_t(parent.row())].transponders.size());
    case Level::Transponder:
        // Here id - 1 is the satellite's row, and parent.row() is the transponder's row.
        return int(m_positions[id - 1].transponders[size_t(parent.row())].services.size());
    case Level::Service:
        return 0;
    }
    return 0;
}

int ServicesModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant ServicesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const quintptr id = index.internalId();
    switch (levelOf(index)) {
    case Level::Position: {
        const Position &position = m_positions[size_t(index.row())];
        if (role == Qt::DisplayRole)
            return position.name;
        break;
    }
    case Level::Transponder: {
        const Transponder &transponder = m_positions[id - 1].transponders[size_t(index.row())];
        if (role == Qt::DisplayRole)
            return transponder.name;
        break;
    }
    case Level::Service: {
        // Both halves of the id and the row lead to the service's place in the document's list.
        // The service itself is then read from the document, since m_positions keeps no service
        // names.
        const int i = m_positions[high(id) - 1].transponders[low(id) - 1].services[size_t(index.row())];
        const Service &service = m_document.services()->services()[size_t(i)];
        if (role == Qt::DisplayRole)
            return service.name;
        // Each key is shown as four hex digits, padded with zeros.
        if (role == Qt::ToolTipRole)
            return QStringLiteral("SID %1, TSID %2, ONID %3")
                .arg(service.key.serviceId, 4, 16, QLatin1Char('0'))
                .arg(service.key.transportStreamId, 4, 16, QLatin1Char('0'))
                .arg(service.key.originalNetworkId, 4, 16, QLatin1Char('0'));
        if (role == ServiceRole)
            return i;
        return {};
    }
    }
    // Satellites and transponders answer -1 for ServiceRole, so mimeData leaves them out.
    return role == ServiceRole ? QVariant(-1) : QVariant();
}

Qt::ItemFlags ServicesModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid item can be dragged, including satellites and transponders, but only services
    // reach the MIME data this model makes.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList ServicesModel::mimeTypes() const
{
    return {rowsmime::Services};
}

QMimeData *ServicesModel::mimeData(const QModelIndexList &indexes) const
{
    // The services among them; the filter model (ServicesFilter) hands on
    // the services of a satellite or transponder that it shows.
    std::vector<int> services;
    for (const QModelIndex &index : indexes) {
        // Only column 0 carries the service role. Duplicates are dropped, and the order in which
        // services are first seen is kept.
        const int service = index.column() == 0 ? data(index, ServiceRole).toInt() : -1;
        if (service >= 0 && std::find(services.begin(), services.end(), service) == services.end())
            services.push_back(service);
    }
    return rowsmime::encode(rowsmime::Services, services);
}
