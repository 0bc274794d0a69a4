// Unit detection: the probes that find the unit's baud rate and kind. Each
// result-timer tick sends a blank line, the version question of the shell
// and the Olvane test-mode request, stepping the baud rate each time. A
// unit of the Tarvel family answers the version; each answer then brings
// the next of a chain of silent questions about its features, and the last
// one reports the unit. While that unit keeps answering the rate is held,
// so a chain longer than one tick runs at the rate it began at. Olvane
// units answer the test-mode request, Class A units (not supported) show a
// banner.

#include "AisController.h"

#include <QIcon>
#include <QMessageBox>
#include <QTimer>

#include "SerialController.h"

namespace {
// The baud rate tried after each one; every other rate goes back to 38400.
struct BaudStep {
    int from;
    int to;
};
const BaudStep kBaudSteps[] = {
    {SerialController::BAUD4800, SerialController::BAUD9600},
    {SerialController::BAUD9600, SerialController::BAUD19200},
    {SerialController::BAUD14400, SerialController::BAUD38400},
    {SerialController::BAUD19200, SerialController::BAUD38400},
    {SerialController::BAUD38400, SerialController::BAUD115200},
    {SerialController::BAUD56000, SerialController::BAUD38400},
    {SerialController::BAUD57600, SerialController::BAUD38400},
    {SerialController::BAUD76800, SerialController::BAUD38400},
    {SerialController::BAUD115200, SerialController::BAUD4800},
};

int NextBaudIndex(int index)
{
    for (const BaudStep& step : kBaudSteps) {
        if (step.from == index)
            return step.to;
    }
    return SerialController::BAUD38400;
}

// The device kind by the first characters of the version answer.
struct VersionPrefix {
    const char* prefix;
    AisController::DeviceFamily kind;
};
const VersionPrefix kVersionPrefixes[] = {
    {"04", AisController::Tarvel},
    {"14", AisController::TarvelIICS},
    {"15", AisController::TarvelIISO},
    {"18", AisController::TarvelIISO},
    {"05", AisController::Vossik},
};

int DeviceKindFromVersion(const QString& version)
{
    for (const VersionPrefix& row : kVersionPrefixes) {
        if (version.startsWith(QLatin1String(row.prefix)))
            return row.kind;
    }
    return AisController::Unknown;
}

// The network board's serial number (property 4) is asked this often
// before the board is taken to be switched off.
constexpr int kMaxEpv4Queries = 6;

// Any other question of the chain is asked at most once a tick and at most
// this often: a unit that answers it without a usable value (or not at all)
// is then taken not to have the feature.
constexpr int kMaxChainQuestionAsks = 6;

// The rate stays while the unit has answered within this many probes; after
// that long without an answer the search goes on at the next rate.
constexpr int kChainHoldProbes = 3;

// The rates the probes go through before they come back to the first.
constexpr int kProbeRates = 5;

// The chain's questions by number: the shell questions first, then the EPV
// properties.
constexpr int kShellQuestionCount = 9;

// The EPV properties the detection reads, in the order asked, with their
// place among the engine's six EPV answers.
struct EpvQuestion {
    unsigned int property;
    int answerIndex;
};
const EpvQuestion kEpvQuestions[] = {{4, 0}, {1, 1}, {2, 2}, {3, 3}, {9, 4}, {10, 5}};
constexpr int kEpvSerialNumberIndex = 0;
constexpr int kEpvLoggingIndex = 5;
constexpr int kEpvVdrLogIndex = 4;

const QLatin1String kTrue("TRUE");
const QLatin1String kFalse("FALSE");

// The GNSS sentences the unit is to send once identified.
constexpr unsigned int kDetectedGpsFilter = 1;

void ShowMessageBox(const QString& text)
{
    QMessageBox box(QMessageBox::Information, QString(), text, QMessageBox::Ok);
    box.setWindowIcon(QIcon(QStringLiteral(":/Images/Resources/Quaymark2.ico")));
    box.exec();
}
}  // namespace

// ---- settings ----------------------------------------------------------------

void AisController::SetInformationBox(InformationBox box)
{
    m_informationBox = std::move(box);
}

