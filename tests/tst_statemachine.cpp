#include <QtTest>

#include <algorithm>
#include <functional>

#include "DetectionRig.h"
#include "FakeNetworkModule.h"
#include "Quaymark2Application.h"
#include "StateMachineRig.h"

using UnitMaker = std::function<std::unique_ptr<FakeUnit>()>;
using Step = std::function<void(StateMachineRig&)>;
Q_DECLARE_METATYPE(UnitMaker)
Q_DECLARE_METATYPE(Step)

namespace {

// Request lists are compared whole and in order. The later ones are built from the earlier, so
// they must stay in this sequence: constants in one file are initialised from top to bottom.
const QStringList kCommonRead{"appver", "$U0AIQ,SSD", "$U0AIQ,SMM", "$U0AIQ,VSD"};
const QStringList kTarvelRead = kCommonRead
    + QStringList{"nvgeti \"nmea1baud\"", "nvgeti \"nmea2baud\"", "getnm1rx4800", "nvgeti \"gpsfilt\"",
                  "getmmsimin", "getmmsimax", "getextgps", "getgnssmode"};
const QStringList kCommonWrite{"$U0SSD", "$U0AIQ,SSD", "$U0VSD", "$U0AIQ,VSD"};
const QStringList kTarvelWrite = kCommonWrite + QStringList{"nmeabaud", "gpsfilt_nv", "setgnssmode"};
const QStringList kModuleRead{"$$$", "get w", "get i", "get a", "exit"};
QStringList moduleWrite(bool join)
{
    QStringList steps{"$$$", "set wlan join", "set apmode ssid", "set apmode passphrase", "set ip dhcp",
                      "set wlan channel", "set wlan ssid", "set wlan pass", "set ip address", "set ip netmask",
                      "set ip gateway", "set ip protocol", "set ip localport"};
    // Only a module that joins another network gets this step, and it comes before "save" and
    // "reboot", which end both variants.
    if (join)
        steps << "join";
    return steps << "save" << "reboot";
}

const char kReady[] = "Ready";
const char kSaved[] = "Configuration saved to the AIS";
const char kExceptWiFi[] = " EXCEPT WiFi (not accessed)";

std::unique_ptr<FakeUnit> tarvelWith(const QList<QPair<QString, QString>>& answers)
{
    auto unit = FakeUnit::tarvel();
    // Replaces the shell's answers to single commands, so a row states just what sets its unit
    // apart from a plain Tarvel.
    for (const auto& answer : answers)
        unit->setShellReply(answer.first, {answer.second});
    return unit;
}

std::unique_ptr<FakeUnit> withModule(const QString& join)
{
    auto unit = tarvelWith({{"getwifien", "1"}});
    FakeNetworkModule::Settings module;
    module.join = join;
    // Changes the unit's profile in place, so it has to happen before the unit is handed to the
    // rig.
    FakeNetworkModule::addTo(unit->profile(), module);
    return unit;
}

// A module that never answers; the unit itself goes on talking, so the
// module's exit is seen.
std::unique_ptr<FakeUnit> withSilentModule()
{
    auto unit = tarvelWith({{"getwifien", "1"}});
    unit->profile().lines.prepend(
        {FakeUnitProfile::Match::Exact, "exit", {FakeNetworkModule::unitSentence()}, QString(), QString()});
    return unit;
}

std::unique_ptr<FakeUnit> withWirelessBoard()
{
    auto unit = tarvelWith({{"getwirelesspcafitted", "1"}, {"getwirelesspoweroff", "0"}});
    for (const auto& p : QList<QPair<int, QString>>{{4, "WB-0042"}, {1, "2.31"}, {2, "1.02"}, {3, "4.41"}, {9, "0"}, {10, "0"}})
        DetectionRig::answerEpv(*unit, p.first, p.second);
    return unit;
}

std::unique_ptr<FakeUnit> olvaneWithVersion(const QString& version)
{
    auto unit = FakeUnit::olvaneIII();
    // Only the replies to the software query change. The tests use this to pick the variant, as
    // the version is the only difference between the two Olvane units.
    for (auto& row : unit->profile().lines) {
        if (row.pattern == "$DUAIQ,SWF")
            row.replies = QStringList{"$PEHX,SWF," + version};
    }
    return unit;
}

// Each module entry of a silent module: asked, given up after its time,
// asked once more, given up again.
void expireModuleEntries(StateMachineRig& rig)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Waits for the first "$$$" and then, on the second pass, for the second. The count runs
        // from the last clearRequests(), so without a clear between read and write the two old
        // entries would satisfy it at once. A failed QVERIFY leaves only this helper, not the
        // calling test.
        QVERIFY(QTest::qWaitFor([&] { return rig.requests().count("$$$") > attempt; }, 5000));
        rig.expire();
    }
}

