// Checks the AIS decoder against an independent decoder, gpsdecode of the
// gpsd client tools: the same sentences, made here by AisEncoder, go through
// both, and every field that ours decodes is compared in our units.
//
// Ours decodes only MMSI, position, speed, course, name and call sign. The
// reference also reports heading, navigational status, ship type, dimensions,
// destination and more; ours does not decode those, so they are not compared.
//
// Where ours differs from the reference on purpose, the row says so and both
// values are checked:
// - names and call signs: both cut the text at its first '@'; ours keeps
//   trailing blanks, which the reference strips;
// - special speeds: ours takes 1022 ("102.2 knots or more") as 102.2 knots
//   and 1023 (not available) as 102.3 knots (message 9: 1022 and 1023
//   knots) where the reference gives a word instead of a number;
// - not-available positions: a latitude of 91 or a longitude of 181 is no
//   position in ours where the reference reports 91 and 181; course 3600
//   is 360.0 in both;
// - message 9 speed is in whole knots in both (no difference, checked);
// - base stations and SAR aircraft get the names "Base Station" and "SAR"
//   from ours; the reference has no name for them;
// - own reports (VDO) never move the own position in ours, which comes from
//   the GNSS fix; the reference reports the position of the message;
// - message 19 is decoded by the reference and deliberately ignored by ours.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include "AisDecode.h"
#include "AisEncoder.h"
#include "VesselData.h"

namespace {

const int rawPerDegree = 600000;  // positions are in 1/10000 minute

int Degrees(double degrees)
{
    return int(qRound64(degrees * rawPerDegree));
}

// Our decoding of a stream of sentences, with the fragment assembly of the
// receive path: fragment 1 starts a message, the last one completes it.
struct OurResult {
    int decoded = 0;   // messages for which Decode returned true
    int complete = 0;  // messages completed
};

OurResult DecodeSentences(const QStringList& sentences, VesselData& data)
{
    AisDecode decoder;
    OurResult result;
    QString buffers[10];
    for (const QString& sentence : sentences) {
        const QStringList fields = sentence.mid(1, sentence.indexOf('*') - 1).split(',');
        const int count = fields.value(1).toInt();
        const int number = fields.value(2).toInt();
        const int id = fields.value(3).toInt();
        const QString channel = fields.value(4);
        const QString payload = fields.value(5);
        if (number == 1)
            buffers[id] = payload;
        else
            buffers[id] += payload;
        if (number != count)
            continue;
        QList<int> values;
        for (QChar c : buffers[id])
            values.append(AisEncoder::Unarmour(c));
        ++result.complete;
        const bool own = fields.value(0).endsWith(QLatin1String("VDO"));
        if (decoder.Decode(values, &data, channel.isEmpty() ? char(0) : channel.at(0).toLatin1(), own))
            ++result.decoded;
    }
    return result;
}

QList<QJsonObject> RunReference(const QString& program, const QStringList& sentences, bool unscaled)
{
    QProcess process;
    QStringList arguments{QStringLiteral("-j"), QStringLiteral("-s")};  // -s: each part of 24 alone
    if (unscaled)
        arguments << QStringLiteral("-u");
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return {};
    process.write((sentences.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    process.closeWriteChannel();
    process.waitForFinished(30000);
    QList<QJsonObject> reports;
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray& line : lines) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.value(QStringLiteral("class")).toString() == QLatin1String("AIS"))
            reports.append(object);
    }
    return reports;
}

// The station type that a position report sets.
int StationType(int messageNumber)
{
    struct Row {
        int number;
        int type;
    };
    const Row rows[] = {{1, 1}, {2, 1}, {3, 1}, {18, 2}, {4, 3}, {9, 4}, {21, 5}};
    for (const Row& row : rows)
        if (row.number == messageNumber)
            return row.type;
    return -1;
}

// How the reference shows one of our texts: cut at the first '@', trailing
// blanks removed.
QString ReferenceForm(QString text)
{
    const int at = text.indexOf('@');
    if (at >= 0)
        text.truncate(at);
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

}  // namespace

class TestAisDecodeReference : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void agreesWithReference_data();
    void agreesWithReference();
    void shortMessagesRejectedByBoth_data();
    void shortMessagesRejectedByBoth();

private:
    void CompareName(const QString& ours, const QString& expected, const QJsonObject& reference,
                     const QString& key);

    QString program;
};

void TestAisDecodeReference::initTestCase()
{
    program = QStandardPaths::findExecutable(QStringLiteral("gpsdecode"));
    if (program.isEmpty())
        QSKIP("gpsdecode (Debian package gpsd-clients) is not installed: scripts/install-deps installs it; "
              "without it the decoder cannot be checked against an independent one.");
}

