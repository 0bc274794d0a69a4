#include "MainWindow.h"

#include "ui_MainWindow.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include "AboutDialog.h"
#include "AntiTamperTab.h"
#include "CollectVdrLauncherTab.h"
#include "ConfigurationTab.h"
#include "DiagnosticsTab.h"
#include "GpsData.h"
#include "GpsStatusTab.h"
#include "OrbicastTab.h"
#include "OtherVesselsTab.h"
#include "QComboBoxDropdown.h"
#include "Quaymark2Application.h"
#include "SerialTab.h"
#include "StateMachine.h"
#include "ThreadSleep.h"
#include "VdrTabMorvent.h"
#include "VossikConfigTab.h"
#include "WiFiTab.h"
#include "WiFiTabMorvent.h"

namespace {

// The texts the window's own code shows are translated in this context, the
// form's in "MainWindow".
QString windowText(const char *text)
{
    return QCoreApplication::translate("QMainWindow", text);
}

const char kLogFileFilter[] = QT_TRANSLATE_NOOP("QMainWindow", "Text Log Files (*.txt *.log)");
const char kManualFile[] = "Quaymark2UserManual.pdf";
// The viewer the user manual's failure message recommends.
const char kPdfViewer[] = "Okular";
const char kPdfViewerAddress[] = "https://okular.kde.org/";

Quaymark2Application *settings()
{
    return Quaymark2Application::instance();
}

} // namespace

MainWindow::MainWindow(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags),
      ui(new Ui::MainWindow),
      m_serialController(this),
      m_aisController(this),
      m_updateByFile(this)
{
    m_windowState = 3;

    CreateViews();
    ui->setupUi(this);
    CreateTabs();
    setWindowTitle(QCoreApplication::applicationName());
    BuildControls();
    ConnectViews();
    ConnectOnce();
    // Installed after the state machine's, so it sees a close first and can
    // stop it before the machine reacts to it.
    installEventFilter(this);

    m_statusLabel = new QLabel(statusBar());
    m_statusLabel->setObjectName(QStringLiteral("labelStatusText"));
    m_statusLabel->setTextFormat(Qt::PlainText);
    // A long text goes on a second line rather than widening the window or
    // being cut at the bar's end.
    m_statusLabel->setWordWrap(true);
    QSizePolicy statusPolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusPolicy.setHeightForWidth(true);
    m_statusLabel->setSizePolicy(statusPolicy);
    statusBar()->addWidget(m_statusLabel, 1);

    m_utcField.setObjectName(QStringLiteral("lineEditUtc"));
    m_utcField.setEnabled(false);
    // 100 pixels, or what the unit's time needs in the desktop's font: a
    // narrower field would cut its start off.
    const int timeWidth = m_utcField.fontMetrics().horizontalAdvance(QStringLiteral("UTC  00:00:00")) + 20;
    m_utcField.setMaximumWidth(qMax(100, timeWidth));
    m_utcField.setMinimumWidth(qMax(100, timeWidth));
    m_utcField.setAlignment(Qt::AlignRight);
    m_utcField.setText(QStringLiteral("..."));
    statusBar()->addPermanentWidget(&m_utcField);

    PopulateSerialPort();
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::OnClosing);

    if (settings() && settings()->AisBeep())
        ui->actionBeepOnAISTransmission->setChecked(true);

    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(1000);
    connect(m_refreshTimer, &QTimer::timeout, this, &MainWindow::OnTimeout);
    m_refreshTimer->start();

    m_windowState = 0;
    UpdateWindow();
    SetStatusBarReady();
}

MainWindow::~MainWindow()
{
    m_refreshTimer->stop();
    delete m_refreshTimer;
    m_refreshTimer = nullptr;
    // Views leaving the row must not be told of it while others are gone.
    disconnect(ui->tabWidget, nullptr, this, nullptr);
    // The views and the state machine hold the engine and the link, which
    // are members: they go first. The machine's busy box goes with it, and
    // a window half taken down must not be updated for that.
    if (QMessageBox *busyBox = m_stateMachine->BusyBox())
        disconnect(busyBox, nullptr, this, nullptr);
    delete m_stateMachine;
    m_stateMachine = nullptr;
    for (int t = 0; t < TabOrder::Count; ++t) {
        if (m_tabRow)
            delete m_tabRow->view(TabOrder::Tab(t));
    }
}

void MainWindow::CreateViews()
{
    // Every view belongs to the window for its whole life, in the row or
    // not; one out of the row stays hidden.
    auto own = [this](QWidget *view) {
        view->setParent(this);
        view->hide();
    };
    m_configurationTab = new ConfigurationTab;
    own(m_configurationTab);
    m_gpsStatusTab = new GpsStatusTab;
    own(m_gpsStatusTab);
    m_otherVesselsTab = new OtherVesselsTab;
    own(m_otherVesselsTab);
    m_vossikConfigTab = new VossikConfigTab;
    own(m_vossikConfigTab);
    m_diagnosticsTab = new DiagnosticsTab;
    own(m_diagnosticsTab);
    m_serialTab = new SerialTab;
    own(m_serialTab);
    m_wiFiTab = new WiFiTab;
    own(m_wiFiTab);
    m_wiFiTabMorvent = new WiFiTabMorvent;
    own(m_wiFiTabMorvent);
    m_vdrTabMorvent = new VdrTabMorvent;
    own(m_vdrTabMorvent);
    m_antiTamperTab = new AntiTamperTab;
    own(m_antiTamperTab);
    m_collectVdrLauncherTab = new CollectVdrLauncherTab;
    own(m_collectVdrLauncherTab);
    m_orbicastTab = new OrbicastTab;
    own(m_orbicastTab);
    m_stateMachine = new StateMachine(m_configurationTab, m_vossikConfigTab, m_wiFiTab, m_wiFiTabMorvent,
                                      m_vdrTabMorvent, m_antiTamperTab, m_collectVdrLauncherTab, m_orbicastTab,
                                      this);
}

