/*
 * Ties the engine to one serial link at a time, keeps the list of awaited answers and runs the
 * timers that give up on silence. Opening a link resets what was learnt from the previous unit,
 * then either marks a log replay or starts the detection, which the result timer repeats while the
 * kind is Unknown. A request enters the list with a number and a monotonic time, and leaves it by
 * a matching answer, by age or by detaching the link. The data objects are emptied rather than
 * deleted until the engine dies, because their pointers have gone out in signals.
 */
#include "AisController.h"

#include <QTimer>

#include "AlarmData.h"
#include "BaudRate.h"
#include "BuildConfig.h"
#include "GpsData.h"
#include "MonotonicClock.h"
#include "SatelliteData.h"
#include "SerialController.h"
#include "VesselData.h"

namespace {
constexpr int kWatchdogIntervalMs = 2000;     // RMC, GSA, GSV and the module reply
// The sweep for outdated vessels repeats at this interval, as its handler does not stop the timer.
constexpr int kVdmIntervalMs = 60000;
constexpr int kVdoIntervalMs = 600000;
}  // namespace

AisController::AccessCodes AisController::AccessCodes::FromBuild()
{
    // QStringLiteral builds its text at compile time, so the three build macros must expand to
    // string literals.
    return AccessCodes{QStringLiteral(QM2_ACCESS_CODE_1), QStringLiteral(QM2_ACCESS_CODE_2),
                       QStringLiteral(QM2_ACCESS_CODE_3)};
}

AisController::AisController(QObject* parent)
    : QObject(parent)
    , m_baudIndexInUse(BAUD38400)
    , m_accessCodes(AccessCodes::FromBuild())
{
    // The data objects travel in signals; receivers may queue them.
    qRegisterMetaType<AisController::GNSSType>("AisController::GNSSType");
    // A queued connection can deliver a type only if it is registered. What gets queued is the
    // pointer, not the object, so the object must still exist when the receiver runs.
    qRegisterMetaType<GpsData*>("GpsData*");
    qRegisterMetaType<SatelliteData*>("SatelliteData*");
    qRegisterMetaType<VesselData*>("VesselData*");
    qRegisterMetaType<AlarmData*>("AlarmData*");
    qRegisterMetaType<tSsdData>("tSsdData");
    qRegisterMetaType<AisController::ResultType>("AisController::ResultType");

    m_resultTimer = MakeTimer(ResultIntervalSearchingMs, &AisController::OnResultTimeout);
    m_rmcTimer = MakeTimer(kWatchdogIntervalMs, &AisController::OnRMCTimeout);
    m_gsaTimer = MakeTimer(kWatchdogIntervalMs, &AisController::OnGSATimeout);
    m_gsvTimer = MakeTimer(kWatchdogIntervalMs, &AisController::OnGSVTimeout);
    m_vdmTimer = MakeTimer(kVdmIntervalMs, &AisController::OnVDMTimeout);
    m_vdoTimer = MakeTimer(kVdoIntervalMs, &AisController::OnVDOTimeout);
    wifiReplyTimer = MakeTimer(kWatchdogIntervalMs, &AisController::OnWifiConnectionTimeout);

    // The other four timers stay stopped here. Until a link is attached, a result tick merely
    // expires requests, because probing also needs a link.
    m_resultTimer->start();
    m_vdmTimer->start();
    m_vdoTimer->start();
}

AisController::~AisController()
{
    // The data objects and timers are children; deleting them here, while
    // the engine is still whole, keeps any late signal from reaching a
    // half-destroyed engine.
    delete m_gpsData;
    delete m_satelliteData;
    delete m_vesselData;
    delete m_alarmData;
    for (QTimer* timer : {m_resultTimer, m_rmcTimer, m_gsaTimer, m_gsvTimer, m_vdmTimer, m_vdoTimer,
                          wifiReplyTimer}) {
        // Cut before the delete, so no timeout can call into the engine while it is being taken
        // down.
        timer->disconnect(this);
        delete timer;
    }
}

// Returns a stopped, repeating timer owned by the engine. A handler that wants a single shot has
// to stop its timer itself.
QTimer* AisController::MakeTimer(int intervalMs, void (AisController::*slot)())
{
    auto* timer = new QTimer(this);
    timer->setInterval(intervalMs);
    connect(timer, &QTimer::timeout, this, slot);
    return timer;
}

void AisController::SetAccessCodes(const AccessCodes& codes)
{
    m_accessCodes = codes;
}

// ---- small queries -------------------------------------------------------

