/*
 * Drives WiFiTab from both sides: listings go in through its On_WiFi slots, or through signals of
 * an AisController, and edits go in through simulated keys and clicks. The outcome is read from
 * the string getters, from the widgets and from editedState, which the tests expect to be 0 after
 * a read, 1 after a valid edit and 2 while the port is no valid value. Tests that edit start from
 * readModule, which loads an access-point configuration and then enables the controls. A tab is
 * built afresh in each test function, so no state passes from one test to the next.
 */
#include <QtTest>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "AisController.h"
#include "WiFiTab.h"
#include "cPasswordChange.h"

#include <functional>
#include <memory>

// The network-module tab: filled from the module's listings, edited by the
// user, and read back by the configuration sequence through its getters.

namespace {

// The order must match the list that getters() builds, because values are paired with names by
// index: "IpAddress" is at 7 in both. The expected columns of the listing tests use the same
// order.
const QStringList kGetterNames = {"NetworkType", "ApmodeSsid", "ApmodePass", "IpDhcp", "WlanChannel", "WlanSSID",
                                  "WlanPass", "IpAddress", "IpNetMask", "IpGateway", "IpProtocol", "IpLocalPort"};

QStringList getters(const WiFiTab &tab)
{
    return {tab.getNetworkType(), tab.getApmodeSsid(), tab.getApmodePass(), tab.getIpDhcp(),
            tab.getWlanChannel(), tab.getWlanSSID(), tab.getWlanPass(), tab.getIpAddress(),
            tab.getIpNetMask(), tab.getIpGateway(), tab.getIpProtocol(), tab.getIpLocalPort()};
}

QString getter(const WiFiTab &tab, const QString &name)
{
    // An unknown name gives a marked string instead of an index error, so the comparison fails and
    // shows which name was wrong.
    const int i = kGetterNames.indexOf(name);
    return i >= 0 ? getters(tab).at(i) : QString("<no getter %1>").arg(name);
}

template <typename T>
T *child(QWidget &parent, const char *name)
{
    T *found = parent.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

// Acts on the modal dialog that the tab opens, once it is up.
void whenDialogOpens(const std::function<void(QDialog &)> &act)
{
    // Call this before the click that opens the dialog: the click blocks in the dialog's own event
    // loop, and that loop fires the timer. The function is captured by copy because the caller's
    // temporary is gone by then.
    QTimer::singleShot(0, [act] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            qWarning("no modal dialog came up");
            return;
        }
        act(*dialog);
        // Ends a dialog that the action left open, as the blocked click would otherwise never
        // return.
        if (dialog->isVisible())
            dialog->reject();
    });
}

// A tab as the module's listings leave it after a read that reached the
// module, in access-point mode, and then made ready.
void readModule(WiFiTab &tab)
{
    tab.On_WiFi_i_data("SERVER", "192.168.1.10:3000", "255.255.255.0", "192.168.1.1:0", "TCP");
    tab.On_WiFi_w_data("", "6", "7", "0");
    tab.On_WiFi_a_data("Boat_AP", "old-passphrase");
    // Comes last because the listings do not enable the controls. Until the tab is ready, its
    // group boxes and the defaults button are disabled and would ignore clicks and keys.
    tab.OnIsReadyChange(true);
}

}  // namespace

