#include <QtTest>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include "AisController.h"
#include "AlarmData.h"
#include "DiagnosticsTab.h"
#include "GpsData.h"
#include "QLed.h"
#include "VesselData.h"

// The diagnostics tab driven through its slots, as the engine's signals
// would drive it; the engine is attached without a link, so it sends nothing.
namespace {

// Callers use the result without a null check, so a missing child must not return. qFatal ends the
// whole run and names the child, which also catches an object renamed in the tab. T need not be a
// widget: the timers are found this way too.
template <class T>
T *child(QWidget &parent, const QString &name)
{
    T *found = parent.findChild<T *>(name);
    if (!found)
        qFatal("no child %s", qPrintable(name));
    return found;
}

QLabel *label(DiagnosticsTab &tab, const QString &name) { return child<QLabel>(tab, name); }

bool shows(QLabel *label, const char *image)
{
    // QPixmap has no equality operator, so both pictures are converted to QImage, whose comparison
    // looks at the contents. The label must therefore hold the resource picture unscaled.
    return label->pixmap(Qt::ReturnByValue).toImage() == QPixmap(QLatin1String(image)).toImage();
}
bool ticked(QLabel *label) { return shows(label, ":/Images/Resources/diagtick.gif"); }
bool crossed(QLabel *label) { return shows(label, ":/Images/Resources/diagcross.gif"); }

// Widgets that show and hide together.
const QMap<QString, QStringList> &groups()
{
    // The group names exist only for these tests, while the strings in the lists are object names
    // in the tab. Built once, on first use.
    static const QMap<QString, QStringList> map = {
        {"received", {"labelReceivedLabel", "labelReceived"}},
        {"antenna", {"labelAntennaLabel", "labelAntenna"}},
        {"voltsOk", {"labelVoltsOkLabel", "labelVoltsOk"}},
        {"rx", {"labelRXALabel", "labelRXA", "labelRXBLabel", "labelRXB"}},
        {"tx", {"labelTXALabel", "labelTXA", "labelTXBLabel", "labelTXB"}},
        {"checks", {"labelMMSILabel", "labelMMSI", "labelGPSFixLabel", "labelGPS", "labelTransmittedLabel",
                    "labelTransmitted"}},
        {"vswr", {"labelVSWRLabel", "labelVSWR"}},
        {"vin", {"labelVinLabel", "labelVin"}},
        {"alarms", {"labelAlarms", "tableWidgetAlarms"}},
        {"silent", {"toolButtonSilent"}},
        {"leds", {"frameLEDS", "labelStatus"}},
        {"vossikLeds", {"frameVossikLED"}},
        {"product", {"labelProductSerial", "labelProductSerialNumber"}},
        {"pca", {"labelPCASerial", "labelPCASerialNumber"}},
        {"network", {"label_net_app_ver", "labelNetAppData", "label_net_boot_ver", "labelNetBootData",
                     "labelWirelessVer", "labelWirelessVerData"}},
        {"networkSerial", {"label_net_sn", "labelNetSerialNum"}},
        {"deviceType", {"labelAISDeviceTypeLabel", "labelAISDeviceType"}},
    };
    return map;
}

// Returns the first widget whose state differs from the one wanted, or an empty string when all
// agree. Comparing the result with QString() therefore makes a failure print the group and the
// widget.
QString visibilityFault(DiagnosticsTab &tab, const QStringList &names, bool shown)
{
    for (const QString &group : names) {
        // A group that is not in the map gives an empty list and so checks nothing. Spell group
        // names exactly as in groups().
        for (const QString &name : groups().value(group)) {
            // isHidden() rather than isVisible(): most tests never show the tab, and children of
            // an unshown window are all invisible. isHidden() is true only for a widget that was
            // itself hidden. Being hidden while shown is wanted, or the reverse, is the mismatch.
            if (child<QWidget>(tab, name)->isHidden() == shown)
                return group + ": " + name + (shown ? " hidden" : " shown");
        }
    }
    return QString();
}

// The nine lamps as "name on tool-tip", in a fixed order.
QStringList lampStates(DiagnosticsTab &tab)
{
    QStringList out;
    // Keep this order the same as in lampsAllOff(), because the two lists are compared entry by
    // entry.
    for (const char *name : {"redLed", "yellowLed", "greenLed", "blueLed", "vossikOkLed", "vossikErrorLed",
                             "vossikChargingLed", "vossikChargeCompleteLed", "vossikChargeErrorLed"}) {
        QLed *led = child<QLed>(tab, name);
        // The tool-tip belongs to the state: the Vossik error lamp is the same lamp for codes 130
        // to 135, and only its tool-tip tells them apart.
        out << QString("%1 %2 %3").arg(name, led->value() ? "on" : "off", led->toolTip());
    }
    return out;
}

// The baseline that lamps() edits before comparing. The first word of every entry must be the
// lamp's object name, since that is how an entry is found there.
QStringList lampsAllOff()
{
    return {"redLed off Error OFF", "yellowLed off TX Timeout OFF", "greenLed off OK OFF",
            "blueLed off Silent Mode OFF", "vossikOkLed off OFF", "vossikErrorLed off OFF",
            "vossikChargingLed off OFF", "vossikChargeCompleteLed off OFF", "vossikChargeErrorLed off OFF"};
}

// Rows of a table as "cell|cell|...".
QStringList rows(QTableWidget *table)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << (table->item(r, c) ? table->item(r, c)->text() : QString("<none>"));
        out << cells.join('|');
    }
    return out;
}

} // namespace

