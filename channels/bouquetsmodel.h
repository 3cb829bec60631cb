#pragma once

#include <QAbstractTableModel>

class ChannelListDocument;
class Texts;

// The bouquets of the open bouquets.xml in their order: the name (edited
// in place: a rename), and the hidden and locked marks as check boxes.
// Rows are dragged to move them. Every change goes to the document's
// bouquets as one edit.
class BouquetsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NameColumn, HiddenColumn, LockedColumn, ColumnCount };

    BouquetsModel(ChannelListDocument &document, const Texts &texts, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }

    // The headers and the name shown for a bouquet without one, in the
    // current language.
    void applyTexts();

signals:
    // A drop has put the bouquet at row: the view selects it there.
    void placed(int row);

private:
    ChannelListDocument &m_document;
    const Texts &m_texts;
    bool m_settingData = false;
};