class TestWiFiTab : public QObject
{
    Q_OBJECT

private slots:
    void form()
    {
        WiFiTab tab;
        QCOMPARE(tab.objectName(), QString("WiFiTab"));
        QCOMPARE(tab.windowTitle(), QString("Form"));
        QVERIFY(tab.minimumWidth() >= 775 && tab.minimumHeight() >= 475);
        QCOMPARE(tab.editedState, 0);
        // isVisible() is true only when the widget and all its ancestors are shown, so the checks
        // below mean nothing before the tab itself is on screen.
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        for (const char *shown : {"groupBox_General", "groupBox_Access", "pushButton_Defaults", "label_11",
                                  "spinBox_IP1", "spinBox_IP4", "lineEdit_PortNumber", "lineEdit_SSID",
                                  "spinBox_Channel", "lineEdit_DHCP", "lineEdit_Password_Access",
                                  "pushButton_AP_enterPassword"})
            QVERIFY2(child<QWidget>(tab, shown)->isVisible(), shown);
        for (const char *hidden : {"groupBox_mode", "groupBox_Client", "label_6", "lineEdit_Sub1", "lineEdit_Sub4",
                                   "label_10", "lineEdit_Gate1", "lineEdit_Gate4", "label_7", "comboBox_Protocol"})
            QVERIFY2(!child<QWidget>(tab, hidden)->isVisible(), hidden);
        // No listing and no ready signal has arrived yet, so the visible groups are there but
        // cannot be used.
        for (const char *disabled : {"groupBox_General", "groupBox_Access", "groupBox_Client", "pushButton_Defaults"})
            QVERIFY2(!child<QWidget>(tab, disabled)->isEnabled(), disabled);
        QCOMPARE(child<QLineEdit>(tab, "lineEdit_PortNumber")->text(), QString("2000"));
        auto *protocols = child<QComboBox>(tab, "comboBox_Protocol");
        QCOMPARE(protocols->count(), 3);
        QCOMPARE(protocols->itemText(0), QString("1 - UDP"));
        QCOMPARE(protocols->itemText(2), QString("3 - TCP, UDP"));
        QCOMPARE(child<QLabel>(tab, "label_current_network")->textFormat(), Qt::PlainText);
        // These limits live in the widgets, so a channel above 11 or a 31st character in the name
        // cannot be entered by hand.
        QCOMPARE(child<QSpinBox>(tab, "spinBox_Channel")->maximum(), 11);
        QCOMPARE(child<QLineEdit>(tab, "lineEdit_SSID")->maxLength(), 30);
    }

    void listingsFillTheModel_data()
    {
        // The columns i, w and a hold the arguments of the three listing slots in order, and
        // expected holds the twelve getter values in the order of kGetterNames.
        QTest::addColumn<QStringList>("i");
        QTest::addColumn<QStringList>("w");
        QTest::addColumn<QStringList>("a");
        QTest::addColumn<QStringList>("expected");

        // The port is split off the address, and the ":0" after the gateway is dropped. "UDP,TCP"
        // becomes "3". Mode "7" gives "4" for IpDhcp and an empty WlanSSID, although "HomeNet" was
        // listed.
        QTest::newRow("access point, address with port")
            << QStringList{"SERVER", "192.168.1.10:3000", "255.255.255.0", "192.168.1.1:0", "UDP,TCP"}
            << QStringList{"HomeNet", "6", "7", "0"} << QStringList{"Boat_AP", "pass1234"}
            << QStringList{"7", "Boat_AP", "pass1234", "4", "6", "", "0", "192.168.1.10", "255.255.255.0",
                           "192.168.1.1", "3", "3000"};
        // In client mode "ON" becomes "1", and the channel reads "0" although 11 was listed. An
        // address without a colon leaves the port empty.
        QTest::newRow("client, DHCP on, no port in the address")
            << QStringList{"ON", "10.0.0.5", "255.0.0.0", "10.0.0.1", "TCP"}
            << QStringList{"Marina", "11", "1", "harbourpass"} << QStringList{"", ""}
            << QStringList{"1", "", "", "1", "0", "Marina", "harbourpass", "10.0.0.5", "255.0.0.0", "10.0.0.1",
                           "2", ""};
        // "OFF" becomes "0" and "UDP" becomes "1", the remaining values of the two mappings.
        QTest::newRow("static address, UDP alone")
            << QStringList{"OFF", "10.0.0.5:2000", "255.0.0.0", "10.0.0.1", "UDP"}
            << QStringList{"Marina", "", "1", ""} << QStringList{"Boat_AP", ""}
            << QStringList{"1", "Boat_AP", "", "0", "0", "Marina", "", "10.0.0.5", "255.0.0.0", "10.0.0.1", "1",
                           "2000"};
        // The match is case-sensitive, so "on" leaves IpDhcp empty, as "HTTP" does IpProtocol. An
        // empty address comes back as "...", four empty parts joined by dots.
        QTest::newRow("DHCP in another case and an unknown protocol change nothing")
            << QStringList{"on", "", "", "", "HTTP"} << QStringList{"Marina", "3", "1", ""}
            << QStringList{"", ""}
            << QStringList{"1", "", "", "", "0", "Marina", "", "...", "...", "...", "", ""};
        // Missing parts stay empty but keep their dots: "192.168" gives "192.168.." and "10" gives
        // "10...".
        QTest::newRow("fewer than four parts fill what they hold")
            << QStringList{"SERVER", "192.168", "255.255", "10", "TCP"} << QStringList{"", "", "7", ""}
            << QStringList{"AP", "0"}
            << QStringList{"7", "AP", "0", "4", "", "", "", "192.168..", "255.255..", "10...", "2", ""};
    }
    void listingsFillTheModel()
    {
        QFETCH(QStringList, i);
        QFETCH(QStringList, w);
        QFETCH(QStringList, a);
        QFETCH(QStringList, expected);
        WiFiTab tab;
        QSignalSpy edited(&tab, &WiFiTab::SetEditedState);
        tab.On_WiFi_i_data(i[0], i[1], i[2], i[3], i[4]);
        tab.On_WiFi_w_data(w[0], w[1], w[2], w[3]);
        tab.On_WiFi_a_data(a[0], a[1]);
        // Each listing announces the state once, even though a read is no edit and the state stays
        // 0.
        QCOMPARE(edited.count(), 3);
        QCOMPARE(tab.editedState, 0);
        const QStringList got = getters(tab);
        // Compares one getter at a time, so that a failure names the getter instead of only
        // reporting that two lists differ.
        for (int k = 0; k < kGetterNames.size(); ++k)
            QVERIFY2(got[k] == expected[k],
                     qPrintable(QString("%1: got \"%2\", expected \"%3\"").arg(kGetterNames[k], got[k], expected[k])));
    }

