/*
 * Drives the AIS decoder with messages built by AisEncoder and checks what ends up in a VesselData
 * store. The upper tests send whole messages through Decode, as reports of other stations or of
 * the own unit, and then read the store back. The lower ones call the per-message decoders and the
 * bit, text and coordinate helpers directly, where lengths can be set to a single bit. Each test
 * function builds its own decoder and store, so state carries over only between the payloads of
 * one row.
 */
#include <QBitArray>
#include <QtTest>

#include <memory>

#include "AisDecode.h"
#include "AisEncoder.h"
#include "VesselData.h"

namespace {

// Decode takes six-bit numbers, not payload characters, so every character goes through Unarmour,
// in order. An empty payload gives an empty list.
QList<int> Values(const QString& payload)
{
    QList<int> values;
    for (QChar c : payload)
        values.append(AisEncoder::Unarmour(c));
    return values;
}

// The first `count` bits of a message, as the decoder's own bit array.
QBitArray* FirstBits(AisDecode& decoder, const AisEncoder& message, int count)
{
    // ConvertToBitArray hands over a new array that the caller must delete; the callers here put
    // it in a unique_ptr.
    QBitArray* all = decoder.ConvertToBitArray(message.SixBitValues());
    // Cutting here allows lengths that are no multiple of six. A count above the message's length
    // would pad with zero bits, so the minimum under test must not exceed what the encoder
    // produced.
    all->resize(count);
    return all;
}

// One degree is 60 minutes of 10000 units, so 600000 units; 50 * 600000 = 30000000.
const int lat50 = 30000000;    // 50 degrees in 1/10000 minute
const int lonMinus1 = -600000;  // -1 degree

}  // namespace

// QtTest runs a slot once for each row of the slot with the same name plus _data. The strings in
// QFETCH and QTEST must match the column names, and the types must match too, or the test aborts
// at run time.
class TestAisDecode : public QObject
{
    Q_OBJECT

private slots:
    void storesOtherStation_data();
    void storesOtherStation();
    void ownReportLeavesOwnPosition_data();
    void ownReportLeavesOwnPosition();
    void changesNothing_data();
    void changesNothing();
    void minimumLengthIsExact_data();
    void minimumLengthIsExact();
    void readsFields_data();
    void readsFields();
    void readsText_data();
    void readsText();
    void signExtendsPositions_data();
    void signExtendsPositions();
    void bitStringHoldsSixBitsPerValue();
};

