#include "AntiTamperTab.h"

#include "EngineConnections.h"

#include "ui_AntiTamperTab.h"

#include <QRegExp>
#include <QRegExpValidator>
#include <QTimer>

#include "AisController.h"
#include "AntiTamperResponse.h"

namespace {
constexpr int kLockStatePollMs = 1000;

// Compared with the reported state exactly, case included. The texts on show are separate tr()
// literals, so a translation never affects these comparisons.
const char kUnlocked[] = "UNLOCKED";
const char kUnmounted[] = "UNMOUNTED";
const char kLocked[] = "LOCKED";
}  // namespace

AntiTamperTab::AntiTamperTab(QWidget *parent)
    : QWidget(parent), ui(new Ui::AntiTamperTab)
{
    ui->setupUi(this);
    ui->label_password_fail->clear();
    ui->label_set_password_status->clear();

    // The characters the unit takes in a password, at most 32 of them; a
    // shorter text passes as intermediate input, so any equal pair of
    // 0 to 32 of them can be set (an empty pair clears the password).
    auto *validator = new QRegExpValidator(
        QRegExp(QStringLiteral("[A-Za-z0-9*$!^~]{32,32}"), Qt::CaseSensitive), this);
    ui->lineEdit_setPassword->setValidator(validator);
    ui->lineEdit_setPassword_2->setValidator(validator);
    ui->lineEdit_setPassword->setEchoMode(QLineEdit::Password);
    ui->lineEdit_setPassword_2->setEchoMode(QLineEdit::Password);

    lockStateTimer = new QTimer(this);
    lockStateTimer->setInterval(kLockStatePollMs);
    connect(lockStateTimer, &QTimer::timeout, this, &AntiTamperTab::OnLockStateTimeout);
    lockStateTimer->start();
}

AntiTamperTab::~AntiTamperTab()
{
    // The timer is also a child of this widget. Deleting it here takes it off the child list, so
    // QWidget's destructor does not delete it again.
    lockStateTimer->stop();
    delete lockStateTimer;
}

void AntiTamperTab::TabSelected()
{
    // Only the flag changes here, so the first request follows at the next tick, up to one second
    // later.
    selected = true;
}

void AntiTamperTab::TabDeselected()
{
    selected = false;
}

bool AntiTamperTab::IsSelected() const
{
    return selected;
}

// An empty state reads as unlocked, and an unknown one gives an empty string, which blanks the
// label.
QString AntiTamperTab::AntiTamperStateToDisplayString(QString state)
{
    if (state.isEmpty() || state == QLatin1String(kUnlocked))
        return tr("UNLOCKED");
    if (state == QLatin1String(kUnmounted))
        return tr("UNMOUNTED");
    if (state == QLatin1String(kLocked))
        return tr("LOCKED");
    return QString();
}

void AntiTamperTab::UpdateTab()
{
    ui->groupBox_unlock->setEnabled(ready);
    ui->lineEdit_unlockPassword->setEnabled(ready);
    ui->label_current_state->setEnabled(ready);
    ui->label_password_fail->setEnabled(ready);
    updatePasswordSection();
    emit SetEditedState();
}

void AntiTamperTab::updatePasswordSection()
{
    // Only LOCKED closes the section: a ready unit that is UNMOUNTED, or whose state is still
    // empty, may have its password set.
    const bool enable = ready && lockState != QLatin1String(kLocked);
    ui->groupBox_set_password->setEnabled(enable);
    ui->lineEdit_setPassword->setEnabled(enable);
    ui->lineEdit_setPassword_2->setEnabled(enable);
}

void AntiTamperTab::ShowLockState()
{
    ui->label_current_state->setText(AntiTamperStateToDisplayString(lockState));
}

// ---- link and readiness ----------------------------------------------------

void AntiTamperTab::OnAisOpened(AisController *aisController)
{
    DisconnectAll(engineConnections);
    engine = aisController;
    if (engine) {
        engineConnections
            << connect(engine, &AisController::AISDeviceType, this, &AntiTamperTab::OnAISDeviceType)
            << connect(engine, &AisController::AntiTamperState, this, &AntiTamperTab::OnUpdateAntiTamperState)
            << connect(engine, &AisController::unlock1Response, this, &AntiTamperTab::On_unlock1_response)
            << connect(engine, &AisController::unlock2Response, this, &AntiTamperTab::On_unlock2_response)
            << connect(engine, &AisController::RequestAnswered, this, &AntiTamperTab::OnRequestAnswered)
            << connect(engine, &AisController::RequestFailed, this, &AntiTamperTab::OnRequestRefused)
            << connect(engine, &AisController::RequestTimedOut, this, &AntiTamperTab::OnRequestRefused);
    }
    setPasswordRequest = 0;
    ui->label_set_password_status->clear();
    ready = false;
    UpdateTab();
}

void AntiTamperTab::OnAisClosed(AisController *aisController)
{
    Q_UNUSED(aisController);
    DisconnectAll(engineConnections);
    engine = nullptr;
    setPasswordRequest = 0;
    ready = false;
    UpdateTab();
}

void AntiTamperTab::OnIsReadyChange(bool isReady)
{
    ready = isReady;
    UpdateTab();
}

