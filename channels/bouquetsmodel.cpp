/*
 * Presents the document's bouquet list as a table with name, hidden and locked columns, and writes
 * every change back through ChannelListDocument::edit. Reads go to the document each time, so the
 * model keeps no copy, and the document's opened and edited signals reset it. While setData runs,
 * m_settingData is true, and the edited handler then emits dataChanged instead of a reset, so an
 * open name editor survives. Rows move by dragging a single row encoded through rowsmime, and
 * placed reports the row where it ended.
 */
#include "channels/bouquetsmodel.h"

#include "base/texts.h"
#include "channels/channellistdocument.h"
#include "channels/rowsmime.h"

#include <QFont>
#include <QScopedValueRollback>

BouquetsModel::BouquetsModel(ChannelListDocument &document, const Texts &texts, QObject *parent)
    : QAbstractTableModel(parent)
    , m_document(document)
    , m_texts(texts)
{
    connect(&m_document, &ChannelListDocument::opened, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&m_document, &ChannelListDocument::edited, this, [this] {
        // An edit of one bouquet's name or marks from a view keeps the
        // rows, and the view's open name editor with them.
        if (m_settingData && rowCount() > 0) {
            emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
            return;
        }
        beginResetModel();
        endResetModel();
    });
}

int BouquetsModel::rowCount(const QModelIndex &parent) const
{
    const BouquetList *bouquets = m_document.bouquets();
    // With no list there are zero rows, and any valid parent also gets none.
    return parent.isValid() || !bouquets ? 0 : int(bouquets->bouquets().size());
}

int BouquetsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant BouquetsModel::data(const QModelIndex &index, int role) const
{
    // checkIndex rejects out-of-range rows and columns, so the row below lies within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Bouquet &bouquet = m_document.bouquets()->bouquets()[size_t(index.row())];
    switch (index.column()) {
    case NameColumn:
        if (role == Qt::EditRole)
            return bouquet.name;
        if (role == Qt::DisplayRole)
            return bouquet.name.isEmpty() ? m_texts.catalogueText(10844) : bouquet.name;
        if (role == Qt::FontRole && bouquet.name.isEmpty()) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        // The tooltip puts the bouquet's channel count into %1 of text 10845.
        if (role == Qt::ToolTipRole)
            return m_texts.catalogueText(10845).arg(bouquet.channels.size());
        break;
    case HiddenColumn:
    case LockedColumn:
        if (role == Qt::CheckStateRole) {
            const bool on = index.column() == HiddenColumn ? bouquet.hidden : bouquet.locked;
            return on ? Qt::Checked : Qt::Unchecked;
        }
        break;
    default:
        break;
    }
    return {};
}

bool BouquetsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const int row = index.row();
    const Bouquet &bouquet = m_document.bouquets()->bouquets()[size_t(row)];
    // Restored to its previous value on every return, so only edits made inside this call keep the
    // rows.
    const QScopedValueRollback<bool> setting(m_settingData, true);
    if (index.column() == NameColumn && role == Qt::EditRole) {
        const QString name = value.toString();
        // An unchanged name makes no edit, yet the call still reports success.
        if (name != bouquet.name)
            m_document.edit([&](BouquetList &list) { list.renameBouquet(row, name); });
        return true;
    }
    if (index.column() != NameColumn && role == Qt::CheckStateRole) {
        // Any value other than Qt::Checked, including partially checked, clears the mark.
        const bool on = value.toInt() == Qt::Checked;
        if (index.column() == HiddenColumn && on != bouquet.hidden)
            m_document.edit([&](BouquetList &list) { list.setHidden(row, on); });
        else if (index.column() == LockedColumn && on != bouquet.locked)
            m_document.edit([&](BouquetList &list) { list.setLocked(row, on); });
        return true;
    }
    return false;
}

QVariant BouquetsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn: return m_texts.catalogueText(10822);
    case HiddenColumn: return m_texts.catalogueText(10815);
    case LockedColumn: return m_texts.catalogueText(10816);
    default: return {};
    }
}

Qt::ItemFlags BouquetsModel::flags(const QModelIndex &index) const
{
    // Drops land between rows, never on one.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    // Every cell can be dragged, but mimeData keeps only the rows from the name column.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == NameColumn)
        flags |= Qt::ItemIsEditable;
    else
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QStringList BouquetsModel::mimeTypes() const
{
    return {rowsmime::BouquetRows};
}

QMimeData *BouquetsModel::mimeData(const QModelIndexList &indexes) const
{
    std::vector<int> rows;
    for (const QModelIndex &index : indexes)
        if (index.column() == NameColumn)
            rows.push_back(index.row());
    return rowsmime::encode(rowsmime::BouquetRows, rows);
}

bool BouquetsModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &) const
{
    // Only a payload of exactly one bouquet row is accepted.
    return rowsmime::decode(data, rowsmime::BouquetRows).size() == 1;
}

bool BouquetsModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int, const QModelIndex &parent)
{
    const std::vector<int> rows = rowsmime::decode(data, rowsmime::BouquetRows);
    const int count = rowCount();
    if (action != Qt::MoveAction || rows.size() != 1 || rows[0] < 0 || rows[0] >= count)
        return false;
    // Dropped onto a row: before it; below the last row: at the end.
    int before = parent.isValid() ? parent.row() : row;
    if (before < 0 || before > count)
        before = count;
    const int from = rows[0];
    const int to = before > from ? before - 1 : before;
    if (to != from)
        m_document.edit([&](BouquetList &list) { list.moveBouquet(from, to); });
    // placed is emitted even when the row stays where it was.
    emit placed(to);
    // Nothing for the view to remove afterwards: the move is done.
    return true;
}

void BouquetsModel::applyTexts()
{
    // Refreshes the headers and the name column's display and tooltip texts, which come from the
    // catalogue.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    if (rowCount() > 0)
        emit dataChanged(index(0, NameColumn), index(rowCount() - 1, NameColumn), {Qt::DisplayRole, Qt::ToolTipRole});
}
