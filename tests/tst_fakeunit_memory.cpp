#include <QtTest>
#include <QLineEdit>
#include <QRadioButton>

#include <functional>
#include <memory>

#include "AisController.h"
#include "EngineRig.h"
#include "FakeUnitKit.h"
#include "MonotonicClock.h"
#include "Quaymark2Application.h"
#include "StateMachineRig.h"
#include "VendorFile.h"
#include "cUpdateByFile.h"
#include "mmsiChangeNotice.h"

using Edit = std::function<void(WiFiTab &)>;
using Value = std::function<QString(const WiFiTab &)>;
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Value)

namespace {

template <typename T>
T *child(QWidget &parent, const char *name)
{
    T *found = parent.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

void retype(QLineEdit *field, const QString &text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// A Tarvel unit as the command-line fake unit serves it with the feature bits.
std::unique_ptr<FakeUnit> unitWithFeatures(int bits, const FakeUnitProfile &base = FakeUnitProfile::tarvel())
{
    FakeUnitProfile profile = base;
    if (!profile.setFeatures(bits))
        qFatal("features %x refused", bits);
    return std::unique_ptr<FakeUnit>(new FakeUnit(profile));
}

} // namespace

// The fake unit keeps what it is written beyond the configuration items:
// the network module's settings and the items of a vendor file.
class TestFakeUnitMemory : public QObject
{
    Q_OBJECT

private slots:
    // A test that stops the clock leaves it stopped when it fails.
    void cleanup() { MonotonicClock::ClearTestTime(); }

    // Read, one edit in the network view, write, read back: the module
    // lists the new value.
    void moduleKeepsWhatItIsWritten_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<Value>("value");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("port") << Edit([](WiFiTab &t) { retype(child<QLineEdit>(t, "lineEdit_PortNumber"), "2001"); })
                              << Value([](const WiFiTab &t) { return t.getIpLocalPort(); }) << "2000" << "2001";
        QTest::newRow("access-point name with a blank")
            << Edit([](WiFiTab &t) {
                   child<QRadioButton>(t, "radioButton_AccessMode")->click();
                   retype(child<QLineEdit>(t, "lineEdit_SSID"), "Dock Side");
               })
            << Value([](const WiFiTab &t) { return t.getNetworkType() + " " + t.getApmodeSsid(); }) << "1 Quay-AP"
            << "7 Dock Side";
        QTest::newRow("static address")
            << Edit([](WiFiTab &t) {
                   child<QRadioButton>(t, "radioButton_Static")->click();
                   retype(child<QLineEdit>(t, "lineEdit_Gate4"), "254");
               })
            << Value([](const WiFiTab &t) { return t.getIpDhcp() + " " + t.getIpGateway() + " " + t.getIpLocalPort(); })
            << "1 192.168.1.1 2000" << "0 192.168.1.254 2000";
    }

    void moduleKeepsWhatItIsWritten()
    {
        QFETCH(Edit, edit);
        QFETCH(Value, value);
        QFETCH(QString, before);
        QFETCH(QString, after);

        StateMachineRig rig(unitWithFeatures(AisController::WiFi));
        QVERIFY(rig.connectUnit());
        rig.machine().OnStartGet();
        QVERIFY2(rig.waitForStatus("Ready"), qPrintable(rig.statuses().join(" | ")));
        QVERIFY(rig.waitUntilIdle());
        QCOMPARE(value(rig.wifi()), before);

        edit(rig.wifi());
        QCOMPARE(rig.wifi().editedState, 1);
        QCOMPARE(value(rig.wifi()), after);
        rig.clearRecords();
        rig.machine().OnStartSet();
        QVERIFY2(rig.waitForStatus("Configuration saved to the AIS"), qPrintable(rig.statuses().join(" | ")));
        QVERIFY2(rig.waitForStatus("Ready"), qPrintable(rig.statuses().join(" | ")));
        QVERIFY(rig.waitUntilIdle());
        QCOMPARE(rig.wifi().editedState, 0);
        QCOMPARE(value(rig.wifi()), after);

        // And on the next connection.
        rig.disconnectUnit();
        QVERIFY(rig.connectUnit());
        rig.clearRecords();
        rig.machine().OnStartGet();
        QVERIFY2(rig.waitForStatus("Ready"), qPrintable(rig.statuses().join(" | ")));
        QVERIFY(rig.waitUntilIdle());
        QCOMPARE(value(rig.wifi()), after);
    }

    // The MMSI of a vendor file, applied as "Change MMSI" applies it, is the
    // unit's MMSI when it is connected again; its other items are kept too.
    void vendorFileIsKept_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("Tarvel") << int(AisController::Tarvel);
        QTest::newRow("Tarvel II SO") << int(AisController::TarvelIISO);
    }