// A callable default lets the test run each step without checking it; calling an empty
// std::function would throw.
const Step nothing = [](StateMachineRig&) {};

} // namespace

// One unit of the table: what it is, what a read and a write of it send,
// and what they report.
struct Family {
    UnitMaker unit;
    int kind = AisController::Tarvel;
    int features = 0;
    // Also expected after a write, since the read-back sends the same requests again.
    QStringList read;
    QStringList write;
    QString readEnd = kReady;
    QString writeEnd = kSaved;
    QStringList readProgress;   // statuses before the end of a read
    QStringList writeProgress;  // statuses between "Saving..." and the end of the write
    // Given without the checksum; the test adds the '*' itself when it looks for them.
    QStringList written;        // sentences the write must hold, as sent
    Step beforeWrite = nothing;
    Step whileReading = nothing;
    Step whileWriting = nothing;
};
// Lets QTest store a whole Family in one column of the table. Rows hold copies, so a variant can
// be built from an earlier row without changing it.
Q_DECLARE_METATYPE(Family)

// A unit's whole configuration read into the views and written back, for
// each family and feature: the requests in their order, the reports, the
// read-back after the write.
class TestStateMachine : public QObject
{
    Q_OBJECT

private slots:
    void readWriteReadBack_data()
    {
        QTest::addColumn<Family>("family");
        using E = AisController;
        auto row = [](const char* name, const Family& family) { QTest::newRow(name) << family; };

        Family tarvel;
        tarvel.unit = [] { return FakeUnit::tarvel(); };
        tarvel.read = kTarvelRead;
        tarvel.write = kTarvelWrite;
        row("Tarvel", tarvel);

        Family mmsi = tarvel;
        mmsi.write = kCommonWrite.mid(0, 2) + QStringList{"$U0SMM"} + kTarvelWrite.mid(2);
        mmsi.written = QStringList{"$U0SMM,C,,235999888,"};
        mmsi.beforeWrite = [](StateMachineRig& rig) {
            rig.configuration().mmsi = "235999888";
            rig.configuration().mmsiEdited = true;
        };
        row("Tarvel, MMSI edited", mmsi);

        Family so = tarvel;
        so.unit = [] { return FakeUnit::tarvelIISO(); };
        so.kind = E::TarvelIISO;
        so.read = QStringList{"appver", "$U0AIQ,SSD", "$EIEPV,Q", "$U0AIQ,VSD"} + kTarvelRead.mid(4)
            + QStringList{"getlrben"};
        so.write = kTarvelWrite + QStringList{"setlrben"};
        row("Tarvel II SO", so);

        Family accessPoint = tarvel;
        accessPoint.unit = [] { return withModule("7"); };
        accessPoint.features = E::WiFi;
        accessPoint.read = kTarvelRead + kModuleRead;
        accessPoint.write = moduleWrite(false) + kTarvelWrite;
        row("network module, access point", accessPoint);

        Family client = accessPoint;
        client.unit = [] { return withModule("1"); };
        client.write = moduleWrite(true) + kTarvelWrite;
        row("network module, client", client);

        // The module is given up at its entry and then written with nothing:
        // the values in its view are not this module's.
        Family silent = accessPoint;
        silent.unit = withSilentModule;
        silent.read = kTarvelRead + QStringList{"$$$", "$$$", "exit"};
        silent.write = kTarvelWrite;
        silent.readEnd = QString(kReady) + kExceptWiFi;
        silent.writeEnd = QString(kSaved) + kExceptWiFi;
        silent.readProgress = QStringList{"Timeout accessing WiFi module...retrying"};
        silent.whileReading = expireModuleEntries;
        silent.whileWriting = expireModuleEntries;  // those of the read-back
        row("network module silent", silent);

        Family log = tarvel;
        log.unit = [] { return tarvelWith({{"getvdren", "1"}}); };
        log.features = E::VdrLogging;
        log.read = kTarvelRead + QStringList{"getvdrstart", "getvdrend"};
        row("voyage-data log", log);

        Family orbicast = tarvel;
        orbicast.unit = [] { return tarvelWith({{"getabavail", "1"}}); };
        orbicast.features = E::Orbicast;
        orbicast.read = kTarvelRead + QStringList{"getaben", "getabvdo"};
        orbicast.write = QStringList{"setaben", "setabvdo"} + kTarvelWrite;
        row("Orbicast", orbicast);

        Family board = tarvel;
        board.unit = withWirelessBoard;
        board.features = E::WirelessFitted;
        board.read = kTarvelRead + QStringList{"getwirelesspoweroff", "$PDXV,FTR"};
        board.write = kTarvelWrite + QStringList{"setwirelesspoweroff", "$PDXV,FTS", "$PDXV,UPD"};
        board.beforeWrite = [](StateMachineRig& rig) { rig.wifiMorvent().m_edited_state = 1; };
        row("network file fetched and sent", board);

        Family olvane;
        olvane.kind = E::OlvaneIII;
        olvane.read = QStringList{"$DUAIQ,SWF", "$DUAIQ,SSD", "$DUAIQ,010", "$DUAIQ,VSD", "$DUAIQ,SER", "$DUAIQ,SRM"};
        olvane.write = QStringList{"$PEHX,012", "$U0SSD", "$DUAIQ,SSD", "$PEHX,012", "$U0VSD", "$DUAIQ,VSD",
                                   "$PEHX,012", "$PEHX,SER", "$PEHX,012", "$PEHX,SRM"};
        // The port word carries the NMEA-input rate of the view only for the
        // variant that has the input; the other variants get it back as read.
        Family six = olvane;
        six.unit = [] { return olvaneWithVersion("03.6.01"); };
        six.written = QStringList{"$PEHX,SER,,,7D1E"};
        row("Olvane, variant 6", six);
        Family other = olvane;
        other.unit = [] { return olvaneWithVersion("03.02.01"); };
        other.written = QStringList{"$PEHX,SER,,,7D1E"};
        row("Olvane, other variant", other);

        Family vossik;
        vossik.unit = [] { return FakeUnit::vossik(); };
        vossik.kind = E::Vossik;
        vossik.read = kCommonRead
            + QStringList{"nvgeti \"destmmsi\"", "nvgeti \"tx1freq\"", "nvgeti \"tx2freq\"", "nvgeti \"msg18tilow\"",
                          "nvgeti \"msg18thresh\"", "nvgeti \"msg18tihigh\"", "getmsg24ti", "getmsg25txt",
                          "getmsg14txt", "getholdidchk", "getmsg25dac", "getmsg25fi"};
        vossik.write = kCommonWrite
            + QStringList{"setdestmmsi", "setaisfreq", "setaisfreq", "setaislowrate", "setaissogthresh",
                          "setaishighrate", "setmsg24ti", "setmsg25txt", "setmsg14txt", "setholdidchk",
                          "setmsg25dac", "setmsg25fi", "reset"};
        vossik.writeProgress = QStringList{"Resetting for changes to take effect..."};
        row("Vossik, with its reset", vossik);
    }

