#pragma once
// The print settings dialog of a grid: paper, orientation, the four margins,
// grid lines, print range with first and last page, and scale.

#include "printing/printsettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace vendrel {

class PrintGrid;

class PrintSettingsDialog : public QDialog {
    Q_OBJECT
public:
    PrintSettingsDialog(const PrintSettings &settings, QWidget *parent);

    // The settings as the dialog shows them; members the dialog does not show
    // keep their values.
    PrintSettings settings() const;

private:
    PrintSettings m_settings;
    QComboBox *m_paper;
    QComboBox *m_orientation;
    QSpinBox *m_left;
    QSpinBox *m_top;
    QSpinBox *m_right;
    QSpinBox *m_bottom;
    QCheckBox *m_gridLines;
    QComboBox *m_range;
    QSpinBox *m_firstPage;
    QSpinBox *m_lastPage;
    QSpinBox *m_scale;
};

// Shows the grid's print settings for editing; on confirm the grid takes them and
// the result is true.
bool editPrintSettings(PrintGrid &grid, QWidget *parent);

} // namespace vendrel
