#include "ConfigurationTab.h"

#include "EngineConnections.h"

#include "ui_ConfigurationTab.h"

#include "AisValidator.h"
#include "FccWarnDialog.h"
#include "MMSIValidator.h"
#include "MMSIWarningDialog.h"

#include <QComboBox>
#include <QIcon>
#include <QMessageBox>

using namespace ConfigurationTabRules;

namespace {

// AIS static data has room for 20 characters of ship name and 7 of call sign.
const int kNameLength = 20;
const int kCallSignLength = 7;
const int kFontPixelSize = 11;

// The text is only marked for translation here; the constructor translates it with tr(). The
// context in the table must therefore stay equal to the class name, or the lookup finds nothing.
struct VesselTypeEntry
{
    int code;
    const char *text;
};

// Entries are found by code, not by position, so their order is only the order on show. The code
// -1 is also what OnAisOpened resets vesselType to, which makes the first entry the one shown
// before a unit has answered.
const VesselTypeEntry kVesselTypes[] = {
    {-1, QT_TRANSLATE_NOOP("ConfigurationTab", "<Not specified>")},
    {30, QT_TRANSLATE_NOOP("ConfigurationTab", "30 = Vessel - Fishing")},
    {31, QT_TRANSLATE_NOOP("ConfigurationTab", "31 = Vessel - Towing")},
    {32, QT_TRANSLATE_NOOP("ConfigurationTab",
                           "32 = Vessel - Towing and length of the tow exceeds 200 m or breadth exceeds 25 m")},
    {33, QT_TRANSLATE_NOOP("ConfigurationTab", "33 = Vessel - Engaged in dredging or underwater operations")},
    {34, QT_TRANSLATE_NOOP("ConfigurationTab", "34 = Vessel - Engaged in diving operations")},
    {35, QT_TRANSLATE_NOOP("ConfigurationTab", "35 = Vessel - Engaged in military operations")},
    {36, QT_TRANSLATE_NOOP("ConfigurationTab", "36 = Vessel - Sailing")},
    {37, QT_TRANSLATE_NOOP("ConfigurationTab", "37 = Vessel - Pleasure craft")},
    {38, QT_TRANSLATE_NOOP("ConfigurationTab", "38 = Vessel - Reserved for future use")},
    {39, QT_TRANSLATE_NOOP("ConfigurationTab", "39 = Vessel - Reserved for future use")},
    {50, QT_TRANSLATE_NOOP("ConfigurationTab", "50 = Pilot vessel")},
    {51, QT_TRANSLATE_NOOP("ConfigurationTab", "51 = Search and rescue vessels")},
    {52, QT_TRANSLATE_NOOP("ConfigurationTab", "52 = Tugs")},
    {53, QT_TRANSLATE_NOOP("ConfigurationTab", "53 = Port tenders")},
    {54, QT_TRANSLATE_NOOP("ConfigurationTab", "54 = Vessels with anti-pollution facilities or equipment")},
    {55, QT_TRANSLATE_NOOP("ConfigurationTab", "55 = Law enforcement vessels")},
    {56, QT_TRANSLATE_NOOP("ConfigurationTab", "56 = Spare - for assignments to local vessels")},
    {57, QT_TRANSLATE_NOOP("ConfigurationTab", "57 = Spare - for assignments to local vessels")},
    {58, QT_TRANSLATE_NOOP("ConfigurationTab",
                           "58 = Medical transports (as defined in the 1949 Geneva Conventions and Additional Protocols)")},
    {59, QT_TRANSLATE_NOOP("ConfigurationTab", "59 = Ships according to RR Resolution No. 18 (Mob-83)")},
    {60, QT_TRANSLATE_NOOP("ConfigurationTab", "60 = Passenger ship")},
    {70, QT_TRANSLATE_NOOP("ConfigurationTab", "70 = Cargo ship")},
    {80, QT_TRANSLATE_NOOP("ConfigurationTab", "80 = Tanker")},
};

// A rate missing from this list cannot be shown: SelectData leaves the combo without a current
// entry for it.
const int kBaudRates[] = {4800, 9600, 19200, 38400, 115200};

// The rate is stored as an int beside its text, because SelectData and currentCode work on the
// item data.
void fillBaudRates(QComboBox *combo)
{
    for (int baud : kBaudRates)
        combo->addItem(QString::number(baud), baud);
}

// The item data of the current entry, `none` when no entry is current.
int currentCode(const QComboBox *combo, int none)
{
    const QVariant data = combo->currentData();
    return data.isValid() ? data.toInt() : none;
}

} // namespace

// Runs `fill` with the flag set, so that signals the controls emit meanwhile are ignored by the
// edit handlers. Only the call that found the flag clear resets it; a nested call leaves it set
// for the rest of the outer one.
template <typename Fill>
void ConfigurationTab::Filling(Fill fill)
{
    const bool outer = !filling;
    filling = true;
    fill();
    if (outer)
        filling = false;
}

