#include "NetworkNumberValidator.h"

NetworkNumberValidator::NetworkNumberValidator(int bottom, int top, QObject *parent)
    : QValidator(parent)
    , m_bottom(bottom)
    , m_top(top)
{
}

QValidator::State NetworkNumberValidator::validate(QString &input, int &) const
{
    if (input.isEmpty())
        return Intermediate;
    for (const QChar c : input) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return Invalid;
    }
    bool ok = false;
    const qlonglong value = input.toLongLong(&ok);
    if (!ok || value > m_top)
        return Invalid;
    // On the way to a number (a 0 before the next digit, or a backspace
    // that leaves one): shown, but not a value.
    if (value < m_bottom || (input.size() > 1 && input.at(0) == QLatin1Char('0')))
        return Intermediate;
    return Acceptable;
}

bool NetworkNumberValidator::accepts(const QString &text) const
{
    QString copy = text;
    int pos = 0;
    return validate(copy, pos) == Acceptable;
}