// sentences: what the unit would send; name / callSign: what ours must store
// (the expected text of ours, empty when the message carries none).
void TestAisDecodeReference::agreesWithReference_data()
{
    QTest::addColumn<QStringList>("sentences");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("callSign");

    const QString vdm = QStringLiteral("AIVDM");
    const QString vdo = QStringLiteral("AIVDO");
    const QString none;
    auto row = [](const char* title, const QStringList& sentences, const QString& name,
                  const QString& callSign) { QTest::newRow(title) << sentences << name << callSign; };

    row("1 north-east",
        AisEncoder::ClassAPosition(1, 235012345, 123, Degrees(2.5), Degrees(50.0), 3599).Sentences(vdm, 'B'),
        none, none);
    row("1 south-west, seven-digit MMSI",
        AisEncoder::ClassAPosition(1, 1234567, 5, Degrees(-73.987654), Degrees(-40.123456), 1).Sentences(vdm),
        none, none);
    row("1 largest nine-digit MMSI, speed 102.2 or more (a word in the reference)",
        AisEncoder::ClassAPosition(1, 999999999, 1022, Degrees(179.9999), Degrees(-89.9999), 3599)
            .Sentences(vdm),
        none, none);
    row("1 corners of the range",
        AisEncoder::ClassAPosition(1, 211000001, 0, Degrees(-180), Degrees(90), 0).Sentences(vdm, 'B'), none,
        none);
    row("2",
        AisEncoder::ClassAPosition(2, 366053209, 200, Degrees(-122.341618), Degrees(37.802118), 2193)
            .Sentences(vdm),
        none, none);
    row("3",
        AisEncoder::ClassAPosition(3, 538003913, 87, Degrees(103.8), Degrees(1.25), 451, 44, 5)
            .Sentences(vdm, 'B'),
        none, none);
    row("1 not available (differs: speed, position)",
        AisEncoder::ClassAPosition(1, 235000001, 1023, Degrees(181), Degrees(91), 3600).Sentences(vdm), none,
        none);
    row("1 own (VDO)",
        AisEncoder::ClassAPosition(1, 235099999, 64, Degrees(-5.5), Degrees(-33.25), 2700).Sentences(vdo),
        none, none);
    row("4 base station", AisEncoder::BaseStation(2320001, Degrees(-0.3), Degrees(-51.0)).Sentences(vdm),
        "Base Station", none);
    row("5 two fragments, full-length name",
        AisEncoder::ClassAStatic(235012345, "GBTT123", "TWENTY CHARS LONG NM", 70, "ROTTERDAM")
            .Sentences(vdm, 'A', 3),
        "TWENTY CHARS LONG NM", "GBTT123");
    row("5 seven-digit MMSI, name with filler",
        AisEncoder::ClassAStatic(2470001, "G7", "SHORT").Sentences(vdm, 'B', 7), "SHORT", "G7");
    row("5 trailing blanks (kept by ours only)",
        AisEncoder::ClassAStatic(235012345, "G1  ", "BLANK NAME  ").Sentences(vdm, 'A', 1), "BLANK NAME  ",
        "G1  ");
    row("5 own (VDO)", AisEncoder::ClassAStatic(235099999, "MOWN1", "OWN SHIP NAME").Sentences(vdo, 'A', 2),
        "OWN SHIP NAME", "MOWN1");
    row("9 SAR, whole knots",
        AisEncoder::SarPosition(111232511, 300, 120, Degrees(-4.25), Degrees(-48.5), 900).Sentences(vdm),
        "SAR", none);
    row("9 not available speed (a word in the reference)",
        AisEncoder::SarPosition(111232512, 4095, 1023, Degrees(10), Degrees(20), 0).Sentences(vdm, 'B'),
        "SAR", none);
    row("18 class B",
        AisEncoder::ClassBPosition(338123456, 55, Degrees(-12.333333), Degrees(-3.333333), 1800)
            .Sentences(vdm, 'B'),
        none, none);
    row("18 class B north-east",
        AisEncoder::ClassBPosition(244123456, 1, Degrees(4.9), Degrees(52.37), 3599).Sentences(vdm), none,
        none);
    row("18 own (VDO)",
        AisEncoder::ClassBPosition(338099999, 23, Degrees(7), Degrees(8), 123).Sentences(vdo, 'B'), none,
        none);
    row("19 decoded by the reference only",
        AisEncoder::ClassBExtendedPosition(338123457, 55, Degrees(-1), Degrees(-2), 1800, "EXTENDED")
            .Sentences(vdm),
        none, none);
    row("21 aid to navigation",
        AisEncoder::AidToNavigation(992351234, 14, "NORTH PIER", Degrees(0.1), Degrees(-0.1)).Sentences(vdm),
        "NORTH PIER", none);
    row("21 text after filler dropped",
        AisEncoder::AidToNavigation(992351235, 1, "BUOY@@7", Degrees(-70.5), Degrees(41.5))
            .Sentences(vdm, 'B'),
        "BUOY", none);
    row("24 part A", AisEncoder::StaticPartA(338123456, "SMALL BOAT").Sentences(vdm), "SMALL BOAT", none);
    row("24 part A, full-length name",
        AisEncoder::StaticPartA(3381234, "TWENTY CHARACTERS OK").Sentences(vdm, 'B'), "TWENTY CHARACTERS OK",
        none);
    row("24 part B", AisEncoder::StaticPartB(338123456, 37, "WDX1234").Sentences(vdm), none, "WDX1234");
    row("24 part B, short call sign", AisEncoder::StaticPartB(338123458, 36, "AB12").Sentences(vdm, 'B'),
        none, "AB12");
    row("24 part A own (VDO)", AisEncoder::StaticPartA(338099999, "OWN B").Sentences(vdo), "OWN B", none);
    row("24 part B own (VDO)", AisEncoder::StaticPartB(338099999, 37, "OWNB1").Sentences(vdo), none, "OWNB1");
}

