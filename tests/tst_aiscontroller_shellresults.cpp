/*
 * Drives an AisController against a fake unit and checks what the engine makes of shell replies:
 * signals, stored answers, reports of unexpected results, and requests left pending. Each test
 * case gets a fresh rig; the test sets the unit's reply or fault and attaches its spies, then
 * sends the request and waits on the rig or on a signal. Data functions hold the tables, where an
 * operation is stored as a callable so that one test body serves many commands. Replies and spies
 * have to be in place before the request goes out, because the unit answers as soon as the event
 * loop runs.
 */
#include <QtTest>

#include <functional>

#include "AisController.h"
#include "AisControllerTestAccess.h"
#include "EngineRig.h"

using Operation = std::function<void(AisController&)>;
// Lets the callable sit in a QVariant, which QTest::addColumn and QFETCH need for the op columns
// below.
Q_DECLARE_METATYPE(Operation)

namespace {
// A spy's argument against the expected one: enums by their number, reals
// within rounding.
bool sameArgument(const QVariant& got, const QVariant& want)
{
    // The rows give an enum argument as a plain number, such as 4 for GnssType, so the two
    // variants have different types. The spy's storage is therefore read directly as an int, which
    // holds as long as the enum is stored as an int.
    if (QMetaType::typeFlags(got.userType()) & QMetaType::IsEnumeration)
        return *static_cast<const int*>(got.constData()) == want.toInt();
    // The comparison is relative: 161975000 turned into 161.975 may differ in the last bits and
    // still match. An expected 0.0 would match nothing but an exact zero, so a new row with that
    // value leaves no room for rounding.
    if (got.userType() == QMetaType::Double)
        return qFuzzyCompare(got.toDouble(), want.toDouble());
    return got == want;
}

// Joins the arguments for a failure message. A type that has no conversion to QString shows up as
// an empty text, so this must not be used for the comparison itself.
QString describe(const QVariantList& arguments)
{
    QStringList texts;
    for (const QVariant& argument : arguments)
        texts << argument.toString();
    return texts.join(QLatin1String(", "));
}
}  // namespace

// The unit's replies, from the fake unit over the real link, turned into
// the engine's signals.
class TestAisControllerShellResults : public QObject
{
    Q_OBJECT

private:
    // Replaced for every data row, so replies, faults and pending requests set up by one row
    // cannot reach the next.
    std::unique_ptr<EngineRig> m_rig;

    // Valid between init() and cleanup() only, since the pointer is null outside them.
    AisController& engine() { return m_rig->engine(); }

private slots:
    void init()
    {
        // If opening the rig fails here, QtTest skips the test function for that row, so the tests
        // can rely on an open link.
        m_rig.reset(new EngineRig(FakeUnit::tarvel()));
        QVERIFY(m_rig->open());
    }

    // Runs after the test function has returned, so spies held on its stack are gone before the
    // engine they watch.
    void cleanup() { m_rig.reset(); }

