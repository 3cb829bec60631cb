/*
 * Filters the services tree case-insensitively, keeping the parents of matching rows and every row
 * beneath a matching parent. It also turns a selection into the service indexes a drag carries.
 * The chosen rows are put in tree order by their row paths. Each is expanded through collect into
 * the services beneath it, and repeats are dropped so each service keeps its first place.
 */
#include "channels/servicesfilter.h"

#include "channels/rowsmime.h"
#include "channels/servicesmodel.h"

#include <QSet>

#include <algorithm>

namespace {

// The rows from the top of the tree down to index.
std::vector<int> pathOf(QModelIndex index)
{
    std::vector<int> rows;
    // A service at row 2 under row 1 under top row 0 gives {0, 1, 2}; comparing such vectors
    // orders indexes as they appear in the tree.
    for (; index.isValid(); index = index.parent())
        rows.insert(rows.begin(), index.row());
    return rows;
}

} // namespace

ServicesFilter::ServicesFilter(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    setRecursiveFilteringEnabled(true);
    setAutoAcceptChildRows(true);
}

void ServicesFilter::collect(const QModelIndex &index, std::vector<int> &services) const
{
    const int service = data(index, ServicesModel::ServiceRole).toInt();
    // A non-negative ServiceRole value marks a service; anything else is a group whose filtered
    // rows are walked, so hidden services are never collected.
    if (service >= 0) {
        services.push_back(service);
        return;
    }
    for (int row = 0, rows = rowCount(index); row < rows; ++row)
        collect(this->index(row, 0, index), services);
}

std::vector<int> ServicesFilter::servicesOf(const QModelIndexList &indexes) const
{
    std::vector<QModelIndex> chosen;
    for (const QModelIndex &index : indexes)
        if (index.isValid() && index.column() == 0 && index.model() == this)
            chosen.push_back(index);
    std::sort(chosen.begin(), chosen.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return pathOf(a) < pathOf(b); });
    std::vector<int> services;
    for (const QModelIndex &index : chosen)
        collect(index, services);
    std::vector<int> once;
    QSet<int> seen;
    // A group and a service inside it may both be selected; the service is kept once, where it
    // first appeared.
    for (int s : services)
        if (!seen.contains(s)) {
            seen.insert(s);
            once.push_back(s);
        }
    return once;
}

QMimeData *ServicesFilter::mimeData(const QModelIndexList &indexes) const
{
    return rowsmime::encode(rowsmime::Services, servicesOf(indexes));
}