void MainWindow::CreateTabs()
{
    m_tabRow.reset(new TabRow(ui->tabWidget));
    m_tabRow->setView(TabOrder::Configuration, m_configurationTab);
    m_tabRow->setView(TabOrder::GpsStatus, m_gpsStatusTab);
    m_tabRow->setView(TabOrder::OtherVessels, m_otherVesselsTab);
    m_tabRow->setView(TabOrder::VossikConfig, m_vossikConfigTab);
    m_tabRow->setView(TabOrder::Diagnostics, m_diagnosticsTab);
    m_tabRow->setView(TabOrder::SerialData, m_serialTab);
    m_tabRow->setView(TabOrder::WiFi, m_wiFiTab);
    m_tabRow->setView(TabOrder::WiFiMorvent, m_wiFiTabMorvent);
    m_tabRow->setView(TabOrder::VdrMorvent, m_vdrTabMorvent);
    m_tabRow->setView(TabOrder::AntiTamper, m_antiTamperTab);
    m_tabRow->setView(TabOrder::Vdr, m_collectVdrLauncherTab);
    m_tabRow->setView(TabOrder::Orbicast, m_orbicastTab);
    m_tabRow->addFixedTabs();

    // The views' own slots run before the engine's and the state machine's,
    // which are connected later.
    connect(this, &MainWindow::AisOpened, m_configurationTab, &ConfigurationTab::OnAisOpened);
    connect(this, &MainWindow::AisClosed, m_configurationTab, &ConfigurationTab::OnAisClosed);
    connect(this, &MainWindow::AisOpened, m_gpsStatusTab, &GpsStatusTab::OnAisOpened);
    connect(this, &MainWindow::AisClosed, m_gpsStatusTab, &GpsStatusTab::OnAisClosed);
    connect(this, &MainWindow::AisOpened, m_otherVesselsTab, &OtherVesselsTab::OnAisOpened);
    connect(this, &MainWindow::AisClosed, m_otherVesselsTab, &OtherVesselsTab::OnAisClosed);
    connect(this, &MainWindow::AisOpened, m_diagnosticsTab, &DiagnosticsTab::OnAisOpened);
    connect(this, &MainWindow::AisClosed, m_diagnosticsTab, &DiagnosticsTab::OnAisClosed);
    connect(this, &MainWindow::AisOpened, m_vossikConfigTab, &VossikConfigTab::OnAisOpened);
    connect(this, &MainWindow::AisClosed, m_vossikConfigTab, &VossikConfigTab::OnAisClosed);
    connect(this, &MainWindow::AisOpened, m_wiFiTab, &WiFiTab::OnAisOpened);
    connect(this, &MainWindow::AisClosed, m_wiFiTab, &WiFiTab::OnAisClosed);
    connect(this, &MainWindow::AisOpened, m_wiFiTabMorvent, &WiFiTabMorvent::OnAisOpened);
    connect(this, &MainWindow::AisClosed, m_wiFiTabMorvent, &WiFiTabMorvent::OnAisClosed);
    connect(this, &MainWindow::AisOpened, m_vdrTabMorvent, &VdrTabMorvent::OnAisOpened);
    connect(this, &MainWindow::AisClosed, m_vdrTabMorvent, &VdrTabMorvent::OnAisClosed);
    connect(this, &MainWindow::AisOpened, m_antiTamperTab, &AntiTamperTab::OnAisOpened);
    connect(this, &MainWindow::AisClosed, m_antiTamperTab, &AntiTamperTab::OnAisClosed);
    connect(this, &MainWindow::AisOpened, m_collectVdrLauncherTab, &CollectVdrLauncherTab::OnAisOpened);
    connect(this, &MainWindow::AisClosed, m_collectVdrLauncherTab, &CollectVdrLauncherTab::OnAisClosed);
    connect(this, &MainWindow::AisOpened, m_orbicastTab, &OrbicastTab::OnAisOpened);
    connect(this, &MainWindow::AisClosed, m_orbicastTab, &OrbicastTab::OnAisClosed);
    connect(this, &MainWindow::SerialOpened, m_serialTab, &SerialTab::OnSerialOpened);
    connect(this, &MainWindow::SerialClosed, m_serialTab, &SerialTab::OnSerialClosed);
    connect(m_serialTab, &SerialTab::Save, this, &MainWindow::OnSerialTabSave);

    m_selectableViews = {
        {TabOrder::GpsStatus, [this] { m_gpsStatusTab->TabSelected(); }, [this] { m_gpsStatusTab->TabDeselected(); }},
        {TabOrder::Diagnostics, [this] { m_diagnosticsTab->TabSelected(); },
         [this] { m_diagnosticsTab->TabDeselected(); }},
        {TabOrder::WiFi, [this] { m_wiFiTab->TabSelected(); }, [this] { m_wiFiTab->TabDeselected(); }},
        {TabOrder::WiFiMorvent, [this] { m_wiFiTabMorvent->TabSelected(); },
         [this] { m_wiFiTabMorvent->TabDeselected(); }},
        {TabOrder::VdrMorvent, [this] { m_vdrTabMorvent->TabSelected(); },
         [this] { m_vdrTabMorvent->TabDeselected(); }},
        {TabOrder::AntiTamper, [this] { m_antiTamperTab->TabSelected(); }, [this] { m_antiTamperTab->TabDeselected(); }},
        {TabOrder::Vdr, [this] { m_collectVdrLauncherTab->TabSelected(); },
         [this] { m_collectVdrLauncherTab->TabDeselected(); }},
        {TabOrder::Orbicast, [this] { m_orbicastTab->TabSelected(); }, [this] { m_orbicastTab->TabDeselected(); }},
    };
    m_editedStates = {
        [this] { return m_configurationTab->editedState; },
        [this] { return m_vossikConfigTab->editedState; },
        [this] { return m_wiFiTab->editedState; },
        [this] { return m_wiFiTabMorvent->m_edited_state; },
        [this] { return m_vdrTabMorvent->m_edited_state; },
        [this] { return m_antiTamperTab->editedState; },
        [this] { return m_orbicastTab->m_edited_state; },
    };
}

