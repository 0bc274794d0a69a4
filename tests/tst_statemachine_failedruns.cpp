#include <QtTest>

#include <functional>

#include "AisControllerTestAccess.h"
#include "DetectionRig.h"
#include "FakeNetworkModule.h"
#include "Quaymark2Application.h"
#include "StateMachineRig.h"

using Fault = std::function<void(StateMachineRig&)>;
Q_DECLARE_METATYPE(Fault)

namespace {

const char kReady[] = "Ready";
const char kSaved[] = "Configuration saved to the AIS";
const char kFileNotRead[] = "Ready EXCEPT network file (not read)";

std::unique_ptr<FakeUnit> withModule()
{
    auto unit = FakeUnit::tarvel();
    unit->setShellReply("getwifien", {"1"});
    FakeNetworkModule::addTo(unit->profile());
    return unit;
}

std::unique_ptr<FakeUnit> withWirelessBoard()
{
    auto unit = FakeUnit::tarvel();
    unit->setShellReply("getwirelesspcafitted", {"1"});
    unit->setShellReply("getwirelesspoweroff", {"0"});
    for (const auto& p : QList<QPair<int, QString>>{{4, "WB-0042"}, {1, "2.31"}, {2, "1.02"}, {3, "4.41"}, {9, "0"}, {10, "0"}})
        DetectionRig::answerEpv(*unit, p.first, p.second);
    return unit;
}

bool connectAndRead(StateMachineRig& rig)
{
    if (!rig.connectUnit())
        return false;
    rig.machine().OnStartGet();
    if (!rig.waitForStatus(QLatin1String(kReady)) || !rig.waitUntilIdle())
        return false;
    rig.clearRequests();
    rig.clearRecords();
    return true;
}

// The engine's pending requests as "type:key".
QStringList pending(const AisController& engine)
{
    return AisControllerTestAccess::PendingList(engine).split(' ', Qt::SkipEmptyParts);
}

} // namespace

