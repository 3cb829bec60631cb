#pragma once

#include <QAbstractItemModel>

#include <vector>

class ChannelListDocument;

// Every service of the open services.xml as a tree: satellite (or cable),
// transponder, service, each level in the order of the file. Services are
// dragged to the channels model, which adds them.
class ServicesModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    // The service's index in ServiceList::services(); -1 for a satellite
    // or a transponder.
    static constexpr int ServiceRole = Qt::UserRole + 1;

    explicit ServicesModel(ChannelListDocument &document, QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

private:
    struct Transponder
    {
        QString name;
        std::vector<int> services;
    };
    struct Position
    {
        QString name;
        std::vector<Transponder> transponders;
    };
    enum class Level { Position, Transponder, Service };
    Level levelOf(const QModelIndex &index) const;
    void rebuild();

    ChannelListDocument &m_document;
    std::vector<Position> m_positions;
};
