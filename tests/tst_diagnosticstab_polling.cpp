/*
 * Checks which requests the diagnostics tab sends, in what order and under which conditions, and
 * what it shows of the answers. DiagRig ties a tab to an engine and a fake unit; the tests call
 * the tab's slots directly, wait for the engine's signal, then read the unit's record of received
 * lines and the tab's child widgets. That record grows from the opening on, so tests compare whole
 * lists, skip a known prefix or note a start position. A request counts as absent only after a
 * drain has shown that everything written earlier has arrived.
 */
#include <QtTest>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include <memory>

#include "AisEncoder.h"
#include "DiagnosticsTab.h"
#include "EngineRig.h"
#include "EngineWire.h"
#include "QLed.h"
#include "VesselData.h"

// The diagnostics tab polling a fake unit through the real engine and
// serial link. The poll timer is driven by hand (its own interval is set
// out of reach), so every tick's request and answer can be followed.
namespace {

// One day in milliseconds, 86,400,000, which still fits a 32-bit int.
constexpr int kNever = 24 * 3600 * 1000;

// Any kind other than the two listed gets a Tarvel unit, so a new kind needs its own case here or
// it is tested against the wrong unit.
std::unique_ptr<FakeUnit> unitOfKind(int kind)
{
    switch (kind) {
    case AisController::Vossik:
        return FakeUnit::vossik();
    case AisController::OlvaneIII:
        return FakeUnit::olvaneIII();
    default:
        return FakeUnit::tarvel();
    }
}

// The other members dereference rig, which stays null until open() has run, so a test must check
// open() first.
struct DiagRig
{
    // Declared before the tab so that it is destroyed after it: the tab holds connections to an
    // engine that must outlive it.
    std::unique_ptr<EngineRig> rig;
    DiagnosticsTab tab;

    bool open(int kind)
    {
        rig.reset(new EngineRig(unitOfKind(kind)));
        if (!rig->open(kind))
            return false;
        // The long intervals are set before the tab learns of the engine, so no timer tick of its
        // own can mix with the ticks a test makes by hand.
        tab.SetTimerIntervals(kNever, kNever);
        tab.OnAisOpened(&rig->engine());
        tab.OnAISDeviceType(kind, 0, QString());
        return true;
    }

    FakeUnit &unit() { return rig->unit(); }

    // Returns once the unit has read everything the engine wrote before:
    // a blank line written after it has arrived.
    bool drain()
    {
        // Taken before the blank line is written, so that an earlier blank line in the record
        // cannot end the wait too soon.
        const int from = unit().received().size();
        rig->engine().sendBlankLine();
        return unit().waitForLineMatching([](const QByteArray &line) { return line == "\r\n"; }, 3000, from) >= 0;
    }

    // One poll tick; with `answer` (an engine signal), until it has come.
    bool tick(const QString &answer)
    {
        // With no answer named there is nothing to wait for, and the tick reports success at once.
        // A request sent here by mistake shows up later, when the test drains and compares
        // asked().
        if (answer.isEmpty()) {
            tab.OnTimeout();
            return true;
        }
        // The leading "2" is the code Qt's SIGNAL() macro puts before a signature, which lets the
        // signal be chosen at run time. The spy exists before the tick, so even an answer arriving
        // during OnTimeout() is caught.
        QSignalSpy answered(&rig->engine(), QByteArray("2" + answer.toLatin1()).constData());
        tab.OnTimeout();
        // The count is checked first because wait() only notices signals emitted after it starts;
        // an answer already recorded would otherwise run into the timeout.
        return answered.count() > 0 || answered.wait(3000);
    }

    // The unit items and measurements asked for: shell commands and the
    // queries of the test mode, without the LED requests.
    QStringList asked()
    {
        QStringList out;
        for (const FakeUnit::Command &command : unit().commands()) {
            if (command.text != QLatin1String("get_leds"))
                out << command.text;
        }
        // Shell commands are listed before these queries, so order is kept within each group but
        // not between the two.
        for (const QByteArray &line : unit().received()) {
            const QByteArray code = line.trimmed();
            if (code.startsWith('#') && code != "#0011" && code != "#001F")
                out << QString::fromLatin1(code);
        }
        return out;
    }

    // Counts both forms an LED request can take, the shell command and the $DUAIQ sentence, so the
    // same check serves every kind of unit.
    int ledRequests()
    {
        int count = 0;
        for (const QByteArray &line : unit().received()) {
            if (line.contains(",get_leds,") || line.startsWith("$DUAIQ,LED*"))
                ++count;
        }
        return count;
    }

