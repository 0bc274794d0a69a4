#include "StateMachine.h"

#include <QApplication>
#include <QEvent>
#include <QFutureWatcher>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <QtConcurrent>

#include "AntiTamperTab.h"
#include "CollectVdrLauncherTab.h"
#include "ConfigurationTab.h"
#include "OrbicastTab.h"
#include "Quaymark2Application.h"
#include "SerialController.h"
#include "ThreadSleep.h"
#include "VdrTabMorvent.h"
#include "VossikConfigTab.h"
#include "WiFiTab.h"
#include "WiFiTabMorvent.h"

namespace {
// The unit's network configuration file.
const char kNetworkFilePath[] = "/cfg/usernet.cfg";

// Used as they stand, untranslated.
const char kErrorPrefix[] = "Error - ";
const char kModuleFailed[] = "WiFi module failed to respond.";

const QColor kBlack(Qt::black);
const QColor kRed(Qt::red);

bool InRange(int step, int first, int last)
{
    return step >= first && step <= last;
}
}  // namespace

// A null tab is left out of the connections below and is checked again before its values are read.
StateMachine::StateMachine(ConfigurationTab* configurationTab, VossikConfigTab* vossikTab, WiFiTab* wifiTab,
                           WiFiTabMorvent* wifiTabMorvent, VdrTabMorvent* vdrTabMorvent,
                           AntiTamperTab* antiTamperTab, CollectVdrLauncherTab* collectVdrLauncherTab,
                           OrbicastTab* orbicastTab, QObject* parent)
    : QObject(parent)
    , configurationTab(configurationTab)
    , vossikConfigTab(vossikTab)
    , wifiTab(wifiTab)
    , wifiTabMorvent(wifiTabMorvent)
    , vdrTabMorvent(vdrTabMorvent)
    , antiTamperTab(antiTamperTab)
    , collectVdrLauncherTab(collectVdrLauncherTab)
    , orbicastTab(orbicastTab)
{
    if (configurationTab)
        connect(this, &StateMachine::IsReadyChange, configurationTab, &ConfigurationTab::OnIsReadyChange);
    if (vossikConfigTab)
        connect(this, &StateMachine::IsReadyChange, vossikConfigTab, &VossikConfigTab::OnIsReadyChange);
    if (antiTamperTab)
        connect(this, &StateMachine::IsReadyChange, antiTamperTab, &AntiTamperTab::OnIsReadyChange);
    if (collectVdrLauncherTab)
        connect(this, &StateMachine::IsReadyChange, collectVdrLauncherTab, &CollectVdrLauncherTab::OnIsReadyChange);
    if (orbicastTab)
        connect(this, &StateMachine::IsReadyChange, orbicastTab, &OrbicastTab::OnIsReadyChange);
    // The WiFi tab has a signal of its own, because a run can end with the unit ready but its WiFi
    // module not reached.
    if (wifiTab)
        connect(this, &StateMachine::IsReadyChangeWiFi, wifiTab, &WiFiTab::OnIsReadyChange);

    // Times the pauses of StartWait. One timer is enough, as a single wait runs at a time and
    // m_wait tells which one it is.
    m_waitTimer = new QTimer(this);
    m_waitTimer->setSingleShot(true);
    connect(m_waitTimer, &QTimer::timeout, this, &StateMachine::OnWaitOver);
    // Covers a step that has no request left to end it: one that queued nothing, or whose answer
    // moved nothing. When it fires, the step is treated as unanswered.
    m_answerGiveUp = new QTimer(this);
    m_answerGiveUp->setSingleShot(true);
    connect(m_answerGiveUp, &QTimer::timeout, this, [this]() {
        if (m_wait == NoWait && !IsIdle(state))
            HandleStepTimeout();
    });
    // The watcher signals in this object's thread, so what follows the delay runs here and not on
    // the pool thread.
    m_resetWatcher = new QFutureWatcher<void>(this);
    connect(m_resetWatcher, &QFutureWatcher<void>::finished, this, &StateMachine::OnResetDelayOver);

    // The busy box belongs to the window: it goes when the window closes.
    if (auto* widget = qobject_cast<QWidget*>(parent)) {
        // The top-level window is looked up once, here, so the parent must already sit in its
        // final window.
        m_watchedWindow = widget->window();
        m_watchedWindow->installEventFilter(this);
    }
}

StateMachine::~StateMachine()
{
    // Whoever hears of the box going finds no box left to ask about.
    QMessageBox* box = wifiBusyBox.data();
    wifiBusyBox.clear();
    delete box;
}

void StateMachine::SetWaits(const Waits& waits)
{
    m_waits = waits;
}

// Runs on a pool thread and only sleeps. It touches no member, so the machine can drop the wait
// meanwhile without any locking.
void StateMachine::ResetOnThread(unsigned long delayMs)
{
    ThreadSleep::msleep(delayMs);
}

// Closes the busy box on the window's close event and then passes the event on, so the window
// handles it as usual.
bool StateMachine::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Close)
        closeMsgBoxOnExit();
    return QObject::eventFilter(watched, event);
}

void StateMachine::Status(const QString& message, const QColor& colour)
{
    emit SetStatusMessage(message, colour);
}

// ---- the engine --------------------------------------------------------------