void AisController::SetResultTimerIntervals(int searchingMs, int identifiedMs)
{
    m_resultIntervalIdentifiedMs = identifiedMs;
    m_resultTimer->setInterval(m_resultTimerIdentified ? identifiedMs : searchingMs);
}

void AisController::EnterIdentifiedInterval()
{
    // From the first identified unit on, for the rest of the program's life.
    m_resultTimerIdentified = true;
    m_resultTimer->setInterval(m_resultIntervalIdentifiedMs);
}

// ---- probes ----------------------------------------------------------------

void AisController::DetectAISType()
{
    // The detection is waiting for the user to close its information box.
    if (m_informationBoxOpen)
        return;

    if (m_detectionState == Idle)
        ResetDetectionProgress();
    ++m_probeCount;
    m_deviceKind = Unknown;
    m_featureBits = 0;

    sendBlankLine();
    // A network module left in command mode by an earlier connection would
    // keep the unit's answers from the line.
    SendWiFiCommandCleanUp();
    wifiCommandMode = false;
    wifiExitSent = false;
    wifiRecoveryMode = false;

    // After a completed chain, an Olvane exchange or a Class A unit the
    // rate stays and nothing more is asked.
    if (m_detectionState > Probing)
        return;
    // A unit that answers at this rate is mid-way through its questions,
    // which on a slow line take longer than one tick.
    if (m_detectionState == Probing && !HoldingRateForChain()) {
        StepBaudRate();
        // Back at the first rate with nothing heard at any of them: a
        // silent unit, or no unit on this port. The search goes on.
        if (++m_ratesWithoutAnswer % kProbeRates == 0)
            emit NoUnitAnswered();
    }

    GetVersion(true);
    EnableOlvaneTestMode();
    m_detectionState = Probing;
}

void AisController::ResetDetectionProgress()
{
    m_deviceTypeReported = false;
    m_probeCount = 0;
    m_lastAnswerProbe = -1;
    m_ratesWithoutAnswer = 0;
    m_chainQuestion = -1;
    m_chainQuestionProbe = -1;
    m_chainQuestionAsks = 0;
    m_chainQuestionsGivenUp = 0;
}

bool AisController::HoldingRateForChain() const
{
    return m_lastAnswerProbe >= 0 && m_probeCount - m_lastAnswerProbe <= kChainHoldProbes;
}

void AisController::StepBaudRate()
{
    if (!IsLinkAttached())
        return;
    m_baudIndexInUse = NextBaudIndex(m_baudIndexInUse);
    m_serial->SetBaudRate(SerialController::AISBuadRate(m_baudIndexInUse));
    // Clears whatever the unit had half read at the old rate.
    sendBlankLine();
}

// ---- received lines ----------------------------------------------------------

void AisController::HandleDetectAISTypeResponse(QString line)
{
    // The detection is complete but for the user's answer to its box; what
    // comes meanwhile can change nothing.
    if (m_informationBoxOpen)
        return;

    QString text = line;
    const int dollar = text.lastIndexOf(QLatin1Char('$'));
    if (dollar >= 0) {
        // A unit may put text of its own before its answer.
        text = text.mid(dollar);
        if (IsAcceptedTarvelAnswer(text)) {
            m_lastAnswerProbe = m_probeCount;
            m_ratesWithoutAnswer = 0;
            if (!m_deviceTypeReported)
                RunQueryChain();
        }
    }

    if (HandleClassALine(text))
        return;
    HandleOlvaneDetectionLine(text);
}

bool AisController::IsAcceptedTarvelAnswer(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    cNmeaSentence sentence;
    sentence.set(bytes.constData(), bytes.size());
    if (!sentence.IsValid())
        return false;
    char address[25];
    if (!sentence.GetField(address, 1, int(sizeof address)) || !IsValidProprietaryField(address))
        return false;
    // Stores the answer as a side effect.
    return HandleTarvelNmeaProprietarySentence(sentence);
}

// ---- the chain of questions to a Tarvel-family unit ---------------------------

void AisController::RunQueryChain()
{
    if (AskNextShellQuestion())
        return;
    if (AskNextEpvQuestion())
        return;
    CompleteTarvelDetection();
}

