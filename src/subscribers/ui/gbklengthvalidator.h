#pragma once
// Stops input in an edit box at a text field's limit in GBK bytes, and refuses
// characters GBK cannot carry and control characters: what the box shows is what
// can be stored. Each
// refusal is told, so that the window can say why a key or a paste had no effect.

#include <QValidator>

namespace vendrel {

class GbkLengthValidator : public QValidator {
    Q_OBJECT
public:
    GbkLengthValidator(int maxBytes, QObject *parent = nullptr) : QValidator(parent), m_maxBytes(maxBytes) {}
    State validate(QString &input, int &pos) const override;

signals:
    // The box keeps its text; attempted is what the input would have made of it.
    void refused(const QString &attempted) const;

private:
    int m_maxBytes;
};

} // namespace vendrel
