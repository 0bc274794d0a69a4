/*
 * Frames, escapes and checks sentences with plain functions that keep no state. Outgoing text is
 * escaped field by field before frame adds the checksum; incoming lines go through split first,
 * and fields are unescaped only after they have been separated, since an unescaped comma would
 * look like a separator.
 */
#include "FakeUnitNmea.h"

namespace FakeUnitNmea {

namespace {
const char kHex[] = "0123456789ABCDEF";
const char kReserved[] = "!$*,\\^~";

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    // Lower case is accepted in escapes, whereas split compares checksum digits with upper case
    // only.
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}
} // namespace

QByteArray checksum(const QByteArray &text)
{
    unsigned char x = 0;
    // Starts at 1 to leave out the start character.
    for (int i = 1; i < text.size(); ++i)
        x ^= static_cast<unsigned char>(text.at(i));
    QByteArray out;
    out.append(kHex[x >> 4]);
    out.append(kHex[x & 0x0F]);
    return out;
}

QByteArray frame(const QByteArray &text)
{
    return text + '*' + checksum(text) + "\r\n";
}

QString escape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (QLatin1String(kReserved).contains(c)) {
            const int code = c.unicode();
            out += QLatin1Char('^');
            // A comma is 0x2C and becomes "^2C". The reserved characters are all below 0x80, so
            // two digits are enough.
            out += QLatin1Char(kHex[code >> 4]);
            out += QLatin1Char(kHex[code & 0x0F]);
        } else {
            out += c;
        }
    }
    return out;
}

QString unescape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        // Both digits must exist: "A^2CB" gives "A,B", while "A^2" stays unchanged.
        if (text.at(i) == QLatin1Char('^') && i + 2 < text.size()) {
            const int hi = hexValue(text.at(i + 1));
            const int lo = hexValue(text.at(i + 2));
            out += (hi < 0 || lo < 0) ? QChar('.') : QChar(hi * 16 + lo);
            i += 2;
        } else {
            out += text.at(i);
        }
    }
    return out;
}

bool split(const QByteArray &line, QByteArray *text, bool *checksumOk)
{
    // start, at least nothing of data, '*', two digits, CR, LF
    if (line.size() < 6 || !line.endsWith("\r\n"))
        return false;
    if (line.at(0) != '$' && line.at(0) != '!')
        return false;
    const int star = line.size() - 5;
    // The first '*' must also be the one before the digits, so a stray one in the data rejects the
    // line.
    if (line.at(star) != '*' || line.indexOf('*') != star)
        return false;
    const QByteArray data = line.left(star);
    if (data.contains('\r') || data.contains('\n'))
        return false;
    if (text)
        *text = data;
    // A wrong checksum still returns true; callers have to test both results.
    if (checksumOk)
        *checksumOk = line.mid(star + 1, 2) == checksum(data);
    return true;
}

} // namespace FakeUnitNmea