void MainWindow::ConnectViews()
{
    connect(m_vossikConfigTab, &VossikConfigTab::SetEditedState, this, &MainWindow::OnEditedState);
    connect(m_configurationTab, &ConfigurationTab::SetEditedState, this, &MainWindow::OnEditedState);
    connect(m_wiFiTab, &WiFiTab::SetEditedState, this, &MainWindow::OnEditedState);
    connect(m_wiFiTabMorvent, &WiFiTabMorvent::SetEditedState, this, &MainWindow::OnEditedState);
    connect(m_vdrTabMorvent, &VdrTabMorvent::SetEditedState, this, &MainWindow::OnEditedState);
    connect(m_antiTamperTab, &AntiTamperTab::SetEditedState, this, &MainWindow::OnEditedState);
    connect(m_orbicastTab, &OrbicastTab::SetEditedState, this, &MainWindow::OnEditedState);

    // Reads and writes go through the window, which lets one job run at a
    // time and leaves its busy state however a write ends.
    connect(m_configurationTab, &ConfigurationTab::StartSet, this, &MainWindow::OnStartSetRequested);
    connect(m_configurationTab, &ConfigurationTab::StartGet, this, &MainWindow::OnStartGetRequested);
    connect(this, &MainWindow::DataCollection, m_stateMachine, &StateMachine::OnStartGet);
    connect(m_stateMachine, &StateMachine::SaveCompleted, this, &MainWindow::OnSaveCompleted);
    connect(m_stateMachine, &StateMachine::SaveFailed, this, &MainWindow::OnSaveFailed);
    connect(m_stateMachine, &StateMachine::IsReadyChange, this, &MainWindow::OnRunChanged);
    connect(m_vdrTabMorvent, &VdrTabMorvent::startVdrProcess, this, &MainWindow::OnSaveStarted);
    connect(m_vdrTabMorvent, &VdrTabMorvent::startUserLogControl, this, &MainWindow::OnSaveStarted);
    connect(m_vdrTabMorvent, &VdrTabMorvent::completeVerProcess, this, &MainWindow::OnSaveCompletedMorvent);
    connect(m_vdrTabMorvent, &VdrTabMorvent::completeUserLogControl, this, &MainWindow::OnSaveCompletedMorvent);

    connect(m_configurationTab, &ConfigurationTab::SetStatusMessage, this, &MainWindow::OnStatusMessage);
    connect(m_vossikConfigTab, &VossikConfigTab::SetStatusMessage, this, &MainWindow::OnStatusMessage);
    connect(m_stateMachine, &StateMachine::SetStatusMessage, this, &MainWindow::OnRunStatus);
    connect(m_stateMachine, &StateMachine::IsReadyChangeWiFi, this, [this](bool ready) { m_moduleReady = ready; });
    connect(m_stateMachine, &StateMachine::SetStatusMessage, this, &MainWindow::OnRunChanged);
    connect(m_writeButton, &QPushButton::clicked, m_configurationTab, &ConfigurationTab::OnSave);
    connect(m_configurationTab, &ConfigurationTab::GnssModeUpdate, m_gpsStatusTab, &GpsStatusTab::OnGnssMode);

    connect(m_antiTamperTab, &AntiTamperTab::RestartDataCollection, this, &MainWindow::OnRestartDataCollection);
    connect(m_antiTamperTab, &AntiTamperTab::DisableTabs, this, &MainWindow::OnDisableTabs);
    connect(this, &MainWindow::enableAntiTamperTab, m_antiTamperTab, &AntiTamperTab::OnIsReadyChange);
    connect(this, &MainWindow::enableNonAtTabs, m_configurationTab, &ConfigurationTab::OnIsReadyChange);
    connect(this, &MainWindow::enableNonAtTabs, m_vossikConfigTab, &VossikConfigTab::OnIsReadyChange);
    connect(this, &MainWindow::enableNonAtTabs, m_wiFiTab, &WiFiTab::OnIsReadyChange);
    connect(this, &MainWindow::enableNonAtTabs, m_wiFiTabMorvent, &WiFiTabMorvent::OnIsReadyChange);
    connect(this, &MainWindow::enableNonAtTabs, m_vdrTabMorvent, &VdrTabMorvent::OnIsReadyChange);
    connect(this, &MainWindow::enableNonAtTabs, m_collectVdrLauncherTab, &CollectVdrLauncherTab::OnIsReadyChange);
    connect(this, &MainWindow::enableNonAtTabs, m_orbicastTab, &OrbicastTab::OnIsReadyChange);

    // The network file's transfers have the port to themselves.
    connect(m_wiFiTabMorvent, &WiFiTabMorvent::startMorventFileTransfer, this,
            &MainWindow::onStartMorventFileTransfer);
    connect(this, &MainWindow::launchMorventFileTransfer, m_wiFiTabMorvent,
            &WiFiTabMorvent::onMorventFileTransferStartReceived);
    connect(m_wiFiTabMorvent, &WiFiTabMorvent::endMorventFileTransferReceive, this,
            &MainWindow::onEndMorventFileTransferGet);
    connect(m_wiFiTabMorvent, &WiFiTabMorvent::endMorventFileTransferSend, this,
            &MainWindow::onEndMorventFileTransferSend);
    connect(m_wiFiTabMorvent, &WiFiTabMorvent::wirelessPwrOff, m_vdrTabMorvent, &VdrTabMorvent::onWirelessPwrOff);

    // The data log's requests and its transfer.
    connect(m_vdrTabMorvent, &VdrTabMorvent::startMorventVdrLogCreation, this,
            &MainWindow::onStartMorventVdrLogCreation);
    connect(m_vdrTabMorvent, &VdrTabMorvent::sendVdrFtr, this, &MainWindow::onSendVdrFtr);
    connect(m_vdrTabMorvent, &VdrTabMorvent::startMorventVdrLogTransfer, this,
            &MainWindow::onStartMorventVdrLogTransfer);
    connect(this, &MainWindow::launchMorventVdrLogTransfer, m_vdrTabMorvent,
            &VdrTabMorvent::onMorventVdrLogTransferStartReceived);
    connect(m_vdrTabMorvent, &VdrTabMorvent::endMorventVdrLogTransfer, this, &MainWindow::onEndMorventVdrLogTransfer);
    connect(m_vdrTabMorvent, &VdrTabMorvent::sendLogginControl, this, &MainWindow::onSendUserLoggingControl);

    // The voyage-data worker has the port for the whole retrieval.
    connect(m_collectVdrLauncherTab, &CollectVdrLauncherTab::LaunchVdrRetrieval, this,
            &MainWindow::OnLaunchVdrRetrieval);
    connect(this, &MainWindow::LaunchVdrRetrieval, m_collectVdrLauncherTab, &CollectVdrLauncherTab::OnLaunchVdrRetrieval);
    connect(m_collectVdrLauncherTab, &CollectVdrLauncherTab::EndVdrRetrieval, this, &MainWindow::OnEndVdrRetrieval);
}

