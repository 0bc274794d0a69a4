#include <QtTest>
#include <QDirIterator>
#include <QGroupBox>
#include <QTabWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "AisController.h"
#include "MainWindow.h"
#include "PtyPair.h"
#include "Quaymark2Application.h"
#include "SerialController.h"
#include "WiFiTabMorvent.h"
#include "XmodemFilePeer.h"
#include "cMorventPasswordChange.h"

#include <functional>
#include <memory>

#include <sys/stat.h>

// The network configuration file tab: the file fetched from a unit and sent
// back over a pseudo-terminal by XMODEM-1K, with the unit's side played by
// a peer on its own thread; what the tab shows and lets the user change;
// and what is left on disk.

namespace {

// Stands for the unit's USB connection by name alone. Transfers in these tests run over the path
// given to handOver(), which is a pseudo-terminal, a missing device or empty.
const char kUnitPort[] = "/dev/qm2-morvent-unit-port";

// A unit's file: blanks around keys and values, a key without '=', a
// second '=', a port above the spin box's range, a line the tab ignores.
const QByteArray kUnitFile =
    "[wifi]\r\n"
    "apssid = Boat_AP\r\n"
    "appasswd=ap-secret-1\r\n"
    "apipaddr=192.168.4.1\r\n"
    "apsubnet=255.255.255.0\r\n"
    "port=70000\r\n"
    "wifimode=1\r\n"
    "networkssid=Marina\r\n"
    "networkauth=2\r\n"
    "networkpasswd=harbour=pass\r\n"
    "networkprotocol=2\r\n"
    "listenerport=2000\r\n"
    "stationdchpmode=1\r\n"
    "colour=blue\r\n"
    "hostname = vessel 7\r\n";

// Callers use the result without a null check, so names in the tables and tests must match the
// object names in the form, and T must be a class the control derives from.
template <typename T>
T *child(QWidget &parent, const char *name)
{
    // findChild() searches the whole subtree, so controls nested in group boxes are found too.
    // Asking for QWidget matches by name whatever the control's class.
    T *found = parent.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

// Every control the user could change.
const char *const kControls[] = {
    "radioButton_wireless_PCA_off", "radioButton_AccessMode", "radioButton_StationMode", "radioButtonNone",
    "lineEdit_AP_SSID", "pushButton_new_AP_password", "lineEdit_AP_IP_address", "lineEdit_AP_IP_subnet",
    "lineEdit_AP_IP_gateway", "spinBox_AP_port", "lineEdit_host_name", "lineEdit_S_network_SSID",
    "pushButton_new_S_password", "radioButton_dchp", "radioButton_auth", "spinBox_NET_port", "radioButton_tcp",
    "radioButton_udp", "lineEdit_S_IP_address", "lineEdit_S_IP_subnet", "lineEdit_S_IP_gateway"};
// Listed in the same order as in kControls: fetchAndSendBack() appends these names to its expected
// list and compares it, order included, with enabledControls().
const char *const kAccessPointControls[] = {"lineEdit_AP_SSID", "pushButton_new_AP_password",
                                            "lineEdit_AP_IP_address", "lineEdit_AP_IP_subnet",
                                            "lineEdit_AP_IP_gateway", "spinBox_AP_port"};
// The controls that station mode enables regardless of DHCP. The static address fields are kept
// apart in kStationAddresses because they also depend on the DHCP choice.
const char *const kStationControls[] = {"lineEdit_host_name", "lineEdit_S_network_SSID", "pushButton_new_S_password",
                                        "radioButton_dchp", "radioButton_auth", "spinBox_NET_port",
                                        "radioButton_tcp", "radioButton_udp"};
// Enabled in station mode with stationdchpmode=1, disabled with stationdchpmode=2.
const char *const kStationAddresses[] = {"lineEdit_S_IP_address", "lineEdit_S_IP_subnet", "lineEdit_S_IP_gateway"};

// Returns names in kControls order, so results can be compared as plain lists. isEnabled() is the
// effective state: a control inside a disabled parent counts as disabled.
QStringList enabledControls(WiFiTabMorvent &tab)
{
    QStringList names;
    for (const char *name : kControls) {
        if (child<QWidget>(tab, name)->isEnabled())
            names << name;
    }
    return names;
}

// Acts on the modal window that the tab opens, once it is up.
void whenModalOpens(const std::function<void(QWidget &)> &act)
{
    // Must be called before the action that opens the window, because that action blocks in the
    // modal event loop and the zero timer fires from inside it. The function is copied into the
    // timer, but whatever it captures by reference has to live until the window closes.
    QTimer::singleShot(0, [act] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            qWarning("no modal window came up");
            return;
        }
        act(*modal);
        if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            // A dialog that the action left open is rejected, so the blocked caller returns
            // instead of hanging the run. One that is already closed keeps the result it was
            // closed with.
            if (dialog->isVisible())
                dialog->reject();
        }
    });
}

// What one handOver() observed. A default object has no end signals, so a pseudo-terminal that
// fails to open shows up as a failed comparison of ends in the tests that check it.
struct Transfer
{
    // Set when the tab asks for the port. It stays false when the tab ends the exchange without
    // needing one.
    bool started = false;
    // The retry flag of each end signal, in order. A list rather than one bool, so that a missing
    // or doubled signal also fails the comparison.
    QList<bool> ends;
    // What lay in the temporary folder while the transfer ran: each entry
    // of the tab's with its permissions in octal.
    QStringList seenDuring;
    // Stays 0 when no peer was used or the transfer did not start. After a good transfer it equals
    // the file's size in bytes.
    int unitResult = 0;
    QByteArray unitReceived;
};

}  // namespace