// Each row: the payloads of the messages received in order (VDM), the result
// of the last one, and the one station that must then be in the list.
void TestAisDecode::storesOtherStation_data()
{
    // The rows below stream their values in exactly this column order. The latitude column comes
    // before longitude, while the encoder calls take longitude first.
    QTest::addColumn<QStringList>("payloads");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("mmsi");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("sog");
    QTest::addColumn<double>("cog");
    QTest::addColumn<bool>("hasPosition");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("callSign");
    QTest::addColumn<char>("channel");

    const QString none;
    // Speed and course travel in tenths: 123 becomes 12.3 knots and 3599 becomes 359.9 degrees.
    QTest::newRow("class A position, channel B")
        << QStringList{AisEncoder::ClassAPosition(1, 235012345, 123, lonMinus1, lat50, 3599).Payload()}
        << true << "235012345" << 1 << 12.3 << 359.9 << true << 50.0 << -1.0 << none << none << 'B';
    // Both payloads carry the same MMSI, so the second updates the first record: the speed is 2.0
    // from the raw 20, not 1.0, and the list still holds one station.
    QTest::newRow("message 2 and 3 are class A too")
        << QStringList{AisEncoder::ClassAPosition(2, 235012345, 10, 0, 0, 0).Payload(),
                       AisEncoder::ClassAPosition(3, 235012345, 20, 0, 0, 0).Payload()}
        << true << "235012345" << 1 << 2.0 << 0.0 << true << 0.0 << 0.0 << none << none << 'B';
    QTest::newRow("seven-digit MMSI gets two leading zeros")
        << QStringList{AisEncoder::ClassAPosition(1, 1234567, 0, 0, 0, 0).Payload()} << true
        << "001234567" << 1 << 0.0 << 0.0 << true << 0.0 << 0.0 << none << none << 'B';
    // 1073741823 is 2^30 - 1, all thirty bits of the field set. Padding to nine digits must not
    // cut the tenth.
    QTest::newRow("ten-digit field value keeps all digits")
        << QStringList{AisEncoder::ClassAPosition(1, 1073741823, 0, 0, 0, 0).Payload()} << true
        << "1073741823" << 1 << 0.0 << 0.0 << true << 0.0 << 0.0 << none << none << 'B';
    // Both coordinates are negative and differ, so swapped fields or a lost sign would show:
    // latitude -2000000 / 600000 is about -3.33, longitude about -12.33.
    QTest::newRow("class B position")
        << QStringList{AisEncoder::ClassBPosition(338123456, 55, -7400000, -2000000, 1800).Payload()}
        << true << "338123456" << 2 << 5.5 << 180.0 << true << -2000000 / 600000.0 << -7400000 / 600000.0
        << none << none << 'B';
    // 180000 / 600000 gives longitude 0.3 and 30600000 / 600000 gives latitude 51.0. The name is
    // set by the decoder; the row passes none to the encoder.
    QTest::newRow("base station gets its name")
        << QStringList{AisEncoder::BaseStation(2320001, 180000, 30600000).Payload()} << true << "002320001"
        << 3 << 0.0 << 0.0 << true << 51.0 << 0.3 << "Base Station" << none << 'B';
    // The raw speed 120 must come out as 120.0, not 12.0 as in the other position reports; the
    // course is still in tenths, so 900 is 90.0.
    QTest::newRow("SAR aircraft speed in whole knots")
        << QStringList{AisEncoder::SarPosition(111232511, 300, 120, lonMinus1, lat50, 900).Payload()}
        << true << "111232511" << 4 << 120.0 << 90.0 << true << 50.0 << -1.0 << "SAR" << none << 'B';
    QTest::newRow("aid to navigation with its name")
        << QStringList{AisEncoder::AidToNavigation(992351234, 14, "NORTH PIER", 60000, -60000).Payload()}
        << true << "992351234" << 5 << 0.0 << 0.0 << true << -0.1 << 0.1 << "NORTH PIER" << none << 'B';
    // Static data leaves type 0, no position and channel 0, even though Decode is called with
    // channel 'B'.
    QTest::newRow("class A static: filler dropped")
        << QStringList{AisEncoder::ClassAStatic(235012345, "GABC", "LONG VESSEL NAME").Payload()} << true
        << "235012345" << 0 << 0.0 << 0.0 << false << 0.0 << 0.0 << "LONG VESSEL NAME" << "GABC" << '\0';
    QTest::newRow("class A static: trailing blanks kept")
        << QStringList{AisEncoder::ClassAStatic(235012345, "G1  ", "BLANKS  ").Payload()} << true
        << "235012345" << 0 << 0.0 << 0.0 << false << 0.0 << 0.0 << "BLANKS  " << "G1  " << '\0';
    QTest::newRow("class A static: twenty characters, no filler")
        << QStringList{AisEncoder::ClassAStatic(235012345, "ABCDEFG", "TWENTY CHARACTERS OK").Payload()}
        << true << "235012345" << 0 << 0.0 << 0.0 << false << 0.0 << 0.0 << "TWENTY CHARACTERS OK"
        << "ABCDEFG" << '\0';
    // The position report fills in type, position and channel on the record that the static
    // message created, and must not clear the texts.
    QTest::newRow("static then position keeps the name")
        << QStringList{AisEncoder::ClassAStatic(235012345, "GABC", "KEEPER").Payload(),
                       AisEncoder::ClassAPosition(1, 235012345, 1, 0, 0, 0).Payload()}
        << true << "235012345" << 1 << 0.1 << 0.0 << true << 0.0 << 0.0 << "KEEPER" << "GABC" << 'B';
    // Each part carries only one of the two texts. The MMSI joins them into one record, so part B
    // must not wipe the name from part A.
    QTest::newRow("class B part A then part B: one record, no position")
        << QStringList{AisEncoder::StaticPartA(338123456, "SMALL BOAT").Payload(),
                       AisEncoder::StaticPartB(338123456, 37, "WDX1234").Payload()}
        << true << "338123456" << 0 << 0.0 << 0.0 << false << 0.0 << 0.0 << "SMALL BOAT" << "WDX1234"
        << '\0';
    // Twelve characters are 72 bits. The name starts at bit 40, so 32 bits of it remain, five
    // whole characters. The cut message must be refused, or the stored name would shrink to
    // "SMALL".
    QTest::newRow("class B part A cut short keeps the full name")
        << QStringList{AisEncoder::StaticPartA(338123456, "SMALL BOAT").Payload(),
                       AisEncoder::StaticPartA(338123456, "SMALL BOAT").Payload().left(12)}
        << false << "338123456" << 0 << 0.0 << 0.0 << false << 0.0 << 0.0 << "SMALL BOAT" << none << '\0';
    QTest::newRow("name ends at its first filler")
        << QStringList{AisEncoder::AidToNavigation(992351234, 1, "NORTH BUOY@????????", 0, 0).Payload()}
        << true << "992351234" << 5 << 0.0 << 0.0 << true << 0.0 << 0.0 << "NORTH BUOY" << none << 'B';
    // Speed and course values that mean "not available" are taken as they
    // come; a position that is not available is no position, not 0°N 0°E.
    QTest::newRow("not-available values")
        << QStringList{AisEncoder::ClassAPosition(1, 235012345, 1023, 181 * 600000, 91 * 600000, 3600)
                           .Payload()}
        << true << "235012345" << 1 << 102.3 << 360.0 << false << 0.0 << 0.0 << none << none << 'B';
    // Longitude 1 is valid here, yet one coordinate out of range is enough to drop the whole
    // position. Speed and course are still stored.
    QTest::newRow("latitude off the globe")
        << QStringList{AisEncoder::ClassAPosition(1, 235012345, 1, 600000, 95 * 600000, 0).Payload()}
        << true << "235012345" << 1 << 0.1 << 0.0 << false << 0.0 << 0.0 << none << none << 'B';
    // The second report must clear the position stored by the first; keeping it would show the
    // station at an outdated place.
    QTest::newRow("a report without position drops the earlier one")
        << QStringList{AisEncoder::ClassAPosition(1, 235012345, 1, 600000, 600000, 0).Payload(),
                       AisEncoder::ClassAPosition(1, 235012345, 1, 181 * 600000, 600000, 0).Payload()}
        << true << "235012345" << 1 << 0.1 << 0.0 << false << 0.0 << 0.0 << none << none << 'B';
    // The second message has the same MMSI but speed 99 and another name. Decode returns false for
    // it and the record keeps 5.0 knots from the first.
    QTest::newRow("an ignored message in between changes nothing")
        << QStringList{AisEncoder::ClassAPosition(1, 235012345, 50, 0, 0, 0).Payload(),
                       AisEncoder::ClassBExtendedPosition(235012345, 99, 0, 0, 0, "OTHER").Payload()}
        << false << "235012345" << 1 << 5.0 << 0.0 << true << 0.0 << 0.0 << none << none << 'B';
}