    void replyBecomesItsSignal_data()
    {
        QTest::addColumn<Operation>("op");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("value");
        // The signature in Qt's normalised form, without the code digit that the SIGNAL macro
        // would add; the test puts that in front.
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<QVariantList>("arguments");

        using E = AisController;
        // Turns the literals into the exact column types, because QTest checks the type of each
        // value streamed into a row.
        auto row = [](const char* name, Operation op, const char* command, const char* value,
                      const char* signal, QVariantList arguments) {
            QTest::newRow(name) << op << QString::fromLatin1(command) << QString::fromLatin1(value)
                                << QByteArray(signal) << arguments;
        };
        // For commands whose reply carries no value: the engine is expected to emit Ack with the
        // command text itself, arguments included.
        auto ack = [&row](const char* name, Operation op, const char* command) {
            row(name, op, command, "", "Ack(QString)", {QString::fromLatin1(command)});
        };

        row("appver", [](E& e) { e.GetVersion(false); }, "appver", "040200.01.07.00", "Version(QString)", {"040200.01.07.00"});
        row("getwirelesspoweroff off", [](E& e) { e.GetMorventWiFiPowerState(false); }, "getwirelesspoweroff", "1", "morventPowerStateReceived(bool)", {true});
        row("getwirelesspoweroff on", [](E& e) { e.GetMorventWiFiPowerState(false); }, "getwirelesspoweroff", "0", "morventPowerStateReceived(bool)", {false});
        row("setwirelesspoweroff", [](E& e) { e.sendMorventWiFiPowerState(true); }, "setwirelesspoweroff 1", "1", "morventPowerStateSet(bool)", {true});
        row("vin", [](E& e) { e.GetVin(false); }, "vin", "12210", "Vin(int)", {12210});
        // An empty value still answers the request and is reported as 0; it is not treated as a
        // missing reply.
        row("vin empty", [](E& e) { e.GetVin(false); }, "vin", "", "Vin(int)", {0});
        // Empty and 2 both mean UNLOCKED, 1 means UNMOUNTED and 0 means LOCKED. Another number,
        // such as 3, still emits the signal but with an empty text, so a receiver has to cope with
        // that.
        row("getatstate empty", [](E& e) { e.GetAntiTamperState(false); }, "getatstate", "", "AntiTamperState(QString)", {"UNLOCKED"});
        row("getatstate 2", [](E& e) { e.GetAntiTamperState(false); }, "getatstate", "2", "AntiTamperState(QString)", {"UNLOCKED"});
        row("getatstate 1", [](E& e) { e.GetAntiTamperState(false); }, "getatstate", "1", "AntiTamperState(QString)", {"UNMOUNTED"});
        row("getatstate 0", [](E& e) { e.GetAntiTamperState(false); }, "getatstate", "0", "AntiTamperState(QString)", {"LOCKED"});
        row("getatstate 3", [](E& e) { e.GetAntiTamperState(false); }, "getatstate", "3", "AntiTamperState(QString)", {""});
        row("getvdrend", &E::sendGetVdrEndDate, "getvdrend", "20240131", "vdrRecevied_end(QString)", {"20240131"});
        row("getvdrstart", &E::sendGetVdrStartDate, "getvdrstart", "20230101", "vdrRecevied_start(QString)", {"20230101"});
        row("getaben", &E::sendGetOrbicastEnabled, "getaben", "1", "orbicastEnabledReceived(QString)", {"1"});
        row("getabvdo", &E::sendGetOrbicastVdoEnabled, "getabvdo", "0", "orbicastEnabledVDOReceived(QString)", {"0"});
        ack("setaben", [](E& e) { e.sendSetOrbicastEnabled("1"); }, "setaben 1");
        ack("setabvdo", [](E& e) { e.sendSetOrbicastVdoEnabled("0"); }, "setabvdo 0");
        row("nvgets vendor", &E::GetVendorID, "nvgets \"vendor\"", "NLQ", "VendorID(QString)", {"NLQ"});
        row("nvgeti nmea1baud", &E::GetNmea1Baud, "nvgeti \"nmea1baud\"", "38400", "Nmea1Baud(int)", {38400});
        ack("nmeabaud", [](E& e) { e.SetNmeaBauds(38400, 4800); }, "nmeabaud 38400,4800");
        row("getnm1rx4800", &E::GetNm1RX4800, "getnm1rx4800", "1", "Nm1RX4800(int)", {1});
        row("nvgeti nmea2baud", &E::GetNmea2Baud, "nvgeti \"nmea2baud\"", "4800", "Nmea2Baud(int)", {4800});
        // The value has to be read as signed here, unlike the MMSI limits and the GPS filter.
        row("nvgeti sbasmode", &E::GetSBASMode, "nvgeti \"sbasmode\"", "-1", "SBASMode(int)", {-1});
        ack("setsbasmode", [](E& e) { e.SetSBASMode(1); }, "setsbasmode 1");
        row("getmmsimin", &E::GetMmsiRangeMin, "getmmsimin", "200000000", "MmsiRangeMin(uint)", {200000000u});
        // 4294967295 is the largest 32-bit unsigned number. Reading it as a signed int would fail,
        // so this row guards the unsigned conversion.
        row("getmmsimax", &E::GetMmsiRangeMax, "getmmsimax", "4294967295", "MmsiRangeMax(uint)", {4294967295u});
        // The expected 4 is a plain int while the signal carries an enum, which is the case the
        // first branch of sameArgument() handles.
        row("getextgps", &E::GetGnssType, "getextgps", "4", "GnssType(AisController::GNSSType)", {4});
        row("getgnssmode", &E::GetGnssMode, "getgnssmode", "2", "GnssMode(int)", {2});
        ack("setgnssmode", [](E& e) { e.SetGnssMode(2); }, "setgnssmode 2");
        // The command goes out with an argument of its own, and the fake unit's reply is
        // registered under that whole text, not just the first word.
        row("getlrben", &E::getMessage27Enabled, "getlrben 0", "1", "Msg27Enabled(int)", {1});
        ack("setlrben", [](E& e) { e.SetMsg27Enabled(false); }, "setlrben 0");
        row("nvgeti destmmsi", &E::GetDestinationMMSI, "nvgeti \"destmmsi\"", "235012345", "DestinationMMSI(QString)", {"235012345"});
        ack("setdestmmsi", [](E& e) { e.SetDestinationMMSI("235012345"); }, "setdestmmsi 235012345");
        // The unit gives the frequency in hertz and the signal carries megahertz: 161975000 /
        // 1000000 = 161.975.
        row("nvgeti tx1freq", &E::GetFrequencyA, "nvgeti \"tx1freq\"", "161975000", "FrequencyA(double)", {161.975});
        // The echo is read as its first 24 characters, the escaped comma counting three.
        row("setaisfreq 1", [](E& e) { e.SetFrequencyA(161.975); }, "setaisfreq 1, 161975000", "", "Ack(QString)", {"setaisfreq 1, 16197500"});
        row("nvgeti tx2freq", &E::GetFrequencyB, "nvgeti \"tx2freq\"", "162025000", "FrequencyB(double)", {162.025});
        // Worked out for this echo: "setaisfreq 2" is 12 characters, the comma brings it to 15 and
        // the space to 16, which leaves room for 8 of the 9 digits. Hence the last 0 is missing
        // from the Ack, and the ack helper, which expects the whole command, cannot be used.
        row("setaisfreq 2", [](E& e) { e.SetFrequencyB(162.025); }, "setaisfreq 2, 162025000", "", "Ack(QString)", {"setaisfreq 2, 16202500"});
        row("nvgeti msg18tilow", &E::GetMsg18LowRate, "nvgeti \"msg18tilow\"", "180", "Msg18LowRate(int)", {180});
        ack("setaislowrate", [](E& e) { e.SetMsg18LowRate(180); }, "setaislowrate 180");
        // The unit holds the threshold in tenths, so 25 is reported as 2.5.
        row("nvgeti msg18thresh", &E::GetMsg18SOGThreshold, "nvgeti \"msg18thresh\"", "25", "Msg18SOGThreshold(double)", {2.5});
        // The other direction: 2.55 goes out as 25, so the second decimal is dropped and not
        // rounded up to 26.
        ack("setaissogthresh", [](E& e) { e.SetMsg18SOGThreshold(2.55); }, "setaissogthresh 25");
        row("nvgeti msg18tihigh", &E::GetMsg18HighRate, "nvgeti \"msg18tihigh\"", "30", "Msg18HighRate(int)", {30});
        ack("setaishighrate", [](E& e) { e.SetMsg18HighRate(30); }, "setaishighrate 30");
        row("getmsg24ti", &E::GetMsg24Rate, "getmsg24ti", "360", "Msg24Rate(int)", {360});
        // A reply that is no number gives 0 as an empty one does, so a receiver cannot tell either
        // from a real zero.
        row("getmsg24ti no number", &E::GetMsg24Rate, "getmsg24ti", "x", "Msg24Rate(int)", {0});
        ack("setmsg24ti", [](E& e) { e.SetMsg24Rate(360); }, "setmsg24ti 360");
        // The comma belongs to the text and must not split the value into two fields.
        row("getmsg25txt", &E::GetMsg25Text, "getmsg25txt", "IN HOLDER, OK", "Msg25Text(QString)", {"IN HOLDER, OK"});
        // This command is 18 characters, or 20 with the comma counted as three, so it stays under
        // the 24 that are read and the Ack carries it whole.
        ack("setmsg25txt", [](E& e) { e.SetMsg25Text("AB,C"); }, "setmsg25txt \"AB,C\"");
        row("getmsg14txt", &E::GetMsg14Text, "getmsg14txt", "SOS*", "Msg14Text(QString)", {"SOS*"});
        ack("setmsg14txt", [](E& e) { e.SetMsg14Text("SOS"); }, "setmsg14txt \"SOS\"");
        row("getholdidchk", &E::GetMsg25HoldCheck, "getholdidchk", "1", "Msg25Check(int)", {1});
        ack("setholdidchk", [](E& e) { e.SetMsg25HoldCheck(true); }, "setholdidchk 1");
        row("getmsg25dac", &E::GetMsg25DAC, "getmsg25dac", "235", "Msg25DAC(int)", {235});
        ack("setmsg25dac", [](E& e) { e.SetMsg25DAC(235); }, "setmsg25dac 235");
        row("getmsg25fi", &E::GetMsg25FI, "getmsg25fi", "10", "Msg25FI(int)", {10});
        ack("setmsg25fi", [](E& e) { e.SetMsg25FI(10); }, "setmsg25fi 10");
        row("nvgeti gpsfilt", &E::GetGPSFilter, "nvgeti \"gpsfilt\"", "4294967295", "GPSFilter(uint)", {4294967295u});
        ack("gpsfilt_nv", [](E& e) { e.SetGPSFilter(63); }, "gpsfilt_nv 63");
        row("get_leds", &E::GetLEDs, "get_leds", "5", "LEDs(uint)", {5u});
        // Also sent in tenths: 15 becomes 1.5.
        row("vswr", &E::GetVSWR, "vswr", "15", "VSWR(double)", {1.5});
        row("vok 1", &E::GetVoltsOk, "vok", "1", "VoltsOk(bool)", {true});
        // A 2 gives false, so the answer is not simply read as "anything but zero"; the stored
        // getwifien answer further down behaves differently.
        row("vok 2", &E::GetVoltsOk, "vok", "2", "VoltsOk(bool)", {false});
        row("bootver", &E::GetBootloaderVersion, "bootver", "01.02", "BootloaderVersion(QString)", {"01.02"});
        row("getserno", &E::GetPCASerno, "getserno", "PCA-0042", "PCASerialNumber(QString)", {"PCA-0042"});
        row("getpserno", &E::GetProductSerno, "getpserno", "SN123456", "ProductSerialNumber(QString)", {"SN123456"});
        row("unlock1", &E::AntiTamperUnlock1, "unlock1", "31415", "unlock1Response(QString)", {"31415"});
        row("unlock2", [](E& e) { e.AntiTamperUnlock2("27182"); }, "unlock2 27182", "1", "unlock2Response(QString)", {"1"});
    }

