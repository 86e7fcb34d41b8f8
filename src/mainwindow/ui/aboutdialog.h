#pragma once
// 关于软件 > 软件说明: a fixed description of the program and the link to its
// download page.

#include <QDialog>

namespace vendrel {

// Where the 软件更新 link leads; while empty the link is shown disabled.
inline const QString kSoftwareUpdateAddress;

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent);
};

} // namespace vendrel
