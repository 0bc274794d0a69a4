#include <QtTest>

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSettings>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "AisControllerTestAccess.h"
#include "DetectionRig.h"
#include "FakeNetworkModule.h"
#include "MonotonicClock.h"
#include "Quaymark2Application.h"
#include "Redaction.h"
#include "SecretLeak.h"
#include "SerialTab.h"
#include "StateMachineRig.h"

using Operation = std::function<void(AisController&)>;
Q_DECLARE_METATYPE(Operation)

namespace {

const QStringList kTarvelRead{"appver", "$U0AIQ,SSD", "$U0AIQ,SMM", "$U0AIQ,VSD", "nvgeti \"nmea1baud\"",
                              "nvgeti \"nmea2baud\"", "getnm1rx4800", "nvgeti \"gpsfilt\"", "getmmsimin",
                              "getmmsimax", "getextgps", "getgnssmode"};
const QStringList kTarvelWrite{"$U0SSD", "$U0AIQ,SSD", "$U0VSD", "$U0AIQ,VSD", "nmeabaud", "gpsfilt_nv", "setgnssmode"};

std::unique_ptr<FakeUnit> tarvelWith(const QList<QPair<QString, QString>>& answers)
{
    auto unit = FakeUnit::tarvel();
    for (const auto& answer : answers)
        unit->setShellReply(answer.first, {answer.second});
    return unit;
}

std::unique_ptr<FakeUnit> withModule()
{
    auto unit = tarvelWith({{"getwifien", "1"}});
    FakeNetworkModule::addTo(unit->profile());
    return unit;
}

std::unique_ptr<FakeUnit> withWirelessBoard(const QString& poweredOff = "0")
{
    auto unit = tarvelWith({{"getwirelesspcafitted", "1"}, {"getwirelesspoweroff", poweredOff}});
    for (const auto& p : QList<QPair<int, QString>>{{4, "WB-0042"}, {1, "2.31"}, {2, "1.02"}, {3, "4.41"}, {9, "0"}, {10, "0"}})
        DetectionRig::answerEpv(*unit, p.first, p.second);
    return unit;
}

const QByteArray kNetworkFile = "[wifi]\r\napssid=QUAY-1\r\nport=5000\r\nwifimode=1\r\n";

// Connects and reads once, so a write has values to send.
bool connectAndRead(StateMachineRig& rig)
{
    if (!rig.connectUnit())
        return false;
    rig.machine().OnStartGet();
    if (!rig.waitForStatus(QStringLiteral("Ready")) || !rig.waitUntilIdle())
        return false;
    rig.clearRequests();
    rig.clearRecords();
    return true;
}

} // namespace