void StateMachine::StateOnAisOpened(AisController* aisController)
{
    // Made afresh each time, so an engine opened twice is connected once.
    for (const QMetaObject::Connection& c : qAsConst(m_connections))
        disconnect(c);
    m_connections.clear();
    CancelWaits();
    engine = aisController;
    state = Idle;
    m_ownRequests.clear();
    m_ownAnswer = m_ownTimeout = m_ownFailure = false;
    m_endHeld = false;
    m_lastRunStep = -1;
    // A new unit starts with its own counts and none of another's module values.
    wifiSetTimeouts = 0;
    wifiConnectTimeouts = 0;
    m_moduleValuesRead = false;
    // Nor the marks of another connection's runs.
    wifiNotAccessed = false;
    m_networkFileNotRead = false;
    m_detectionStatusShown = false;
    if (!engine)
        return;

    using E = AisController;
    using S = StateMachine;
    auto add = [this](const QMetaObject::Connection& c) { m_connections.append(c); };
    add(connect(engine, &E::Variant, this, &S::StateOnVariant));
    add(connect(engine, &E::StaticData, this, &S::StateOnStaticData));
    add(connect(engine, &E::MMSI, this, &S::StateOnMMSI));
    add(connect(engine, &E::VesselType, this, &S::StateOnVesselType));
    add(connect(engine, &E::SBASMode, this, &S::StateOnSBASMode));
    add(connect(engine, &E::Nmea1Baud, this, &S::StateOnNmea1Baud));
    add(connect(engine, &E::Nmea2Baud, this, &S::StateOnNmea2Baud));
    add(connect(engine, &E::Nm1RX4800, this, &S::StateOnNm1RX4800));
    add(connect(engine, &E::GPSFilter, this, &S::StateOnGPSFilter));
    add(connect(engine, &E::MmsiRangeMin, this, &S::StateOnMmsiRangeMin));
    add(connect(engine, &E::MmsiRangeMax, this, &S::StateOnMmsiRangeMax));
    add(connect(engine, &E::GnssType, this, &S::StateOnGnssType));
    add(connect(engine, &E::GnssMode, this, &S::StateOnGnssMode));
    add(connect(engine, &E::Msg27Enabled, this, &S::StateOnMsg27Enabled));
    add(connect(engine, &E::BaudRates, this, &S::StateOnBaudRates));
    add(connect(engine, &E::SRMSwitchBlueLEDFunction, this, &S::StateOnSRMSwitchBlueLEDFunction));
    add(connect(engine, &E::DestinationMMSI, this, &S::StateOnDestinationMMSI));
    add(connect(engine, &E::FrequencyA, this, &S::StateOnFrequencyA));
    add(connect(engine, &E::FrequencyB, this, &S::StateOnFrequencyB));
    add(connect(engine, &E::Msg18LowRate, this, &S::StateOnMsg18LowRate));
    add(connect(engine, &E::Msg18SOGThreshold, this, &S::StateOnMsg18SOGThreshold));
    add(connect(engine, &E::Msg18HighRate, this, &S::StateOnMsg18HighRate));
    add(connect(engine, &E::Msg24Rate, this, &S::StateOnMsg24Rate));
    add(connect(engine, &E::Msg25Text, this, &S::StateOnMsg25Text));
    add(connect(engine, &E::Msg14Text, this, &S::StateOnMsg14Text));
    add(connect(engine, &E::Msg25Check, this, &S::StateOnMsg25Check));
    add(connect(engine, &E::Msg25DAC, this, &S::StateOnMsg25DAC));
    add(connect(engine, &E::Msg25FI, this, &S::StateOnMsg25FI));
    add(connect(engine, &E::wiFiRecevied_connect, this, &S::StateOnWiFiReceived_connect));
    add(connect(engine, &E::wifiNotAccessible, this, &S::StateOnWiFiNotAccessible));
    add(connect(engine, &E::wiFiRecevied_get_w, this, &S::StateOnWiFiReceived_get_w));
    add(connect(engine, &E::wiFiRecevied_get_i, this, &S::StateOnWiFiReceived_get_i));
    add(connect(engine, &E::wiFiRecevied_get_a, this, &S::StateOnWiFiReceived_get_a));
    add(connect(engine, &E::wiFiReceived_scan, this, &S::StateOnWiFiReceived_get_scan));
    add(connect(engine, &E::wiFiRecevied_exit, this, &S::StateOnWiFiReceived_exit));
    add(connect(engine, &E::vdrRecevied_start, this, &S::StateOnVdrReceived_start));
    add(connect(engine, &E::vdrRecevied_end, this, &S::StateOnVdrReceived_end));
    add(connect(engine, &E::orbicastEnabledReceived, this, &S::StateOnOrbicastEnabledReceived));
    add(connect(engine, &E::orbicastEnabledVDOReceived, this, &S::StateOnOrbicastVDOEnabledReceived));
    add(connect(engine, &E::morventPowerStateReceived, this, &S::stateOnMorventWirelessPowerReceived));
    add(connect(engine, &E::morventPowerStateSet, this, &S::stateOnMorventWirelessPowerOffSet));
    add(connect(engine, &E::morventWirelessResetAckReceived, this, &S::stateOnMorventWirelessResetAckReceived));
    add(connect(engine, &E::VossikReset, this, &S::StateResetComplete));
    add(connect(engine, &E::Ack, this, &S::StateOnAck));
    add(connect(engine, &E::Timeout, this, &S::StateOnTimeout));
    add(connect(engine, &E::WiFiSetTimeout, this, &S::StateWiFiSetTimeout));
    add(connect(engine, &E::Error, this, &S::StateOnError));
    add(connect(engine, &E::UnexpectedResult, this, &S::StateOnUnexpectedResult));
    add(connect(engine, &E::AISDeviceType, this, &S::StateOnAISDeviceType));
    add(connect(engine, &E::NoUnitAnswered, this, &S::StateOnNoUnitAnswered));
    // Which request each answer, expiry and failure is about.
    add(connect(engine, &E::RequestQueued, this, &S::OnRequestQueued));
    add(connect(engine, &E::RequestAnswered, this, &S::OnRequestAnswered));
    add(connect(engine, &E::RequestTimedOut, this, &S::OnRequestTimedOut));
    add(connect(engine, &E::RequestFailed, this, &S::OnRequestFailed));
    add(connect(this, &S::setRecoveryMode, engine, &E::SetWiFiRecoveryMode));
}

void StateMachine::StateOnAisClosed(AisController* aisController)
{
    Q_UNUSED(aisController);
    for (const QMetaObject::Connection& c : qAsConst(m_connections))
        disconnect(c);
    m_connections.clear();
    // The engine forgets its requests when the link closes; so does the
    // machine, and no wait outlives the link.
    CancelWaits();
    m_answerGiveUp->stop();
    m_ownRequests.clear();
    m_ownAnswer = m_ownTimeout = m_ownFailure = false;
    // A box that says not to disconnect has nothing more to say.
    CloseBusyBox();
    // A run cut off by the loss of the link ends now, as a failure: nothing
    // more of it can reach the unit.
    if (!IsIdle(state))
        FailRun(m_runIsWrite ? tr("The connection to the AIS was lost during the write; the configuration may be "
                                  "partly written.")
                             : tr("The connection to the AIS was lost during the read."),
                false);
}

// ---- starting a run ------------------------------------------------------------

void StateMachine::OnStartGet()
{
    StartState(GetStart);
}

void StateMachine::OnStartSet()
{
    StartState(SetStart);
}

