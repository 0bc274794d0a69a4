#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

#include "AisDecode.h"
#include "FragmentAssembly.h"
#include "cNmeaSentence.h"
#include "tSsdData.h"

class AlarmData;
class GpsData;
class QTimer;
class SatelliteData;
class SerialController;
class VesselData;
class mmsiChangeNotice;

// The command and response engine between the program and the unit. Every
// view talks to the unit through it: it writes only through Send(QString)
// into the attached serial link and reads only in OnReceived(QString).
//
// The implementation is split by protocol, one source file each; this header
// is the map:
//   AisController.cpp                 construction, link attach and detach,
//                                     pending requests, timers, small queries
//   AisControllerDispatch.cpp         classification and dispatch of received lines
//   AisControllerShell.cpp            command sentence of the unit's shell and
//                                     the checks of its replies
//   AisControllerShellOperations.cpp  the shell commands, one operation per item
//   AisControllerShellResults.cpp     the shell reply parser (table of echo prefixes)
//   AisControllerDetection.cpp        unit detection
//   AisControllerStandardSentences.cpp  standard sentences received and sent
//   AisControllerSubSentences.cpp     file, log and network-module sub-sentences
//   AisControllerOlvane.cpp           Olvane proprietary protocol and test mode
//   AisControllerWiFi.cpp             network-module command mode and replies
//   AisControllerUpdateByFile.cpp     commands of a vendor configuration file and
//                                     the notice at the end of the update
class AisController : public QObject
{
    Q_OBJECT

public:
    // Kind of answer a pending request awaits.
    enum ResultType {
        ResultShellCommand = 0,
        ResultSSD = 1,
        ResultSMM = 2,
        ResultVSD = 3,
        ResultOlvaneProprietary = 4,
        ResultEPV = 5,
        ResultWiFiCommandMode = 6,
        ResultWiFiGetI = 7,
        ResultWiFiGetW = 8,
        ResultWiFiGetA = 9,
        ResultWiFiScan = 10,
        ResultWiFiReboot = 11,
        ResultWiFiExit = 12,
        ResultWiFiWlanJoin = 13,
        ResultWiFiApmodeSSID = 14,
        ResultWiFiApmodePass = 15,
        ResultWiFiIpDhcp = 16,
        ResultWiFiWlanChannel = 17,
        ResultWiFiWlanSSID = 18,
        ResultWiFiWlanPass = 19,
        ResultWiFiIpAddress = 20,
        ResultWiFiIpNetMask = 21,
        ResultWiFiIpGateway = 22,
        ResultWiFiIpProtocol = 23,
        ResultWiFiIpLocalPort = 24,
        ResultWiFiJoin = 25,
        ResultWiFiSave = 26,
        ResultPdxvEPV = 27,
        ResultPdxvFileTransfer = 28,
        ResultPdxvUPD = 29,
        ResultPdxvVDQ = 30
    };
    Q_ENUM(ResultType)

    // One awaited answer. `sentMs` is a reading of MonotonicClock, so ages
    // keep growing across midnight and clock changes.
    struct PendingRequest {
        ResultType type;
        int key;        // sequence number, property id, or 0
        qint64 sentMs;
        bool silent;    // expires without Timeout()
        quint64 number = 0;  // this request's own number, never used twice by an engine
    };

    enum DeviceFamily {
        Unknown = 0,
        Tarvel = 1,
        TarvelIICS = 2,
        TarvelIISO = 3,
        Vossik = 4,
        OlvaneIII = 5,
        LogReplay = 6
    };
    Q_ENUM(DeviceFamily)

    enum FeatureBits {
        WiFi = 0x01,
        AntiTamper = 0x02,
        VdrLogging = 0x04,
        Orbicast = 0x08,
        WirelessFitted = 0x10,
        BeiDou = 0x20,
        MorventVdrLog = 0x40
    };
    Q_ENUM(FeatureBits)

    enum DetectionState {
        Idle = 0,
        Probing = 1,
        TarvelAnswered = 2,
        OlvaneTestMode = 3,
        OlvaneDetected = 4,
        ClassAProbe = 5,
        ClassAGoodbye = 6
    };
    Q_ENUM(DetectionState)

