/*
 * Builds AIS messages as a list of bits and renders them as checksummed sentences. The appending
 * methods share that list and return the object, so calls chain and the order of the calls is the
 * layout of the message; no field names or offsets are kept. Rendering runs from Sentences through
 * Payload and SixBitValues to Armour and leaves the bits unchanged, so a message can be rendered
 * again or extended afterwards. The static functions at the end are ready-made chains of these
 * calls.
 */
#include "AisEncoder.h"

AisEncoder& AisEncoder::Unsigned(quint32 value, int width)
{
    // A value too large for its field loses its high bits: 9 in 3 bits is stored as 001. The test
    // i < 32 keeps the shift defined for wider fields, whose extra leading bits become zero.
    for (int i = width - 1; i >= 0; --i)
        bits_.append(i < 32 && ((value >> i) & 1u));
    return *this;
}

AisEncoder& AisEncoder::Signed(qint32 value, int width)
{
    // -128 in 8 bits becomes 10000000. The width must not exceed 32, because the bits above that
    // are filled with zeros, not with the sign.
    return Unsigned(quint32(value), width);  // two's complement, cut to width
}

AisEncoder& AisEncoder::Text(const QString& text, int count)
{
    for (int i = 0; i < count; ++i) {
        // Upper-casing comes first, so lower-case letters survive the range check below instead of
        // turning into '?'.
        ushort c = i < text.size() ? text.at(i).toUpper().unicode() : ushort('@');
        if (c < 32 || c > 95)
            c = '?';
        // Codes 64 to 95 move down to 0 to 31 and codes 32 to 63 stay: 'A' (65) becomes 1, '@'
        // becomes 0, a space stays 32.
        Unsigned(c >= 64 ? c - 64 : c, 6);
    }
    return *this;
}

AisEncoder& AisEncoder::PadTo(int bitCount)
{
    while (bits_.size() < bitCount)
        bits_.append(false);
    return *this;
}

QList<int> AisEncoder::SixBitValues() const
{
    QList<int> values;
    values.reserve((bits_.size() + 5) / 6);
    // A last group that runs past the end reads zeros for the absent bits, so 424 bits give 71
    // values.
    for (int i = 0; i < bits_.size(); i += 6) {
        int v = 0;
        for (int j = 0; j < 6; ++j)
            v = (v << 1) | (i + j < bits_.size() && bits_[i + j] ? 1 : 0);
        values.append(v);
    }
    return values;
}

QString AisEncoder::Payload() const
{
    QString payload;
    const QList<int> values = SixBitValues();
    payload.reserve(values.size());
    for (int v : values)
        payload.append(QLatin1Char(Armour(v)));
    return payload;
}

int AisEncoder::FillBits() const
{
    // The outer remainder turns 6 into 0 when the bits divide evenly: 168 bits need none, 424 bits
    // need 2.
    return (6 - bits_.size() % 6) % 6;
}

QStringList AisEncoder::Sentences(const QString& address, char channel, int sequenceId,
                                  int maxCharacters) const
{
    const QString payload = Payload();
    // Rounds up, so 71 characters at 60 each make two sentences, and an empty payload still makes
    // one. maxCharacters must be above zero, as it is the divisor.
    const int count = qMax(1, int((payload.size() + maxCharacters - 1) / maxCharacters));
    const QString id = sequenceId >= 0 ? QString::number(sequenceId) : QString();
    const QString channelText = channel ? QString(QLatin1Char(channel)) : QString();
    QStringList sentences;
    for (int n = 1; n <= count; ++n) {
        const QString part = payload.mid((n - 1) * maxCharacters, maxCharacters);
        // Earlier fragments hold only complete characters; the filler sits in the last one.
        const int fill = n == count ? FillBits() : 0;
        sentences.append(Sentence(QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
                                      .arg(address)
                                      .arg(count)
                                      .arg(n)
                                      .arg(id, channelText, part)
                                      .arg(fill)));
    }
    return sentences;
}