    QLabel *label(const char *name) { return tab.findChild<QLabel *>(name); }
};

// Hands the tab a Class B own vessel, which stands for a transmission received back. The polling
// tests use it to make the tab ask for the VSWR.
void ownReportBack(DiagnosticsTab &tab)
{
    VesselData vessels;
    vessels.SetOwnVessel("235012345", VesselData::VesselClassB, 0.0, 0.0, 'A');
    tab.OnVesselDataReceived(&vessels);
}

} // namespace

class TestDiagnosticsTabPolling : public QObject
{
    Q_OBJECT

private slots:
    void pollOrder_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("transmitted");
        QTest::addColumn<QStringList>("answers");  // per tick: the answer awaited, or none
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QString>("bootloader");
        QTest::addColumn<QString>("product");

        const QStringList unitItems = {"VendorID(QString)", "BootloaderVersion(QString)", "PCASerialNumber(QString)",
                                       "ProductSerialNumber(QString)"};
        const QStringList unitAsked = {"nvgets \"vendor\"", "bootver", "getserno", "getpserno"};
        // Nine ticks but seven requests: the four unit items, then a repeating round of VSWR,
        // supply check and input voltage. With nothing transmitted the VSWR turn passes silently,
        // which gives the empty entries at ticks 4 and 7, counted from 0.
        QTest::newRow("Tarvel, nothing transmitted")
            << 1 << false << unitItems + QStringList{"", "VoltsOk(bool)", "Vin(int)", "", "VoltsOk(bool)"}
            << unitAsked + QStringList{"vok", "vin", "vok"} << "01.03.00" << "AT0098765";
        // The same round with the VSWR turn used: eight ticks, eight requests, the last one
        // starting the second round.
        QTest::newRow("Tarvel, transmitted")
            << 1 << true << unitItems + QStringList{"VSWR(double)", "VoltsOk(bool)", "Vin(int)", "VSWR(double)"}
            << unitAsked + QStringList{"vswr", "vok", "vin", "vswr"} << "01.03.00" << "AT0098765";
        QTest::newRow("Vossik, transmitted")
            << 4 << true << unitItems + QStringList{"VSWR(double)", "VoltsOk(bool)", "Vin(int)"}
            << unitAsked + QStringList{"vswr", "vok", "vin"} << "01.03.00" << "AT0098765";
        // No vendor and no PCA serial number; the supply is not asked of it.
        QTest::newRow("Olvane III, transmitted")
            << 5 << true
            << QStringList{"", "BootloaderVersion(QString)", "ProductSerialNumber(QString)", "VSWR(double)", "", "",
                           "VSWR(double)"}
            << QStringList{"#0083", "#0082", "#0080", "#0080"} << "0102" << "1234567";
    }

    void pollOrder()
    {
        QFETCH(int, kind);
        QFETCH(bool, transmitted);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, asked);
        QFETCH(QString, bootloader);
        QFETCH(QString, product);
        DiagRig d;
        QVERIFY(d.open(kind));
        if (transmitted)
            ownReportBack(d.tab);
        // Not on show: the ticks ask nothing.
        for (int i = 0; i < 3; ++i)
            QVERIFY(d.tick(QString()));
        // Draining before the comparison matters, as a request still on its way would make the
        // empty list pass wrongly.
        QVERIFY(d.drain());
        QCOMPARE(d.asked(), QStringList());

        d.tab.TabSelected();
        for (int i = 0; i < answers.size(); ++i)
            QVERIFY2(d.tick(answers.at(i)), qPrintable(QString("tick %1: %2").arg(i).arg(answers.at(i))));
        // The last tick may be one that expects no answer, so the line is drained again before the
        // full list is compared.
        QVERIFY(d.drain());
        QCOMPARE(d.asked(), asked);
        QCOMPARE(d.label("labelBootloaderVersion")->text(), bootloader);
        QCOMPARE(d.label("labelProductSerialNumber")->text(), product);
    }

    // Six ticks, one of them silent, leave five requests and put the input voltage next in turn. A
    // version report must instead send the poll back to the vendor, while the supply result
    // already shown stays visible.
    void versionReportReadsTheUnitItemsAgain()
    {
        DiagRig d;
        QVERIFY(d.open(AisController::Tarvel));
        d.tab.TabSelected();
        for (const char *answer : {"VendorID(QString)", "BootloaderVersion(QString)", "PCASerialNumber(QString)",
                                   "ProductSerialNumber(QString)", "", "VoltsOk(bool)"})
            QVERIFY(d.tick(answer));
        // The version comes from the configuration read, through the engine.
        QSignalSpy version(&d.rig->engine(), &AisController::Version);
        d.rig->engine().GetVersion(false);
        QVERIFY(version.wait(3000));
        QCOMPARE(d.label("labelVersion")->text(), QString("040200.01.07.00"));
        QVERIFY(!d.label("labelVoltsOk")->isHidden());
        QVERIFY(d.tick("VendorID(QString)"));
        QVERIFY(d.tick("BootloaderVersion(QString)"));
        QVERIFY(d.drain());
        // The first five entries are the four unit items and "vok"; what follows is the version
        // query and the restarted poll.
        QCOMPARE(d.asked().mid(5), QStringList({"appver", "nvgets \"vendor\"", "bootver"}));
    }

    void ledRequestsOnlyWhileOnShow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("asksLeds");
        QTest::newRow("Tarvel") << 1 << true;
        QTest::newRow("Olvane III") << 5 << true;
        QTest::newRow("Vossik") << 4 << false;
    }

    void ledRequestsOnlyWhileOnShow()
    {
        QFETCH(int, kind);
        QFETCH(bool, asksLeds);
        DiagRig d;
        QVERIFY(d.open(kind));
        QTimer *ledTimer = d.tab.findChild<QTimer *>("ledTimer");
        QVERIFY(ledTimer);
        QSignalSpy ticks(ledTimer, &QTimer::timeout);
        // Clears the spy first, so each call waits for fresh timeouts. This proves that the timer
        // was running in the phases where no request is expected.
        auto waitTicks = [&](int count) {
            ticks.clear();
            return QTest::qWaitFor([&] { return ticks.count() >= count; }, 5000);
        };

        // The LED timer runs fast here while the tab is not on show, so a count of zero comes from
        // the tab holding back and not from an idle timer.
        d.tab.SetTimerIntervals(kNever, 5);
        QVERIFY(waitTicks(5));
        QVERIFY(d.drain());
        QCOMPARE(d.ledRequests(), 0);

        // On show: asked at once, then on every tick.
        d.tab.SetTimerIntervals(kNever, kNever);
        // With the timer out of reach again, the single request counted below can only come from
        // the selection itself.
        d.tab.TabSelected();
        QVERIFY(d.tab.IsSelected());
        QVERIFY(d.drain());
        QCOMPARE(d.ledRequests(), asksLeds ? 1 : 0);
        d.tab.SetTimerIntervals(kNever, 5);
        QVERIFY(waitTicks(5));
        QVERIFY(d.drain());
        // One request from the selection plus one for each of at least five ticks makes six; the
        // timer may tick again during the drain, hence no exact count.
        if (asksLeds)
            QVERIFY2(d.ledRequests() >= 6, qPrintable(QString::number(d.ledRequests())));
        else
            QCOMPARE(d.ledRequests(), 0);

        // Off show, and on show without a unit: nothing more.
        d.tab.TabDeselected();
        QVERIFY(d.drain());
        const int asked = d.ledRequests();
        QVERIFY(waitTicks(5));
        // Selecting and closing follow each other without a return to the event loop here, so no
        // timer tick falls between them and exactly one request is added.
        d.tab.TabSelected();
        d.tab.OnAisClosed(&d.rig->engine());
        QVERIFY(waitTicks(5));
        QVERIFY(d.drain());
        QCOMPARE(d.ledRequests(), asked + (asksLeds ? 1 : 0));  // the one of TabSelected
    }

    void answeredLedsLightTheLamps()
    {
        DiagRig d;
        QVERIFY(d.open(AisController::Tarvel));
        d.unit().setShellReply("get_leds", {"12"});
        // Set up before the selection, because TabSelected() sends the LED request at once and no
        // poll tick is needed.
        QSignalSpy leds(&d.rig->engine(), &AisController::LEDs);
        d.tab.TabSelected();
        QVERIFY(leds.wait(3000));
        QLed *blue = d.tab.findChild<QLed *>("blueLed");
        QVERIFY(blue->value() && d.tab.findChild<QLed *>("greenLed")->value());
        QVERIFY(!d.tab.findChild<QLed *>("redLed")->value());
        QCOMPARE(blue->toolTip(), QString("Silent Mode ON"));
    }

    void statisticsShownAndReset()
    {
        DiagRig d;
        QVERIFY(d.open(AisController::Tarvel));
        EngineWire wire(*d.rig);
        QStringList lines;
        // Two reports from other stations on channel A and one on B, then an own report (AIVDO) on
        // B: received 2 and 1, transmitted 0 and 1.
        lines << AisEncoder::ClassAPosition(1, 244123456, 100, 3000, 30900000, 900).Sentences("AIVDM", 'A');
        lines << AisEncoder::ClassAPosition(1, 244123457, 100, 3000, 30900000, 900).Sentences("AIVDM", 'A');
        lines << AisEncoder::ClassBPosition(244123458, 52, 3000, 30900000, 1800).Sentences("AIVDM", 'B');
        lines << AisEncoder::ClassBPosition(235012345, 0, 3000, 30900000, 0).Sentences("AIVDO", 'B');
        QVERIFY(wire.sendLines(lines));
        // The own report and the stations heard tick the checklist on the way.
        const QImage tick = QPixmap(":/Images/Resources/diagtick.gif").toImage();
        // The tab has not been selected yet, so the checklist is kept up to date even while it is
        // not on show.
        QCOMPARE(d.label("labelReceived")->pixmap(Qt::ReturnByValue).toImage(), tick);
        QCOMPARE(d.label("labelTransmitted")->pixmap(Qt::ReturnByValue).toImage(), tick);
        d.tab.TabSelected();
        QVERIFY(d.tick("VendorID(QString)"));
        QCOMPARE(d.label("labelRXA")->text(), QString("2"));
        QCOMPARE(d.label("labelRXB")->text(), QString("1"));
        QCOMPARE(d.label("labelTXA")->text(), QString("0"));
        QCOMPARE(d.label("labelTXB")->text(), QString("1"));
        QPushButton *reset = d.tab.findChild<QPushButton *>("pushResetStatistics");
        QVERIFY(reset->isEnabled());
        QTest::mouseClick(reset, Qt::LeftButton);
        for (const char *name : {"labelRXA", "labelRXB", "labelTXA", "labelTXB"})
            QCOMPARE(d.label(name)->text(), QString("0"));
        // Another tick refreshes the figures from the engine; had the click only blanked the
        // labels, the 2 would come back. The poll also carries on with its second item, so a reset
        // does not restart it.
        QVERIFY(d.tick("BootloaderVersion(QString)"));
        QCOMPARE(d.label("labelRXA")->text(), QString("0"));  // the engine's counters were cleared
    }

    void engineSignalsReachTheTabUntilClosed()
    {
        DiagRig d;
        QVERIFY(d.open(AisController::Tarvel));
        EngineWire wire(*d.rig);
        QVERIFY(wire.sendSentences({"$AIALR,081502.00,012,A,V,AIS: Antenna VSWR exceeds limit",
                                    "$GPRMC,081502.00,A,5130.5012,N,00005.1234,W,0.1,123.4,010124,,,A"}));
        QTableWidget *alarms = d.tab.findChild<QTableWidget *>("tableWidgetAlarms");
        QCOMPARE(alarms->rowCount(), 1);
        // The alarm number loses its leading zero, 012 becoming 12, and the time 081502.00 is
        // shown as 08:15:02.
        QCOMPARE(alarms->item(0, 0)->text(), QString("12"));
        QCOMPARE(alarms->item(0, 1)->text(), QString("08:15:02"));
        QCOMPARE(alarms->item(0, 3)->text(), QString("AIS: Antenna VSWR exceeds limit"));
        QTableWidget *messages = d.tab.findChild<QTableWidget *>("tableWidgetMessages");
        const int shown = messages->rowCount();
        QVERIFY(shown >= 1);  // the wire's own sync message
        QSignalSpy mmsi(&d.rig->engine(), &AisController::MMSI);
        d.rig->engine().GetMMSI();
        QVERIFY(mmsi.wait(3000));
        const QImage tick = QPixmap(":/Images/Resources/diagtick.gif").toImage();
        QCOMPARE(d.label("labelMMSI")->pixmap(Qt::ReturnByValue).toImage(), tick);
        QCOMPARE(d.label("labelGPS")->pixmap(Qt::ReturnByValue).toImage(), tick);

        // Only the tab is told of the closing; the engine keeps running and still takes the next
        // sentence. That alarm has a new number, 013, so it would add a second row if it reached
        // the tab.
        d.tab.OnAisClosed(&d.rig->engine());
        QVERIFY(!d.tab.findChild<QPushButton *>("pushResetStatistics")->isEnabled());
        QVERIFY(wire.sendSentences({"$AIALR,081600.00,013,A,V,Low supply"}));
        QCOMPARE(alarms->rowCount(), 1);
        QCOMPARE(messages->rowCount(), shown);
    }

    void silentModeOfAnOlvaneUnit()
    {
        DiagRig d;
        QVERIFY(d.open(AisController::OlvaneIII));
        // Marks the end of what opening the unit has already sent, so only a line written after
        // the click can match.
        const int from = d.unit().received().size();
        QTest::mouseClick(d.tab.findChild<QToolButton *>("toolButtonSilent"), Qt::LeftButton);
        QVERIFY(d.unit().waitForLineMatching([](const QByteArray &line) { return line.contains(",TRG,02,33*"); },
                                             3000, from) >= 0);
    }
};

// Supplies a main() with the application object that widgets need. The moc output is included
// below it because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestDiagnosticsTabPolling)

#include "tst_diagnosticstab_polling.moc"