    // Access level of a shell command; each is proved by its access code.
    enum AccessLevel {
        AccessLevel0 = 0,
        AccessLevel1 = 1,
        AccessLevel2 = 2,
        AccessLevel3 = 3
    };
    Q_ENUM(AccessLevel)

    // Kind of answer asked of the shell: a number or plain acknowledgement, or text.
    enum ReturnType {
        ReturnNumber = 1,
        ReturnText = 2
    };
    Q_ENUM(ReturnType)

    // Subject of a standard AIQ query.
    enum AIQType {
        AiqNone = 0,
        AiqSSD = 1,
        AiqSMM = 2,
        AiqVSD = 3,
        AiqSWF = 4,
        AiqLED = 5,
        AiqSER = 6,
        AiqSRM = 7
    };
    Q_ENUM(AIQType)

    // Property number of a standard EPV query; the MMSI is the one used.
    enum EPVtype { EpvNone = 0, EpvMMSI = 106 };
    Q_ENUM(EPVtype)

    // The unit's GNSS receiver kind as "getextgps" reports it; the unit may
    // report other numbers too. Only kind 4 changes what the views do.
    enum GNSSType : int {
        GnssTypeNone = 0,
        GnssType4 = 4
    };
    Q_ENUM(GNSSType)

    // Olvane switch input function and blue-LED function.
    enum SRMSwitch { SrmNone = 0, SrmSafetyMessage = 1, SrmSilentToggle = 2, SrmSilentMomentary = 3 };
    Q_ENUM(SRMSwitch)
    enum BlueLED { BlueLedSwitchState = 0, BlueLedReceivedTraffic = 1 };
    Q_ENUM(BlueLED)

    // The LED answer's bits.
    enum LEDBits { LedRedError = 1, LedYellowTxTimeout = 2, LedGreenOk = 4, LedBlue = 8 };
    Q_ENUM(LEDBits)

    // A Vossik unit's LED answer is one code rather than bits.
    enum VossikLED {
        VossikOk = 1,
        VossikOkAlternative = 16,
        VossikCharging = 33,
        VossikChargeError = 34,
        VossikChargeComplete = 35,
        VossikLowBatteryError = 130,
        VossikError = 131,
        VossikHolderIdError = 132,
        VossikNoGpsError = 133,
        VossikTransmitError = 134,
        VossikNoMmsiError = 135
    };
    Q_ENUM(VossikLED)

    // The access codes of the shell's levels 1 to 3. The defaults come with
    // the build (BuildConfig.h); level 0's code is "0" and is no secret.
    struct AccessCodes {
        QString level1;
        QString level2;
        QString level3;
        static AccessCodes FromBuild();
    };

    // The phrases of an Olvane unit's access sentence and of its test-mode
    // sentence. The defaults come with the build (BuildConfig.h).
    struct OlvanePhrases {
        QString access;
        QString testMode;
        static OlvanePhrases FromBuild();
    };

    // Result timer: while no unit is identified it paces the detection
    // probes; afterwards it only expires pending requests.
    static constexpr int ResultIntervalSearchingMs = 700;
    static constexpr int ResultIntervalIdentifiedMs = 1000;
    // Age in whole seconds from which a request is given up.
    static constexpr int RequestTimeoutSeconds = 6;
    // File transfers and the module reset take longer: given up when older than this.
    static constexpr int LongRequestTimeoutSeconds = 12;

    explicit AisController(QObject* parent = nullptr);
    ~AisController() override;

    // Replaces the access codes sent with commands of levels 1 to 3.
    void SetAccessCodes(const AccessCodes& codes);
    // Replaces the phrases of the Olvane access and test-mode sentences.
    void SetOlvanePhrases(const OlvanePhrases& phrases);

    // ---- small queries ----
    // The device kind: 0 while no unit is detected, 6 during a log replay.
    int GetAISType() const;
    // The feature bits found by the detection.
    int GetTarvelSubType() const;
    // The baud index in use as decimal text ("15" for 38400 baud).
    QString GetBaudRateInUse() const;
    void GetVesselStaticData();
    void getMessage27Enabled();
    void sendBlankLine();

    // ---- command shell: transport ----
    // The one writer of command sentences. Dropped without a message while
    // no link is attached or the network module is in command mode; refused
    // with Error() when the text holds a line break.
    void SendTarvelCommand(AisController::AccessLevel level, AisController::ReturnType returnType,
                           QString command, bool silent);
    // False when the sentence is no proprietary sentence of an accepted vendor.
    bool HandleTarvelNmeaProprietarySentence(cNmeaSentence sentence);
    bool IsValidTarvelProprietaryVendor(char const* addressField) const;
    bool IsAck(int code) const;