    // The module's listing shown in the fields, the passphrase masked.
    void listingsAreShown()
    {
        WiFiTab tab;
        readModule(tab);
        QCOMPARE(child<QSpinBox>(tab, "spinBox_IP1")->value(), 192);
        QCOMPARE(child<QSpinBox>(tab, "spinBox_IP4")->value(), 10);
        QCOMPARE(child<QLineEdit>(tab, "lineEdit_PortNumber")->text(), QString("3000"));
        QCOMPARE(child<QLineEdit>(tab, "lineEdit_SSID")->text(), QString("Boat_AP"));
        QCOMPARE(child<QSpinBox>(tab, "spinBox_Channel")->value(), 6);
        // The field shows a wording of its own for "SERVER", not the word from the listing.
        QCOMPARE(child<QLineEdit>(tab, "lineEdit_DHCP")->text(), QString("server on"));
        auto *pass = child<QLineEdit>(tab, "lineEdit_Password_Access");
        QCOMPARE(pass->text(), QString("old-passphrase"));
        QCOMPARE(pass->echoMode(), QLineEdit::Password);
        // readModule lists an empty client network name, for which the label has a text of its
        // own.
        QCOMPARE(child<QLabel>(tab, "label_current_network")->text(), QString("None set"));
        QVERIFY(child<QWidget>(tab, "groupBox_Access")->isEnabled());
        // Being ready is not enough: in access-point mode the client group stays disabled.
        QVERIFY(!child<QWidget>(tab, "groupBox_Client")->isEnabled());
        QCOMPARE(tab.editedState, 0);
    }

    void defaultsInAccessPointMode()
    {
        WiFiTab tab;
        readModule(tab);
        QSignalSpy edited(&tab, &WiFiTab::SetEditedState);
        QTest::mouseClick(child<QPushButton>(tab, "pushButton_Defaults"), Qt::LeftButton);
        QCOMPARE(getters(tab), (QStringList{"7", "KEO_Lutpw_V", "0", "4", "1", "", "0", "192.168.0.1",
                                            "255.255.255.0", "0.0.0.0", "2", "2000"}));
        QCOMPARE(tab.editedState, 1);
        QVERIFY(edited.count() >= 1);
        QCOMPARE(child<QSpinBox>(tab, "spinBox_IP3")->value(), 0);
        QCOMPARE(child<QLineEdit>(tab, "lineEdit_SSID")->text(), QString("KEO_Lutpw_V"));
        auto *pass = child<QLineEdit>(tab, "lineEdit_Password_Access");
        // The getter gives "0" for a cleared passphrase, while the field shows a notice. The
        // notice has to be readable, hence the normal echo mode in place of the mask.
        QCOMPARE(pass->text(), QString("Clear password"));
        QCOMPARE(pass->echoMode(), QLineEdit::Normal);
    }

