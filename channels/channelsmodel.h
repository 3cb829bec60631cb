#pragma once

#include <QAbstractTableModel>

class ChannelListDocument;
class Texts;

// The channels of one bouquet in their order, named as services.xml names
// their services; a channel whose service is not there keeps the name
// bouquets.xml gives it and is marked (MissingRole, and the satellite
// column says so). Rows are dragged to move them; services dragged from
// the services model are added where they are dropped.
class ChannelsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NameColumn, PositionColumn, ColumnCount };
    // True for a channel whose service is missing.
    static constexpr int MissingRole = Qt::UserRole + 1;

    ChannelsModel(ChannelListDocument &document, const Texts &texts, QObject *parent = nullptr);

    // The bouquet shown; -1 for none.
    int bouquet() const { return m_bouquet; }
    void setBouquet(int bouquet);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }

    void applyTexts();

signals:
    // A drop has put count channels from row first on: the view selects them.
    void placed(int first, int count);

private:
    bool valid() const;
    // Where a drop lands: before the row dropped onto, else at row, else
    // at the end.
    int dropRow(int row, const QModelIndex &parent) const;

    ChannelListDocument &m_document;
    const Texts &m_texts;
    int m_bouquet = -1;
};