    // ---- command shell: operations ----
    // Configuration items.
    void GetSBASMode();
    void SetSBASMode(int mode);
    void GetNmea1Baud();
    void GetNmea2Baud();
    void SetNmeaBauds(int nmea1Baud, int nmea2Baud);
    void GetNm1RX4800();
    void GetGnssType();
    void GetGnssMode();
    void SetGnssMode(int mode);
    void GetMmsiRangeMin();
    void GetMmsiRangeMax();
    void GetGPSFilter();
    void SetGPSFilter(unsigned int mask);
    void SetMsg27Enabled(bool enabled);
    void GetBaudRates();
    void GetDestinationMMSI();
    void SetDestinationMMSI(QString mmsi);
    void GetFrequencyA();
    void SetFrequencyA(double mhz);
    void GetFrequencyB();
    void SetFrequencyB(double mhz);
    void GetMsg18LowRate();
    void SetMsg18LowRate(unsigned short rate);
    void GetMsg18SOGThreshold();
    void SetMsg18SOGThreshold(double knots);
    void GetMsg18HighRate();
    void SetMsg18HighRate(unsigned short rate);
    void GetMsg24Rate();
    void SetMsg24Rate(unsigned short rate);
    void GetMsg25Text();
    void SetMsg25Text(QString text);
    void GetMsg14Text();
    void SetMsg14Text(QString text);
    void GetMsg25HoldCheck();
    void SetMsg25HoldCheck(bool check);
    void GetMsg25DAC();
    void SetMsg25DAC(int dac);
    void GetMsg25FI();
    void SetMsg25FI(int fi);
    void sendGetVdrStartDate();
    void sendGetVdrEndDate();
    void sendGetOrbicastEnabled();
    void sendSetOrbicastEnabled(QString enabled);
    void sendGetOrbicastVdoEnabled();
    void sendSetOrbicastVdoEnabled(QString enabled);
    void GetMorventWiFiPowerState(bool silent);
    void sendMorventWiFiPowerState(bool powerOff);
    // Items that are never deleted on the unit: these send nothing.
    void ClearNmea1Baud();
    void ClearNmea2Baud();
    void ClearGPSFilter();
    void ClearDestinationMMSI();
    void ClearFrequencyA();
    void ClearFrequencyB();
    void ClearMsg18LowRate();
    void ClearMsg18SOGThreshold();
    void ClearMsg18HighRate();
    void ClearMsg24Rate();
    void ClearMsg25Text();
    void ClearMsg14Text();
    void ClearMsg25HoldCheck();
    void ClearMsg25DAC();
    void ClearMsg25FI();
    void ClearHoldId();
    // Unit facts, detection and diagnostics; the flag makes the request silent.
    void GetVersion(bool silent);
    void GetWiFiEnabled(bool silent);
    void GetVin(bool silent);
    void GetAntiTamperEnabled(bool silent);
    void GetAntiTamperState(bool silent);
    void GetVdrEnabled(bool silent);
    void GetOrbicastEnabled(bool silent);
    void GetIsBeiDouAllowed(bool silent);
    void GetMorventWirelessPcaFitted(bool silent);
    void GetLEDs();
    void GetVSWR();
    void GetVoltsOk();
    void GetBootloaderVersion();
    void GetPCASerno();
    void GetProductSerno();
    void GetVendorID();
    // Anti-tamper lock.
    void AntiTamperUnlock1();
    void AntiTamperUnlock2(QString response);
    void AntiTamperSetPassword(QString password);
    // One-shot commands.
    void SetDeepSleep();
    // May be called from any thread: the command is composed in the engine's own.
    Q_INVOKABLE void ResetUnit();
    // The counters of completed AIS messages: VDM A, VDM B, VDO A, VDO B.
    void GetStatistics(int& vdmA, int& vdmB, int& vdoA, int& vdoB) const;
    void ResetStatistics();

