#include <QtTest>

#include "AisController.h"
#include "EngineRig.h"
#include "Quaymark2Application.h"

// The vendor code of the settings is accepted in replies besides DXV. Runs
// on the program's own application object over a settings store of its own.
class TestAisControllerVendor : public QObject
{
    Q_OBJECT

private slots:
    void settingsVendorIsAccepted_data()
    {
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the setting") << "XYZ" << true;
        QTest::newRow("the setting, other case") << "xyz" << true;
        QTest::newRow("DXV") << "DXV" << true;
        QTest::newRow("another") << "ABC" << false;
    }

    void settingsVendorIsAccepted()
    {
        QFETCH(QString, vendor);
        QFETCH(bool, accepted);
        QCOMPARE(Quaymark2Application::instance()->VendorID(), QString("XYZ"));
        EngineRig rig(FakeUnit::tarvel());
        QVERIFY(rig.open());
        rig.unit().profile().replyVendor = vendor;
        rig.unit().setShellReply("vok", {"1"});
        QSignalSpy volts(&rig.engine(), &AisController::VoltsOk);
        rig.engine().GetVoltsOk();
        QVERIFY(rig.waitForCommand("vok"));
        // A reply of the usual vendor after it shows that it has been handled.
        rig.unit().profile().replyVendor = "DXV";
        QSignalSpy vins(&rig.engine(), &AisController::Vin);
        rig.engine().GetVin(false);
        QVERIFY(vins.wait(3000));
        QCOMPARE(volts.count(), accepted ? 1 : 0);
    }
};

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("user"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, dir.filePath("system"));
    {
        QSettings system(QSettings::SystemScope, "Quaymark", "Quaymark2");
        system.setValue("VendorID", "XYZ");
    }
    Quaymark2Application app(argc, argv);
    TestAisControllerVendor test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_aiscontroller_vendor.moc"