    void readWriteReadBack()
    {
        QFETCH(Family, family);
        StateMachineRig rig(family.unit());
        rig.files().setFile("/cfg/usernet.cfg", "[wifi]\r\napssid=QUAY-1\r\nport=5000\r\nwifimode=1\r\n");
        QVERIFY(rig.connectUnit());
        QCOMPARE(rig.kind(), family.kind);
        QCOMPARE(rig.features(), family.features);

        // The read.
        rig.machine().OnStartGet();
        // Run after the start, because a step such as expireModuleEntries waits for requests that
        // the read itself has to send.
        family.whileReading(rig);
        QVERIFY2(rig.waitForStatus(family.readEnd), qPrintable(rig.statuses().join(" | ")));
        // The end status alone is not enough: waiting for idle lets a late request show up in the
        // lists compared below.
        QVERIFY(rig.waitUntilIdle());
        // The list must hold the read and nothing else, so what connectUnit() sends to identify
        // the unit may not remain in it.
        QCOMPARE(rig.requests(), family.read);
        QCOMPARE(rig.statuses(), family.readProgress + QStringList{family.readEnd});
        QVERIFY(rig.redStatuses().isEmpty());
        // False only where the module was given up. A unit without a module also ends with true,
        // as its end status has no exception added.
        const bool moduleReached = !family.readEnd.endsWith(kExceptWiFi);
        QCOMPARE(rig.ready(), (QList<bool>{false, true}));
        QCOMPARE(rig.readyWiFi(), (QList<bool>{false, moduleReached}));
        QCOMPARE(rig.machine().GetState(), int(StateMachine::Done));

        // An edit, the write, and the read-back after it.
        rig.clearRequests();
        // Both are needed before the write: the helper counts "$$$" in the requests, and the wait
        // below counts statuses from the first one.
        rig.clearRecords();
        family.beforeWrite(rig);
        rig.configuration().vesselName = "SEA SPRITE";
        rig.machine().OnStartSet();
        family.whileWriting(rig);
        // The whole run from the write to the end of the read-back. For the silent module that
        // makes four: "Saving...", saved except WiFi, the retry notice, and ready except WiFi; for
        // a plain Tarvel, three.
        const QStringList statuses = QStringList{"Saving..."} + family.writeProgress + QStringList{family.writeEnd}
            + family.readProgress + QStringList{family.readEnd};
        QVERIFY2(rig.waitForStatusCount(statuses.size()), qPrintable(rig.statuses().join(" | ")));
        QVERIFY(rig.waitUntilIdle());
        QCOMPARE(rig.statuses(), statuses);
        QCOMPARE(rig.requests(), family.write + family.read);
        const QStringList sent = rig.lines();
        for (const QString& line : family.written) {
            // The '*' marks the end of the fields, so a sentence with further characters after the
            // expected text does not match. The checksum digits after it are not compared.
            QVERIFY2(std::any_of(sent.cbegin(), sent.cend(), [&](const QString& l) { return l.startsWith(line + '*'); }),
                     qPrintable(line));
        }
        QCOMPARE(rig.saveCompleted(), 1);
        QCOMPARE(rig.saveFailed(), 0);
        QCOMPARE(rig.ready(), (QList<bool>{false, true, false, true}));
        QCOMPARE(rig.readyWiFi(), (QList<bool>{false, moduleReached, false, moduleReached}));
        // What was written is what the unit holds and what the view shows again.
        QCOMPARE(rig.memory().vesselName(), QString("SEA SPRITE"));
        QCOMPARE(rig.configuration().vesselName, QString("SEA SPRITE"));
    }
};

int main(int argc, char** argv)
{
    // Made before the test object and the rigs, so that the event loop the waits depend on has its
    // application.
    Quaymark2Application app(argc, argv);
    TestStateMachine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_statemachine.moc"