    void modeDecidesTheGetters()
    {
        WiFiTab tab;
        // Stores DHCP as off. This listing is not sent again, so the later change of getIpDhcp()
        // from "0" to "4" can come only from the mode.
        tab.On_WiFi_i_data("OFF", "", "", "", "");
        tab.On_WiFi_w_data("Marina", "9", "1", "pw");
        QCOMPARE(tab.getNetworkType(), QString("1"));
        QCOMPARE(tab.getWlanChannel(), QString("0"));
        QCOMPARE(tab.getIpDhcp(), QString("0"));
        QCOMPARE(tab.getWlanSSID(), QString("Marina"));
        // The same stored values in access-point mode.
        tab.On_WiFi_w_data("Marina", "9", "7", "pw");
        // The stored channel 9 was hidden by client mode, not lost: it is back as soon as the mode
        // is "7".
        QCOMPARE(tab.getWlanChannel(), QString("9"));
        QCOMPARE(tab.getIpDhcp(), QString("4"));
        QCOMPARE(tab.getWlanSSID(), QString());
        // Only exactly "7" is access-point mode.
        tab.On_WiFi_w_data("Marina", "9", "7 ", "pw");
        QCOMPARE(tab.getWlanSSID(), QString("Marina"));
        QCOMPARE(tab.getWlanChannel(), QString("0"));
    }

    void typedEdits_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("getter");
        QTest::addColumn<QString>("value");
        // Expected editedState after typing: 1 for a changed form whose port is valid, 2 for one
        // whose port is not.
        QTest::addColumn<int>("state");

