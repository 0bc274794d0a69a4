/*
 * Checks how port records turn into the entries offered to the user, first by converting hand-made
 * records and then through the live port list with a declared port added. The declared port and
 * the application's port name outlast a single test, so cleanup() resets both. The application
 * object has to exist before the tests run, since they reach it through instance().
 */
#include <QtTest>

#include "BuildConfig.h"
#include "Quaymark2Application.h"
#include "SerialController.h"

// The port list the user picks from: names fit for the user, the unit's own
// USB port recognised by its IDs, and ports that are never a unit left out.
class TestPortEnumeration : public QObject
{
    Q_OBJECT

private:
    // The IDs come from the build's macros, so the rows follow them. The rows for other devices
    // hold as long as their literal IDs differ from these.
    static constexpr quint16 kVid = QM2_UNIT_USB_VID;
    static constexpr quint16 kPid = QM2_UNIT_USB_PID;

private slots:
    // Qt Test runs this after each test function and data row, also when a check has failed and
    // returned early, so no declared port or setting leaks into the next one.
    void cleanup()
    {
        SerialController::DeclareUnitPortForTesting(QString());
        Quaymark2Application::instance()->SetPortName(QString());
    }

    void entryOfOneRecord_data()
    {
        QTest::addColumn<QString>("portName");
        QTest::addColumn<QString>("friendlyName");
        QTest::addColumn<bool>("hasIds");
        // The IDs travel as int and are narrowed to quint16 when the record is built.
        QTest::addColumn<int>("vid");
        QTest::addColumn<int>("pid");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<bool>("isUnitPort");
        const QString ais = "AIS Virtual COM Port";

        // With no name reported, matching IDs alone give both the fixed name and the unit flag.
        QTest::newRow("unit's port without a name") << "ttyACM0" << "" << true << int(kVid) << int(kPid) << true << ais << true;
        QTest::newRow("other device without a name") << "ttyUSB0" << "" << true << 0x0403 << 0x6001 << true << "ttyUSB0" << false;
        QTest::newRow("port without USB IDs") << "ttyS0" << "" << false << 0 << 0 << true << "ttyS0" << false;
        // Vendor and product must both match; the vendor alone leaves an ordinary port shown under
        // its port name.
        QTest::newRow("unit's vendor, other product") << "ttyUSB1" << "" << true << int(kVid) << 0x1234 << true << "ttyUSB1" << false;
        // The numbers match here, but hasIds is false, so they must be ignored.
        QTest::newRow("IDs not reported") << "ttyACM3" << "" << false << int(kVid) << int(kPid) << true << "ttyACM3" << false;
        // Name and flag are decided separately: the chip name is replaced although the IDs say
        // that this is not the unit.
        QTest::newRow("STM32 name on another device") << "ttyACM1" << "STM32 Virtual ComPort" << true << 0x1111 << 0x2222 << true << ais << false;
        QTest::newRow("chip maker's name on the unit") << "COM3" << "STMicroelectronics Virtual COM Port (COM3)" << true << int(kVid) << int(kPid) << true << ais << true;
        QTest::newRow("STM Virtual name") << "COM5" << "STM Virtual COM Port" << false << 0 << 0 << true << ais << false;
        QTest::newRow("chip name in other case") << "COM6" << "stm32 bridge" << false << 0 << 0 << true << "stm32 bridge" << false;
        QTest::newRow("named device keeps its name") << "ttyUSB2" << "FT232R USB UART" << true << 0x0403 << 0x6001 << true << "FT232R USB UART" << false;
        QTest::newRow("unit keeps a name it reports") << "ttyACM2" << "Transponder" << true << int(kVid) << int(kPid) << true << "Transponder" << true;
        // The explicit lengths carry the text past the NUL: 4 + 1 + 4 = 9 and 3 + 1 + 3 = 7.
        // Without them the literals would end at the NUL and the row would test nothing.
        QTest::newRow("texts cut at NUL") << QString::fromLatin1("COM4\0junk", 9) << QString::fromLatin1("Dev\0ice", 7) << false << 0 << 0 << true << "Dev" << false;
        // The names left out are matched with regard to case, as the lower-case rows show.
        QTest::newRow("LPT1 left out") << "LPT1" << "Printer Port" << false << 0 << 0 << false << "" << false;
        QTest::newRow("lpt1 listed") << "lpt1" << "" << false << 0 << 0 << true << "lpt1" << false;
        QTest::newRow("Bluetooth service port left out") << "cu.Bluetooth-Incoming-Port" << "" << false << 0 << 0 << false << "" << false;
        QTest::newRow("bluetooth in other case listed") << "cu.bluetooth-incoming-port" << "" << false << 0 << 0 << true << "cu.bluetooth-incoming-port" << false;
    }

