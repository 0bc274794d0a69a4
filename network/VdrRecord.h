#pragma once

#include <QByteArray>
#include <QtGlobal>

// One position record of a unit's voyage-data day file: 20 bytes, packed,
// little-endian. A day file is a plain sequence of them.
#pragma pack(push, 1)
struct VdrRecord {
    quint16 timeLow;    // low 16 bits of the time (a copy)
    quint32 time;       // UNIX seconds, UTC
    qint32 latitude;    // 1/10000 minute of arc, north positive
    qint32 longitude;   // 1/10000 minute of arc, east positive
    quint16 course;     // 0.1 degree
    quint16 speed;      // 0.1 knot
    quint16 timeHigh;   // high 16 bits of the time (a copy)

    static const int kSize = 20;

    // From kSize bytes as they stand in the file.
    static VdrRecord fromBytes(const char *bytes);

    // Both time copies agree with the time, the position lies within
    // +-90 and +-180 degrees, and the time is after `lastValidTime` (the
    // time of the file's last valid record, 0 before the first).
    bool isValid(quint32 lastValidTime) const;

    // The record as one "$GPRMC," sentence in UTC, ending in LF.
    QByteArray rmcSentence() const;
};
#pragma pack(pop)

static_assert(sizeof(VdrRecord) == VdrRecord::kSize, "VdrRecord must be 20 bytes");
