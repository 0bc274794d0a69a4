#include "DiagnosticsTab.h"

#include "ui_DiagnosticsTab.h"

#include <QDateTime>
#include <QFont>
#include <QHeaderView>
#include <QPixmap>
#include <QTableWidgetItem>
#include <QTimer>

#include "AlarmData.h"
#include "GeoPosition.h"
#include "GpsData.h"
#include "QLed.h"
#include "VesselData.h"
#include "Version.h"

namespace {

const char kTickImage[] = ":/Images/Resources/diagtick.gif";
const char kCrossImage[] = ":/Images/Resources/diagcross.gif";

// From these application versions on a unit answers the power-supply check.
const char *const kVoltsOkMinimumVersions[] = {
    "040200.01.07.00",
    "140200.00.00.00",
    "150200.00.00.00",
    "180200.00.00.00",
};

const int kRowHeight = 20;

// The poll timer's steps: the four unit items, asked until answered, then
// the three measurements in turn.
enum PollStep {
    StepVendor = 2,
    StepBootloader = 3,
    StepPcaSerial = 4,
    StepProductSerial = 5,
    StepVswr = 6,
    StepVoltsOk = 7,
    StepVin = 8,
};

void SetImage(QLabel *label, bool tick)
{
    label->setPixmap(QPixmap(QLatin1String(tick ? kTickImage : kCrossImage)));
}

// Hiding a row does not stop its updates: the answer slots still set the value label, so a row
// shown later carries the latest answer.
void ShowRow(QWidget *label, QWidget *value, bool show)
{
    label->setVisible(show);
    value->setVisible(show);
}

} // namespace

DiagnosticsTab::DiagnosticsTab(QWidget *parent)
    : QWidget(parent),
      ui(new Ui::DiagnosticsTab)
{
    // Creates the widgets that everything below uses, so it has to come first.
    ui->setupUi(this);
    resize(775, 475);
    ui->frameVossikLED->move(600, 30);

    // The device type is kept for reference but never shown.
    ui->labelAISDeviceTypeLabel->hide();
    ui->labelAISDeviceType->hide();
    ui->frameVossikLED->hide();

    // Texts from the unit go into these labels: never read as markup.
    for (QLabel *label : findChildren<QLabel *>()) {
        // findChildren() searches recursively, so labels inside the frames are covered too. It
        // sees only what exists now; a label created later would need the same font and text
        // format set by hand.
        QFont font = label->font();
        font.setPixelSize(11);
        label->setFont(font);
        label->setTextFormat(Qt::PlainText);
    }

    // The silent button's longer text fits the lamp frame at the labels' size.
    QFont buttonFont = ui->toolButtonSilent->font();
    buttonFont.setPixelSize(11);
    ui->toolButtonSilent->setFont(buttonFont);

    // These four rows start hidden. OnAISDeviceType shows the version rows for a unit with the
    // wireless module, and OnNetworkSerialNumberReceived shows the serial number row.
    ShowRow(ui->label_net_app_ver, ui->labelNetAppData, false);
    ShowRow(ui->label_net_boot_ver, ui->labelNetBootData, false);
    ShowRow(ui->label_net_sn, ui->labelNetSerialNum, false);
    ShowRow(ui->labelWirelessVer, ui->labelWirelessVerData, false);

    ui->tableWidgetMessages->setHorizontalHeaderLabels({tr("Time"), tr("Description")});
    ui->tableWidgetMessages->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ui->tableWidgetMessages->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    ui->tableWidgetAlarms->setHorizontalHeaderLabels({tr("No."), tr("Time"), tr("ACK"), tr("Description")});
    for (int column = 0; column < 3; ++column)
        ui->tableWidgetAlarms->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    ui->tableWidgetAlarms->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    // Rows move when sorted; the height goes with every row, not with a place.
    // The labels' text size fits the rows.
    for (QTableWidget *table : {ui->tableWidgetMessages, ui->tableWidgetAlarms}) {
        QFont font = table->font();
        font.setPixelSize(11);
        table->setFont(font);
        table->horizontalHeader()->setFont(font);
        table->verticalHeader()->setFont(font);
        // The minimum is set along with the default because a section cannot be made smaller than
        // the header's minimum, which the style may put above this height.
        table->verticalHeader()->setMinimumSectionSize(kRowHeight);
        table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    }

    // The frame is the parent and therefore owns the lamp, so nothing here deletes it. Callers
    // space y by 30, which leaves 5 pixels between lamps 25 high: the first ends at 33 and the
    // next starts at 38.
    auto makeLed = [](QWidget *frame, const char *name, QLed::ledColor on, int y) {
        QLed *led = new QLed(frame);
        led->setObjectName(QLatin1String(name));
        led->setShape(QLed::Circle);
        led->setOnColor(on);
        led->setGeometry(125, y, 25, 25);
        return led;
    };
    m_greenLed = makeLed(ui->frameLEDS, "greenLed", QLed::Green, 8);
    m_yellowLed = makeLed(ui->frameLEDS, "yellowLed", QLed::Yellow, 38);
    m_redLed = makeLed(ui->frameLEDS, "redLed", QLed::Red, 68);
    m_blueLed = makeLed(ui->frameLEDS, "blueLed", QLed::Blue, 98);
    // These five share one colour, so only the position and the tool tip tell them apart.
    m_vossikOkLed = makeLed(ui->frameVossikLED, "vossikOkLed", QLed::Red, 8);
    m_vossikErrorLed = makeLed(ui->frameVossikLED, "vossikErrorLed", QLed::Red, 38);
    m_vossikChargingLed = makeLed(ui->frameVossikLED, "vossikChargingLed", QLed::Red, 68);
    m_vossikChargeCompleteLed = makeLed(ui->frameVossikLED, "vossikChargeCompleteLed", QLed::Red, 98);
    m_vossikChargeErrorLed = makeLed(ui->frameVossikLED, "vossikChargeErrorLed", QLed::Red, 128);

    // Has to follow the creation of the lamps, since SetLed and SetVossikLed use the pointers
    // without a check.
    SetLed(AisController::LedRedError, false);
    SetLed(AisController::LedYellowTxTimeout, false);
    SetLed(AisController::LedGreenOk, false);
    SetLed(AisController::LedBlue, false);
    SetVossikLed(AisController::VossikLED(0));
    SetSilentModeChecked(false);

    // Both run for the tab's whole life and do nothing while it has no use for them.
    m_pollTimer = new QTimer(this);
    m_pollTimer->setObjectName(QStringLiteral("pollTimer"));
    m_pollTimer->setInterval(PollIntervalMs);
    connect(m_pollTimer, &QTimer::timeout, this, &DiagnosticsTab::OnTimeout);
    m_ledTimer = new QTimer(this);
    m_ledTimer->setObjectName(QStringLiteral("ledTimer"));
    m_ledTimer->setInterval(LedIntervalMs);
    connect(m_ledTimer, &QTimer::timeout, this, &DiagnosticsTab::OnLedTimeout);
    // Started before there is an engine: the timeout slots return at once until one is attached
    // and the tab is selected.
    m_pollTimer->start();
    m_ledTimer->start();
}

