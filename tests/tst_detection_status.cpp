#include <QtTest>

#include <functional>

#include "Quaymark2Application.h"
#include "SerialController.h"
#include "StateMachineRig.h"

using UnitMaker = std::function<std::unique_ptr<FakeUnit>()>;
Q_DECLARE_METATYPE(UnitMaker)

namespace {

QString noUnitText(const QString& port)
{
    return "No AIS unit has answered on " + port
        + " (tried 38400, 115200, 4800, 9600 and 19200 baud); still trying.";
}

} // namespace

// What the status says while the unit is being searched for: a port where
// nothing answers, an unsupported unit and a version no kind is known by
// are said as such, in red, and a unit found at last brings the usual
// status back.
class TestDetectionStatus : public QObject
{
    Q_OBJECT

private slots:
    void searchThatFindsNoUnit_data()
    {
        QTest::addColumn<UnitMaker>("makeUnit");
        QTest::addColumn<QString>("status");  // "<no unit>": the no-answer text for the rig's port
        QTest::newRow("silent unit") << UnitMaker([] {
            auto unit = FakeUnit::tarvel();
            unit->addFault(FakeUnit::Fault::NoReply);
            return unit;
        }) << "<no unit>";
        QTest::newRow("Class A unit") << UnitMaker([] { return FakeUnit::classA(); })
                                      << "Error - Unsupported device detected";
        QTest::newRow("unrecognised version") << UnitMaker([] {
            auto unit = FakeUnit::tarvel();
            unit->setShellReply("appver", {"99.01.002"});
            return unit;
        }) << "The AIS unit's version could not be read.";
    }

    void searchThatFindsNoUnit()
    {
        QFETCH(UnitMaker, makeUnit);
        QFETCH(QString, status);
        StateMachineRig rig(makeUnit());
        if (status == "<no unit>")
            status = noUnitText(rig.unit().portPath());
        QVERIFY(rig.openUnit(false));
        QVERIFY2(rig.waitForStatus(status), qPrintable(rig.statuses().join(" | ")));
        QCOMPARE(rig.redStatuses().first(), status);
        QCOMPARE(rig.redStatuses().count(status), rig.redStatuses().size());
        QCOMPARE(rig.engine().GetAISType(), int(AisController::Unknown));
        QCOMPARE(rig.machine().GetState(), int(StateMachine::Idle));
    }

    // Nothing answers for a full cycle of the rates; then the unit does.
    void unitFoundAfterAFullCycle()
    {
        auto unit = FakeUnit::tarvel();
        unit->addFault(FakeUnit::Fault::NoReply);
        StateMachineRig rig(std::move(unit));
        QSignalSpy found(&rig.engine(), &AisController::AISDeviceType);
        const QString port = rig.unit().portPath();
        QVERIFY(rig.openUnit(false));
        QVERIFY(rig.waitForStatus(noUnitText(port)));
        QCOMPARE(found.count(), 0);

        rig.unit().clearFaults();
        QVERIFY(found.wait(5000));
        QCOMPARE(found.first().first().toInt(), int(AisController::Tarvel));
        const QString connected =
            "Connected to Serial Port: " + SerialController::GetPortFriendlyName(port) + " ...";
        QTRY_COMPARE(rig.lastStatus(), connected);
        QVERIFY(!rig.redStatuses().contains(connected));

        // The read that follows says nothing of the search.
        rig.clearRecords();
        rig.machine().OnStartGet();
        QVERIFY(rig.waitForStatus("Ready"));
        QCOMPARE(rig.statuses(), QStringList{"Ready"});
    }
};

int main(int argc, char** argv)
{
    Quaymark2Application app(argc, argv);
    TestDetectionStatus test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_detection_status.moc"
