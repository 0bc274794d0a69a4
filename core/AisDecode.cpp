#include "AisDecode.h"

#include <QBitArray>
#include <QVarLengthArray>

#include <memory>

#include "VesselData.h"

namespace {

using Decoder = bool (AisDecode::*)(QBitArray*, VesselData*, char, bool);

// Which decoder takes which message. Base stations, SAR aircraft and aids to
// navigation are never the own vessel, even when the unit echoes them in a
// VDO sentence: their decoders always store another station.
struct MessageRow {
    int number;
    Decoder decoder;
};

const MessageRow messageTable[] = {
    {1, &AisDecode::DecodeClassAPosition}, {2, &AisDecode::DecodeClassAPosition},
    {3, &AisDecode::DecodeClassAPosition}, {4, &AisDecode::DecodeBaseStation},
    {5, &AisDecode::DecodeClassAStatic},   {9, &AisDecode::DecodeSARPosition},
    {18, &AisDecode::DecodeClassBPosition}, {21, &AisDecode::DecodeAtoN},
    {24, &AisDecode::DecodeClassBStatic},
};

const MessageRow* FindMessage(int number)
{
    for (const MessageRow& row : messageTable) {
        if (row.number == number)
            return &row;
    }
    return nullptr;
}

// Where a report keeps its fields (start bits; -1 when the message has no
// such field) and how long the bit string must at least be.
struct PositionLayout {
    int minimumLength;
    int speed;
    int longitude;
    int latitude;
    int course;
    double speedDivisor;  // raw speed / divisor = knots
};

const PositionLayout classALayout = {168, 50, 61, 89, 116, 10.0};
const PositionLayout sarLayout = {168, 50, 61, 89, 116, 1.0};  // SAR aircraft report whole knots
const PositionLayout classBLayout = {168, 46, 57, 85, 112, 10.0};
const PositionLayout baseStationLayout = {168, -1, 79, 107, -1, 1.0};
const PositionLayout atonLayout = {272, -1, 164, 192, -1, 1.0};

const int numberStart = 0;
const int numberWidth = 6;
const int mmsiStart = 8;
const int mmsiWidth = 30;
const int speedWidth = 10;
const int longitudeWidth = 28;
const int latitudeWidth = 27;
const int courseWidth = 12;
const int characterWidth = 6;

const int classAStaticLength = 420;
const int classACallSignStart = 70;
const int classANameStart = 112;
const int callSignCharacters = 7;
const int nameCharacters = 20;
const int atonNameStart = 43;

const int classBPartStart = 38;
const int classBPartWidth = 2;
const int classBNameStart = 40;
const int classBPartBLength = 168;
const int classBCallSignStart = 90;

struct PositionReport {
    QString mmsi;
    double sog = 0;
    double cog = 0;
    double latitude = 0;
    double longitude = 0;
};

// The MMSI as the vessel list keys it: decimal, at least nine digits.
QString MmsiText(unsigned mmsi)
{
    QChar digits[10];
    int n = 0;
    do {
        digits[9 - n] = QChar(ushort('0' + mmsi % 10));
        mmsi /= 10;
        ++n;
    } while (mmsi != 0);
    while (n < 9) {
        digits[9 - n] = QChar('0');
        ++n;
    }
    return QString(digits + 10 - n, n);
}

// A bit array keeps bit i in bit (i % 8) of byte i / 8, least significant
// first, while a message is sent most significant bit first. These tables
// turn one into the other, so that the bit string is built and read a byte
// at a time rather than a bit at a time.
struct BitOrderTables {
    unsigned char reversedByte[256];
    unsigned char reversedSixBits[64];
};

constexpr unsigned Reversed(unsigned v, int width)
{
    unsigned r = 0;
    for (int i = 0; i < width; ++i)
        r |= ((v >> i) & 1u) << (width - 1 - i);
    return r;
}

constexpr BitOrderTables MakeBitOrderTables()
{
    BitOrderTables t{};
    for (unsigned v = 0; v < 256; ++v)
        t.reversedByte[v] = static_cast<unsigned char>(Reversed(v, 8));
    for (unsigned v = 0; v < 64; ++v)
        t.reversedSixBits[v] = static_cast<unsigned char>(Reversed(v, 6));
    return t;
}

constexpr BitOrderTables bitOrder = MakeBitOrderTables();

}  // namespace

AisDecode::AisDecode(QObject* parent)
    : QObject(parent)
{
}

AisDecode::~AisDecode() = default;

bool AisDecode::Decode(const QList<int>& sixBitValues, VesselData* data, char channel, bool own)
{
    if (sixBitValues.isEmpty() || !data)
        return false;
    const MessageRow* row = FindMessage(sixBitValues.first() & 63);
    if (!row)
        return false;  // not one of ours: no need to build the bit string
    std::unique_ptr<QBitArray> bits(ConvertToBitArray(sixBitValues));
    return (this->*(row->decoder))(bits.get(), data, channel, own);
}

