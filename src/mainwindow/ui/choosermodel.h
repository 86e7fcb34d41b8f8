#pragma once
// The items of the name and number combo boxes: a text per subscriber, with its
// record number as the item value. A model, so 100,000 items fill in one go.

#include <QAbstractListModel>
#include <QStringList>
#include <vector>

namespace vendrel {

class ChooserModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int RecordRole = Qt::UserRole;

    using QAbstractListModel::QAbstractListModel;

    void setItems(QStringList texts, std::vector<int> records);
    void clear() { setItems({}, {}); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QStringList m_texts;
    std::vector<int> m_records;
};

} // namespace vendrel