    void replyBecomesItsSignal()
    {
        QFETCH(Operation, op);
        QFETCH(QString, command);
        QFETCH(QString, value);
        QFETCH(QByteArray, signal);
        QFETCH(QVariantList, arguments);

        m_rig->unit().setShellReply(command, {value});
        // Qt marks a signal's signature with a leading 2, which the SIGNAL macro normally adds.
        // Adding it by hand lets the signal come from the table.
        QSignalSpy spy(&engine(), QByteArray("2" + signal).constData());
        // A misspelt signature gives an invalid spy that counts nothing; checking here separates a
        // mistake in the table from a signal that was not sent.
        QVERIFY(spy.isValid());
        QSignalSpy unexpected(&engine(), &AisController::UnexpectedResult);
        op(engine());
        // Once nothing is pending, the reply has been matched to its request, so the counts below
        // are final for this exchange.
        QVERIFY(m_rig->waitForNoPending());
        QCOMPARE(spy.count(), 1);
        const QVariantList got = spy.first();
        // Has to come before the loop, which indexes the expected list by the positions of the
        // received one.
        QCOMPARE(got.size(), arguments.size());
        for (int i = 0; i < got.size(); ++i)
            QVERIFY2(sameArgument(got.at(i), arguments.at(i)),
                     qPrintable(describe(got) + " != " + describe(arguments)));
        QCOMPARE(unexpected.count(), 0);
    }