    void entryOfOneRecord()
    {
        QFETCH(QString, portName);
        QFETCH(QString, friendlyName);
        QFETCH(bool, hasIds);
        QFETCH(int, vid);
        QFETCH(int, pid);
        QFETCH(bool, listed);
        QFETCH(QString, shownName);
        QFETCH(bool, isUnitPort);

        const SerialController::PortRecord record{portName, friendlyName, hasIds, quint16(vid), quint16(pid)};
        const auto entries = SerialController::PortEntriesFromRecords({record});
        QCOMPARE(entries.size(), listed ? 1 : 0);
        // The list is empty for a port left out, so entries[0] below would be out of range.
        if (!listed)
            return;
        // Takes the part before the first NUL, or the whole name if there is none: "COM4\0junk"
        // gives "COM4".
        QCOMPARE(entries[0].portName, portName.section(QChar(0), 0, 0));
        QCOMPARE(entries[0].friendlyName, shownName);
        QCOMPARE(entries[0].isUnitPort, isUnitPort);
    }

    // Sorting would put ttyS0 before ttyS1, and favouring the unit would move ttyACM0 to the
    // front; neither may happen, and dropping LPT2 must not disturb the rest.
    void listKeepsTheSystemsOrder()
    {
        const QList<SerialController::PortRecord> records = {
            {"ttyS1", "", false, 0, 0},
            {"LPT2", "", false, 0, 0},
            {"ttyACM0", "", true, kVid, kPid},
            {"ttyS0", "", false, 0, 0},
        };
        QStringList names;
        for (const auto &entry : SerialController::PortEntriesFromRecords(records))
            names << entry.portName;
        QCOMPARE(names, QStringList({"ttyS1", "ttyACM0", "ttyS0"}));
    }

    // The match is on the start of the name and minds the case; "STM" with nothing after it is not
    // enough.
    void unitChipNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isChip");
        QTest::newRow("maker") << "STMicroelectronics Virtual COM Port" << true;
        QTest::newRow("STM Virtual") << "STM Virtual ComPort" << true;
        QTest::newRow("STM32") << "STM32 Virtual ComPort" << true;
        QTest::newRow("other case") << "Stm32 Virtual ComPort" << false;
        QTest::newRow("not at the start") << "USB STM32" << false;
        QTest::newRow("STM alone") << "STM" << false;
        QTest::newRow("empty") << "" << false;
    }

    void unitChipNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, isChip);
        QCOMPARE(SerialController::isSTVirtualComPort(name), isChip);
    }

    // The system's ports with a port declared to be the unit's, as tests do
    // for a pseudo-terminal, and the questions asked of the setting.
    void declaredUnitPortAndTheSetting()
    {
        const QString name = "/dev/qm2-declared-unit-port";
        // Nothing is known under this name yet, so the answers further down must come from the
        // declaration.
        QVERIFY(SerialController::GetPortFriendlyName(name).isEmpty());

        SerialController::DeclareUnitPortForTesting(name);
        bool found = false;
        for (const auto &entry : SerialController::GetSerialPorts()) {
            if (entry.portName == name) {
                // Fails if the declared port is listed twice.
                QVERIFY(!found);
                found = true;
                QCOMPARE(entry.friendlyName, QString("AIS Virtual COM Port"));
                QVERIFY(entry.isUnitPort);
            }
        }
        // The loop passes silently when no entry matches, so the hit itself has to be checked.
        QVERIFY(found);
        QCOMPARE(SerialController::GetPortFriendlyName(name), QString("AIS Virtual COM Port"));
        QVERIFY(SerialController::GetPortFriendlyName("/dev/qm2-no-such-port").isEmpty());

        Quaymark2Application *app = Quaymark2Application::instance();
        QVERIFY(!SerialController::isUsbPortUsed()); // the setting is empty
        app->SetPortName(name);
        QVERIFY(SerialController::isUsbPortUsed());
        app->SetPortName("/dev/qm2-no-such-port");
        QVERIFY(!SerialController::isUsbPortUsed());

        // The setting keeps its name while the port is withdrawn, so the answer must follow the
        // ports present and not the setting alone.
        app->SetPortName(name);
        SerialController::DeclareUnitPortForTesting(QString());
        QVERIFY(!SerialController::isUsbPortUsed());
    }
};

// Written out because QTEST_MAIN would create a plain Qt application instead of
// Quaymark2Application. The application is declared first and so outlives the test object.
int main(int argc, char **argv)
{
    Quaymark2Application app(argc, argv);
    TestPortEnumeration test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_portenumeration.moc"