ConfigurationTab::ConfigurationTab(QWidget *parent) : QWidget(parent), ui(new Ui::ConfigurationTab)
{
    // Adding the first item to an empty combo already makes it current and emits a change. Without
    // Filling, a connected handler would store that first entry, 4800 for a baud rate, over the
    // member's own value.
    Filling([this] {
        ui->setupUi(this);

        QFont smallFont = font();
        smallFont.setPixelSize(kFontPixelSize);
        setFont(smallFont);

        ui->lineVesselName->setValidator(new AisValidator(kNameLength, this));
        ui->lineCallSign->setValidator(new AisValidator(kCallSignLength, this));
        SetMmsiValidator(new MMSIValidator(this, true));

        for (const VesselTypeEntry &entry : kVesselTypes)
            ui->comboVesselType->addItem(tr(entry.text), entry.code);
        for (QComboBox *combo : {ui->comboNmea1, ui->comboNmea2, ui->comboRS232, ui->comboNmea,
                                 ui->comboNmeaInput})
            fillBaudRates(combo);

        // The long-range controls stay hidden until OnAISDeviceType reports a TarvelIISO.
        ui->label_Longrange->hide();
        ui->frame_Longrange->hide();
        ShowFamily(Family::Tarvel);
        ShowValues();
        // ShowValues does not cover these three combos, so they are set here on their own.
        SelectData(ui->comboRS232, rs232Baud);
        SelectData(ui->comboNmea, nmeaBaud);
        SelectData(ui->comboNmeaInput, nmeaInputBaud);
    });
    // Runs after the filling and with the unit not ready, so the form starts out disabled and
    // unchecked.
    UpdateTab();
}

ConfigurationTab::~ConfigurationTab() = default;

bool ConfigurationTab::DeepSleepOnDisconnect() const
{
    // Read from the check box itself, which OnAisOpened unchecks for the next unit.
    return ui->checkBoxDeepSleep->isChecked();
}

// Tells a handler whether its change counts as an edit. Handlers store the value before they ask,
// so a change made while the unit is not ready still reaches the member, but neither marks the
// form as edited nor refreshes it.
bool ConfigurationTab::UserEdited()
{
    if (filling || !ready)
        return false;
    edited = true;
    return true;
}

void ConfigurationTab::SelectData(QComboBox *combo, int code)
{
    // findData gives -1 for a code that is not listed, and index -1 leaves the combo blank. A rate
    // of 57600, for example, shows nothing while the member keeps it.
    combo->setCurrentIndex(combo->findData(code));
}

// Takes over `validator` and deletes the one in use. A line edit does not own its validator, so
// nothing else would free the old one before this widget goes. Each call needs a newly made
// object: passing the current one would delete what was just installed.
void ConfigurationTab::SetMmsiValidator(MMSIValidator *validator)
{
    MMSIValidator *old = mmsiValidator;
    mmsiValidator = validator;
    ui->lineMMSI->setValidator(validator);
    delete old;
}

bool ConfigurationTab::MmsiAcceptable() const
{
    // validate() takes its text and position by reference and may change them, so it works on
    // copies. A partly typed number is at best Intermediate and does not pass.
    QString text = mmsi;
    int position = 0;
    return mmsiValidator->validate(text, position) == QValidator::Acceptable;
}

// ---- the form ----------------------------------------------------------

void ConfigurationTab::ShowFamily(Family family)
{
    ui->frameTarvel->setVisible(family == Family::Tarvel);
    ui->frameOlvane->setVisible(family == Family::Olvane);
    ui->frameVossik->setVisible(family == Family::Vossik);
}

void ConfigurationTab::ShowGpsFilter()
{
    // Each box shows one bit of the mask. Bits without a box are not shown and remain in gpsFilter
    // alone.
    ui->checkBoxRMC->setChecked(gpsFilter & FilterRMC);
    ui->checkBoxGLL->setChecked(gpsFilter & FilterGLL);
    ui->checkBoxGBS->setChecked(gpsFilter & FilterGBS);
    ui->checkBoxGGA->setChecked(gpsFilter & FilterGGA);
}

// Copies the members into the controls. Call it inside Filling: a spin box clamps what is outside
// its range, and its change signal would otherwise write the clamped number back over the member.
void ConfigurationTab::ShowValues()
{
    ui->lineVesselName->setText(vesselName);
    ui->lineCallSign->setText(callSign);
    ui->lineMMSI->setText(mmsi);
    SelectData(ui->comboVesselType, vesselType);
    SelectData(ui->comboNmea1, nmea1Baud);
    SelectData(ui->comboNmea2, nmea2Baud);
    ui->spinBoxDimensionA->setValue(dimensionA);
    ui->spinBoxDimensionB->setValue(dimensionB);
    ui->spinBoxDimensionC->setValue(dimensionC);
    ui->spinBoxDimensionD->setValue(dimensionD);
    ShowGpsFilter();
    ui->doubleSpinBoxFrequencyA->setValue(frequencyA);
    ui->doubleSpinBoxFrequencyB->setValue(frequencyB);
    ui->radioButton_longrange->setChecked(message27Enabled);
}