void StateMachine::StartState(int start)
{
    const bool write = start == SetStart;
    if (!IsIdle(state) || m_wait != NoWait) {
        // The window went busy for this write; it must hear that none runs.
        if (write)
            emit SaveFailed();
        return;
    }
    // The run counts as started while its views are told so: whoever looks
    // at the machine then already finds it busy.
    state = start;
    emit IsReadyChange(false);
    emit IsReadyChangeWiFi(false);
    m_runIsWrite = write;
    m_lastRunStep = -1;
    m_fileFetchRetries = 0;
    // What a read reports it finds out for itself.
    if (!write)
        wifiNotAccessed = m_networkFileNotRead = false;
    if (write) {
        Status(tr("Saving..."));
        // The network module is written only with what was read from this
        // unit's module in this connection.
        const int kind = engine ? engine->GetAISType() : 0;
        if (kind >= AisController::Tarvel && kind <= AisController::TarvelIISO
            && (engine->GetTarvelSubType() & AisController::WiFi) && !m_moduleValuesRead)
            wifiNotAccessed = true;
        if (IsValidState(88))
            ShowBusyBox();
    }
    const int first = GetNextState(start);
    if (write && first == Failed)
        emit SaveFailed();
    RunState(first);
}

// ---- valid steps ---------------------------------------------------------------

bool StateMachine::IsValidState(int step) const
{
    if (!engine)
        return false;
    const int kind = engine->GetAISType();
    // The lists share steps 1 to 5, 43, 45, 65 to 67 and 92, and GetNextState walks over the gaps
    // between the others. On an OlvaneIII, for example, step 5 is followed by 16, and 17 by 43.
    switch (kind) {
    case AisController::Tarvel:
    case AisController::TarvelIICS:
    case AisController::TarvelIISO: {
        const int features = engine->GetTarvelSubType();
        if (InRange(step, 1, 5) || InRange(step, 7, 14) || step == 43 || step == 45 || InRange(step, 65, 67)
            || InRange(step, 69, 71) || step == 92)
            return true;
        if (kind == AisController::TarvelIISO && (step == 15 || step == 72))
            return true;
        // Reading the module needs the feature alone. Writing it also needs values read on this
        // connection, so that blank fields or those of another unit do not reach the module.
        if ((features & AisController::WiFi) && (InRange(step, 30, 36) || (InRange(step, 46, 62) && m_moduleValuesRead)))
            return true;
        if ((features & AisController::VdrLogging) && InRange(step, 37, 38))
            return true;
        if ((features & AisController::Orbicast) && (InRange(step, 39, 40) || InRange(step, 63, 64)))
            return true;
        // Reading the power state and the file (41, 42) needs the USB port; writing them (88 to
        // 90) also needs an edit in the tab. This is evaluated again at each move, so clearing
        // m_edited_state during a run removes those steps that are still ahead.
        if ((features & AisController::WirelessFitted) && (InRange(step, 41, 42) || InRange(step, 88, 90))
            && SerialController::isUsbPortUsed()) {
            if (InRange(step, 41, 42))
                return true;
            return wifiTabMorvent && wifiTabMorvent->m_edited_state == 1;
        }
        return false;
    }
    case AisController::Vossik:
        return InRange(step, 1, 5) || InRange(step, 18, 29) || step == 43 || step == 45 || InRange(step, 65, 67)
            || InRange(step, 75, 87) || step == 91 || step == 92;
    case AisController::OlvaneIII:
        return InRange(step, 1, 5) || InRange(step, 16, 17) || step == 43 || step == 45 || InRange(step, 65, 67)
            || InRange(step, 73, 74) || step == 92;
    default:
        return false;
    }
}

// Searches strictly after from, so a step never follows itself. When nothing valid is left up to
// SetEnd, the result is Failed.
int StateMachine::GetNextState(int from) const
{
    for (int step = from + 1; step <= SetEnd; ++step) {
        if (IsValidState(step))
            return step;
    }
    return Failed;
}

// ---- running and ending steps --------------------------------------------------

void StateMachine::RunState(int step, bool again)
{
    m_answerGiveUp->stop();
    if (!again || step != m_lastRunStep) {
        // A new step: its requests are told apart from those of the last.
        ++m_stepRun;
        m_retries = 0;
        m_lastRunStep = step;
    }
    m_ownAnswer = m_ownTimeout = m_ownFailure = false;
    m_lastOwnAnswered = 0;
    state = step;
    if (!engine)
        return;
    engine->sendBlankLine();

    const int queuedBefore = m_ownRequests.size();
    m_issuing = true;
    m_issueFailed = false;
    IssueRequest(step);
    m_issuing = false;
    if (m_issueFailed) {
        LeaveModuleCommandMode();
        FailRun(m_issueError);
        return;
    }
    // A request that queued nothing (the engine dropped it) waits for nothing:
    // it is given up like an unanswered one. The reset step waits for the
    // unit's restart; it arms its own give-up.
    const bool requestStep = !IsIdle(step) && step != GetEnd && step != SetEnd && step != 91;
    if (requestStep && m_ownRequests.size() == queuedBefore)
        ArmAnswerGiveUp();
}