    // ---- unit detection ----
    void DetectAISType();
    // Shows the detection's information text and returns once it has been
    // closed. The default is a modal message box; tests put in one that
    // does not block. An empty function restores the message box.
    using InformationBox = std::function<void(const QString& text)>;
    void SetInformationBox(InformationBox box);
    // The result timer's interval while no unit has been identified yet and
    // from the first completed detection on (700 and 1000 ms by default).
    void SetResultTimerIntervals(int searchingMs, int identifiedMs);

    // ---- file, log and network-module sub-sentences ----
    void sendTarvelPdxvEpv(unsigned int property, QChar mode, QChar value, bool silent);
    void sendTarvelPdxvFtr(QString path, bool forDataLog, bool silent);
    void sendTarvelPdxvFts(QString path, int length, bool silent);
    void sendTarvelPdxvVdq(int start, int end, int dataType, bool silent);
    void sendMorventWiFiReset();

    // ---- network module: command mode ----
    // "$$$" and a pause; false does nothing.
    void ChangeToWiFiConnection(bool enter);
    // The common sender of module commands. A text holding a double quote,
    // CR or LF is refused with Error() and never sent.
    void SendWiFiCommand(QString command, AisController::ResultType type, bool startReplyTimer);
    void sendGetI();
    void sendGetW();
    void sendGetA();
    void sendScan();
    void sendExit();
    void sendReboot();
    // "exit" alone: no pending entry, no flag, no timer.
    void SendWiFiCommandCleanUp();
    void SetWlanJoin(QString value);
    void SetApmodeSSID(QString value);
    void SetApmodePass(QString value);
    void SetIpDhcp(QString value);
    void SetWlanChannel(QString value);
    void SetWlanSSID(QString value);
    void SetWlanPass(QString value);
    void SetIpAddress(QString value);
    void SetIpNetMask(QString value);
    void SetIpGateway(QString value);
    void SetIpProtocol(QString value);
    void SetIpLocalPort(QString value);
    void SetJoin(QString value);
    void SetSave(QString value);
    // The pause after "$$$" (100 ms) and the wait for a set command's
    // answer (2000 ms), shortened by tests.
    void SetCommandModePauseMs(unsigned long milliseconds);
    void SetWiFiReplyTimeoutMs(int milliseconds);

    // ---- standard sentences sent ----
    // Queries, settings and their clears for static data, MMSI and type of
    // ship. The static-data and type-of-ship settings end with the query
    // that reads them back, and only that query awaits an answer; the MMSI
    // setting is answered itself. Nothing is sent without a link.
    void SendAIQ(AisController::AIQType subject);
    void SetVesselStaticData(QString name, QString callSign, int dimA, int dimB, int dimC, int dimD);
    void SendSSD(QString name, QString callSign, int dimA, int dimB, int dimC, int dimD);
    void ClearVesselStaticData();
    void GetMMSI();
    void SendEPVquery(AisController::EPVtype property);
    void SetMMSI(QString mmsi);
    void SendEPVcommand(int property, QString value);
    void SendSMM(QString mmsi);
    void ClearMMSI();
    void GetVesselType();
    void SetVesselType(int shipType);
    void SendVSD(int shipType);
    void ClearVesselType();