void ConfigurationTab::FillGnssModes(int featureBits)
{
    // The list is built once per unit, from the feature bits of its first recognised device type.
    // A repeated report must not clear it, as the selected mode would be lost with it; OnAisOpened
    // resets the flag.
    if (gnssModesFilled)
        return;
    gnssModesFilled = true;
    Filling([this, featureBits] {
        ui->comboBoxGnssMode->clear();
        for (const GnssModeEntry &entry : GnssModes(featureBits))
            ui->comboBoxGnssMode->addItem(tr(entry.text), entry.code);
    });
}

// Brings the whole form in line with the members and is called after nearly any change to them.
// The edited state is 0 for unchanged, 1 for edited and 2 when a check fails. SetEditedState comes
// last, so that a receiver finds the final value.
void ConfigurationTab::UpdateTab()
{
    editedState = edited ? 1 : 0;

    UnitFacts facts;
    facts.deviceKind = deviceKind;
    facts.featureBits = tarvelSubType;
    facts.gnssType4 = gnssType4;
    facts.tarvelIIGnss = tarvelIIGnss;
    facts.hasNmeaInput = hasNmeaInput;
    facts.nmea1Rx4800 = nmea1Rx4800;
    facts.ready = ready;
    facts.mmsiLocked = mmsiLocked;
    const Layout layout = LayoutFor(facts);

    // These controls depend on readiness alone. The second NMEA rate, the NMEA input rate and the
    // MMSI have further conditions and are set from the layout below. The list type is spelled out
    // because the pointers have different classes and no common type would be deduced.
    for (QWidget *control : std::initializer_list<QWidget *>{
             ui->lineVesselName, ui->lineCallSign, ui->toolButtonMMSIInfo, ui->comboVesselType,
             ui->spinBoxDimensionA, ui->spinBoxDimensionB, ui->spinBoxDimensionC, ui->spinBoxDimensionD,
             ui->comboNmea1, ui->checkBoxGLL, ui->checkBoxRMC, ui->checkBoxGGA, ui->checkBoxGBS,
             ui->checkBoxSbasEnable, ui->comboRS232, ui->comboNmea, ui->radioButtonSwitchSafety,
             ui->radioButtonSwitchSilentMomentary, ui->radioButtonSwitchSilent, ui->radioButtonSwitchNone,
             ui->radioButtonLEDState, ui->radioButtonLEDReceive, ui->comboBoxGnssMode,
             ui->radioButton_longrange, ui->doubleSpinBoxFrequencyA, ui->doubleSpinBoxFrequencyB,
             ui->checkBoxDeepSleep})
        control->setEnabled(ready);
    ui->comboNmea2->setEnabled(layout.nmea2Enabled);

    ui->labelNmeaInput->setVisible(layout.nmeaInputShown);
    ui->comboNmeaInput->setVisible(layout.nmeaInputShown);
    ui->comboNmeaInput->setEnabled(layout.nmeaInputEnabled);

    ui->frameGnssConfig->setVisible(layout.gnssConfigShown);
    ui->labelSbasControl->setVisible(layout.gnssConfigShown);
    ui->labelGnssMode->setVisible(layout.gnssConfigShown);
    ui->comboBoxGnssMode->setVisible(layout.gnssConfigShown);
    ui->checkBoxSbasEnable->hide();
    // In the other branch, index 2 counts from 0 and so means the third entry of the list built by
    // FillGnssModes. While that list is still empty, no entry becomes current.
    if (layout.gnssConfigShown) {
        ui->labelSbasControl->setText(tr("GNSS configuration:"));
    } else {
        // The hidden list rests on its last entry; under Filling, so the
        // mode the unit reported stays the one written back.
        Filling([this] { ui->comboBoxGnssMode->setCurrentIndex(2); });
    }
    ui->comboNmea2->setVisible(layout.nmea2Shown);
    ui->labelNmea2->setVisible(layout.nmea2Shown);
    ui->checkBoxGBS->setVisible(layout.gbsShown);

    ui->lineMMSI->setEnabled(layout.mmsiEnabled);
    // A programmed number cannot be typed over, even where the layout leaves the field enabled.
    ui->lineMMSI->setReadOnly(mmsiLocked);

    // Before the unit is ready the members hold reset or half-read values, which would raise
    // messages about a configuration nobody has seen yet.
    if (ready) {
        const QStringList failed = FailedChecks(vesselType, mmsiLocked, MmsiAcceptable(), vesselName);
        // Only the member is replaced; the field keeps the text as typed.
        callSign = WrittenCallSign(callSign);
        // Messages are sent again on each update for as long as their check fails.
        for (const QString &message : failed)
            emit SetStatusMessage(message, Qt::black);
        // A failed check outranks the edited flag, so a unit read with a missing value gets 2 even
        // when the user has changed nothing.
        if (!failed.isEmpty())
            editedState = 2;
    }
    emit SetEditedState();
}

