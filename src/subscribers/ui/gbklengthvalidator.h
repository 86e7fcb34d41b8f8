#pragma once
// Stops input in an edit box at a text field's limit in GBK bytes, and refuses
// characters GBK cannot carry: what the box shows is what can be stored.

#include <QValidator>

namespace vendrel {

class GbkLengthValidator : public QValidator {
    Q_OBJECT
public:
    GbkLengthValidator(int maxBytes, QObject *parent = nullptr) : QValidator(parent), m_maxBytes(maxBytes) {}
    State validate(QString &input, int &pos) const override;

private:
    int m_maxBytes;
};

} // namespace vendrel
