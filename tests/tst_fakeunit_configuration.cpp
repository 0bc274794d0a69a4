/*
 * The program's own engine talks to a fake unit here, and what comes back through its signals is
 * checked. In the first test a setter runs, the rig waits until nothing is pending, and a getter
 * must then report the value just set. In the second, the engine asks for a file transfer and
 * learns the size, its link is closed so that the XMODEM code can open the same port directly, and
 * the link is opened again afterwards to show that the unit still answers. The helpers that give
 * the unit its memory and its files are attached to the unit inside the rig.
 */
#include <QtTest>

#include <functional>

#include "AisController.h"
#include "EngineRig.h"
#include "FakeUnitFiles.h"
#include "FakeUnitMemory.h"
#include "XmodemPortChannel.h"
#include "cSerialPort.h"
#include "cXmodem1K.h"

using Operation = std::function<void(AisController&)>;
using UnitMaker = std::function<std::unique_ptr<FakeUnit>()>;
// Test table columns travel as QVariant, which needs these function types declared as metatypes.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(UnitMaker)

// The test equipment for configuration runs: a fake unit that answers a
// query with what it was last told, and that moves its network
// configuration file by XMODEM-1K while the program blocks on the transfer.
class TestFakeUnitConfiguration : public QObject
{
    Q_OBJECT

private:
    // Holds the files that are fetched and sent. It lives as long as the test object and is
    // removed with it.
    QTemporaryDir m_dir;

    // The first argument of the last emission of `signal` as text, after
    // `op` ran and its answer came.
    static QString answerOf(AisController& engine, const char* signal, const Operation& op)
    {
        // The spy must exist before the operation runs, or an early signal would be missed.
        QSignalSpy spy(&engine, signal);
        op(engine);
        if (!spy.wait(3000))
            return QStringLiteral("<no answer>");
        // Just the first argument is compared, turned into text: VesselType(52) gives "52", and a
        // signal with three rates is judged by the first of them.
        return spy.last().first().toString();
    }

private slots:
    // If the directory could not be made, this failure stops the run before any of the tests
    // below.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // A row holds a function that makes the unit, not a unit, so the unit is built when its row
    // runs. Setters need lambdas to carry their arguments; getters without arguments can be given
    // as member pointers.
    void settingIsReadBack_data()
    {
        QTest::addColumn<UnitMaker>("unit");
        QTest::addColumn<int>("kind");
        QTest::addColumn<Operation>("set");
        QTest::addColumn<Operation>("get");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<QString>("answer");
        using E = AisController;
        const UnitMaker tarvel = [] { return FakeUnit::tarvel(); };
        const UnitMaker so = [] { return FakeUnit::tarvelIISO(); };
        const UnitMaker vossik = [] { return FakeUnit::vossik(); };
        const UnitMaker olvane = [] { return FakeUnit::olvaneIII(); };
        const QByteArray staticData = SIGNAL(StaticData(tSsdData));
        QTest::newRow("vessel name") << tarvel << int(E::Tarvel)
                                     << Operation([](E& e) { e.SetVesselStaticData("NORTH STAR", "CALL1", 1, 2, 3, 4); })
                                     << Operation(&E::GetVesselStaticData) << staticData << "NORTH STAR";
        // Fifty characters are more than one static data answer gives at once, so this row expects
        // two signals, the last of them with the whole name.
        QTest::newRow("long vessel name")
            << tarvel << int(E::Tarvel)
            << Operation([](E& e) { e.SetVesselStaticData(QString(50, 'N'), "CALL1234", 100, 200, 30, 40); })
            << Operation(&E::GetVesselStaticData) << staticData << QString(50, 'N');
        QTest::newRow("type of ship") << tarvel << int(E::Tarvel) << Operation([](E& e) { e.SetVesselType(52); })
                                      << Operation(&E::GetVesselType) << QByteArray(SIGNAL(VesselType(int))) << "52";
        QTest::newRow("MMSI") << tarvel << int(E::Tarvel) << Operation([](E& e) { e.SetMMSI("235000111"); })
                              << Operation(&E::GetMMSI) << QByteArray(SIGNAL(MMSI(QString))) << "235000111";
        QTest::newRow("MMSI of a Tarvel II SO") << so << int(E::TarvelIISO)
                                                << Operation([](E& e) { e.SetMMSI("235000222"); })
                                                << Operation(&E::GetMMSI) << QByteArray(SIGNAL(MMSI(QString)))
                                                << "235000222";
        // The setter takes two rates and the getter asks for the second, so the answer is 9600 and
        // not 38400.
        QTest::newRow("NMEA2 rate") << tarvel << int(E::Tarvel) << Operation([](E& e) { e.SetNmeaBauds(38400, 9600); })
                                    << Operation(&E::GetNmea2Baud) << QByteArray(SIGNAL(Nmea2Baud(int))) << "9600";
        QTest::newRow("GNSS mode") << tarvel << int(E::Tarvel) << Operation([](E& e) { e.SetGnssMode(3); })
                                   << Operation(&E::GetGnssMode) << QByteArray(SIGNAL(GnssMode(int))) << "3";
        QTest::newRow("Orbicast") << tarvel << int(E::Tarvel) << Operation([](E& e) { e.sendSetOrbicastEnabled("1"); })
                                  << Operation(&E::sendGetOrbicastEnabled)
                                  << QByteArray(SIGNAL(orbicastEnabledReceived(QString))) << "1";
        QTest::newRow("message 24 rate") << vossik << int(E::Vossik) << Operation([](E& e) { e.SetMsg24Rate(120); })
                                         << Operation(&E::GetMsg24Rate) << QByteArray(SIGNAL(Msg24Rate(int))) << "120";
        QTest::newRow("message 14 text") << vossik << int(E::Vossik)
                                         << Operation([](E& e) { e.SetMsg14Text("HELP, NOW"); })
                                         << Operation(&E::GetMsg14Text) << QByteArray(SIGNAL(Msg14Text(QString)))
                                         << "HELP, NOW";
        QTest::newRow("Olvane MMSI") << olvane << int(E::OlvaneIII) << Operation([](E& e) { e.SetMMSI("235000333"); })
                                     << Operation(&E::GetMMSI) << QByteArray(SIGNAL(MMSI(QString))) << "235000333";
        QTest::newRow("Olvane rates") << olvane << int(E::OlvaneIII)
                                      << Operation([](E& e) { e.SetBaudRates(9600, 4800, 38400); })
                                      << Operation(&E::GetBaudRates) << QByteArray(SIGNAL(BaudRates(int, int, int)))
                                      << "9600";
    }