    // ---- Olvane protocol ----
    // The access sentence that must precede every Olvane setting.
    void SendOlvaneNmeaCommandPassword();
    // The Olvane writer: the access sentence, then `body` (from '$', without
    // checksum) completed and sent, awaiting one Olvane answer.
    void SendOlvaneNmeaProprietaryCommand(QString body);
    // Port rates in baud: RS-232, NMEA and NMEA input.
    void SetBaudRates(int rs232Baud, int nmeaBaud, int nmeaInputBaud);
    void ClearBaudRates();
    void GetSRMSwitchBlueLEDFunction();
    void SetSRMSwitchBlueLEDFunction(AisController::SRMSwitch srmSwitch, AisController::BlueLED blueLED);
    void ClearSRMSwitchBlueLEDFunction();
    // The unit's GNSS sentences on its output for a while (the mask's
    // sentence bits), and back to its own setting.
    void SetGPSTempFilter(unsigned int mask);
    void ResetGPSFilter();
    void SetSilent(bool silent);
    // Test mode: enabling it, the "#" commands, and one query answered
    // there (VSWR, product serial number, bootloader version).
    void SendOlvaneTestModeCommand(int code);
    void EnableOlvaneTestMode();
    void EnterOlvaneTestMode();
    void ExitOlvaneTestMode();
    bool IsValidOlvaneProprietaryVendor(char const* addressField) const;
    // Olvane port-rate code (3 bits) of a rate in baud, 0 for a rate the
    // unit has not; and back, 4800 for every code below 4.
    static int OlvaneBuadRateToBitField(int baud);
    static int OlvaneBitFieldToBaudRate(int code);

public slots:
    void OnReceived(QString received);
    void OnResultTimeout();
    void OnRMCTimeout();
    void OnGSATimeout();
    void OnGSVTimeout();
    void OnVDMTimeout();
    void OnVDOTimeout();
    void OnWifiConnectionTimeout();
    void OnSerialOpened(SerialController* serialController);
    void OnSerialClosed(SerialController* serialController);
    void SetWiFiRecoveryMode(bool set);

signals:
    // To the serial link: one finished line, line end included.
    void Send(QString send);
    // A request went unanswered (not for silent ones).
    void Timeout();
    // Which request a report is about, by its result type, its key and its
    // own number, for a caller that must tell its own requests from those of
    // other views (which may share type and key): a request was queued; its
    // answer was matched (before the answer's own signals); it expired (just
    // before its Timeout()); the unit refused it or garbled its answer (just
    // before the Error()).
    void RequestQueued(AisController::ResultType type, int key, quint64 request);
    void RequestAnswered(AisController::ResultType type, int key, quint64 request);
    void RequestTimedOut(AisController::ResultType type, int key, quint64 request);
    void RequestFailed(AisController::ResultType type, int key, quint64 request);
    void WiFiSetTimeout();
    // The data objects; null when the data are gone.
    void GpsDataReceived(GpsData* gpsData);
    void SatelliteDataReceived(SatelliteData* satelliteData);
    void VesselDataReceived(VesselData* vesselData);
    // A Vossik unit announced its restart.
    void VossikReset();
    // The network module (spelt as the receivers know them).
    void wiFiRecevied_exit();
    void wiFiRecevied_connect();
    void wifiNotAccessible();
    void wiFiRecevied_get_i(QString DHCP_data, QString IP_data, QString NM_data, QString GW_data,
                            QString Proto_data);
    void wiFiRecevied_get_w(QString SSID_data, QString Chan_data, QString Join_data, QString W_pass);
    void wiFiRecevied_get_a(QString A_SSID, QString A_Pass);
    void wiFiReceived_scan(QStringList scan);
    // The file, log and network-module sub-sentences.
    void morventFtaReceived(int file_length, bool received);
    void morventFtaReceivedForVdr(int file_length);
    void morventWirelessResetAckReceived();
    void morventVdrLogFileCreationComplete(bool success);
    void networkAppVersion(QString version);
    void networkBootVersion(QString version);
    void wirelessVersion(QString version);
    void networkSerialNumber(QString serialNumber);
    void userDisabledLogging(bool value);
    void AISDeviceType(int aisType, int tarvelSubType, QString lock_status);
    // The probes have gone once through all their rates with no answer
    // since the last one; they go on.
    void NoUnitAnswered();
    void Error(QString error);
    void updateByFileResponse(bool ok);
    void UnexpectedResult(QString command);
    void Ack(QString command);
    // Answers of the shell.
    void Version(QString version);
    void Variant(QString variant);
    void Vin(int millivolts);
    void VoltsOk(bool isOk);
    void LEDs(unsigned int ledBits);
    void VSWR(double ratio);
    void BootloaderVersion(QString version);
    void PCASerialNumber(QString sn);
    void ProductSerialNumber(QString sn);
    void VendorID(QString vendor);
    void SBASMode(int mode);
    void Nmea1Baud(int baud);
    void Nm1RX4800(int value);
    void Nmea2Baud(int baud);
    void GnssType(AisController::GNSSType type);
    void GnssMode(int mode);
    void GPSFilter(unsigned int mask);
    void Msg27Enabled(int enabled);
    void MmsiRangeMin(unsigned int mmsi);
    void MmsiRangeMax(unsigned int mmsi);
    void DestinationMMSI(QString mmsi);
    void FrequencyA(double mhz);
    void FrequencyB(double mhz);
    void Msg18LowRate(int rate);
    void Msg18SOGThreshold(double knots);
    void Msg18HighRate(int rate);
    void Msg24Rate(int rate);
    void Msg25Text(QString text);
    void Msg14Text(QString text);
    void Msg25Check(int check);
    void Msg25DAC(int dac);
    void Msg25FI(int fi);
    void unlock1Response(QString challenge);
    void unlock2Response(QString response);
    void AntiTamperState(QString state);
    void vdrRecevied_start(QString date);
    void vdrRecevied_end(QString date);
    void orbicastEnabledReceived(QString enabled);
    void orbicastEnabledVDOReceived(QString enabled);
    void morventPowerStateReceived(bool poweredOff);
    void morventPowerStateSet(bool poweredOff);
    // Standard sentences received and sent, and the Olvane answers.
    void TextMessageReceived(QString message);
    void AlarmReceived(AlarmData* alarmData);
    void StaticData(tSsdData static_data);
    void MMSI(QString mmsi);
    void VesselType(int vesselType);
    void SettingMMSI(QString mmsi);
    void BaudRates(int rs232Baud, int nmeaBaud, int nmeaInputBaud);
    void SRMSwitchBlueLEDFunction(int srmSwitch, int blueLED);

private:
    friend class AisControllerTestAccess;
    struct ShellReply;
    struct ShellResultRow;