DiagnosticsTab::~DiagnosticsTab()
{
    // The timers still exist here: as children of the tab they are deleted by the base class
    // destructor, which runs after this body.
    m_pollTimer->stop();
    m_ledTimer->stop();
}

void DiagnosticsTab::SetTimerIntervals(int pollMs, int ledMs)
{
    // A running QTimer starts over with its new interval, so the change applies at once and the
    // wait already under way is dropped.
    m_pollTimer->setInterval(pollMs);
    m_ledTimer->setInterval(ledMs);
}

// ---- engine --------------------------------------------------------------

void DiagnosticsTab::ConnectEngine(AisController *engine, bool attach)
{
    // One list serves both directions, so a signal added below is also disconnected on close. The
    // lambda is generic because each signal has its own signature. Connecting the same engine
    // twice would make each slot run twice per signal, which OnAisOpened prevents.
    auto wire = [this, engine, attach](auto signal, auto slot) {
        if (attach)
            connect(engine, signal, this, slot);
        else
            disconnect(engine, signal, this, slot);
    };
    wire(&AisController::AISDeviceType, &DiagnosticsTab::OnAISDeviceType);
    wire(&AisController::MMSI, &DiagnosticsTab::OnMMSI);
    // Shares a slot with MMSI. OnMMSI ignores everything after the first programmed number, so it
    // does not matter which of the two signals comes first.
    wire(&AisController::SettingMMSI, &DiagnosticsTab::OnMMSI);
    wire(&AisController::GpsDataReceived, &DiagnosticsTab::OnGpsDataReceived);
    wire(&AisController::VesselDataReceived, &DiagnosticsTab::OnVesselDataReceived);
    wire(&AisController::LEDs, &DiagnosticsTab::OnLEDs);
    wire(&AisController::VSWR, &DiagnosticsTab::OnVSWR);
    wire(&AisController::VoltsOk, &DiagnosticsTab::OnVoltsOk);
    wire(&AisController::Vin, &DiagnosticsTab::OnVin);
    wire(&AisController::Version, &DiagnosticsTab::OnVersion);
    wire(&AisController::BootloaderVersion, &DiagnosticsTab::OnBootloaderVersion);
    wire(&AisController::PCASerialNumber, &DiagnosticsTab::OnPCASerialNumber);
    wire(&AisController::ProductSerialNumber, &DiagnosticsTab::OnProductSerialNumber);
    wire(&AisController::VendorID, &DiagnosticsTab::OnVendorID);
    wire(&AisController::TextMessageReceived, &DiagnosticsTab::OnTextMessageReceived);
    wire(&AisController::AlarmReceived, &DiagnosticsTab::OnAlarmReceived);
    wire(&AisController::networkSerialNumber, &DiagnosticsTab::OnNetworkSerialNumberReceived);
    wire(&AisController::networkAppVersion, &DiagnosticsTab::OnNetworkAppVerReceived);
    wire(&AisController::networkBootVersion, &DiagnosticsTab::OnNetworkBootVerReceived);
    wire(&AisController::wirelessVersion, &DiagnosticsTab::OnWirelessVerReceived);
}