    void settingIsReadBack()
    {
        QFETCH(UnitMaker, unit);
        QFETCH(int, kind);
        QFETCH(Operation, set);
        QFETCH(Operation, get);
        QFETCH(QByteArray, signal);
        QFETCH(QString, answer);
        EngineRig rig(unit());
        // Declared after the rig, so it is destroyed before the rig whose unit it refers to.
        FakeUnitMemory memory(rig.unit());
        QVERIFY(rig.open(kind));
        set(rig.engine());
        // The query must wait until the setting has been dealt with, or it could be answered with
        // the old value.
        QVERIFY(rig.waitForNoPending());
        // This signal carries a struct, which answerOf cannot turn into text, so the name is taken
        // out of it here.
        if (signal == SIGNAL(StaticData(tSsdData))) {
            QSignalSpy spy(&rig.engine(), &AisController::StaticData);
            get(rig.engine());
            // Waits for an emission whose name is marked valid, since an earlier one may arrive
            // before the name is complete.
            QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty() && spy.last().first().value<tSsdData>().nameValid, 3000);
            QCOMPARE(spy.last().first().value<tSsdData>().name, answer);
            // The count separates the two cases: a 50-character name comes in two steps, "NORTH
            // STAR" in one.
            QCOMPARE(spy.count(), answer.size() > 40 ? 2 : 1);
            return;
        }
        QCOMPARE(answerOf(rig.engine(), signal.constData(), get), answer);
    }

    // Fetching and sending the network file, with the program's transfer
    // engine blocking the GUI thread on a direct port, as the file tab runs it.
    void networkFileMovesBothWays_data()
    {
        QTest::addColumn<bool>("fetch");
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("complete");
        QTest::newRow("fetch") << true << int(FakeUnitFiles::Fault::None) << true;
        QTest::newRow("send") << false << int(FakeUnitFiles::Fault::None) << true;
        QTest::newRow("send cancelled by the unit") << false << int(FakeUnitFiles::Fault::CancelReceive) << false;
    }

    void networkFileMovesBothWays()
    {
        QFETCH(bool, fetch);
        QFETCH(int, fault);
        QFETCH(bool, complete);
        // The parts add up to 8 + 11 + 12 + 1500 + 2 = 1533 bytes, more than one 1024-byte block
        // and not a whole number of blocks, so the transfer has to handle both a second block and
        // a partly filled one.
        const QByteArray held = "[wifi]\r\nport=5000\r\nwifimode=1\r\n" + QByteArray(1500, 'x') + "\r\n";
        const QByteArray local = "[wifi]\r\nport=6000\r\nwifimode=2\r\n";
        EngineRig rig(FakeUnit::tarvel());
        FakeUnitFiles files(rig.unit());
        files.setFile("/cfg/usernet.cfg", held);
        files.setFault(FakeUnitFiles::Fault(fault));
        QVERIFY(rig.open());

        const QString path = m_dir.filePath(fetch ? "received.cfg" : "send.cfg");
        if (!fetch) {
            // The file object ends with this block, which flushes and closes the file before the
            // transfer reads it.
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(local);
        }
        QSignalSpy fta(&rig.engine(), &AisController::morventFtaReceived);
        if (fetch)
            rig.engine().sendTarvelPdxvFtr("/cfg/usernet.cfg", false, false);
        else
            rig.engine().sendTarvelPdxvFts("/cfg/usernet.cfg", local.size(), false);
        QVERIFY(fta.wait(3000));
        // The size comes from the unit's announcement. A fetch needs it because XMODEM pads the
        // last block and does not itself say where the data ends.
        const int size = fta.first().at(0).toInt();
        QCOMPARE(size, fetch ? held.size() : local.size());

        // The transfer opens the same port path itself, so the engine must let go of it first;
        // otherwise two readers would compete for the bytes.
        QVERIFY(rig.link().Close());
        int result = 0;
        {
            cSerialPort port(rig.unit().portPath().toLatin1().constData(), BAUD38400);
            QVERIFY(port.isOpen());
            // The transfer code is given two plain functions with no port among its arguments, so
            // the port they work on has to be bound before it starts.
            XmodemPortChannel::bind(&port);
            cXmodem1K xmodem(&XmodemPortChannel::read, &XmodemPortChannel::write);
            result = fetch ? xmodem.receiveFile(path.toLocal8Bit().constData(), size, nullptr)
                           : xmodem.sendFile(path.toLocal8Bit().constData(), nullptr);
            // Unbound while the port still exists, so the channel does not keep a pointer to an
            // object that ends with this block.
            XmodemPortChannel::bind(nullptr);
        }
        // Keeps the event loop running until the unit has finished its side, which may be a little
        // after the blocking call returns.
        QTRY_VERIFY_WITH_TIMEOUT(!files.busy(), 10000);
        QCOMPARE(files.completed(), complete ? 1 : 0);
        if (fetch) {
            // The result is the number of bytes: 1533, without the padding of the last block.
            QCOMPARE(result, held.size());
            QFile in(path);
            QVERIFY(in.open(QIODevice::ReadOnly));
            QCOMPARE(in.readAll(), held);
        } else if (complete) {
            QCOMPARE(result, local.size());
            QCOMPARE(files.file("/cfg/usernet.cfg"), local);
        } else {
            // A cancelled send reports fewer than the 31 bytes of the local file, and the unit
            // keeps its old file whole, not a partly written one.
            QVERIFY(result < local.size());
            QCOMPARE(files.file("/cfg/usernet.cfg"), held);
        }

        // The unit reads its line again: the next request is answered.
        QVERIFY(rig.link().Open(rig.unit().portPath(), SerialController::BAUD38400));
        // Created before the request so that the acknowledgement cannot slip past it.
        QSignalSpy reset(&rig.engine(), &AisController::morventWirelessResetAckReceived);
        rig.engine().sendMorventWiFiReset();
        QVERIFY(reset.wait(3000));
        // The count shows that the unit carried out one reset, besides the engine having seen an
        // acknowledgement.
        QCOMPARE(files.resets(), 1);
    }
};

QTEST_GUILESS_MAIN(TestFakeUnitConfiguration)
#include "tst_fakeunit_configuration.moc"
