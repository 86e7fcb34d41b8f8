#pragma once
// The controls of a relief: its kind, its price or share, its dates and note.
// Shared by 本户收费 and 批量设置.

#include "storage/feetables.h"

#include <QGroupBox>

class QComboBox;
class QDateEdit;
class QLineEdit;

namespace vendrel {

class ReliefEditor : public QGroupBox {
public:
    ReliefEditor(const QDate &today, QWidget *parent);

    void showRelief(const Relief &relief);
    // The relief as entered; a price or share that is not a number is refused.
    Result<Relief> relief() const;

private:
    void kindChanged();

    QComboBox *m_kind;
    QLineEdit *m_value;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QLineEdit *m_note;
};

} // namespace vendrel
