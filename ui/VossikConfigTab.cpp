#include "VossikConfigTab.h"

#include "EngineConnections.h"

#include "ui_VossikConfigTab.h"

#include <QSignalBlocker>

#include "AisController.h"
#include "AisValidator.h"
#include "MMSIValidator.h"

namespace {
// The unit's texts are at most this long inside its messages 14 and 25.
constexpr int kMsg14TextLength = 13;
constexpr int kMsg25TextLength = 11;
constexpr int kMmsiLength = 9;
constexpr int kSmallFontPixels = 11;

// A message 25 that is not sent still needs a text on the unit.
const char kDisabledMsg25Text[] = "NQPOAOBUUPM";

// Shows a value in a control without taking it for the user's change: the
// unit's value may lie outside the control's range, and the clamped number
// the control shows must not replace it.
template <typename Box, typename Value>
void Fill(Box *box, Value value)
{
    // Unblocked, setValue() could run the edit slot that stores the box's number. With a box
    // ending at 600, say, a reported 900 would show as 600 and the member would lose its 900. The
    // block ends when the function returns.
    const QSignalBlocker blocker(box);
    box->setValue(value);
}
}  // namespace

VossikConfigTab::VossikConfigTab(QWidget *parent)
    : QWidget(parent), ui(new Ui::VossikConfigTab)
{
    ui->setupUi(this);
    ClearValues();

    QList<QWidget *> small;
    for (QLabel *label : findChildren<QLabel *>())
        small << label;
    small << ui->checkBoxEnableSogThresh << ui->radioButtonMsg25Disabled << ui->radioButtonMsg25Broadcast
          << ui->radioButtonMsg25Addressed;
    // qAsConst keeps the loop from detaching the list, which would copy it.
    for (QWidget *widget : qAsConst(small)) {
        QFont font = widget->font();
        font.setPixelSize(kSmallFontPixels);
        widget->setFont(font);
    }

    // The pointers are kept because the edit slots run the same validators again through
    // Settled().
    destinationValidator = new MMSIValidator(this, false);
    msg14Validator = new AisValidator(kMsg14TextLength, this);
    msg25Validator = new AisValidator(kMsg25TextLength, this);
    ui->lineEditMsg25DestMMSI->setValidator(destinationValidator);
    ui->lineEditMsg14Text->setValidator(msg14Validator);
    ui->lineEditMsg25Text->setValidator(msg25Validator);

    // Nothing can be edited before a unit's configuration has been read.
    for (QWidget *control : {static_cast<QWidget *>(ui->checkBoxEnableSogThresh),
                             static_cast<QWidget *>(ui->spinBoxMsg18Low),
                             static_cast<QWidget *>(ui->spinBoxMsg18High),
                             static_cast<QWidget *>(ui->doubleSpinBoxMsg18LowHighThresh),
                             static_cast<QWidget *>(ui->spinBoxOtherMsgsInterval),
                             static_cast<QWidget *>(ui->radioButtonMsg25Disabled),
                             static_cast<QWidget *>(ui->radioButtonMsg25Broadcast),
                             static_cast<QWidget *>(ui->radioButtonMsg25Addressed),
                             static_cast<QWidget *>(ui->lineEditMsg14Text),
                             static_cast<QWidget *>(ui->lineEditMsg25DestMMSI),
                             static_cast<QWidget *>(ui->lineEditMsg25Text),
                             static_cast<QWidget *>(ui->spinBoxMsg25DAC),
                             static_cast<QWidget *>(ui->spinBoxMsg25FI)})
        control->setEnabled(false);
}

// Defined here because the unique_ptr needs the complete Ui type to delete it, and the header only
// declares that type.
VossikConfigTab::~VossikConfigTab() = default;

double VossikConfigTab::FetchMsg18RateSOG() const
{
    // The result 0 means "off", even though msg18SogThreshold keeps its number for the moment the
    // box is checked again.
    if (!ui->checkBoxEnableSogThresh->isChecked())
        return 0;
    // The value held rather than the spin box's: a threshold the unit
    // reported beyond the box's range goes back as it came.
    return msg18SogThreshold;
}