class TestDiagnosticsTab : public QObject
{
    Q_OBJECT

private slots:
    void startState()
    {
        DiagnosticsTab tab;
        QCOMPARE(tab.objectName(), QString("DiagnosticsTab"));
        QCOMPARE(tab.size(), QSize(775, 475));
        QCOMPARE(child<QFrame>(tab, "frameVossikLED")->geometry(), QRect(600, 30, 161, 221));
        // The same rectangle as the Vossik frame: the two lamp frames lie on top of each other, so
        // a layout has to show at most one of them. At the start it is frameLEDS.
        QCOMPARE(child<QFrame>(tab, "frameLEDS")->geometry(), QRect(600, 30, 161, 221));
        QCOMPARE(child<QFrame>(tab, "frameData")->geometry(), QRect(280, 30, 311, 221));
        QCOMPARE(lampStates(tab), lampsAllOff());
        QCOMPARE(child<QLed>(tab, "greenLed")->geometry(), QRect(125, 8, 25, 25));
        QCOMPARE(child<QLed>(tab, "blueLed")->onColor(), QLed::Blue);
        QVERIFY(!tab.IsSelected());
        // Nothing can be sent before an engine is attached, so both controls start disabled.
        // silentButton() covers the change on opening and closing.
        QVERIFY(!child<QPushButton>(tab, "pushResetStatistics")->isEnabled());
        QToolButton *silent = child<QToolButton>(tab, "toolButtonSilent");
        QVERIFY(!silent->isEnabled() && !silent->isChecked());
        QCOMPARE(silent->text(), QString("Silent Mode"));
        QCOMPARE(silent->toolTip(), QString("Select Silent Mode"));
        QCOMPARE(label(tab, "labelVersion")->text(), QString("Unknown"));
        // Three dashes before the colon here, but two after OnAisOpened has reset the label, as
        // checklist() expects. The two texts are not interchangeable.
        QCOMPARE(label(tab, "labelVSWR")->text(), QString("---:-"));
        QCOMPARE(label(tab, "labelVin")->text(), QString("--.--"));
        QVERIFY(crossed(label(tab, "labelMMSI")));
        QCOMPARE(visibilityFault(tab, {"product", "vin", "pca", "voltsOk", "leds", "alarms"}, true), QString());
        QCOMPARE(visibilityFault(tab, {"network", "networkSerial", "deviceType", "vossikLeds"}, false), QString());
        // Both timers run from construction, although the tab is not selected yet.
        QCOMPARE(child<QTimer>(tab, "pollTimer")->interval(), 500);
        QCOMPARE(child<QTimer>(tab, "ledTimer")->interval(), 250);
        QVERIFY(child<QTimer>(tab, "pollTimer")->isActive() && child<QTimer>(tab, "ledTimer")->isActive());
        for (const char *name : {"tableWidgetMessages", "tableWidgetAlarms"}) {
            QTableWidget *table = child<QTableWidget>(tab, name);
            QVERIFY(table->isSortingEnabled() && table->alternatingRowColors() && !table->wordWrap());
            QVERIFY(!table->isCornerButtonEnabled());
        }
        QCOMPARE(child<QTableWidget>(tab, "tableWidgetAlarms")->horizontalHeaderItem(2)->text(), QString("ACK"));
        // Every label shows plain text (versions and serial numbers come from the unit).
        for (QLabel *l : tab.findChildren<QLabel *>()) {
            QVERIFY2(l->textFormat() == Qt::PlainText, qPrintable(l->objectName()));
            QCOMPARE(l->font().pixelSize(), 11);
        }
    }

