/*
 * Presents a flat list, in which each village is directly followed by its subscribers, as the
 * two-level rows Qt's views expect. indexOfItem and itemOf translate between flat positions and
 * model indexes, and data and removeItem rely on them. An index's internal id carries its parent's
 * row, so parent needs no search. Changes to the tree run between the model's begin and end calls,
 * which keep attached views in step.
 */
#include "mainwindow/ui/villagetreemodel.h"

#include "mainwindow/ui/treeicons.h"

namespace vendrel {

// Internal ids: 0 for a village, village row + 1 for a subscriber under it.

VillageTreeModel::VillageTreeModel(QObject *parent)
    : QAbstractItemModel(parent),
      m_villageIcon(treeIcon(treeimage::Village, treeimage::VillageSelected)),
      m_subscriberIcon(treeIcon(treeimage::Subscriber, treeimage::SubscriberSelected))
{
}

// A reset invalidates every index, persistent ones included, so views lose their selection and
// expanded villages.
void VillageTreeModel::setTree(VillageTree tree)
{
    beginResetModel();
    m_tree = std::move(tree);
    endResetModel();
}

QModelIndex VillageTreeModel::indexOfItem(int flatIndex) const
{
    if (flatIndex < 0 || flatIndex >= int(m_tree.items().size()))
        return {};
    const int v = m_tree.villageOf(flatIndex);
    const int start = m_tree.villageIndex(v);
    if (flatIndex == start)
        return createIndex(v, 0, quintptr(0));
    // With village row 2 starting at flat position 10, position 13 becomes row 2 with id 3; itemOf
    // reverses this as 10 + 1 + 2.
    return createIndex(flatIndex - start - 1, 0, quintptr(v + 1));
}

int VillageTreeModel::itemOf(const QModelIndex &index) const
{
    // An index of another model, such as a proxy, also gives -1 and must be mapped to this model
    // first.
    if (!index.isValid() || index.model() != this)
        return -1;
    const quintptr id = index.internalId();
    if (id == 0)
        return m_tree.villageIndex(index.row());
    return m_tree.villageIndex(int(id - 1)) + 1 + index.row();
}

void VillageTreeModel::appendVillage(const QString &name)
{
    const int row = m_tree.villageCount();
    beginInsertRows({}, row, row);
    m_tree.appendVillage(name);
    endInsertRows();
}

void VillageTreeModel::removeItem(int flatIndex)
{
    const QModelIndex index = indexOfItem(flatIndex);
    if (!index.isValid())
        return;
    beginRemoveRows(index.parent(), index.row(), index.row());
    m_tree.remove(flatIndex);
    endRemoveRows();
    // index is a plain value, so it still holds the row and id from before the removal.
    if (index.internalId() != 0)
        return;
    // A subscriber's index names its village's row, and the villages after the
    // removed one moved up: follow them in the views' persistent indexes.
    QModelIndexList from;
    QModelIndexList to;
    for (const QModelIndex &i : persistentIndexList()) {
        // After village row 1 goes, ids above 2 drop by one: a subscriber under row 3 changes from
        // id 4 to 3. Villages have id 0 and are skipped, as endRemoveRows has already moved their
        // rows.
        if (i.internalId() > quintptr(index.row() + 1)) {
            from << i;
            to << createIndex(i.row(), i.column(), i.internalId() - 1);
        }
    }
    changePersistentIndexList(from, to);
}

QModelIndex VillageTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // rowCount is 0 for a subscriber, so asking for its child ends here.
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, 0, quintptr(0));
    return createIndex(row, 0, quintptr(parent.row() + 1));
}

QModelIndex VillageTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int VillageTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_tree.villageCount();
    if (parent.column() != 0 || parent.internalId() != 0)
        return 0;
    return m_tree.childCount(parent.row());
}

int VillageTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant VillageTreeModel::data(const QModelIndex &index, int role) const
{
    const int item = itemOf(index);
    if (item < 0)
        return {};
    const TreeItem &t = m_tree.items()[item];
    switch (role) {
    case Qt::DisplayRole:
        return t.text;
    case Qt::DecorationRole:
        return t.level == 0 ? m_villageIcon : m_subscriberIcon;
    case ValueRole:
        return t.value;
    default:
        return {};
    }
}

} // namespace vendrel