void StateMachine::IssueRequest(int step)
{
    AisController& e = *engine;
    ConfigurationTab* c = configurationTab;
    VossikConfigTab* v = vossikConfigTab;
    WiFiTab* w = wifiTab;
    switch (step) {
    case 2: e.GetVersion(false); break;
    case 3: e.GetVesselStaticData(); break;
    case 4: e.GetMMSI(); break;
    case 5: e.GetVesselType(); break;
    case 6: e.GetSBASMode(); break;
    case 7: e.GetNmea1Baud(); break;
    case 8: e.GetNmea2Baud(); break;
    case 9: e.GetNm1RX4800(); break;
    case 10: e.GetGPSFilter(); break;
    case 11: e.GetMmsiRangeMin(); break;
    case 12: e.GetMmsiRangeMax(); break;
    case 13: e.GetGnssType(); break;
    case 14: e.GetGnssMode(); break;
    case 15: e.getMessage27Enabled(); break;
    case 16: e.GetBaudRates(); break;
    case 17: e.GetSRMSwitchBlueLEDFunction(); break;
    case 18: e.GetDestinationMMSI(); break;
    case 19: e.GetFrequencyA(); break;
    case 20: e.GetFrequencyB(); break;
    case 21: e.GetMsg18LowRate(); break;
    case 22: e.GetMsg18SOGThreshold(); break;
    case 23: e.GetMsg18HighRate(); break;
    case 24: e.GetMsg24Rate(); break;
    case 25: e.GetMsg25Text(); break;
    case 26: e.GetMsg14Text(); break;
    case 27: e.GetMsg25HoldCheck(); break;
    case 28: e.GetMsg25DAC(); break;
    case 29: e.GetMsg25FI(); break;
    case 30: e.ChangeToWiFiConnection(true); break;
    case 31: e.sendGetW(); break;
    case 32: e.sendGetI(); break;
    case 33: e.sendGetA(); break;
    case 34: e.sendScan(); break;
    case 35: e.sendReboot(); break;
    case 36: e.sendExit(); break;
    case 37: e.sendGetVdrStartDate(); break;
    case 38: e.sendGetVdrEndDate(); break;
    case 39: e.sendGetOrbicastEnabled(); break;
    case 40: e.sendGetOrbicastVdoEnabled(); break;
    case 41: e.GetMorventWiFiPowerState(false); break;
    case 42: e.sendTarvelPdxvFtr(QLatin1String(kNetworkFilePath), false, false); break;
    case 46: e.ChangeToWiFiConnection(true); break;
    case 47: e.SetWlanJoin(w ? w->getNetworkType() : QString()); break;
    case 48: e.SetApmodeSSID(w ? w->getApmodeSsid() : QString()); break;
    case 49: e.SetApmodePass(w ? w->getApmodePass() : QString()); break;
    case 50: e.SetIpDhcp(w ? w->getIpDhcp() : QString()); break;
    case 51: e.SetWlanChannel(w ? w->getWlanChannel() : QString()); break;
    case 52: e.SetWlanSSID(w ? w->getWlanSSID() : QString()); break;
    case 53: e.SetWlanPass(w ? w->getWlanPass() : QString()); break;
    case 54: e.SetIpAddress(w ? w->getIpAddress() : QString()); break;
    case 55: e.SetIpNetMask(w ? w->getIpNetMask() : QString()); break;
    case 56: e.SetIpGateway(w ? w->getIpGateway() : QString()); break;
    case 57: e.SetIpProtocol(w ? w->getIpProtocol() : QString()); break;
    case 58: e.SetIpLocalPort(w ? w->getIpLocalPort() : QString()); break;
    case 59: e.SetJoin(w ? w->getWlanSSID() : QString()); break;
    case 60: e.SetSave(QString()); break;
    case 61: e.sendReboot(); break;
    case 62: e.sendExit(); break;
    case 63: e.sendSetOrbicastEnabled(orbicastTab ? orbicastTab->getOrbicastEnabled() : QStringLiteral("0")); break;
    case 64:
        e.sendSetOrbicastVdoEnabled(orbicastTab ? orbicastTab->getOrbicastVdoEnabled() : QStringLiteral("0"));
        break;
    case 65:
        if (c)
            e.SetVesselStaticData(c->vesselName, c->callSign, c->dimensionA, c->dimensionB, c->dimensionC,
                                  c->dimensionD);
        break;
    case 66:
        if (c)
            e.SetMMSI(c->mmsi);
        break;
    case 67:
        if (c)
            e.SetVesselType(c->vesselType);
        break;
    case 68:
        if (c)
            e.SetSBASMode(c->sbasMode);
        break;
    case 69:
        if (c)
            e.SetNmeaBauds(c->nmea1Baud, c->nmea2Baud);
        break;
    case 70:
        if (c)
            e.SetGPSFilter(c->gpsFilter);
        break;
    case 71:
        if (c)
            e.SetGnssMode(c->gnssMode);
        break;
    case 72:
        if (c)
            e.SetMsg27Enabled(c->message27Enabled);
        break;
    case 73:
        if (c)
            e.SetBaudRates(c->rs232Baud, c->nmeaBaud, c->hasNmeaInput ? c->nmeaInputBaud : 0);
        break;
    case 74:
        if (c)
            e.SetSRMSwitchBlueLEDFunction(AisController::SRMSwitch(c->srmSwitch), AisController::BlueLED(c->blueLed));
        break;
    case 75:
        if (v)
            e.SetDestinationMMSI(v->FetchDestMmsi());
        break;
    case 76:
        if (c)
            e.SetFrequencyA(c->frequencyA);
        break;
    case 77:
        if (c)
            e.SetFrequencyB(c->frequencyB);
        break;
    case 78:
        if (v)
            e.SetMsg18LowRate(static_cast<unsigned short>(v->msg18LowRate));
        break;
    case 79:
        if (v)
            e.SetMsg18SOGThreshold(double(v->FetchMsg18RateSOG()));
        break;
    case 80:
        if (v)
            e.SetMsg18HighRate(static_cast<unsigned short>(v->msg18HighRate));
        break;
    case 81:
        if (v)
            e.SetMsg24Rate(static_cast<unsigned short>(v->msg24And25Rate));
        break;
    case 82:
        if (v)
            e.SetMsg25Text(v->msg25Text);
        break;
    case 83:
        if (v)
            e.SetMsg14Text(v->msg14Text);
        break;
    case 84:
        if (v)
            e.SetMsg25HoldCheck(v->msg25Mode != 0);
        break;
    case 85:
        if (v)
            e.SetMsg25DAC(v->msg25Dac);
        break;
    case 86:
        if (v)
            e.SetMsg25FI(v->msg25Fi);
        break;
    case 87: e.ClearHoldId(); break;
    case 88:
        if (wifiTabMorvent)
            e.sendMorventWiFiPowerState(wifiTabMorvent->m_wireless_off);
        break;
    case 89: {
        int size = 0;
        if (wifiTabMorvent)
            wifiTabMorvent->getSendFileDetails(size);
        // A file that could not be made is not announced: the unit would be
        // told of nothing to take, and the write would end as if saved.
        if (size <= 0) {
            m_issueFailed = true;
            m_issueError = tr("The network configuration file was not sent.");
            break;
        }
        e.sendTarvelPdxvFts(QLatin1String(kNetworkFilePath), size, false);
        break;
    }
    case 90: e.sendMorventWiFiReset(); break;
    case 91:
        Status(tr("Resetting for changes to take effect..."));
        // Only the wait runs on the pool; the request is made here, in the
        // engine's thread, once it is over.
        m_resetRequested = false;
        m_wait = BeforeReset;
        m_resetWatcher->setFuture(
            QtConcurrent::run(&StateMachine::ResetOnThread, static_cast<unsigned long>(m_waits.beforeResetMs)));
        break;
    default:
        // The idle steps and the marks send only the blank line.
        break;
    }
}

