/*
 * Shows a wireless module's network settings in a form and keeps them as texts that the getters
 * hand back. Listings arriving from the engine's signals are parsed into the fields of the model,
 * then endListing() marks the tab unchanged and redraws it. The user's edits go the other way: a
 * change slot stores the text and userChanged() sets editedState and signals it. Since redrawing
 * also triggers some of these slots, the flag `updating` is held by an Updating guard meanwhile. A
 * number that its validator does not accept is still stored, but keeps its field in `unfinished`,
 * which turns editedState to 2.
 */
#include "WiFiTab.h"

#include "AisController.h"
#include "NetworkNumberValidator.h"
#include "NetworkTextValidator.h"
#include "cPasswordChange.h"
#include "ui_WiFiTab.h"

#include <QLayout>


namespace {

const QString kAccessPointMode = QStringLiteral("7");
const QString kNoPassphrase = QStringLiteral("0");

// Runs a block with a flag set, so that the change slots the block's widget
// updates trigger do nothing.
class Updating
{
public:
    // Remembers the flag's earlier value rather than assuming false, so guards can nest: when an
    // inner one ends inside an outer one, the flag stays set until the outer one ends too.
    explicit Updating(bool &flag)
        : m_flag(flag)
        , m_was(flag)
    {
        m_flag = true;
    }
    ~Updating() { m_flag = m_was; }

private:
    bool &m_flag;
    bool m_was;
};

// Takes a reference to an array of exactly four texts, so an array of another length does not
// compile. The texts are not checked: four empty ones give "...".
QString joined(const QString (&octets)[4])
{
    return octets[0] + QLatin1Char('.') + octets[1] + QLatin1Char('.') + octets[2] + QLatin1Char('.') + octets[3];
}

// Text that is empty, not a whole number or too large for an int gives 0, so a widget can be set
// from whatever the module listed.
int numberOrZero(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

}  // namespace

WiFiTab::WiFiTab(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::WiFiTab)
{
    ui->setupUi(this);
    emit SetEditedState();

    {
        // The first item added to an empty combo box moves its current index from -1 to 0. Without
        // the guard the change slot would take that for a choice of UDP by the user.
        Updating guard(updating);
        ui->comboBox_Protocol->addItem(QWidget::tr("1 - UDP"), 1);
        ui->comboBox_Protocol->addItem(QWidget::tr("2 - TCP"), 2);
        ui->comboBox_Protocol->addItem(QWidget::tr("3 - TCP, UDP"), 3);
    }

    // What the module's commands carry must not end the command line or
    // open a quoted argument; its numbers are numbers in range.
    ui->lineEdit_SSID->setValidator(NetworkTextValidator::forModuleText(this));
    // The validators are kept as members because typedNumber() asks them again at each edit; as
    // children of the tab they are deleted with it.
    portValidator = new NetworkNumberValidator(1, 65535, this);
    ui->lineEdit_PortNumber->setValidator(portValidator);
    octetValidator = new NetworkNumberValidator(0, 255, this);
    for (QLineEdit *field : {ui->lineEdit_Sub1, ui->lineEdit_Sub2, ui->lineEdit_Sub3, ui->lineEdit_Sub4,
                             ui->lineEdit_Gate1, ui->lineEdit_Gate2, ui->lineEdit_Gate3, ui->lineEdit_Gate4})
        field->setValidator(octetValidator);

    // Only the access point, the address and the port are offered; the
    // other settings are still held, shown and written. The form's layouts
    // close the gaps the hidden fields leave.
    ui->groupBox_mode->hide();
    ui->groupBox_Client->hide();
    ui->label_6->hide();
    ui->lineEdit_Sub1->hide();
    ui->lineEdit_Sub2->hide();
    ui->lineEdit_Sub3->hide();
    ui->lineEdit_Sub4->hide();
    ui->label_10->hide();
    ui->lineEdit_Gate1->hide();
    ui->lineEdit_Gate2->hide();
    ui->lineEdit_Gate3->hide();
    ui->lineEdit_Gate4->hide();
    ui->label_7->hide();
    ui->comboBox_Protocol->hide();
    // The form's size is the least the tab takes; larger fonts than the
    // form was drawn with make it larger rather than cut its texts.
    setMinimumSize(minimumSize().expandedTo(layout()->minimumSize()));
}

// Defined here, where ui_WiFiTab.h has made Ui::WiFiTab a complete type; the unique_ptr in the
// header could not delete the merely declared class.
WiFiTab::~WiFiTab() = default;

// ---- getters ---------------------------------------------------------------

QString WiFiTab::getNetworkType() const
{
    return networkType == kAccessPointMode ? kAccessPointMode : networkType;
}

QString WiFiTab::getApmodeSsid() const
{
    return apmodeSsid;
}

QString WiFiTab::getApmodePass() const
{
    return apmodePass;
}

QString WiFiTab::getIpDhcp() const
{
    // In access point mode the answer is "4", the value a SERVER listing gives, whatever ipDhcp
    // holds. In the other modes the stored text counts.
    return networkType == kAccessPointMode ? QStringLiteral("4") : ipDhcp;
}

QString WiFiTab::getWlanChannel() const
{
    // The channel belongs to access point mode; any other mode answers "0" while the stored
    // channel is kept for a switch back.
    return networkType == kAccessPointMode ? wlanChannel : QStringLiteral("0");
}

QString WiFiTab::getWlanSSID() const
{
    // The network to join has no meaning for an access point, so an empty text is returned there,
    // although wlanSsid keeps its value.
    return networkType == kAccessPointMode ? QString() : wlanSsid;
}

QString WiFiTab::getWlanPass() const
{
    return wlanPass;
}

QString WiFiTab::getIpAddress() const
{
    // The octets are joined as they stand, so a half-typed one shows up in the result; editedState
    // is 2 then.
    return joined(ipAddress);
}

QString WiFiTab::getIpNetMask() const
{
    return joined(netMask);
}

QString WiFiTab::getIpGateway() const
{
    return joined(gateway);
}

QString WiFiTab::getIpProtocol() const
{
    return ipProtocol;
}

QString WiFiTab::getIpLocalPort() const
{
    return localPort;
}

// ---- selection -------------------------------------------------------------

void WiFiTab::TabSelected()
{
    selected = true;
}

void WiFiTab::TabDeselected()
{
    selected = false;
}

bool WiFiTab::IsSelected() const
{
    return selected;
}

// ---- link and readiness ----------------------------------------------------

void WiFiTab::OnAisOpened(AisController *engine)
{
    aisController = engine;
    if (engine) {
        // Qt::UniqueConnection keeps a second opening with the same engine from connecting the
        // slots twice, which would handle each listing twice.
        connect(engine, &AisController::wiFiRecevied_get_i, this, &WiFiTab::On_WiFi_i_data, Qt::UniqueConnection);
        connect(engine, &AisController::wiFiRecevied_get_w, this, &WiFiTab::On_WiFi_w_data, Qt::UniqueConnection);
        connect(engine, &AisController::wiFiRecevied_get_a, this, &WiFiTab::On_WiFi_a_data, Qt::UniqueConnection);
        connect(engine, &AisController::wiFiReceived_scan, this, &WiFiTab::On_WiFi_scan_data, Qt::UniqueConnection);
    }
    // The link being open is not enough to edit: the controls stay disabled until
    // OnIsReadyChange() reports true.
    ready = false;
    resetForLink();
}

void WiFiTab::OnAisClosed(AisController *engine)
{
    // A null engine is accepted: there is nothing to disconnect then, but the tab is still reset
    // and disabled.
    if (engine) {
        disconnect(engine, &AisController::wiFiRecevied_get_i, this, &WiFiTab::On_WiFi_i_data);
        disconnect(engine, &AisController::wiFiRecevied_get_w, this, &WiFiTab::On_WiFi_w_data);
        disconnect(engine, &AisController::wiFiRecevied_get_a, this, &WiFiTab::On_WiFi_a_data);
        disconnect(engine, &AisController::wiFiReceived_scan, this, &WiFiTab::On_WiFi_scan_data);
    }
    aisController = nullptr;
    ready = false;
    resetForLink();
}

void WiFiTab::OnIsReadyChange(bool isReady)
{
    ready = isReady;
    resetForLink();
}

void WiFiTab::resetForLink()
{
    // Drops the edited mark and redraws from the model with the new readiness. The model's texts
    // themselves are not cleared, so the last known values remain on show, disabled while the unit
    // is not ready.
    editedState = 0;
    emit SetEditedState();
    UpdateTabQuietly();
}

// ---- listings from the module ----------------------------------------------

void WiFiTab::On_WiFi_i_data(QString DHCP_data, QString IP_data, QString NM_data, QString GW_data, QString Proto_data)
{
    // Held to the end of the method, so that it also covers the redraw in endListing(). A DHCP
    // word other than the three below, or an empty argument, leaves the earlier value in place.
    Updating guard(updating);
    if (DHCP_data == QLatin1String("ON"))
        ipDhcp = QStringLiteral("1");
    else if (DHCP_data == QLatin1String("OFF"))
        ipDhcp = QStringLiteral("0");
    else if (DHCP_data == QLatin1String("SERVER"))
        ipDhcp = QStringLiteral("4");

    if (!IP_data.isEmpty()) {
        const QStringList parts = IP_data.split(QLatin1Char('.'));
        for (int i = 0; i < 3 && i < parts.size(); ++i)
            ipAddress[i] = parts.at(i);
        if (parts.size() > 3) {
            const QStringList last = parts.at(3).split(QLatin1Char(':'));
            ipAddress[3] = last.at(0);
            if (last.size() > 1)
                localPort = last.at(1);
        }
    }
    if (!NM_data.isEmpty()) {
        const QStringList parts = NM_data.split(QLatin1Char('.'));
        for (int i = 0; i < 4 && i < parts.size(); ++i)
            netMask[i] = parts.at(i);
    }
    if (!GW_data.isEmpty()) {
        const QStringList parts = GW_data.split(QLatin1Char('.'));
        for (int i = 0; i < 3 && i < parts.size(); ++i)
            gateway[i] = parts.at(i);
        // A port behind the gateway's last octet is cut off and dropped; the local port is taken
        // from the address alone.
        if (parts.size() > 3)
            gateway[3] = parts.at(3).section(QLatin1Char(':'), 0, 0);
    }
    if (!Proto_data.isEmpty()) {
        // Both words are looked for first, since a listing that names TCP and UDP together must
        // give "3" and not stop at one of them. A listing with neither keeps the earlier protocol.
        const bool udp = Proto_data.contains(QLatin1String("UDP"));
        const bool tcp = Proto_data.contains(QLatin1String("TCP"));
        if (udp && tcp)
            ipProtocol = QStringLiteral("3");
        else if (tcp)
            ipProtocol = QStringLiteral("2");
        else if (udp)
            ipProtocol = QStringLiteral("1");
    }
    endListing();
}

void WiFiTab::On_WiFi_w_data(QString SSID_data, QString chan_data, QString join_data, QString w_pass_data)
{
    Updating guard(updating);
    // The arguments treat emptiness differently: an empty SSID means that no network is set and
    // clears the stored one, an empty channel or join mode keeps the earlier value, and the
    // passphrase is replaced even by an empty text.
    if (SSID_data.isEmpty()) {
        wlanSsid.clear();
        ui->label_current_network->setText(QWidget::tr("None set"));
    } else {
        wlanSsid = SSID_data;
        ui->label_current_network->setText(SSID_data);
    }
    if (!chan_data.isEmpty())
        wlanChannel = chan_data;
    if (!join_data.isEmpty())
        networkType = join_data;
    wlanPass = w_pass_data;
    endListing();
}

void WiFiTab::On_WiFi_a_data(QString A_SSID_data, QString A_Pass_data)
{
    Updating guard(updating);
    if (!A_SSID_data.isEmpty())
        apmodeSsid = A_SSID_data;
    apmodePass = A_Pass_data;
    endListing();
}

void WiFiTab::On_WiFi_scan_data(QStringList scan_data)
{
    Updating guard(updating);
    QStringList items;
    for (const QString &line : scan_data) {
        // A usable line has at least nine comma-separated fields; field 8 is shown as the name and
        // field 2 as the strength. "a,b,-60,d,e,f,g,h,Net" becomes "Net  (-60 dB)", and shorter
        // lines are skipped.
        const QStringList fields = line.split(QLatin1Char(','));
        if (fields.size() < 9)
            continue;
        items << fields.at(8) + QLatin1String("  (") + fields.at(2) + QLatin1String(" dB)");
    }
    populateScanComboBox(items);
    endListing();
}

void WiFiTab::populateScanComboBox(QStringList items)
{
    // Clearing and filling the box changes its current entry, which would overwrite wlanSsid
    // through the change slot. The caller must therefore hold an Updating guard, as
    // On_WiFi_scan_data() does.
    ui->comboBox_Networks->clear();
    for (const QString &item : items) {
        ui->comboBox_Networks->addItem(item);
        // The entry's text up to its first blank is compared with the stored network, and a match
        // selects the entry just added, whose index is the count less one.
        if (item.section(QLatin1Char(' '), 0, 0) == wlanSsid)
            ui->comboBox_Networks->setCurrentIndex(ui->comboBox_Networks->count() - 1);
    }
}

void WiFiTab::endListing()
{
    // What the module has just listed counts as unchanged, so earlier edits lose their mark.
    // UpdateTab() is called without a guard of its own because the listing slots already hold one.
    editedState = 0;
    emit SetEditedState();
    UpdateTab();
}

// ---- showing the model -----------------------------------------------------

void WiFiTab::UpdateTabQuietly()
{
    Updating guard(updating);
    UpdateTab();
}

void WiFiTab::UpdateTab()
{
    // The fields now show the model again, so nothing typed is unfinished.
    unfinished.clear();

    ui->pushButton_Defaults->setEnabled(ready);
    ui->groupBox_mode->setEnabled(ready);
    ui->radioButton_AccessMode->setEnabled(ready);
    ui->radioButton_ClientMode->setEnabled(ready);
    ui->groupBox_General->setEnabled(ready);

    // Everything that is not the access point's "7" is shown as client mode, including the empty
    // text that stands here before a first listing.
    if (networkType != kAccessPointMode) {
        ui->groupBox_Access->setEnabled(false);
        ui->groupBox_Client->setEnabled(ready);
        ui->groupBox_networks->setEnabled(ready);
        ui->groupBox_DCHP->setEnabled(ready);
        ui->radioButton_Static->setEnabled(ready);
        ui->radioButton_Dynamic->setEnabled(ready);
        ui->radioButton_ClientMode->setChecked(true);
        ui->lineEdit_DHCP->clear();
        // Just "0" means a static address; "1", "4" and an empty text all select the dynamic
        // button.
        if (ipDhcp == QLatin1String("0"))
            ui->radioButton_Static->setChecked(true);
        else
            ui->radioButton_Dynamic->setChecked(true);
        enableAddressFields(true);
    } else {
        ui->groupBox_Client->setEnabled(false);
        ui->groupBox_Access->setEnabled(ready);
        ui->radioButton_AccessMode->setChecked(ready);
        ui->lineEdit_DHCP->setText(QWidget::tr("server on"));
        ui->spinBox_Channel->setValue(numberOrZero(wlanChannel));
        enableAddressFields(false);
    }

    QSpinBox *const address[4] = {ui->spinBox_IP1, ui->spinBox_IP2, ui->spinBox_IP3, ui->spinBox_IP4};
    QLineEdit *const mask[4] = {ui->lineEdit_Sub1, ui->lineEdit_Sub2, ui->lineEdit_Sub3, ui->lineEdit_Sub4};
    QLineEdit *const gate[4] = {ui->lineEdit_Gate1, ui->lineEdit_Gate2, ui->lineEdit_Gate3, ui->lineEdit_Gate4};
    for (int i = 0; i < 4; ++i) {
        // A spin box can show nothing but a number, so an empty octet appears as 0, while the mask
        // and gateway fields show their texts unchanged.
        address[i]->setValue(numberOrZero(ipAddress[i]));
        mask[i]->setText(netMask[i]);
        gate[i]->setText(gateway[i]);
    }
    // The protocol texts count from 1 and the box's entries from 0: "3" selects index 2. An empty
    // text gives 0 - 1 = -1, which leaves the box without a selection.
    ui->comboBox_Protocol->setCurrentIndex(numberOrZero(ipProtocol) - 1);
    ui->lineEdit_PortNumber->setText(localPort);
    ui->lineEdit_SSID->setText(apmodeSsid);

    showPassword(ui->lineEdit_Password_Access, apmodePass);
    showPassword(ui->lineEdit_Password_Client, wlanPass);
}

void WiFiTab::enableAddressFields(bool enable)
{
    for (QLineEdit *field : {ui->lineEdit_Sub1, ui->lineEdit_Sub2, ui->lineEdit_Sub3, ui->lineEdit_Sub4,
                             ui->lineEdit_Gate1, ui->lineEdit_Gate2, ui->lineEdit_Gate3, ui->lineEdit_Gate4})
        field->setEnabled(enable);
}

void WiFiTab::showPassword(QLineEdit *field, const QString &passphrase)
{
    // The text "0" stands for no passphrase and is replaced on screen by a readable note; anything
    // else is shown masked. The note lives in the field alone, the model keeps "0".
    if (passphrase == kNoPassphrase) {
        field->setEchoMode(QLineEdit::Normal);
        field->setText(QWidget::tr("Clear password"));
    } else {
        field->setEchoMode(QLineEdit::Password);
        field->setText(passphrase);
    }
}

// ---- the model's defaults --------------------------------------------------

void WiFiTab::setDefaults()
{
    // Fills the model and nothing else. The caller has to redraw the form and mark the tab as
    // changed, as on_pushButton_Defaults_clicked() does.
    networkType = kAccessPointMode;
    ipDhcp = QStringLiteral("4");
    wlanChannel = QStringLiteral("1");
    ipAddress[0] = QStringLiteral("192");
    ipAddress[1] = QStringLiteral("168");
    ipAddress[2] = QStringLiteral("0");
    ipAddress[3] = QStringLiteral("1");
    netMask[0] = QStringLiteral("255");
    netMask[1] = QStringLiteral("255");
    netMask[2] = QStringLiteral("255");
    netMask[3] = QStringLiteral("0");
    for (QString &octet : gateway)
        octet = QStringLiteral("0");
    ipProtocol = QStringLiteral("2");
    localPort = QStringLiteral("2000");
    apmodeSsid = QStringLiteral("KEO_Lutpw_V");
    apmodePass = kNoPassphrase;
    wlanPass = kNoPassphrase;
    wlanSsid = QStringLiteral("0");
}

// ---- the user's edits ------------------------------------------------------

void WiFiTab::userChanged()
{
    // Reads `unfinished`, so a slot that checks a typed number must do that before it comes here,
    // or the state would describe the previous text.
    editedState = unfinished.isEmpty() ? 1 : 2;
    emit SetEditedState();
}

// `octets` must point to one of the four-element arrays and `index` must lie between 0 and 3;
// neither is checked.
void WiFiTab::storeOctet(QString *octets, int index, const QString &text)
{
    if (updating)
        return;
    octets[index] = text;
    userChanged();
}

void WiFiTab::on_spinBox_IP1_valueChanged(QString text)
{
    storeOctet(ipAddress, 0, text);
}

void WiFiTab::on_spinBox_IP2_valueChanged(QString text)
{
    storeOctet(ipAddress, 1, text);
}

void WiFiTab::on_spinBox_IP3_valueChanged(QString text)
{
    storeOctet(ipAddress, 2, text);
}

void WiFiTab::on_spinBox_IP4_valueChanged(QString text)
{
    storeOctet(ipAddress, 3, text);
}

// Adds the field to `unfinished` or takes it out according to its present text. It does not signal
// anything; the caller follows it with userChanged().
void WiFiTab::typedNumber(QLineEdit *field, NetworkNumberValidator *validator)
{
    if (validator->accepts(field->text()))
        unfinished.remove(field);
    else
        unfinished.insert(field);
}

void WiFiTab::on_lineEdit_Sub1_textEdited(QString text)
{
    // The check comes before storeOctet(), which ends in userChanged(). The other mask and gateway
    // slots keep the same order.
    if (!updating)
        typedNumber(ui->lineEdit_Sub1, octetValidator);
    storeOctet(netMask, 0, text);
}

void WiFiTab::on_lineEdit_Sub2_textEdited(QString text)
{
    if (!updating)
        typedNumber(ui->lineEdit_Sub2, octetValidator);
    storeOctet(netMask, 1, text);
}

void WiFiTab::on_lineEdit_Sub3_textEdited(QString text)
{
    if (!updating)
        typedNumber(ui->lineEdit_Sub3, octetValidator);
    storeOctet(netMask, 2, text);
}

void WiFiTab::on_lineEdit_Sub4_textEdited(QString text)
{
    if (!updating)
        typedNumber(ui->lineEdit_Sub4, octetValidator);
    storeOctet(netMask, 3, text);
}

void WiFiTab::on_lineEdit_Gate1_textEdited(QString text)
{
    if (!updating)
        typedNumber(ui->lineEdit_Gate1, octetValidator);
    storeOctet(gateway, 0, text);
}

void WiFiTab::on_lineEdit_Gate2_textEdited(QString text)
{
    if (!updating)
        typedNumber(ui->lineEdit_Gate2, octetValidator);
    storeOctet(gateway, 1, text);
}

void WiFiTab::on_lineEdit_Gate3_textEdited(QString text)
{
    if (!updating)
        typedNumber(ui->lineEdit_Gate3, octetValidator);
    storeOctet(gateway, 2, text);
}

void WiFiTab::on_lineEdit_Gate4_textEdited(QString text)
{
    if (!updating)
        typedNumber(ui->lineEdit_Gate4, octetValidator);
    storeOctet(gateway, 3, text);
}

void WiFiTab::on_spinBox_Channel_valueChanged(QString text)
{
    if (updating)
        return;
    wlanChannel = text;
    userChanged();
}

void WiFiTab::on_lineEdit_PortNumber_textEdited(QString text)
{
    if (updating)
        return;
    typedNumber(ui->lineEdit_PortNumber, portValidator);
    // The text is stored even when the validator rejects it, so that model and field agree;
    // editedState 2 is what tells that it cannot be written yet.
    localPort = text;
    userChanged();
}

void WiFiTab::on_lineEdit_SSID_textEdited(QString text)
{
    if (updating)
        return;
    apmodeSsid = text;
    userChanged();
}

void WiFiTab::on_comboBox_Protocol_currentIndexChanged(int index)
{
    if (updating)
        return;
    // Index 1 gives "2", the reverse of the step in UpdateTab(). An index of -1, no selection,
    // keeps the stored protocol.
    if (index >= 0 && index <= 2)
        ipProtocol = QString::number(index + 1);
    userChanged();
}

void WiFiTab::on_radioButton_Static_toggled(bool checked)
{
    if (updating)
        return;
    // One slot serves both choices: unchecking the static button means dynamic, stored as "1" just
    // as an ON listing is.
    ipDhcp = checked ? QStringLiteral("0") : QStringLiteral("1");
    userChanged();
}

void WiFiTab::on_comboBox_Networks_currentIndexChanged(QString text)
{
    if (updating)
        return;
    // The entry carries the strength behind the name, so "Net  (-60 dB)" is cut at its first blank
    // to "Net".
    wlanSsid = text.section(QLatin1Char(' '), 0, 0);
    ui->label_current_network->setText(wlanSsid);
    userChanged();
}

void WiFiTab::on_radioButton_AccessMode_toggled(bool set)
{
    if (updating)
        return;
    // Handles both directions of the mode switch, as the button toggles off when client mode is
    // chosen. Mode and DHCP value change together: "7" with "4" for the access point, "1" with "1"
    // for a client.
    if (set) {
        ui->groupBox_Access->setEnabled(true);
        ui->groupBox_Client->setEnabled(false);
        ui->groupBox_DCHP->setEnabled(false);
        ui->lineEdit_DHCP->setText(QWidget::tr("server on"));
        ipDhcp = QStringLiteral("4");
        networkType = kAccessPointMode;
        enableAddressFields(false);
    } else {
        ui->groupBox_Access->setEnabled(false);
        ui->groupBox_Client->setEnabled(true);
        ui->groupBox_networks->setEnabled(true);
        ui->comboBox_Networks->setEnabled(true);
        ui->groupBox_DCHP->setEnabled(true);
        ui->radioButton_Static->setEnabled(true);
        ui->radioButton_Dynamic->setEnabled(true);
        ui->lineEdit_DHCP->clear();
        ipDhcp = QStringLiteral("1");
        networkType = QStringLiteral("1");
        enableAddressFields(true);
    }
    userChanged();
}

void WiFiTab::on_pushButton_Defaults_clicked()
{
    if (updating)
        return;
    setDefaults();
    // Runs without a guard, so the change slots may fire and store back what the widgets now show.
    // userChanged() comes last, after UpdateTab() has emptied `unfinished`, so the state ends at
    // 1.
    UpdateTab();
    userChanged();
}

// ---- passphrases -----------------------------------------------------------

QString WiFiTab::askForPassword()
{
    cPasswordChange dialog(this);
    // exec() blocks until the dialog is closed; the answer is read afterwards. A cancelled dialog
    // is recognised by the callers through passwordCancelMarker().
    dialog.exec();
    return dialog.getPassword();
}

void WiFiTab::on_pushButton_AP_enterPassword_clicked()
{
    const QString passphrase = askForPassword();
    // Cancelling leaves the passphrase and the edited state as they were; an empty answer is not
    // the marker and would be stored.
    if (passphrase == passwordCancelMarker())
        return;
    apmodePass = passphrase;
    showPassword(ui->lineEdit_Password_Access, apmodePass);
    userChanged();
}

void WiFiTab::on_pushButton_C_enterPassword_clicked()
{
    const QString passphrase = askForPassword();
    if (passphrase == passwordCancelMarker())
        return;
    wlanPass = passphrase;
    showPassword(ui->lineEdit_Password_Client, wlanPass);
    userChanged();
}