void MainWindow::BuildControls()
{
    QWidget *central = ui->centralWidget;
    m_portList = new QComboBoxDropdown(central);
    m_portList->setObjectName(QStringLiteral("comboBoxSerialPort"));
    m_portList->setGeometry(10, 12, 375, 24);
    m_connectButton = new QPushButton(windowText("Connect"), central);
    m_connectButton->setObjectName(QStringLiteral("pushButtonConnect"));
    m_connectButton->setGeometry(390, 12, 100, 24);
    m_disconnectButton = new QPushButton(windowText("Disconnect"), central);
    m_disconnectButton->setObjectName(QStringLiteral("pushButtonDisconnect"));
    m_disconnectButton->setGeometry(495, 12, 100, 24);
    m_writeButton = new QPushButton(windowText("Write Configuration"), central);
    m_writeButton->setObjectName(QStringLiteral("pushButtonWrite"));
    m_writeButton->setGeometry(600, 12, 175, 24);
    m_writeButton->setToolTip(windowText("Writes the configuration values to the connected unit"));
    m_writeButton->setEnabled(false);
}

void MainWindow::ConnectOnce()
{
    connect(m_connectButton, &QPushButton::clicked, this, &MainWindow::OnConnect);
    connect(m_disconnectButton, &QPushButton::clicked, this, &MainWindow::OnDisconnect);
    connect(m_portList, &QComboBoxDropdown::Dropdown, this, &MainWindow::OnSerialDropdown);
    connect(m_portList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MainWindow::OnSerialPortChanged);

    connect(this, &MainWindow::SerialOpened, &m_aisController, &AisController::OnSerialOpened);
    connect(this, &MainWindow::SerialClosed, &m_aisController, &AisController::OnSerialClosed);
    connect(this, &MainWindow::AisOpened, m_stateMachine, &StateMachine::StateOnAisOpened);
    connect(this, &MainWindow::AisClosed, m_stateMachine, &StateMachine::StateOnAisClosed);
    connect(this, &MainWindow::retryFileTransferGet, m_stateMachine,
            &StateMachine::stateOnMorventFileTransferCompleteGet);
    connect(this, &MainWindow::retryFileTransferSet, m_stateMachine,
            &StateMachine::stateOnMorventFileTransferCompleteSet);

    // The window leaves its busy state when the update ends, before the
    // engine shows its closing notice: however the notice is answered, the
    // window is not left busy.
    connect(&m_updateByFile, &cUpdateByFile::endUpdateByFile, this, &MainWindow::OnUpdateByFileEnded);
    m_updateByFile.ConnectEngine(&m_aisController);

    connect(ui->tabWidget, &QTabWidget::currentChanged, this, &MainWindow::OnTabChanged);

    connect(ui->actionOpenLogFile, &QAction::triggered, this, &MainWindow::OnOpen);
    connect(ui->actionSaveLogFile, &QAction::triggered, this, &MainWindow::OnSave);
    connect(ui->actionChange_MMSI, &QAction::triggered, this, &MainWindow::OnUpdateMMSI);
    connect(ui->actionExit, &QAction::triggered, this, &MainWindow::OnExit);
    connect(ui->actionBeepOnAISTransmission, &QAction::triggered, this, &MainWindow::OnAISBeep);
    connect(ui->actionAbout, &QAction::triggered, this, &MainWindow::OnAbout);
    connect(ui->actionHelp, &QAction::triggered, this, &MainWindow::OnHelp);
}

// ---- settings -----------------------------------------------------------------

QString MainWindow::PortName() const
{
    return settings() ? settings()->PortName() : QString();
}

void MainWindow::SetPortName(const QString &portName)
{
    if (settings())
        settings()->SetPortName(portName);
}

// ---- port list ----------------------------------------------------------------

void MainWindow::PopulateSerialPort()
{
    m_populating = true;
    const QList<SerialController::PortEntry> ports = SerialController::GetSerialPorts();
    m_portList->clear();
    for (const SerialController::PortEntry &port : ports)
        m_portList->addItem(port.friendlyName, port.portName);
    if (m_portList->count() > 0 && !SelectSerialPort(PortName()))
        SetPortName(m_portList->itemData(0).toString());
    m_populating = false;
}

bool MainWindow::SelectSerialPort(QString portName)
{
    for (int i = 0; i < m_portList->count(); ++i) {
        if (m_portList->itemData(i).toString() == portName) {
            m_portList->setCurrentIndex(i);
            return true;
        }
    }
    m_portList->setCurrentIndex(0);
    return false;
}

void MainWindow::OnSerialDropdown()
{
    PopulateSerialPort();
}

void MainWindow::OnSerialPortChanged(int index)
{
    if (m_populating || index < 0)
        return;
    SetPortName(m_portList->itemData(index).toString());
    OnTimeout();
    UpdateWindow();
}