QBitArray* AisDecode::ConvertToBitArray(const QList<int>& sixBitValues)
{
    const int count = sixBitValues.size();
    const int bitCount = count * characterWidth;
    // Packed straight into the bit array's own byte layout, four values
    // (three bytes) at a time, then handed over in one piece.
    QVarLengthArray<char, 128> bytes((bitCount + 7) / 8 + 3);
    char* out = bytes.data();
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const unsigned packed = unsigned(bitOrder.reversedSixBits[sixBitValues.at(i) & 63])
                                | unsigned(bitOrder.reversedSixBits[sixBitValues.at(i + 1) & 63]) << 6
                                | unsigned(bitOrder.reversedSixBits[sixBitValues.at(i + 2) & 63]) << 12
                                | unsigned(bitOrder.reversedSixBits[sixBitValues.at(i + 3) & 63]) << 18;
        *out++ = char(packed & 0xFFu);
        *out++ = char((packed >> 8) & 0xFFu);
        *out++ = char(packed >> 16);
    }
    unsigned packed = 0;
    for (int shift = 0; i < count; ++i, shift += characterWidth)
        packed |= unsigned(bitOrder.reversedSixBits[sixBitValues.at(i) & 63]) << shift;
    *out++ = char(packed & 0xFFu);
    *out++ = char((packed >> 8) & 0xFFu);
    *out = char(packed >> 16);
    return new QBitArray(QBitArray::fromBits(bytes.constData(), bitCount));
}

namespace {

// Reads the fields of a position report after checking the message number
// and the length; false when the report cannot be read in full.
bool ReadPosition(AisDecode& decoder, QBitArray* bits, const PositionLayout& layout, int firstNumber,
                  int lastNumber, PositionReport& report)
{
    unsigned number = 0;
    if (!decoder.GetIntField(bits, numberStart, numberWidth, number) || int(number) < firstNumber
        || int(number) > lastNumber || bits->size() < layout.minimumLength)
        return false;
    unsigned mmsi = 0;
    unsigned longitude = 0;
    unsigned latitude = 0;
    if (!decoder.GetIntField(bits, mmsiStart, mmsiWidth, mmsi)
        || !decoder.GetIntField(bits, layout.longitude, longitudeWidth, longitude)
        || !decoder.GetIntField(bits, layout.latitude, latitudeWidth, latitude))
        return false;
    unsigned speed = 0;
    unsigned course = 0;
    if (layout.speed >= 0 && !decoder.GetIntField(bits, layout.speed, speedWidth, speed))
        return false;
    if (layout.course >= 0 && !decoder.GetIntField(bits, layout.course, courseWidth, course))
        return false;
    report.mmsi = MmsiText(mmsi);
    report.sog = speed / layout.speedDivisor;
    report.cog = course / 10.0;
    report.longitude = decoder.GetLongitude(int(longitude));
    report.latitude = decoder.GetLatitude(int(latitude));
    return true;
}

// A vessel's own report updates the own record, whose position comes from
// the GNSS fix only; anybody else's report updates that station.
void StoreMovingStation(VesselData& data, const PositionReport& report, VesselData::VesselType type,
                        char channel, bool own)
{
    if (own)
        data.SetOwnVessel(report.mmsi, type, report.sog, report.cog, report.latitude, report.longitude,
                          channel);
    else
        data.SetOtherVessel(report.mmsi, type, report.sog, report.cog, report.latitude, report.longitude,
                            channel);
}

bool IsMessage(AisDecode& decoder, QBitArray* bits, int wanted)
{
    unsigned number = 0;
    return decoder.GetIntField(bits, numberStart, numberWidth, number) && int(number) == wanted;
}

}  // namespace

bool AisDecode::DecodeClassAPosition(QBitArray* bits, VesselData* data, char channel, bool own)
{
    PositionReport report;
    if (!data || !ReadPosition(*this, bits, classALayout, 1, 3, report))
        return false;
    StoreMovingStation(*data, report, VesselData::VesselClassA, channel, own);
    return true;
}

bool AisDecode::DecodeBaseStation(QBitArray* bits, VesselData* data, char channel, bool /*own*/)
{
    PositionReport report;
    if (!data || !ReadPosition(*this, bits, baseStationLayout, 4, 4, report))
        return false;
    data->SetOtherVessel(report.mmsi, VesselData::VesselBaseStation, 0, 0, report.latitude, report.longitude,
                         channel);
    data->SetOtherVesselName(report.mmsi, tr("Base Station"));
    return true;
}

bool AisDecode::DecodeClassAStatic(QBitArray* bits, VesselData* data, char /*channel*/, bool own)
{
    if (!data || !IsMessage(*this, bits, 5) || bits->size() < classAStaticLength)
        return false;
    unsigned mmsi = 0;
    QString callSign;
    QString name;
    if (!GetIntField(bits, mmsiStart, mmsiWidth, mmsi)
        || !GetStringField(bits, classACallSignStart, callSignCharacters, callSign)
        || !GetStringField(bits, classANameStart, nameCharacters, name))
        return false;
    if (own) {
        data->SetOwnVesselName(name);
        data->SetOwnVesselCallSign(callSign);
    } else {
        const QString key = MmsiText(mmsi);
        data->SetOtherVesselName(key, name);
        data->SetOtherVesselCallSign(key, callSign);
    }
    return true;
}

