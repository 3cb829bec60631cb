#pragma once

#include <QSortFilterProxyModel>

#include <vector>

// The services tree as the filter field leaves it: the services whose name
// holds the text (any case), with their satellite and transponder, and
// whole satellites and transponders whose name holds it. Choosing a
// satellite or transponder means the services of it that are shown.
class ServicesFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit ServicesFilter(QObject *parent = nullptr);

    // The services (indexes into ServiceList::services()) that the chosen
    // items of this model stand for, in the order of the tree, each once.
    std::vector<int> servicesOf(const QModelIndexList &indexes) const;

    QMimeData *mimeData(const QModelIndexList &indexes) const override;

private:
    void collect(const QModelIndex &index, std::vector<int> &services) const;
};
