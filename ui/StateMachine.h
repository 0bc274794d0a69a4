#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "AisController.h"
#include "tSsdData.h"

class AntiTamperTab;
class CollectVdrLauncherTab;
class ConfigurationTab;
class OrbicastTab;
class QMessageBox;
class QTimer;
class VdrTabMorvent;
class VossikConfigTab;
class WiFiTab;
class WiFiTabMorvent;
template <typename T>
class QFutureWatcher;

// Reads a unit's whole configuration into the views ("get") and writes the
// views' values back to it ("set"), one request at a time. Each request is a
// numbered step; its answer, a signal of the engine, ends the step and the
// machine moves on to the next step that is valid for the connected unit.
//
// The machine acts only on what concerns its own request: the engine names
// the request behind every answer, expiry and failure (RequestAnswered,
// RequestTimedOut, RequestFailed), and the machine remembers the requests it
// queued itself, so the polls of other views, their answers and their
// time-outs never move it. A step is asked again at most MaxRetries times;
// then the run ends with "Error - " and the reason. Its waits (after a write,
// after the wireless module is switched on or reset, before a Vossik unit is
// reset) run on timers, so the window keeps answering; no slot of the machine
// acts while one runs.
class StateMachine : public QObject
{
    Q_OBJECT

public:
    // The steps carry numbers only; these are the marks among them.
    enum State : int {
        Idle = 0,        // no run since the engine was attached
        GetStart = 1,    // never stored
        GetEnd = 43,     // turned at once into Done
        Done = 44,       // idle after a completed run
        SetStart = 45,   // never stored
        SetEnd = 92,     // turned at once into Done
        Failed = 93      // idle after an error
    };
    Q_ENUM(State)

    // How often a step is asked again after its request went unanswered
    // before the run gives up with an error.
    static constexpr int MaxRetries = 3;
    // How often a fetch of the network file is started again after a
    // transfer that came short.
    static constexpr int MaxFileFetchRetries = 5;

    // The lengths of the machine's waits, in milliseconds. The defaults are
    // the unit's; tests shorten them.
    struct Waits {
        int afterWriteMs = 1000;              // before the read-back of a write
        int afterStationWriteMs = 5000;       // ... that sets the wireless module's station mode
        int afterAccessPointWriteMs = 8000;   // ... that sets its access-point mode
        int afterModuleSwitchOnMs = 7000;     // the wireless module switched on from off
        int afterModuleResetMs = 7000;        // the wireless module's reset acknowledged
        int beforeResetMs = 1000;             // a Vossik unit's reset after its write
        // An answer that ended no step (matched, but carrying nothing the
        // step waits for) is given up after this, like an unanswered request.
        int answerGiveUpMs = AisController::RequestTimeoutSeconds * 1000;
        // A Vossik unit's restart report after the reset request.
        int restartGiveUpMs = (AisController::LongRequestTimeoutSeconds + 1) * 1000;
    };

    StateMachine(ConfigurationTab* configurationTab, VossikConfigTab* vossikTab, WiFiTab* wifiTab,
                 WiFiTabMorvent* wifiTabMorvent, VdrTabMorvent* vdrTabMorvent, AntiTamperTab* antiTamperTab,
                 CollectVdrLauncherTab* collectVdrLauncherTab, OrbicastTab* orbicastTab, QObject* parent);
    ~StateMachine() override;

    void SetWaits(const Waits& waits);
    Waits GetWaits() const { return m_waits; }
    // The current step, and whether one of the machine's waits runs.
    int GetState() const { return state; }
    bool IsWaiting() const { return m_wait != NoWait; }
    // A write runs, its end held for late answers included.
    bool IsWriting() const { return m_runIsWrite && !IsIdle(state); }
    // The busy box of a write with a pending network-file write; null when none is shown.
    QMessageBox* BusyBox() const;