// Widens the range of accepted MMSIs, either by the daughter range or by one the unit reports. The
// reported limits come in two separate signals, in either order: the first call finds the other
// limit unknown and returns, the second adds the range.
void ConfigurationTab::UpdateMmsiRange(bool daughterRange)
{
    if (!daughterRange && !(mmsiRangeMinKnown && mmsiRangeMaxKnown))
        return;
    // The new validator is made from the current one, which must therefore live until
    // SetMmsiValidator has installed the replacement.
    auto *widened = new MMSIValidator(mmsiValidator);
    if (daughterRange) {
        widened->AddDaughterRange();
    } else {
        widened->AddNewRange(mmsiRangeMin, mmsiRangeMax);
        // With the flags cleared, a later pair starts afresh, and a new minimum is not joined to
        // the old maximum.
        mmsiRangeMinKnown = false;
        mmsiRangeMaxKnown = false;
    }
    SetMmsiValidator(widened);
    UpdateTab();
}

void ConfigurationTab::showBaudChangeNotice()
{
    QMessageBox notice(QMessageBox::Information, QString(),
                       tr("The AIS device must be power cycled following a Baud change."),
                       QMessageBox::Ok);
    notice.setWindowIcon(QIcon(QStringLiteral(":/Images/Resources/Quaymark2.ico")));
    notice.setTextFormat(Qt::PlainText);
    // exec() runs its own event loop until the notice is closed, so answers of the unit can be
    // handled meanwhile. Callers store the rate and mark the edit before they come here.
    notice.exec();
}

// ---- link and readiness -------------------------------------------------

void ConfigurationTab::ConnectEngine()
{
    // The engine must not be null here. The list is replaced, not extended, so DisconnectEngine
    // has to run first; otherwise the old connections would stay live with no handle left to drop
    // them.
    AisController *e = engine;
    engineConnections = {
        connect(e, &AisController::AISDeviceType, this, &ConfigurationTab::OnAISDeviceType),
        connect(e, &AisController::Variant, this, &ConfigurationTab::OnVariant),
        connect(e, &AisController::Version, this, &ConfigurationTab::OnVersion),
        connect(e, &AisController::StaticData, this, &ConfigurationTab::OnStaticData),
        connect(e, &AisController::MMSI, this, &ConfigurationTab::OnMMSI),
        connect(e, &AisController::VesselType, this, &ConfigurationTab::OnVesselType),
        connect(e, &AisController::SBASMode, this, &ConfigurationTab::OnSBASMode),
        connect(e, &AisController::Nmea1Baud, this, &ConfigurationTab::OnNmea1Baud),
        connect(e, &AisController::Nm1RX4800, this, &ConfigurationTab::OnNm1RX4800),
        connect(e, &AisController::Nmea2Baud, this, &ConfigurationTab::OnNmea2Baud),
        connect(e, &AisController::GnssType, this, &ConfigurationTab::OnGnssType),
        connect(e, &AisController::GnssMode, this, &ConfigurationTab::OnGnssMode),
        connect(e, &AisController::GPSFilter, this, &ConfigurationTab::OnGPSFilter),
        connect(e, &AisController::MmsiRangeMin, this, &ConfigurationTab::OnMmsiRangeMin),
        connect(e, &AisController::MmsiRangeMax, this, &ConfigurationTab::OnMmsiRangeMax),
        connect(e, &AisController::BaudRates, this, &ConfigurationTab::OnBaudRates),
        connect(e, &AisController::SRMSwitchBlueLEDFunction, this, &ConfigurationTab::OnSRMSwitchBlueLEDFunction),
        connect(e, &AisController::FrequencyA, this, &ConfigurationTab::OnFrequencyA),
        connect(e, &AisController::FrequencyB, this, &ConfigurationTab::OnFrequencyB),
        connect(e, &AisController::Msg27Enabled, this, &ConfigurationTab::OnMessage27Enabled),
    };
}

void ConfigurationTab::DisconnectEngine()
{
    DisconnectAll(engineConnections);
}

void ConfigurationTab::OnAisOpened(AisController *aisController)
{
    // The previous engine is cut off before the reset, so none of its answers can land in the
    // cleared values.
    DisconnectEngine();
    engine = aisController;

    ready = false;
    deviceKind = 0;
    hasNmeaInput = false;
    vesselName.clear();
    callSign.clear();
    mmsi.clear();
    vesselType = -1;
    // These two rates are on show until the unit reports its own.
    nmea1Baud = 38400;
    nmea2Baud = 4800;
    gnssMode = 0;
    gpsFilter = 0;
    dimensionA = dimensionB = dimensionC = dimensionD = 0;
    // The two AIS channels in MHz. They also stay in force when the unit reports a frequency of 0,
    // see OnFrequencyA.
    frequencyA = 161.975;
    frequencyB = 162.025;
    mmsiLocked = false;
    edited = false;
    mmsiEdited = false;
    // Nothing of the previous unit may decide the layout, the confirmation
    // of a write or the deep-sleep request of this one.
    tarvelSubType = 0;
    gnssType4 = false;
    tarvelIIGnss = false;
    gnssModesFilled = false;
    nmea1Rx4800 = 0;
    message27Enabled = false;
    mmsiRangeMinKnown = false;
    mmsiRangeMaxKnown = false;

    // Having ready false is not enough protection here, because the edit handlers store a value
    // before they look at it; only the filling flag stops them.
    Filling([this] {
        ShowValues();
        ui->comboBoxGnssMode->clear();
        ui->label_Longrange->hide();
        ui->frame_Longrange->hide();
        ui->checkBoxDeepSleep->setChecked(false);
    });

    // A null engine leaves a reset form with no connections.
    if (engine)
        ConnectEngine();
    // A new validator drops the ranges that were added for the previous unit.
    SetMmsiValidator(new MMSIValidator(this, true));
    emit SetStatusMessage(tr("Determining the AIS Device Type..."), Qt::black);
    UpdateTab();
}