bool AisDecode::DecodeSARPosition(QBitArray* bits, VesselData* data, char channel, bool /*own*/)
{
    PositionReport report;
    if (!data || !ReadPosition(*this, bits, sarLayout, 9, 9, report))
        return false;
    data->SetOtherVessel(report.mmsi, VesselData::VesselSarAircraft, report.sog, report.cog, report.latitude,
                         report.longitude, channel);
    data->SetOtherVesselName(report.mmsi, tr("SAR"));
    return true;
}

bool AisDecode::DecodeClassBPosition(QBitArray* bits, VesselData* data, char channel, bool own)
{
    PositionReport report;
    if (!data || !ReadPosition(*this, bits, classBLayout, 18, 18, report))
        return false;
    StoreMovingStation(*data, report, VesselData::VesselClassB, channel, own);
    return true;
}

bool AisDecode::DecodeAtoN(QBitArray* bits, VesselData* data, char channel, bool /*own*/)
{
    PositionReport report;
    QString name;
    if (!data || !ReadPosition(*this, bits, atonLayout, 21, 21, report)
        || !GetStringField(bits, atonNameStart, nameCharacters, name))
        return false;
    data->SetOtherVessel(report.mmsi, VesselData::VesselAtoN, 0, 0, report.latitude, report.longitude,
                         channel);
    data->SetOtherVesselName(report.mmsi, name);
    return true;
}

bool AisDecode::DecodeClassBStatic(QBitArray* bits, VesselData* data, char /*channel*/, bool own)
{
    unsigned part = 0;
    unsigned mmsi = 0;
    if (!data || !IsMessage(*this, bits, 24) || !GetIntField(bits, classBPartStart, classBPartWidth, part)
        || !GetIntField(bits, mmsiStart, mmsiWidth, mmsi))
        return false;
    if (part == 0) {
        QString name;
        if (!GetStringField(bits, classBNameStart, nameCharacters, name))
            return false;
        if (own)
            data->SetOwnVesselName(name);
        else
            data->SetOtherVesselName(MmsiText(mmsi), name);
        return true;
    }
    QString callSign;
    if (bits->size() < classBPartBLength
        || !GetStringField(bits, classBCallSignStart, callSignCharacters, callSign))
        return false;
    if (own)
        data->SetOwnVesselCallSign(callSign);
    else
        data->SetOtherVesselCallSign(MmsiText(mmsi), callSign);
    return true;
}

bool AisDecode::GetIntField(QBitArray* bits, int start, int width, unsigned& value)
{
    value = 0;
    if (!bits || width <= 0 || width > 32 || start < 0 || start > bits->size() - width)
        return false;
    // The bytes that hold the field, in sending order, then the field cut
    // out of them: at most five bytes for 32 bits at any offset.
    const auto* bytes = reinterpret_cast<const unsigned char*>(bits->bits());
    const int first = start >> 3;
    const int last = (start + width - 1) >> 3;
    quint64 window = 0;
    for (int b = first; b <= last; ++b)
        window = (window << 8) | bitOrder.reversedByte[bytes[b]];
    const int bitsAfter = (last - first + 1) * 8 - (start & 7) - width;
    value = unsigned((window >> bitsAfter) & ((quint64(1) << width) - 1));
    return true;
}

bool AisDecode::GetStringField(QBitArray* bits, int start, int count, QString& text)
{
    text.clear();
    // A text is read only when all its characters arrived: a message cut
    // short must not store a shortened name over the full one.
    if (!bits || count <= 0 || start < 0 || qint64(start) + qint64(count) * characterWidth > bits->size())
        return false;
    text.resize(count);
    QChar* out = text.data();
    int length = 0;
    for (; length < count; ++length) {
        unsigned v = 0;
        GetIntField(bits, start + length * characterWidth, characterWidth, v);
        // '@' pads a text to its field: what follows it is filler.
        if (v == 0)
            break;
        out[length] = QChar(ushort(v < 32 ? v + 64 : v));
    }
    text.truncate(length);
    return true;
}

double AisDecode::GetLongitude(int raw)
{
    const unsigned field = unsigned(raw) & 0x0FFFFFFFu;
    const int value = (field & 0x08000000u) ? int(field) - 0x10000000 : int(field);
    return value / 10000.0 / 60.0;
}

double AisDecode::GetLatitude(int raw)
{
    const unsigned field = unsigned(raw) & 0x07FFFFFFu;
    const int value = (field & 0x04000000u) ? int(field) - 0x08000000 : int(field);
    return value / 10000.0 / 60.0;
}
