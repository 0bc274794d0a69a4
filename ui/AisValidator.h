#pragma once

#include <QValidator>

// Guards a line edit whose text the unit sends inside AIS messages (ship's
// name, call sign, safety-message texts): only the characters of the AIS
// six-bit set, at most a given number of them. Lower-case letters are kept
// while typing and turned into capitals when editing ends.
class AisValidator : public QValidator
{
    Q_OBJECT

public:
    AisValidator(int maxLength, QObject *parent);

    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

private:
    int maxLength;
};