void StateMachine::EndState(int step)
{
    if (state != step && IsReadStep(state)) {
        LeaveModuleCommandMode();
        Status(tr("Internal Error - Received incorrect response"), kRed);
        if (engine)
            engine->sendBlankLine();
        state = Failed;
        m_answerGiveUp->stop();
        return;
    }
    // In a write, an answer that names another step still ends the current one.
    if (!IsIdle(state))
        state = GetNextState(state);
    if (state == 66) {
        if (configurationTab && configurationTab->mmsiEdited) {
            RunState(66);
            return;
        }
        state = GetNextState(66);
    }
    if (state == 87)
        state = GetNextState(87);
    // Another send of a step (a retry, or the send it retried) may still
    // await its answer: the write is not reported saved until it has come,
    // and been passed over, or expired.
    if (state == SetEnd && !m_ownRequests.isEmpty()) {
        m_answerGiveUp->stop();
        m_endHeld = true;
        m_heldStep = step;
        return;
    }
    if (state == GetEnd || state == SetEnd)
        FinishRun();
    RunState(state);
}

void StateMachine::FinishRun()
{
    const QString suffix = wifiNotAccessed ? tr(" EXCEPT WiFi (not accessed)") : QString();
    if (state == GetEnd) {
        if (m_networkFileNotRead)
            Status(tr("Ready") + suffix + tr(" EXCEPT network file (not read)"), kRed);
        else
            Status(tr("Ready") + suffix);
        CloseBusyBox();
    } else {
        // The pause before the read-back belongs to the write: it runs
        // before anyone hears that the write has ended, so nothing else
        // starts on the unit in it.
        rereadAfterSave = true;
        const bool accessPoint = wifiTabMorvent && wifiTabMorvent->isApModeBeingSet();
        const bool station = wifiTabMorvent && wifiTabMorvent->isStationModeBeingSet();
        StartWait(AfterWrite, accessPoint ? m_waits.afterAccessPointWriteMs
                                          : station ? m_waits.afterStationWriteMs : m_waits.afterWriteMs);
        emit SaveCompleted();
        Status(tr("Configuration saved to the AIS") + suffix);
    }
    emit IsReadyChangeWiFi(!wifiNotAccessed);
    wifiNotAccessed = false;
    state = Done;
    emit IsReadyChange(true);
}

void StateMachine::FailRun(const QString& reason, bool lineOpen)
{
    m_answerGiveUp->stop();
    CancelWaits();
    Status(QLatin1String(kErrorPrefix) + reason, kRed);
    if (engine && lineOpen)
        engine->sendBlankLine();
    state = Failed;
    CloseBusyBox();
    if (m_runIsWrite)
        emit SaveFailed();
}

// ---- own requests ----------------------------------------------------------------

void StateMachine::OnRequestQueued(AisController::ResultType type, int key, quint64 request)
{
    // Queued while the machine asks, or, of the same kind, while the engine
    // handles the answer to its request (a second static-data sentence to
    // come): its own.
    const bool continuation = m_ownAnswer && type == m_ownAnswerType && key == m_ownAnswerKey;
    // Take static data that comes in two sentences. RequestAnswered for the first sets m_ownAnswer
    // and arms the give-up. A request of the same type and key, queued before a slot takes that
    // answer, is entered here under the same m_stepRun and stops the give-up, so the step goes on
    // waiting.
    if (m_issuing || continuation) {
        m_ownRequests.insert(request, m_stepRun);
        m_answerGiveUp->stop();
    }
}

int StateMachine::TakeOwnRequest(quint64 request)
{
    // 1: the current step's; 0: an earlier step's; -1: another view's.
    const auto own = m_ownRequests.find(request);
    if (own == m_ownRequests.end())
        return -1;
    const bool current = own.value() == m_stepRun;
    // Forgotten whichever step it belongs to, so each request counts once and leftovers of earlier
    // steps do not pile up.
    m_ownRequests.erase(own);
    return current ? 1 : 0;
}

bool StateMachine::EndHeldWrite()
{
    if (!m_endHeld || !m_ownRequests.isEmpty() || m_wait != NoWait)
        return false;
    m_endHeld = false;
    state = m_heldStep;
    EndState(m_heldStep);
    return true;
}

void StateMachine::LeaveModuleCommandMode()
{
    // A module left in command mode takes every line sent to the unit, which
    // then answers nothing until it is powered off: a run given up inside
    // the module's steps (unanswered, refused) first sends it back, as the
    // exit step does.
    if (engine && IsModuleStep(state))
        engine->sendExit();
}

bool StateMachine::HasCurrentRequests() const
{
    for (auto it = m_ownRequests.cbegin(); it != m_ownRequests.cend(); ++it) {
        if (it.value() == m_stepRun)
            return true;
    }
    return false;
}

void StateMachine::OnRequestAnswered(AisController::ResultType type, int key, quint64 request)
{
    const int own = TakeOwnRequest(request);
    if (own >= 0 && EndHeldWrite())
        return;
    if (own != 1 || m_wait != NoWait)
        return;
    m_lastOwnAnswered = request;
    m_ownAnswer = true;
    m_ownAnswerType = type;
    m_ownAnswerKey = key;
    // Should the answer end nothing, the step is not left waiting for ever.
    // The file transfers end through the main window's hand-over instead.
    if (!HasCurrentRequests() && state != 42 && state != 89 && state != 91)
        ArmAnswerGiveUp();
}

void StateMachine::OnRequestTimedOut(AisController::ResultType, int, quint64 request)
{
    // A retry of the same request may still be on its way: only the last counts.
    const int own = TakeOwnRequest(request);
    if (own >= 0 && EndHeldWrite())
        return;
    if (own == 1 && !HasCurrentRequests() && m_wait == NoWait)
        m_ownTimeout = true;
}

void StateMachine::OnRequestFailed(AisController::ResultType, int, quint64 request)
{
    const int own = TakeOwnRequest(request);
    if (own >= 0 && EndHeldWrite())
        return;
    if (own == 1 || (own < 0 && request != 0 && request == m_lastOwnAnswered))
        m_ownFailure = true;
}

// The gate of the answer slots. It returns true once for each marked answer, so a value that
// another view asked for leaves the run alone.
bool StateMachine::TakeOwnAnswer()
{
    if (m_wait != NoWait || !m_ownAnswer)
        return false;
    m_ownAnswer = false;
    return true;
}