QString VossikConfigTab::FetchDestMmsi() const
{
    if (msg25Mode != 2)
        return QString();
    // A held "000012345" goes out as "12345". A text of zeros only, like an empty one, gives an
    // empty result.
    QString mmsi = destinationMmsi;
    int zeros = 0;
    while (zeros < mmsi.size() && mmsi.at(zeros) == QLatin1Char('0'))
        ++zeros;
    return mmsi.mid(zeros);
}

void VossikConfigTab::ClearValues()
{
    // These defaults repeat the header's initial values, so a change to one set needs the same
    // change in the other.
    destinationMmsi.clear();
    msg25Text.clear();
    msg18HighRate = 60;
    msg18SogThreshold = 2.0;
    msg18LowRate = 300;
    msg25Mode = 0;
    msg24And25Rate = 60;
    msg25Dac = 0;
    msg25Fi = 0;
    msg14Text.clear();
    destinationInvalid = false;
    msg25TextInvalid = false;
    msg14TextInvalid = false;

    // The radio buttons are set without a signal block. A slot this sets off stores the mode that
    // msg25Mode already has, so the member must be assigned first.
    ShowMsg25Mode();
    ui->lineEditMsg25DestMMSI->setText(destinationMmsi);
    ShowNumbers();
}

void VossikConfigTab::ShowMsg25Mode()
{
    switch (msg25Mode) {
    case 0:
        ui->radioButtonMsg25Disabled->setChecked(true);
        break;
    case 2:
        ui->radioButtonMsg25Addressed->setChecked(true);
        break;
    case 1:
        ui->radioButtonMsg25Broadcast->setChecked(true);
        break;
    default:
        break;
    }
}

void VossikConfigTab::ShowNumbers()
{
    Fill(ui->spinBoxMsg18High, msg18HighRate);
    Fill(ui->spinBoxMsg18Low, msg18LowRate);
    Fill(ui->doubleSpinBoxMsg18LowHighThresh, msg18SogThreshold);
    Fill(ui->spinBoxOtherMsgsInterval, msg24And25Rate);
    Fill(ui->spinBoxMsg25DAC, msg25Dac);
    Fill(ui->spinBoxMsg25FI, msg25Fi);
}

void VossikConfigTab::OnAisOpened(AisController *aisController)
{
    // The earlier controller's connections go first; otherwise opening again could deliver an
    // answer twice or from the wrong controller.
    DisconnectAll(engineConnections);
    engine = aisController;
    // Has to come before ClearValues(): radio slots set off there end in MarkEdited(), which does
    // nothing while the tab is unready. Otherwise the emptied texts would be judged as the user's
    // edit.
    ready = false;
    ClearValues();
    // A null controller is allowed and leaves a cleared, disabled tab.
    if (engine) {
        engineConnections
            << connect(engine, &AisController::Msg18LowRate, this, &VossikConfigTab::OnMsg18LowRate)
            << connect(engine, &AisController::Msg18SOGThreshold, this, &VossikConfigTab::OnMsg18SOGThreshold)
            << connect(engine, &AisController::Msg18HighRate, this, &VossikConfigTab::OnMsg18HighRate)
            << connect(engine, &AisController::Msg24Rate, this, &VossikConfigTab::OnMsg24And25Rate)
            << connect(engine, &AisController::DestinationMMSI, this, &VossikConfigTab::OnDestinationMMSI)
            << connect(engine, &AisController::Msg25Text, this, &VossikConfigTab::OnMsg25Text)
            << connect(engine, &AisController::Msg25Check, this, &VossikConfigTab::OnMsg25Check)
            << connect(engine, &AisController::Msg25DAC, this, &VossikConfigTab::OnMsg25DAC)
            << connect(engine, &AisController::Msg25FI, this, &VossikConfigTab::OnMsg25FI)
            << connect(engine, &AisController::Msg14Text, this, &VossikConfigTab::OnMsg14Text);
    }
    edited = false;
    UpdateTab();
}

