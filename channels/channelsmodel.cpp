/*
 * Shows one bouquet's channels of a ChannelListDocument as a two-column table, looking each
 * channel's key up in the document's services for its name and position. Every open or edit of the
 * document resets the model, and a bouquet number that no longer fits falls back to none. Drags
 * carry the sorted row numbers of the channels, tagged with their bouquet. A drop either moves
 * those rows within that same bouquet or inserts copies of dragged services, both through
 * document.edit, then emits placed so the view can select what landed.
 */
#include "channels/channelsmodel.h"

#include "base/texts.h"
#include "channels/channellistdocument.h"
#include "channels/rowsmime.h"

#include <QBrush>
#include <QColor>

#include <algorithm>

ChannelsModel::ChannelsModel(ChannelListDocument &document, const Texts &texts, QObject *parent)
    : QAbstractTableModel(parent)
    , m_document(document)
    , m_texts(texts)
{
    // Any edit may add, remove or reorder channels, so the whole model is reset rather than
    // patched.
    const auto reset = [this] {
        beginResetModel();
        // The bouquet may be gone (deleted, or another list opened).
        if (!valid())
            m_bouquet = -1;
        endResetModel();
    };
    connect(&m_document, &ChannelListDocument::opened, this, reset);
    connect(&m_document, &ChannelListDocument::edited, this, reset);
}

bool ChannelsModel::valid() const
{
    const BouquetList *bouquets = m_document.bouquets();
    // With three bouquets only 0, 1 and 2 pass; -1 or 3 fail, as does a document with no bouquets
    // at all.
    return bouquets && m_bouquet >= 0 && m_bouquet < int(bouquets->bouquets().size());
}

void ChannelsModel::setBouquet(int bouquet)
{
    beginResetModel();
    m_bouquet = bouquet;
    // An out-of-range number is stored as -1, so rowCount gives 0 and the view shows nothing.
    if (!valid())
        m_bouquet = -1;
    endResetModel();
}

int ChannelsModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !valid())
        return 0;
    return int(m_document.bouquets()->bouquets()[size_t(m_bouquet)].channels.size());
}

int ChannelsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ChannelsModel::data(const QModelIndex &index, int role) const
{
    // The index must lie within rowCount, which is 0 without a valid bouquet, so m_bouquet can be
    // used as an index below.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const BouquetChannel &channel = m_document.bouquets()->bouquets()[size_t(m_bouquet)].channels[size_t(index.row())];
    const Service *service = m_document.services()->find(channel.key);
    switch (role) {
    case Qt::DisplayRole:
        // The name from services.xml comes first; a channel whose service is missing falls back to
        // the name stored in the bouquet.
        if (index.column() == NameColumn)
            return service ? service->name : channel.name;
        if (!service)
            return m_texts.catalogueText(10824);
        // For example, position and transponder together give "position / transponder", and an
        // empty transponder leaves the position alone.
        return service->transponder.isEmpty() ? service->position
                                              : service->position + QLatin1String(" / ") + service->transponder;
    case Qt::ForegroundRole:
        if (!service)
            return QBrush(QColor(0xc0, 0, 0));
        break;
    case Qt::ToolTipRole:
        // Each id is four zero-padded hex digits, so a serviceId of 26 shows as 001a.
        return QStringLiteral("SID %1, TSID %2, ONID %3")
            .arg(channel.key.serviceId, 4, 16, QLatin1Char('0'))
            .arg(channel.key.transportStreamId, 4, 16, QLatin1Char('0'))
            .arg(channel.key.originalNetworkId, 4, 16, QLatin1Char('0'));
    case MissingRole:
        return service == nullptr;
    default:
        break;
    }
    return {};
}

QVariant ChannelsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn: return m_texts.catalogueText(10822);
    case PositionColumn: return m_texts.catalogueText(10823);
    default: return {};
    }
}

Qt::ItemFlags ChannelsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return valid() ? Qt::ItemIsDropEnabled : Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList ChannelsModel::mimeTypes() const
{
    return {rowsmime::ChannelRows, rowsmime::Services};
}

QMimeData *ChannelsModel::mimeData(const QModelIndexList &indexes) const
{
    std::vector<int> rows;
    // A selected row yields one index per column, so only the name column counts, which gives each
    // row once.
    for (const QModelIndex &index : indexes)
        if (index.column() == NameColumn)
            rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    QMimeData *data = rowsmime::encode(rowsmime::ChannelRows, rows);
    // Rows of this bouquet only: a drop into another bouquet is no move.
    data->setProperty("bouquet", m_bouquet);
    return data;
}

int ChannelsModel::dropRow(int row, const QModelIndex &parent) const
{
    const int count = rowCount();
    // Dropped onto a row means before it; row -1 or past the end means append. With 5 channels,
    // row -1 gives 5 and row 2 gives 2.
    const int before = parent.isValid() ? parent.row() : row;
    return before < 0 || before > count ? count : before;
}

bool ChannelsModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int, int, const QModelIndex &) const
{
    if (!valid() || !data)
        return false;
    // Channel rows are accepted only as a move within the bouquet they were dragged from.
    if (data->hasFormat(rowsmime::ChannelRows))
        return action == Qt::MoveAction && data->property("bouquet").toInt() == m_bouquet;
    return data->hasFormat(rowsmime::Services);
}

bool ChannelsModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                 const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    const int before = dropRow(row, parent);
    const int count = rowCount();
    // Kept before the edit, because the reset that edit triggers may set m_bouquet to -1.
    const int bouquet = m_bouquet;
    if (data->hasFormat(rowsmime::ChannelRows)) {
        std::vector<int> rows = rowsmime::decode(data, rowsmime::ChannelRows);
        std::sort(rows.begin(), rows.end());
        // Duplicates are dropped, and any row outside the bouquet rejects the whole drop.
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        if (rows.empty() || rows.front() < 0 || rows.back() >= count)
            return false;
        // Where the first of them lands once they are taken out.
        const int to = before - int(std::count_if(rows.begin(), rows.end(), [&](int r) { return r < before; }));
        m_document.edit([&](BouquetList &list) { list.moveChannels(bouquet, rows, to); });
        emit placed(to, int(rows.size()));
        return true;
    }
    const std::vector<Service> &all = m_document.services()->services();
    std::vector<Service> services;
    for (int i : rowsmime::decode(data, rowsmime::Services))
        if (i >= 0 && i < int(all.size()))
            services.push_back(all[size_t(i)]);
    if (services.empty())
        return false;
    m_document.edit([&](BouquetList &list) { list.addChannels(bouquet, before, services); });
    emit placed(before, int(services.size()));
    // A copy: nothing leaves the services.
    return true;
}

void ChannelsModel::applyTexts()
{
    // Only the position column's text comes from the catalogue (for missing services), so only it
    // is asked for again.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    if (rowCount() > 0)
        emit dataChanged(index(0, PositionColumn), index(rowCount() - 1, PositionColumn), {Qt::DisplayRole});
}