// Starting the timer again restarts its full time. The restart awaited in step 91 has a limit of
// its own.
void StateMachine::ArmAnswerGiveUp()
{
    m_answerGiveUp->start(state == 91 ? m_waits.restartGiveUpMs : m_waits.answerGiveUpMs);
}

// ---- time-outs and errors ----------------------------------------------------------

void StateMachine::StateOnTimeout()
{
    // Timeout does not say which request expired; the flag set by OnRequestTimedOut tells whether
    // it was this step's last one.
    if (!m_ownTimeout)
        return;
    m_ownTimeout = false;
    // The reset step waits for the unit's restart report, not for the reply.
    if (state == 91)
        return;
    HandleStepTimeout();
}

// Counts the repeat and judges it in one go. With a MaxRetries of 2 the calls for a step would
// give true, true, false: two repeats after the first attempt. RunState sets the count back when
// the step changes.
bool StateMachine::RetryAllowed()
{
    return ++m_retries <= MaxRetries;
}

void StateMachine::HandleStepTimeout()
{
    m_answerGiveUp->stop();
    if (state == 30 || state == 46) {
        if (wifiConnectTimeouts++ == 0) {
            Status(tr("Timeout accessing WiFi module...retrying"));
            RunState(state, true);
            return;
        }
        emit setRecoveryMode(true);
        wifiNotAccessed = true;
        wifiConnectTimeouts = 0;
        state = state == 30 ? 35 : 61;
        EndState(state);
        return;
    }
    if (IsReadStep(state) || IsWriteStep(state)) {
        wifiConnectTimeouts = 0;
        if (!RetryAllowed()) {
            if (state == 42) {
                // The unit does not give its network file: the read goes on
                // without it, and says so at its end.
                m_networkFileNotRead = true;
                ClearNetworkFileEdits();
                EndState(42);
                return;
            }
            LeaveModuleCommandMode();
            FailRun(state == 89 ? tr("The network configuration file was not sent.") : tr("The AIS did not respond."));
            return;
        }
        Status(IsReadStep(state) ? tr("Timeout reading AIS Configuration...retrying")
                                 : tr("Timeout writing AIS Configuration...retrying"));
        RunState(state, true);
    }
}

void StateMachine::StateWiFiSetTimeout()
{
    // Only the module's set commands start the engine's reply watch, and only
    // the write steps send them.
    if (m_wait != NoWait || !InRange(state, 47, 60))
        return;
    Status(tr("Timeout writing WiFi Configuration...retrying"));
    if (wifiSetTimeouts <= 2) {
        ++wifiSetTimeouts;
        RunState(state, true);
        return;
    }
    wifiSetTimeouts = 0;
    LeaveModuleCommandMode();
    FailRun(QLatin1String(kModuleFailed));
}

void StateMachine::StateOnError(QString dummy)
{
    if (m_issuing) {
        m_issueFailed = true;
        m_issueError = dummy;
        return;
    }
    // While no unit is identified the errors are the search's own (an
    // unsupported unit): nothing else would show them.
    if (engine && engine->GetAISType() == AisController::Unknown && IsIdle(state)) {
        ShowDetectionStatus(QLatin1String(kErrorPrefix) + dummy);
        return;
    }
    if (!m_ownFailure || m_wait != NoWait)
        return;
    m_ownFailure = false;
    LeaveModuleCommandMode();
    FailRun(dummy);
}

// Leaves the run as it is; the step ends through its own answer, expiry or failure.
void StateMachine::StateOnUnexpectedResult(QString dummy)
{
    Q_UNUSED(dummy);
}

void StateMachine::StateOnAISDeviceType(int aisType, int tarvelSubState, QString lock_state)
{
    Q_UNUSED(tarvelSubState);
    Q_UNUSED(lock_state);
    if (aisType == AisController::Unknown) {
        // A unit of the family answered, with a version of no known kind.
        ShowDetectionStatus(tr("The AIS unit's version could not be read."));
        return;
    }
    if (!m_detectionStatusShown)
        return;
    // Found after all: what was said of the search no longer holds.
    m_detectionStatusShown = false;
    const Quaymark2Application* app = Quaymark2Application::instance();
    const QString port = app ? app->PortName() : QString();
    Status(tr("Connected to Serial Port: ") + SerialController::GetPortFriendlyName(port) + QStringLiteral(" ..."));
}

void StateMachine::StateOnNoUnitAnswered()
{
    const Quaymark2Application* app = Quaymark2Application::instance();
    const QString port = app ? app->PortName() : QString();
    const QString friendly = SerialController::GetPortFriendlyName(port);
    ShowDetectionStatus(tr("No AIS unit has answered on %1 (tried 38400, 115200, 4800, 9600 and 19200 baud); "
                           "still trying.")
                            .arg(friendly.isEmpty() ? port : friendly));
}

void StateMachine::ShowDetectionStatus(const QString& message)
{
    m_detectionStatusShown = true;
    Status(message, kRed);
}

// ---- answers ---------------------------------------------------------------------

void StateMachine::StateOnVariant(QString)
{
    // The simple slots below follow this pattern: take the answer, then name the read step it
    // belongs to. The number lets EndState catch a mismatch: a version that arrives as the answer
    // in step 4 gives the internal error.
    if (TakeOwnAnswer())
        EndState(2);
}

void StateMachine::StateOnStaticData(tSsdData static_data)
{
    if (!TakeOwnAnswer())
        return;
    // Without a name the engine keeps an answer pending for the sentence
    // that carries it; that one ends the step, or its expiry asks again.
    if (!static_data.nameValid)
        return;
    // The same signal answers the read at 3 and the write at 65, so the current state decides
    // which one is named. The MMSI and the vessel type are handled alike.
    EndState(IsWriteStep(state) ? 65 : 3);
}

void StateMachine::StateOnMMSI(QString)
{
    if (TakeOwnAnswer())
        EndState(IsWriteStep(state) ? 66 : 4);
}

void StateMachine::StateOnVesselType(int)
{
    if (TakeOwnAnswer())
        EndState(IsWriteStep(state) ? 67 : 5);
}

void StateMachine::StateOnSBASMode(int)
{
    if (TakeOwnAnswer())
        EndState(6);
}

// The write of the baud rates, step 69, is on StateOnAck's list, so this slot names only the read
// step.
void StateMachine::StateOnNmea1Baud(int)
{
    if (TakeOwnAnswer())
        EndState(7);
}