    void vendorFileIsKept()
    {
        QFETCH(int, kind);
        QVERIFY(setDecryptKey(VendorFile::testKey()));
        MonotonicClock::SetTestTime(1000000);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        const FakeUnitProfile profile =
            kind == AisController::TarvelIISO ? FakeUnitProfile::tarvelIISO() : FakeUnitProfile::tarvel();
        FakeUnitKit kit(profile, 0);
        FakeUnit &unit = kit.unit;
        QVERIFY(unit.isOpen());
        SerialController link;
        AisController engine;
        const FakeUnitProfile::Codes codes = FakeUnitProfile::testCodes();
        engine.SetAccessCodes({codes.access.value(1), codes.access.value(2), codes.access.value(3)});

        cUpdateByFile updater;
        updater.SetTags({VendorFile::testFirstTag(), VendorFile::testSecondTag()});
        updater.SetClockCheckIntervalMs(5);
        updater.SetErrorReporter([](const QString &text) { QFAIL(qPrintable(text)); });
        updater.ConnectEngine(&engine);
        int notices = 0;
        bool failed = false;
        engine.SetUpdateNoticeRunner([&notices, &failed](mmsiChangeNotice &notice) {
            ++notices;
            failed = notice.IsFailure();
            return int(QDialog::Rejected);
        });

        auto connectAndAsk = [&](QString *mmsi, QString *vendor) {
            QSignalSpy device(&engine, &AisController::AISDeviceType);
            engine.OnSerialOpened(&link);
            if (!link.Open(unit.portPath(), SerialController::BAUD38400))
                return false;
            if (!device.wait(10000) || device.first().first().toInt() != kind)
                return false;
            QSignalSpy mmsiSpy(&engine, &AisController::MMSI);
            QSignalSpy vendorSpy(&engine, &AisController::VendorID);
            engine.GetMMSI();
            engine.GetVendorID();
            if (!mmsiSpy.wait(5000) || (vendorSpy.isEmpty() && !vendorSpy.wait(5000)))
                return false;
            *mmsi = mmsiSpy.last().first().toString();
            *vendor = vendorSpy.last().first().toString();
            return true;
        };
        auto disconnect = [&] {
            engine.OnSerialClosed(&link);
            link.Close();
        };

        QString mmsi, vendor;
        QVERIFY(connectAndAsk(&mmsi, &vendor));
        QCOMPARE(mmsi, QStringLiteral("235012345"));
        QCOMPARE(vendor, QStringLiteral("DXV"));

        const QString path = VendorFile::write(
            dir.path(), "unit.cfg",
            VendorFile::text("PCA0412345", {"vendor|1|0|4|0|NLQ|", "mmsi|0|3|8|5|235099876|"}));
        QVERIFY(updater.processFile(path));
        QTRY_COMPARE_WITH_TIMEOUT(notices, 1, 10000);
        QVERIFY(!failed);
        QVERIFY(updater.IsIdle());
        disconnect();

        QVERIFY(connectAndAsk(&mmsi, &vendor));
        QCOMPARE(mmsi, QStringLiteral("235099876"));
        QCOMPARE(vendor, QStringLiteral("NLQ"));
        disconnect();
        MonotonicClock::ClearTestTime();
    }
};

int main(int argc, char **argv)
{
    Quaymark2Application app(argc, argv);
    TestFakeUnitMemory test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fakeunit_memory.moc"