void ConfigurationTab::OnAisClosed(AisController *aisController)
{
    Q_UNUSED(aisController);
    DisconnectEngine();
    // The values read so far stay in the form; the next OnAisOpened resets them.
    ready = false;
    ui->lineMMSI->setEnabled(false);
    UpdateTab();
}

void ConfigurationTab::OnIsReadyChange(bool isReady)
{
    ready = isReady;
    // From here on, changes count as edits against what the form now holds. Losing readiness does
    // not clear the flags, it only disables the form.
    if (ready) {
        edited = false;
        mmsiEdited = false;
        emit GnssModeUpdate(gnssMode);
    }
    UpdateTab();
}

void ConfigurationTab::OnWriteFailed()
{
    ready = true;
    UpdateTab();
}

void ConfigurationTab::OnSave()
{
    // One confirmation at most is asked for, and StartSet is emitted only when none is needed or
    // the dialog was accepted.
    switch (ConfirmationForWrite(mmsiEdited, deviceKind, gnssType4)) {
    case Confirmation::MmsiWarning: {
        MMSIWarningDialog warning(mmsi, this);
        if (warning.exec() == QDialog::Accepted) {
            emit StartSet();
        } else {
            // Refusing the warning discards the number, so it has to be typed again before it can
            // be written. The checks then run against the empty MMSI.
            mmsi.clear();
            Filling([this] { ui->lineMMSI->clear(); });
            UpdateTab();
        }
        break;
    }
    case Confirmation::None:
        emit StartSet();
        break;
    case Confirmation::FccWarning: {
        FccWarnDialog warning(true, this);
        // Refusing here writes nothing and leaves the edits in the form.
        if (warning.exec() == QDialog::Accepted)
            emit StartSet();
        break;
    }
    }
}

// ---- answers of the unit ------------------------------------------------

void ConfigurationTab::OnAISDeviceType(int aisType, int featureBits, QString lock_state)
{
    // The kind and the feature bits are stored first, because the handlers of later answers and
    // the layout depend on them.
    deviceKind = aisType;
    tarvelSubType = featureBits;

    Family family;
    // FamilyOfKind gives `family` a value to use only when it returns true. For an unknown kind
    // the frames stay as they are, but the update and the request to read below still happen.
    if (FamilyOfKind(aisType, family)) {
        if (aisType == AisController::TarvelIISO) {
            ui->label_Longrange->show();
            ui->frame_Longrange->show();
        }
        if (family == Family::Tarvel)
            UpdateMmsiRange(true);
        FillGnssModes(featureBits);
        ShowFamily(family);
    }
    UpdateTab();

    // Reading starts only for an unlocked unit, and an empty state counts as unlocked. With LOCKED
    // or UNMOUNTED nothing is requested here.
    if (lock_state.isEmpty() || lock_state == QLatin1String("UNLOCKED"))
        emit StartGet();
}

void ConfigurationTab::OnVariant(QString variant)
{
    // The variant means something only together with the kind, so it has to arrive after the
    // device type. The flag is not taken back by another variant, only by OnAisOpened.
    if (deviceKind == AisController::OlvaneIII && variant == QLatin1String("6"))
        hasNmeaInput = true;
    UpdateTab();
}

void ConfigurationTab::OnVersion(QString version)
{
    Q_UNUSED(version);
    UpdateTab();
}

void ConfigurationTab::OnStaticData(tSsdData data)
{
    // Each field has its own validity flag, and one that is not valid keeps its earlier value in
    // both the member and the control.
    Filling([this, &data] {
        if (data.nameValid) {
            vesselName = data.name;
            ui->lineVesselName->setText(vesselName);
        }
        if (data.callSignValid) {
            callSign = data.callSign;
            ui->lineCallSign->setText(callSign);
        }
        if (data.dimAValid) {
            dimensionA = data.dimA;
            ui->spinBoxDimensionA->setValue(dimensionA);
        }
        if (data.dimBValid) {
            dimensionB = data.dimB;
            ui->spinBoxDimensionB->setValue(dimensionB);
        }
        if (data.dimCValid) {
            dimensionC = data.dimC;
            ui->spinBoxDimensionC->setValue(dimensionC);
        }
        if (data.dimDValid) {
            dimensionD = data.dimD;
            ui->spinBoxDimensionD->setValue(dimensionD);
        }
    });
    UpdateTab();
}