    // ---- pending requests and timers (AisController.cpp) ----
    bool IsLinkAttached() const;
    void AppendPendingRequest(ResultType type, int key, bool silent);
    bool IsExpectedResult(AisController::ResultType type, int key, bool& silent);
    // `searching`: no unit is identified yet; only silent entries go.
    void ExpirePendingRequests(bool searching);
    void ConnectLink(SerialController* link);
    void DisconnectLink();
    void ClearDataObjects();
    void ClearCollectedAnswers();
    QTimer* MakeTimer(int intervalMs, void (AisController::*slot)());

    // ---- receive dispatch (AisControllerDispatch.cpp) ----
    bool IsValidProprietaryField(char const* addressField) const;
    void DispatchSentence(const cNmeaSentence& sentence);
    void HandleNmeaSentence(cNmeaSentence sentence);

    // ---- command shell (AisControllerShell*.cpp) ----
    bool handleTarvelNmeaProprietarySentenceCommand(cNmeaSentence sentence);
    // RequestFailed() for the pending command that a refused or garbled
    // reply names by its sequence number.
    void ReportFailedShellRequest(const cNmeaSentence& sentence);
    QString AccessCode(AccessLevel level) const;
    bool RefuseUnsafeText(const QString& text);
    bool RefuseAntennaDistances(int dimA, int dimB, int dimC, int dimD);
    void SendShellOperation(bool olvaneToo, AccessLevel level, ReturnType returnType,
                            const QString& command, bool silent = false);
    QString Quoted(const QString& text);
    void HandleTarvelResult(QString const& echo, unsigned int sequenceNumber, QString const& value);
    void AntiTamperStateToString(QString value);
    static const ShellResultRow* ShellResultTable(int& rowCount);

    // ---- unit detection (AisControllerDetection.cpp) ----
    void HandleDetectAISTypeResponse(QString line);
    void StepBaudRate();
    bool IsAcceptedTarvelAnswer(const QString& text);
    void ResetDetectionProgress();
    bool HoldingRateForChain() const;
    void RunQueryChain();
    enum class ChainAsk { Ask, Wait, GiveUp };
    ChainAsk AdmitChainQuestion(int question, bool mayGiveUp);
    bool AskNextShellQuestion();
    bool AskNextEpvQuestion();
    void CompleteTarvelDetection();
    int FeatureBitsFromAnswers() const;
    bool ShowInformationBox(const QString& text);
    bool HandleClassALine(const QString& text);
    void HandleOlvaneDetectionLine(const QString& text);
    void EnterIdentifiedInterval();
    void ReportDeviceType();

