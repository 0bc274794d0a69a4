/*
 * Checks the rules of ConfigurationTabRules as plain functions, feeding them values and comparing
 * what comes back, with no window involved. For a data-driven check Qt Test first calls the slot
 * ending in _data to fill a table, then runs the slot of the same name once for each row, which
 * reads its columns with QFETCH. Columns are found by name and type, so addColumn, the order of
 * values in a row and QFETCH have to be changed together. The test slots share no state, as the
 * class has no fields and each run builds its own inputs.
 */
#include <QtTest>

#include "AisValidator.h"
#include "ConfigurationTabRules.h"

using namespace ConfigurationTabRules;

// Lets the test table store a Confirmation in a QVariant, which is how addColumn and QFETCH carry
// values. The macro has to stand at global scope and before the first use of the type in a column.
Q_DECLARE_METATYPE(ConfigurationTabRules::Confirmation)

namespace {

// The unit-dependent controls of a layout, as the names of those shown and
// enabled, so that a table row reads as what the user sees.
QStringList describe(const Layout &layout)
{
    // The order of these checks is part of the expected results, because string lists are compared
    // element by element. A new control needs its place here matched in every row that shows it.
    // Shown and enabled are reported separately, so a control that is visible but greyed out
    // yields only its first name.
    QStringList seen;
    if (layout.gnssConfigShown)
        seen << "gnss";
    if (layout.nmea2Shown)
        seen << "nmea2";
    if (layout.nmea2Enabled)
        seen << "nmea2 enabled";
    if (layout.gbsShown)
        seen << "gbs";
    if (layout.nmeaInputShown)
        seen << "nmea input";
    if (layout.nmeaInputEnabled)
        seen << "nmea input enabled";
    if (layout.mmsiEnabled)
        seen << "mmsi enabled";
    return seen;
}

} // namespace

class TestConfigurationTabRules : public QObject
{
    Q_OBJECT

private slots:
    // Most rows differ from a neighbour in one input, so the change in the last column shows what
    // that input does. The values follow the order of the columns above them, ending with the
    // names that describe() should return.
    void layout_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("features");
        QTest::addColumn<bool>("gnssType4");
        QTest::addColumn<bool>("tarvelIIGnss");
        QTest::addColumn<bool>("nmeaInput");
        QTest::addColumn<int>("nmea1Rx4800");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QStringList>("seen");