void ConfigurationTab::OnMMSI(QString reported)
{
    // An unprogrammed unit gets an empty field that can be edited. Any other number locks the
    // field, as the MMSI can be programmed only once; UpdateTab applies the lock.
    if (IsUnprogrammedMmsi(reported)) {
        mmsi.clear();
        mmsiLocked = false;
    } else {
        mmsi = reported;
        mmsiLocked = true;
    }
    Filling([this] { ui->lineMMSI->setText(mmsi); });
    UpdateTab();
}

void ConfigurationTab::OnVesselType(int reported)
{
    vesselType = reported;
    // A code that is not in the table, such as 40, leaves the combo at its previous entry, while
    // vesselType still holds 40. SelectData would blank the combo instead.
    const int index = ui->comboVesselType->findData(reported);
    if (index >= 0)
        Filling([this, index] { ui->comboVesselType->setCurrentIndex(index); });
    UpdateTab();
}

void ConfigurationTab::OnSBASMode(int mode)
{
    sbasMode = mode;
    // Modes 0 and 2 show as off, any other as on. The member keeps the exact mode until the user
    // changes the box, which stores just 1 or 0.
    Filling([this, mode] { ui->checkBoxSbasEnable->setChecked(mode != 0 && mode != 2); });
    UpdateTab();
}

void ConfigurationTab::OnNmea1Baud(int baud)
{
    nmea1Baud = Nmea1BaudFromReport(baud);
    Filling([this] { SelectData(ui->comboNmea1, nmea1Baud); });
    UpdateTab();
}

void ConfigurationTab::OnNm1RX4800(int enabled)
{
    // Also one of the facts the layout is chosen from. A value of 0 leaves the NMEA2 rate alone.
    nmea1Rx4800 = enabled;
    if (enabled != 0) {
        // NMEA2 then runs at 4800 whatever it was set to.
        nmea2Baud = 4800;
        Filling([this] { SelectData(ui->comboNmea2, nmea2Baud); });
    }
    UpdateTab();
}

void ConfigurationTab::OnNmea2Baud(int baud)
{
    nmea2Baud = Nmea2BaudFromReport(baud);
    Filling([this] { SelectData(ui->comboNmea2, nmea2Baud); });
    UpdateTab();
}

void ConfigurationTab::OnGnssType(AisController::GNSSType type)
{
    // The reported type matters only for a plain Tarvel. Both Tarvel II kinds set their own flag
    // whatever the type is, and other kinds end with gnssType4 false.
    if (deviceKind == AisController::TarvelIICS || deviceKind == AisController::TarvelIISO) {
        gnssType4 = false;
        tarvelIIGnss = true;
    } else if (deviceKind == AisController::Tarvel) {
        gnssType4 = type == AisController::GnssType4;
    } else {
        gnssType4 = false;
    }
    UpdateTab();
}

void ConfigurationTab::OnGnssMode(int mode)
{
    // Kept whether or not the list is offered: a unit whose view hides it
    // gets back the mode it reported, not the entry the hidden list rests on.
    gnssMode = mode;
    const bool tarvelII = deviceKind == AisController::TarvelIICS || deviceKind == AisController::TarvelIISO;
    if (tarvelII || (deviceKind == AisController::Tarvel && gnssType4))
        Filling([this] { SelectData(ui->comboBoxGnssMode, gnssMode); });
    UpdateTab();
}

void ConfigurationTab::OnGPSFilter(uint filter)
{
    // The mask is stored whole, including bits that have no check box.
    gpsFilter = filter;
    Filling([this] { ShowGpsFilter(); });
    UpdateTab();
}

void ConfigurationTab::OnMmsiRangeMin(uint mmsiMin)
{
    // Stored before the call, because UpdateMmsiRange returns early until both limits are known.
    mmsiRangeMin = mmsiMin;
    mmsiRangeMinKnown = true;
    UpdateMmsiRange(false);
}

void ConfigurationTab::OnMmsiRangeMax(uint mmsiMax)
{
    mmsiRangeMax = mmsiMax;
    mmsiRangeMaxKnown = true;
    UpdateMmsiRange(false);
}

void ConfigurationTab::OnBaudRates(int reportedRs232, int reportedNmea, int reportedNmeaInput)
{
    const OlvaneBauds bauds = OlvaneBaudsFromReport(reportedRs232, reportedNmea, reportedNmeaInput);
    rs232Baud = bauds.rs232;
    nmeaBaud = bauds.nmea;
    nmeaInputBaud = bauds.nmeaInput;
    Filling([this] {
        SelectData(ui->comboRS232, rs232Baud);
        SelectData(ui->comboNmea, nmeaBaud);
        SelectData(ui->comboNmeaInput, nmeaInputBaud);
    });
    UpdateTab();
}