void VossikConfigTab::OnAisClosed(AisController *aisController)
{
    Q_UNUSED(aisController);
    DisconnectAll(engineConnections);
    // Only the pointer is dropped. The values stay in members and controls, disabled, until the
    // next OnAisOpened() clears them.
    engine = nullptr;
    ready = false;
    edited = false;
    UpdateTab();
}

void VossikConfigTab::OnIsReadyChange(bool isReady)
{
    ready = isReady;
    // What has been read by now becomes the unchanged state. Losing readiness leaves the flag
    // alone, so UpdateTab() goes on reporting an earlier change although the controls are closed.
    if (ready)
        edited = false;
    UpdateTab();
}

void VossikConfigTab::OnWriteFailed()
{
    ready = true;
    UpdateTab();
}

void VossikConfigTab::OnSave()
{
}

void VossikConfigTab::OnErase()
{
}

// ---- the unit's answers ----------------------------------------------------

void VossikConfigTab::OnMsg18LowRate(int rate)
{
    // A reported 0 is not taken as an interval: the number held stays and is shown again, for
    // example 300 straight after ClearValues(). The other two interval slots do the same.
    if (rate != 0)
        msg18LowRate = rate;
    Fill(ui->spinBoxMsg18Low, msg18LowRate);
    MarkEdited();
}

void VossikConfigTab::OnMsg18HighRate(int rate)
{
    if (rate != 0)
        msg18HighRate = rate;
    Fill(ui->spinBoxMsg18High, msg18HighRate);
    MarkEdited();
}

void VossikConfigTab::OnMsg24And25Rate(int rate)
{
    if (rate != 0)
        msg24And25Rate = rate;
    Fill(ui->spinBoxOtherMsgsInterval, msg24And25Rate);
    MarkEdited();
}

void VossikConfigTab::OnMsg18SOGThreshold(double sog)
{
    // A reported 0 switches the threshold off but keeps the last number. After ClearValues(), 0
    // leaves 2.0 held with the box unchecked, so FetchMsg18RateSOG() gives 0, and 2.0 once the
    // user checks it.
    if (sog != 0.0)
        msg18SogThreshold = sog;
    ui->checkBoxEnableSogThresh->setChecked(sog != 0.0);
    Fill(ui->doubleSpinBoxMsg18LowHighThresh, msg18SogThreshold);
    MarkEdited();
}

void VossikConfigTab::OnDestinationMMSI(QString mmsi)
{
    // Three spellings of "no destination" become one empty text, which OnMsg25Check() relies on to
    // tell broadcast from addressed. Other numbers are padded on the left, "12345" to "000012345";
    // a text longer than nine characters is not cut.
    if (mmsi.isEmpty() || mmsi == QLatin1String("0") || mmsi == QLatin1String("000000000"))
        destinationMmsi.clear();
    else
        destinationMmsi = mmsi.rightJustified(kMmsiLength, QLatin1Char('0'));
    destinationInvalid = false;
    ui->lineEditMsg25DestMMSI->setText(destinationMmsi);
    MarkEdited();
}

void VossikConfigTab::OnMsg25Check(int check)
{
    // The check value only tells on from off; addressed or broadcast follows from the destination
    // held at this moment. The destination's answer must therefore come first, as a later one does
    // not change msg25Mode.
    if (check != 1)
        msg25Mode = 0;
    else if (!destinationMmsi.isEmpty())
        msg25Mode = 2;
    else
        msg25Mode = 1;
    ShowMsg25Mode();
    MarkEdited();
}

void VossikConfigTab::OnMsg25Text(QString text)
{
    msg25Text = text;
    msg25TextInvalid = false;
    ui->lineEditMsg25Text->setText(text);
    MarkEdited();
}

void VossikConfigTab::OnMsg14Text(QString text)
{
    msg14Text = text;
    msg14TextInvalid = false;
    ui->lineEditMsg14Text->setText(text);
    MarkEdited();
}

void VossikConfigTab::OnMsg25DAC(int dac)
{
    // Unlike the intervals, 0 is stored here as a value like others.
    msg25Dac = dac;
    Fill(ui->spinBoxMsg25DAC, msg25Dac);
    MarkEdited();
}