// Feeds all payloads of a row to one decoder and one store, then compares the single resulting
// record with the row.
void TestAisDecode::storesOtherStation()
{
    QFETCH(QStringList, payloads);
    QFETCH(bool, result);
    AisDecode decoder;
    VesselData data;
    // Only the result of the last payload is kept. Earlier messages merely prepare the store, so a
    // row with a refused last message expects false and still finds a record.
    bool last = false;
    for (const QString& payload : payloads)
        last = decoder.Decode(Values(payload), &data, 'B', false);
    QCOMPARE(last, result);
    // Must come before GetOtherVessel(0): a failed QCOMPARE leaves the function, so the index is
    // known to exist below.
    QCOMPARE(data.GetOtherVesselCount(), 1);
    const VesselData::Vessel v = data.GetOtherVessel(0);
    QTEST(v.mmsi, "mmsi");
    QTEST(int(v.type), "type");
    QTEST(v.sog, "sog");
    QTEST(v.cog, "cog");
    QTEST(!v.position.isNull(), "hasPosition");
    // The position pointer is null when the station has none. The latitude and longitude columns
    // of such rows are placeholders that are not compared.
    if (v.position) {
        QTEST(v.position->Latitude(), "latitude");
        QTEST(v.position->Longitude(), "longitude");
    }
    QTEST(v.name, "name");
    QTEST(v.callSign, "callSign");
    QTEST(v.channel, "channel");
    // With the own flag false, nothing may reach the own vessel.
    QCOMPARE(data.GetOwnVessel().mmsi, QString());
}