void ConfigurationTab::OnSRMSwitchBlueLEDFunction(int reportedSwitch, int reportedLed)
{
    srmSwitch = reportedSwitch;
    blueLed = reportedLed;
    Filling([this] {
        // A code without a button checks none: the buttons' exclusivity is
        // lifted for the moment so that the checked one can be cleared.
        auto checkOne = [](const QList<QRadioButton *> &buttons, int code) {
            // The code is the position in the list: switch code 1 checks the safety button, code 3
            // the momentary one, and code 4 none. The order of the lists below therefore has to
            // match the unit's codes.
            for (int i = 0; i < buttons.size(); ++i) {
                QRadioButton *button = buttons.at(i);
                button->setAutoExclusive(false);
                button->setChecked(i == code);
                button->setAutoExclusive(true);
            }
        };
        checkOne({ui->radioButtonSwitchNone, ui->radioButtonSwitchSafety, ui->radioButtonSwitchSilent,
                  ui->radioButtonSwitchSilentMomentary},
                 srmSwitch);
        checkOne({ui->radioButtonLEDState, ui->radioButtonLEDReceive}, blueLed);
    });
    UpdateTab();
}

void ConfigurationTab::OnFrequencyA(double frequency)
{
    // A reported 0 means no frequency and keeps the current one: after opening a link, 0 leaves
    // 161.975 on show.
    if (frequency != 0.0)
        frequencyA = frequency;
    Filling([this] { ui->doubleSpinBoxFrequencyA->setValue(frequencyA); });
    UpdateTab();
}

void ConfigurationTab::OnFrequencyB(double frequency)
{
    if (frequency != 0.0)
        frequencyB = frequency;
    Filling([this] { ui->doubleSpinBoxFrequencyB->setValue(frequencyB); });
    UpdateTab();
}

void ConfigurationTab::OnMessage27Enabled(int value)
{
    message27Enabled = value == 1;
    Filling([this, value] { ui->radioButton_longrange->setChecked(value != 0); });
    UpdateTab();
}

// ---- edits by the user --------------------------------------------------
// Every handler ignores the form being filled from the unit's answers: the
// answer has stored the reported value already, and a control that shows it
// clamped must not replace it.

void ConfigurationTab::OnVesselNameEdited(QString text)
{
    if (filling)
        return;
    // The member takes the text in the form it is written in, not as typed, so the checks in
    // UpdateTab judge what the unit would get.
    vesselName = TextAsWritten(*ui->lineVesselName->validator(), text);
    if (UserEdited())
        UpdateTab();
}

void ConfigurationTab::OnCallSignEdited(QString text)
{
    if (filling)
        return;
    callSign = TextAsWritten(*ui->lineCallSign->validator(), text);
    if (UserEdited())
        UpdateTab();
}

void ConfigurationTab::OnMMSIEdited(QString text)
{
    if (filling)
        return;
    mmsi = text;
    if (UserEdited()) {
        // Set only for a number typed while the unit is ready. OnSave passes it on to decide
        // whether the MMSI warning is needed.
        mmsiEdited = true;
        UpdateTab();
    }
}