// How runs that fail, or fail in part, end: the unit is left answering, a
// write is reported saved only when it is over, a network file that did not
// move is reported as such, and no mark of one run is carried into the next.
class TestStateMachineFailedRuns : public QObject
{
    Q_OBJECT

private slots:
    // A run given up inside the network module's steps takes the module out
    // of command mode, so that the unit answers the next run.
    void moduleStepGivenUp_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("error");
        QTest::newRow("read: a listing never answered")
            << false << Fault([](StateMachineRig& rig) {
                   rig.unit().addFault(FakeUnit::Fault::NoReply, "get w");
                   rig.machine().OnStartGet();
                   for (int sent = 1; sent <= StateMachine::MaxRetries + 1; ++sent) {
                       QVERIFY(rig.waitForRequest("get w", sent));
                       rig.expire();
                   }
               })
            << "Error - The AIS did not respond.";
        QTest::newRow("write: a setting never answered")
            << true << Fault([](StateMachineRig& rig) {
                   rig.unit().addFault(FakeUnit::Fault::NoReply, "set apmode ssid");
                   rig.machine().OnStartSet();
               })
            << "Error - WiFi module failed to respond.";
        QTest::newRow("write: a setting refused")
            << true << Fault([](StateMachineRig& rig) {
                   // Rows ahead of the module's own: this value is refused.
                   FakeNetworkModule::Settings refusing;
                   refusing.refused << "set ip dhcp " + rig.wifi().getIpDhcp();
                   FakeNetworkModule::addTo(rig.unit().profile(), refusing);
                   rig.machine().OnStartSet();
               })
            << "Error - The WiFi module refused the setting.";
    }

    void moduleStepGivenUp()
    {
        QFETCH(bool, write);
        QFETCH(Fault, fault);
        QFETCH(QString, error);
        StateMachineRig rig(withModule());
        rig.engine().SetWiFiReplyTimeoutMs(50);
        QVERIFY(write ? connectAndRead(rig) : rig.connectUnit());

        fault(rig);
        QVERIFY2(rig.waitForStatus(error), qPrintable(rig.statuses().join(" | ")));
        QVERIFY(rig.waitUntilIdle());
        QCOMPARE(rig.machine().GetState(), int(StateMachine::Failed));
        QCOMPARE(rig.redStatuses(), QStringList{error});
        QTRY_COMPARE(rig.requests().last(), QString("exit"));
        QTRY_COMPARE(rig.unit().state(), QString("idle"));

        // The same unit, no power cycle: a fresh read goes through.
        rig.unit().clearFaults();
        rig.clearRequests();
        rig.clearRecords();
        rig.machine().OnStartGet();
        QVERIFY2(rig.waitForStatus(kReady, 5000), qPrintable(rig.statuses().join(" | ")));
        QCOMPARE(rig.statuses(), QStringList{kReady});
        QCOMPARE(rig.ready(), (QList<bool>{false, true}));
        QCOMPARE(rig.readyWiFi(), (QList<bool>{false, true}));
    }

    // The module's first "save" goes unanswered; the answer to its retry is
    // matched to the first send, so the retry stays pending in the engine.
    // The write is reported saved only once that is over, here by expiry.
    void writeEndsOnlyWhenNothingOfItIsPending()
    {
        StateMachineRig rig(withModule());
        rig.engine().SetWiFiReplyTimeoutMs(50);
        QVERIFY(connectAndRead(rig));
        rig.unit().addFault(FakeUnit::Fault::NoReply, "save", 0, 1);
        const QString saveEntry = QString::number(int(AisController::ResultWiFiSave)) + ":0";
        QStringList pendingAtSave{"<not saved>"};
        QObject::connect(&rig.machine(), &StateMachine::SaveCompleted, &rig.machine(),
                         [&] { pendingAtSave = pending(rig.engine()); });

        rig.machine().OnStartSet();
        QVERIFY(rig.waitForRequest("setgnssmode"));
        QTRY_COMPARE(rig.machine().GetState(), int(StateMachine::SetEnd));
        QCOMPARE(rig.requests().count("save"), 2);
        QVERIFY(pending(rig.engine()).contains(saveEntry));
        QVERIFY2(!rig.statuses().contains(kSaved), qPrintable(rig.statuses().join(" | ")));
        QCOMPARE(rig.saveCompleted(), 0);

        rig.expire();
        QVERIFY2(rig.waitForStatus(kReady), qPrintable(rig.statuses().join(" | ")));
        QVERIFY(rig.waitUntilIdle());
        QVERIFY2(!pendingAtSave.contains(saveEntry), qPrintable(pendingAtSave.join(" ")));
        QCOMPARE(rig.statuses(), (QStringList{"Saving...", "Timeout writing WiFi Configuration...retrying", kSaved,
                                              kReady}));
        QCOMPARE(rig.saveCompleted(), 1);
        QVERIFY(rig.redStatuses().isEmpty());
    }

    // A read that cannot fetch the unit's network file goes on without it
    // and says so at its end, in red.
    void networkFileNotFetched_data()
    {
        QTest::addColumn<bool>("unanswered");  // else the unit has no file
        QTest::newRow("the unit has no file") << false;
        QTest::newRow("the request is never answered") << true;
    }

    void networkFileNotFetched()
    {
        QFETCH(bool, unanswered);
        StateMachineRig rig(withWirelessBoard());
        QVERIFY(rig.connectUnit());
        if (unanswered) {
            rig.files().setFile("/cfg/usernet.cfg", "[wifi]\r\nport=5000\r\n");
            rig.files().setFault(FakeUnitFiles::Fault::NoAnswer);
        }
        rig.machine().OnStartGet();
        QStringList statuses;
        if (unanswered) {
            for (int sent = 1; sent <= StateMachine::MaxRetries + 1; ++sent) {
                QVERIFY(rig.waitForRequest("$PDXV,FTR", sent));
                rig.expire((AisController::LongRequestTimeoutSeconds + 1) * 1000);
            }
            for (int i = 0; i < StateMachine::MaxRetries; ++i)
                statuses << "Timeout reading AIS Configuration...retrying";
        }
        QVERIFY2(rig.waitForStatus(kFileNotRead), qPrintable(rig.statuses().join(" | ")));
        QVERIFY(rig.waitUntilIdle());
        QCOMPARE(rig.statuses(), statuses << kFileNotRead);
        QCOMPARE(rig.redStatuses(), QStringList{kFileNotRead});
        QCOMPARE(rig.machine().GetState(), int(StateMachine::Done));
        QCOMPARE(rig.ready(), (QList<bool>{false, true}));
        QCOMPARE(rig.wifiMorvent().m_edited_state, 0);

        // The next read that gets the file says nothing of it.
        rig.files().setFault(FakeUnitFiles::Fault::None);
        rig.files().setFile("/cfg/usernet.cfg", "[wifi]\r\nport=5000\r\n");
        rig.clearRecords();
        rig.machine().OnStartGet();
        QVERIFY2(rig.waitForStatus(kReady), qPrintable(rig.statuses().join(" | ")));
        QCOMPARE(rig.statuses(), QStringList{kReady});
    }

    // The module's "not accessed" mark of a write that failed is not carried
    // into the next read, whose module answers.
    void moduleMarkEndsWithItsRun()
    {
        StateMachineRig rig(withModule());
        QVERIFY(rig.connectUnit());
        // Written before its module was read: the module is left out, and
        // the write fails at a setting of the unit.
        rig.unit().addFault(FakeUnit::Fault::NotExecuted, "gpsfilt_nv", 0, 1);
        rig.machine().OnStartSet();
        QVERIFY(rig.waitForStatus("Error - The AIS could not execute the command"));
        QVERIFY(rig.waitUntilIdle());
        QVERIFY(!rig.requests().contains("$$$"));
        rig.clearRecords();

        rig.machine().OnStartGet();
        QVERIFY2(rig.waitForStatus(kReady), qPrintable(rig.statuses().join(" | ")));
        QCOMPARE(rig.statuses(), QStringList{kReady});
        QCOMPARE(rig.readyWiFi(), (QList<bool>{false, true}));
    }
};

int main(int argc, char** argv)
{
    Quaymark2Application app(argc, argv);
    TestStateMachineFailedRuns test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_statemachine_failedruns.moc"
