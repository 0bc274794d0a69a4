/*
 * Checks a unit's dotted version text against a minimum by folding its last three parts into one
 * number.
 */
#include "Version.h"

#include <QStringList>

namespace {

// The number of parts 2 to 4. Wide enough that no part can overflow it.
qint64 VersionValue(const QStringList &parts)
{
    qint64 value = 0;
    for (int i = 1; i < 4; ++i) {
        bool ok = false;
        const int part = parts.at(i).toInt(&ok, 10);
        // For "040200.01.07.00" the value runs 1, 107, 10700.
        value = value * 100 + (ok ? part : 0);
    }
    return value;
}

} // namespace

bool Version::CheckDeviceVersion(const QString &version, const QString &minimum, bool orNewer)
{
    const QStringList have = version.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const QStringList need = minimum.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    // The sizes are tested before VersionValue() runs, because it reads parts 1 to 3 without a
    // check.
    if (have.size() != 4 || need.size() != 4 || have.at(0) != need.at(0))
        return false;
    const qint64 haveValue = VersionValue(have);
    const qint64 needValue = VersionValue(need);
    return haveValue == needValue || (orNewer && haveValue > needValue);
}