void VossikConfigTab::OnMsg25FI(int fi)
{
    msg25Fi = fi;
    Fill(ui->spinBoxMsg25FI, msg25Fi);
    MarkEdited();
}

// ---- the user's edits ------------------------------------------------------

void VossikConfigTab::OnMsg18RateLowChanged(int rate)
{
    msg18LowRate = rate;
    MarkEdited();
}

void VossikConfigTab::OnMsg18RateHighChanged(int rate)
{
    msg18HighRate = rate;
    MarkEdited();
}

void VossikConfigTab::OnMsg18SOGThresholdChanged(double sog)
{
    msg18SogThreshold = sog;
    MarkEdited();
}

void VossikConfigTab::OnMsg24And25RateChanged(int rate)
{
    msg24And25Rate = rate;
    MarkEdited();
}

void VossikConfigTab::OnMsg25DACChanged(int dac)
{
    msg25Dac = dac;
    MarkEdited();
}

void VossikConfigTab::OnMsg25FIChanged(int fi)
{
    msg25Fi = fi;
    MarkEdited();
}

void VossikConfigTab::OnDestinationMMSIEdited(QString mmsi)
{
    // The field pads a short number with zeros itself once editing ends;
    // padding while the user types would fill the field at the first digit.
    bool acceptable = false;
    // The member may already hold the fixed-up number while the field still shows the shorter
    // typing. Typing that cannot be fixed up is held as it stands and flagged.
    destinationMmsi = Settled(destinationValidator, mmsi, &acceptable);
    destinationInvalid = !acceptable;
    MarkEdited();
}

void VossikConfigTab::OnMsg25TextChanged(QString text)
{
    bool acceptable = false;
    msg25Text = Settled(msg25Validator, text, &acceptable);
    msg25TextInvalid = !acceptable;
    // The field is rewritten only when settling changed the text. This also ends the round if
    // setText() calls this slot again, since a settled text should come back unchanged.
    if (msg25Text != text)
        ShowSettled(ui->lineEditMsg25Text, msg25Text);
    MarkEdited();
}

void VossikConfigTab::OnMsg14TextChanged(QString text)
{
    bool acceptable = false;
    msg14Text = Settled(msg14Validator, text, &acceptable);
    msg14TextInvalid = !acceptable;
    if (msg14Text != text)
        ShowSettled(ui->lineEditMsg14Text, msg14Text);
    MarkEdited();
}

void VossikConfigTab::OnMsg25RadioDisabledChanged(bool checked)
{
    // Switching between radio buttons reports the one going off as well as the one going on. Only
    // the latter may set the mode, or the result would depend on which signal comes last.
    if (!checked)
        return;
    msg25Mode = 0;
    MarkEdited();
}

void VossikConfigTab::OnMsg25RadioBroadcastChanged(bool checked)
{
    if (!checked)
        return;
    msg25Mode = 1;
    MarkEdited();
}

void VossikConfigTab::OnMsg25RadioAddressedChanged(bool checked)
{
    if (!checked)
        return;
    msg25Mode = 2;
    MarkEdited();
}

void VossikConfigTab::OnMsg18ThreshEnableChanged(bool checked)
{
    // The check box itself is what FetchMsg18RateSOG() reads.
    Q_UNUSED(checked);
    // Through UpdateTab() this also changes the interval's label and opens or closes the two
    // controls that need a threshold.
    MarkEdited();
}

// ---- state -----------------------------------------------------------------

void VossikConfigTab::MarkEdited()
{
    // Answers arriving during the first read stop here, so they neither count as edits nor refresh
    // the tab one by one; OnIsReadyChange() refreshes it once at the end.
    if (!ready)
        return;
    edited = true;
    UpdateTab();
}

