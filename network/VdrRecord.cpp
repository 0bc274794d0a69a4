/*
 * Turns the packed position records of a day file into NMEA sentences. fromBytes decodes the
 * fields, isValid checks them against each other and against the time before, and rmcSentence
 * formats them without checking again, so isValid has to come first. Positions are handled as
 * unsigned magnitudes, with the sign kept as the hemisphere letter.
 */
#include "VdrRecord.h"

#include <QDateTime>
#include <QtEndian>

namespace {
// Just under 90 and 180 degrees, in 1/10000 minute.
const quint32 kMaxLatitude = 53999999;
const quint32 kMaxLongitude = 107999999;
const quint32 kPerDegree = 600000;
const quint32 kPerMinute = 10000;

// Taken as unsigned, so that the most negative value is out of range too.
quint32 magnitude(qint32 value)
{
    // For -2147483648 this gives 2147483648, above both limits, where a signed negation would
    // overflow.
    return value < 0 ? 0u - quint32(value) : quint32(value);
}

// Degrees with `degreeDigits` digits, then minutes as mm.mmmm.
QByteArray angle(quint32 value, int degreeDigits)
{
    // 31234567 with two degree digits is 52 degrees, 3 minutes and 4567 ten-thousandths:
    // 5203.4567.
    const quint32 rest = value % kPerDegree;
    return QByteArray::number(value / kPerDegree).rightJustified(degreeDigits, '0')
        + QByteArray::number(rest / kPerMinute).rightJustified(2, '0') + '.'
        + QByteArray::number(rest % kPerMinute).rightJustified(4, '0');
}

QByteArray tenths(quint16 value)
{
    return QByteArray::number(value / 10) + '.' + QByteArray::number(value % 10);
}

QByteArray twoDigits(int value)
{
    return QByteArray::number(value).rightJustified(2, '0');
}
}

VdrRecord VdrRecord::fromBytes(const char *bytes)
{
    const auto *b = reinterpret_cast<const uchar *>(bytes);
    VdrRecord r;
    r.timeLow = qFromLittleEndian<quint16>(b + 0);
    r.time = qFromLittleEndian<quint32>(b + 2);
    r.latitude = qFromLittleEndian<qint32>(b + 6);
    r.longitude = qFromLittleEndian<qint32>(b + 10);
    r.course = qFromLittleEndian<quint16>(b + 14);
    r.speed = qFromLittleEndian<quint16>(b + 16);
    r.timeHigh = qFromLittleEndian<quint16>(b + 18);
    return r;
}

bool VdrRecord::isValid(quint32 lastValidTime) const
{
    // A time of 0x5EB41234 needs timeHigh 0x5EB4 and timeLow 0x1234. The last test is strict: a
    // repeated time fails, and so does a time of 0 before the first valid record.
    return ((quint32(timeHigh) << 16) | timeLow) == time
        && magnitude(latitude) <= kMaxLatitude
        && magnitude(longitude) <= kMaxLongitude
        && time > lastValidTime;
}

QByteArray VdrRecord::rmcSentence() const
{
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(qint64(time), Qt::UTC);
    const QDate date = utc.date();
    const QTime clock = utc.time();
    QByteArray s("$GPRMC,");
    s += twoDigits(clock.hour()) + twoDigits(clock.minute()) + twoDigits(clock.second());
    s += ",A,";
    s += angle(magnitude(latitude), 2) + ',' + (latitude < 0 ? 'S' : 'N');
    s += ',' + angle(magnitude(longitude), 3) + ',' + (longitude < 0 ? 'W' : 'E');
    s += ',' + tenths(speed) + ',' + tenths(course);
    s += ',' + twoDigits(date.day()) + twoDigits(date.month()) + twoDigits(date.year() % 100);
    s += ",,,A";
    // The checksum is the exclusive or of the characters between '$' and '*', so it skips index 0
    // and is taken before '*' is added.
    unsigned char sum = 0;
    for (int i = 1; i < s.size(); ++i)
        sum ^= static_cast<unsigned char>(s[i]);
    s += '*' + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0') + '\n';
    return s;
}