void MainWindow::OnTimeout()
{
    if (m_serialController.IsOpen() || m_retrievalHandOver)
        return;
    const int current = m_portList->currentIndex();
    if (current >= 0)
        m_portList->setItemText(current, SerialController::GetPortFriendlyName(PortName()));
}

// ---- window state -------------------------------------------------------------

void MainWindow::SetWindowState(int state)
{
    // The connected and busy states need the link; a report that comes after
    // the link went (a view's edited state, the end of a view's process)
    // leaves the window disconnected. A transfer has the port closed on
    // purpose and keeps the window busy.
    const bool linkUp = m_serialController.IsOpen() || m_transferHandOver;
    if (state >= 1 && state <= 4 && !linkUp)
        state = 0;
    m_windowState = state;
    if (state != 4)
        m_busy = Busy::None;
}

void MainWindow::EnterBusy(Busy reason)
{
    m_busy = reason;
    m_windowState = 4;
}

void MainWindow::LeaveBusy(Busy reason)
{
    if (m_windowState != 4 || m_busy != reason)
        return;
    m_busy = Busy::None;
    SetWindowState(EditedWindowState());
}

int MainWindow::EditedWindowState() const
{
    bool changed = false;
    for (const auto &editedState : m_editedStates) {
        const int state = editedState();
        if (state == 2)
            return 3;
        changed = changed || state == 1;
    }
    return changed ? 2 : 1;
}

void MainWindow::UpdateWindow()
{
    bool write = false;
    bool connectOn = false;
    bool disconnectOn = false;
    bool portList = false;
    switch (m_windowState) {
    case 0:
        connectOn = true;
        portList = true;
        break;
    case 1:
    case 3:
        disconnectOn = true;
        break;
    case 2:
        write = true;
        disconnectOn = true;
        break;
    default:
        break;
    }
    // The voyage-data worker has the port: it must not be opened twice.
    if (m_retrievalHandOver)
        connectOn = disconnectOn = portList = false;

    m_writeButton->setEnabled(write);
    m_connectButton->setEnabled(connectOn);
    m_disconnectButton->setEnabled(disconnectOn);
    m_portList->setEnabled(portList);

    // One job at a time: the update from a vendor file only on a live link
    // that nothing else is using.
    const bool live = m_serialController.IsOpen() && !m_serialController.IsFile();
    ui->actionChange_MMSI->setEnabled(live && m_windowState >= 1 && m_windowState <= 3 && !RunActive()
                                      && !m_transferHandOver && !m_retrievalHandOver);

    // Not under a box that says not to disconnect.
    QMessageBox *busyBox = m_stateMachine->BusyBox();
    if (busyBox && busyBox->isVisible()) {
        m_disconnectButton->setEnabled(false);
        connect(busyBox, &QObject::destroyed, this, &MainWindow::OnRunChanged, Qt::UniqueConnection);
        connect(busyBox, &QDialog::finished, this, &MainWindow::OnRunChanged, Qt::UniqueConnection);
    }

    // Edits to write: "Ready" for them, unless the last run failed, whose
    // report stays on show until something new starts.
    // Not at the end of a run, where the views' reports come before the
    // machine's own last word.
    if (m_windowState == 2 && m_shownState != 2 && !RunActive()) {
        if (m_failureShown.isEmpty())
            ShowStatus(windowText("Status: ") + windowText("Ready"));
        else
            ShowStatus(m_failureShown, Qt::red);
    }
    m_shownState = m_windowState;
}

void MainWindow::ShowStatus(const QString &text, const QColor &colour)
{
    m_statusLabel->setText(text);
    QPalette palette = m_statusLabel->palette();
    palette.setColor(QPalette::WindowText, colour);
    m_statusLabel->setPalette(palette);
    emit StatusShown(text, colour);
}

void MainWindow::ShowError(const QString &text)
{
    m_failureShown = text;
    ShowStatus(text, Qt::red);
}

void MainWindow::ShowStatusAfterLinkLoss(bool portLost)
{
    // A run the loss cut off has said so already; otherwise the loss itself
    // is what happened last.
    if (!m_failureShown.isEmpty())
        return;
    if (!portLost)
        SetStatusBarReady();
    else
        ShowError(windowText("Status: ") + windowText("The connection to the AIS unit was lost."));
}

bool MainWindow::RunActive() const
{
    const int state = m_stateMachine->GetState();
    const bool idle = state == StateMachine::Idle || state == StateMachine::Done || state == StateMachine::Failed;
    return !idle || m_stateMachine->IsWaiting();
}

void MainWindow::OnRunChanged()
{
    UpdateWindow();
}

void MainWindow::SetStatusBarReady()
{
    ShowStatus(windowText("Ready"));
}

void MainWindow::OnStatusMessage(QString message, QColor colour)
{
    ShowStatus(windowText("Status: ") + message, colour);
}

void MainWindow::OnRunStatus(QString message, QColor colour)
{
    // The machine reports its errors in red; any other report of it means
    // that a run goes on or has ended well.
    if (colour == QColor(Qt::red))
        m_failureShown = windowText("Status: ") + message;
    else
        m_failureShown.clear();
    OnStatusMessage(message, colour);
}

void MainWindow::OnEditedState()
{
    // Edits count only while a unit is connected and nothing runs.
    if (m_windowState == 0 || m_windowState == 4 || m_windowState == 5)
        return;
    SetWindowState(EditedWindowState());
    UpdateWindow();
}

void MainWindow::OnSaveStarted()
{
    // The data-log view's process or logging switch.
    if (m_windowState == 4)
        return;
    EnterBusy(Busy::DataLog);
    UpdateWindow();
}

void MainWindow::OnSaveCompleted()
{
    if (m_windowState == 4 && m_busy == Busy::Write) {
        m_busy = Busy::None;
        SetWindowState(1);
    }
    UpdateWindow();
}

