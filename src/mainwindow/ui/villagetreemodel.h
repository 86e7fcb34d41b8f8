#pragma once
// The village tree as an item model: villages at the top level, their subscribers
// under them. Holds the flat VillageTree, so 100,000 subscribers cost no widgets.

#include "subscribers/villagetree.h"

#include <QAbstractItemModel>
#include <QIcon>

namespace vendrel {

class VillageTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // An item's record number (0 for a village).
    static constexpr int ValueRole = Qt::UserRole;

    explicit VillageTreeModel(QObject *parent = nullptr);

    void setTree(VillageTree tree);
    const VillageTree &tree() const { return m_tree; }
    QModelIndex indexOfItem(int flatIndex) const;
    int itemOf(const QModelIndex &index) const; // -1 for an invalid index
    void appendVillage(const QString &name);
    void removeItem(int flatIndex);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    VillageTree m_tree;
    QIcon m_villageIcon;
    QIcon m_subscriberIcon;
};

} // namespace vendrel
