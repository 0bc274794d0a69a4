#pragma once

#include <QDateTime>
#include <QString>

// The name (without extension) under which a data log fetched from a unit is
// saved: "VDR_log_", the local date and time of the request as yyyyMMdd and
// HHmmss, and the number of days it covers, such as
// VDR_log_20200507_143012_7_days or VDR_log_20210101_090503_1_day.
QString vdrLogFileName(const QDateTime &requestTime, int days);
