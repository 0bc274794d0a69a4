#pragma once

#include <QByteArray>
#include <QtEndian>

// A day-file record as the unit stores it (20 bytes, little-endian). The
// time copies follow the time unless `timeHigh` is given.
inline QByteArray vdrRecordBytes(quint32 time, qint32 latitude, qint32 longitude, quint16 course, quint16 speed,
                                 int timeHigh = -1)
{
    QByteArray b(20, '\0');
    uchar *p = reinterpret_cast<uchar *>(b.data());
    qToLittleEndian<quint16>(quint16(time & 0xFFFF), p + 0);
    qToLittleEndian<quint32>(time, p + 2);
    qToLittleEndian<qint32>(latitude, p + 6);
    qToLittleEndian<qint32>(longitude, p + 10);
    qToLittleEndian<quint16>(course, p + 14);
    qToLittleEndian<quint16>(speed, p + 16);
    qToLittleEndian<quint16>(quint16(timeHigh < 0 ? time >> 16 : quint32(timeHigh)), p + 18);
    return b;
}