// Can be called again for the engine already attached: the display is reset and the existing
// connections are kept. A null engine detaches the old one, clears the display and leaves the
// buttons disabled.
void DiagnosticsTab::OnAisOpened(AisController *aisController)
{
    if (m_engine && m_engine != aisController)
        ConnectEngine(m_engine, false);
    // Has to be read before m_engine is overwritten, or it would be true every time and a new
    // engine would never be connected.
    const bool alreadyAttached = m_engine == aisController;
    m_engine = aisController;

    SetLed(AisController::LedRedError, false);
    SetLed(AisController::LedYellowTxTimeout, false);
    SetLed(AisController::LedGreenOk, false);
    SetLed(AisController::LedBlue, false);
    SetVossikLed(AisController::VossikLED(0));
    // These flags latch the checklist, so they are cleared together with its images. If
    // m_mmsiValid stayed true, for example, OnMMSI would return early and the cross set below
    // would remain for the new unit.
    m_mmsiValid = m_received = m_transmitted = m_antennaAlarm = false;
    // Starts the identity items from the beginning, since their labels are reset to "Unknown"
    // below.
    m_pollStep = StepVendor;

    for (QLabel *label : {ui->labelMMSI, ui->labelGPS, ui->labelReceived, ui->labelTransmitted, ui->labelAntenna})
        SetImage(label, false);
    for (QLabel *label : {ui->labelAISDeviceType, ui->labelVersion, ui->labelBootloaderVersion,
                          ui->labelPCASerialNumber, ui->labelProductSerialNumber, ui->labelNetAppData,
                          ui->labelNetBootData, ui->labelNetSerialNum, ui->labelWirelessVerData})
        label->setText(tr("Unknown"));
    ui->labelVSWR->setText(QStringLiteral("--:-"));
    for (QLabel *label : {ui->labelRXA, ui->labelRXB, ui->labelTXA, ui->labelTXB})
        label->setText(QStringLiteral("0"));
    for (QTableWidget *table : {ui->tableWidgetMessages, ui->tableWidgetAlarms}) {
        table->clearContents();
        table->setRowCount(0);
    }
    // Needed besides the blue lamp reset above: m_deviceKind still describes the previous unit,
    // and if that was an Olvane III, SetLed leaves the button alone.
    SetSilentModeChecked(false);

    if (m_engine && !alreadyAttached)
        ConnectEngine(m_engine, true);
    UpdateTab();
}

// Disconnects the engine passed in and, if it is a different one, the engine held as well, so no
// signal from either reaches the tab afterwards. Labels and tables are left as they are; UpdateTab
// turns the lamps off.
void DiagnosticsTab::OnAisClosed(AisController *aisController)
{
    if (aisController)
        ConnectEngine(aisController, false);
    if (m_engine && m_engine != aisController)
        ConnectEngine(m_engine, false);
    m_engine = nullptr;
    UpdateTab();
}

// Brings buttons, supply row and lamps into line with m_engine and m_version, so it has to run
// after either has been changed.
void DiagnosticsTab::UpdateTab()
{
    ui->pushResetStatistics->setEnabled(m_engine != nullptr);
    ui->toolButtonSilent->setEnabled(m_engine != nullptr);
    if (m_engine) {
        // Older units cannot tell whether their supply is good.
        bool answersVoltsOk = false;
        // Meeting one of the minimum versions is enough to show the row.
        for (const char *minimum : kVoltsOkMinimumVersions) {
            if (Version::CheckDeviceVersion(m_version, QLatin1String(minimum), true)) {
                answersVoltsOk = true;
                break;
            }
        }
        ShowRow(ui->labelVoltsOkLabel, ui->labelVoltsOk, answersVoltsOk);
        return;
    }
    // Without an engine no report will come to turn a lamp off, so the set belonging to the last
    // known kind is cleared here.
    if (m_deviceKind == AisController::Vossik) {
        SetVossikLed(AisController::VossikLED(0));
    } else {
        SetLed(AisController::LedRedError, false);
        SetLed(AisController::LedYellowTxTimeout, false);
        SetLed(AisController::LedGreenOk, false);
        SetLed(AisController::LedBlue, false);
    }
}