        QTest::newRow("network name") << "lineEdit_SSID" << "Sea Breeze" << "Sea Breeze" << "ApmodeSsid"
                                      << "Sea Breeze" << 1;
        // Only the quote is dropped. The characters typed after it are still accepted, which gives
        // MyBoat.
        QTest::newRow("a double quote in the name is refused")
            << "lineEdit_SSID" << "My\"Boat" << "MyBoat" << "ApmodeSsid" << "MyBoat" << 1;
        QTest::newRow("port") << "lineEdit_PortNumber" << "8080" << "8080" << "IpLocalPort" << "8080" << 1;
        // 7, 70, 700 and 7000 are within range, but a fifth digit would make 70000, so the last 0
        // is refused and 7000 stays.
        QTest::newRow("port above 65535 is refused digit by digit")
            << "lineEdit_PortNumber" << "70000" << "7000" << "IpLocalPort" << "7000" << 1;
        QTest::newRow("letters in the port are refused")
            << "lineEdit_PortNumber" << "2a0-0" << "200" << "IpLocalPort" << "200" << 1;
        // A 0 can be typed and the getter returns it, so the state 2 is the only sign that the
        // port is not valid. The same goes for the empty field in the next row.
        QTest::newRow("port 0 is no port") << "lineEdit_PortNumber" << "0" << "0" << "IpLocalPort" << "0" << 2;
        QTest::newRow("an empty port is no port") << "lineEdit_PortNumber" << "" << "" << "IpLocalPort" << "" << 2;
        // Only the first part changes. The other three come from the address that readModule
        // loaded, 192.168.1.10.
        QTest::newRow("first address octet") << "spinBox_IP1" << "10" << "10" << "IpAddress" << "10.168.1.10" << 1;
        QTest::newRow("channel") << "spinBox_Channel" << "5" << "5" << "WlanChannel" << "5" << 1;
    }
    void typedEdits()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, getter);
        QFETCH(QString, value);
        QFETCH(int, state);
        WiFiTab tab;
        readModule(tab);
        // The field needs a shown window to take the focus and the keys as it would from a user.
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QSignalSpy edited(&tab, &WiFiTab::SetEditedState);
        QWidget *target = child<QWidget>(tab, qPrintable(field));
        target->setFocus();
        // Clears the old content by keyboard, then types one character at a time, so that each
        // keystroke meets the field's checks. In the row with nothing to type, the deletion is
        // itself the edit.
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_Delete);
        QTest::keyClicks(target, typed);
        if (auto *edit = qobject_cast<QLineEdit *>(target))
            QCOMPARE(edit->text(), shown);
        else
            QCOMPARE(qobject_cast<QSpinBox *>(target)->text(), shown);
        // The leading :: is needed because the fetched variable getter hides the function of that
        // name.
        QCOMPARE(::getter(tab, getter), value);
        QCOMPARE(tab.editedState, state);
        // Clearing and typing can each announce a state, so the exact number of signals is left
        // open.
        QVERIFY(edited.count() >= 1);
    }

    // A port that is no value holds the tab at "invalid" until it is one.
    void unfinishedPortRecovers()
    {
        WiFiTab tab;
        readModule(tab);
        auto *port = child<QLineEdit>(tab, "lineEdit_PortNumber");
        port->selectAll();
        QTest::keyClick(port, Qt::Key_Delete);
        QCOMPARE(tab.editedState, 2);
        // A valid edit in another field must not lower the state from 2 to 1, as the port is still
        // empty.
        QTest::keyClicks(child<QLineEdit>(tab, "lineEdit_SSID"), "X");
        QCOMPARE(tab.editedState, 2);
        // The field is empty, so the digits build up 2, 20, 200 and 2001, and the state goes back
        // to 1, not to 0, as the form has been edited.
        QTest::keyClicks(port, "2001");
        QCOMPARE(tab.editedState, 1);
        QCOMPARE(tab.getIpLocalPort(), QString("2001"));
    }

    void readinessEnablesTheControls()
    {
        WiFiTab tab;
        readModule(tab);
        const QStringList before = getters(tab);
        QSignalSpy edited(&tab, &WiFiTab::SetEditedState);
        // Losing readiness disables the controls and announces the state once, but must leave the
        // values alone. The getters are compared with the copy taken before, here and again after
        // the tab is ready once more.
        tab.OnIsReadyChange(false);
        for (const char *name : {"groupBox_Access", "groupBox_General", "pushButton_Defaults",
                                 "radioButton_AccessMode", "radioButton_ClientMode"})
            QVERIFY2(!child<QWidget>(tab, name)->isEnabled(), name);
        QCOMPARE(getters(tab), before);
        QCOMPARE(edited.count(), 1);
        tab.OnIsReadyChange(true);
        for (const char *name : {"groupBox_Access", "groupBox_General", "pushButton_Defaults"})
            QVERIFY2(child<QWidget>(tab, name)->isEnabled(), name);
        QCOMPARE(getters(tab), before);
    }

    void scanListing()
    {
        WiFiTab tab;
        // Stores the current network first, so that the scan has a name to look for.
        tab.On_WiFi_w_data("Marina", "1", "1", "");
        // Fields are separated by commas; the third is shown as the level and the ninth as the
        // name. The line with three fields is skipped and a tenth field is ignored, so four lines
        // give three entries.
        tab.On_WiFi_scan_data({"01,02:11:22:33:44:55,-70,x,x,x,x,x,Other",
                               "02,0a:0b:0c:0d:0e:0f,-56,x,x,x,x,x,Marina", "03,too,short",
                               "04,aa:bb,-80,x,x,x,x,x,<b>Bold</b>,extra"});
        auto *networks = child<QComboBox>(tab, "comboBox_Networks");
        QCOMPARE(networks->count(), 3);
        QCOMPARE(networks->itemText(0), QString("Other  (-70 dB)"));
        QCOMPARE(networks->itemText(1), QString("Marina  (-56 dB)"));
        QCOMPARE(networks->itemText(2), QString("<b>Bold</b>  (-80 dB)"));
        // The entry of the stored network is selected, not the first or the strongest by position.
        // Selecting it from code must not count as an edit, so the state stays 0.
        QCOMPARE(networks->currentIndex(), 1);
        QCOMPARE(tab.editedState, 0);
        QCOMPARE(tab.getWlanSSID(), QString("Marina"));
    }

    void passwordButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("typed");
        // Object name of the dialog button that is clicked to leave it.
        QTest::addColumn<QString>("leave");
        QTest::addColumn<QString>("getter");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("masked");
        QTest::addColumn<int>("state");

        QTest::newRow("access point: new passphrase")
            << "pushButton_AP_enterPassword" << "new-pass-1" << "pushButton_use_password" << "ApmodePass"
            << "new-pass-1" << "new-pass-1" << true << 1;
        // The same text is typed as in the row above, but cancelling must keep the old passphrase
        // and the state 0.
        QTest::newRow("access point: cancelled")
            << "pushButton_AP_enterPassword" << "new-pass-1" << "pushButton_cancel" << "ApmodePass"
            << "old-passphrase" << "old-passphrase" << true << 0;
        // Deleting stores "0", the same value that the defaults give, and shows the unmasked
        // notice.
        QTest::newRow("access point: deleted")
            << "pushButton_AP_enterPassword" << "" << "pushButton_delete" << "ApmodePass" << "0"
            << "Clear password" << false << 1;
        QTest::newRow("client: new passphrase")
            << "pushButton_C_enterPassword" << "client-pass" << "pushButton_use_password" << "WlanPass"
            << "client-pass" << "client-pass" << true << 1;
    }
    void passwordButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, typed);
        QFETCH(QString, leave);
        QFETCH(QString, getter);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QFETCH(bool, masked);
        QFETCH(int, state);
        WiFiTab tab;
        readModule(tab);
        // The listing switches the mode without counting as an edit, so the state is still 0 when
        // the button is clicked.
        if (button == "pushButton_C_enterPassword")
            tab.On_WiFi_w_data("Marina", "6", "1", "0"); // client mode, where that button works
        bool opened = false;
        // Capturing by reference works here because click() comes back only after the dialog has
        // closed, while these locals still exist. The call is made before the click so that the
        // action is waiting when the dialog opens.
        whenDialogOpens([&](QDialog &dialog) {
            // Confirms that the modal dialog is the password dialog and not, for instance, a
            // message box.
            opened = qobject_cast<cPasswordChange *>(&dialog) != nullptr;
            QTest::keyClicks(dialog.findChild<QLineEdit *>("lineEdit_password_1"), typed);
            // Both fields get the same text, since the dialog asks for the passphrase twice.
            QTest::keyClicks(dialog.findChild<QLineEdit *>("lineEdit_password_2"), typed);
            QTest::mouseClick(dialog.findChild<QPushButton *>(leave), Qt::LeftButton);
        });
        // The click runs the whole dialog. If none opens, opened stays false and the next check
        // fails.
        child<QPushButton>(tab, qPrintable(button))->click();
        QVERIFY(opened);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(::getter(tab, getter), value);
        // The passphrases of the two modes have separate fields, so the one to inspect follows
        // from the getter under test.
        const char *display = getter == "ApmodePass" ? "lineEdit_Password_Access" : "lineEdit_Password_Client";
        QCOMPARE(child<QLineEdit>(tab, display)->text(), shown);
        QCOMPARE(child<QLineEdit>(tab, display)->echoMode() == QLineEdit::Password, masked);
        QCOMPARE(tab.editedState, state);
    }

    // The tab listens to the engine it was opened with, once, until closed.
    void engineListings()
    {
        AisController engine;
        WiFiTab tab;
        tab.OnAisOpened(&engine);
        // Opening the same engine again must not connect it a second time. With doubled
        // connections the single signal below would be counted twice.
        tab.OnAisOpened(&engine);
        QSignalSpy edited(&tab, &WiFiTab::SetEditedState);
        // Qt signals are public, so the test can emit them on the engine itself and needs no
        // device.
        emit engine.wiFiRecevied_get_a("FromEngine", "engine-pass");
        QCOMPARE(edited.count(), 1);
        QCOMPARE(tab.getApmodeSsid(), QString("FromEngine"));
        emit engine.wiFiRecevied_get_i("SERVER", "1.2.3.4:99", "", "", "");
        QCOMPARE(tab.getIpAddress(), QString("1.2.3.4"));
        emit engine.wiFiRecevied_get_w("Marina", "4", "1", "");
        QCOMPARE(tab.getWlanSSID(), QString("Marina"));
        emit engine.wiFiReceived_scan({"01,x,-50,x,x,x,x,x,Marina"});
        QCOMPARE(child<QComboBox>(tab, "comboBox_Networks")->count(), 1);

        // Closing disables the controls and cuts the connections. The values already read remain,
        // so the name is still FromEngine after the later listing.
        tab.OnAisClosed(&engine);
        QVERIFY(!child<QWidget>(tab, "groupBox_General")->isEnabled());
        emit engine.wiFiRecevied_get_a("Later", "later-pass");
        QCOMPARE(tab.getApmodeSsid(), QString("FromEngine"));
        QCOMPARE(tab.editedState, 0);
    }
};

// Each of the two test files has its own main() from this macro, so they are built as separate
// programs.
QTEST_MAIN(TestWiFiTab)

#include "tst_wifitab.moc"
