#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

#include "AisController.h"

class AlarmData;
class GpsData;
class QLabel;
class QLed;
class QTableWidgetItem;
class QTimer;
class VesselData;

namespace Ui {
class DiagnosticsTab;
}

// The health of the connected unit: its front-panel LEDs, a checklist of
// what a working installation shows, radio statistics, versions and serial
// numbers, VSWR and supply voltage, alarms and text messages, with buttons
// for the unit's silent mode and for clearing the statistics.
//
// Two timers poll the unit, but only while a unit is connected and this is
// the tab on show: the LEDs four times a second, and twice a second the
// statistics and one more item (vendor, bootloader version, PCA and product
// serial numbers until each is answered, then VSWR, supply check and supply
// voltage in turn). Vossik units are never asked for their LEDs.
class DiagnosticsTab : public QWidget
{
    Q_OBJECT

public:
    static constexpr int PollIntervalMs = 500;
    static constexpr int LedIntervalMs = 250;
    // The text-message table keeps the newest rows up to this many.
    static constexpr int MaxMessageRows = 2000;

    explicit DiagnosticsTab(QWidget *parent = nullptr);
    ~DiagnosticsTab() override;

    void TabSelected();
    void TabDeselected();
    bool IsSelected() const { return m_selected; }
    void UpdateTab();
    void SetLed(AisController::LEDBits bit, bool on);
    void SetVossikLed(AisController::VossikLED code);
    void SetSilentModeChecked(bool checked);
    // Shortened by tests; the defaults are PollIntervalMs and LedIntervalMs.
    void SetTimerIntervals(int pollMs, int ledMs);

public slots:
    void OnAisOpened(AisController *aisController);
    void OnAisClosed(AisController *aisController);
    void OnReset();
    void OnSilent();
    void OnAISDeviceType(int aisType, int tarvelSubType, QString lock_state);
    void OnMMSI(QString mmsi);
    void OnVesselDataReceived(VesselData *vesselData);
    void OnGpsDataReceived(GpsData *gpsData);
    void OnLEDs(uint ledBits);
    void OnVSWR(double ratio);
    void OnVoltsOk(bool isOk);
    void OnVin(int millivolts);
    void OnVersion(QString version);
    void OnBootloaderVersion(QString version);
    void OnPCASerialNumber(QString sn);
    void OnProductSerialNumber(QString sn);
    void OnVendorID(QString vendor);
    void OnTextMessageReceived(QString message);
    void OnAlarmReceived(AlarmData *alarmData);
    void OnNetworkAppVerReceived(QString version);
    void OnNetworkBootVerReceived(QString version);
    void OnNetworkSerialNumberReceived(QString number);
    void OnWirelessVerReceived(QString version);
    void OnTimeout();
    void OnLedTimeout();

private:
    void ConnectEngine(AisController *engine, bool attach);
    void CommonLayout(bool lastStep);
    void SetMessagesRow(int row, QString time, QString message);
    void SetAlarmsRow(int row, int number, QString time, QString acknowledged, QString description);
    QTableWidgetItem *CreateMessagesTableItem(QString text, QFlags<Qt::AlignmentFlag> alignment, int row, int column);
    QTableWidgetItem *CreateAlarmsTableItem(QString text, QFlags<Qt::AlignmentFlag> alignment, int row, int column);
    void DropOldestMessage();

    std::unique_ptr<Ui::DiagnosticsTab> ui;
    QPointer<AisController> m_engine;
    int m_deviceKind = AisController::Unknown;
    bool m_selected = false;
    QString m_version;
    QLed *m_redLed = nullptr;
    QLed *m_yellowLed = nullptr;
    QLed *m_greenLed = nullptr;
    QLed *m_blueLed = nullptr;
    QLed *m_vossikOkLed = nullptr;
    QLed *m_vossikErrorLed = nullptr;
    QLed *m_vossikChargingLed = nullptr;
    QLed *m_vossikChargeCompleteLed = nullptr;
    QLed *m_vossikChargeErrorLed = nullptr;
    bool m_mmsiValid = false;
    bool m_received = false;
    bool m_transmitted = false;
    bool m_antennaAlarm = false;
    QTimer *m_pollTimer = nullptr;
    QTimer *m_ledTimer = nullptr;
    int m_pollStep = 2;
    // Counts text messages, so the oldest row is known however the table is sorted.
    quint64 m_messageSerial = 0;
};