    void layoutPerDeviceKind_data()
    {
        // A group named in neither the shown nor the hidden list is not checked for that row, for
        // example "product" for kind 2 or "checks" for kind 5.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("features");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QString>("bootloader");
        QTest::addColumn<QString>("blue");
        QTest::addColumn<int>("dataWidth");
        QTest::addColumn<QString>("typeText");

        const QStringList common = {"received", "antenna", "rx", "tx", "checks", "vswr", "alarms", "silent",
                                    "leds", "pca"};
        // Hidden whatever the kind, Vossik included: a report of the kind alone does not bring up
        // these groups. The network serial row depends on the number received, see
        // networkSerialRow().
        const QStringList neverShown = {"vossikLeds", "deviceType", "networkSerial"};
        // "none" and "other kind" follow an Olvane report, which hid these rows.
        QTest::newRow("none") << 0 << 0 << common + QStringList{"product"}
                              << neverShown + QStringList{"network", "vin", "voltsOk"} << "Bootloader Version:" << "Silent Mode"
                              << 311 << "Unknown";
        // Feature bit 0x10 alone does not show the network rows. It does so for kinds 2 and 3, but
        // not here for kind 1 nor for kind 4 below.
        QTest::newRow("Tarvel") << 1 << 0x10 << common + QStringList{"voltsOk", "vin", "product"}
                                << neverShown + QStringList{"network"} << "Bootloader Version:" << "Silent Mode"
                                << 311 << "Tarvel";
        QTest::newRow("Tarvel II CS") << 2 << 0x01 << common << neverShown + QStringList{"network"}
                                      << "Bootloader Version:" << "Silent Mode" << 311 << "Tarvel II CS";
        QTest::newRow("Tarvel II CS, Morvent module") << 2 << 0x10 << common + QStringList{"network"} << neverShown
                                                      << "Bootloader Version:" << "Silent Mode" << 311
                                                      << "Tarvel II CS";
        // 0x11 adds a second bit to 0x10, so the network rows must depend on a test of the bit and
        // not on equality with the whole value.
        QTest::newRow("Tarvel II SO, Morvent module") << 3 << 0x11 << common + QStringList{"network"} << neverShown
                                                      << "Bootloader Version:" << "Silent Mode" << 311
                                                      << "Tarvel II SO";
        // With the lamp frame hidden the data frame takes its room: from x = 280 a width of 481
        // ends at 761, the right edge of the lamp frame (600 + 161). The usual 311 ends at 591,
        // just left of it.
        QTest::newRow("Vossik") << 4 << 0x10 << QStringList{"tx", "checks", "pca"}
                                << neverShown + QStringList{"received", "antenna", "voltsOk", "rx", "vswr", "vin",
                                                            "alarms", "silent", "leds", "product", "network"}
                                << "Bootloader Version:" << "Silent Mode" << 481 << "Vossik";
        QTest::newRow("Olvane III") << 5 << 0 << QStringList{"received", "antenna", "rx", "tx", "vswr", "alarms",
                                                              "silent", "leds", "product"}
                                    << neverShown + QStringList{"pca", "voltsOk", "vin", "network"} << "FPGA Version:"
                                    << "Status" << 311 << "Olvane III";
        // A kind outside the known ones gets the common layout and the text "Unknown", so an
        // unexpected report must not leave the Olvane labels in place.
        QTest::newRow("other kind") << 7 << 0 << common << neverShown + QStringList{"vin", "voltsOk"} << "Bootloader Version:" << "Silent Mode"
                                    << 311 << "Unknown";
    }

    void layoutPerDeviceKind()
    {
        QFETCH(int, kind);
        QFETCH(int, features);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        QFETCH(QString, bootloader);
        QFETCH(QString, blue);
        QFETCH(int, dataWidth);
        QFETCH(QString, typeText);
        DiagnosticsTab tab;
        // A report of the other extreme first, so that each row shows what
        // its own report changes.
        tab.OnAISDeviceType(kind == AisController::OlvaneIII ? AisController::Tarvel : AisController::OlvaneIII,
                            0, QString());
        tab.OnAISDeviceType(kind, features, "UNLOCKED");
        QCOMPARE(visibilityFault(tab, shown, true), QString());
        QCOMPARE(visibilityFault(tab, hidden, false), QString());
        QCOMPARE(label(tab, "labelBootloaderLabel")->text(), bootloader);
        QCOMPARE(label(tab, "labelBlue")->text(), blue);
        QCOMPARE(child<QFrame>(tab, "frameData")->size(), QSize(dataWidth, 221));
        QCOMPARE(label(tab, "labelAISDeviceType")->text(), typeText);
    }

