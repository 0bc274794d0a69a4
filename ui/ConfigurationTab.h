#pragma once

#include <QColor>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QWidget>

#include <memory>

#include "AisController.h"
#include "ConfigurationTabRules.h"
#include "tSsdData.h"

namespace Ui {
class ConfigurationTab;
}

class MMSIValidator;
class QComboBox;

// The first tab of the window: the unit's static data (ship's name, call
// sign, MMSI, vessel type, antenna position) and the settings of the
// connected unit's family. It holds the values being edited, which the
// state machine reads when it writes them; it takes the unit's answers while
// the state machine reads the configuration, decides whether the edits can
// be written, starts the read once the unit is identified, and asks for
// confirmation before a write.
//
// A value the unit reported is kept as reported, even where its control can
// only show it clamped, and is written back so unless the user changes that
// control: filling a control from an answer never counts as an edit.
class ConfigurationTab : public QWidget
{
    Q_OBJECT

public:
    explicit ConfigurationTab(QWidget *parent = nullptr);
    ~ConfigurationTab() override;

    // Whether "Deep Sleep on Disconnect" is ticked; read when disconnecting.
    bool DeepSleepOnDisconnect() const;

    // 0 unchanged, 1 changed and valid, 2 invalid; read after SetEditedState().
    int editedState = 0;

    // The values the state machine writes.
    QString vesselName;
    QString callSign;
    QString mmsi;
    bool mmsiEdited = false;
    int vesselType = -1;
    int dimensionA = 0;
    int dimensionB = 0;
    int dimensionC = 0;
    int dimensionD = 0;
    int sbasMode = 0;
    int nmea1Baud = 38400;
    int nmea2Baud = 4800;
    quint32 gpsFilter = 0;
    int gnssMode = 0;
    bool message27Enabled = false;
    int rs232Baud = 38400;
    int nmeaBaud = 38400;
    int nmeaInputBaud = 4800;
    bool hasNmeaInput = false;
    int srmSwitch = 0;
    int blueLed = 0;
    double frequencyA = 161.975;
    double frequencyB = 162.025;

signals:
    void StartGet();
    void StartSet();
    void SetEditedState();
    void SetStatusMessage(QString message, QColor colour);
    void GnssModeUpdate(int mode);

public slots:
    void OnAisOpened(AisController *aisController);
    void OnAisClosed(AisController *aisController);
    void OnIsReadyChange(bool ready);
    // A write that did not take: the tab is usable again, its edits kept to
    // be written again.
    void OnWriteFailed();
    void OnSave();

    // Answers of the unit.
    void OnAISDeviceType(int aisType, int tarvelSubType, QString lock_state);
    void OnVariant(QString variant);
    void OnVersion(QString version);
    void OnStaticData(tSsdData static_data);
    void OnMMSI(QString mmsi);
    void OnVesselType(int vesselType);
    void OnSBASMode(int mode);
    void OnNmea1Baud(int baud);
    void OnNm1RX4800(int enabled);
    void OnNmea2Baud(int baud);
    void OnGnssType(AisController::GNSSType type);
    void OnGnssMode(int mode);
    void OnGPSFilter(uint filter);
    void OnMmsiRangeMin(uint mmsiMin);
    void OnMmsiRangeMax(uint mmsiMax);
    void OnBaudRates(int rs232Baud, int nmeaBaud, int nmeaInputBaud);
    void OnSRMSwitchBlueLEDFunction(int srmSwitch, int blueLED);
    void OnFrequencyA(double frequency);
    void OnFrequencyB(double frequency);
    void OnMessage27Enabled(int value);

    // Edits by the user (wired in the form).
    void OnVesselNameEdited(QString text);
    void OnCallSignEdited(QString text);
    void OnMMSIEdited(QString text);
    void OnMMSIInfo();
    void OnVesselTypeChanged(int index);
    void OnNmea1BaudRateChanged(int index);
    void OnNmea2BaudRateChanged(int index);
    void OnNmeaBaudRateChanged(int index);
    void OnNmeaInputBaudRateChanged(int index);
    void OnRS232BaudRateChanged(int index);
    void OnGnssModeChanged(int index);
    void OnGPSCheckedChanged(int value);
    void OnSBASEnableCheckedChanged(int value);
    void OnDimensionAChanged(int value);
    void OnDimensionBChanged(int value);
    void OnDimensionCChanged(int value);
    void OnDimensionDChanged(int value);
    void OnRadioButtonSwitchClicked(bool checked);
    void OnRadioButtonLEDClicked(bool checked);
    void OnRadioButtonLongRangeMessage27Clicked(bool value);
    void OnFrequencyAChanged(double value);
    void OnFrequencyBChanged(double value);

private:
    void UpdateTab();
    void UpdateMmsiRange(bool daughterRange);
    void showBaudChangeNotice();
    void FillGnssModes(int featureBits);
    void ShowFamily(ConfigurationTabRules::Family family);
    // Marks an edit by the user; false while the form is being filled or the
    // tab is not ready, when nothing more is to happen.
    bool UserEdited();
    // Runs `fill` with the form's change handlers silenced, so that filling
    // controls from the unit's answers edits nothing.
    template <typename Fill>
    void Filling(Fill fill);
    void ShowValues();
    void ShowGpsFilter();
    void SelectData(QComboBox *combo, int code);
    void SetMmsiValidator(MMSIValidator *validator);
    bool MmsiAcceptable() const;
    void ConnectEngine();
    void DisconnectEngine();

    std::unique_ptr<Ui::ConfigurationTab> ui;
    AisController *engine = nullptr;
    QList<QMetaObject::Connection> engineConnections;
    MMSIValidator *mmsiValidator = nullptr;

    bool ready = false;
    bool edited = false;
    bool filling = false;
    int deviceKind = 0;
    int tarvelSubType = 0;
    bool gnssType4 = false;
    bool tarvelIIGnss = false;
    int nmea1Rx4800 = 0;
    bool mmsiLocked = false;
    quint32 mmsiRangeMin = 0;
    quint32 mmsiRangeMax = 0;
    bool mmsiRangeMinKnown = false;
    bool mmsiRangeMaxKnown = false;
    bool gnssModesFilled = false;
};