void ConfigurationTab::OnMMSIInfo()
{
    const QString detail = mmsiLocked
        ? tr("The MMSI of this unit is programmed. For security reasons this number cannot be changed. "
             "Please contact your dealer if this number is incorrect.")
        : tr("The MMSI can be programmed only once. Please contact your dealer if you are unsure of your "
             "MMSI number.");
    QMessageBox box(QMessageBox::Information, tr("Maritime Mobile Service Identity (MMSI)"),
                    tr("MMSI - A unique nine digit number that identifies a particular ship or shore station.")
                        + QStringLiteral("\n\n") + detail,
                    QMessageBox::Ok, this);
    // Plain text keeps the two line breaks and stops Qt from guessing at rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ConfigurationTab::OnVesselTypeChanged(int index)
{
    Q_UNUSED(index);
    if (filling)
        return;
    // With no current entry this gives -1, the same as choosing "<Not specified>".
    vesselType = currentCode(ui->comboVesselType, -1);
    if (UserEdited())
        UpdateTab();
}

void ConfigurationTab::OnDimensionAChanged(int value)
{
    if (filling)
        return;
    dimensionA = value;
    if (UserEdited())
        UpdateTab();
}

void ConfigurationTab::OnDimensionBChanged(int value)
{
    if (filling)
        return;
    dimensionB = value;
    if (UserEdited())
        UpdateTab();
}

void ConfigurationTab::OnDimensionCChanged(int value)
{
    if (filling)
        return;
    dimensionC = value;
    if (UserEdited())
        UpdateTab();
}

void ConfigurationTab::OnDimensionDChanged(int value)
{
    if (filling)
        return;
    dimensionD = value;
    if (UserEdited())
        UpdateTab();
}

void ConfigurationTab::OnNmea1BaudRateChanged(int index)
{
    Q_UNUSED(index);
    if (filling)
        return;
    // The rate comes from the item data, not from the index: the third entry stores 19200, not 2.
    // With no current entry it becomes 0.
    nmea1Baud = currentCode(ui->comboNmea1, 0);
    if (UserEdited()) {
        // The notice appears only for a change that counts as an edit, not for a rate reported by
        // the unit. UpdateTab follows once it is closed.
        showBaudChangeNotice();
        UpdateTab();
    }
}

void ConfigurationTab::OnNmea2BaudRateChanged(int index)
{
    Q_UNUSED(index);
    if (filling)
        return;
    nmea2Baud = currentCode(ui->comboNmea2, 0);
    if (UserEdited()) {
        showBaudChangeNotice();
        UpdateTab();
    }
}

void ConfigurationTab::OnRS232BaudRateChanged(int index)
{
    Q_UNUSED(index);
    if (filling)
        return;
    // This rate and the two below change without the power-cycle notice.
    rs232Baud = currentCode(ui->comboRS232, 0);
    if (UserEdited())
        UpdateTab();
}

void ConfigurationTab::OnNmeaBaudRateChanged(int index)
{
    Q_UNUSED(index);
    if (filling)
        return;
    nmeaBaud = currentCode(ui->comboNmea, 0);
    if (UserEdited())
        UpdateTab();
}

void ConfigurationTab::OnNmeaInputBaudRateChanged(int index)
{
    Q_UNUSED(index);
    if (filling)
        return;
    nmeaInputBaud = currentCode(ui->comboNmeaInput, 0);
    if (UserEdited())
        UpdateTab();
}

void ConfigurationTab::OnGPSCheckedChanged(int value)
{
    Q_UNUSED(value);
    if (filling)
        return;
    // One handler serves all four boxes and is not told which one changed, so the mask is rebuilt
    // from their states. With RMC and GGA checked it is FilterRMC | FilterGGA, and MergeGpsFilter
    // then combines it with the mask held so far.
    quint32 checked = 0;
    if (ui->checkBoxRMC->isChecked())
        checked |= FilterRMC;
    if (ui->checkBoxGLL->isChecked())
        checked |= FilterGLL;
    if (ui->checkBoxGBS->isChecked())
        checked |= FilterGBS;
    if (ui->checkBoxGGA->isChecked())
        checked |= FilterGGA;
    gpsFilter = MergeGpsFilter(gpsFilter, checked);
    if (UserEdited())
        UpdateTab();
}

void ConfigurationTab::OnSBASEnableCheckedChanged(int value)
{
    if (filling)
        return;
    // A check box reports Qt::Checked as 2, so the state is turned into 1 or 0 and not stored
    // directly.
    sbasMode = value == Qt::Checked ? 1 : 0;
    if (UserEdited())
        UpdateTab();
}

void ConfigurationTab::OnGnssModeChanged(int index)
{
    Q_UNUSED(index);
    if (filling)
        return;
    // Stores the code of the chosen mode, since the entries and their positions vary with the
    // unit's feature bits.
    gnssMode = currentCode(ui->comboBoxGnssMode, 0);
    if (UserEdited())
        UpdateTab();
}

void ConfigurationTab::OnRadioButtonLongRangeMessage27Clicked(bool value)
{
    if (filling)
        return;
    message27Enabled = value;
    if (UserEdited())
        UpdateTab();
}

void ConfigurationTab::OnRadioButtonSwitchClicked(bool checked)
{
    Q_UNUSED(checked);
    if (filling)
        return;
    // The four buttons share this handler, so the choice is read from their states. When none is
    // checked, the function falls back to SrmNone.
    if (ui->radioButtonSwitchNone->isChecked())
        srmSwitch = AisController::SrmNone;
    else if (ui->radioButtonSwitchSilent->isChecked())
        srmSwitch = AisController::SrmSilentToggle;
    else if (ui->radioButtonSwitchSilentMomentary->isChecked())
        srmSwitch = AisController::SrmSilentMomentary;
    else if (ui->radioButtonSwitchSafety->isChecked())
        srmSwitch = AisController::SrmSafetyMessage;
    else
        srmSwitch = AisController::SrmNone;
    if (UserEdited())
        UpdateTab();
}

void ConfigurationTab::OnRadioButtonLEDClicked(bool checked)
{
    Q_UNUSED(checked);
    if (filling)
        return;
    // Only the receive button needs testing; any other state counts as showing the switch state.
    blueLed = ui->radioButtonLEDReceive->isChecked() ? AisController::BlueLedReceivedTraffic
                                                     : AisController::BlueLedSwitchState;
    if (UserEdited())
        UpdateTab();
}

void ConfigurationTab::OnFrequencyAChanged(double value)
{
    if (filling)
        return;
    // A typed value is stored as it stands, 0 included; only in a report does 0 mean that there is
    // no frequency.
    frequencyA = value;
    if (UserEdited())
        UpdateTab();
}

void ConfigurationTab::OnFrequencyBChanged(double value)
{
    if (filling)
        return;
    frequencyB = value;
    if (UserEdited())
        UpdateTab();
}