// Reports from the own unit (VDO): position reports set only MMSI, type,
// speed, course and channel; static data only the own texts; base station,
// SAR and aid-to-navigation reports always describe another station.
void TestAisDecode::ownReportLeavesOwnPosition_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("mmsi");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("sog");
    QTest::addColumn<double>("cog");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("callSign");
    QTest::addColumn<char>("channel");
    QTest::addColumn<int>("others");

    // Speed, course and MMSI go to the own vessel, and no station is added to the list.
    QTest::newRow("class A")
        << AisEncoder::ClassAPosition(1, 235012345, 123, lonMinus1, lat50, 3599).Payload() << "235012345" << 1
        << 12.3 << 359.9 << "" << "" << 'B' << 0;
    QTest::newRow("class B") << AisEncoder::ClassBPosition(338123456, 7, lonMinus1, lat50, 10).Payload()
                             << "338123456" << 2 << 0.7 << 1.0 << "" << "" << 'B' << 0;
    // The MMSI column stays empty: own static data sets the texts but not the number, although the
    // message carries 235012345.
    QTest::newRow("class A static") << AisEncoder::ClassAStatic(235012345, "GOWN", "OWN SHIP").Payload() << ""
                                    << 0 << 0.0 << 0.0 << "OWN SHIP" << "GOWN" << '\0' << 0;
    QTest::newRow("class B part A") << AisEncoder::StaticPartA(338123456, "OWN B").Payload() << "" << 0 << 0.0
                                    << 0.0 << "OWN B" << "" << '\0' << 0;
    QTest::newRow("class B part B") << AisEncoder::StaticPartB(338123456, 37, "OWNCS").Payload() << "" << 0
                                    << 0.0 << 0.0 << "" << "OWNCS" << '\0' << 0;
    // The own flag is passed as true here as well, but these kinds must go to the list: one other
    // station, and the own vessel's fields at their defaults.
    QTest::newRow("base station is another station")
        << AisEncoder::BaseStation(2320001, 0, 0).Payload() << "" << 0 << 0.0 << 0.0 << "" << "" << '\0' << 1;
    QTest::newRow("SAR is another station")
        << AisEncoder::SarPosition(111232511, 0, 5, 0, 0, 0).Payload() << "" << 0 << 0.0 << 0.0 << "" << ""
        << '\0' << 1;
    QTest::newRow("aid to navigation is another station")
        << AisEncoder::AidToNavigation(992351234, 1, "BUOY", 0, 0).Payload() << "" << 0 << 0.0 << 0.0 << ""
        << "" << '\0' << 1;
}

void TestAisDecode::ownReportLeavesOwnPosition()
{
    QFETCH(QString, payload);
    AisDecode decoder;
    VesselData data;
    // Latitude first. No row carries this position, so a decoder that wrote the message's position
    // to the own vessel would change it visibly.
    data.SetOwnVesselPosition(10.5, -20.25);  // as the fix set it
    QVERIFY(decoder.Decode(Values(payload), &data, 'B', true));
    const VesselData::Vessel own = data.GetOwnVessel();
    QTEST(own.mmsi, "mmsi");
    QTEST(int(own.type), "type");
    QTEST(own.sog, "sog");
    QTEST(own.cog, "cog");
    QTEST(own.name, "name");
    QTEST(own.callSign, "callSign");
    QTEST(own.channel, "channel");
    // Checked first because the next lines dereference the pointer.
    QVERIFY(own.position);
    QCOMPARE(own.position->Latitude(), 10.5);
    QCOMPARE(own.position->Longitude(), -20.25);
    QTEST(data.GetOtherVesselCount(), "others");
}

