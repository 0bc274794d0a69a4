#pragma once

#include <QString>

// A day file that the unit holds, as the listing found it.
struct VdrFileEntry {
    QString name;         // such as VDR_2005/20200507.VDR
    int size = 0;         // bytes, always above 0
    qint64 dayTime = 0;   // UNIX seconds: the day-loop position at which it was found
};
