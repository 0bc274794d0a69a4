#pragma once

#include <QColor>
#include <QLineEdit>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "AisController.h"
#include "BaudRate.h"
#include "SerialController.h"
#include "TabRow.h"
#include "cUpdateByFile.h"

class AntiTamperTab;
class CollectVdrLauncherTab;
class ConfigurationTab;
class DiagnosticsTab;
class GpsData;
class GpsStatusTab;
class OrbicastTab;
class OtherVesselsTab;
class QComboBoxDropdown;
class QLabel;
class VossikConfigTab;
class WiFiTab;
class WiFiTabMorvent;
class QPushButton;
class QTimer;
class SerialTab;
class StateMachine;
class VdrTabMorvent;

namespace Ui {
class MainWindow;
}

// The application's one window and its hub. It owns the serial link, the
// engine and the vendor-file updater, creates the views and the
// configuration state machine once and wires them together. It offers the
// port list, Connect, Disconnect and Write Configuration, the File, Options
// and Help menus, the status bar with the unit's UTC time, and the traffic
// log's recording and replay. Its window state decides what is enabled:
//
//   0 no link, 1 connected and nothing edited, 2 connected with valid edits,
//   3 connected with an invalid edit, 4 busy (a write, an update from a
//   vendor file or a transfer that has the port), 5 replaying a traffic log.
//
// It also keeps the tab row fitting the detected unit and lends the port to
// the features that need it to themselves: the voyage-data retrieval (a
// full disconnect and connect) and the two file transfers of Morvent units
// (the engine and the views stay attached meanwhile).
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~MainWindow() override;

    // The window state (0 to 5, see above).
    int CurrentWindowState() const { return m_windowState; }

    void CreateTabs();
    void PopulateSerialPort();
    bool SelectSerialPort(QString portName);
    void UpdateWindow();
    void SetStatusBarReady();
    bool OpenSerialController(bool replay);
    void SaveFile();

signals:
    void SerialOpened(SerialController *serialController);
    void SerialClosed(SerialController *serialController);
    void AisOpened(AisController *aisController);
    void AisClosed(AisController *aisController);
    void DataCollection();
    void enableAntiTamperTab(bool enable);
    void enableNonAtTabs(bool enable);
    void LaunchVdrRetrieval(QString port, BaudRateType baud);
    void launchMorventFileTransfer(QString port, BaudRateType baud);
    void launchMorventVdrLogTransfer(QString port, BaudRateType baud);
    void retryFileTransferGet(bool retry);
    void retryFileTransferSet(bool retry);
    // The status bar's text has changed (its colour with it).
    void StatusShown(QString text, QColor colour);

public slots:
    void OnOpen();
    void OnSave();
    void OnExit();
    void OnUpdateMMSI();
    void OnAISBeep();
    void OnHelp();
    void OnAbout();
    void OnSerialDropdown();
    void OnSerialPortChanged(int index);
    void OnConnect();
    void OnDisconnect();
    void OnSerialTabSave(bool save);
    void OnEditedState();
    void OnSaveStarted();
    void OnSendError();
    void OnSaveError();
    void OnClosed();
    void OnClosing();
    void OnGpsDataReceived(GpsData *gpsData);
    void OnStatusMessage(QString message, QColor colour);
    void OnSaveCompleted();
    void OnSaveCompletedMorvent();
    void OnTimeout();

    // The tab row and the port hand-over.
    void OnTabChanged(int index);
    void OnAISDeviceType(int aisType, int tarvelSubType, QString lock_state);
    void OnRestartDataCollection();
    void OnDisableTabs();
    void OnLaunchVdrRetrieval();
    void OnEndVdrRetrieval();
    void onStartMorventFileTransfer();
    void onEndMorventFileTransferGet(bool retry);
    void onEndMorventFileTransferSend(bool retry);
    void onStartMorventVdrLogCreation(int start_time, int end_time, int data_type);
    void onSendVdrFtr(QString file_name);
    void onStartMorventVdrLogTransfer();
    void onEndMorventVdrLogTransfer();
    void onSendUserLoggingControl(bool logging_off);

private slots:
    void OnUpdateByFileEnded(bool completed, QString failure);
    // The configuration view asks for a read or a write.
    void OnStartGetRequested();
    void OnStartSetRequested();
    // The state machine refused a write or ended one without saving it.
    void OnSaveFailed();
    // Something the enabled controls depend on changed in the state machine.
    void OnRunChanged();
    // A progress or error report of the state machine.
    void OnRunStatus(QString message, QColor colour);