int AisController::GetAISType() const
{
    return m_deviceKind;
}

int AisController::GetTarvelSubType() const
{
    return m_featureBits;
}

QString AisController::GetBaudRateInUse() const
{
    return QString::number(m_baudIndexInUse);
}

void AisController::GetVesselStaticData()
{
    SendAIQ(AiqSSD);
}

void AisController::getMessage27Enabled()
{
    SendTarvelCommand(AccessLevel0, ReturnNumber, QStringLiteral("getlrben 0"), false);
}

void AisController::sendBlankLine()
{
    if (!IsLinkAttached())
        return;
    emit Send(QStringLiteral("\r\n"));
}

void AisController::SetWiFiRecoveryMode(bool set)
{
    wifiRecoveryMode = set;
}

// ---- link ----------------------------------------------------------------

bool AisController::IsLinkAttached() const
{
    return !m_serial.isNull();
}

// Every connection made here needs its counterpart in DisconnectLink(), or a replaced link would
// go on feeding the engine.
void AisController::ConnectLink(SerialController* link)
{
    // Unique, so attaching twice to the same link never doubles a line.
    connect(this, &AisController::Send, link, &SerialController::OnSend, Qt::UniqueConnection);
    connect(link, &SerialController::Received, this, &AisController::OnReceived,
            Qt::UniqueConnection);
    m_serial = link;
}

void AisController::DisconnectLink()
{
    // The guarded pointer is null if the link was destroyed first; Qt has then dropped the
    // connections itself, and the pending list is still emptied below.
    if (m_serial) {
        disconnect(this, &AisController::Send, m_serial.data(), &SerialController::OnSend);
        disconnect(m_serial.data(), &SerialController::Received, this, &AisController::OnReceived);
    }
    // Forgotten without a report: the answers can no longer come.
    m_pending.clear();
    m_serial.clear();
}

void AisController::ClearDataObjects()
{
    if (m_alarmData)
        m_alarmData->Clear();
    if (m_vesselData)
        m_vesselData->Clear();
    if (m_satelliteData)
        m_satelliteData->Clear();
    if (m_gpsData)
        m_gpsData->Clear();
}

// Puts the detection's answers back to "not asked yet", so that facts about one unit are not
// credited to the next. The request counter is left alone, which keeps request numbers unique
// across links.
void AisController::ClearCollectedAnswers()
{
    m_versionAnswer.clear();
    m_wifiEnabledAnswer.clear();
    m_wirelessPowerOffAnswer.clear();
    m_wirelessPcaFittedAnswer.clear();
    for (QString& answer : m_epvAnswers)
        answer.clear();
    m_supplyVoltageAnswer.clear();
    m_antiTamperAvailableAnswer.clear();
    m_antiTamperState.clear();
    m_vdrEnabledAnswer.clear();
    m_orbicastAvailableAnswer.clear();
    m_beiDouAllowedAnswer.clear();
    m_versionAnswered = false;
    m_epv4QueryCount = 0;
    m_pendingTestModeCode = -1;
}

void AisController::OnSerialOpened(SerialController* serialController)
{
    if (!serialController)
        return;
    // A second link replacing the first: the first must stop feeding the engine.
    if (m_serial && m_serial != serialController)
        DisconnectLink();

    ConnectLink(serialController);
    ClearDataObjects();
    m_deviceKind = Unknown;
    m_detectionState = Idle;
    m_baudIndexInUse = BAUD38400;
    m_vdmChannelA = m_vdmChannelB = m_vdoChannelA = m_vdoChannelB = 0;
    ClearCollectedAnswers();
    ClearSentenceState();

    if (serialController->IsFile()) {
        // Any kind other than Unknown keeps OnResultTimeout() from probing, so nothing is asked of
        // a file.
        m_deviceKind = LogReplay;
        return;
    }
    // Starting a running timer restarts its interval, so the next probe comes a full interval
    // after the one sent here.
    m_resultTimer->start();
    DetectAISType();
}

void AisController::OnSerialClosed(SerialController* serialController)
{
    // A late close from a link that has already been replaced must not detach the current one.
    if (!serialController || serialController != m_serial)
        return;
    // Its sentences still reach the link, which is closed only afterwards.
    ResetGPSFilter();
    DisconnectLink();
}

// ---- pending requests ----------------------------------------------------

void AisController::AppendPendingRequest(ResultType type, int key, bool silent)
{
    // The number is raised before use, so the first request is 1 and 0 never names a request.
    m_pending.append(PendingRequest{type, key, MonotonicClock::NowMs(), silent, ++m_lastRequestNumber});
    emit RequestQueued(type, key, m_lastRequestNumber);
}

