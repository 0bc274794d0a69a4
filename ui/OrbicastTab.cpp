/*
 * Keeps two on/off switches in step with the engine, each shown as a pair of radio buttons. A
 * value the engine reports sets a bool and its buttons. A user's click sets the same bool, marks
 * the tab edited and emits SetEditedState(), and the getters give the bools back as text. The
 * buttons are enabled only while ready is set. Opening, closing and each readiness notice clear
 * the edited mark.
 */
#include "OrbicastTab.h"

#include "EngineConnections.h"

#include "ui_OrbicastTab.h"

#include "AisController.h"

namespace {

QString switchText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

OrbicastTab::OrbicastTab(QWidget *parent) : QWidget(parent), ui(new Ui::OrbicastTab)
{
    ui->setupUi(this);
    UpdateTab();
}

// Defaulted here because unique_ptr needs the complete Ui::OrbicastTab to delete it, and the
// header only declares that type.
OrbicastTab::~OrbicastTab() = default;

void OrbicastTab::TabSelected()
{
    selected = true;
}

void OrbicastTab::TabDeselected()
{
    selected = false;
}

bool OrbicastTab::IsSelected() const
{
    return selected;
}

void OrbicastTab::UpdateTab()
{
    for (QWidget *widget : std::initializer_list<QWidget *>{
             ui->groupBox_Enable_Orbicast, ui->radioButton_Enable_Orbicast_1, ui->radioButton_Disable_Orbicast_1,
             ui->groupBox_Enable_Orbicast_VDO, ui->radioButton_Enable_Orbicast_VDO_1,
             ui->radioButton_Disable_Orbicast_VDO_1})
        widget->setEnabled(ready);
}

// Every reset is announced, so the window never goes on reading an edit
// that is gone.
void OrbicastTab::ResetEditedState()
{
    m_edited_state = 0;
    emit SetEditedState();
}

void OrbicastTab::OnAisOpened(AisController *aisController)
{
    // Must come before the list is overwritten below, which would lose the handles of the earlier
    // connections.
    DisconnectAll(engineConnections);
    engine = aisController;
    if (engine) {
        engineConnections = {
            connect(engine, &AisController::orbicastEnabledReceived, this,
                    &OrbicastTab::StateOnOrbicastEnabledReceived),
            connect(engine, &AisController::orbicastEnabledVDOReceived, this,
                    &OrbicastTab::StateOnOrbicastVDOEnabledReceived),
        };
    }
    ready = false;
    UpdateTab();
    ResetEditedState();
}

void OrbicastTab::OnAisClosed(AisController *aisController)
{
    Q_UNUSED(aisController);
    DisconnectAll(engineConnections);
    engine = nullptr;
    ready = false;
    UpdateTab();
    ResetEditedState();
}

void OrbicastTab::OnIsReadyChange(bool isReady)
{
    ready = isReady;
    UpdateTab();
    ResetEditedState();
}

void OrbicastTab::StateOnOrbicastEnabledReceived(QString enabled)
{
    // setChecked() emits toggled() before it returns; the flag makes the toggled slots ignore it,
    // so a reported value does not count as a user's edit.
    updating = true;
    // Only the exact text "1" means on; "0", an empty string or "01" all select Disable.
    orbicastEnabled = enabled == QLatin1String("1");
    (orbicastEnabled ? ui->radioButton_Enable_Orbicast_1 : ui->radioButton_Disable_Orbicast_1)->setChecked(true);
    updating = false;
}

void OrbicastTab::StateOnOrbicastVDOEnabledReceived(QString enabled)
{
    updating = true;
    orbicastVdoEnabled = enabled == QLatin1String("1");
    (orbicastVdoEnabled ? ui->radioButton_Enable_Orbicast_VDO_1 : ui->radioButton_Disable_Orbicast_VDO_1)
        ->setChecked(true);
    updating = false;
}

QString OrbicastTab::getOrbicastEnabled()
{
    return switchText(orbicastEnabled);
}

QString OrbicastTab::getOrbicastVdoEnabled()
{
    return switchText(orbicastVdoEnabled);
}

// Choosing Disable also arrives here, with value false, as the Enable button loses its check.
void OrbicastTab::on_radioButton_Enable_Orbicast_1_toggled(bool value)
{
    if (updating)
        return;
    orbicastEnabled = value;
    m_edited_state = 1;
    emit SetEditedState();
}

void OrbicastTab::on_radioButton_Enable_Orbicast_VDO_1_toggled(bool value)
{
    if (updating)
        return;
    orbicastVdoEnabled = value;
    m_edited_state = 1;
    emit SetEditedState();
}