    // ---- standard sentences received (AisControllerStandardSentences.cpp) ----
    void HandleNmeaGSASentence(cNmeaSentence sentence);
    void HandleNmeaGSVSentence(cNmeaSentence sentence);
    void HandleNmeaRMCSentence(cNmeaSentence sentence);
    void HandleNmeaVDMSentence(cNmeaSentence sentence);
    void HandleNmeaVDOSentence(cNmeaSentence sentence);
    void HandleNmeaTXTSentence(cNmeaSentence sentence);
    void HandleNmeaALRSentence(cNmeaSentence sentence);
    void HandleNmeaSSDSentence(cNmeaSentence sentence);
    void HandleNmeaSMMSentence(cNmeaSentence sentence);
    void HandleNmeaVSDSentence(cNmeaSentence sentence);
    void HandleNmeaEPVSentence(cNmeaSentence sentence);
    void AssembleAisMessage(const cNmeaSentence& sentence, bool own);
    void DecodeAisMessage(const QString& payload, char channel, bool own);
    bool IsPendingResult(ResultType type, int key) const;
    // Partial messages, texts and the switch tail belong to one unit: a
    // new link starts without them.
    void ClearSentenceState();
    // ---- standard sentences sent (AisControllerStandardSentences.cpp) ----
    // `text` (from its start character through its last data character)
    // completed with checksum and line end, and sent.
    void SendSentence(const QString& text);

    // ---- sub-sentences (AisControllerSubSentences.cpp) ----
    void handleTarvelNmeaProprietarySentencePdxvEpv(cNmeaSentence sentence);
    void handleTarvelNmeaProprietarySentencePdxvFta(cNmeaSentence sentence);
    void handleTarvelNmeaProprietarySentencePdxvUpd(cNmeaSentence sentence);
    void handleTarvelNmeaProprietarySentencePdxvVdq(cNmeaSentence sentence);
    void handlePdxvEpvResult(int property, QString value);
    void SendPdxvSubSentence(const QString& fields, ResultType type, int key, bool silent);

    // ---- Olvane protocol (AisControllerOlvane.cpp) ----
    void HandleOlvaneNmeaProprietarySentence(cNmeaSentence sentence);
    void HandleOlvaneTestMode(QString line);
    void HandleOlvaneResult(QString kind, cNmeaSentence sentence);
    QString OlvaneVendor() const;

    // ---- network module (AisControllerWiFi.cpp) ----
    void handelWiFiExit();
    void handelWiFiResponse(QString line);
    bool RefuseUnsafeModuleText(const QString& text);
    bool HandleWiFiEcho(const QString& line, bool& expected);
    void HandleWiFiAcknowledgement(const QString& line);
    void DispatchWiFiListings(const QString& line);
    void process_get_i_data(QString line);
    void process_get_w_data(QString line);
    void process_get_a_data(QString line);
    void process_get_scan_data(QString line);
    void ClearWiFiListingTexts();
    // A get listing or a scan is being read: its lines are data.
    bool IsWiFiListingOpen() const;

    // ---- members ----
    int m_detectionState = Idle;
    int m_baudIndexInUse;
    bool m_updateByFileMode = false;
    int m_deviceKind = Unknown;
    int m_featureBits = 0;
    bool wifiCommandMode = false;
    bool wifiExitSent = false;
    bool wifiRecoveryMode = false;
    // Never reset: a reply to a command of an earlier connection cannot
    // match a command of this one.
    quint32 m_sequenceNumber = 0;
    QPointer<SerialController> m_serial;
    QTimer* m_resultTimer = nullptr;
    QTimer* m_rmcTimer = nullptr;
    QTimer* m_gsaTimer = nullptr;
    QTimer* m_gsvTimer = nullptr;
    QTimer* m_vdmTimer = nullptr;
    QTimer* m_vdoTimer = nullptr;
    QTimer* wifiReplyTimer = nullptr;
    QList<PendingRequest> m_pending;
    quint64 m_lastRequestNumber = 0;
    quint64 m_lastAnsweredRequest = 0;  // the number of the request matched last
    GpsData* m_gpsData = nullptr;
    SatelliteData* m_satelliteData = nullptr;
    VesselData* m_vesselData = nullptr;
    AlarmData* m_alarmData = nullptr;
    AisDecode m_decoder;
    int m_vdmChannelA = 0;
    int m_vdmChannelB = 0;
    int m_vdoChannelA = 0;
    int m_vdoChannelB = 0;
    // Answers collected for the detection; emptied by every attach.
    QString m_versionAnswer;
    bool m_versionAnswered = false;  // even with an empty version
    QString m_wifiEnabledAnswer;
    QString m_wirelessPowerOffAnswer;
    int m_epv4QueryCount = 0;
    QString m_wirelessPcaFittedAnswer;
    QString m_epvAnswers[6];  // properties 4, 1, 2, 3, 9, 10
    QString m_supplyVoltageAnswer;
    QString m_antiTamperAvailableAnswer;
    QString m_antiTamperState;
    QString m_vdrEnabledAnswer;
    QString m_orbicastAvailableAnswer;
    QString m_beiDouAllowedAnswer;
    int m_pendingTestModeCode = -1;
    AccessCodes m_accessCodes;
    // Standard sentences and the Olvane protocol. AIS messages: sequence
    // ids 0-9, at most 9 fragments of 62 payload characters; text messages:
    // ids 0-99, at most 99 sentences, bounded well above any real text.
    FragmentAssembly m_vdmFragments{10, 9, 9 * 62};
    FragmentAssembly m_vdoFragments{10, 9, 9 * 62};
    FragmentAssembly m_textMessages{100, 99, 2048};
    QList<int> m_sixBitValues;   // kept, so decoding a message allocates no list
    int m_glonassInView = 0;     // counted over a group of GLGSV sentences
    QString m_switchTail;        // field 5 of the last SRM answer
    int m_olvanePortWord = -1;   // the last SER answer's port word; -1: none since the link opened
    OlvanePhrases m_olvanePhrases = OlvanePhrases::FromBuild();

