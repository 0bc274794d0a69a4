/*
 * Builds a log's file name from the request time, which is turned into local time first, so that a
 * UTC time gives the user's own date.
 */
#include "VdrLogFileName.h"

QString vdrLogFileName(const QDateTime &requestTime, int days)
{
    const QDateTime local = requestTime.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    // Digits only, whatever the user's locale.
    return QString::asprintf("VDR_log_%04d%02d%02d_%02d%02d%02d_%d_%s", date.year(), date.month(), date.day(),
                             time.hour(), time.minute(), time.second(), days, days == 1 ? "day" : "days");
}