// ---- layout by device kind -----------------------------------------------

void DiagnosticsTab::OnAISDeviceType(int aisType, int tarvelSubType, QString lock_state)
{
    Q_UNUSED(lock_state);
    m_deviceKind = aisType;
    QString kind;
    switch (aisType) {
    case AisController::Tarvel:
        kind = tr("Tarvel");
        // Shown here whatever the version; the next OnVersion runs UpdateTab, which decides this
        // row by version.
        ShowRow(ui->labelVoltsOkLabel, ui->labelVoltsOk, true);
        ShowRow(ui->labelVinLabel, ui->labelVin, true);
        CommonLayout(true);
        break;
    case AisController::TarvelIICS:
    case AisController::TarvelIISO:
        kind = aisType == AisController::TarvelIICS ? tr("Tarvel II CS") : tr("Tarvel II SO");
        // The subtype is a set of bits, so the module is tested with a mask and other bits do not
        // matter.
        if (tarvelSubType & AisController::WirelessFitted) {
            // The module's serial number row shows itself once the module reports one.
            ShowRow(ui->label_net_app_ver, ui->labelNetAppData, true);
            ShowRow(ui->label_net_boot_ver, ui->labelNetBootData, true);
            ShowRow(ui->labelWirelessVer, ui->labelWirelessVerData, true);
        }
        CommonLayout(true);
        break;
    case AisController::Vossik:
        kind = tr("Vossik");
        ShowRow(ui->labelReceivedLabel, ui->labelReceived, false);
        ShowRow(ui->labelAntennaLabel, ui->labelAntenna, false);
        ShowRow(ui->labelVoltsOkLabel, ui->labelVoltsOk, false);
        ShowRow(ui->labelRXALabel, ui->labelRXA, false);
        ShowRow(ui->labelRXBLabel, ui->labelRXB, false);
        ShowRow(ui->labelVSWRLabel, ui->labelVSWR, false);
        ShowRow(ui->labelVinLabel, ui->labelVin, false);
        ShowRow(ui->labelAlarms, ui->tableWidgetAlarms, false);
        ui->toolButtonSilent->hide();
        ui->frameLEDS->hide();
        ui->labelStatus->hide();
        ui->frameVossikLED->hide();
        ShowRow(ui->labelProductSerial, ui->labelProductSerialNumber, false);
        // Wider than the 311 pixels that CommonLayout restores for the other kinds.
        ui->frameData->resize(481, 221);
        ui->labelBootloaderLabel->setText(tr("Bootloader Version:"));
        ShowRow(ui->labelPCASerial, ui->labelPCASerialNumber, true);
        ui->labelBlue->setText(tr("Silent Mode"));
        break;
    case AisController::OlvaneIII:
        kind = tr("Olvane III");
        // The same value label is used: OnBootloaderVersion fills it for this kind too, and only
        // the caption differs.
        ui->labelBootloaderLabel->setText(tr("FPGA Version:"));
        ShowRow(ui->labelPCASerial, ui->labelPCASerialNumber, false);
        ShowRow(ui->labelVoltsOkLabel, ui->labelVoltsOk, false);
        ShowRow(ui->labelVinLabel, ui->labelVin, false);
        ui->labelBlue->setText(tr("Status"));
        CommonLayout(false);
        break;
    default:
        kind = tr("Unknown");
        CommonLayout(true);
        break;
    }
    ui->labelAISDeviceType->setText(kind);
}

// Brings back the rows, lamps, button and frame size that the Vossik layout hides or changes. With
// lastStep false, the bootloader caption, the PCA serial row and the blue lamp's caption stay as
// the caller set them. The Olvane III case relies on this: it sets them before the call, and true
// would overwrite its "FPGA Version:" with "Bootloader Version:".
void DiagnosticsTab::CommonLayout(bool lastStep)
{
    ShowRow(ui->labelReceivedLabel, ui->labelReceived, true);
    ShowRow(ui->labelAntennaLabel, ui->labelAntenna, true);
    ShowRow(ui->labelRXALabel, ui->labelRXA, true);
    ShowRow(ui->labelRXBLabel, ui->labelRXB, true);
    ShowRow(ui->labelVSWRLabel, ui->labelVSWR, true);
    ShowRow(ui->labelAlarms, ui->tableWidgetAlarms, true);
    ui->toolButtonSilent->show();
    ui->frameData->resize(311, 221);
    ui->labelStatus->show();
    ui->frameVossikLED->hide();
    ui->frameLEDS->show();
    if (lastStep) {
        ui->labelBootloaderLabel->setText(tr("Bootloader Version:"));
        ShowRow(ui->labelPCASerial, ui->labelPCASerialNumber, true);
        ui->labelBlue->setText(tr("Silent Mode"));
    }
}

// ---- polling ---------------------------------------------------------------

