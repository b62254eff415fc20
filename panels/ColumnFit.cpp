#include "panels/ColumnFit.h"

#include <QAbstractItemModel>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

void COLUMNFIT_Apply(QTreeView *view, const std::vector<int> &standardWidths, int limit)
{
    if (!view || !view->model()) return;
    const int n = std::min(static_cast<int>(standardWidths.size()), view->model()->columnCount());
    for (int c = 0; c < n; ++c) {
        const int standard = standardWidths[static_cast<std::size_t>(c)];
        view->resizeColumnToContents(c);
        view->setColumnWidth(c, std::clamp(view->columnWidth(c), standard, std::max(standard, limit)));
    }
}

void COLUMNFIT_Keep(QTreeView *view, std::vector<int> standardWidths, int limit)
{
    if (!view || !view->model()) return;
    COLUMNFIT_Apply(view, standardWidths, limit);
    // Rows come one by one while a list fills: fit once they are all in.
    auto *timer = new QTimer(view);
    timer->setSingleShot(true);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, view, [view, standardWidths, limit] { COLUMNFIT_Apply(view, standardWidths, limit); });
    QAbstractItemModel *model = view->model();
    auto later = [timer] { timer->start(); };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, timer, later);
    QObject::connect(model, &QAbstractItemModel::modelReset, timer, later);
    QObject::connect(model, &QAbstractItemModel::dataChanged, timer, later);
}