AisController::ChainAsk AisController::AdmitChainQuestion(int question, bool mayGiveUp)
{
    // An answer that leaves the question open (an unknown lock state, a
    // property without a value) would otherwise bring the same question
    // back at once, for as long as the unit keeps answering.
    if (m_chainQuestionsGivenUp & (1u << question))
        return ChainAsk::GiveUp;
    if (question != m_chainQuestion) {
        m_chainQuestion = question;
        m_chainQuestionAsks = 0;
    } else if (m_chainQuestionProbe == m_probeCount) {
        return ChainAsk::Wait;
    }
    if (mayGiveUp && m_chainQuestionAsks >= kMaxChainQuestionAsks) {
        m_chainQuestionsGivenUp |= 1u << question;
        return ChainAsk::GiveUp;
    }
    ++m_chainQuestionAsks;
    m_chainQuestionProbe = m_probeCount;
    return ChainAsk::Ask;
}

bool AisController::AskNextShellQuestion()
{
    struct Question {
        QString AisController::*answer;
        void (AisController::*ask)(bool silent);
        // Asked only when this answer is "TRUE"; null: always.
        QString AisController::*onlyIf;
    };
    static const Question questions[] = {
        {&AisController::m_wifiEnabledAnswer, &AisController::GetWiFiEnabled, nullptr},
        {&AisController::m_supplyVoltageAnswer, &AisController::GetVin, nullptr},
        {&AisController::m_antiTamperAvailableAnswer, &AisController::GetAntiTamperEnabled, nullptr},
        {&AisController::m_antiTamperState, &AisController::GetAntiTamperState,
         &AisController::m_antiTamperAvailableAnswer},
        {&AisController::m_vdrEnabledAnswer, &AisController::GetVdrEnabled, nullptr},
        {&AisController::m_orbicastAvailableAnswer, &AisController::GetOrbicastEnabled, nullptr},
        {&AisController::m_beiDouAllowedAnswer, &AisController::GetIsBeiDouAllowed, nullptr},
        {&AisController::m_wirelessPowerOffAnswer, &AisController::GetMorventWiFiPowerState, nullptr},
        {&AisController::m_wirelessPcaFittedAnswer, &AisController::GetMorventWirelessPcaFitted, nullptr},
    };
    static_assert(sizeof questions / sizeof questions[0] == kShellQuestionCount, "question numbers");
    for (int i = 0; i < kShellQuestionCount; ++i) {
        const Question& question = questions[i];
        if (!(this->*question.answer).isEmpty())
            continue;
        if (question.onlyIf && this->*question.onlyIf != kTrue)
            continue;
        const ChainAsk admitted = AdmitChainQuestion(i, true);
        if (admitted == ChainAsk::GiveUp)
            continue;
        if (admitted == ChainAsk::Ask)
            (this->*question.ask)(true);
        return true;
    }
    return false;
}

bool AisController::AskNextEpvQuestion()
{
    // Only a fitted and powered board answers, and one that does not answer
    // its serial number is not asked for ever.
    const bool askBoard = m_wirelessPcaFittedAnswer == kTrue && m_wirelessPowerOffAnswer == kFalse
        && m_epvAnswers[kEpvLoggingIndex].isEmpty() && m_epv4QueryCount < kMaxEpv4Queries;
    if (!askBoard)
        return false;
    for (const EpvQuestion& question : kEpvQuestions) {
        if (!m_epvAnswers[question.answerIndex].isEmpty())
            continue;
        // The serial number has a limit of its own, which ends the board's
        // questions altogether.
        const bool serialNumber = question.answerIndex == kEpvSerialNumberIndex;
        const ChainAsk admitted =
            AdmitChainQuestion(kShellQuestionCount + question.answerIndex, !serialNumber);
        if (admitted == ChainAsk::GiveUp)
            continue;
        if (admitted == ChainAsk::Wait)
            return true;
        if (serialNumber)
            ++m_epv4QueryCount;
        sendTarvelPdxvEpv(question.property, QLatin1Char('Q'), QLatin1Char('0'), true);
        return true;
    }
    return false;
}