void DiagnosticsTab::TabSelected()
{
    // Asks at once, so the lamps need not wait for the next tick of the lamp timer.
    if (m_engine && m_deviceKind != AisController::Vossik)
        m_engine->GetLEDs();
    // Both timeout slots check this flag, so the tab makes no periodic requests while another one
    // is in front.
    m_selected = true;
}

void DiagnosticsTab::TabDeselected()
{
    m_selected = false;
}

void DiagnosticsTab::OnLedTimeout()
{
    // A Vossik is not asked for its lamps; OnLEDs shows whatever it reports.
    if (!m_engine || !m_selected || m_deviceKind == AisController::Vossik)
        return;
    m_engine->GetLEDs();
}

// Refreshes the counters, then acts on the current step. An identity item is asked for again on
// every tick until its answer slot moves m_pollStep on, and the items after it wait until then.
void DiagnosticsTab::OnTimeout()
{
    if (!m_engine || !m_selected)
        return;
    int receivedA = 0;
    int receivedB = 0;
    int transmittedA = 0;
    int transmittedB = 0;
    // Fills the four variables directly, so the counts can be shown in the same tick without
    // waiting for a signal.
    m_engine->GetStatistics(receivedA, receivedB, transmittedA, transmittedB);
    ui->labelRXA->setText(QString::number(receivedA));
    ui->labelRXB->setText(QString::number(receivedB));
    ui->labelTXA->setText(QString::number(transmittedA));
    ui->labelTXB->setText(QString::number(transmittedB));

    // The unit items move on when answered; the measurements on every tick.
    switch (m_pollStep) {
    case StepVendor:
        // This tick only changes the step; the bootloader request goes out on the next one.
        if (m_deviceKind == AisController::OlvaneIII)
            m_pollStep = StepBootloader;  // no vendor to ask for
        else
            m_engine->GetVendorID();
        break;
    case StepBootloader:
        m_engine->GetBootloaderVersion();
        break;
    case StepPcaSerial:
        m_engine->GetPCASerno();
        break;
    case StepProductSerial:
        m_engine->GetProductSerno();
        break;
    case StepVswr:
        // Only a unit that has transmitted has a reflected power to measure.
        if (m_transmitted)
            m_engine->GetVSWR();
        // Moves on even when nothing was asked, so a unit that has not transmitted still gets its
        // supply checks. In this cycle each measurement has its turn every third tick.
        m_pollStep = StepVoltsOk;
        break;
    case StepVoltsOk:
        m_engine->GetVoltsOk();
        m_pollStep = StepVin;
        break;
    case StepVin:
        m_engine->GetVin(false);
        m_pollStep = StepVswr;
        break;
    default:
        break;
    }
}

// ---- LEDs and silent mode ------------------------------------------------

void DiagnosticsTab::OnLEDs(uint ledBits)
{
    if (m_deviceKind == AisController::Vossik) {
        // A code rather than bits; one beyond the codes' range means no LED.
        SetVossikLed(AisController::VossikLED(ledBits <= 0xFF ? ledBits : 0));
        return;
    }
    // Each bit drives its own lamp: a report of 0x5 lights red and green and turns yellow and blue
    // off.
    SetLed(AisController::LedRedError, ledBits & 0x1);
    SetLed(AisController::LedYellowTxTimeout, ledBits & 0x2);
    SetLed(AisController::LedGreenOk, ledBits & 0x4);
    SetLed(AisController::LedBlue, ledBits & 0x8);
}

void DiagnosticsTab::SetLed(AisController::LEDBits bit, bool on)
{
    QLed *led = nullptr;
    QString name;
    switch (bit) {
    case AisController::LedRedError:
        led = m_redLed;
        name = tr("Error");
        break;
    case AisController::LedYellowTxTimeout:
        led = m_yellowLed;
        name = tr("TX Timeout");
        break;
    case AisController::LedGreenOk:
        led = m_greenLed;
        name = tr("OK");
        break;
    case AisController::LedBlue:
        // The silent button follows the unit's blue LED; an Olvane unit's
        // blue LED may show something else, and its button follows the click.
        if (m_deviceKind != AisController::OlvaneIII)
            SetSilentModeChecked(on);
        led = m_blueLed;
        name = tr("Silent Mode");
        break;
    default:
        return;
    }
    // Asked four times a second: a lamp that stays as it is is not drawn again.
    if (led->value() != on)
        led->setValue(on);
    led->setToolTip(name + (on ? tr(" ON") : tr(" OFF")));
}

