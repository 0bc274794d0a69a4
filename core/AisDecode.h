#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QBitArray;
class VesselData;

// Turns the payload of one complete AIS radio message (the six-bit values of
// the characters of its VDM or VDO fragments, in order) into updates of the
// vessel data: positions, speeds, courses, names and call signs. Messages 1,
// 2, 3, 4, 5, 9, 18, 21 and 24 are understood; every other one is ignored.
//
// Bit 0 of the bit string is the most significant bit of the first six-bit
// value; a field of width w at bit s is read from s to s+w-1, most
// significant bit first. Only the low six bits of each value are used.
//
// Every decoder checks the length of the bit string before it writes, so a
// short or empty payload changes nothing and nothing is read beyond its end.
class AisDecode : public QObject
{
    Q_OBJECT

public:
    explicit AisDecode(QObject* parent = nullptr);
    ~AisDecode() override;

    // Decodes one message; true when it updated data. Messages 4, 9 and 21
    // are always stored as other stations, whatever own says.
    bool Decode(const QList<int>& sixBitValues, VesselData* data, char channel, bool own);

    // The bit string of the values, newly allocated; the caller deletes it.
    QBitArray* ConvertToBitArray(const QList<int>& sixBitValues);

    bool DecodeClassAPosition(QBitArray* bits, VesselData* data, char channel, bool own);
    bool DecodeBaseStation(QBitArray* bits, VesselData* data, char channel, bool own);
    bool DecodeClassAStatic(QBitArray* bits, VesselData* data, char channel, bool own);
    bool DecodeSARPosition(QBitArray* bits, VesselData* data, char channel, bool own);
    bool DecodeClassBPosition(QBitArray* bits, VesselData* data, char channel, bool own);
    bool DecodeAtoN(QBitArray* bits, VesselData* data, char channel, bool own);
    bool DecodeClassBStatic(QBitArray* bits, VesselData* data, char channel, bool own);

    // value = the unsigned field of width bits at start (0 on failure); false
    // when bits is null, width is 0 or above 32, start is negative, or the
    // string ends before start + width.
    bool GetIntField(QBitArray* bits, int start, int width, unsigned& value);

    // text = up to count six-bit characters from start, the characters that
    // do not fit wholly in the bit string left off and trailing '@' filler
    // removed (trailing blanks stay); true when at least one character was
    // read.
    bool GetStringField(QBitArray* bits, int start, int count, QString& text);

    // Degrees of a raw 28-bit longitude / 27-bit latitude in 1/10000 minute,
    // sign-extended from its top bit.
    double GetLongitude(int raw);
    double GetLatitude(int raw);
};