    void nothingClipped_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("Tarvel II CS with module") << 2;
        QTest::newRow("Vossik") << 4;
        QTest::newRow("Olvane III") << 5;
    }

    void nothingClipped()
    {
        QFETCH(int, kind);
        // The tab is filled with values of realistic length before it is shown, since the test
        // measures texts against the space their labels have. Kind 2 with bit 0x10 also brings the
        // network rows into the measurement.
        DiagnosticsTab tab;
        AisController engine;
        tab.OnAisOpened(&engine);
        tab.OnAISDeviceType(kind, 0x10, QString());
        tab.OnVersion("150200.01.07.00");
        tab.OnBootloaderVersion("01.03.00");
        tab.OnPCASerialNumber("PCA0412345");
        tab.OnProductSerialNumber("AT0098765");
        tab.OnNetworkAppVerReceived("2.45.1");
        tab.OnNetworkSerialNumberReceived("100234567");
        tab.OnVSWR(1.5);
        tab.OnVin(12345);
        // For the Tarvel row, bit 8 presses the silent button and gives it the longer text, "Stop
        // Silent Mode", which is the one that has to fit.
        tab.OnLEDs(8);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        for (QLabel *l : tab.findChildren<QLabel *>()) {
            // Hidden rows differ by kind and an empty label has nothing to clip, so both are
            // passed over.
            if (!l->isVisible() || l->text().isEmpty())
                continue;
            // The width is held against the size hint, the height only against one line of the
            // label's own font. The message gives the label, its size and its text.
            QVERIFY2(l->width() >= l->sizeHint().width() && l->height() >= l->fontMetrics().height(),
                     qPrintable(QString("%1 %2x%3 for \"%4\"").arg(l->objectName()).arg(l->width())
                                    .arg(l->height()).arg(l->text())));
        }
        QToolButton *silent = child<QToolButton>(tab, "toolButtonSilent");
        if (silent->isVisible()) {
            QVERIFY2(silent->width() >= silent->sizeHint().width(), qPrintable(QString("%1 < %2").arg(silent->width()).arg(silent->sizeHint().width())));
            // geometry() is relative to the button's parent, so this comparison holds only while
            // the button sits directly in frameLEDS. Moving it elsewhere needs another check.
            QVERIFY(silent->geometry().bottom() < child<QFrame>(tab, "frameLEDS")->height());
        }
    }

    void lamps_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("changed");  // lamps that differ from all off
        QTest::addColumn<bool>("silentDown");

        // For kinds other than Vossik the answer is a set of bits: 1 red, 2 yellow, 4 green, 8
        // blue, so 15 lights all four. Where the blue bit is set, a Tarvel-family unit also
        // presses the silent button.
        QTest::newRow("none lit") << 1 << QList<int>{0} << QStringList() << false;
        QTest::newRow("green") << 1 << QList<int>{4} << QStringList{"greenLed on OK ON"} << false;
        QTest::newRow("all four") << 2 << QList<int>{15}
                                  << QStringList{"redLed on Error ON", "yellowLed on TX Timeout ON", "greenLed on OK ON",
                                                 "blueLed on Silent Mode ON"}
                                  << true;
        // 0xF2 is 242. Its low four bits are 2, hence yellow alone; the upper four must have no
        // effect.
        QTest::newRow("higher bits ignored") << 3 << QList<int>{0xF2}
                                             << QStringList{"yellowLed on TX Timeout ON"} << false;
        // An answer is the complete state and not a change: 4 after 8 turns blue off, and the
        // silent button comes up with it.
        QTest::newRow("blue then off") << 1 << QList<int>{8, 4} << QStringList{"greenLed on OK ON"} << false;
        QTest::newRow("Olvane blue, button left alone") << 5 << QList<int>{8} << QStringList{"blueLed on Silent Mode ON"}
                                                        << false;
        // For Vossik the answer is one code, not bits: 1 and 16 mean OK, 33 to 35 are charging
        // states and 130 to 135 errors. Each code lights one lamp at most.
        QTest::newRow("Vossik OK") << 4 << QList<int>{1} << QStringList{"vossikOkLed on ON"} << false;
        QTest::newRow("Vossik OK, other code") << 4 << QList<int>{16} << QStringList{"vossikOkLed on ON"} << false;
        QTest::newRow("Vossik charging") << 4 << QList<int>{33} << QStringList{"vossikChargingLed on ON"} << false;
        QTest::newRow("Vossik charge error") << 4 << QList<int>{34} << QStringList{"vossikChargeErrorLed on ON"}
                                             << false;
        QTest::newRow("Vossik charge complete") << 4 << QList<int>{35}
                                                << QStringList{"vossikChargeCompleteLed on ON"} << false;
        // Code 0 lights nothing, and it must also put out the lamp that an earlier code lit.
        QTest::newRow("Vossik complete, then 0") << 4 << QList<int>{35, 0} << QStringList() << false;
        QTest::newRow("Vossik low battery") << 4 << QList<int>{130} << QStringList{"vossikErrorLed on Low Battery Error"}
                                            << false;
        QTest::newRow("Vossik error") << 4 << QList<int>{131} << QStringList{"vossikErrorLed on Error"} << false;
        QTest::newRow("Vossik holder") << 4 << QList<int>{132} << QStringList{"vossikErrorLed on Holder ID Error"}
                                       << false;
        QTest::newRow("Vossik no GPS") << 4 << QList<int>{133} << QStringList{"vossikErrorLed on No GPS Error"} << false;
        QTest::newRow("Vossik transmit") << 4 << QList<int>{134} << QStringList{"vossikErrorLed on Transmit Error"}
                                         << false;
        QTest::newRow("Vossik no MMSI") << 4 << QList<int>{135} << QStringList{"vossikErrorLed on No MMSI set Error"}
                                        << false;
        QTest::newRow("Vossik bits mean nothing") << 4 << QList<int>{8} << QStringList() << false;
        // 0x10023 has 0x23, which is 35, in its low byte. Cutting the answer to a byte would light
        // the charge-complete lamp, so the whole value has to be compared.
        QTest::newRow("Vossik unknown code") << 4 << QList<int>{0x10023} << QStringList() << false;
    }

    void lamps()
    {
        QFETCH(int, kind);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, changed);
        QFETCH(bool, silentDown);
        DiagnosticsTab tab;
        tab.OnAISDeviceType(kind, 0, QString());
        // The kind must be reported before the answers, because it selects between bits and codes.
        // Only the state after the last answer is checked.
        for (int answer : answers)
            tab.OnLEDs(uint(answer));
        QStringList expected = lampsAllOff();
        // Each listed lamp replaces the baseline entry with the same first word and the others
        // stay as off. All nine are then compared, so a lamp that lights in addition to the
        // expected one fails the test too.
        for (const QString &lamp : changed) {
            const QString name = lamp.section(' ', 0, 0);
            for (QString &entry : expected) {
                if (entry.section(' ', 0, 0) == name)
                    entry = lamp;
            }
        }
        QCOMPARE(lampStates(tab), expected);
        QToolButton *silent = child<QToolButton>(tab, "toolButtonSilent");
        QCOMPARE(silent->isChecked(), silentDown);
        QCOMPARE(silent->text(), QString(silentDown ? "Stop Silent Mode" : "Silent Mode"));
    }

    // The unit is asked for its lamps four times a second; the same answer
    // again draws nothing, a changed one draws the lamp that changed.
    void unchangedLampsNotDrawnAgain()
    {
        DiagnosticsTab tab;
        tab.OnAISDeviceType(1, 0, QString());
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        tab.OnLEDs(4);
        struct PaintCounter : QObject
        {
            QStringList painted;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    painted << watched->objectName();
                return false;
            }
        } counter;
        QCoreApplication::processEvents();
        for (const char *name : {"redLed", "yellowLed", "greenLed", "blueLed"})
            child<QLed>(tab, name)->installEventFilter(&counter);
        for (int i = 0; i < 5; ++i) {
            tab.OnLEDs(4);
            QCoreApplication::processEvents();
        }
        QCOMPARE(counter.painted, QStringList());
        tab.OnLEDs(5);
        QTRY_COMPARE(counter.painted, QStringList{"redLed"});
    }

    void silentButton_data()
    {
        // After a click a Tarvel shows "Pending..." until the unit confirms through its blue LED,
        // whereas an Olvane takes the new text at once. This matches the lamps rows, where an
        // Olvane's blue bit leaves the button alone.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("afterClick");
        QTest::newRow("Tarvel waits for its blue LED") << 1 << "Pending...";
        QTest::newRow("Olvane follows the click") << 5 << "Stop Silent Mode";
    }

    void silentButton()
    {
        QFETCH(int, kind);
        QFETCH(QString, afterClick);
        DiagnosticsTab tab;
        AisController engine;
        // The button starts disabled and a click on it would do nothing, so the engine has to be
        // attached first.
        tab.OnAisOpened(&engine);
        tab.OnAISDeviceType(kind, 0, QString());
        QToolButton *silent = child<QToolButton>(tab, "toolButtonSilent");
        QVERIFY(silent->isEnabled());
        QTest::mouseClick(silent, Qt::LeftButton);
        QVERIFY(silent->isChecked());
        QCOMPARE(silent->text(), afterClick);
        // For the Tarvel this is the confirmation that ends "Pending..."; for the Olvane the text
        // is already there and must not change.
        tab.OnLEDs(8);
        QCOMPARE(silent->text(), QString("Stop Silent Mode"));
        tab.OnAisClosed(&engine);
        QVERIFY(!silent->isEnabled());
        QVERIFY(!child<QLed>(tab, "blueLed")->value());  // lamps go dark without a unit
    }

    void partnerBlue_data()
    {
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<int>("onColor");
        // The vendor must match in full and in letter case: "nlq" and "NLQ " with a trailing space
        // both keep the usual blue.
        QTest::newRow("partner") << "NLQ" << int(QLed::Green);
        QTest::newRow("letter case differs") << "nlq" << int(QLed::Blue);
        QTest::newRow("usual") << "DXV" << int(QLed::Blue);
        QTest::newRow("longer") << "NLQ " << int(QLed::Blue);
    }

    void partnerBlue()
    {
        QFETCH(QString, vendor);
        QFETCH(int, onColor);
        DiagnosticsTab tab;
        tab.OnVendorID(vendor);
        QCOMPARE(int(child<QLed>(tab, "blueLed")->onColor()), onColor);
    }

    void powerSupplyRowByVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("shown");
        // The pair around the limit differs in the third part: 07.00 is enough, 06.09 is not. The
        // parts are thus weighed from the left, and a high last part cannot make up for a lower
        // third.
        QTest::newRow("Tarvel, first able") << "040200.01.07.00" << true;
        QTest::newRow("Tarvel, too old") << "040200.01.06.09" << false;
        QTest::newRow("Tarvel II CS") << "140200.03.00.00" << true;
        QTest::newRow("Tarvel II SO") << "150200.00.00.00" << true;
        QTest::newRow("later product") << "180200.00.00.01" << true;
        // A high version number does not help a product that is not listed.
        QTest::newRow("unlisted product") << "050200.09.00.00" << false;
        // The same product as "140200.03.00.00" above, which shows the row. With a part missing
        // the version is not accepted.
        QTest::newRow("three parts") << "140200.03.00" << false;
        QTest::newRow("empty") << "" << false;
    }

    void powerSupplyRowByVersion()
    {
        QFETCH(QString, version);
        QFETCH(bool, shown);
        DiagnosticsTab tab;
        AisController engine;
        tab.OnAisOpened(&engine);
        // Opening hides the row, although a new tab shows it. The report of the kind brings it
        // back, so in the rows expecting false it must be the version that hides it again.
        QVERIFY(label(tab, "labelVoltsOk")->isHidden());  // no version yet
        tab.OnAISDeviceType(AisController::Tarvel, 0, QString());
        QVERIFY(!label(tab, "labelVoltsOk")->isHidden());
        tab.OnVersion(version);
        QCOMPARE(label(tab, "labelVersion")->text(), version);
        QCOMPARE(visibilityFault(tab, {"voltsOk"}, shown), QString());
        // Without a unit the row stays as it was.
        tab.OnAisClosed(&engine);
        QCOMPARE(visibilityFault(tab, {"voltsOk"}, shown), QString());
    }

    void yellowLampNamedByVersion()
    {
        DiagnosticsTab tab;
        // One tab takes the three versions in turn, so the label has to follow every new version
        // rather than keep the first. Of these, only 140200 gives "TX Timeout".
        tab.OnVersion("140200.03.00.00");
        QCOMPARE(label(tab, "labelYellow")->text(), QString("TX Timeout"));
        tab.OnVersion("150200.01.00.00");
        QCOMPARE(label(tab, "labelYellow")->text(), QString("No Transmission"));
        tab.OnVersion("040200.01.07.00");
        QCOMPARE(label(tab, "labelYellow")->text(), QString("No Transmission"));
    }

    void measurements_data()
    {
        QTest::addColumn<double>("vswr");
        QTest::addColumn<QString>("vswrText");
        QTest::addColumn<int>("millivolts");
        QTest::addColumn<QString>("vinText");
        // A ratio below 1 is raised to 1.0, as a standing wave ratio cannot be lower. Voltages
        // arrive in millivolts: 12345 is 12.345 V and is shown as 12.3V.
        QTest::newRow("below 1") << 0.8 << "1.0:1" << 12345 << "12.3V";
        QTest::newRow("usual") << 1.34 << "1.3:1" << 13800 << "13.8V";
        QTest::newRow("poor antenna") << 3.26 << "3.3:1" << 0 << "0.0V";
    }

    void measurements()
    {
        QFETCH(double, vswr);
        QFETCH(QString, vswrText);
        QFETCH(int, millivolts);
        QFETCH(QString, vinText);
        DiagnosticsTab tab;
        tab.OnVSWR(vswr);
        tab.OnVin(millivolts);
        QCOMPARE(label(tab, "labelVSWR")->text(), vswrText);
        QCOMPARE(label(tab, "labelVin")->text(), vinText);
        // Holds for 3.26 as well: a reading ticks the antenna whatever its value, as long as no
        // antenna alarm stands.
        QVERIFY(ticked(label(tab, "labelAntenna")));
        tab.OnVoltsOk(true);
        QVERIFY(ticked(label(tab, "labelVoltsOk")));
        tab.OnVoltsOk(false);
        QVERIFY(crossed(label(tab, "labelVoltsOk")));
    }

    void unitItemsShownAsPlainText()
    {
        DiagnosticsTab tab;
        tab.OnBootloaderVersion("<b>01</b>");
        tab.OnPCASerialNumber("PCA&amp;1");
        QCOMPARE(label(tab, "labelBootloaderVersion")->text(), QString("<b>01</b>"));
        // text() returns the string that was set whatever the format, so the text comparisons
        // alone would also pass for rich text. The format check is what shows that "&amp;" appears
        // on screen as written.
        QCOMPARE(label(tab, "labelPCASerialNumber")->textFormat(), Qt::PlainText);
        QCOMPARE(label(tab, "labelPCASerialNumber")->text(), QString("PCA&amp;1"));
        tab.OnWirelessVerReceived("W1");
        tab.OnNetworkBootVerReceived("B2");
        QCOMPARE(label(tab, "labelWirelessVerData")->text(), QString("W1"));
        QCOMPARE(label(tab, "labelNetBootData")->text(), QString("B2"));
    }

    void networkSerialRow_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("shown");
        QTest::newRow("module") << "100234567" << true;
        QTest::newRow("none") << "0" << false;
        QTest::newRow("no number") << "n/a" << false;
    }

    void networkSerialRow()
    {
        QFETCH(QString, number);
        QFETCH(bool, shown);
        DiagnosticsTab tab;
        // A valid number first, which shows the row; the rows expecting false thus prove that "0"
        // or a text without a number hides it again.
        tab.OnNetworkSerialNumberReceived("100000001");
        tab.OnNetworkSerialNumberReceived(number);
        QCOMPARE(visibilityFault(tab, {"networkSerial"}, shown), QString());
        if (shown)
            QCOMPARE(label(tab, "labelNetSerialNum")->text(), number);
    }

    void checklist()
    {
        DiagnosticsTab tab;
        AisController engine;
        tab.OnAisOpened(&engine);
        QLabel *mmsi = label(tab, "labelMMSI");
        // Nine zeros count as no MMSI just like an empty text, so the value matters and not the
        // length.
        for (const char *invalid : {"", "0", "000000000"}) {
            tab.OnMMSI(invalid);
            QVERIFY2(crossed(mmsi), invalid);
        }
        tab.OnMMSI("235012345");
        QVERIFY(ticked(mmsi));
        tab.OnMMSI("0");
        QVERIFY(ticked(mmsi));  // not unticked before the next unit

        GpsData gps;
        QLabel *fix = label(tab, "labelGPS");
        gps.SetGeoPosition(51.5, -0.25);
        tab.OnGpsDataReceived(&gps);
        QVERIFY(ticked(fix));
        // Latitude and longitude both exactly 0 stand for no fix. One of them alone may be 0, as
        // in the next step at longitude 3. A null pointer leaves the mark as it was.
        gps.SetGeoPosition(0.0, 0.0);
        tab.OnGpsDataReceived(&gps);
        QVERIFY(crossed(fix));
        gps.SetGeoPosition(0.0, 3.0);
        tab.OnGpsDataReceived(&gps);
        QVERIFY(ticked(fix));
        tab.OnGpsDataReceived(nullptr);
        QVERIFY(ticked(fix));

        VesselData vessels;
        tab.OnVesselDataReceived(&vessels);
        QVERIFY(crossed(label(tab, "labelReceived")) && crossed(label(tab, "labelTransmitted")));
        // The last argument is 0 here and 'B' further down, and that is what makes the difference
        // for "transmitted": knowing the own vessel is not enough. The other vessel is what ticks
        // "received".
        vessels.SetOwnVessel("235012345", VesselData::VesselClassB, 0.0, 0.0, 0);
        vessels.SetOtherVessel("244123456", VesselData::VesselClassA, 10.0, 90.0, 51.0, 1.0, 'A');
        tab.OnVesselDataReceived(&vessels);
        QVERIFY(ticked(label(tab, "labelReceived")));
        QVERIFY(crossed(label(tab, "labelTransmitted")));  // no own report back yet
        vessels.SetOwnVessel("235012345", VesselData::VesselClassB, 0.0, 0.0, 'B');
        // Clearing must leave the own report in place: the next call still has to tick
        // "transmitted", while "received" keeps its tick without any vessel left in the list.
        vessels.Clear();
        tab.OnVesselDataReceived(&vessels);
        QVERIFY(ticked(label(tab, "labelTransmitted")));
        QVERIFY(ticked(label(tab, "labelReceived")));  // stays until the next unit

        // A new unit starts with crosses and unknown items; the supply voltage stays.
        tab.OnVin(12345);
        tab.OnVersion("040200.01.07.00");
        tab.OnVSWR(1.2);
        // Opened again without a close in between, so the reset has to happen on opening itself.
        tab.OnAisOpened(&engine);
        for (const char *name : {"labelMMSI", "labelGPS", "labelReceived", "labelTransmitted", "labelAntenna"})
            QVERIFY2(crossed(label(tab, name)), name);
        QCOMPARE(label(tab, "labelVersion")->text(), QString("Unknown"));
        QCOMPARE(label(tab, "labelVSWR")->text(), QString("--:-"));
        QCOMPARE(label(tab, "labelVin")->text(), QString("12.3V"));
        tab.OnMMSI("235012345");
        QVERIFY(ticked(mmsi));
    }

    void antennaAlarm()
    {
        DiagnosticsTab tab;
        AlarmData alarms;
        QLabel *antenna = label(tab, "labelAntenna");
        // The two flags are active and acknowledged. The same alarm number is used again below,
        // which replaces the entry; the antenna mark follows the active flag, and acknowledging
        // plays no part in it.
        alarms.SetAlarm(7, QTime(10, 11, 12), true, false, "Antenna VSWR exceeds limit");
        tab.OnAlarmReceived(&alarms);
        QVERIFY(crossed(antenna));
        // The reading updates the number but may not lift the cross, so the tab has to remember
        // the alarm between calls. After the alarm has ended a reading leaves the tick in place.
        tab.OnVSWR(1.2);
        QVERIFY(crossed(antenna));  // the alarm stands
        QCOMPARE(label(tab, "labelVSWR")->text(), QString("1.2:1"));
        alarms.SetAlarm(7, QTime(10, 12, 0), false, true, "Antenna VSWR exceeds limit");
        tab.OnAlarmReceived(&alarms);
        QVERIFY(ticked(antenna));
        alarms.SetAlarm(7, QTime(10, 13, 0), true, false, "Antenna VSWR exceeds limit");
        tab.OnAlarmReceived(&alarms);
        QVERIFY(crossed(antenna));
        alarms.SetAlarm(7, QTime(10, 14, 0), false, false, "Antenna VSWR exceeds limit");
        tab.OnAlarmReceived(&alarms);
        tab.OnVSWR(1.4);
        QVERIFY(ticked(antenna));
        // Other alarms leave the antenna alone; "vswr" in other letter case is no antenna alarm.
        alarms.SetAlarm(8, QTime(10, 15, 0), true, false, "vswr");
        tab.OnAlarmReceived(&alarms);
        QVERIFY(ticked(antenna));
    }

    void alarmsTableSortedAfterFill_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("expected");
        // Rows as rows() writes them: number, time, acknowledged, description.
        const QString a2 = "2|08:00:02|Yes|No fix";
        const QString a9 = "9|08:00:09|No|Low supply";
        const QString a10 = "10|08:00:10|Yes|Antenna VSWR";
        const QString a100 = "100|08:01:40|No|Background noise";
        const QString a0 = "0|07:59:00|No|Zero";
        // Numbers must sort by value. As text the ascending order would be 0, 10, 100, 2, 9.
        QTest::newRow("number ascending") << 0 << int(Qt::AscendingOrder) << QStringList{a0, a2, a9, a10, a100};
        QTest::newRow("number descending") << 0 << int(Qt::DescendingOrder) << QStringList{a100, a10, a9, a2, a0};
        QTest::newRow("description") << 3 << int(Qt::AscendingOrder) << QStringList{a10, a100, a9, a2, a0};
    }

    void alarmsTableSortedAfterFill()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QStringList, expected);
        DiagnosticsTab tab;
        QTableWidget *table = child<QTableWidget>(tab, "tableWidgetAlarms");
        // The sort is chosen before the fill on purpose. With sorting on, QTableWidget may move a
        // row as soon as a cell in the sort column is set, and the remaining cells would then land
        // in other rows. Comparing complete rows reveals such a mix.
        table->sortByColumn(column, Qt::SortOrder(order));
        AlarmData alarms;
        alarms.SetAlarm(100, QTime(8, 1, 40), true, false, "Background noise");
        alarms.SetAlarm(9, QTime(8, 0, 9), true, false, "Low supply");
        // Neither active nor acknowledged, so it must not appear: six alarms are set and five rows
        // are expected.
        alarms.SetAlarm(55, QTime(8, 0, 55), false, false, "Cleared");
        alarms.SetAlarm(10, QTime(8, 0, 10), true, true, "Antenna VSWR");
        alarms.SetAlarm(2, QTime(8, 0, 2), true, true, "No fix");
        alarms.SetAlarm(0, QTime(7, 59, 0), true, false, "Zero");
        tab.OnAlarmReceived(&alarms);
        QCOMPARE(rows(table), expected);
        QVERIFY(table->isSortingEnabled());
        // Read-only and not selectable, but not drawn as disabled.
        QCOMPARE(table->item(0, 3)->flags(), Qt::ItemFlags(Qt::ItemIsEnabled));
        for (int r = 0; r < table->rowCount(); ++r)
            QCOMPARE(table->rowHeight(r), 20);
        // A report refills the table rather than adding to it.
        alarms.SetAlarm(100, QTime(8, 2, 0), false, false, "Background noise");
        tab.OnAlarmReceived(&alarms);
        QCOMPARE(table->rowCount(), 4);
        // A null report empties the table, unlike null GPS data, which changes nothing.
        tab.OnAlarmReceived(nullptr);
        QCOMPARE(table->rowCount(), 0);
    }

    void messagesKeepTheNewest()
    {
        DiagnosticsTab tab;
        QTableWidget *table = child<QTableWidget>(tab, "tableWidgetMessages");
        // Sorted by text in reverse, so the oldest row is not at an end by accident.
        table->sortByColumn(1, Qt::DescendingOrder);
        const int extra = 5;
        const QTime before = QDateTime::currentDateTimeUtc().time();
        // Even i count down from 100000 and odd i count up from 1, so arrivals alternate between
        // the two ends of the sorted table. The padding to six digits makes text order equal
        // number order.
        for (int i = 0; i < DiagnosticsTab::MaxMessageRows + extra; ++i)
            tab.OnTextMessageReceived(QString("message %1").arg(i % 2 ? i : 100000 - i, 6, 10, QChar('0')));
        QCOMPARE(table->rowCount(), int(DiagnosticsTab::MaxMessageRows));
        QSet<QString> texts;
        for (int r = 0; r < table->rowCount(); ++r)
            texts << table->item(r, 1)->text();
        for (int i = 0; i < DiagnosticsTab::MaxMessageRows + extra; ++i) {
            const QString text = QString("message %1").arg(i % 2 ? i : 100000 - i, 6, 10, QChar('0'));
            // Checks both directions: the first five messages are gone and every later one is
            // still there.
            QVERIFY2(texts.contains(text) == (i >= extra), qPrintable(text));
        }
        QVERIFY(table->isSortingEnabled());
        // In descending order i = 0, 2 and 4 gave 100000, 099998 and 099996, all dropped as
        // oldest. The highest left is i = 6, 100000 - 6 = 099994.
        QCOMPARE(table->item(0, 1)->text(), QString("message 099994"));  // still sorted
        // The time of arrival in UTC, as hh:mm:ss.
        const QTime shown = QTime::fromString(table->item(0, 0)->text(), "hh:mm:ss");
        QVERIFY(shown.isValid());
        // The second condition covers midnight: from 00:00:05 to 23:59:50 is 86385 seconds,
        // although the message came 15 seconds later. 86340 is a day less the same 60 seconds.
        QVERIFY(qAbs(shown.secsTo(before)) < 60 || qAbs(shown.secsTo(before)) > 86340);
        // A new unit starts with empty tables.
        AisController engine;
        tab.OnAisOpened(&engine);
        QCOMPARE(table->rowCount(), 0);
    }
};

// Creates the QApplication that widgets need and runs the class. The moc include has to follow
// because a Q_OBJECT class defined in a .cpp file gets its generated code that way.
QTEST_MAIN(TestDiagnosticsTab)

#include "tst_diagnosticstab.moc"