void DiagnosticsTab::SetVossikLed(AisController::VossikLED code)
{
    // A code lights at most one lamp, so all five are cleared first; otherwise the lamp of the
    // previous code would stay lit beside the new one.
    for (QLed *led : {m_vossikOkLed, m_vossikErrorLed, m_vossikChargingLed, m_vossikChargeCompleteLed,
                      m_vossikChargeErrorLed}) {
        led->setValue(false);
        led->setToolTip(tr("OFF"));
    }
    QLed *led = nullptr;
    QString tip = tr("ON");
    switch (code) {
    case AisController::VossikOk:
    case AisController::VossikOkAlternative:
        led = m_vossikOkLed;
        break;
    case AisController::VossikCharging:
        led = m_vossikChargingLed;
        break;
    case AisController::VossikChargeError:
        led = m_vossikChargeErrorLed;
        break;
    case AisController::VossikChargeComplete:
        led = m_vossikChargeCompleteLed;
        break;
    case AisController::VossikLowBatteryError:
        led = m_vossikErrorLed;
        tip = tr("Low Battery Error");
        break;
    case AisController::VossikError:
        led = m_vossikErrorLed;
        tip = tr("Error");
        break;
    case AisController::VossikHolderIdError:
        led = m_vossikErrorLed;
        tip = tr("Holder ID Error");
        break;
    case AisController::VossikNoGpsError:
        led = m_vossikErrorLed;
        tip = tr("No GPS Error");
        break;
    case AisController::VossikTransmitError:
        led = m_vossikErrorLed;
        tip = tr("Transmit Error");
        break;
    case AisController::VossikNoMmsiError:
        led = m_vossikErrorLed;
        tip = tr("No MMSI set Error");
        break;
    default:
        // An unlisted code leaves all the lamps off, and returning here keeps the null `led` from
        // being used below.
        return;
    }
    led->setValue(true);
    led->setToolTip(tip);
}

void DiagnosticsTab::SetSilentModeChecked(bool checked)
{
    // The caption names what the next click will do, so it has to change together with the checked
    // state. setChecked() does not emit clicked(), so following the unit's lamp does not count as
    // a click by the user.
    ui->toolButtonSilent->setText(checked ? tr("Stop Silent Mode") : tr("Silent Mode"));
    ui->toolButtonSilent->setChecked(checked);
}

void DiagnosticsTab::OnSilent()
{
    const bool down = ui->toolButtonSilent->isChecked();
    if (!m_engine)
        return;
    m_engine->SetSilent(down);
    // SetLed never updates the button for this kind, so "Pending..." would not be replaced; the
    // button takes its new state straight away instead.
    if (m_deviceKind == AisController::OlvaneIII)
        SetSilentModeChecked(down);
    else
        ui->toolButtonSilent->setText(tr("Pending..."));  // until the blue LED tells
}

void DiagnosticsTab::OnReset()
{
    if (!m_engine)
        return;
    // Shows the zeros at once; the next poll tick overwrites them with the engine's own counts.
    for (QLabel *label : {ui->labelRXA, ui->labelRXB, ui->labelTXA, ui->labelTXB})
        label->setText(QStringLiteral("0"));
    m_engine->ResetStatistics();
}

// ---- unit items --------------------------------------------------------------

void DiagnosticsTab::OnVendorID(QString vendor)
{
    // Units branded for this partner show their silent mode in green.
    if (vendor == QLatin1String("NLQ"))
        m_blueLed->setOnColor(QLed::Green);
    // Any vendor answer ends this step, whatever its text.
    m_pollStep = StepBootloader;
}

void DiagnosticsTab::OnVersion(QString version)
{
    ui->labelVersion->setText(version);
    // Stored before UpdateTab runs, because the decision about the supply row reads it.
    m_version = version;
    // These units have no transmit time-out: their yellow LED means no transmission.
    if (version.startsWith(QLatin1String("1502")))
        ui->labelYellow->setText(tr("No Transmission"));
    UpdateTab();
    // A version report restarts the identity items, so vendor, bootloader and serial numbers are
    // asked for again even if polling had already reached the measurements.
    m_pollStep = StepVendor;
}

void DiagnosticsTab::OnBootloaderVersion(QString version)
{
    ui->labelBootloaderVersion->setText(version);
    // An Olvane unit has no PCA serial number.
    m_pollStep = m_deviceKind == AisController::OlvaneIII ? StepProductSerial : StepPcaSerial;
}

void DiagnosticsTab::OnPCASerialNumber(QString sn)
{
    ui->labelPCASerialNumber->setText(sn);
    m_pollStep = StepProductSerial;
}

void DiagnosticsTab::OnProductSerialNumber(QString sn)
{
    ui->labelProductSerialNumber->setText(sn);
    // The last identity item: from here OnTimeout moves the step itself, until a new version
    // report or a newly opened unit starts the sequence again.
    m_pollStep = StepVswr;
}

void DiagnosticsTab::OnNetworkAppVerReceived(QString version)
{
    // The network and wireless answers are not part of the poll sequence, so they leave m_pollStep
    // alone and may arrive at any time.
    ui->labelNetAppData->setText(version);
}