void StateMachine::StateOnNmea2Baud(int)
{
    if (TakeOwnAnswer())
        EndState(8);
}

void StateMachine::StateOnNm1RX4800(int)
{
    if (TakeOwnAnswer())
        EndState(9);
}

void StateMachine::StateOnGPSFilter(uint)
{
    if (TakeOwnAnswer())
        EndState(10);
}

void StateMachine::StateOnMmsiRangeMin(uint)
{
    if (TakeOwnAnswer())
        EndState(11);
}

void StateMachine::StateOnMmsiRangeMax(uint)
{
    if (TakeOwnAnswer())
        EndState(12);
}

void StateMachine::StateOnGnssType(AisController::GNSSType)
{
    if (TakeOwnAnswer())
        EndState(13);
}

void StateMachine::StateOnGnssMode(int)
{
    if (TakeOwnAnswer())
        EndState(14);
}

void StateMachine::StateOnMsg27Enabled(int)
{
    if (TakeOwnAnswer())
        EndState(15);
}

void StateMachine::StateOnBaudRates(int, int, int)
{
    if (TakeOwnAnswer())
        EndState(16);
}

void StateMachine::StateOnSRMSwitchBlueLEDFunction(int, int)
{
    if (TakeOwnAnswer())
        EndState(17);
}

void StateMachine::StateOnDestinationMMSI(QString)
{
    if (TakeOwnAnswer())
        EndState(18);
}

void StateMachine::StateOnFrequencyA(double)
{
    if (TakeOwnAnswer())
        EndState(19);
}

void StateMachine::StateOnFrequencyB(double)
{
    if (TakeOwnAnswer())
        EndState(20);
}

void StateMachine::StateOnMsg18LowRate(int)
{
    if (TakeOwnAnswer())
        EndState(21);
}

void StateMachine::StateOnMsg18SOGThreshold(double)
{
    if (TakeOwnAnswer())
        EndState(22);
}

void StateMachine::StateOnMsg18HighRate(int)
{
    if (TakeOwnAnswer())
        EndState(23);
}

void StateMachine::StateOnMsg24Rate(int)
{
    if (TakeOwnAnswer())
        EndState(24);
}

void StateMachine::StateOnMsg25Text(QString)
{
    if (TakeOwnAnswer())
        EndState(25);
}

void StateMachine::StateOnMsg14Text(QString)
{
    if (TakeOwnAnswer())
        EndState(26);
}

void StateMachine::StateOnMsg25Check(int)
{
    if (TakeOwnAnswer())
        EndState(27);
}

void StateMachine::StateOnMsg25DAC(int)
{
    if (TakeOwnAnswer())
        EndState(28);
}

void StateMachine::StateOnMsg25FI(int)
{
    if (TakeOwnAnswer())
        EndState(29);
}

void StateMachine::StateOnWiFiReceived_connect()
{
    if (TakeOwnAnswer())
        EndState(30);
}

void StateMachine::StateOnWiFiNotAccessible()
{
    if (!TakeOwnAnswer())
        return;
    // The run does not fail when the module is out of reach. The flag makes FinishRun add the
    // exception to the status, and the jumps below go on to the exit step: EndState(35) leads to
    // 36, EndState(61) to 62.
    wifiNotAccessed = true;
    if (state == 30) {
        state = 35;
        EndState(35);
    } else if (state == 46) {
        state = 61;
        EndState(61);
    }
}

void StateMachine::StateOnWiFiReceived_get_w(QString, QString, QString, QString)
{
    if (TakeOwnAnswer())
        EndState(31);
}

void StateMachine::StateOnWiFiReceived_get_i(QString, QString, QString, QString, QString)
{
    if (TakeOwnAnswer())
        EndState(32);
}

void StateMachine::StateOnWiFiReceived_get_a(QString, QString)
{
    if (!TakeOwnAnswer())
        return;
    // Step 33 is the last of the three value reads from the module, so from here on a write may
    // include steps 46 to 62.
    if (state == 33)
        m_moduleValuesRead = true;
    // Passes over the scan at 34 and the reboot at 35; the next step is the exit at 36.
    state = 35;
    EndState(35);
}

void StateMachine::StateOnWiFiReceived_get_scan(QStringList)
{
    if (TakeOwnAnswer())
        EndState(34);
}

void StateMachine::StateOnWiFiReceived_exit()
{
    if (!TakeOwnAnswer())
        return;
    // An exit reported during the reboot step already means that the module has been left. Step 35
    // is then counted as 36 and no separate exit is sent; 61 and 62 pair up in the same way.
    switch (state) {
    case 35:
        state = 36;
        EndState(36);
        break;
    case 36:
        EndState(36);
        break;
    case 61:
        state = 62;
        EndState(62);
        break;
    case 62:
        EndState(62);
        break;
    default:
        break;
    }
}

void StateMachine::StateOnVdrReceived_start(QString)
{
    if (TakeOwnAnswer())
        EndState(37);
}

void StateMachine::StateOnVdrReceived_end(QString)
{
    if (TakeOwnAnswer())
        EndState(38);
}

void StateMachine::StateOnOrbicastEnabledReceived(QString)
{
    if (TakeOwnAnswer())
        EndState(39);
}

void StateMachine::StateOnOrbicastVDOEnabledReceived(QString)
{
    if (TakeOwnAnswer())
        EndState(40);
}

void StateMachine::stateOnMorventWirelessPowerReceived(bool state)
{
    if (!TakeOwnAnswer())
        return;
    // The parameter hides the member of the same name, hence this->state below. When it is true,
    // 42 counts as done and the read moves on to 43; when it is false, EndState(41) goes on to
    // fetch the file at 42.
    if (state) {
        // Switched off: there is no file to fetch, and nothing of the file
        // tab's is left to write.
        this->state = 42;
        ClearNetworkFileEdits();
        EndState(42);
        return;
    }
    EndState(41);
}

void StateMachine::stateOnMorventWirelessPowerOffSet(bool state)
{
    if (!TakeOwnAnswer())
        return;
    // There are three outcomes. Off before and on now: a wait, then on from 90. Off now: straight
    // on from 90. On before and after: EndState(88) goes on to the file at 89 and the reset at 90.
    // After 90 a Tarvel unit reaches 92.
    const bool offBefore = wifiTabMorvent && wifiTabMorvent->m_wireless_off_reported;
    if (offBefore && !state) {
        StartWait(AfterModuleSwitchOn, m_waits.afterModuleSwitchOnMs);
        return;
    }
    if (state) {
        this->state = 90;
        EndState(90);
        return;
    }
    EndState(88);
}