QString VossikConfigTab::Settled(const QValidator *validator, const QString &typed, bool *acceptable)
{
    QString text = typed;
    int pos = 0;
    // validate() takes the text by reference and may alter it, so the result can differ from the
    // typing even without fixup().
    QValidator::State state = validator->validate(text, pos);
    // Only an incomplete text is worth a fix-up; an invalid one keeps its state. The second
    // validate() is needed because fixup() does not promise an acceptable result.
    if (state == QValidator::Intermediate) {
        validator->fixup(text);
        state = validator->validate(text, pos);
    }
    *acceptable = state == QValidator::Acceptable;
    // A rejected text goes back exactly as typed, so a failed fix-up never replaces the user's
    // input.
    return *acceptable ? text : typed;
}

void VossikConfigTab::ShowSettled(QLineEdit *edit, const QString &text)
{
    // setText() moves the cursor to the end, which would disturb typing in the middle of the text.
    // The old position is limited to the new length: 12 becomes 11 in a text of 11 characters.
    const int cursor = edit->cursorPosition();
    edit->setText(text);
    edit->setCursorPosition(qMin(cursor, text.size()));
}

void VossikConfigTab::UpdateTab()
{
    const bool threshold = ui->checkBoxEnableSogThresh->isChecked();
    ui->checkBoxEnableSogThresh->setEnabled(ready);
    ui->labelMsg18LowSpeed->setText(threshold ? tr("Message 18 interval below SOG threshold:")
                                              : tr("Message 18 interval:"));
    ui->spinBoxMsg18High->setEnabled(ready && threshold);
    ui->doubleSpinBoxMsg18LowHighThresh->setEnabled(ready && threshold);

    ui->spinBoxMsg18Low->setEnabled(ready);
    ui->spinBoxOtherMsgsInterval->setEnabled(ready);
    ui->radioButtonMsg25Disabled->setEnabled(ready);
    ui->radioButtonMsg25Broadcast->setEnabled(ready);
    ui->radioButtonMsg25Addressed->setEnabled(ready);
    ui->lineEditMsg14Text->setEnabled(ready);

    // Broadcast opens the text and the two numbers but not the destination, addressed opens all
    // four, disabled closes them. Another mode value would leave the four as they were.
    switch (msg25Mode) {
    case 2:
    case 1:
    case 0: {
        const bool used = ready && msg25Mode != 0;
        ui->lineEditMsg25DestMMSI->setEnabled(used && msg25Mode == 2);
        ui->lineEditMsg25Text->setEnabled(used);
        ui->spinBoxMsg25FI->setEnabled(used);
        ui->spinBoxMsg25DAC->setEnabled(used);
        break;
    }
    default:
        break;
    }

    // Worked out afresh on each call: 0 without an edit, whatever the texts hold, otherwise 1
    // until a check below raises it to 2. Several checks can fail in one pass, and each then sends
    // its own message.
    editedState = edited ? 1 : 0;
    if (edited) {
        const QColor black(Qt::black);
        if (msg25Text.isEmpty()) {
            if (ui->radioButtonMsg25Disabled->isChecked()) {
                // The member is filled before the field. Should setText() lead back here through
                // OnMsg25TextChanged(), the nested call finds a text and does not fill it again.
                msg25Text = QString::fromLatin1(kDisabledMsg25Text);
                msg25TextInvalid = false;
                ui->lineEditMsg25Text->setText(msg25Text);
            } else {
                emit SetStatusMessage(tr("Message 25 text cannot be blank"), black);
                editedState = 2;
            }
        }
        if (msg14Text.isEmpty()) {
            emit SetStatusMessage(tr("Message 14 text cannot be blank"), black);
            editedState = 2;
        }
        // What the user typed and the field's validator does not accept is
        // never written.
        if (msg25TextInvalid) {
            emit SetStatusMessage(tr("Message 25 text is not valid"), black);
            editedState = 2;
        }
        if (msg14TextInvalid) {
            emit SetStatusMessage(tr("Message 14 text is not valid"), black);
            editedState = 2;
        }
        // A bad destination matters only when addressed, as FetchDestMmsi() returns nothing in the
        // other modes.
        if (msg25Mode == 2 && destinationInvalid) {
            emit SetStatusMessage(tr("Destination MMSI is not valid"), black);
            editedState = 2;
        }
    }
    // Emitted last, when editedState is final, and on every call, so that a return to 0 is
    // reported too.
    emit SetEditedState();
}
