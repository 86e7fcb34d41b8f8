#pragma once
// The program's read-only lists in a window: a row is chosen whole, one at a
// time, and the last column takes the room that is left.

#include <QHeaderView>
#include <QStringList>
#include <QTableWidget>

namespace vendrel {

inline QTableWidget *rowTable(const QString &objectName, const QStringList &headers, QWidget *parent)
{
    auto *t = new QTableWidget(0, int(headers.size()), parent);
    t->setObjectName(objectName);
    t->setHorizontalHeaderLabels(headers);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

} // namespace vendrel