// Payloads that must be ignored: false, and neither the own vessel nor the
// list changes.
void TestAisDecode::changesNothing_data()
{
    // Six-bit values instead of payload text, so that rows can cut a message or swap its first
    // value, the message number.
    QTest::addColumn<QList<int>>("values");

    const QList<int> classA = AisEncoder::ClassAPosition(1, 235012345, 1, 0, 0, 0).SixBitValues();
    const QList<int> classB = AisEncoder::ClassBPosition(338123456, 1, 0, 0, 0).SixBitValues();
    const QList<int> staticA = AisEncoder::ClassAStatic(235012345, "G", "N").SixBitValues();
    const QList<int> base = AisEncoder::BaseStation(2320001, 0, 0).SixBitValues();
    const QList<int> sar = AisEncoder::SarPosition(111232511, 0, 1, 0, 0, 0).SixBitValues();
    const QList<int> aton = AisEncoder::AidToNavigation(992351234, 1, "B", 0, 0).SixBitValues();
    const QList<int> partA = AisEncoder::StaticPartA(338123456, "N").SixBitValues();
    const QList<int> partB = AisEncoder::StaticPartB(338123456, 37, "C").SixBitValues();

    QTest::newRow("empty") << QList<int>();
    QTest::newRow("message number only") << QList<int>{1};
    // 27 values of six bits are 162 bits, one value short of the 168 that a position report needs.
    QTest::newRow("class A, 162 bits") << classA.mid(0, 27);
    QTest::newRow("class B, 162 bits") << classB.mid(0, 27);
    QTest::newRow("base station, 162 bits") << base.mid(0, 27);
    QTest::newRow("SAR, 162 bits") << sar.mid(0, 27);
    // 69 values are 414 bits; the minimum is 420, so one more value would be enough.
    QTest::newRow("class A static, 414 bits") << staticA.mid(0, 69);
    // 45 values are 270 bits, two short of the minimum of 272.
    QTest::newRow("aid to navigation, 270 bits") << aton.mid(0, 45);
    // Seven values are 42 bits. The name starts at bit 40, which leaves two bits, less than one
    // character.
    QTest::newRow("part A without a name character") << partA.mid(0, 7);
    QTest::newRow("part B, 162 bits") << partB.mid(0, 27);
    // Only the message number is replaced. The rest is a full-length class A report, so the
    // refusal can come only from the number and not from the length.
    QTest::newRow("message 8") << (QList<int>{8} + classA.mid(1));
    QTest::newRow("message 27") << (QList<int>{27} + classA.mid(1));
    QTest::newRow("message 0") << (QList<int>{0} + classA.mid(1));
    QTest::newRow("message 63") << (QList<int>{63} + classA.mid(1));
    QTest::newRow("message 19, not decoded")
        << AisEncoder::ClassBExtendedPosition(338123456, 50, 0, 0, 0, "EXTENDED").SixBitValues();
}

void TestAisDecode::changesNothing()
{
    QFETCH(QList<int>, values);
    AisDecode decoder;
    VesselData data;
    // Both passes share one store, so a change made by either would be seen. The channel 'A' is
    // nonzero, which makes a stray write to the channel field visible too.
    for (bool own : {false, true}) {
        QVERIFY(!decoder.Decode(values, &data, 'A', own));
        QCOMPARE(data.GetOtherVesselCount(), 0);
        const VesselData::Vessel v = data.GetOwnVessel();
        QCOMPARE(v.mmsi, QString());
        QCOMPARE(v.name, QString());
        QCOMPARE(v.callSign, QString());
        QCOMPARE(int(v.type), 0);
        QCOMPARE(int(v.channel), 0);
    }
    QVERIFY(!decoder.Decode(values, nullptr, 'A', false));
}

