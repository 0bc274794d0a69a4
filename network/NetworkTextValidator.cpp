/*
 * Screens text character by character against a refused set, so that accepts alone decides and
 * validate only maps its answer to a validator state.
 */
#include "NetworkTextValidator.h"

NetworkTextValidator::NetworkTextValidator(const QString &refused, bool refuseWhiteSpace, QObject *parent)
    : QValidator(parent)
    , m_refused(refused)
    , m_refuseWhiteSpace(refuseWhiteSpace)
{
}

bool NetworkTextValidator::accepts(const QString &text) const
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || m_refused.contains(c))
            return false;
        if (m_refuseWhiteSpace && c.isSpace())
            return false;
    }
    return true;
}

QValidator::State NetworkTextValidator::validate(QString &input, int &) const
{
    // Never Intermediate: one refused character makes the whole input Invalid. A password "a b"
    // fails in forFilePassword, yet forModuleText lets it pass.
    return accepts(input) ? Acceptable : Invalid;
}

NetworkTextValidator *NetworkTextValidator::forModuleText(QObject *parent)
{
    return new NetworkTextValidator(QStringLiteral("\""), false, parent);
}

NetworkTextValidator *NetworkTextValidator::forFilePassword(QObject *parent)
{
    return new NetworkTextValidator(QStringLiteral("="), true, parent);
}
