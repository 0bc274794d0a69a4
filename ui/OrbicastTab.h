#pragma once

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QWidget>

#include <memory>

class AisController;

namespace Ui {
class OrbicastTab;
}

// The two Orbicast switches of a unit that offers the feature: the feature
// itself and its VDO variant. The state machine reads them from the unit
// into this tab and, when it writes, takes them back through the getters.
class OrbicastTab : public QWidget
{
    Q_OBJECT

public:
    explicit OrbicastTab(QWidget *parent = nullptr);
    ~OrbicastTab() override;

    // 0 unchanged, 1 changed by the user; read after SetEditedState().
    int m_edited_state = 0;

    void TabSelected();
    void TabDeselected();
    bool IsSelected() const;
    void UpdateTab();

signals:
    void SetEditedState();

public slots:
    void OnAisOpened(AisController *aisController);
    void OnAisClosed(AisController *aisController);
    void OnIsReadyChange(bool ready);
    void StateOnOrbicastEnabledReceived(QString enabled);
    void StateOnOrbicastVDOEnabledReceived(QString enabled);
    // "1" when the switch is on, else "0".
    QString getOrbicastEnabled();
    QString getOrbicastVdoEnabled();

    void on_radioButton_Enable_Orbicast_1_toggled(bool value);
    void on_radioButton_Enable_Orbicast_VDO_1_toggled(bool value);

private:
    void ResetEditedState();

    std::unique_ptr<Ui::OrbicastTab> ui;
    AisController *engine = nullptr;
    QList<QMetaObject::Connection> engineConnections;
    bool ready = false;
    bool selected = false;
    bool updating = false;
    bool orbicastEnabled = false;
    bool orbicastVdoEnabled = false;
};