void DiagnosticsTab::OnNetworkBootVerReceived(QString version)
{
    ui->labelNetBootData->setText(version);
}

void DiagnosticsTab::OnWirelessVerReceived(QString version)
{
    ui->labelWirelessVerData->setText(version);
}

void DiagnosticsTab::OnNetworkSerialNumberReceived(QString number)
{
    // A unit without a module reports 0.
    const bool fitted = number.toInt(nullptr, 10) != 0;
    // toInt() also gives 0 for text that is not a number, so such an answer hides the row as well.
    // A number is shown exactly as received, leading zeros included.
    if (fitted)
        ui->labelNetSerialNum->setText(number);
    ShowRow(ui->label_net_sn, ui->labelNetSerialNum, fitted);
}

// ---- measurements ------------------------------------------------------------

void DiagnosticsTab::OnVSWR(double ratio)
{
    // A standing wave ratio cannot be below 1, so lower values are raised to it: 0.4 shows as
    // "1.0:1" and 1.26 as "1.3:1".
    ui->labelVSWR->setText(QString::number(qMax(ratio, 1.0), 'f', 1) + QLatin1String(":1"));
    // A standing alarm about the antenna outweighs a measurement.
    if (!m_antennaAlarm)
        SetImage(ui->labelAntenna, true);
}

void DiagnosticsTab::OnVoltsOk(bool isOk)
{
    SetImage(ui->labelVoltsOk, isOk);
}

void DiagnosticsTab::OnVin(int millivolts)
{
    // Dividing by a floating-point 1000.0 keeps the fraction: 12345 becomes 12.345 and shows as
    // "12.3V", where integer division would give 12.
    ui->labelVin->setText(QString::number(millivolts / 1000.0, 'f', 1) + QLatin1Char('V'));
}

// ---- checklist -----------------------------------------------------------------

void DiagnosticsTab::OnMMSI(QString mmsi)
{
    // Once a programmed number has been seen the tick stays until OnAisOpened clears the flag; a
    // later empty or zero answer does not remove it.
    if (m_mmsiValid || mmsi.isEmpty() || mmsi == QLatin1String("0") || mmsi == QLatin1String("000000000"))
        return;
    SetImage(ui->labelMMSI, true);
    m_mmsiValid = true;
}

void DiagnosticsTab::OnGpsDataReceived(GpsData *gpsData)
{
    if (!gpsData)
        return;
    const GeoPosition *position = gpsData->GetGeoPosition();
    // Only both coordinates at exactly zero count as no fix, so a position on the equator or on
    // the prime meridian still passes. Unlike the MMSI tick this one is not latched: each report
    // sets the image anew, and losing the fix brings the cross back.
    const bool fixed = position && !(position->Latitude() == 0.0 && position->Longitude() == 0.0);
    SetImage(ui->labelGPS, fixed);
}

void DiagnosticsTab::OnVesselDataReceived(VesselData *vesselData)
{
    if (!vesselData)
        return;
    // Latched: the tick remains even if the count later falls back to zero.
    if (!m_received && vesselData->GetOtherVesselCount() > 0) {
        SetImage(ui->labelReceived, true);
        m_received = true;
    }
    // The own position report has come back from the unit with its channel.
    if (!m_transmitted && vesselData->GetOwnVessel().channel != 0) {
        SetImage(ui->labelTransmitted, true);
        // Also opens the VSWR request in OnTimeout, which is skipped until this flag is set.
        m_transmitted = true;
    }
}

// ---- alarms and messages ---------------------------------------------------------

void DiagnosticsTab::OnAlarmReceived(AlarmData *alarmData)
{
    QTableWidget *table = ui->tableWidgetAlarms;
    // Sorting is held while filling: rows would move between their cells.
    table->setSortingEnabled(false);
    table->clearContents();
    if (!alarmData) {
        table->setRowCount(0);
        table->setSortingEnabled(true);
        return;
    }
    table->setRowCount(alarmData->GetActiveAlarmCount());
    int row = 0;
    const int count = alarmData->GetAlarmCount();
    for (int i = 0; i < count; ++i) {
        const AlarmData::Alarm alarm = alarmData->GetAlarm(i);
        const bool aboutVswr = alarm.text.contains(QLatin1String("VSWR"));
        if (alarm.active) {
            // The rows were sized from the active count, a separate call, so this check keeps
            // filling within the table should the two disagree.
            if (row < table->rowCount())
                SetAlarmsRow(row++, alarm.id, alarm.time.toString(QStringLiteral("hh:mm:ss")),
                             alarm.acknowledged ? tr("Yes") : tr("No"), alarm.text);
            if (aboutVswr) {
                SetImage(ui->labelAntenna, false);
                // While set, OnVSWR still updates the ratio but no longer puts a tick on the
                // antenna.
                m_antennaAlarm = true;
            }
        } else if (aboutVswr) {
            // An inactive VSWR alarm clears the antenna check and lets measurements set the image
            // again.
            SetImage(ui->labelAntenna, true);
            m_antennaAlarm = false;
        }
    }
    // Switching sorting back on also sorts at once by the current column, so the new rows fall
    // into the order the user chose.
    table->setSortingEnabled(true);
    table->viewport()->update();
}