class TestWiFiTabMorvent : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Empty until initTestCase() sets it, after which leftovers() and entriesWithPermissions()
    // scan it.
    QString m_tmp;
    // Tests emit this object's signals directly in place of a unit. A tab hears them only between
    // OnAisOpened() and OnAisClosed().
    AisController m_engine;
    std::unique_ptr<WiFiTabMorvent> m_tab;

    // Entries in the temporary folder, the serial library's lock files aside.
    QStringList leftovers() const
    {
        QStringList found;
        // Without QDir::Hidden a file whose name starts with a dot would be missed and a leftover
        // copy would go unnoticed.
        QDirIterator it(m_tmp, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!it.fileName().startsWith("LCK.."))
                found << QDir(m_tmp).relativeFilePath(path);
        }
        return found;
    }

    // The tab's private folders and files with their permissions (owner,
    // group, other, in octal), by the names they were made from.
    QStringList entriesWithPermissions() const
    {
        QStringList found;
        QDirIterator it(m_tmp, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The test is on the path relative to the temporary folder, so it keeps the private
            // folder itself and also the files inside it, whose own names begin differently.
            if (!QDir(m_tmp).relativeFilePath(path).startsWith("qm2-network-file"))
                continue;
            const QFileInfo info(path);
            // Qt keeps each class of rights in its own hex digit: owner in bits 12 to 14, current
            // user in 8 to 10, group in 4 to 6, others in 0 to 2. A file with mode 600 reads
            // 0x6600, which gives owner 6, group 0 and other 0; the current-user digit is skipped.
            const int bits = int(info.permissions());
            const int owner = (bits >> 12) & 7;
            const int group = (bits >> 4) & 7;
            const int other = bits & 7;
            const QString name = info.fileName();
            // The part from the last '-' on is the unique suffix and differs from run to run, so
            // it is cut: "qm2-network-file-Ab12Cd" becomes "qm2-network-file". A name without a
            // dash stays whole, because left(-1) returns the full string.
            found << QString("%1 %2%3%4 %5")
                         .arg(info.isDir() ? "dir" : "file")
                         .arg(owner)
                         .arg(group)
                         .arg(other)
                         .arg(name.left(name.lastIndexOf('-')));
        }
        // Directory iteration has no fixed order. Sorting puts "dir" before "file", which is the
        // order the tests expect.
        found.sort();
        return found;
    }

    // One hand-over of the port: the unit's answer to the request arrives
    // through the engine, the tab asks for the port, the port is handed on
    // (as the main window does, after closing its own link), and the tab
    // transfers until its end signal.
    Transfer handOver(int announced, bool fromUnit, XmodemFilePeer *unit, const QString &port)
    {
        Transfer t;
        // Sender and receiver share a thread, so this lambda runs inside the tab's own signal and
        // the tab gets its port before that signal returns.
        QMetaObject::Connection start =
            connect(m_tab.get(), &WiFiTabMorvent::startMorventFileTransfer, this, [&] {
                t.started = true;
                // The peer starts before the tab is given the port, and only if the tab asks. A
                // peer that was not started must not be waited for, which is why the wait below
                // depends on t.started.
                if (unit)
                    unit->start();
                m_tab->onMorventFileTransferStartReceived(port, BAUD115200);
            });
        // Only the end signal of the expected direction is recorded, so an end reported for the
        // wrong direction leaves ends empty and fails the test.
        QMetaObject::Connection end = fromUnit
            ? connect(m_tab.get(), &WiFiTabMorvent::endMorventFileTransferReceive, this,
                      [&](bool retry) { t.ends << retry; })
            : connect(m_tab.get(), &WiFiTabMorvent::endMorventFileTransferSend, this,
                      [&](bool retry) { t.ends << retry; });
        // Set before the peer can start. The folder has to be listed while bytes are moving,
        // because the local copy is already gone when the end signal has been handled.
        if (unit)
            unit->setOnFirstByte([&] { t.seenDuring = entriesWithPermissions(); });
        // The request, the hand-over, the transfer and the end signal all happen within this call.
        emit m_engine.morventFtaReceived(announced, fromUnit);
        // The lambdas refer to the local t, and the tab lives on to run further transfers, so both
        // connections must go before this function returns.
        disconnect(start);
        disconnect(end);
        if (unit && t.started) {
            if (!unit->wait(20000))
                qWarning("the unit's side did not finish");
            // Read only after the wait, so that the peer's thread is done with these values.
            t.unitResult = unit->result();
            t.unitReceived = unit->received();
        }
        return t;
    }

    // The unit serves `file`, leaving the tab's first `unanswered` attempts
    // without an answer.
    Transfer fetch(const QByteArray &file, int unanswered = 0)
    {
        PtyPair pty;
        if (!pty.open())
            return Transfer();
        XmodemFilePeer unit(pty.masterFd());
        unit.serve(file);
        unit.skipRequests(unanswered);
        return handOver(file.size(), true, &unit, pty.slavePath());
    }

    // The same byte count goes to the peer and into the unit's acceptance. It should be the size
    // that getSendFileDetails() reported.
    Transfer send(int announced)
    {
        PtyPair pty;
        if (!pty.open())
            return Transfer();
        XmodemFilePeer unit(pty.masterFd());
        unit.take(announced);
        return handOver(announced, false, &unit, pty.slavePath());
    }

    // A unit that answers the request but never the transfer.
    Transfer silent(int announced, bool fromUnit)
    {
        // The pair stays alive for the whole hand-over, so the tab can open its end of the line
        // but reads nothing from it.
        PtyPair pty;
        if (!pty.open())
            return Transfer();
        return handOver(announced, fromUnit, nullptr, pty.slavePath());
    }

    // Connected over the unit's USB port, module on, this file read.
    bool connectAndRead(const QByteArray &file)
    {
        // Has to come before the power report, as this is what makes the tab listen to the engine.
        m_tab->OnAisOpened(&m_engine);
        // The argument tells whether the module is off, so false reports it as on.
        emit m_engine.morventPowerStateReceived(false);
        const Transfer t = fetch(file);
        // True only for exactly one end signal, carrying no request to retry, and a file the tab
        // accepted.
        return t.started && t.ends == QList<bool>{false} && !m_tab->isFileReadFailed();
    }

    // Shortens the waits for the first block and for the start, so that tests with a silent unit
    // end quickly. The other timing values keep their defaults.
    static cXmodem1K::Timing quickTiming()
    {
        cXmodem1K::Timing timing;
        timing.firstBlockMs = 50;
        timing.startMs = 300;
        return timing;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // The tab's private folders go into a temporary folder of the test's.
        m_tmp = m_home.filePath("tmp");
        QVERIFY(QDir().mkpath(m_tmp));
        // On Unix QDir::tempPath() follows TMPDIR. It is set before the first tab exists, and the
        // next check proves that it took effect; otherwise the leftover checks would look in the
        // wrong folder.
        qputenv("TMPDIR", QFile::encodeName(m_tmp));
        QCOMPARE(QDir::tempPath(), m_tmp);
        // The declared port and the application's port name must be the same for the connection to
        // count as USB. Tests that read a file rely on it.
        SerialController::DeclareUnitPortForTesting(kUnitPort);
        Quaymark2Application::instance()->SetPortName(kUnitPort);
        QVERIFY(SerialController::isUsbPortUsed());
    }

    void init()
    {
        // Set again each time, because onlyOverTheUnitsUsbPort() changes the name.
        Quaymark2Application::instance()->SetPortName(kUnitPort);
        // The count is static and survives the tab, so without this a test's result would depend
        // on the failures of the tests before it.
        WiFiTabMorvent::m_retry_count = 0;
        m_tab.reset(new WiFiTabMorvent);
    }

    void cleanup()
    {
        // The tab goes first, so that whatever it removes on destruction is gone before the folder
        // is checked.
        m_tab.reset();
        QCOMPARE(leftovers(), QStringList());
        // Static as well: a port left set here would carry over into the next test's tab.
        QVERIFY(!WiFiTabMorvent::m_port);
    }

    void form()
    {
        WiFiTabMorvent &tab = *m_tab;
        QCOMPARE(tab.objectName(), QString("WiFiTabMorvent"));
        QCOMPARE(tab.windowTitle(), QString("Form"));
        QVERIFY(tab.minimumWidth() >= 840 && tab.minimumHeight() >= 500);
        QCOMPARE(tab.m_edited_state, 0);
        // Nothing can be changed before a unit has been read.
        QCOMPARE(enabledControls(tab), QStringList());
        for (const char *name : {"lineEdit_AP_IP_address", "lineEdit_AP_IP_subnet", "lineEdit_AP_IP_gateway",
                                 "lineEdit_S_IP_address", "lineEdit_S_IP_subnet", "lineEdit_S_IP_gateway"}) {
            auto *field = child<QLineEdit>(tab, name);
            QCOMPARE(field->text(), QString("000.000.000.000"));
            QVERIFY(field->validator());
        }
        for (const char *name : {"lineEdit_AP_password", "lineEdit_S_password"}) {
            auto *field = child<QLineEdit>(tab, name);
            QCOMPARE(field->echoMode(), QLineEdit::Password);
            QCOMPARE(field->maxLength(), 63);
            QVERIFY(!field->isEnabled());
        }
        QCOMPARE(child<QLineEdit>(tab, "lineEdit_AP_SSID")->maxLength(), 31);
        QCOMPARE(child<QLineEdit>(tab, "lineEdit_AP_SSID")->toolTip(),
                 QString("The Service Set Identifier of the access point.  Max. length 31. No white space."));
        QCOMPARE(child<QRadioButton>(tab, "radioButton_dchp")->toolTip(),
                 QString("Use DCHP. Staitc Addresses are used if this is not set."));
        QCOMPARE(child<QRadioButton>(tab, "radioButton_StationMode")->text(), QString("Station  mode"));
        QCOMPARE(child<QSpinBox>(tab, "spinBox_AP_port")->value(), 5000);
        QCOMPARE(child<QSpinBox>(tab, "spinBox_NET_port")->maximum(), 65535);
        QVERIFY(child<QRadioButton>(tab, "radioButton_AccessMode")->isChecked());
        QVERIFY(child<QRadioButton>(tab, "radioButton_auth")->isChecked());
        QVERIFY(child<QRadioButton>(tab, "radioButton_tcp")->isChecked());
        QVERIFY(!child<QRadioButton>(tab, "radioButton_wireless_PCA_off")->isChecked());
        QVERIFY(!child<QRadioButton>(tab, "radioButton_dchp")->autoExclusive());
        QVERIFY(!child<QLabel>(tab, "label_file_state")->isVisibleTo(&tab));
    }

    // At the window's default size the view gets the page of the window's
    // tab row: it takes no more than that, and its boxes are shown whole.
    void fitsTheWindowsPage()
    {
        QSize page;
        {
            MainWindow window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QCOMPARE(window.size(), QSize(892, 680));
            auto *tabs = window.findChild<QTabWidget *>("tabWidget");
            QVERIFY(tabs && tabs->currentWidget());
            page = tabs->currentWidget()->size();
        }
        WiFiTabMorvent &tab = *m_tab;
        QSignalSpy edited(&tab, &WiFiTabMorvent::SetEditedState);
        tab.UpdateTab();
        QCOMPARE(edited.count(), 0);
        tab.resize(page);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QCOMPARE(tab.size(), page);
        for (const char *name : {"groupBox_mode", "groupBox_power_control", "groupBoxAceessPoint", "groupBoxClient"}) {
            auto *box = child<QGroupBox>(tab, name);
            QVERIFY2(tab.rect().contains(box->geometry()), name);
            // Every control inside its box, at no less than its least size.
            for (QWidget *w : box->findChildren<QWidget *>()) {
                // The toolkit's own parts of a control are the control's business.
                if (!w->isVisibleTo(&tab) || w->objectName().startsWith("qt_"))
                    continue;
                const QRect inBox(w->mapTo(box, QPoint(0, 0)), w->size());
                QVERIFY2(box->rect().contains(inBox), qPrintable(w->objectName()));
                QVERIFY2(w->height() >= w->minimumSizeHint().height(), qPrintable(w->objectName()));
            }
        }
    }

    void linesAreShown_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QVariant>("shown");

        // Blanks are dropped inside the value as well as around it.
        QTest::newRow("text without its blanks") << " apssid = Boat AP " << "lineEdit_AP_SSID" << QVariant("BoatAP");
        // Only the display is limited to 65535. fetchAndSendBack() shows that an untouched 70000
        // goes back to the unit as 70000.
        QTest::newRow("a port above the range is shown as the top")
            << "port=70000" << "spinBox_AP_port" << QVariant(65535);
        QTest::newRow("listener port") << "listenerport=2000" << "spinBox_NET_port" << QVariant(2000);
        QTest::newRow("mode 0 checks None") << "wifimode=0" << "radioButtonNone" << QVariant(true);
        QTest::newRow("mode 2 checks station") << "wifimode=2" << "radioButton_StationMode" << QVariant(true);
        // Access mode is checked in a new form, so false here shows that the unknown value cleared
        // it.
        QTest::newRow("an unknown mode checks none of them")
            << "wifimode=5" << "radioButton_AccessMode" << QVariant(false);
        // This button also starts checked, so the row sees a real change.
        QTest::newRow("open security") << "networkauth=1" << "radioButton_auth" << QVariant(false);
        QTest::newRow("UDP") << "networkprotocol=2" << "radioButton_udp" << QVariant(true);
        QTest::newRow("any other protocol is TCP") << "networkprotocol=7" << "radioButton_tcp" << QVariant(true);
        QTest::newRow("DHCP") << "stationdchpmode=2" << "radioButton_dchp" << QVariant(true);
        QTest::newRow("a password is cut at a second '='")
            << "networkpasswd=abc=def" << "lineEdit_S_password" << QVariant("abc");
        QTest::newRow("an address") << "stationgateway=10.0.0.1" << "lineEdit_S_IP_gateway" << QVariant("10.0.0.1");
    }
    void linesAreShown()
    {
        QFETCH(QString, line);
        QFETCH(QString, widget);
        QFETCH(QVariant, shown);
        // Created before the line is processed, so that a signal sent while the widgets are being
        // filled is caught.
        QSignalSpy edited(m_tab.get(), &WiFiTabMorvent::SetEditedState);
        m_tab->processLine(line);
        QWidget *w = child<QWidget>(*m_tab, qPrintable(widget));
        // Holds a string, an int or a bool depending on the widget, matching the type stored in
        // the row's expected value.
        QVariant value;
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            value = edit->text();
        else if (auto *spin = qobject_cast<QSpinBox *>(w))
            value = spin->value();
        else
            value = qobject_cast<QRadioButton *>(w)->isChecked();
        QCOMPARE(value, shown);
        // Showing what the file holds is no change of the user's.
        QCOMPARE(m_tab->m_edited_state, 0);
        QCOMPARE(edited.count(), 0);
    }

    // The file fetched and sent back with the user's changes, the local
    // copies private while they exist and gone afterwards.
    void fetchAndSendBack()
    {
        WiFiTabMorvent &tab = *m_tab;
        tab.OnAisOpened(&m_engine);
        emit m_engine.morventPowerStateReceived(false);
        // The power report alone enables the module switch. The remaining settings wait for the
        // file.
        QVERIFY(child<QWidget>(tab, "radioButton_wireless_PCA_off")->isEnabled());
        QCOMPARE(tab.m_wireless_off_reported, false);

        const Transfer in = fetch(kUnitFile);
        QVERIFY(in.started);
        QCOMPARE(in.ends, QList<bool>{false});
        QCOMPARE(in.unitResult, kUnitFile.size());
        // Owner-only rights on both the folder and the file, because the file holds passwords.
        QCOMPARE(in.seenDuring, (QStringList{"dir 700 qm2-network-file", "file 600 rec_usernet"}));
        QCOMPARE(leftovers(), QStringList());
        QVERIFY(!tab.isFileReadFailed());
        QCOMPARE(child<QLineEdit>(tab, "lineEdit_AP_SSID")->text(), QString("Boat_AP"));
        QCOMPARE(child<QLineEdit>(tab, "lineEdit_host_name")->text(), QString("vessel7"));
        QCOMPARE(child<QLineEdit>(tab, "lineEdit_S_password")->text(), QString("harbour"));
        QCOMPARE(child<QSpinBox>(tab, "spinBox_AP_port")->value(), 65535);
        QVERIFY(child<QRadioButton>(tab, "radioButton_udp")->isChecked());
        QCOMPARE(tab.m_edited_state, 0);
        // Access-point mode: its controls and the modes can be changed.
        QStringList expected{"radioButton_wireless_PCA_off", "radioButton_AccessMode", "radioButton_StationMode",
                             "radioButtonNone"};
        // The expected list is built in kControls order: the switch and the three modes first,
        // then the access point's controls.
        for (const char *name : kAccessPointControls)
            expected << name;
        QCOMPARE(enabledControls(tab), expected);

        // The user changes the network name and the access point's password.
        tab.show();
        // Simulated clicks land at a widget's centre, so the window has to be laid out and on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        // The cursor stands after the text that was read, so "Boat_AP" becomes "Boat_AP-2".
        QTest::keyClicks(child<QLineEdit>(tab, "lineEdit_AP_SSID"), "-2");
        // Queued before the click on the password button, which does not return until the dialog
        // has closed.
        whenModalOpens([](QWidget &dialog) {
            QTest::keyClicks(dialog.findChild<QLineEdit *>("lineEdit_password_1"), "New-AP-pass9");
            QTest::keyClicks(dialog.findChild<QLineEdit *>("lineEdit_password_2"), "New-AP-pass9");
            QTest::mouseClick(dialog.findChild<QPushButton *>("pushButton_use_password"), Qt::LeftButton);
        });
        QTest::mouseClick(child<QPushButton>(tab, "pushButton_new_AP_password"), Qt::LeftButton);
        QCOMPARE(tab.m_edited_state, 1);
        QVERIFY(tab.isApModeBeingSet());
        QVERIFY(!tab.isStationModeBeingSet());

        // Compared with the file that was read, only the two edited values are new. Blanks are
        // gone, the "colour" line is dropped, the station password ends at its second '=', and the
        // order of the lines and the CRLF endings are kept.
        const QByteArray sent = "[wifi]\r\n"
                                "apssid=Boat_AP-2\r\n"
                                "appasswd=New-AP-pass9\r\n"
                                "apipaddr=192.168.4.1\r\n"
                                "apsubnet=255.255.255.0\r\n"
                                "port=70000\r\n"
                                "wifimode=1\r\n"
                                "networkssid=Marina\r\n"
                                "networkauth=2\r\n"
                                "networkpasswd=harbour\r\n"
                                "networkprotocol=2\r\n"
                                "listenerport=2000\r\n"
                                "stationdchpmode=1\r\n"
                                "hostname=vessel7\r\n";
        int size = 0;
        // This call builds the file in memory, reports its byte count through size and returns the
        // path on the unit. It must come before the unit's acceptance, which sends what was built.
        QCOMPARE(tab.getSendFileDetails(size), QString("/cfg/usernet.cfg"));
        QCOMPARE(size, sent.size());
        // Nothing lies on disk until the unit has taken the request.
        QCOMPARE(leftovers(), QStringList());

        const Transfer out = send(size);
        QVERIFY(out.started);
        QCOMPARE(out.ends, QList<bool>{false});
        QCOMPARE(out.unitResult, sent.size());
        QCOMPARE(out.unitReceived, sent);
        QCOMPARE(out.seenDuring, (QStringList{"dir 700 qm2-network-file", "file 600 usernet"}));
        QCOMPARE(leftovers(), QStringList());
    }

    // The first attempt of a fetch goes unanswered, the second brings the
    // file: the local copy it is written into is as private as the first.
    void retriedAttemptStaysPrivate()
    {
        WiFiTabMorvent &tab = *m_tab;
        tab.OnAisOpened(&m_engine);
        emit m_engine.morventPowerStateReceived(false);
        // The default mode of a new file would let others read it.
        const mode_t before = ::umask(022);
        const Transfer t = fetch(kUnitFile, 1);
        ::umask(before);
        QVERIFY(t.started);
        QCOMPARE(t.ends, QList<bool>{false});
        QCOMPARE(t.unitResult, kUnitFile.size());
        QCOMPARE(t.seenDuring, (QStringList{"dir 700 qm2-network-file", "file 600 rec_usernet"}));
        QVERIFY(!tab.isFileReadFailed());
        QCOMPARE(child<QLineEdit>(tab, "lineEdit_AP_SSID")->text(), QString("Boat_AP"));
        QCOMPARE(leftovers(), QStringList());
    }

    // A unit that never sends its file: the attempts end, the tab keeps
    // nothing of the unit read before and would send nothing.
    void unitThatNeverSends()
    {
        WiFiTabMorvent &tab = *m_tab;
        // A good read comes first, so that the empty fields checked later prove that the old
        // values were discarded.
        QVERIFY(connectAndRead(kUnitFile));
        // Set after the good read, which therefore runs with the normal timing.
        tab.setTransferTiming(quickTiming());

        QElapsedTimer timer;
        timer.start();
        const Transfer t = silent(kUnitFile.size(), true);
        QVERIFY(t.started);
        QCOMPARE(t.ends, QList<bool>{true});
        // An upper bound only: it shows that the attempts are limited and not endless.
        QVERIFY(timer.elapsed() < 5000);
        QCOMPARE(WiFiTabMorvent::m_retry_count, 1);
        QCOMPARE(leftovers(), QStringList());

        QVERIFY(tab.isFileReadFailed());
        auto *state = child<QLabel>(tab, "label_file_state");
        QVERIFY(state->isVisibleTo(&tab));
        QVERIFY(state->text().contains("could not be read"));
        QCOMPARE(child<QLineEdit>(tab, "lineEdit_AP_SSID")->text(), QString());
        QCOMPARE(child<QLineEdit>(tab, "lineEdit_AP_password")->text(), QString());
        QCOMPARE(child<QLineEdit>(tab, "lineEdit_S_password")->text(), QString());
        QCOMPARE(child<QLineEdit>(tab, "lineEdit_AP_IP_address")->text(), QString("000.000.000.000"));
        QCOMPARE(child<QSpinBox>(tab, "spinBox_AP_port")->value(), 5000);
        // The settings stay disabled, also when the module's power report comes.
        emit m_engine.morventPowerStateReceived(false);
        // After a failed read the power report gives back only the module switch, whereas after a
        // good read it also enables the settings.
        QCOMPARE(enabledControls(tab), QStringList{"radioButton_wireless_PCA_off"});

        // A write would send no file: none is built, and the unit's
        // acceptance ends the send as failed without a hand-over.
        int size = -1;
        QCOMPARE(tab.getSendFileDetails(size), QString("/cfg/usernet.cfg"));
        // size started at -1, so 0 shows that the call wrote it.
        QCOMPARE(size, 0);
        const Transfer out = silent(100, false);
        QVERIFY(!out.started);
        QCOMPARE(out.ends, QList<bool>{true});

        // The next good read brings the unit's values back.
        const Transfer again = fetch(kUnitFile);
        QCOMPARE(again.ends, QList<bool>{false});
        QVERIFY(!tab.isFileReadFailed());
        QVERIFY(!state->isVisibleTo(&tab));
        // A good read clears the count, so a later failure starts a new series.
        QCOMPARE(WiFiTabMorvent::m_retry_count, 0);
        QCOMPARE(child<QLineEdit>(tab, "lineEdit_AP_SSID")->text(), QString("Boat_AP"));
    }

    void retriesInARow()
    {
        m_tab->OnAisOpened(&m_engine);
        m_tab->setTransferTiming(quickTiming());
        QList<bool> retries;
        for (int i = 0; i < 7; ++i)
            retries << silent(64, true).ends;
        QCOMPARE(retries, (QList<bool>{true, true, true, true, true, false, true}));
        QCOMPARE(WiFiTabMorvent::m_retry_count, 1);

        // Another unit has all its retries, whatever the last one used.
        retries.clear();
        for (int i = 0; i < 3; ++i)
            retries << silent(64, true).ends;
        QCOMPARE(WiFiTabMorvent::m_retry_count, 4);
        m_tab->OnAisClosed(&m_engine);
        m_tab->OnAisOpened(&m_engine);
        QCOMPARE(WiFiTabMorvent::m_retry_count, 0);
        retries.clear();
        for (int i = 0; i < 6; ++i)
            retries << silent(64, true).ends;
        QCOMPARE(retries, (QList<bool>{true, true, true, true, true, false}));
    }

    void unitThatNeverTakes()
    {
        QVERIFY(connectAndRead(kUnitFile));
        m_tab->setTransferTiming(quickTiming());
        QTest::keyClicks(child<QLineEdit>(*m_tab, "lineEdit_AP_SSID"), "X");
        int size = 0;
        m_tab->getSendFileDetails(size);
        QVERIFY(size > 0);
        const Transfer t = silent(size, false);
        QVERIFY(t.started);
        QCOMPARE(t.ends, QList<bool>{true});
        QCOMPARE(leftovers(), QStringList());
        // What was built for that send is not sent on a later acceptance.
        const Transfer later = silent(size, false);
        QVERIFY(!later.started);
        QCOMPARE(later.ends, QList<bool>{true});

        // The edit was not written: it stays, to be written again.
        QCOMPARE(m_tab->m_edited_state, 1);
        QCOMPARE(child<QLineEdit>(*m_tab, "lineEdit_AP_SSID")->text(), QString("Boat_APX"));
        QVERIFY(!m_tab->isFileReadFailed());
        int again = 0;
        m_tab->getSendFileDetails(again);
        QCOMPARE(again, size);
        const Transfer retried = send(again);
        QCOMPARE(retried.ends, QList<bool>{false});
        QVERIFY(retried.unitReceived.contains("apssid=Boat_APX\r\n"));
    }

    // The unit's answer without a file, and a port that cannot be opened.
    void transfersThatCannotStart_data()
    {
        QTest::addColumn<bool>("fromUnit");
        QTest::addColumn<int>("announced");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("retry");

        // An announced size of 0 ends the exchange before the tab asks for a port, so the port
        // column is empty and started is false.
        QTest::newRow("fetch: the unit has no file") << true << 0 << "" << false << false;
        QTest::newRow("fetch: the port cannot be opened") << true << 500 << "/dev/qm2-no-such-port" << true << false;
        QTest::newRow("send: the unit takes no file") << false << 0 << "" << false << true;
        // The two directions differ in their flag: in these rows a fetch ends with retry false and
        // a send with retry true.
        QTest::newRow("send: the port cannot be opened") << false << 500 << "/dev/qm2-no-such-port" << true << true;
    }
    void transfersThatCannotStart()
    {
        QFETCH(bool, fromUnit);
        QFETCH(int, announced);
        QFETCH(QString, port);
        QFETCH(bool, started);
        QFETCH(bool, retry);
        QVERIFY(connectAndRead(kUnitFile));
        int size = 0;
        // Builds a file beforehand. Without one the send would end before asking for the port, and
        // the row with the missing device could not reach the open.
        m_tab->getSendFileDetails(size);
        const Transfer t = handOver(announced, fromUnit, nullptr, port);
        QCOMPARE(t.started, started);
        QCOMPARE(t.ends, QList<bool>{retry});
        // A failed fetch marks the file as unread, while a failed send leaves the earlier good
        // read valid.
        QCOMPARE(m_tab->isFileReadFailed(), fromUnit);
        QVERIFY(!WiFiTabMorvent::m_port);
    }

    void enablingFollowsTheMode_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("accessPoint");
        QTest::addColumn<bool>("station");
        QTest::addColumn<bool>("addresses");

        QTest::newRow("access point") << QByteArray("wifimode=1\r\n") << true << false << false;
        // stationdchpmode=1 means static addresses and 2 means DHCP, so only this row enables the
        // address fields.
        QTest::newRow("station, static addresses") << QByteArray("wifimode=2\r\nstationdchpmode=1\r\n") << false
                                                   << true << true;
        QTest::newRow("station, DHCP") << QByteArray("wifimode=2\r\nstationdchpmode=2\r\n") << false << true << false;
        QTest::newRow("none") << QByteArray("wifimode=0\r\n") << false << false << false;
    }
    void enablingFollowsTheMode()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, accessPoint);
        QFETCH(bool, station);
        QFETCH(bool, addresses);
        // The short file goes through a complete fetch, so the enabling is checked as it stands
        // after a real read.
        QVERIFY(connectAndRead("[wifi]\r\n" + file));
        for (const char *name : {"radioButton_AccessMode", "radioButton_StationMode", "radioButtonNone"})
            QVERIFY2(child<QWidget>(*m_tab, name)->isEnabled(), name);
        for (const char *name : kAccessPointControls)
            QVERIFY2(child<QWidget>(*m_tab, name)->isEnabled() == accessPoint, name);
        for (const char *name : kStationControls)
            QVERIFY2(child<QWidget>(*m_tab, name)->isEnabled() == station, name);
        for (const char *name : kStationAddresses)
            QVERIFY2(child<QWidget>(*m_tab, name)->isEnabled() == addresses, name);
    }

    void userChoicesChangeTheEnabling()
    {
        WiFiTabMorvent &tab = *m_tab;
        QVERIFY(connectAndRead("[wifi]\r\nwifimode=1\r\nstationdchpmode=1\r\n"));
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        // Created after the read, so it counts only signals that follow the user's clicks.
        QSignalSpy edited(&tab, &WiFiTabMorvent::SetEditedState);

        QTest::mouseClick(child<QRadioButton>(tab, "radioButton_StationMode"), Qt::LeftButton);
        QCOMPARE(tab.m_edited_state, 1);
        QVERIFY(tab.isStationModeBeingSet());
        QVERIFY(!child<QWidget>(tab, "lineEdit_AP_SSID")->isEnabled());
        QVERIFY(child<QWidget>(tab, "lineEdit_S_IP_address")->isEnabled());

        QTest::mouseClick(child<QRadioButton>(tab, "radioButton_dchp"), Qt::LeftButton);
        QVERIFY(!child<QWidget>(tab, "lineEdit_S_IP_address")->isEnabled());
        // The second click unchecks DHCP, and the static address fields come back.
        QTest::mouseClick(child<QRadioButton>(tab, "radioButton_dchp"), Qt::LeftButton);
        QVERIFY(child<QWidget>(tab, "lineEdit_S_IP_address")->isEnabled());

        // Switching the module off disables every setting and the modes;
        // switching it on again leaves them disabled.
        QSignalSpy power(&tab, &WiFiTabMorvent::wirelessPwrOff);
        auto *off = child<QRadioButton>(tab, "radioButton_wireless_PCA_off");
        QTest::mouseClick(off, Qt::LeftButton);
        QCOMPARE(power.count(), 1);
        // The argument is the new state of the switch: true for off, false for on again.
        QCOMPARE(power.at(0).at(0).toBool(), true);
        QVERIFY(tab.m_wireless_off);
        QCOMPARE(enabledControls(tab), QStringList{"radioButton_wireless_PCA_off"});
        QTest::mouseClick(off, Qt::LeftButton);
        QCOMPARE(power.at(1).at(0).toBool(), false);
        QVERIFY(!tab.m_wireless_off);
        // Clearing the switch is only the user's request, so the settings wait until the unit
        // itself reports that the module is on.
        QCOMPARE(enabledControls(tab), QStringList{"radioButton_wireless_PCA_off"});
        // The unit's next power report gives them back.
        emit m_engine.morventPowerStateReceived(false);
        QVERIFY(child<QWidget>(tab, "lineEdit_host_name")->isEnabled());
        // A lower bound, so the test does not depend on how often one click emits the signal.
        QVERIFY(edited.count() >= 4);

        // A reported module that is off: nothing to set but the switch.
        emit m_engine.morventPowerStateReceived(true);
        QVERIFY(tab.m_wireless_off_reported);
        QVERIFY(off->isChecked());
        QCOMPARE(enabledControls(tab), QStringList{"radioButton_wireless_PCA_off"});
    }

    void typedAddressMustBeWhole()
    {
        WiFiTabMorvent &tab = *m_tab;
        QVERIFY(connectAndRead(kUnitFile));
        auto *address = child<QLineEdit>(tab, "lineEdit_AP_IP_address");
        address->selectAll();
        QTest::keyClick(address, Qt::Key_Delete);
        // An emptied address counts as a finished change, so the state is 1.
        QCOMPARE(tab.m_edited_state, 1);
        // The address pattern takes a two-digit octet only with a third
        // character (a leading zero or a trailing blank), as the fields show
        // their octets: "000.000.000.000".
        QTest::keyClicks(address, "010.1x.2");
        QCOMPARE(address->text(), QString("010.1.2"));
        QCOMPARE(tab.m_edited_state, 2);
        QTest::keyClicks(address, ".3");
        QCOMPARE(tab.m_edited_state, 1);
        auto *name = child<QLineEdit>(tab, "lineEdit_AP_SSID");
        // The blank is refused and the letter accepted, so only "A" is added to "Boat_AP".
        QTest::keyClicks(name, " A");
        QCOMPARE(name->text(), QString("Boat_APA"));
    }

    void passwordDialogLeftUnaccepted()
    {
        WiFiTabMorvent &tab = *m_tab;
        QVERIFY(connectAndRead("[wifi]\r\nwifimode=2\r\nnetworkpasswd=kept-password\r\n"));
        // Both entries match, so it is the missing acceptance alone that keeps the old password.
        // Escape closes the dialog, and the helper then has nothing left to reject.
        whenModalOpens([](QWidget &dialog) {
            QTest::keyClicks(dialog.findChild<QLineEdit *>("lineEdit_password_1"), "Other-pass1");
            QTest::keyClicks(dialog.findChild<QLineEdit *>("lineEdit_password_2"), "Other-pass1");
            QTest::keyClick(dialog.findChild<QLineEdit *>("lineEdit_password_2"), Qt::Key_Escape);
        });
        // click() needs no visible window but does nothing on a disabled button, hence wifimode=2
        // in the file.
        child<QPushButton>(tab, "pushButton_new_S_password")->click();
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(child<QLineEdit>(tab, "lineEdit_S_password")->text(), QString("kept-password"));
        QCOMPARE(tab.m_edited_state, 0);
    }

    void closingDisablesEverything()
    {
        WiFiTabMorvent &tab = *m_tab;
        QVERIFY(connectAndRead(kUnitFile));
        QTest::keyClicks(child<QLineEdit>(tab, "lineEdit_AP_SSID"), "X");
        QCOMPARE(tab.m_edited_state, 1);
        QVERIFY(!enabledControls(tab).isEmpty());
        // Created after the edit, so the single signal counted below comes from closing.
        QSignalSpy edited(&tab, &WiFiTabMorvent::SetEditedState);
        tab.OnAisClosed(&m_engine);
        QCOMPARE(enabledControls(tab), QStringList());
        QCOMPARE(tab.m_edited_state, 0);
        QCOMPARE(edited.count(), 1);
        // The engine no longer reaches the tab.
        emit m_engine.morventPowerStateReceived(false);
        QCOMPARE(enabledControls(tab), QStringList());
        QSignalSpy start(&tab, &WiFiTabMorvent::startMorventFileTransfer);
        emit m_engine.morventFtaReceived(100, true);
        // A request that would normally make the tab ask for the port has no effect once the
        // engine is closed.
        QCOMPARE(start.count(), 0);
    }

    void lockingTheUnitDisablesEverything()
    {
        WiFiTabMorvent &tab = *m_tab;
        QVERIFY(connectAndRead(kUnitFile));
        const QStringList before = enabledControls(tab);
        tab.OnIsReadyChange(false);
        QCOMPARE(enabledControls(tab), QStringList());
        tab.OnIsReadyChange(true);
        // Unlocking restores the same controls without another read or power report.
        QCOMPARE(enabledControls(tab), before);
    }

    void onlyOverTheUnitsUsbPort()
    {
        WiFiTabMorvent &tab = *m_tab;
        QVERIFY(connectAndRead(kUnitFile));
        Quaymark2Application::instance()->SetPortName("/dev/qm2-some-other-port");
        // Selected twice to show that the message comes up on each selection and not just the
        // first.
        for (int time = 0; time < 2; ++time) {
            QString text;
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            // Captures locals by reference, which works because TabSelected() does not return
            // until the box has closed.
            whenModalOpens([&](QWidget &modal) {
                auto *box = qobject_cast<QMessageBox *>(&modal);
                if (!box)
                    return;
                text = box->text();
                icon = box->icon();
                box->button(QMessageBox::Ok)->click();
            });
            tab.TabSelected();
            QCOMPARE(text, QString("WiFi configuration can only be carried out via a USB connection."));
            QCOMPARE(icon, QMessageBox::Information);
            QVERIFY(tab.IsSelected());
            // The controls are disabled although a file was read earlier, because the port in use
            // now is not the unit's.
            QCOMPARE(enabledControls(tab), QStringList());
        }
        tab.TabDeselected();
        QVERIFY(!tab.IsSelected());
        // Over the unit's own port, selecting shows nothing.
        Quaymark2Application::instance()->SetPortName(kUnitPort);
        // No action is queued for a modal window here, as none is expected.
        tab.TabSelected();
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(tab.IsSelected());
    }
};

// Written out instead of using a Qt Test main macro, because the tests need Quaymark2Application
// as the application object.
int main(int argc, char **argv)
{
    // Created before the test object and destroyed after it, so the application exists for as long
    // as the widgets do.
    Quaymark2Application app(argc, argv);
    TestWiFiTabMorvent test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wifitabmorvent.moc"
