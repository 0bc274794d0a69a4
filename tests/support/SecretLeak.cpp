/*
 * Searches three places in a fixed order: the sent lines, the shown lines, then the log file read
 * whole. The first place that fails supplies the returned text, so the later ones go unchecked,
 * and a null string means all three passed.
 */
#include "SecretLeak.h"

#include <QFile>
#include <QSignalSpy>

#include "Redaction.h"

namespace {
QString LineHolding(const QSignalSpy& lines, const QString& secret)
{
    for (const QList<QVariant>& line : lines) {
        if (line.first().toString().contains(secret))
            return line.first().toString();
    }
    return QString();
}
}  // namespace

QString SecretLeak(const QSignalSpy& sent, const QSignalSpy& shown, const QString& logPath,
                   const QString& secret)
{
    const QString sentLine = LineHolding(sent, secret);
    if (!sentLine.isNull())
        return QStringLiteral("sent: ") + sentLine;
    const QString shownLine = LineHolding(shown, secret);
    if (!shownLine.isNull())
        return QStringLiteral("shown: ") + shownLine;
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return QStringLiteral("log not readable: ") + logPath;
    const QByteArray logged = log.readAll();
    // The mask is looked for first, because an empty log would also be free of the secret.
    if (!logged.contains(RedactionMask().toLatin1()))
        return QStringLiteral("log without a mask: ") + QString::fromLatin1(logged);
    if (logged.contains(secret.toLatin1()))
        return QStringLiteral("logged: ") + QString::fromLatin1(logged);
    return QString();
}