QString AisEncoder::Sentence(const QString& body)
{
    const QByteArray latin = body.toLatin1();
    // The checksum is the XOR of the characters between '!' and '*', written as two upper-case hex
    // digits: body "AB" gives 41 xor 42, hence "03".
    unsigned sum = 0;
    for (char c : latin)
        sum ^= static_cast<unsigned char>(c);
    return QLatin1Char('!') + body + QLatin1Char('*')
           + QStringLiteral("%1").arg(sum, 2, 16, QLatin1Char('0')).toUpper();
}

char AisEncoder::Armour(int sixBitValue)
{
    const int v = sixBitValue & 63;
    // The output skips codes 88 to 95: 39 becomes 'W' (87) and 40 becomes '`' (96).
    return char(v < 40 ? v + 48 : v + 56);
}

int AisEncoder::Unarmour(QChar c)
{
    // Reverses Armour: 'w' (119) gives 71, less 8 is 63. Other characters are not rejected; the
    // mask just keeps the result within 0 to 63.
    const int code = c.unicode();
    int v = code - 48;
    if (v > 40)
        v -= 8;
    return v & 63;
}

AisEncoder AisEncoder::ClassAPosition(int type, quint32 mmsi, int speed, int longitude, int latitude,
                                      int course, int heading, int status)
{
    // The widths add up to 168 bits, which is 28 characters without filler. Changing one width
    // shifts every field after it.
    AisEncoder e;
    e.Unsigned(type, 6).Unsigned(0, 2).Unsigned(mmsi, 30);
    e.Unsigned(status, 4).Signed(-128, 8);  // rate of turn not available
    e.Unsigned(speed, 10).Unsigned(1, 1).Signed(longitude, 28).Signed(latitude, 27);
    e.Unsigned(course, 12).Unsigned(heading, 9).Unsigned(30, 6);
    e.Unsigned(0, 2).Unsigned(0, 3).Unsigned(0, 1).Unsigned(0x1234, 19);
    return e;
}

AisEncoder AisEncoder::BaseStation(quint32 mmsi, int longitude, int latitude)
{
    AisEncoder e;
    e.Unsigned(4, 6).Unsigned(0, 2).Unsigned(mmsi, 30);
    e.Unsigned(2024, 14).Unsigned(6, 4).Unsigned(15, 5).Unsigned(12, 5).Unsigned(30, 6).Unsigned(45, 6);
    e.Unsigned(1, 1).Signed(longitude, 28).Signed(latitude, 27);
    e.Unsigned(7, 4).Unsigned(0, 10).Unsigned(0, 1).Unsigned(0x2345, 19);
    return e;
}

AisEncoder AisEncoder::ClassAStatic(quint32 mmsi, const QString& callSign, const QString& name,
                                    int shipType, const QString& destination)
{
    AisEncoder e;
    e.Unsigned(5, 6).Unsigned(0, 2).Unsigned(mmsi, 30);
    e.Unsigned(0, 2).Unsigned(9123456, 30).Text(callSign, 7).Text(name, 20);
    e.Unsigned(shipType, 8).Unsigned(100, 9).Unsigned(20, 9).Unsigned(10, 6).Unsigned(12, 6);
    e.Unsigned(1, 4).Unsigned(7, 4).Unsigned(14, 5).Unsigned(18, 5).Unsigned(0, 6).Unsigned(62, 8);
    // An empty destination becomes twenty '@', so the message is 424 bits long whatever the texts.
    e.Text(destination, 20).Unsigned(0, 1).Unsigned(0, 1);
    return e;
}