void TestAisDecodeReference::CompareName(const QString& ours, const QString& expected,
                                         const QJsonObject& reference, const QString& key)
{
    QCOMPARE(ours, expected);
    QVERIFY2(reference.contains(key), qPrintable(key));
    QCOMPARE(ReferenceForm(ours), reference.value(key).toString());
}

void TestAisDecodeReference::agreesWithReference()
{
    QFETCH(QStringList, sentences);
    QFETCH(QString, name);
    QFETCH(QString, callSign);

    const QList<QJsonObject> scaledReports = RunReference(program, sentences, false);
    const QList<QJsonObject> rawReports = RunReference(program, sentences, true);
    QCOMPARE(scaledReports.size(), 1);
    QCOMPARE(rawReports.size(), 1);
    const QJsonObject scaled = scaledReports.first();
    const QJsonObject raw = rawReports.first();
    const int type = raw.value(QStringLiteral("type")).toInt();

    VesselData data;
    data.SetOwnVesselPosition(1.5, 2.5);  // as the GNSS fix set it
    const OurResult ours = DecodeSentences(sentences, data);
    QCOMPARE(ours.complete, 1);

    if (type == 19) {
        // The reference decodes the extended class B report; ours ignores it.
        QVERIFY(scaled.contains(QStringLiteral("shipname")));
        QCOMPARE(ours.decoded, 0);
        QCOMPARE(data.GetOtherVesselCount(), 0);
        QCOMPARE(data.GetOwnVessel().mmsi, QString());
        return;
    }
    QCOMPARE(ours.decoded, 1);

    const bool own = sentences.first().startsWith(QLatin1String("!AIVDO")) && type != 4 && type != 9
                     && type != 21;
    const VesselData::Vessel vessel = own ? data.GetOwnVessel() : data.GetOtherVessel(0);
    QCOMPARE(data.GetOtherVesselCount(), own ? 0 : 1);
    const qint64 mmsi = raw.value(QStringLiteral("mmsi")).toVariant().toLongLong();
    const bool staticOnly = type == 5 || type == 24;
    if (!(own && staticOnly)) {  // own static data names the own vessel without its MMSI
        QCOMPARE(vessel.mmsi.size(), qMax(9, int(QString::number(mmsi).size())));
        QCOMPARE(vessel.mmsi.toLongLong(), mmsi);
    }

    if (own) {
        // Still the position of the fix; the reference reports the message's.
        QVERIFY(vessel.position);
        QCOMPARE(vessel.position->Latitude(), 1.5);
        QCOMPARE(vessel.position->Longitude(), 2.5);
    } else if (!staticOnly) {
        const int rawLat = raw.value(QStringLiteral("lat")).toInt();
        const int rawLon = raw.value(QStringLiteral("lon")).toInt();
        const double refLat = scaled.value(QStringLiteral("lat")).toDouble();
        const double refLon = scaled.value(QStringLiteral("lon")).toDouble();
        // Not available (91 / 181 degrees): no position in ours.
        const bool inRange = qAbs(rawLat) <= 90 * rawPerDegree && qAbs(rawLon) <= 180 * rawPerDegree;
        QCOMPARE(bool(vessel.position), inRange);
        if (inRange) {
            QVERIFY(qAbs(vessel.position->Latitude() - refLat) < 1e-6);
            QVERIFY(qAbs(vessel.position->Longitude() - refLon) < 1e-6);
            QCOMPARE(vessel.position->Latitude(), rawLat / 10000.0 / 60.0);
            QCOMPARE(vessel.position->Longitude(), rawLon / 10000.0 / 60.0);
        } else {
            QVERIFY(refLat == 91.0 || refLon == 181.0);
        }
    } else {
        QVERIFY(!vessel.position);
    }

    const bool hasMotion = type <= 3 || type == 9 || type == 18;
    if (hasMotion) {
        const int rawSpeed = raw.value(QStringLiteral("speed")).toInt();
        const double knotsPerUnit = type == 9 ? 1.0 : 0.1;
        QCOMPARE(vessel.sog, type == 9 ? double(rawSpeed) : rawSpeed / 10.0);
        if (rawSpeed >= 1022)  // reference: a word ("fast", "nan") instead of a number
            QVERIFY(!scaled.value(QStringLiteral("speed")).isDouble());
        else
            QVERIFY(qAbs(vessel.sog - scaled.value(QStringLiteral("speed")).toDouble()) < knotsPerUnit / 2);
        QVERIFY(qAbs(vessel.cog - scaled.value(QStringLiteral("course")).toDouble()) < 1e-9);
        QCOMPARE(vessel.cog, raw.value(QStringLiteral("course")).toInt() / 10.0);
    } else {
        QCOMPARE(vessel.sog, 0.0);
        QCOMPARE(vessel.cog, 0.0);
    }

    // The position reports keep the channel of the sentence; static data none.
    const QStringList fields = sentences.first().split(',');
    const char channel = fields.value(4).isEmpty() ? char(0) : fields.value(4).at(0).toLatin1();
    QCOMPARE(vessel.channel, staticOnly ? char(0) : channel);
    QCOMPARE(int(vessel.type), staticOnly ? 0 : StationType(type));

    const QString key = type == 21 ? QStringLiteral("name") : QStringLiteral("shipname");
    if (type == 4 || type == 9) {
        QCOMPARE(vessel.name, name);  // ours only: the reference names neither
        QVERIFY(!scaled.contains(QStringLiteral("name")) && !scaled.contains(QStringLiteral("shipname")));
    } else if (!name.isEmpty()) {
        CompareName(vessel.name, name, scaled, key);
        if (QTest::currentTestFailed())
            return;
    } else {
        QCOMPARE(vessel.name, QString());
    }
    if (!callSign.isEmpty())
        CompareName(vessel.callSign, callSign, scaled, QStringLiteral("callsign"));
    else
        QCOMPARE(vessel.callSign, QString());
}