void MainWindow::OnSaveCompletedMorvent()
{
    if (m_windowState == 4 && m_busy == Busy::DataLog) {
        m_busy = Busy::None;
        SetWindowState(1);
        if (m_tabRow->contains(TabOrder::VdrMorvent))
            ui->tabWidget->setCurrentWidget(m_vdrTabMorvent);
    }
    UpdateWindow();
}

void MainWindow::OnStartGetRequested()
{
    // No read while the update from a vendor file sends its commands.
    if (RunMayStart())
        m_stateMachine->OnStartGet();
}

void MainWindow::OnStartSetRequested()
{
    if (!RunMayStart() || m_windowState == 4) {
        ShowError(windowText("Status: ") + windowText("Error - ")
                  + windowText("the configuration was not written: the unit is busy with another task."));
        return;
    }
    m_moduleReadyBeforeWrite = m_moduleReady;
    EnterBusy(Busy::Write);
    UpdateWindow();
    // Refused, or failed at once, it reports SaveFailed before returning.
    m_stateMachine->OnStartSet();
}

void MainWindow::OnSaveFailed()
{
    // The machine shows its error; a write it refused has none of its own.
    const bool refused = m_stateMachine->GetState() != StateMachine::Failed;
    LeaveBusy(Busy::Write);
    if (refused)
        ShowError(windowText("Status: ") + windowText("Error - ")
                  + windowText("the configuration was not written: the unit's configuration is being read or "
                               "written."));
    else
        ReturnViewsAfterFailedWrite();
    UpdateWindow();
}

void MainWindow::ReturnViewsAfterFailedWrite()
{
    // Not while the link goes: the views have just been told it is closed.
    if (!m_serialController.IsOpen() || m_linkClosing)
        return;
    // What was not written is still to be written: the edits stand.
    m_configurationTab->OnWriteFailed();
    m_vossikConfigTab->OnWriteFailed();
    m_antiTamperTab->OnIsReadyChange(true);
    m_collectVdrLauncherTab->OnIsReadyChange(true);
    m_orbicastTab->OnIsReadyChange(true);
    if (m_moduleReadyBeforeWrite)
        m_wiFiTab->OnIsReadyChange(true);
}

void MainWindow::AnnounceLinkClosing()
{
    m_linkClosing = true;
    m_moduleReady = false;
    emit AisClosed(&m_aisController);
    emit SerialClosed(&m_serialController);
    m_linkClosing = false;
}

// ---- connect and disconnect ---------------------------------------------------

bool MainWindow::OpenSerialController(bool replay)
{
    if (m_serialController.IsOpen())
        return false;
    if (replay) {
        const QString file = settings() ? settings()->OpenFilename() : QString();
        if (!m_serialController.OpenFile(file)) {
            QMessageBox::warning(this, windowText("Log File Error"),
                                 windowText("An error was encountered in trying to open the log file\n"
                                            "please check that the file exists ( %1 ).")
                                     .arg(m_serialController.GetErrorMessage()),
                                 QMessageBox::Ok);
            return false;
        }
    } else if (!m_serialController.Open(PortName(), SerialController::BAUD38400)) {
        QMessageBox::warning(this, windowText("Serial Port Error"),
                             windowText("An error was encountered in trying to open the serial port\n"
                                        "it is probably being used by another application ( %1 ).")
                                 .arg(m_serialController.GetErrorMessage()),
                             QMessageBox::Ok);
        return false;
    }

    const auto once = Qt::UniqueConnection;
    connect(&m_serialController, &SerialController::SendError, this, &MainWindow::OnSendError, once);
    connect(&m_serialController, &SerialController::SaveError, this, &MainWindow::OnSaveError, once);
    connect(&m_serialController, &SerialController::Closed, this, &MainWindow::OnClosed, once);
    connect(&m_aisController, &AisController::AISDeviceType, this, &MainWindow::OnAISDeviceType, once);
    connect(&m_aisController, &AisController::GpsDataReceived, this, &MainWindow::OnGpsDataReceived, once);
    emit SerialOpened(&m_serialController);
    emit AisOpened(&m_aisController);
    return true;
}

void MainWindow::ShowConnected()
{
    m_failureShown.clear();
    ShowStatus(windowText("Connected to Serial Port: ") + SerialController::GetPortFriendlyName(PortName())
               + QStringLiteral(" ..."));
}

void MainWindow::OnConnect()
{
    if (QWidget *configuration = m_tabRow->view(TabOrder::Configuration))
        ui->tabWidget->setCurrentWidget(configuration);
    if (OpenSerialController(false)) {
        ShowConnected();
        SetWindowState(1);
    }
    UpdateWindow();
}

void MainWindow::OnDisconnect()
{
    Disconnect(true);
}

bool MainWindow::DeepSleepTicked() const
{
    return m_configurationTab->DeepSleepOnDisconnect();
}

void MainWindow::Disconnect(bool userRequest)
{
    if (!m_serialController.IsOpen())
        return;
    if (userRequest && DeepSleepTicked())
        m_aisController.SetDeepSleep();
    if (!m_transferHandOver) {
        AnnounceLinkClosing();
        SetWindowState(0);
    } else {
        m_windowState = 4;
    }
    ThreadSleep::msleep(100);
    m_serialController.Close();
    if (!m_transferHandOver)
        SetWindowState(0);
    m_utcField.setText(QStringLiteral("..."));
    m_failureShown.clear();
    SetStatusBarReady();
    UpdateWindow();
    OnStatusMessage(QString(), Qt::black);
}

void MainWindow::OnClosed()
{
    if (!m_serialController.IsOpen())
        return;
    // A replay that reached its end closes too; only a port can be lost.
    const bool lost = !m_serialController.IsFile();
    AnnounceLinkClosing();
    m_serialController.Close();
    SetWindowState(0);
    m_utcField.setText(QStringLiteral("..."));
    ShowStatusAfterLinkLoss(lost);
    UpdateWindow();
}

void MainWindow::OnClosing()
{
    Disconnect(true);
    m_serialController.CloseSave();
    SetSaveLogTicked(false);
}