AisEncoder AisEncoder::SarPosition(quint32 mmsi, int altitude, int speed, int longitude, int latitude,
                                   int course)
{
    AisEncoder e;
    e.Unsigned(9, 6).Unsigned(0, 2).Unsigned(mmsi, 30);
    e.Unsigned(altitude, 12).Unsigned(speed, 10).Unsigned(0, 1).Signed(longitude, 28).Signed(latitude, 27);
    e.Unsigned(course, 12).Unsigned(20, 6).Unsigned(0, 8).Unsigned(1, 1).Unsigned(0, 3);
    e.Unsigned(0, 1).Unsigned(0, 1).Unsigned(0x3456, 20);
    return e;
}

AisEncoder AisEncoder::ClassBPosition(quint32 mmsi, int speed, int longitude, int latitude, int course,
                                      int heading)
{
    AisEncoder e;
    e.Unsigned(18, 6).Unsigned(0, 2).Unsigned(mmsi, 30).Unsigned(0, 8);
    e.Unsigned(speed, 10).Unsigned(0, 1).Signed(longitude, 28).Signed(latitude, 27);
    e.Unsigned(course, 12).Unsigned(heading, 9).Unsigned(40, 6).Unsigned(0, 2);
    e.Unsigned(1, 1).Unsigned(0, 1).Unsigned(1, 1).Unsigned(1, 1).Unsigned(1, 1).Unsigned(0, 1);
    e.Unsigned(0, 1).Unsigned(0x4567, 20);
    return e;
}

AisEncoder AisEncoder::ClassBExtendedPosition(quint32 mmsi, int speed, int longitude, int latitude,
                                              int course, const QString& name, int shipType)
{
    AisEncoder e;
    e.Unsigned(19, 6).Unsigned(0, 2).Unsigned(mmsi, 30).Unsigned(0, 8);
    e.Unsigned(speed, 10).Unsigned(0, 1).Signed(longitude, 28).Signed(latitude, 27);
    e.Unsigned(course, 12).Unsigned(511, 9).Unsigned(40, 6).Unsigned(0, 4).Text(name, 20);
    e.Unsigned(shipType, 8).Unsigned(8, 9).Unsigned(4, 9).Unsigned(2, 6).Unsigned(2, 6);
    e.Unsigned(1, 4).Unsigned(0, 1).Unsigned(1, 1).Unsigned(0, 1).Unsigned(0, 4);
    return e;
}

AisEncoder AisEncoder::AidToNavigation(quint32 mmsi, int aidType, const QString& name, int longitude,
                                       int latitude)
{
    AisEncoder e;
    e.Unsigned(21, 6).Unsigned(0, 2).Unsigned(mmsi, 30).Unsigned(aidType, 5).Text(name, 20);
    e.Unsigned(1, 1).Signed(longitude, 28).Signed(latitude, 27);
    e.Unsigned(5, 9).Unsigned(5, 9).Unsigned(5, 6).Unsigned(5, 6).Unsigned(7, 4);
    e.Unsigned(60, 6).Unsigned(0, 1).Unsigned(0, 8).Unsigned(0, 1).Unsigned(0, 1).Unsigned(0, 1);
    e.Unsigned(0, 1);
    return e;
}

AisEncoder AisEncoder::StaticPartA(quint32 mmsi, const QString& name)
{
    AisEncoder e;
    // The 0 after the MMSI marks part A; StaticPartB puts 1 there. This part ends after the name
    // at 160 bits, leaving 2 filler bits.
    e.Unsigned(24, 6).Unsigned(0, 2).Unsigned(mmsi, 30).Unsigned(0, 2).Text(name, 20);
    return e;
}

AisEncoder AisEncoder::StaticPartB(quint32 mmsi, int shipType, const QString& callSign,
                                   const QString& vendor)
{
    AisEncoder e;
    e.Unsigned(24, 6).Unsigned(0, 2).Unsigned(mmsi, 30).Unsigned(1, 2).Unsigned(shipType, 8);
    e.Text(vendor, 3).Unsigned(1, 4).Unsigned(12345, 20).Text(callSign, 7);
    e.Unsigned(10, 9).Unsigned(3, 9).Unsigned(2, 6).Unsigned(2, 6).Unsigned(0, 6);
    return e;
}