void DiagnosticsTab::OnTextMessageReceived(QString message)
{
    QTableWidget *table = ui->tableWidgetMessages;
    // With sorting on, the new row could move as soon as its first cell is set, and `row` would
    // then point at another message.
    table->setSortingEnabled(false);
    // Makes room before inserting, so the table never holds more than MaxMessageRows once the new
    // row is in.
    while (table->rowCount() >= MaxMessageRows)
        DropOldestMessage();
    const int row = table->rowCount();
    table->insertRow(row);
    // Stamped with the time of arrival in UTC, not local time.
    SetMessagesRow(row, QDateTime::currentDateTimeUtc().toString(QStringLiteral("hh:mm:ss")), message);
    table->setSortingEnabled(true);
    table->viewport()->update();
}

// Expects at least one row and leaves sorting to the caller, which has switched it off.
void DiagnosticsTab::DropOldestMessage()
{
    // The table may be sorted by any column: the arrival number tells the oldest.
    QTableWidget *table = ui->tableWidgetMessages;
    int oldestRow = 0;
    // Starts at the largest possible value, so the first row with a real number becomes the
    // candidate.
    quint64 oldest = ~quint64(0);
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *item = table->item(row, 0);
        // A row without a time item counts as 0 and therefore goes first.
        const quint64 serial = item ? item->data(Qt::UserRole).toULongLong() : 0;
        if (serial < oldest) {
            oldest = serial;
            oldestRow = row;
        }
    }
    table->removeRow(oldestRow);
}

void DiagnosticsTab::SetMessagesRow(int row, QString time, QString message)
{
    QTableWidgetItem *timeItem = CreateMessagesTableItem(time, Qt::AlignHCenter, row, 0);
    // The arrival number is kept under UserRole, where it is neither drawn nor used for sorting,
    // which goes by the displayed text. It belongs to the item, so it moves with the row when the
    // user sorts.
    timeItem->setData(Qt::UserRole, ++m_messageSerial);
    CreateMessagesTableItem(message, Qt::AlignLeft, row, 1);
    ui->tableWidgetMessages->setRowHeight(row, kRowHeight);
}

void DiagnosticsTab::SetAlarmsRow(int row, int number, QString time, QString acknowledged, QString description)
{
    // Held as a number, so that alarm 9 sorts before alarm 10. Made without
    // a text first: the item would keep a text that equals the number.
    QTableWidgetItem *numberItem = CreateAlarmsTableItem(QString(), Qt::AlignHCenter, row, 0);
    numberItem->setData(Qt::DisplayRole, number);
    CreateAlarmsTableItem(time, Qt::AlignHCenter, row, 1);
    CreateAlarmsTableItem(acknowledged, Qt::AlignHCenter, row, 2);
    CreateAlarmsTableItem(description, Qt::AlignLeft, row, 3);
    ui->tableWidgetAlarms->setRowHeight(row, kRowHeight);
}

// The table owns the item once setItem() has run and deletes it when the row is removed or the
// contents are cleared. The returned pointer is therefore only for finishing the item right away,
// as SetMessagesRow does with the arrival number.
QTableWidgetItem *DiagnosticsTab::CreateMessagesTableItem(QString text, QFlags<Qt::AlignmentFlag> alignment,
                                                          int row, int column)
{
    QTableWidgetItem *item = new QTableWidgetItem(text);
    // Neither selectable nor editable, but enabled: without any flag the
    // text is drawn greyed out, as if disabled.
    item->setFlags(Qt::ItemIsEnabled);
    // Callers pass only the horizontal alignment; vertical centring is added here for all cells.
    item->setTextAlignment(int(alignment | Qt::AlignVCenter));
    ui->tableWidgetMessages->setItem(row, column, item);
    return item;
}

// The counterpart for the alarm table, with the same ownership. The items are short-lived, since
// OnAlarmReceived clears the table on each report, so a returned pointer must not be kept.
QTableWidgetItem *DiagnosticsTab::CreateAlarmsTableItem(QString text, QFlags<Qt::AlignmentFlag> alignment,
                                                        int row, int column)
{
    QTableWidgetItem *item = new QTableWidgetItem(text);
    // Neither selectable nor editable, but enabled: without any flag the
    // text is drawn greyed out, as if disabled.
    item->setFlags(Qt::ItemIsEnabled);
    item->setTextAlignment(int(alignment | Qt::AlignVCenter));
    ui->tableWidgetAlarms->setItem(row, column, item);
    return item;
}