void MainWindow::OnSendError()
{
    if (m_serialController.IsPortLost()) {
        const QString reason = m_serialController.GetErrorMessage();
        // The link is closed before the box waits for the user: the run the
        // loss cut off ends now, and says so.
        OnClosed();
        QString text = windowText("The connection to the AIS unit was lost.");
        if (!reason.isEmpty())
            text += QLatin1Char('\n') + reason;
        QMessageBox::critical(this, windowText("Error sending to the Serial Port"), text, QMessageBox::Ok);
        return;
    }
    QMessageBox::critical(this, windowText("Error sending to the Serial Port"),
                          m_serialController.GetErrorMessage(), QMessageBox::Ok);
}

void MainWindow::OnSaveError()
{
    QMessageBox::critical(this, windowText("Error writing to the Log File"),
                          m_serialController.GetSaveErrorMessage(), QMessageBox::Ok);
}

void MainWindow::OnGpsDataReceived(GpsData *gpsData)
{
    if (gpsData)
        m_utcField.setText(QStringLiteral("UTC  ") + gpsData->Time().toString(QStringLiteral("hh:mm:ss")));
    else
        m_utcField.setText(QStringLiteral("..."));
}

// ---- traffic log ----------------------------------------------------------------

void MainWindow::OnOpen()
{
    // One link at a time: a log is replayed only instead of a unit.
    if (m_serialController.IsOpen() || m_transferHandOver || m_retrievalHandOver) {
        const bool replaying = m_serialController.IsFile();
        ShowStatus(windowText("Status: ")
                       + (replaying ? windowText("The log file was not opened: a log file is being read already.")
                                    : windowText("The log file was not opened: disconnect from the AIS first.")),
                   Qt::red);
        return;
    }
    const QString start = settings() ? settings()->OpenFilename() : QString();
    const QString file = QFileDialog::getOpenFileName(this, windowText("Open Log File"), start,
                                                      windowText(kLogFileFilter));
    if (!file.isEmpty()) {
        if (settings())
            settings()->SetOpenFilename(file);
        if (OpenSerialController(true)) {
            m_failureShown.clear();
            ShowStatus(windowText("Reading Log File ") + file + QStringLiteral(" ..."));
            SetWindowState(5);
        }
    }
    UpdateWindow();
}

void MainWindow::SetSaveLogTicked(bool ticked)
{
    ui->actionSaveLogFile->setChecked(ticked);
    m_serialTab->setSaveToLogChecked(ticked);
}

void MainWindow::SaveFile()
{
    const QString start = settings() ? settings()->SaveFilename() : QString();
    const QString file = QFileDialog::getSaveFileName(this, windowText("Save Log To File"), start,
                                                      windowText(kLogFileFilter));
    bool opened = false;
    if (!file.isEmpty()) {
        if (settings())
            settings()->SetSaveFilename(file);
        opened = m_serialController.OpenSaveFile(file);
        if (!opened)
            QMessageBox::critical(this, windowText("Error creating Log File"),
                                  m_serialController.GetSaveErrorMessage(), QMessageBox::Ok);
    }
    SetSaveLogTicked(opened);
}

void MainWindow::OnSave()
{
    if (ui->actionSaveLogFile->isChecked()) {
        SaveFile();
    } else {
        m_serialController.CloseSave();
        SetSaveLogTicked(false);
    }
    UpdateWindow();
}

void MainWindow::OnSerialTabSave(bool save)
{
    if (save) {
        m_serialController.CloseSave();
        SetSaveLogTicked(false);
    } else {
        SaveFile();
    }
    UpdateWindow();
}

// ---- menus ----------------------------------------------------------------------

bool MainWindow::RunMayStart() const
{
    return m_busy != Busy::Update;
}

void MainWindow::OnUpdateMMSI()
{
    // One job at a time (the action is disabled otherwise; this also holds
    // when it is triggered some other way): never beside a read, a write or
    // the pause between a write and its read-back.
    if (!ui->actionChange_MMSI->isEnabled() || RunActive())
        return;
    if (QWidget *configuration = m_tabRow->view(TabOrder::Configuration))
        ui->tabWidget->setCurrentWidget(configuration);
    EnterBusy(Busy::Update);
    UpdateWindow();
    if (!m_updateByFile.startUpdateFromFile())
        LeaveBusy(Busy::Update);
    UpdateWindow();
}

void MainWindow::OnUpdateByFileEnded(bool completed, QString failure)
{
    Q_UNUSED(completed);
    Q_UNUSED(failure);
    LeaveBusy(Busy::Update);
    UpdateWindow();
}

void MainWindow::OnAISBeep()
{
    if (settings())
        settings()->SetAisBeep(ui->actionBeepOnAISTransmission->isChecked());
    UpdateWindow();
}

void MainWindow::OnHelp()
{
    const QString path = QCoreApplication::applicationDirPath() + QDir::separator()
        + QString::fromLatin1(kManualFile);
    if (!QFileInfo::exists(path) || !QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        QMessageBox::warning(this, windowText("Could not open the User Manual"),
                             windowText("Could not open the User Manual in a PDF Viewer, the PDF viewer ")
                                 + QString::fromLatin1(kPdfViewer) + windowText(" is available from:")
                                 + QLatin1Char('\n') + QString::fromLatin1(kPdfViewerAddress),
                             QMessageBox::Ok);
    }
}

void MainWindow::OnAbout()
{
    AboutDialog about(this);
    about.exec();
}

void MainWindow::OnExit()
{
    // Closing asks first while a write runs; the busy box goes only when
    // the window does.
    if (close())
        m_stateMachine->closeMsgBoxOnExit();
}

bool MainWindow::WriteRunning() const
{
    return m_busy == Busy::Write || m_stateMachine->IsWriting();
}