// Takes the oldest entry with this type and key and removes it, so one answer settles one request:
// of two equal requests, the first reply settles the earlier. Without a match, `silent` is left as
// the caller set it.
bool AisController::IsExpectedResult(AisController::ResultType type, int key, bool& silent)
{
    for (int i = 0; i < m_pending.size(); ++i) {
        const PendingRequest& entry = m_pending.at(i);
        if (entry.type == type && entry.key == key) {
            silent = entry.silent;
            // Copied out because `entry` refers into the list and is invalid after removeAt().
            m_lastAnsweredRequest = entry.number;
            m_pending.removeAt(i);
            emit RequestAnswered(type, key, m_lastAnsweredRequest);
            // Leaves at once, since a receiver of the signal may have changed the list.
            return true;
        }
    }
    return false;
}

void AisController::ExpirePendingRequests(bool searching)
{
    const qint64 now = MonotonicClock::NowMs();
    QList<PendingRequest> timedOut;
    // Expired entries are removed first and reported afterwards: a receiver
    // of Timeout() may send a new request at once, which must not land in a
    // list that is still being walked.
    for (int i = 0; i < m_pending.size();) {
        const PendingRequest& entry = m_pending.at(i);
        // Whole seconds, rounded down: an ordinary request of 5,999 ms counts as 5 and stays, at
        // 6,000 ms it goes.
        const qint64 ageSeconds = (now - entry.sentMs) / 1000;
        bool expired = false;
        bool report = false;
        switch (entry.type) {
        // Never expires by age; it waits for its answer or for the link to be detached.
        case ResultPdxvVDQ:
            break;
        case ResultPdxvFileTransfer:
        case ResultPdxvUPD:
            // Strictly older than the limit of 12: 12,999 ms still counts as 12 and stays, 13,000
            // ms expires.
            expired = ageSeconds > LongRequestTimeoutSeconds;
            // Reported even if the request was marked silent, unlike the default case.
            report = true;
            break;
        default:
            expired = ageSeconds >= RequestTimeoutSeconds;
            report = !entry.silent;
            break;
        }
        // While the search goes on only the silent questions it leaves
        // behind are given up (one or more every tick, for as long as no
        // unit answers); everything else waits for the unit.
        if (searching && report)
            expired = false;
        if (expired) {
            if (report)
                timedOut.append(entry);
            // The index stays put, as the next entry moves into this place.
            m_pending.removeAt(i);
        } else {
            ++i;
        }
    }
    for (const PendingRequest& entry : timedOut) {
        emit RequestTimedOut(entry.type, entry.key, entry.number);
        emit Timeout();
    }
}

// ---- timers --------------------------------------------------------------

void AisController::OnResultTimeout()
{
    if (m_deviceKind == Unknown && IsLinkAttached()) {
        // Expiry comes first, so the detection step that follows no longer finds the silent
        // questions just given up.
        ExpirePendingRequests(true);
        DetectAISType();
        return;
    }
    ExpirePendingRequests(false);
}

void AisController::OnRMCTimeout()
{
    m_rmcTimer->stop();
    if (m_gpsData)
        m_gpsData->Clear();
    if (m_vesselData)
        m_vesselData->ClearOwnVesselPosition();
    // Null tells receivers the fix is gone, although the emptied object is kept for reuse.
    emit GpsDataReceived(nullptr);
}

void AisController::OnGSATimeout()
{
    m_gsaTimer->stop();
    if (m_satelliteData)
        m_satelliteData->SetSatellitesInactive();
    // The satellites are kept but marked inactive, so the object itself is sent; it is null if
    // none was created yet.
    emit SatelliteDataReceived(m_satelliteData);
}

void AisController::OnGSVTimeout()
{
    m_gsvTimer->stop();
    if (m_satelliteData)
        m_satelliteData->Clear();
    emit SatelliteDataReceived(nullptr);
}

void AisController::OnVDMTimeout()
{
    if (!m_vesselData)
        return;
    m_vesselData->ClearOutdatedVessels();
    // Sent after every sweep, even when no vessel was dropped.
    emit VesselDataReceived(m_vesselData);
}

void AisController::OnVDOTimeout()
{
    // Nothing is cleared or reported; the timer just stops.
    m_vdoTimer->stop();
}

void AisController::OnWifiConnectionTimeout()
{
    wifiReplyTimer->stop();
    emit WiFiSetTimeout();
}