void AisController::CompleteTarvelDetection()
{
    // The version's own answer was lost: the search goes on, and the next
    // probe asks for it again (at this rate while the unit answers). An
    // empty version that the unit did answer is one not recognised.
    if (!m_versionAnswered)
        return;
    m_detectionState = TarvelAnswered;

    m_deviceKind = DeviceKindFromVersion(m_versionAnswer);
    if (m_epv4QueryCount >= kMaxEpv4Queries) {
        // The board is fitted but did not answer: it is switched off.
        m_wirelessPcaFittedAnswer.clear();
        if (!ShowInformationBox(QObject::tr("The wireless module is not powered at present.")))
            return;
    }
    m_featureBits = m_deviceKind == Vossik ? 0 : FeatureBitsFromAnswers();
    SetGPSTempFilter(kDetectedGpsFilter);
    EnterIdentifiedInterval();
    ReportDeviceType();
}

int AisController::FeatureBitsFromAnswers() const
{
    // Each bit is set when its answer is "TRUE" (and a second one too).
    struct FeatureRow {
        FeatureBits bit;
        const QString AisController::*answer;
        const QString AisController::*alsoTrue;  // null: none
    };
    static const FeatureRow rows[] = {
        {WiFi, &AisController::m_wifiEnabledAnswer, &AisController::m_supplyVoltageAnswer},
        {AntiTamper, &AisController::m_antiTamperAvailableAnswer, nullptr},
        {VdrLogging, &AisController::m_vdrEnabledAnswer, nullptr},
        {Orbicast, &AisController::m_orbicastAvailableAnswer, nullptr},
        {WirelessFitted, &AisController::m_wirelessPcaFittedAnswer, nullptr},
        {BeiDou, &AisController::m_beiDouAllowedAnswer, nullptr},
    };
    int bits = 0;
    for (const FeatureRow& row : rows) {
        if (this->*row.answer == kTrue && (!row.alsoTrue || this->*row.alsoTrue == kTrue))
            bits |= row.bit;
    }
    // The Morvent log is announced by the board's property 9.
    if (m_epvAnswers[kEpvVdrLogIndex] == QLatin1String("1"))
        bits |= MorventVdrLog;
    return bits;
}

bool AisController::ShowInformationBox(const QString& text)
{
    // The box runs an event loop of its own: ticks and lines keep coming
    // while it is open, and must neither start the detection over nor
    // complete it a second time.
    m_informationBoxOpen = true;
    if (m_informationBox)
        m_informationBox(text);
    else
        ShowMessageBox(text);
    m_informationBoxOpen = false;
    // The link may have been closed, or opened anew, while the box was open.
    return IsLinkAttached() && m_detectionState == TarvelAnswered;
}

void AisController::ReportDeviceType()
{
    m_deviceTypeReported = true;
    emit AISDeviceType(m_deviceKind, m_featureBits, m_antiTamperState);
}

// ---- Class A and Olvane units --------------------------------------------------

bool AisController::HandleClassALine(const QString& text)
{
    // A standard sentence sent at 03:02:00 holds "030200" as well.
    const bool standardSentence =
        text.startsWith(QLatin1Char('$')) || text.startsWith(QLatin1Char('!'));
    const bool classA = text.contains(QLatin1String("Class A"))
        || (!standardSentence && text.contains(QLatin1String("030200")))
        || m_detectionState == ClassAProbe || m_detectionState == ClassAGoodbye;
    if (!classA)
        return false;

    if (m_detectionState == Probing) {
        m_detectionState = ClassAProbe;
        EnterOlvaneTestMode();
        return true;
    }
    if (text.contains(QLatin1String("Goodbye"))) {
        m_detectionState = ClassAGoodbye;
    } else if (m_detectionState == ClassAProbe) {
        ExitOlvaneTestMode();
        emit Error(QObject::tr("Unsupported device detected"));
    }
    return true;
}

void AisController::HandleOlvaneDetectionLine(const QString& text)
{
    if (text.contains(QLatin1String("Olvane")) || text.contains(QLatin1String("%0011"))
        || text.contains(QLatin1String("%0010"))) {
        m_detectionState = OlvaneTestMode;
        EnterOlvaneTestMode();
        ExitOlvaneTestMode();
    }
    if (!text.contains(QLatin1String("Goodbye")) || m_deviceTypeReported)
        return;
    m_detectionState = OlvaneDetected;
    m_deviceKind = OlvaneIII;
    SetGPSTempFilter(kDetectedGpsFilter);
    EnterIdentifiedInterval();
    // The feature bits are 0: each probe clears them.
    ReportDeviceType();
}