// Each decoder takes a bit string of exactly its minimum length and ignores
// one a single bit shorter.
void TestAisDecode::minimumLengthIsExact_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<int>("minimum");

    QTest::newRow("1") << AisEncoder::ClassAPosition(1, 1, 0, 0, 0, 0).Payload() << 168;
    QTest::newRow("3") << AisEncoder::ClassAPosition(3, 1, 0, 0, 0, 0).Payload() << 168;
    QTest::newRow("4") << AisEncoder::BaseStation(1, 0, 0).Payload() << 168;
    QTest::newRow("5") << AisEncoder::ClassAStatic(1, "C", "N").Payload() << 420;
    QTest::newRow("9") << AisEncoder::SarPosition(1, 0, 0, 0, 0, 0).Payload() << 168;
    QTest::newRow("18") << AisEncoder::ClassBPosition(1, 0, 0, 0, 0).Payload() << 168;
    // 272 is not a multiple of six: 45 values give 270 bits and 46 give 276. The exact limit can
    // therefore be reached only by cutting the bit array.
    QTest::newRow("21") << AisEncoder::AidToNavigation(1, 1, "N", 0, 0).Payload() << 272;
    // 40 bits before the name plus twenty characters of six bits make 160.
    QTest::newRow("24 part A, the whole name") << AisEncoder::StaticPartA(1, "N").Payload() << 160;
    QTest::newRow("24 part B") << AisEncoder::StaticPartB(1, 37, "C").Payload() << 168;
}

// Calls the decoder for the message kind directly instead of through Decode, because Decode takes
// whole six-bit values and could not show a difference of one bit.
void TestAisDecode::minimumLengthIsExact()
{
    QFETCH(QString, payload);
    QFETCH(int, minimum);
    using DecodeFn = bool (AisDecode::*)(QBitArray*, VesselData*, char, bool);
    // Links a message number to its decoder. Both parts of message 24 share DecodeClassBStatic. A
    // new kind in the data rows needs an entry here.
    struct Row {
        int number;
        DecodeFn decode;
    };
    const Row rows[] = {{1, &AisDecode::DecodeClassAPosition}, {3, &AisDecode::DecodeClassAPosition},
                        {4, &AisDecode::DecodeBaseStation},    {5, &AisDecode::DecodeClassAStatic},
                        {9, &AisDecode::DecodeSARPosition},    {18, &AisDecode::DecodeClassBPosition},
                        {21, &AisDecode::DecodeAtoN},          {24, &AisDecode::DecodeClassBStatic}};
    const QList<int> values = Values(payload);
    DecodeFn decode = nullptr;
    for (const Row& row : rows)
        if (row.number == values.first())
            decode = row.decode;
    // Stops a row whose message number is not in the table before the call through a null member
    // pointer.
    QVERIFY(decode);

    AisDecode decoder;
    AisEncoder message;
    // Rebuilds the message from its six-bit values, since FirstBits expects an AisEncoder.
    for (int v : values)
        message.Unsigned(quint32(v), 6);
    VesselData data;
    // The shorter string is tried first, while the store is empty, so the count of 0 proves that
    // the refused message stored nothing.
    std::unique_ptr<QBitArray> shorter(FirstBits(decoder, message, minimum - 1));
    QVERIFY(!(decoder.*decode)(shorter.get(), &data, 'A', false));
    QCOMPARE(data.GetOtherVesselCount(), 0);
    std::unique_ptr<QBitArray> exact(FirstBits(decoder, message, minimum));
    QVERIFY((decoder.*decode)(exact.get(), &data, 'A', false));
    QCOMPARE(data.GetOtherVesselCount(), 1);

    // Another message number in the same bits is refused by this decoder.
    QBitArray other(*exact);
    // Bit 0 is the highest bit of the six-bit message number, so toggling it adds 32: 1 becomes 33
    // and 24 becomes 56. Length and contents stay valid.
    other.toggleBit(0);
    QVERIFY(!(decoder.*decode)(&other, &data, 'A', false));
    QVERIFY(!(decoder.*decode)(nullptr, &data, 'A', false));
    // The same bits were accepted above, so the missing store alone causes this refusal.
    QVERIFY(!(decoder.*decode)(exact.get(), nullptr, 'A', false));
}

