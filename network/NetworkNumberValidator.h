#pragma once

#include <QValidator>

// A decimal number in a range, typed digit by digit: only digits, no sign,
// nothing above the top of the range. An empty field, a number below the
// bottom (a port of 0) and a leading zero are Intermediate: they can be on
// the way to a value but are none, and the tab tells the user so.
class NetworkNumberValidator : public QValidator
{
    Q_OBJECT

public:
    NetworkNumberValidator(int bottom, int top, QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;

    bool accepts(const QString &text) const;

private:
    int m_bottom;
    int m_top;
};