// The safeguards of the configuration sequence: it acts only on its own
// requests, its waits leave the window alive, every run ends, the network
// module is written only with its own values, the busy box never outlives
// its write, and passphrases never show.
class TestStateMachineSafeguards : public QObject
{
    Q_OBJECT

private slots:
    // Another view's request goes on while a run does: unanswered, its
    // expiry repeats nothing; answered, its answer ends nothing.
    void otherViewsRequestsDuringARun_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("slowStep");
        QTest::addColumn<Operation>("otherView");
        QTest::addColumn<QString>("otherRequest");
        QTest::addColumn<bool>("answered");
        const Operation poll = [](AisController& e) { e.GetVin(false); };
        QTest::newRow("poll unanswered during a read") << false << "nvgeti \"nmea1baud\"" << poll << "vin" << false;
        QTest::newRow("poll unanswered during a write") << true << "nmeabaud" << poll << "vin" << false;
        QTest::newRow("version asked by another view during a read")
            << false << "nvgeti \"nmea1baud\"" << Operation([](AisController& e) { e.GetVersion(false); })
            << "appver" << true;
    }

    void otherViewsRequestsDuringARun()
    {
        QFETCH(bool, write);
        QFETCH(QString, slowStep);
        QFETCH(Operation, otherView);
        QFETCH(QString, otherRequest);
        QFETCH(bool, answered);

        StateMachineRig rig(FakeUnit::tarvel());
        QVERIFY(write ? connectAndRead(rig) : rig.connectUnit());
        if (!answered)
            rig.unit().addFault(FakeUnit::Fault::NoReply, otherRequest);
        // The machine's step is answered late, after the other view's time is up.
        rig.unit().addFault(FakeUnit::Fault::LateReply, slowStep, 300, 1);
        QSignalSpy timeouts(&rig.engine(), &AisController::Timeout);
        if (!answered) {
            otherView(rig.engine());
            MonotonicClock::AdvanceTestTime(3000);
        }
        // What is pending now is not the write's; nothing of the write may be
        // pending when it is reported saved.
        const QStringList pendingBefore = AisControllerTestAccess::PendingList(rig.engine()).split(' ', Qt::SkipEmptyParts);
        QStringList pendingAtSave{"<not saved>"};
        QObject::connect(&rig.machine(), &StateMachine::SaveCompleted, &rig.machine(), [&] {
            pendingAtSave = AisControllerTestAccess::PendingList(rig.engine()).split(' ', Qt::SkipEmptyParts);
        });

        write ? rig.machine().OnStartSet() : rig.machine().OnStartGet();
        QVERIFY(rig.waitForRequest(slowStep));
        if (answered) {
            otherView(rig.engine());
        } else {
            rig.expire(3000);
            QCOMPARE(timeouts.count(), 1);
        }
        QVERIFY2(rig.waitForStatus(write ? "Configuration saved to the AIS" : "Ready"),
                 qPrintable(rig.statuses().join(" | ")));
        QVERIFY(rig.waitForStatus("Ready"));
        QVERIFY(rig.waitUntilIdle());

        QStringList requests = rig.requests();
        const int other = requests.lastIndexOf(otherRequest);
        QVERIFY2(other >= 0, qPrintable(requests.join(" ")));
        requests.removeAt(other);
        QCOMPARE(requests, write ? kTarvelWrite + kTarvelRead : kTarvelRead);
        QVERIFY2(rig.redStatuses().isEmpty(), qPrintable(rig.redStatuses().join(" | ")));
        QCOMPARE(rig.statuses(), write ? (QStringList{"Saving...", "Configuration saved to the AIS", "Ready"})
                                       : QStringList{"Ready"});
        qDebug() << pendingBefore << pendingAtSave << rig.lines();
        if (write) {
            for (const QString& entry : pendingAtSave)
                QVERIFY2(pendingBefore.contains(entry), qPrintable(pendingAtSave.join(" ")));
            QCOMPARE(rig.saveCompleted(), 1);
        }
    }

    // The GNSS view of an Olvane unit switches the unit's GNSS output when it
    // is shown; the unit acknowledges that as it acknowledges a setting. The
    // write goes on only on its own acknowledgements.
    void olvaneGnssViewDuringAWrite()
    {
        StateMachineRig rig(FakeUnit::olvaneIII());
        QVERIFY(connectAndRead(rig));
        bool asked = false;
        QObject::connect(&rig.engine(), &AisController::Send, &rig.machine(), [&](const QString& line) {
            if (!asked && line.startsWith("$PEHX,SER,")) {
                asked = true;
                rig.engine().SetGPSTempFilter(63);
            }
        });
        QStringList pendingAtSave{"<not saved>"};
        QObject::connect(&rig.machine(), &StateMachine::SaveCompleted, &rig.machine(), [&] {
            pendingAtSave = AisControllerTestAccess::PendingList(rig.engine()).split(' ', Qt::SkipEmptyParts);
        });
        rig.machine().OnStartSet();
        QVERIFY2(rig.waitForStatus("Ready"), qPrintable(rig.statuses().join(" | ")));
        QVERIFY(asked);
        QCOMPARE(rig.statuses(), (QStringList{"Saving...", "Configuration saved to the AIS", "Ready"}));
        // Nothing of the Olvane answers awaited is left when it is reported saved.
        QCOMPARE(pendingAtSave.filter(QRegularExpression("^4:")), QStringList());
        const QStringList write = rig.requests().mid(0, 14);
        QCOMPARE(write, (QStringList{"$PEHX,012", "$U0SSD", "$DUAIQ,SSD", "$PEHX,012", "$U0VSD", "$DUAIQ,VSD",
                                     "$PEHX,012", "$PEHX,SER", "$PEHX,012", "$PEHX,GER", "$PEHX,012",
                                     "$PEHX,GPSDATA", "$PEHX,012", "$PEHX,SRM"}));
    }

    // Write step 65 ends on the static data that carry the name: an answer
    // without one keeps it waiting for the sentence with the name.
    void namelessStaticDataKeepsTheWriteWaiting()
    {
        StateMachineRig rig(FakeUnit::tarvel());
        QVERIFY(connectAndRead(rig));
        // After the memory has made its answer, the unit sends only the
        // first sentence, this once.
        bool once = false;
        QStringList kept;
        auto row = [&]() -> FakeUnitProfile::LineRow& {
            for (auto& r : rig.unit().profile().lines) {
                if (r.pattern == "$U0AIQ,SSD")
                    return r;
            }
            return rig.unit().profile().lines.first();
        };
        QObject::connect(&rig.unit(), &FakeUnit::lineReceived, &rig.machine(), [&](const QByteArray& line) {
            if (once || !line.startsWith("$U0AIQ,SSD"))
                return;
            once = true;
            kept = row().replies;
            row().replies = QStringList{"$AISSD,CALL7,,10,5,2,3,0,AI"};
        });
        QObject::connect(&rig.unit(), &FakeUnit::lineHandled, &rig.machine(), [&] {
            if (once && !kept.isEmpty()) {
                row().replies = kept;
                kept.clear();
            }
        });
        QSignalSpy staticData(&rig.engine(), &AisController::StaticData);
        QSignalSpy sent(&rig.engine(), &AisController::Send);
        rig.machine().OnStartSet();
        QVERIFY(staticData.wait(3000));
        QVERIFY(!staticData.last().first().value<tSsdData>().nameValid);
        for (const QList<QVariant>& line : sent)
            QVERIFY2(!line.first().toString().startsWith("$U0VSD"), qPrintable(line.first().toString()));
        QCOMPARE(rig.machine().GetState(), 65);

        QVERIFY(rig.unit().sendSentence("$AISSD,,SEA SPRITE,,,,,0,AI"));
        QVERIFY2(rig.waitForStatus("Ready"), qPrintable(rig.statuses().join(" | ")));
        QCOMPARE(rig.requests().mid(0, kTarvelWrite.size()), kTarvelWrite);
        QCOMPARE(rig.statuses(), (QStringList{"Saving...", "Configuration saved to the AIS", "Ready"}));
    }

    // A unit that stops answering: each step is asked again a few times, then
    // the run ends with an error and the window is told the write is over.
    void unitThatStopsAnswering_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("lastStep");
        QTest::addColumn<QString>("retrying");
        QTest::newRow("during a read") << false << "nvgeti \"nmea2baud\""
                                       << "Timeout reading AIS Configuration...retrying";
        QTest::newRow("during a write") << true << "gpsfilt_nv" << "Timeout writing AIS Configuration...retrying";
    }

    void unitThatStopsAnswering()
    {
        QFETCH(bool, write);
        QFETCH(QString, lastStep);
        QFETCH(QString, retrying);
        StateMachineRig rig(FakeUnit::tarvel());
        QVERIFY(write ? connectAndRead(rig) : rig.connectUnit());
        QObject::connect(&rig.unit(), &FakeUnit::lineReceived, &rig.machine(), [&](const QByteArray& line) {
            if (StateMachineRig::requestName(line) == lastStep && rig.unit().state() != "silent") {
                rig.unit().addFault(FakeUnit::Fault::NoReply);
                rig.unit().profile().lines.clear();
            }
        });
        write ? rig.machine().OnStartSet() : rig.machine().OnStartGet();
        for (int sent = 1; sent <= StateMachine::MaxRetries + 1; ++sent) {
            QVERIFY(rig.waitForRequest(lastStep, sent));
            rig.expire();
        }
        QVERIFY(rig.waitUntilIdle());
        QStringList statuses;
        if (write)
            statuses << "Saving...";
        for (int i = 0; i < StateMachine::MaxRetries; ++i)
            statuses << retrying;
        statuses << "Error - The AIS did not respond.";
        QCOMPARE(rig.statuses(), statuses);
        QCOMPARE(rig.redStatuses(), QStringList{"Error - The AIS did not respond."});
        QCOMPARE(rig.machine().GetState(), int(StateMachine::Failed));
        QCOMPARE(rig.ready(), QList<bool>{false});
        QCOMPARE(rig.saveFailed(), write ? 1 : 0);
        QCOMPARE(rig.saveCompleted(), 0);
        // Nothing more is asked.
        QSignalSpy sent(&rig.engine(), &AisController::Send);
        rig.expire();
        QCOMPARE(sent.count(), 0);
        QCOMPARE(rig.requests().count(lastStep), StateMachine::MaxRetries + 1);
    }

    // An error the engine reports about the machine's own request ends the
    // run; one about another view's request does not.
    void engineErrors_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<bool>("own");
        QTest::newRow("own request refused in a read") << false << "getmmsimin" << true;
        QTest::newRow("own request refused in a write") << true << "gpsfilt_nv" << true;
        QTest::newRow("another view's request refused") << false << "vin" << false;
    }

    void engineErrors()
    {
        QFETCH(bool, write);
        QFETCH(QString, refused);
        QFETCH(bool, own);
        StateMachineRig rig(FakeUnit::tarvel());
        QVERIFY(write ? connectAndRead(rig) : rig.connectUnit());
        rig.unit().addFault(FakeUnit::Fault::NotExecuted, refused);
        QSignalSpy errors(&rig.engine(), &AisController::Error);
        write ? rig.machine().OnStartSet() : rig.machine().OnStartGet();
        if (!own)
            rig.engine().GetVin(false);
        const QString error = "Error - The AIS could not execute the command";
        QVERIFY2(rig.waitForStatus(own ? error : "Ready"), qPrintable(rig.statuses().join(" | ")));
        QVERIFY(rig.waitUntilIdle());
        QCOMPARE(errors.count(), 1);
        if (own) {
            QCOMPARE(rig.redStatuses(), QStringList{error});
            QCOMPARE(rig.machine().GetState(), int(StateMachine::Failed));
            QCOMPARE(rig.requests().last(), refused);
            QCOMPARE(rig.saveFailed(), write ? 1 : 0);
        } else {
            QVERIFY(rig.redStatuses().isEmpty());
            QCOMPARE(rig.ready(), (QList<bool>{false, true}));
        }
    }

    // A network file that does not reach the unit whole is not reported
    // saved: the write ends with the error, the unit keeps its old file, and
    // the file view's edit stays to be written.
    void incompleteNetworkFileSend_data()
    {
        QTest::addColumn<bool>("unanswered");  // else cancelled at the first block
        QTest::newRow("cancelled by the unit") << false;
        QTest::newRow("announcement never answered") << true;
    }

    void incompleteNetworkFileSend()
    {
        QFETCH(bool, unanswered);
        StateMachineRig rig(withWirelessBoard());
        rig.files().setFile("/cfg/usernet.cfg", kNetworkFile);
        QVERIFY(connectAndRead(rig));
        rig.files().setFault(unanswered ? FakeUnitFiles::Fault::NoAnswer : FakeUnitFiles::Fault::CancelReceive);
        rig.wifiMorvent().m_edited_state = 1;
        rig.machine().OnStartSet();
        QVERIFY(rig.machine().BusyBox());
        QStringList statuses{"Saving..."};
        if (unanswered) {
            for (int sent = 1; sent <= StateMachine::MaxRetries + 1; ++sent) {
                QVERIFY(rig.waitForRequest("$PDXV,FTS", sent));
                rig.expire((AisController::LongRequestTimeoutSeconds + 1) * 1000);
            }
            for (int i = 0; i < StateMachine::MaxRetries; ++i)
                statuses << "Timeout writing AIS Configuration...retrying";
        }
        const QString error = "Error - The network configuration file was not sent.";
        QVERIFY2(rig.waitForStatus(error), qPrintable(rig.statuses().join(" | ")));
        QVERIFY(rig.waitUntilIdle());
        QStringList requests = kTarvelWrite + QStringList{"setwirelesspoweroff"};
        for (int i = 0; i < (unanswered ? StateMachine::MaxRetries + 1 : 1); ++i)
            requests << "$PDXV,FTS";
        QCOMPARE(rig.requests(), requests);
        QCOMPARE(rig.statuses(), statuses << error);
        QCOMPARE(rig.redStatuses(), QStringList{error});
        QCOMPARE(rig.saveFailed(), 1);
        QCOMPARE(rig.saveCompleted(), 0);
        QCOMPARE(rig.files().sends(), unanswered ? StateMachine::MaxRetries + 1 : 1);
        QCOMPARE(rig.files().completed(), 1);  // the fetch of the read only
        QCOMPARE(rig.files().file("/cfg/usernet.cfg"), kNetworkFile);
        QCOMPARE(rig.wifiMorvent().m_edited_state, 1);
        QVERIFY(!rig.machine().BusyBox());

        // Written again, once the unit has the line back, the edit goes to it.
        QTRY_VERIFY(!rig.files().busy());
        rig.files().setFault(FakeUnitFiles::Fault::None);
        rig.clearRecords();
        const int sends = rig.files().sends();
        rig.machine().OnStartSet();
        QVERIFY2(rig.waitForStatus("Ready"), qPrintable(rig.statuses().join(" | ")));
        QCOMPARE(rig.statuses(), (QStringList{"Saving...", "Configuration saved to the AIS", "Ready"}));
        QCOMPARE(rig.files().sends(), sends + 1);
        QCOMPARE(rig.files().resets(), 1);
    }

    // The passphrases of the network module go to the module in clear, and
    // nowhere else in clear: not the lines the link shows, not the
    // serial-data view, not the traffic log.
    void passphrasesAreRedacted()
    {
        StateMachineRig rig(withModule());
        QTemporaryDir dir;
        const QString logPath = dir.filePath("traffic.log");
        QVERIFY(rig.link().OpenSaveFile(logPath));
        QSignalSpy sent(&rig.link(), &SerialController::Sent);
        QSignalSpy shown(&rig.link(), &SerialController::ReceivedForDisplay);
        SerialTab serialView;
        QVERIFY(rig.connectUnit());
        serialView.OnSerialOpened(&rig.link());
        rig.machine().OnStartGet();
        QVERIFY(rig.waitForStatus("Ready"));
        rig.machine().OnStartSet();
        QVERIFY(rig.waitForStatus("Configuration saved to the AIS"));
        QVERIFY(rig.waitUntilIdle());
        QVERIFY(rig.link().CloseSave());

        const QStringList lines = rig.lines();
        QVERIFY(lines.contains("set wlan pass gull wings 42"));
        QVERIFY(lines.contains("set apmode passphrase tide table 7"));
        // A hidden view holds its text back until it is shown.
        serialView.show();
        const QString view = serialView.findChild<QPlainTextEdit*>("textEditReceived")->toPlainText();
        QVERIFY(view.contains("set wlan pass " + RedactionMask()));
        QVERIFY(view.contains("Passphrase=" + RedactionMask()));
        for (const QString& secret : {QStringLiteral("gull wings 42"), QStringLiteral("tide table 7")}) {
            const QString leak = SecretLeak(sent, shown, logPath, secret);
            QVERIFY2(leak.isEmpty(), qPrintable(leak));
            QVERIFY2(!view.contains(secret), qPrintable(secret));
        }
    }

    // The machine's waits run on timers: the window goes on (a timer of
    // its own fires meanwhile), a run asked for meanwhile is refused, and
    // the signals keep their order around the wait.
    void waitsLeaveTheWindowAlive_data()
    {
        QTest::addColumn<int>("wait");  // 0 after the write, 1 after switching the module on, 2 after its reset
        QTest::newRow("before the read-back") << 0;
        QTest::newRow("after the module is switched on") << 1;
        QTest::newRow("after the module's reset") << 2;
    }

    void waitsLeaveTheWindowAlive()
    {
        QFETCH(int, wait);
        StateMachineRig rig(wait == 0 ? FakeUnit::tarvel() : withWirelessBoard());
        rig.files().setFile("/cfg/usernet.cfg", kNetworkFile);
        QVERIFY(connectAndRead(rig));
        StateMachine::Waits waits = rig.machine().GetWaits();
        (wait == 0 ? waits.afterWriteMs : wait == 1 ? waits.afterModuleSwitchOnMs : waits.afterModuleResetMs) = 400;
        rig.machine().SetWaits(waits);
        if (wait > 0) {
            rig.wifiMorvent().m_edited_state = 1;
            rig.wifiMorvent().m_wireless_off = false;
            // As if the unit had reported its module off and the user switched it on.
            rig.wifiMorvent().m_wireless_off_reported = wait == 1;
        }

        rig.machine().OnStartSet();
        QVERIFY(QTest::qWaitFor([&] { return rig.machine().IsWaiting(); }, 5000));
        const int sentBefore = rig.requests().size();
        const QStringList eventsBefore = rig.events();
        bool fired = false;
        QTimer::singleShot(0, [&] { fired = true; });
        QVERIFY(QTest::qWaitFor([&] { return fired; }, 300));
        QVERIFY(rig.machine().IsWaiting());
        rig.machine().OnStartGet();
        rig.machine().OnStartSet();
        QCOMPARE(rig.saveFailed(), 1);
        QCOMPARE(rig.requests().size(), sentBefore);

        QVERIFY2(rig.waitForStatus("Ready"), qPrintable(rig.statuses().join(" | ")));
        QVERIFY(rig.waitUntilIdle());
        QStringList expected = wait == 1 ? kTarvelWrite + QStringList{"setwirelesspoweroff"}
                                         : kTarvelWrite + (wait == 2 ? QStringList{"setwirelesspoweroff", "$PDXV,FTS", "$PDXV,UPD"}
                                                                     : QStringList());
        QCOMPARE(rig.requests().mid(0, expected.size()), expected);
        if (wait == 0) {
            // The write's end report, the wait, then the read-back.
            const QStringList tail = rig.events().mid(eventsBefore.size() - 4);
            QCOMPARE(tail.mid(0, 7), (QStringList{"saved", "status Configuration saved to the AIS", "wifi ready true",
                                                  "ready true", "save failed", "ready false", "wifi ready false"}));
        } else {
            QCOMPARE(eventsBefore.last(), QString("status Saving..."));
        }
    }

    // The default waits are the unit's.
    void defaultWaits()
    {
        const StateMachine::Waits waits;
        QCOMPARE(waits.afterWriteMs, 1000);
        QCOMPARE(waits.afterStationWriteMs, 5000);
        QCOMPARE(waits.afterAccessPointWriteMs, 8000);
        QCOMPARE(waits.afterModuleSwitchOnMs, 7000);
        QCOMPARE(waits.afterModuleResetMs, 7000);
        QCOMPARE(waits.beforeResetMs, 1000);
    }

    // However often the engine is handed over, each answer moves the
    // machine once; once closed, none moves it.
    void connectionsAreUniqueAndUndone()
    {
        StateMachineRig rig(FakeUnit::tarvel());
        QVERIFY(rig.connectUnit());
        rig.machine().StateOnAisOpened(&rig.engine());
        rig.machine().StateOnAisOpened(&rig.engine());
        rig.machine().OnStartGet();
        QVERIFY(rig.waitForStatus("Ready"));
        QVERIFY(rig.waitUntilIdle());
        QCOMPARE(rig.requests(), kTarvelRead);
        QCOMPARE(rig.ready(), (QList<bool>{false, true}));

        rig.clearRequests();
        rig.clearRecords();
        rig.unit().addFault(FakeUnit::Fault::LateReply, "getmmsimin", 200, 1);
        QSignalSpy answered(&rig.engine(), &AisController::MmsiRangeMin);
        rig.machine().OnStartGet();
        QVERIFY(rig.waitForRequest("getmmsimin"));
        QSignalSpy sent(&rig.engine(), &AisController::Send);
        rig.machine().StateOnAisClosed(&rig.engine());
        // The run ends with the link, saying so; the answer is handled, and
        // the machine sends nothing, neither at the close nor on the answer.
        QCOMPARE(rig.machine().GetState(), int(StateMachine::Failed));
        QVERIFY(answered.wait(3000));
        QCOMPARE(sent.count(), 0);
        QCOMPARE(rig.statuses(), QStringList{"Error - The connection to the AIS was lost during the read."});
    }

    // The module's time-out counts start again for each newly connected unit.
    void moduleCountsStartAtZeroForEachUnit()
    {
        StateMachineRig rig(withModule());
        for (int connection = 0; connection < 2; ++connection) {
            QVERIFY(rig.connectUnit());
            rig.unit().addFault(FakeUnit::Fault::NoReply, "$$$", 0, 1);
            rig.machine().OnStartGet();
            QVERIFY(rig.waitForRequest("$$$"));
            rig.expire();
            QVERIFY2(rig.waitForStatus("Ready"), qPrintable(rig.statuses().join(" | ")));
            QCOMPARE(rig.statuses(), (QStringList{"Timeout accessing WiFi module...retrying", "Ready"}));
            rig.disconnectUnit();
        }
    }

    // The busy box of a network-file write: closed when the write ends,
    // however it ends, and when the window closes.
    void busyBoxGoesWithItsWrite()
    {
        QWidget window;
        window.show();
        StateMachineRig rig(withWirelessBoard(), &window);
        rig.files().setFile("/cfg/usernet.cfg", kNetworkFile);
        QVERIFY(connectAndRead(rig));
        rig.wifiMorvent().m_edited_state = 1;
        rig.unit().addFault(FakeUnit::Fault::NoReply, "setwirelesspoweroff");
        rig.machine().OnStartSet();
        QPointer<QMessageBox> box = rig.machine().BusyBox();
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->text(), QString("A WiFi configuration is in progress. This may take a while. Do not disconnect."));
        QVERIFY(box->buttons().isEmpty());
        QCOMPARE(box->parentWidget(), &window);
        QVERIFY(!box->isModal());
        QVERIFY(rig.waitForRequest("setwirelesspoweroff"));
        window.close();
        QTRY_VERIFY_WITH_TIMEOUT(!box, 3000);
        QVERIFY(!rig.machine().BusyBox());
    }

    // A read that finds the wireless module off fetches no file, and leaves
    // nothing of the file tab's to write.
    void moduleOffClearsTheFileEdits()
    {
        StateMachineRig rig(withWirelessBoard());
        QVERIFY(rig.connectUnit());
        rig.unit().setShellReply("getwirelesspoweroff", {"1"});
        rig.wifiMorvent().m_edited_state = 1;
        QSignalSpy edited(&rig.wifiMorvent(), &WiFiTabMorvent::SetEditedState);
        rig.machine().OnStartGet();
        QVERIFY(rig.waitForStatus("Ready"));
        QCOMPARE(rig.requests(), kTarvelRead + QStringList{"getwirelesspoweroff"});
        QCOMPARE(rig.wifiMorvent().m_edited_state, 0);
        QVERIFY(!edited.isEmpty());

        rig.clearRequests();
        rig.clearRecords();
        rig.machine().OnStartSet();
        QVERIFY(!rig.machine().BusyBox());
        QVERIFY(rig.waitForStatus("Ready"));
        QCOMPARE(rig.requests(), kTarvelWrite + kTarvelRead + QStringList{"getwirelesspoweroff"});
    }

    // A module whose setting goes unanswered: asked again three times, then
    // the write ends with the module's error.
    void moduleThatStopsAnsweringAWrite()
    {
        auto unit = tarvelWith({{"getwifien", "1"}});
        FakeNetworkModule::addTo(unit->profile());
        StateMachineRig rig(std::move(unit));
        rig.engine().SetWiFiReplyTimeoutMs(50);
        QVERIFY(connectAndRead(rig));
        rig.unit().addFault(FakeUnit::Fault::NoReply, "set apmode ssid");
        rig.machine().OnStartSet();
        const QString error = "Error - WiFi module failed to respond.";
        QVERIFY2(rig.waitForStatus(error), qPrintable(rig.statuses().join(" | ")));
        QVERIFY(rig.waitUntilIdle());
        const QString retrying = "Timeout writing WiFi Configuration...retrying";
        QCOMPARE(rig.statuses(), (QStringList{"Saving...", retrying, retrying, retrying, retrying, error}));
        QCOMPARE(rig.requests().count("set apmode ssid"), 4);
        QCOMPARE(rig.saveFailed(), 1);
    }

    // An answer that ends nothing (a module reset acknowledged with another
    // code) leaves no step waiting for ever: it is asked again.
    void answerThatEndsNothing()
    {
        StateMachineRig rig(withWirelessBoard());
        rig.files().setFile("/cfg/usernet.cfg", kNetworkFile);
        QVERIFY(connectAndRead(rig));
        StateMachine::Waits waits = rig.machine().GetWaits();
        waits.answerGiveUpMs = 100;
        rig.machine().SetWaits(waits);
        auto resetRow = [&]() -> FakeUnitProfile::LineRow& {
            for (auto& row : rig.unit().profile().lines) {
                if (row.pattern == "$PDXV,UPD,5,")
                    return row;
            }
            return rig.unit().profile().lines.first();
        };
        resetRow().replies = QStringList{"$PDXV,UPD,4"};
        rig.wifiMorvent().m_edited_state = 1;
        rig.machine().OnStartSet();
        QVERIFY(rig.waitForRequest("$PDXV,UPD"));
        resetRow().replies = QStringList{"$PDXV,UPD,5"};
        QVERIFY2(rig.waitForStatus("Ready"), qPrintable(rig.statuses().join(" | ")));
        QCOMPARE(rig.statuses(), (QStringList{"Saving...", "Timeout writing AIS Configuration...retrying",
                                              "Configuration saved to the AIS", "Ready"}));
        QCOMPARE(rig.requests().count("$PDXV,UPD"), 2);
    }

    // The module's view still holds what the last unit's module said; a
    // unit whose module is not reached in this connection is not written
    // with those values (passphrases included): its module steps are left
    // out and the report says so.
    void moduleWrittenOnlyWithItsOwnValues()
    {
        StateMachineRig rig(withModule());
        QVERIFY(connectAndRead(rig));
        QCOMPARE(rig.wifi().getWlanPass(), QString("gull wings 42"));
        rig.disconnectUnit();

        // Now its module answers nothing.
        for (auto& row : rig.unit().profile().lines) {
            if (row.pattern == "$$$")
                row.replies.clear();
        }
        rig.unit().profile().lines.prepend(
            {FakeUnitProfile::Match::Exact, "exit", {FakeNetworkModule::unitSentence()}, QString(), "idle"});
        QVERIFY(rig.connectUnit());
        rig.machine().OnStartGet();
        for (int attempt = 1; attempt <= 2; ++attempt) {
            QVERIFY(rig.waitForRequest("$$$", attempt));
            rig.expire();
        }
        QVERIFY(rig.waitForStatus("Ready EXCEPT WiFi (not accessed)"));
        QVERIFY(rig.waitUntilIdle());
        rig.clearRequests();
        rig.clearRecords();

        rig.machine().OnStartSet();
        QVERIFY(rig.waitForStatus("Configuration saved to the AIS EXCEPT WiFi (not accessed)"));
        QCOMPARE(rig.requests().mid(0, kTarvelWrite.size()), kTarvelWrite);
        for (const QString& line : rig.lines())
            QVERIFY2(!line.contains("gull wings") && !line.startsWith("set "), qPrintable(line));
        QCOMPARE(rig.readyWiFi().mid(0, 2), (QList<bool>{false, false}));
    }
};

int main(int argc, char** argv)
{
    // The serial-data view shows the lines sent too.
    QSettings(QSettings::UserScope, QStringLiteral("Quaymark"), QStringLiteral("Quaymark2"))
        .setValue(QStringLiteral("ShowTransmit"), true);
    Quaymark2Application app(argc, argv);
    TestStateMachineSafeguards test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_statemachine_safeguards.moc"