void TestAisDecode::readsFields_data()
{
    QTest::addColumn<int>("bitCount");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<uint>("value");

    // The bit string 1010 1100 followed by zeros and a final 1.
    QTest::newRow("first bit") << 40 << 0 << 1 << true << 1u;
    QTest::newRow("first byte") << 40 << 0 << 8 << true << 0xACu;
    // Bits 4 to 11 are 1100 from the first byte and 0000 from the second, which gives 0xC0. The
    // first bit read is the most significant.
    QTest::newRow("across bytes") << 40 << 4 << 8 << true << 0xC0u;
    QTest::newRow("last bit") << 40 << 39 << 1 << true << 1u;
    // 8 + 32 = 40 just fits, and the final 1 lands in the lowest bit of the value.
    QTest::newRow("ends at the end") << 40 << 8 << 32 << true << 1u;
    QTest::newRow("32 bits") << 40 << 0 << 32 << true << 0xAC000000u;
    // 9 + 32 = 41 exceeds the 40 bits. A refused read gives 0, not the bits that were there.
    QTest::newRow("one past the end") << 40 << 9 << 32 << false << 0u;
    QTest::newRow("width 33") << 40 << 0 << 33 << false << 0u;
    QTest::newRow("width 0") << 40 << 0 << 0 << false << 0u;
    QTest::newRow("negative width") << 40 << 0 << -1 << false << 0u;
    QTest::newRow("negative start") << 40 << -1 << 4 << false << 0u;
    QTest::newRow("start past the end") << 40 << 41 << 1 << false << 0u;
    // INT_MAX + 32 does not fit in an int, so a bounds check that simply adds start and width
    // would overflow.
    QTest::newRow("huge start") << 40 << INT_MAX << 32 << false << 0u;
    QTest::newRow("empty string") << 0 << 0 << 1 << false << 0u;
}

void TestAisDecode::readsFields()
{
    QFETCH(int, bitCount);
    QFETCH(int, start);
    QFETCH(int, width);
    QBitArray bits(bitCount);
    // The empty string has no bit to set; its last index would be -1.
    if (bitCount > 0) {
        for (int i : {0, 2, 4, 5, bitCount - 1})
            bits.setBit(i);
    }
    AisDecode decoder;
    // A nonzero start value shows that a refused read resets the output to 0 instead of leaving it
    // alone.
    unsigned value = 12345;
    QTEST(decoder.GetIntField(&bits, start, width, value), "ok");
    QTEST(uint(value), "value");
    value = 12345;
    QVERIFY(!decoder.GetIntField(nullptr, 0, 1, value));
    QCOMPARE(value, 0u);
}

void TestAisDecode::readsText_data()
{
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");

    // 0 is '@', 1 'A', 31 '_', 32 ' ', 48 '0', 63 '?'.
    QTest::newRow("character set") << QList<int>{1, 31, 32, 48, 63} << 0 << 5 << true << "A_ 0?";
    QTest::newRow("trailing filler removed") << QList<int>{1, 2, 0, 0} << 0 << 4 << true << "AB";
    QTest::newRow("text ends at the first filler") << QList<int>{1, 0, 2} << 0 << 3 << true << "A";
    QTest::newRow("blanks after filler dropped") << QList<int>{1, 0, 32} << 0 << 3 << true << "A";
    QTest::newRow("blanks before filler kept") << QList<int>{1, 32, 0, 63} << 0 << 4 << true << "A ";
    // The read succeeds with an empty text, which differs from the refused reads below: they give
    // an empty text as well, but return false.
    QTest::newRow("only filler") << QList<int>{0, 0} << 0 << 2 << true << "";
    // A text is read only when all of it arrived.
    QTest::newRow("count larger than the string") << QList<int>{1, 2} << 0 << 20 << false << "";
    QTest::newRow("one character short") << QList<int>{1, 2, 3} << 0 << 4 << false << "";
    // From bit 3 on, the bits 000001 000010 000011 read as 001000 and 010000, that is 8 'H' and 16
    // 'P'. Text need not start on a six-bit boundary.
    QTest::newRow("whole characters from an odd start") << QList<int>{1, 2, 3} << 3 << 2 << true << "HP";
    // Two characters from bit 7 end at 7 + 12 = 19, one past the 18 bits present.
    QTest::newRow("last character one bit short") << QList<int>{1, 2, 3} << 7 << 2 << false << "";
    QTest::newRow("exactly to the end") << QList<int>{1, 2, 3} << 6 << 2 << true << "BC";
    QTest::newRow("no whole character") << QList<int>{1, 2} << 7 << 20 << false << "";
    QTest::newRow("start at the end") << QList<int>{1, 2} << 12 << 1 << false << "";
    QTest::newRow("start past the end") << QList<int>{1, 2} << 100 << 1 << false << "";
    QTest::newRow("negative start") << QList<int>{1, 2} << -6 << 2 << false << "";
    QTest::newRow("count 0") << QList<int>{1, 2} << 0 << 0 << false << "";
}