    // The wait of the Vossik reset task on the toolkit's thread pool: it only
    // waits, and touches nothing of the machine or the engine.
    static void ResetOnThread(unsigned long delayMs);

public slots:
    void OnStartGet();
    void OnStartSet();
    void StateOnAisOpened(AisController* aisController);
    void StateOnAisClosed(AisController* aisController);
    void closeMsgBoxOnExit();

    // The end of a network-file transfer, handed over by the main window.
    void stateOnMorventFileTransferCompleteGet(bool retry);
    void stateOnMorventFileTransferCompleteSet(bool retry);

    // The engine's answers.
    void StateOnVariant(QString dummy);
    void StateOnStaticData(tSsdData static_data);
    void StateOnMMSI(QString dummy);
    void StateOnVesselType(int dummy);
    void StateOnSBASMode(int dummy);
    void StateOnNmea1Baud(int dummy);
    void StateOnNmea2Baud(int dummy);
    void StateOnNm1RX4800(int dummy);
    void StateOnGPSFilter(uint dummy);
    void StateOnMmsiRangeMin(uint dummy);
    void StateOnMmsiRangeMax(uint dummy);
    void StateOnGnssType(AisController::GNSSType dummy);
    void StateOnGnssMode(int dummy);
    void StateOnMsg27Enabled(int dummy);
    void StateOnBaudRates(int rs232Baud, int nmeaBaud, int nmeaInputBaud);
    void StateOnSRMSwitchBlueLEDFunction(int srmSwitch, int blueLED);
    void StateOnDestinationMMSI(QString dummy);
    void StateOnFrequencyA(double dummy);
    void StateOnFrequencyB(double dummy);
    void StateOnMsg18LowRate(int dummy);
    void StateOnMsg18SOGThreshold(double dummy);
    void StateOnMsg18HighRate(int dummy);
    void StateOnMsg24Rate(int dummy);
    void StateOnMsg25Text(QString dummy);
    void StateOnMsg14Text(QString dummy);
    void StateOnMsg25Check(int dummy);
    void StateOnMsg25DAC(int dummy);
    void StateOnMsg25FI(int dummy);
    void StateOnWiFiReceived_connect();
    void StateOnWiFiNotAccessible();
    void StateOnWiFiReceived_get_w(QString SSID_data, QString Chan_data, QString Join_data, QString W_pass);
    void StateOnWiFiReceived_get_i(QString DHCP_data, QString IP_data, QString NM_data, QString GW_data,
                                   QString Proto_data);
    void StateOnWiFiReceived_get_a(QString A_SSID, QString A_Pass);
    void StateOnWiFiReceived_get_scan(QStringList scan);
    void StateOnWiFiReceived_exit();
    void StateOnVdrReceived_start(QString date);
    void StateOnVdrReceived_end(QString date);
    void StateOnOrbicastEnabledReceived(QString enabled);
    void StateOnOrbicastVDOEnabledReceived(QString enabled);
    void stateOnMorventWirelessPowerReceived(bool state);
    void stateOnMorventWirelessPowerOffSet(bool state);
    void stateOnMorventWirelessResetAckReceived();
    void StateResetComplete();
    void StateOnAck(QString dummy);
    void StateOnTimeout();
    void StateWiFiSetTimeout();
    void StateOnError(QString dummy);
    void StateOnUnexpectedResult(QString dummy);
    void StateOnAISDeviceType(int aisType, int tarvelSubState, QString lock_state);
    void StateOnNoUnitAnswered();

signals:
    void IsReadyChange(bool isReady);
    void IsReadyChangeWiFi(bool isReady);
    void SetStatusMessage(QString message, QColor colour);
    void SaveCompleted();
    // A write was refused (one is already running or waiting) or ended
    // without its end report (an error): the window leaves its busy state.
    void SaveFailed();
    void setRecoveryMode(bool set);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum Wait { NoWait, AfterWrite, AfterModuleSwitchOn, AfterModuleReset, BeforeReset };