    // Echoes of commands that other features send (item deletions, the
    // vendor code) and of commands whose reply carries nothing: each gives
    // its own signal, or none, and no other.
    void echoWithoutOperationGivesOnlyItsSignal_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("signal");   // empty: no signal at all
        QTest::addColumn<QString>("argument");

        // The unit answers 1, yet the expected argument is the command: for these echoes the value
        // is not passed on.
        auto ack = [](const char* command) {
            QTest::newRow(command) << QString::fromLatin1(command) << QString("1") << QByteArray("Ack(QString)")
                                   << QString::fromLatin1(command);
        };
        // An empty signature equals no signal's key, so the test then expects a count of 0 from
        // every spy.
        auto none = [](const char* command) {
            QTest::newRow(command) << QString::fromLatin1(command) << QString("1") << QByteArray() << QString();
        };
        for (const char* command :
             {"nvdeli \"mmsi\"", "nvsets \"vendor\" \"NLQ\"", "nvdels \"vendor\"", "nvdeli \"shiptype\"",
              "nvdeli \"nmea1baud\"", "nvdeli \"nmea2baud\"", "nvdeli \"destmmsi\"", "nvdeli \"tx1freq\"",
              "nvdeli \"tx2freq\"", "nvdeli \"msg18tilow\"", "nvdeli \"msg18thresh\"", "nvdeli \"msg18tihigh\"",
              "nvdeli \"msg24ti\"", "nvdels \"msg25txt\"", "nvdels \"msg14txt\"", "nvdeli \"holdidchk\"",
              "nvdeli \"msg25dac\"", "nvdeli \"msg25fi\"", "nvdels \"holdid\"", "nvdeli \"gpsfilt\""})
            ack(command);
        // The vendor read through nvgeti instead of nvgets is still expected to arrive as the same
        // VendorID signal.
        QTest::newRow("nvgeti vendor") << QString("nvgeti \"vendor\"") << QString("NLQ")
                                       << QByteArray("VendorID(QString)") << QString("NLQ");
        for (const char* command :
             {"reset", "resetvessel", "setatsecret \"x\"", "gpsfilt 63", "resetgpsfilt", "gpsoff", "deepsleep"})
            none(command);
    }

    void echoWithoutOperationGivesOnlyItsSignal()
    {
        QFETCH(QString, command);
        QFETCH(QString, value);
        QFETCH(QByteArray, signal);
        QFETCH(QString, argument);

        m_rig->unit().setShellReply(command, {value});
        // Keyed by signature so the expected signal can be picked out; held by pointer because a
        // QSignalSpy is a QObject and cannot be copied.
        QMap<QByteArray, QSignalSpy*> spies;
        const QMetaObject* meta = engine().metaObject();
        // Starting at methodOffset() leaves out inherited signals such as destroyed(). A signal
        // added to the engine later is watched without a change here.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            // Send and the reports that name the request itself come with every command.
            if (method.methodType() == QMetaMethod::Signal && method.name() != "Send"
                && !method.name().startsWith("Request"))
                spies.insert(method.methodSignature(),
                             new QSignalSpy(&engine(), QByteArray("2" + method.methodSignature()).constData()));
        }
        // Sends the text directly instead of through an engine method. ReturnNumber is used for
        // every row, even the vendor one whose answer is text, so the signal has to follow from
        // the echoed command.
        engine().SendTarvelCommand(AisController::AccessLevel3, AisController::ReturnNumber, command, false);
        QVERIFY(m_rig->waitForNoPending());
        for (auto it = spies.cbegin(); it != spies.cend(); ++it) {
            // The count must be exact: a second emission of the right signal fails just as a stray
            // one does.
            const int expected = it.key() == signal ? 1 : 0;
            QVERIFY2(it.value()->count() == expected, it.key().constData());
            if (expected)
                QCOMPARE(it.value()->first().first().toString(), argument);
        }
        qDeleteAll(spies);
    }

    void versionGivesItsVariant_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("variant");
        // The variant is characters five and six of the version: "040200" gives "00", "04020" has
        // just one of them left and gives "0", and "0402" gives an empty text.
        QTest::newRow("full") << "040200.01.07.00" << "00";
        QTest::newRow("five characters") << "04020" << "0";
        QTest::newRow("four characters") << "0402" << "";
    }

    void versionGivesItsVariant()
    {
        QFETCH(QString, version);
        QFETCH(QString, variant);
        m_rig->unit().setShellReply("appver", {version});
        QSignalSpy versions(&engine(), &AisController::Version);
        QSignalSpy variants(&engine(), &AisController::Variant);
        engine().GetVersion(false);
        QVERIFY(m_rig->waitForNoPending());
        QCOMPARE(versions.count(), 1);
        // The Variant signal is due even when the version is too short to contain one.
        QCOMPARE(variants.count(), 1);
        QCOMPARE(variants.first().first().toString(), variant);
        // The answer is also stored when the request is not silent, and in full, not just its
        // variant.
        QCOMPARE(AisControllerTestAccess::CollectedAnswer(engine(), "appver"), version);
    }

    // The detection's questions: their answers are stored, and a silent
    // request emits no signal.
    void answersAreStoredForTheDetection_data()
    {
        QTest::addColumn<Operation>("op");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("value");
        // Yes-or-no answers are stored as the texts TRUE and FALSE, others as a text of their own
        // such as a version or a state.
        QTest::addColumn<QString>("stored");

        using E = AisController;
        auto row = [](const char* name, Operation op, const char* command, const char* value, const char* stored) {
            QTest::newRow(name) << op << QString::fromLatin1(command) << QString::fromLatin1(value) << QString::fromLatin1(stored);
        };
        row("appver", [](E& e) { e.GetVersion(true); }, "appver", "140100.02", "140100.02");
        row("getwifien 1", [](E& e) { e.GetWiFiEnabled(true); }, "getwifien", "1", "TRUE");
        row("getwifien 0", [](E& e) { e.GetWiFiEnabled(true); }, "getwifien", "0", "FALSE");
        row("getwifien empty", [](E& e) { e.GetWiFiEnabled(true); }, "getwifien", "", "FALSE");
        // The value is compared as text: "0" and an empty value give FALSE, while "00" gives TRUE
        // although it is zero as a number.
        row("getwifien 00", [](E& e) { e.GetWiFiEnabled(true); }, "getwifien", "00", "TRUE");
        row("getisbeidouallowed", [](E& e) { e.GetIsBeiDouAllowed(true); }, "getisbeidouallowed", "1", "TRUE");
        row("getwirelesspcafitted", [](E& e) { e.GetMorventWirelessPcaFitted(true); }, "getwirelesspcafitted", "0", "FALSE");
        row("getwirelesspoweroff", [](E& e) { e.GetMorventWiFiPowerState(true); }, "getwirelesspoweroff", "1", "TRUE");
        // The limit itself does not count: 9000 is FALSE and 9001 is TRUE. Both rows are needed to
        // pin the comparison.
        row("vin 9000", [](E& e) { e.GetVin(true); }, "vin", "9000", "FALSE");
        row("vin 9001", [](E& e) { e.GetVin(true); }, "vin", "9001", "TRUE");
        row("vin empty", [](E& e) { e.GetVin(true); }, "vin", "", "FALSE");
        row("getatavail", [](E& e) { e.GetAntiTamperEnabled(true); }, "getatavail", "1", "TRUE");
        // Stores the same word that the signal would carry, not TRUE or FALSE.
        row("getatstate", [](E& e) { e.GetAntiTamperState(true); }, "getatstate", "0", "LOCKED");
        row("getvdren", [](E& e) { e.GetVdrEnabled(true); }, "getvdren", "1", "TRUE");
        row("getabavail", [](E& e) { e.GetOrbicastEnabled(true); }, "getabavail", "0", "FALSE");
    }

    void answersAreStoredForTheDetection()
    {
        QFETCH(Operation, op);
        QFETCH(QString, command);
        QFETCH(QString, value);
        QFETCH(QString, stored);

        m_rig->unit().setShellReply(command, {value});
        // Whatever the row, a silent request emits nothing but may store.
        QSignalSpy sends(&engine(), &AisController::Send);
        QList<QSignalSpy*> spies;
        const QMetaObject* meta = engine().metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            // Send and the reports that name the request itself come with every command.
            if (method.methodType() == QMetaMethod::Signal && method.name() != "Send"
                && !method.name().startsWith("Request"))
                spies << new QSignalSpy(&engine(), QByteArray("2" + method.methodSignature()).constData());
        }
        op(engine());
        QVERIFY(m_rig->waitForNoPending());
        for (QSignalSpy* spy : spies) {
            // Uses the spied signature as the message, so a failure names the signal that was
            // sent.
            QVERIFY2(spy->isEmpty(), spy->signal().constData());
            delete spy;
        }
        // The store is looked up by the command text, which works here because none of these
        // commands has arguments.
        QCOMPARE(AisControllerTestAccess::CollectedAnswer(engine(), command), stored);
    }

    // "getvdren" is also the beginning of "getvdrend", so matching commands by their beginning
    // could mistake this answer for an end date. The spy on vdrRecevied_end guards against that,
    // and the stored TRUE shows that the answer was still used.
    void getvdrenWithAValueEmitsNothing()
    {
        m_rig->unit().setShellReply("getvdren", {"1"});
        QSignalSpy ends(&engine(), &AisController::vdrRecevied_end);
        engine().GetVdrEnabled(false);
        QVERIFY(m_rig->waitForNoPending());
        QCOMPARE(ends.count(), 0);
        QCOMPARE(AisControllerTestAccess::CollectedAnswer(engine(), "getvdren"), QString("TRUE"));
    }

    void replyWithoutItemOnlyEndsItsRequest()
    {
        // The first copy closes the request without a signal of its own; the second finds no
        // request left and is reported. That report therefore proves the first one was handled.
        m_rig->unit().addFault(FakeUnit::Fault::DuplicateReply, "deepsleep");
        QSignalSpy unexpected(&engine(), &AisController::UnexpectedResult);
        QSignalSpy acks(&engine(), &AisController::Ack);
        engine().SetDeepSleep();
        QVERIFY(unexpected.wait(3000));
        QCOMPARE(unexpected.count(), 1);
        QCOMPARE(unexpected.first().first().toString(), QString("deepsleep"));
        QCOMPARE(acks.count(), 0);
        QCOMPARE(m_rig->pendingCount(), 0);
    }

    void duplicateReplyIsUnexpected()
    {
        m_rig->unit().addFault(FakeUnit::Fault::DuplicateReply, "vok");
        m_rig->unit().setShellReply("vok", {"1"});
        QSignalSpy volts(&engine(), &AisController::VoltsOk);
        QSignalSpy unexpected(&engine(), &AisController::UnexpectedResult);
        engine().GetVoltsOk();
        QVERIFY(unexpected.wait(3000));
        // The value is delivered once; the repeated reply must not emit the signal again.
        QCOMPARE(volts.count(), 1);
        QCOMPARE(unexpected.first().first().toString(), QString("vok"));
    }

    // A late or repeated answer to the password command must not carry the
    // password out in the clear, whatever characters the password has.
    void unexpectedReplyIsRedacted_data()
    {
        QTest::addColumn<QString>("password");
        // Taken from near the front of the password, because the echo is read as its first 24
        // characters and a later part might be missing even without any redaction.
        QTest::addColumn<QString>("part");  // a part of it that must not show
        QTest::newRow("letters and digits") << "Sea2Secret" << "Sea2";
        QTest::newRow("a star inside") << "AB*CDEFGHIJKLMNOPQRSTUVWXYZ01234" << "CDEF";
        QTest::newRow("a star first") << "*Sea2Secret~!$^" << "Sea2";
    }
    void unexpectedReplyIsRedacted()
    {
        QFETCH(QString, password);
        QFETCH(QString, part);
        m_rig->unit().addFault(FakeUnit::Fault::DuplicateReply, "setatsecret");
        QSignalSpy unexpected(&engine(), &AisController::UnexpectedResult);
        engine().AntiTamperSetPassword(password);
        QVERIFY(unexpected.wait(3000));
        const QString reported = unexpected.first().first().toString();
        // The command's name must remain, so that the report still says which reply was
        // unexpected; only the password is to be hidden.
        QVERIFY2(reported.startsWith("setatsecret"), qPrintable(reported));
        QVERIFY2(!reported.contains(part), qPrintable(reported));
    }

    void emptyValueGivesZero()
    {
        m_rig->unit().setShellReply("nvgeti \"msg18tilow\"", {"180"});
        // The fault takes precedence over the 180 set just before, so a result of 0 shows that the
        // value really arrived empty and was not the normal reply.
        m_rig->unit().addFault(FakeUnit::Fault::EmptyValue, "nvgeti \"msg18tilow\"");
        QSignalSpy rates(&engine(), &AisController::Msg18LowRate);
        engine().GetMsg18LowRate();
        QVERIFY(rates.wait(3000));
        QCOMPARE(rates.first().first().toInt(), 0);
    }

    // Replies that answer nothing: the request stays and later expires.
    void unansweredReplies_data()
    {
        // Carried as an int and cast back in the test, which spares declaring the enum as a
        // metatype.
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("unexpected");
        QTest::newRow("ignored (254)") << int(FakeUnit::Fault::Ignored) << 0 << 0;
        // The one refusal that is reported to the user, through Error, though the request stays
        // pending all the same.
        QTest::newRow("not executed (1)") << int(FakeUnit::Fault::NotExecuted) << 1 << 0;
        // The reply is well formed but matches no request, so it is reported as unexpected while
        // the real request goes on waiting.
        QTest::newRow("wrong sequence number") << int(FakeUnit::Fault::WrongSequence) << 0 << 1;
        // Dropped before it is matched to anything, hence neither signal.
        QTest::newRow("bad checksum") << int(FakeUnit::Fault::BadChecksum) << 0 << 0;
    }

    void unansweredReplies()
    {
        QFETCH(int, fault);
        QFETCH(int, errors);
        QFETCH(int, unexpected);
        // A wrong number far from any other request's.
        m_rig->unit().addFault(FakeUnit::Fault(fault), "vin", 100);
        QSignalSpy vins(&engine(), &AisController::Vin);
        QSignalSpy errorSpy(&engine(), &AisController::Error);
        QSignalSpy unexpectedSpy(&engine(), &AisController::UnexpectedResult);
        engine().GetVin(false);
        QVERIFY(m_rig->waitForCommand("vin"));
        // The unit has written its reply; let the link deliver it, then
        // prove with a good exchange that everything before was handled.
        QSignalSpy volts(&engine(), &AisController::VoltsOk);
        engine().GetVoltsOk();
        QVERIFY(volts.wait(3000));
        QCOMPARE(vins.count(), 0);
        QCOMPARE(errorSpy.count(), errors);
        if (errors)
            QCOMPARE(errorSpy.first().first().toString(), QString("The AIS could not execute the command"));
        QCOMPARE(unexpectedSpy.count(), unexpected);
        // The one left is the vin request, since the volts exchange has completed. This has to be
        // checked before vin expires, so no long waits belong above it.
        QCOMPARE(m_rig->pendingCount(), 1);
    }

    void noiseAndLongLinesDoNotStopTheReplies_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("noise") << int(FakeUnit::Fault::Noise);
        QTest::newRow("long line") << int(FakeUnit::Fault::LongLine);
    }

    void noiseAndLongLinesDoNotStopTheReplies()
    {
        QFETCH(int, fault);
        // Binary junk in front of each reply, on the same line.
        m_rig->unit().addFault({FakeUnit::Fault(fault), QString(), 0, -1,
                                QByteArray("\x01\x02\xfe\xff\x7f\x80noise\x1b\x90\xa5#%")});
        m_rig->unit().setShellReply("vin", {"12000"});
        QSignalSpy vins(&engine(), &AisController::Vin);
        // Three identical requests go out without waiting in between, so each reply has to find
        // its own request despite the junk before it.
        for (int i = 0; i < 3; ++i)
            engine().GetVin(false);
        // Polls while running the event loop, which the link needs in order to deliver the
        // replies.
        QTRY_COMPARE_WITH_TIMEOUT(vins.count(), 3, 3000);
        QCOMPARE(vins.last().first().toInt(), 12000);
    }

    void repliesOfOtherVendorsAreNotOurs_data()
    {
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("DXV") << "DXV" << true;
        // Lower case is accepted, so the vendor is compared without regard to case.
        QTest::newRow("dxv") << "dxv" << true;
        QTest::newRow("XYZ") << "XYZ" << false;
    }

    void repliesOfOtherVendorsAreNotOurs()
    {
        QFETCH(QString, vendor);
        QFETCH(bool, accepted);
        // Changed after init() has opened the rig, so the opening itself still ran with the
        // profile's usual vendor.
        m_rig->unit().profile().replyVendor = vendor;
        m_rig->unit().setShellReply("vok", {"1"});
        QSignalSpy volts(&engine(), &AisController::VoltsOk);
        engine().GetVoltsOk();
        // Has to come before the vendor is switched back below; otherwise the vok reply could go
        // out as DXV and be accepted.
        QVERIFY(m_rig->waitForCommand("vok"));
        if (accepted) {
            QVERIFY(volts.wait(3000));
        } else {
            // Leave time for the reply to arrive and be passed over.
            m_rig->unit().profile().replyVendor = "DXV";
            QSignalSpy vins(&engine(), &AisController::Vin);
            engine().GetVin(false);
            // The vin answer follows the vok reply on the same link, so its arrival shows that the
            // earlier one has already been read and passed over.
            QVERIFY(vins.wait(3000));
            QCOMPARE(volts.count(), 0);
            // A foreign reply does not close the request: vok is still pending, while vin has been
            // answered.
            QCOMPARE(m_rig->pendingCount(), 1);
        }
    }
};

// Needs an event loop but no window system, so the test also runs on a machine without a display.
// The moc include after it is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestAisControllerShellResults)
#include "tst_aiscontroller_shellresults.moc"
