#pragma once

#include <QMetaType>
#include <QString>

// The unit's static data as its SSD answer gives them: vessel name, call
// sign and the four antenna distances, each with a flag that tells whether
// the unit sent that field. A plain value, copied into signals.
struct tSsdData
{
    QString name;
    bool nameValid = false;
    QString callSign;
    bool callSignValid = false;
    int dimA = 0;  // metres from the antenna to the bow
    bool dimAValid = false;
    int dimB = 0;  // to the stern
    bool dimBValid = false;
    int dimC = 0;  // to port
    bool dimCValid = false;
    int dimD = 0;  // to starboard
    bool dimDValid = false;
};

Q_DECLARE_METATYPE(tSsdData)