protected:
    // Asks before the window closes while a write runs.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Why the window is busy (state 4): a write of the configuration, a
    // process of the data-log view, the update from a vendor file, or a
    // transfer of a read that has the port.
    enum class Busy { None, Write, DataLog, Update, Transfer };

    // One view that must know whether it is showing.
    struct SelectableView
    {
        TabOrder::Tab tab;
        std::function<void()> selected;
        std::function<void()> deselected;
    };

    void CreateViews();
    void ConnectViews();
    void BuildControls();
    void ConnectOnce();
    void SetWindowState(int state);
    void EnterBusy(Busy reason);
    void LeaveBusy(Busy reason);
    // The connected state that the views' edited states give (1, 2 or 3).
    int EditedWindowState() const;
    // `userRequest`: the user's Disconnect or the program's end, which send
    // the unit to deep sleep when that is ticked; a hand-over never does.
    void Disconnect(bool userRequest);
    // Closes the port for a Morvent transfer and hands it on.
    bool HandOverForTransfer(BaudRateType &baud);
    // Opens the port again after a Morvent transfer, at the rate handed
    // over. False when the port would not open: the link is then closed for
    // good and the views told so.
    void EndMorventFileTransfer(bool retry, void (MainWindow::*report)(bool));
    void ShowConfigurationView();
    bool ReopenAfterTransfer();
    void ShowConnected();
    BaudRateType BaudRateInUse() const;
    QString PortName() const;
    void SetPortName(const QString &portName);
    bool DeepSleepTicked() const;
    void SetSaveLogTicked(bool ticked);
    bool RunMayStart() const;
    // A read or write of the configuration runs, or one of its waits.
    bool RunActive() const;
    void ShowStatus(const QString &text, const QColor &colour = QColor(Qt::black));
    // An error of the window's own: shown, and kept as the last failure.
    void ShowError(const QString &text);
    // After the link went: the failure of the run it cut off stays on show;
    // otherwise the idle text.
    void ShowStatusAfterLinkLoss(bool portLost);
    // The views that a write took out of use, back in use with their edits.
    void ReturnViewsAfterFailedWrite();
    // A write (with a network-file send in it) runs on the unit.
    bool WriteRunning() const;
    bool ConfirmQuitDuringWrite();
    // Emits AisClosed and SerialClosed, marking the link as going meanwhile.
    void AnnounceLinkClosing();

    std::unique_ptr<Ui::MainWindow> ui;

    QLineEdit m_utcField;
    SerialController m_serialController;
    AisController m_aisController;
    cUpdateByFile m_updateByFile;

    QComboBoxDropdown *m_portList = nullptr;
    QTimer *m_refreshTimer = nullptr;
    QPushButton *m_writeButton = nullptr;
    QPushButton *m_connectButton = nullptr;
    QPushButton *m_disconnectButton = nullptr;

    std::unique_ptr<TabRow> m_tabRow;
    ConfigurationTab *m_configurationTab = nullptr;
    GpsStatusTab *m_gpsStatusTab = nullptr;
    OtherVesselsTab *m_otherVesselsTab = nullptr;
    VossikConfigTab *m_vossikConfigTab = nullptr;
    DiagnosticsTab *m_diagnosticsTab = nullptr;
    SerialTab *m_serialTab = nullptr;
    WiFiTab *m_wiFiTab = nullptr;
    WiFiTabMorvent *m_wiFiTabMorvent = nullptr;
    VdrTabMorvent *m_vdrTabMorvent = nullptr;
    AntiTamperTab *m_antiTamperTab = nullptr;
    CollectVdrLauncherTab *m_collectVdrLauncherTab = nullptr;
    OrbicastTab *m_orbicastTab = nullptr;
    StateMachine *m_stateMachine = nullptr;
    // In the order they are told of a change of the current view.
    std::vector<SelectableView> m_selectableViews;
    // The editable views' edited states, in the order they are read.
    std::vector<std::function<int()>> m_editedStates;

    bool m_populating = false;
    int m_windowState = 3;
    Busy m_busy = Busy::None;
    bool m_retrievalHandOver = false;
    bool m_transferHandOver = false;
    BaudRateType m_handOverBaud = BAUD38400;
    // The window state that UpdateWindow() last showed.
    int m_shownState = -1;
    // The status bar's text, held in a label of its own: the menus' status
    // tips come and go without clearing it.
    QLabel *m_statusLabel = nullptr;
    // The text of the last run that failed, as shown; empty once something
    // new has started (a run, a connection, a disconnection).
    QString m_failureShown;
    // Set while the views are told that the link goes.
    bool m_linkClosing = false;
    // The network-module view was usable when the last write started.
    bool m_moduleReady = false;
    bool m_moduleReadyBeforeWrite = false;
};