void TestAisDecode::readsText()
{
    QFETCH(QList<int>, values);
    QFETCH(int, start);
    QFETCH(int, count);
    AisDecode decoder;
    std::unique_ptr<QBitArray> bits(decoder.ConvertToBitArray(values));
    // The old content must be gone even after a refused read, for which the rows expect an empty
    // text.
    QString text = QStringLiteral("old");
    QTEST(decoder.GetStringField(bits.get(), start, count, text), "ok");
    QTEST(text, "text");
    QVERIFY(!decoder.GetStringField(nullptr, 0, 1, text));
}

// Longitude is a 28-bit and latitude a 27-bit two's complement field, so the same raw number can
// have a different sign in each.
void TestAisDecode::signExtendsPositions_data()
{
    QTest::addColumn<int>("raw");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("latitude");

    QTest::newRow("zero") << 0 << 0.0 << 0.0;
    QTest::newRow("positive") << 30000000 << 50.0 << 50.0;
    QTest::newRow("-1 as 28 bits") << 0x0FFFFFFF << -1 / 600000.0 << -1 / 600000.0;
    // Bit 27, the sign bit of a longitude, is clear, so the longitude is a large positive number,
    // about 223.7. In 27 bits all bits are set, which is -1. The helpers do not limit the range.
    QTest::newRow("-1 as 27 bits") << 0x07FFFFFF << 0x07FFFFFF / 600000.0 << -1 / 600000.0;
    QTest::newRow("-600000 as 28 bits") << (0x10000000 - 600000) << -1.0 << -1.0;
    QTest::newRow("-600000 as 27 bits") << (0x08000000 - 600000) << (0x08000000 - 600000) / 600000.0 << -1.0;
    // Only bit 27 is set: the lowest 28-bit number for the longitude, but outside the 27 bits of
    // the latitude, which is therefore 0.
    QTest::newRow("most negative") << 0x08000000 << -0x08000000 / 600000.0 << 0.0;
    // A raw value that already has its upper bits set must not be changed by the sign extension.
    QTest::newRow("already negative") << -600000 << -1.0 << -1.0;
}

void TestAisDecode::signExtendsPositions()
{
    QFETCH(int, raw);
    AisDecode decoder;
    QTEST(decoder.GetLongitude(raw), "longitude");
    QTEST(decoder.GetLatitude(raw), "latitude");
}

// Fixes the bit order the field readers rely on: values in list order, the highest of their six
// bits first.
void TestAisDecode::bitStringHoldsSixBitsPerValue()
{
    AisDecode decoder;
    // Only the low six bits of a value count.
    std::unique_ptr<QBitArray> bits(decoder.ConvertToBitArray({0x21, 0x0F, 64 + 3, -1}));
    // Four values make 24 bits: 0x21 is 100001, 0x0F is 001111, 67 keeps only 000011 and -1 gives
    // 111111.
    QCOMPARE(bits->size(), 24);
    QString text;
    for (int i = 0; i < bits->size(); ++i)
        text += bits->testBit(i) ? '1' : '0';
    QCOMPARE(text, QStringLiteral("100001001111000011111111"));
    std::unique_ptr<QBitArray> empty(decoder.ConvertToBitArray({}));
    // An empty list must give an array of size 0, not a null pointer.
    QVERIFY(empty);
    QCOMPARE(empty->size(), 0);
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestAisDecode)
#include "tst_aisdecode.moc"