    void StartState(int start);
    int GetNextState(int from) const;
    bool IsValidState(int step) const;
    void RunState(int step, bool again = false);
    void IssueRequest(int step);
    void EndState(int step);
    void FinishRun();
    // `lineOpen`: false once the link has gone, when nothing more is sent.
    void FailRun(const QString& reason, bool lineOpen = true);
    void HandleStepTimeout();
    bool RetryAllowed();
    bool TakeOwnAnswer();
    bool HasCurrentRequests() const;
    int TakeOwnRequest(quint64 request);
    bool EndHeldWrite();
    void LeaveModuleCommandMode();
    void ShowDetectionStatus(const QString& message);
    void ArmAnswerGiveUp();
    void StartWait(Wait wait, int milliseconds);
    void OnWaitOver();
    void CancelWaits();
    void OnResetDelayOver();
    void CloseBusyBox();
    void ShowBusyBox();
    void ClearNetworkFileEdits();
    void Status(const QString& message, const QColor& colour = QColor(Qt::black));

    void OnRequestQueued(AisController::ResultType type, int key, quint64 request);
    void OnRequestAnswered(AisController::ResultType type, int key, quint64 request);
    void OnRequestTimedOut(AisController::ResultType type, int key, quint64 request);
    void OnRequestFailed(AisController::ResultType type, int key, quint64 request);

    static bool IsReadStep(int step) { return (step >= 2 && step <= 5) || (step >= 7 && step <= 42); }
    static bool IsWriteStep(int step) { return step >= 46 && step <= 91 && step != 68; }
    static bool IsIdle(int step) { return step == Idle || step == Done || step == Failed; }
    static bool IsModuleStep(int step) { return (step >= 30 && step <= 36) || (step >= 46 && step <= 62); }

    int state = Idle;
    AisController* engine = nullptr;
    ConfigurationTab* configurationTab;
    VossikConfigTab* vossikConfigTab;
    WiFiTab* wifiTab;
    WiFiTabMorvent* wifiTabMorvent;
    VdrTabMorvent* vdrTabMorvent;
    AntiTamperTab* antiTamperTab;
    CollectVdrLauncherTab* collectVdrLauncherTab;
    OrbicastTab* orbicastTab;
    int wifiSetTimeouts = 0;
    bool wifiNotAccessed = false;
    // The read could not fetch the unit's network file.
    bool m_networkFileNotRead = false;
    int wifiConnectTimeouts = 0;
    QPointer<QMessageBox> wifiBusyBox;
    bool rereadAfterSave = false;

    Waits m_waits;
    QList<QMetaObject::Connection> m_connections;
    // The run: a write or a read, and the step run that the current step's
    // requests belong to (a new one for every step, the same for its retries).
    bool m_runIsWrite = false;
    quint64 m_stepRun = 0;
    int m_lastRunStep = -1;
    int m_retries = 0;
    int m_fileFetchRetries = 0;
    // The requests the machine queued itself, by number, with their step run.
    QHash<quint64, quint64> m_ownRequests;
    // Set between an own request's match and the answer signal that follows.
    bool m_ownAnswer = false;
    AisController::ResultType m_ownAnswerType = AisController::ResultShellCommand;
    int m_ownAnswerKey = 0;
    bool m_ownTimeout = false;
    bool m_ownFailure = false;
    // The current step's request answered last: the module's refusal
    // follows the echo that answered its command.
    quint64 m_lastOwnAnswered = 0;
    // While the machine makes its request: an Error() now refuses it.
    bool m_issuing = false;
    QString m_issueError;
    bool m_issueFailed = false;
    // The network module holds values read from this unit's module in this connection.
    bool m_moduleValuesRead = false;
    bool m_resetRequested = false;
    // The write's last step has ended, and the write waits for the answers
    // or expiries of its requests still pending; then it ends after this step.
    bool m_endHeld = false;
    int m_heldStep = 0;
    // A status about the search for the unit is on show.
    bool m_detectionStatusShown = false;
    Wait m_wait = NoWait;
    QTimer* m_waitTimer = nullptr;
    QTimer* m_answerGiveUp = nullptr;
    QFutureWatcher<void>* m_resetWatcher = nullptr;
    QPointer<QObject> m_watchedWindow;
};