bool MainWindow::ConfirmQuitDuringWrite()
{
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                    windowText("A write to the AIS unit is in progress; quitting now can leave its configuration "
                               "partly written. Quit anyway?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::Close && WriteRunning() && !ConfirmQuitDuringWrite()) {
        event->ignore();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- tab row --------------------------------------------------------------------

void MainWindow::OnTabChanged(int index)
{
    if (index == -1)
        return;
    const TabOrder::Tab shown = m_tabRow->tabAt(index);
    for (const SelectableView &view : m_selectableViews) {
        if (view.tab == shown)
            view.selected();
        else
            view.deselected();
    }
}

void MainWindow::OnAISDeviceType(int aisType, int tarvelSubType, QString lock_state)
{
    if (m_tabRow->applyDeviceType(aisType, tarvelSubType, lock_state))
        emit enableAntiTamperTab(true);
}

void MainWindow::OnRestartDataCollection()
{
    if (QWidget *configuration = m_tabRow->view(TabOrder::Configuration))
        ui->tabWidget->setCurrentWidget(configuration);
    if (RunMayStart())
        emit DataCollection();
}

void MainWindow::OnDisableTabs()
{
    emit enableNonAtTabs(false);
}

// ---- port hand-over -------------------------------------------------------------

BaudRateType MainWindow::BaudRateInUse() const
{
    bool ok = false;
    const int index = m_aisController.GetBaudRateInUse().toInt(&ok);
    return ok && index >= BAUD50 && index <= BAUD256000 ? BaudRateType(index) : BAUD38400;
}

void MainWindow::OnLaunchVdrRetrieval()
{
    if (!m_serialController.IsOpen() || m_serialController.IsFile() || m_retrievalHandOver)
        return;
    const QString port = PortName();
    const BaudRateType baud = BaudRateInUse();
    m_retrievalHandOver = true;
    Disconnect(false);
    emit LaunchVdrRetrieval(port, baud);
}

void MainWindow::OnEndVdrRetrieval()
{
    if (!m_retrievalHandOver)
        return;
    m_retrievalHandOver = false;
    OnConnect();
    if (QWidget *vdr = m_tabRow->view(TabOrder::Vdr))
        ui->tabWidget->setCurrentWidget(vdr);
}

bool MainWindow::HandOverForTransfer(BaudRateType &baud)
{
    if (!m_serialController.IsOpen() || m_serialController.IsFile() || m_transferHandOver)
        return false;
    baud = BaudRateInUse();
    m_handOverBaud = baud;
    // A transfer that a write or a view's process started keeps that busy
    // state; one of a read makes the window busy for its own length.
    if (m_windowState != 4)
        m_busy = Busy::Transfer;
    m_transferHandOver = true;
    Disconnect(false);
    return true;
}

bool MainWindow::ReopenAfterTransfer()
{
    m_transferHandOver = false;
    if (m_serialController.Open(PortName(), SerialController::AISBuadRate(m_handOverBaud))) {
        ShowConnected();
        return true;
    }
    const QString reason = m_serialController.GetErrorMessage();
    // The link is gone: the engine, the state machine and the views learn
    // it as at any disconnect, so the run that waited for the transfer ends
    // (with its report on show) and nothing is sent into a closed link.
    // That happens before the box waits for the user.
    AnnounceLinkClosing();
    SetWindowState(0);
    ShowStatusAfterLinkLoss(true);
    UpdateWindow();
    QMessageBox::warning(this, windowText("Serial Port Error"),
                         windowText("An error was encountered in trying to open the serial port\n"
                                    "it is probably being used by another application ( %1 ).")
                             .arg(reason),
                         QMessageBox::Ok);
    return false;
}

void MainWindow::onStartMorventFileTransfer()
{
    BaudRateType baud = BAUD38400;
    if (HandOverForTransfer(baud))
        emit launchMorventFileTransfer(PortName(), baud);
}

void MainWindow::onEndMorventFileTransferGet(bool retry)
{
    EndMorventFileTransfer(retry, &MainWindow::retryFileTransferGet);
}

void MainWindow::onEndMorventFileTransferSend(bool retry)
{
    // After a send the write goes on (the module's reset and its wait): the
    // state machine's run keeps the window busy until the write has ended.
    EndMorventFileTransfer(retry, &MainWindow::retryFileTransferSet);
}

void MainWindow::EndMorventFileTransfer(bool retry, void (MainWindow::*report)(bool))
{
    if (!m_transferHandOver) {
        // The tab ended without having had the port: the link is as it was.
        ShowConfigurationView();
        if (m_serialController.IsOpen())
            emit(this->*report)(retry);
        return;
    }
    if (!ReopenAfterTransfer())
        return;
    ShowConfigurationView();
    LeaveBusy(Busy::Transfer);
    UpdateWindow();
    emit(this->*report)(retry);
}

void MainWindow::ShowConfigurationView()
{
    if (QWidget *configuration = m_tabRow->view(TabOrder::Configuration))
        ui->tabWidget->setCurrentWidget(configuration);
}

void MainWindow::onStartMorventVdrLogCreation(int start_time, int end_time, int data_type)
{
    m_aisController.sendTarvelPdxvVdq(start_time, end_time, data_type, false);
}

void MainWindow::onSendVdrFtr(QString file_name)
{
    m_aisController.sendTarvelPdxvFtr(file_name, true, false);
}

void MainWindow::onStartMorventVdrLogTransfer()
{
    BaudRateType baud = BAUD38400;
    if (HandOverForTransfer(baud))
        emit launchMorventVdrLogTransfer(PortName(), baud);
}

void MainWindow::onEndMorventVdrLogTransfer()
{
    // Without a hand-over the port never left the link: the data-log view
    // stays on show with what it says about the fetch.
    if (!m_transferHandOver)
        return;
    if (!ReopenAfterTransfer())
        return;
    LeaveBusy(Busy::Transfer);
    UpdateWindow();
}

void MainWindow::onSendUserLoggingControl(bool logging_off)
{
    m_aisController.sendTarvelPdxvEpv(10, QLatin1Char('C'), QLatin1Char(logging_off ? '1' : '0'), false);
}