    // Unit detection.
    InformationBox m_informationBox;
    bool m_informationBoxOpen = false;
    bool m_deviceTypeReported = false;
    int m_probeCount = 0;             // probes since the detection began
    int m_lastAnswerProbe = -1;       // the probe after which the unit last answered
    int m_ratesWithoutAnswer = 0;     // rate steps since the last answer (or the start)
    int m_chainQuestion = -1;         // the question the chain asked last
    int m_chainQuestionProbe = -1;    // the probe after which it was last asked
    int m_chainQuestionAsks = 0;      // how often it was asked
    quint32 m_chainQuestionsGivenUp = 0;  // one bit a question
    bool m_resultTimerIdentified = false;
    int m_resultIntervalIdentifiedMs = ResultIntervalIdentifiedMs;

    // File requests.
    bool m_fileRequestWasFetch = true;
    bool m_fileFetchIsForLog = false;

    // Network module: listings being read and what they hold.
    unsigned long m_commandModePauseMs = 100;
    bool wifiListingI = false;
    bool wifiListingW = false;
    bool wifiListingA = false;
    int wifiScanCount = 0;
    bool wifiAwaitingAck = false;
    // The set command whose answer is awaited, by type and number.
    ResultType m_wifiAwaitingAckType = ResultShellCommand;
    quint64 m_wifiAwaitingAckRequest = 0;
    bool wifiAwaitingPrompt = false;
    int m_wifiListingLinesI = 0;
    int m_wifiListingLinesW = 0;
    int m_wifiListingLinesA = 0;
    QString wifiIf;
    QString wifiDhcp;
    QString wifiIp;
    QString wifiNetMask;
    QString wifiGateway;
    QString wifiProtocol;
    QString wifiSsid;
    QString wifiChannel;
    QString wifiJoin;
    QString wifiPassphrase;
    QString wifiApSsid;
    QString wifiApPass;
    QStringList wifiScanLines;

    // ---- update from a vendor configuration file (AisControllerUpdateByFile.cpp) ----
public:
    // Shows the end-of-update notice and returns its result; the default
    // runs it modally. Tests put their own in its place.
    using UpdateNoticeRunner = std::function<int(mmsiChangeNotice&)>;
    void SetUpdateNoticeRunner(UpdateNoticeRunner runner);
    // One command of the file, sent at access level 3.
    void SendFileConfigCommand(QString command);

public slots:
    void onSendUpdateByFileCommand(QString command);
    // The update has ended; `failure` says why when it did not complete.
    // Accepting the notice ends the program (exit code 0).
    void onEndUpdateByFile(bool completed, QString failure);

private:
    bool HandleUpdateByFileRefusal(const cNmeaSentence& sentence);
    void HandleUpdateByFileReply(QString const& echo, unsigned int sequenceNumber,
                                 QString const& value);
    // The update's command that awaits its acknowledgement.
    bool m_updateByFileAwaiting = false;
    quint32 m_updateByFileSequence = 0;
    UpdateNoticeRunner m_updateNoticeRunner;
};