// ---- lock state ------------------------------------------------------------

void AntiTamperTab::OnAISDeviceType(int type, int tarvelSubType, QString state)
{
    Q_UNUSED(type);
    Q_UNUSED(tarvelSubType);
    // This stores the state without signalling a change. If UNLOCKED arrives here, a later poll
    // that also says UNLOCKED is no transition and restarts nothing.
    lockState = state;
    ShowLockState();
    updatePasswordSection();
}

void AntiTamperTab::OnUpdateAntiTamperState(QString state)
{
    // The old state is kept because only a crossing of UNLOCKED matters: LOCKED to UNLOCKED
    // restarts the reading, UNLOCKED to UNMOUNTED disables the tabs, LOCKED to UNMOUNTED emits
    // nothing.
    const QString previous = lockState;
    lockState = state;
    ShowLockState();
    updatePasswordSection();
    const QLatin1String unlocked(kUnlocked);
    if (previous != unlocked && lockState == unlocked)
        emit RestartDataCollection();
    else if (previous == unlocked && lockState != unlocked)
        emit DisableTabs();
}

void AntiTamperTab::OnLockStateTimeout()
{
    if (engine && selected)
        engine->GetAntiTamperState(false);
}

// ---- setting or clearing the password --------------------------------------

void AntiTamperTab::on_lineEdit_setPassword_textChanged(QString text)
{
    newPassword = text;
    // A change in the first field disables the button even if both texts now agree; only a change
    // in the second field can enable it.
    ui->pushButton_setPassword->setEnabled(false);
}

void AntiTamperTab::on_lineEdit_setPassword_2_textChanged(QString text)
{
    ui->pushButton_setPassword->setEnabled(text == newPassword);
}

void AntiTamperTab::on_pushButton_setPassword_clicked()
{
    ui->label_set_password_status->clear();
    setPasswordRequest = 0;
    if (engine) {
        // The engine numbers the request as it queues it; a password it
        // refuses to send queues nothing and is reported by the engine.
        quint64 queued = 0;
        const QMetaObject::Connection numbering = connect(
            engine, &AisController::RequestQueued, this,
            [&queued](AisController::ResultType type, int, quint64 request) {
                if (type == AisController::ResultShellCommand)
                    queued = request;
            });
        engine->AntiTamperSetPassword(newPassword);
        disconnect(numbering);
        setPasswordRequest = queued;
        engine->GetAntiTamperState(false);
    }
    ui->lineEdit_setPassword->clear();
    ui->lineEdit_setPassword_2->clear();
    // The two emptied fields are an equal pair, which would leave the button
    // ready to clear the password just set: a second click (or a double
    // click) must wait for the user to type again.
    ui->pushButton_setPassword->setEnabled(false);
}

void AntiTamperTab::OnRequestAnswered(AisController::ResultType type, int, quint64 request)
{
    ShowPasswordOutcome(type, request, tr("Password set"));
}

// Refused, or never confirmed: either way the unit cannot be taken to hold
// the new password.
void AntiTamperTab::OnRequestRefused(AisController::ResultType type, int, quint64 request)
{
    ShowPasswordOutcome(type, request, tr("The AIS did not accept the new password"));
}

void AntiTamperTab::ShowPasswordOutcome(AisController::ResultType type, quint64 request, const QString &outcome)
{
    if (setPasswordRequest == 0 || type != AisController::ResultShellCommand || request != setPasswordRequest)
        return;
    setPasswordRequest = 0;
    ui->label_set_password_status->setText(outcome);
}

// ---- unlocking -------------------------------------------------------------

void AntiTamperTab::on_lineEdit_unlockPassword_textChanged(QString text)
{
    // Kept in a member because the response is computed later, when the challenge arrives, from
    // whatever the field holds by then.
    unlockPassword = text;
    ui->pushButton_Unlock->setEnabled(!unlockPassword.isEmpty());
}

void AntiTamperTab::on_pushButton_Unlock_clicked()
{
    ui->label_password_fail->clear();
    if (engine)
        engine->AntiTamperUnlock1();
}

void AntiTamperTab::on_lineEdit_unlockPassword_returnPressed()
{
    // As the button would: nothing while it is disabled (no password typed,
    // or its group disabled while the tab is not ready).
    if (ui->pushButton_Unlock->isEnabled())
        on_pushButton_Unlock_clicked();
}

void AntiTamperTab::On_unlock1_response(QString response)
{
    tamperModeEncryption(AntiTamperChallenge(response));
}

void AntiTamperTab::tamperModeEncryption(unsigned int challenge)
{
    const quint32 response = AntiTamperResponse(unlockPassword, challenge);
    // The response goes out as unsigned decimal, although the challenge is read as signed:
    // 0xFFFFFFFF is sent as 4294967295.
    if (engine)
        engine->AntiTamperUnlock2(QString::number(response));
}

void AntiTamperTab::On_unlock2_response(QString response)
{
    // Only the exact text 0 reports a failure. The field is emptied either way, so another try
    // needs the password typed again; the lock state itself changes only through the state
    // signals.
    if (response == QLatin1String("0"))
        ui->label_password_fail->setText(tr("Password failed"));
    ui->lineEdit_unlockPassword->clear();
    UpdateTab();
}
