#pragma once

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QWidget>

#include <memory>

#include "AisController.h"

class QTimer;

namespace Ui {
class AntiTamperTab;
}

// The anti-tamper lock of a Tarvel unit: shows the lock state (polled every
// second while the tab is on show), sets or clears the password, and
// unlocks a locked unit by answering its challenge with a response computed
// from the password, which itself never goes to the unit. When the unit
// becomes unlocked the tab asks for the configuration to be read again;
// when it stops being unlocked, for the other tabs to be disabled.
class AntiTamperTab : public QWidget
{
    Q_OBJECT

public:
    explicit AntiTamperTab(QWidget *parent = nullptr);
    ~AntiTamperTab() override;

    void TabSelected();
    void TabDeselected();
    bool IsSelected() const;
    void UpdateTab();
    void updatePasswordSection();
    static QString AntiTamperStateToDisplayString(QString state);
    // Answers the challenge `challenge` with the response for the unlock
    // password.
    void tamperModeEncryption(unsigned int challenge);

    // Always 0: nothing here is written with the configuration.
    int editedState = 0;

signals:
    void SetEditedState();
    void RestartDataCollection();
    void DisableTabs();

public slots:
    void OnAisOpened(AisController *aisController);
    void OnAisClosed(AisController *aisController);
    void OnIsReadyChange(bool ready);
    void OnLockStateTimeout();
    void on_lineEdit_unlockPassword_textChanged(QString text);
    void on_pushButton_Unlock_clicked();
    void on_lineEdit_unlockPassword_returnPressed();
    void on_lineEdit_setPassword_textChanged(QString text);
    void on_lineEdit_setPassword_2_textChanged(QString text);
    void on_pushButton_setPassword_clicked();
    void On_unlock1_response(QString response);
    void On_unlock2_response(QString response);
    void OnAISDeviceType(int type, int tarvelSubType, QString state);
    void OnUpdateAntiTamperState(QString state);

private:
    void ShowLockState();
    // The unit's answer to the password setting, told apart from other
    // requests by its number.
    void OnRequestAnswered(AisController::ResultType type, int key, quint64 request);
    void OnRequestRefused(AisController::ResultType type, int key, quint64 request);
    void ShowPasswordOutcome(AisController::ResultType type, quint64 request, const QString &outcome);

    std::unique_ptr<Ui::AntiTamperTab> ui;
    AisController *engine = nullptr;
    QList<QMetaObject::Connection> engineConnections;
    bool ready = false;
    bool selected = false;
    QString lockState;
    QString unlockPassword;
    QString newPassword;
    // The password setting awaiting the unit's answer; 0 when none.
    quint64 setPasswordRequest = 0;
    QTimer *lockStateTimer = nullptr;
};