        QTest::newRow("Tarvel, not ready") << 1 << 0 << false << false << false << 0 << false << false
                                           << QStringList{"nmea2", "gbs"};
        // Being ready adds the two enabled entries and leaves what is shown unchanged.
        QTest::newRow("Tarvel, ready") << 1 << 0 << false << false << false << 0 << true << false
                                       << QStringList{"nmea2", "nmea2 enabled", "gbs", "mmsi enabled"};
        // With nmea1Rx4800 at 1 the NMEA2 control stays visible but loses its enabled state, while
        // the MMSI can still be edited.
        QTest::newRow("Tarvel, NMEA1 received at 4800")
            << 1 << 0 << false << false << false << 1 << true << false
            << QStringList{"nmea2", "gbs", "mmsi enabled"};
        // A locked MMSI takes away only "mmsi enabled"; the unit is still ready, so NMEA2 remains
        // enabled.
        QTest::newRow("Tarvel, MMSI programmed") << 1 << 0 << false << false << false << 0 << true << true
                                                 << QStringList{"nmea2", "nmea2 enabled", "gbs"};
        // For kind 1 this flag swaps the whole set: the GNSS control appears, and both NMEA2 and
        // GBS go.
        QTest::newRow("Tarvel, GNSS type 4") << 1 << 0 << true << false << false << 0 << false << false
                                             << QStringList{"gnss"};
        // Feature bit 0x01 hides NMEA2 but keeps GBS. The kind 2 pair below shows the same effect
        // with the GNSS control present.
        QTest::newRow("Tarvel, network module") << 1 << 0x01 << false << false << false << 0 << false << false
                                                << QStringList{"gbs"};
        QTest::newRow("Tarvel II") << 2 << 0 << false << true << false << 0 << false << false
                                   << QStringList{"gnss", "nmea2", "gbs"};
        QTest::newRow("Tarvel II, network module") << 2 << 0x01 << false << true << false << 0 << false << false
                                                   << QStringList{"gnss", "gbs"};
        QTest::newRow("Olvane with NMEA input") << 5 << 0 << false << false << true << 0 << true << false
                                                << QStringList{"nmea2", "nmea2 enabled", "gbs", "nmea input",
                                                               "nmea input enabled", "mmsi enabled"};
        // Readiness governs the enabled state of the NMEA input as well, but not whether it is
        // shown.
        QTest::newRow("Olvane with NMEA input, not ready")
            << 5 << 0 << false << false << true << 0 << false << false
            << QStringList{"nmea2", "gbs", "nmea input"};
    }
    void layout()
    {
        QFETCH(int, kind);
        QFETCH(int, features);
        QFETCH(bool, gnssType4);
        QFETCH(bool, tarvelIIGnss);
        QFETCH(bool, nmeaInput);
        QFETCH(int, nmea1Rx4800);
        QFETCH(bool, ready);
        QFETCH(bool, locked);
        QFETCH(QStringList, seen);
        // Every input column is copied into the facts, so no row depends on a default value for
        // these fields.
        UnitFacts facts;
        facts.deviceKind = kind;
        facts.featureBits = features;
        facts.gnssType4 = gnssType4;
        facts.tarvelIIGnss = tarvelIIGnss;
        facts.hasNmeaInput = nmeaInput;
        facts.nmea1Rx4800 = nmea1Rx4800;
        facts.ready = ready;
        facts.mmsiLocked = locked;
        QCOMPARE(describe(LayoutFor(facts)), seen);
    }

    void familyOfKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<int>("family");
        // Where changes is false the family column is only a filler, since the test does not
        // compare it. Kinds 0 and 6 are the two that name no family.
        QTest::newRow("unknown") << 0 << false << 0;
        QTest::newRow("Tarvel") << 1 << true << int(Family::Tarvel);
        QTest::newRow("Tarvel II CS") << 2 << true << int(Family::Tarvel);
        QTest::newRow("Tarvel II SO") << 3 << true << int(Family::Tarvel);
        QTest::newRow("Vossik") << 4 << true << int(Family::Vossik);
        QTest::newRow("Olvane III") << 5 << true << int(Family::Olvane);
        QTest::newRow("log replay") << 6 << false << 0;
    }
    void familyOfKind()
    {
        QFETCH(int, kind);
        QFETCH(bool, changes);
        QFETCH(int, family);
        // FamilyOfKind reports success by its return value and hands the family back through this
        // argument, so it needs a starting value.
        Family found = Family::Tarvel;
        QCOMPARE(FamilyOfKind(kind, found), changes);
        // The comparison is made on int because the column holds int, which spares Family a
        // metatype declaration of its own.
        if (changes)
            QCOMPARE(int(found), family);
    }

    // An edited MMSI decides the result first: kind 1 with GNSS type 4 gives None, yet the same
    // unit with a new MMSI gives MmsiWarning. Without an edit, the GNSS flag lifts the warning for
    // kind 1 but not for kinds 3 and 4.
    void confirmation_data()
    {
        QTest::addColumn<bool>("mmsiEdited");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("gnssType4");
        QTest::addColumn<Confirmation>("expected");
        QTest::newRow("Tarvel") << false << 1 << false << Confirmation::FccWarning;
        QTest::newRow("Tarvel, GNSS type 4") << false << 1 << true << Confirmation::None;
        QTest::newRow("Tarvel, GNSS type 4, new MMSI") << true << 1 << true << Confirmation::MmsiWarning;
        QTest::newRow("Vossik, new MMSI") << true << 4 << false << Confirmation::MmsiWarning;
        // A flag left over from another unit never spares the warning.
        QTest::newRow("Vossik with a stale GNSS flag") << false << 4 << true << Confirmation::FccWarning;
        QTest::newRow("Tarvel II with a stale GNSS flag") << false << 3 << true << Confirmation::FccWarning;
        QTest::newRow("Olvane") << false << 5 << false << Confirmation::FccWarning;
    }
    void confirmation()
    {
        QFETCH(bool, mmsiEdited);
        QFETCH(int, kind);
        QFETCH(bool, gnssType4);
        QFETCH(Confirmation, expected);
        QCOMPARE(ConfirmationForWrite(mmsiEdited, kind, gnssType4), expected);
    }

    // The low four bits come from the checked boxes and the remaining bits from the current value.
    // For current 0x31 and checked 0x9, 0x30 is kept and 0x9 put in, giving 0x39.
    void gpsFilterMerge_data()
    {
        QTest::addColumn<quint32>("current");
        QTest::addColumn<quint32>("checked");
        QTest::addColumn<quint32>("merged");
        QTest::newRow("only the shown bits") << quint32(0x1) << quint32(0x9) << quint32(0x9);
        QTest::newRow("bits beyond the boxes kept") << quint32(0x31) << quint32(0x9) << quint32(0x39);
        // Clearing the boxes must not wipe the upper bits: 0xF0000003 loses only its low 3.
        QTest::newRow("every box cleared") << quint32(0xF0000003) << quint32(0) << quint32(0xF0000000);
        // Bit 0x10 of the checked value lies outside the boxes, so 0x1F adds just 0xF.
        QTest::newRow("checked bits beyond the boxes ignored") << quint32(0) << quint32(0x1F) << quint32(0xF);
    }
    void gpsFilterMerge()
    {
        QFETCH(quint32, current);
        QFETCH(quint32, checked);
        QFETCH(quint32, merged);
        QCOMPARE(MergeGpsFilter(current, checked), merged);
    }

    void unprogrammedMmsi_data()
    {
        QTest::addColumn<QString>("mmsi");
        QTest::addColumn<bool>("unprogrammed");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("0") << "0" << true;
        QTest::newRow("nine zeros") << "000000000" << true;
        QTest::newRow("a number") << "235000001" << false;
        // Eight zeros do not count as unprogrammed although their numeric value is zero, so the
        // text must not simply be converted to a number and tested.
        QTest::newRow("eight zeros") << "00000000" << false;
    }
    void unprogrammedMmsi()
    {
        QFETCH(QString, mmsi);
        QFETCH(bool, unprogrammed);
        QCOMPARE(IsUnprogrammedMmsi(mmsi), unprogrammed);
    }

    // A reported 0 stands for a missing rate: RS-232 then falls back to 4800 and NMEA to 38400,
    // while the NMEA input stays 0.
    void reportedBauds_data()
    {
        QTest::addColumn<int>("rs232");
        QTest::addColumn<int>("nmea");
        QTest::addColumn<int>("nmeaInput");
        QTest::addColumn<QList<int>>("taken");
        QTest::newRow("all three") << 9600 << 19200 << 4800 << QList<int>{9600, 19200, 4800};
        // The missing NMEA input also affects its neighbour: the reported NMEA rate of 19200 is
        // dropped for 38400, though the first row takes that same 19200.
        QTest::newRow("no NMEA input") << 9600 << 19200 << 0 << QList<int>{9600, 38400, 0};
        QTest::newRow("no RS-232") << 0 << 115200 << 9600 << QList<int>{4800, 115200, 9600};
        QTest::newRow("no NMEA") << 38400 << 0 << 9600 << QList<int>{38400, 38400, 9600};
    }
    void reportedBauds()
    {
        QFETCH(int, rs232);
        QFETCH(int, nmea);
        QFETCH(int, nmeaInput);
        QFETCH(QList<int>, taken);
        const OlvaneBauds bauds = OlvaneBaudsFromReport(rs232, nmea, nmeaInput);
        // The extra parentheses keep the commas inside the braces from being read as further macro
        // arguments.
        QCOMPARE((QList<int>{bauds.rs232, bauds.nmea, bauds.nmeaInput}), taken);
    }

    // A report of 0 gives a different default on each port, 38400 on the first and 4800 on the
    // second; other rates pass through unchanged.
    void tarvelBauds()
    {
        QCOMPARE(Nmea1BaudFromReport(0), 38400);
        QCOMPARE(Nmea1BaudFromReport(9600), 9600);
        QCOMPARE(Nmea2BaudFromReport(0), 4800);
        QCOMPARE(Nmea2BaudFromReport(115200), 115200);
    }

    void gnssModes_data()
    {
        QTest::addColumn<int>("features");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("BeiDou allowed") << 0x20 << QStringList{"GPS, GLONASS & Galileo", "GPS, Galileo & BeiDou"}
                                        << QList<int>{10, 11};
        // 0x1F sets all five bits below 0x20, which shows that only the 0x20 bit brings in the
        // BeiDou list.
        QTest::newRow("no BeiDou") << 0x1F << QStringList{"GLONASS only", "GLONASS and GPS", "GPS only"}
                                   << QList<int>{1, 3, 0};
    }
    void gnssModes()
    {
        QFETCH(int, features);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, codes);
        QStringList foundTexts;
        QList<int> foundCodes;
        // Texts and codes are gathered in one pass, so equal positions in the two lists belong to
        // the same entry. Order counts too: code 0 comes last in the list without BeiDou.
        for (const GnssModeEntry &entry : GnssModes(features)) {
            foundTexts << QString::fromLatin1(entry.text);
            foundCodes << entry.code;
        }
        QCOMPARE(foundTexts, texts);
        QCOMPARE(foundCodes, codes);
    }

    // Messages come in a fixed order of type, MMSI, name, as the last row shows. Vessel types -1
    // and 0 both count as unspecified.
    void failedChecks_data()
    {
        QTest::addColumn<int>("vesselType");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("acceptable");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("messages");
        const QString type = "Vessel Type must be specified";
        const QString mmsi = "MMSI must be within valid range";
        const QString name = "Ship's Name can not be blank";
        QTest::newRow("all good") << 37 << false << true << "SEA WITCH" << QStringList{};
        QTest::newRow("type not specified") << -1 << false << true << "SEA WITCH" << QStringList{type};
        QTest::newRow("type 0") << 0 << false << true << "SEA WITCH" << QStringList{type};
        QTest::newRow("MMSI out of range") << 37 << false << false << "SEA WITCH" << QStringList{mmsi};
        // A locked MMSI is not reported even when out of range; the same inputs unlocked give the
        // MMSI message in the row above.
        QTest::newRow("programmed MMSI out of range") << 37 << true << false << "SEA WITCH" << QStringList{};
        QTest::newRow("no name") << 37 << false << true << "" << QStringList{name};
        QTest::newRow("everything, name last") << 0 << false << false << "" << QStringList{type, mmsi, name};
    }
    void failedChecks()
    {
        QFETCH(int, vesselType);
        QFETCH(bool, locked);
        QFETCH(bool, acceptable);
        QFETCH(QString, name);
        QFETCH(QStringList, messages);
        QCOMPARE(FailedChecks(vesselType, locked, acceptable, name), messages);
    }

    // Names are written in upper case, with digits and spaces kept. An empty call sign is written
    // as "@" instead of as an empty text.
    void writtenTexts()
    {
        AisValidator name(20, nullptr);
        QCOMPARE(TextAsWritten(name, "abc"), QString("ABC"));
        QCOMPARE(TextAsWritten(name, "Sea Witch 2"), QString("SEA WITCH 2"));
        QCOMPARE(TextAsWritten(name, "SEA WITCH"), QString("SEA WITCH"));
        QCOMPARE(WrittenCallSign(""), QString("@"));
        QCOMPARE(WrittenCallSign("MXYZ7"), QString("MXYZ7"));
    }
};

// Builds a main() around QCoreApplication, so the tests run without a display. The moc output is
// included afterwards because a Q_OBJECT class defined in a .cpp file needs its generated code
// compiled in the same unit.
QTEST_GUILESS_MAIN(TestConfigurationTabRules)
#include "tst_configurationtabrules.moc"