void StateMachine::stateOnMorventWirelessResetAckReceived()
{
    if (!TakeOwnAnswer() || state != 90)
        return;
    // Step 90 stays the current one during this wait; OnWaitOver ends it.
    StartWait(AfterModuleReset, m_waits.afterModuleResetMs);
}

// A restart reported during the delay before the request finds m_wait at BeforeReset and is
// ignored.
void StateMachine::StateResetComplete()
{
    // Only the restart that the machine asked for ends its reset step.
    if (m_wait != NoWait || state != 91 || !m_resetRequested)
        return;
    m_resetRequested = false;
    EndState(91);
}

void StateMachine::StateOnAck(QString)
{
    if (!TakeOwnAnswer())
        return;
    // An acknowledgement names no setting, so it ends the current step, but only for the writes
    // listed here. Steps 65 to 67 end through the slots for static data, MMSI and vessel type, and
    // 88 to 90 have signals of their own.
    if (!(InRange(state, 47, 60) || state == 63 || state == 64 || InRange(state, 69, 87)))
        return;
    // For network type 7 the join is left out: with 59 marked as current, EndState goes on to the
    // save at 60.
    if (state == 58 && wifiTab && wifiTab->getNetworkType() == QLatin1String("7"))
        state = 59;
    EndState(state);
}

// ---- the network file ------------------------------------------------------------

void StateMachine::ClearNetworkFileEdits()
{
    if (!wifiTabMorvent || wifiTabMorvent->m_edited_state == 0)
        return;
    // With this at 0, IsValidState leaves steps 88 to 90 out of the next write.
    wifiTabMorvent->m_edited_state = 0;
    // The window folds the tabs' edited states on this signal.
    emit wifiTabMorvent->SetEditedState();
}

void StateMachine::stateOnMorventFileTransferCompleteGet(bool retry)
{
    if (m_wait != NoWait || state != 42)
        return;
    // The read goes on without the file once its fetches are used up, and
    // says so at its end.
    if (retry && ++m_fileFetchRetries <= MaxFileFetchRetries) {
        RunState(42, true);
        return;
    }
    m_networkFileNotRead = retry || (wifiTabMorvent && wifiTabMorvent->isFileReadFailed());
    m_fileFetchRetries = 0;
    ClearNetworkFileEdits();
    EndState(42);
}

void StateMachine::stateOnMorventFileTransferCompleteSet(bool retry)
{
    if (m_wait != NoWait || state != 89)
        return;
    if (retry) {
        // Some of the file did not reach the unit: nothing is saved, and the
        // file view's edit stays to be written.
        FailRun(tr("The network configuration file was not sent."));
        return;
    }
    EndState(89);
}

// ---- waits -----------------------------------------------------------------------

void StateMachine::StartWait(Wait wait, int milliseconds)
{
    // The timer and m_wait are shared, so a new wait replaces one still running. A negative length
    // becomes 0, and even then OnWaitOver runs from the event loop, not within this call.
    m_answerGiveUp->stop();
    m_wait = wait;
    m_waitTimer->start(qMax(0, milliseconds));
}

void StateMachine::OnWaitOver()
{
    const Wait wait = m_wait;
    // Cleared before the switch, because StartState refuses to begin while a wait is set.
    m_wait = NoWait;
    switch (wait) {
    case AfterWrite:
        // The read-back.
        rereadAfterSave = false;
        // rereadAfterSave has to be false by now: EndState looks at it after each step and would
        // otherwise start this wait again in the middle of the read.
        StartState(GetStart);
        break;
    case AfterModuleSwitchOn:
        // After switching the module on, the file at 89 and the reset at 90 are passed over.
        state = 90;
        EndState(90);
        break;
    case AfterModuleReset:
        EndState(90);
        break;
    // This delay is timed by the pool task and ends in OnResetDelayOver, not here.
    case BeforeReset:
    case NoWait:
        break;
    }
}

// Leaves the state and the give-up timer as they are; the callers see to those.
void StateMachine::CancelWaits()
{
    // A reset task still asleep finds the machine no longer waiting for it.
    m_waitTimer->stop();
    m_wait = NoWait;
    rereadAfterSave = false;
    m_resetRequested = false;
}

void StateMachine::OnResetDelayOver()
{
    if (m_wait != BeforeReset)
        return;
    m_wait = NoWait;
    if (state != 91 || !engine)
        return;
    // As in RunState, the request is marked as the step's own, and an error raised within the call
    // is acted on after it returns.
    m_issuing = true;
    m_issueFailed = false;
    engine->ResetUnit();
    m_issuing = false;
    if (m_issueFailed) {
        FailRun(m_issueError);
        return;
    }
    m_resetRequested = true;
    // Bounds the wait for the restart report, which might never come. It is armed after the
    // request, since queuing one stops the give-up.
    ArmAnswerGiveUp();
}

// ---- the busy box ----------------------------------------------------------------

void StateMachine::ShowBusyBox()
{
    // A second write takes the place of the first one's box.
    CloseBusyBox();
    // Null when the machine's parent is no widget; the box then has no parent window.
    QWidget* window = qobject_cast<QWidget*>(m_watchedWindow.data());
    auto* box = new QMessageBox(window);
    box->setIcon(QMessageBox::Information);
    box->setWindowIcon(QIcon(QStringLiteral(":/Images/Resources/Quaymark2.ico")));
    box->setStandardButtons(QMessageBox::NoButton);
    box->setText(tr("A WiFi configuration is in progress. This may take a while. Do not disconnect."));
    // Not modal: the run goes on, and the window stays usable under it.
    box->setWindowModality(Qt::NonModal);
    // show() returns at once, unlike exec(), so the first step of the write is not held up.
    box->show();
    wifiBusyBox = box;
}

void StateMachine::CloseBusyBox()
{
    if (!wifiBusyBox)
        return;
    QMessageBox* box = wifiBusyBox.data();
    // Cleared before done(), whose signals may run other code; a nested call then finds no box and
    // returns. The box itself is deleted later, from the event loop, in case one of its own
    // handlers led here.
    wifiBusyBox.clear();
    box->done(1);
    box->deleteLater();
}

// Null while no box is open.
QMessageBox* StateMachine::BusyBox() const
{
    return wifiBusyBox.data();
}

void StateMachine::closeMsgBoxOnExit()
{
    CloseBusyBox();
}
