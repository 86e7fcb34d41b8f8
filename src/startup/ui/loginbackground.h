#pragma once
// The login window's background picture, drawn in code: a calm gradient with the
// program's emblem (a screen under broadcast waves) and its name.

#include <QWidget>

namespace vendrel {

class LoginBackground final : public QWidget {
public:
    explicit LoginBackground(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vendrel
