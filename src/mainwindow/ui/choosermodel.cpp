/*
 * Feeds a combo box from two parallel lists, one text and one record number per row, which are
 * replaced together.
 */
#include "mainwindow/ui/choosermodel.h"

namespace vendrel {

void ChooserModel::setItems(QStringList texts, std::vector<int> records)
{
    beginResetModel();
    m_texts = std::move(texts);
    m_records = std::move(records);
    endResetModel();
}

int ChooserModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_texts.size());
}

QVariant ChooserModel::data(const QModelIndex &index, int role) const
{
    // Only the texts limit the row, so setItems needs a record for each text.
    if (!index.isValid() || index.row() >= m_texts.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_texts[index.row()];
    if (role == RecordRole)
        return m_records[index.row()];
    return {};
}

} // namespace vendrel