// Messages one character too short for their kind: neither decoder reports
// anything.
void TestAisDecodeReference::shortMessagesRejectedByBoth_data()
{
    QTest::addColumn<QStringList>("sentences");
    auto cut = [](const AisEncoder& message, int characters) {
        AisEncoder shorter;
        const QList<int> values = message.SixBitValues().mid(0, characters);
        for (int v : values)
            shorter.Unsigned(quint32(v), 6);
        return shorter.Sentences(QStringLiteral("AIVDM"), 'A', 4);
    };
    QTest::newRow("1") << cut(AisEncoder::ClassAPosition(1, 235012345, 1, 0, 0, 0), 27);
    QTest::newRow("4") << cut(AisEncoder::BaseStation(2320001, 0, 0), 27);
    QTest::newRow("9") << cut(AisEncoder::SarPosition(111232511, 1, 1, 0, 0, 0), 27);
    QTest::newRow("18") << cut(AisEncoder::ClassBPosition(338123456, 1, 0, 0, 0), 27);
    QTest::newRow("24 part B") << cut(AisEncoder::StaticPartB(338123456, 37, "C"), 27);
}

void TestAisDecodeReference::shortMessagesRejectedByBoth()
{
    QFETCH(QStringList, sentences);
    QCOMPARE(RunReference(program, sentences, false).size(), 0);
    VesselData data;
    const OurResult ours = DecodeSentences(sentences, data);
    QCOMPARE(ours.complete, 1);
    QCOMPARE(ours.decoded, 0);
    QCOMPARE(data.GetOtherVesselCount(), 0);
}

QTEST_GUILESS_MAIN(TestAisDecodeReference)
#include "tst_aisdecode_reference.moc"
