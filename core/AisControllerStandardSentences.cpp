// Standard sentences: the GNSS, AIS and answer sentences the unit sends,
// and the queries and settings the engine sends with standard sentences.
//
// RMC, GSV and VDM come many times a second at the higher rates, so the
// handlers read fields into buffers on the stack and build no strings for
// numbers.

#include "AisController.h"

#include <QDate>
#include <QTime>
#include <QTimer>
#include <climits>

#include "AlarmData.h"
#include "GpsData.h"
#include "SatelliteData.h"
#include "VesselData.h"

namespace {

// A field read into a buffer of this size keeps at most its first 24
// characters, as the number conversions of the codec do.
constexpr int kFieldSize = 25;

// Longest text read from a text or alarm sentence.
constexpr int kTextFieldSize = 82;
// Longest payload read from one AIS fragment.
constexpr int kAisPayloadFieldSize = 63;

// The static-data answer's fields.
constexpr int kCallSignFieldSize = 22;
constexpr int kNameFieldSize = 61;
constexpr int kDistanceFieldSize = 4;
constexpr int kMmsiFieldSize = 10;
constexpr int kPropertyFieldSize = 4;
constexpr int kShipTypeFieldSize = 4;

// The unit takes sentences of at most this many characters, checksum
// included.
constexpr int kMaxSentenceLength = 82;
// Room the static-data sentence needs besides name and call sign: address,
// commas, three digits per distance, the last two fields and the checksum.
constexpr int kStaticDataOverhead = 31;
// The widest antenna distances (metres) the static-data fields hold.
constexpr int kMaxBowSternDistance = 511;
constexpr int kMaxBeamDistance = 63;

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The leading decimal digits of a NUL-terminated text, with an optional sign,
// as "%d" reads them; false when there are none.
bool ReadInteger(const char* text, int& value)
{
    const char* p = text;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (!IsDigit(*p))
        return false;
    qint64 magnitude = 0;
    for (; IsDigit(*p); ++p) {
        if (magnitude < 1000000000000LL)
            magnitude = magnitude * 10 + (*p - '0');
    }
    if (negative)
        magnitude = -magnitude;
    value = int(qBound<qint64>(INT_MIN, magnitude, INT_MAX));
    return true;
}

// A decimal number as the unit writes one (optional sign, digits, optional
// fraction), read without the C library, whose decimal point follows the
// computer's locale. False when there are no digits.
bool ReadDecimal(const char* text, double& value)
{
    static const double kScale[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = text;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    double whole = 0.0;
    bool digits = false;
    for (; IsDigit(*p); ++p) {
        whole = whole * 10.0 + (*p - '0');
        digits = true;
    }
    double fraction = 0.0;
    int places = 0;
    if (*p == '.') {
        for (++p; IsDigit(*p); ++p) {
            if (places < 15) {
                fraction = fraction * 10.0 + (*p - '0');
                ++places;
            }
            digits = true;
        }
    }
    if (!digits)
        return false;
    const double number = whole + fraction / kScale[places];
    value = negative ? -number : number;
    return true;
}

bool ReadDecimalField(const cNmeaSentence& sentence, int field, double& value)
{
    char buffer[kFieldSize];
    return sentence.GetField(buffer, field, kFieldSize) && ReadDecimal(buffer, value);
}

// The field's value, 0 when it is missing or holds no number.
int IntegerOrZero(const cNmeaSentence& sentence, int field)
{
    int value = 0;
    return sentence.GetFieldAsInt(field, value) ? value : 0;
}

bool IsFieldPresent(const cNmeaSentence& sentence, int field)
{
    int position;
    return sentence.GetPointerToField(field, position) != nullptr;
}

// Fields of the held sentence, the address field included.
int FieldCount(const cNmeaSentence& sentence)
{
    int length = 0;
    const char* text = sentence.get(length);
    int count = 1;
    for (int i = 0; i < length && text[i] != '*'; ++i) {
        if (text[i] == ',')
            ++count;
    }
    return count;
}

// "hhmmss" from the first six characters; an invalid time otherwise, as
// the toolkit's parser of that format gives one.
QTime ReadClockTime(const char* text)
{
    for (int i = 0; i < 6; ++i) {
        if (!IsDigit(text[i]))
            return QTime();
    }
    auto two = [text](int i) { return (text[i] - '0') * 10 + (text[i + 1] - '0'); };
    return QTime(two(0), two(2), two(4));
}

// "ddMMyy", the whole field; two-digit years are those of 2000 to 2099.
QDate ReadDate(const char* text)
{
    for (int i = 0; i < 6; ++i) {
        if (!IsDigit(text[i]))
            return QDate();
    }
    if (text[6] != '\0')
        return QDate();
    auto two = [text](int i) { return (text[i] - '0') * 10 + (text[i + 1] - '0'); };
    return QDate(2000 + two(4), two(2), two(0));
}

// Degrees from "ddmm.mmmm" (latitude, two degree digits) or "dddmm.mmmm"
// (longitude, three); `present` tells whether the field was there.
double ReadCoordinate(const cNmeaSentence& sentence, int field, int degreeDigits, bool& present)
{
    char buffer[kFieldSize];
    present = sentence.GetField(buffer, field, kFieldSize);
    if (!present)
        return 0.0;
    char degreeText[4] = {};
    int n = 0;
    while (n < degreeDigits && buffer[n] != '\0') {
        degreeText[n] = buffer[n];
        ++n;
    }
    double degrees = 0.0;
    double minutes = 0.0;
    ReadDecimal(degreeText, degrees);
    ReadDecimal(buffer + n, minutes);
    return degrees + minutes / 60.0;
}

bool FieldBeginsWith(const cNmeaSentence& sentence, int field, char expected)
{
    char c = 0;
    return sentence.GetFieldAsChar(field, c) && c == expected;
}

// A text field of the static-data answer: trailing '@' (the unit's filler)
// cut off, then its escapes removed.
QString ReadStaticText(const cNmeaSentence& sentence, int field, int size, bool& valid)
{
    char buffer[kNameFieldSize];
    valid = sentence.GetField(buffer, field, qMin(size, kNameFieldSize));
    if (!valid)
        return QString();
    int length = int(qstrlen(buffer));
    while (length > 0 && buffer[length - 1] == '@')
        --length;
    QString text = QString::fromLatin1(buffer, length);
    cNmeaSentence::RemoveEscapeCharacters(text);
    return text;
}

// A short number field (at most size-1 characters); 0 when it holds no number.
int ReadShortNumber(const cNmeaSentence& sentence, int field, int size, bool& present)
{
    char buffer[kFieldSize];
    present = sentence.GetField(buffer, field, qMin(size, kFieldSize));
    int value = 0;
    if (present && !ReadInteger(buffer, value))
        value = 0;
    return value;
}

// A text field with its escapes removed; empty when missing.
QString ReadText(const cNmeaSentence& sentence, int field, bool* present = nullptr)
{
    char buffer[kTextFieldSize];
    const bool ok = sentence.GetField(buffer, field, kTextFieldSize);
    if (present)
        *present = ok;
    if (!ok)
        return QString();
    QString text = QString::fromLatin1(buffer);
    cNmeaSentence::RemoveEscapeCharacters(text);
    return text;
}

SatelliteData::GnssType ConstellationOfTalker(quint16 talker)
{
    struct Row {
        quint16 talker;
        SatelliteData::GnssType type;
    };
    static const Row rows[] = {
        {cNmeaSentence::TalkerCode('G', 'P'), SatelliteData::GnssGps},
        {cNmeaSentence::TalkerCode('G', 'L'), SatelliteData::GnssGlonass},
        {cNmeaSentence::TalkerCode('G', 'A'), SatelliteData::GnssGalileo},
        {cNmeaSentence::TalkerCode('G', 'B'), SatelliteData::GnssBeiDou},
        {cNmeaSentence::TalkerCode('G', 'N'), SatelliteData::GnssCombined},
    };
    for (const Row& row : rows) {
        if (row.talker == talker)
            return row.type;
    }
    return SatelliteData::GnssNone;
}

// GSA field 19, the GNSS system identifier, as a constellation; 0 (every
// constellation) when missing or unknown.
SatelliteData::GnssType ConstellationOfSystemId(int systemId)
{
    static const SatelliteData::GnssType bySystemId[] = {
        SatelliteData::GnssNone, SatelliteData::GnssGps, SatelliteData::GnssGlonass,
        SatelliteData::GnssGalileo, SatelliteData::GnssBeiDou};
    if (systemId < 1 || systemId > 4)
        return SatelliteData::GnssNone;
    return bySystemId[systemId];
}

enum RmcField { RmcTime = 2, RmcStatus, RmcLatitude, RmcNorthSouth, RmcLongitude, RmcEastWest,
                RmcSpeed, RmcCourse, RmcDate };
enum GsaField { GsaFixMode = 3, GsaFirstSatellite = 4, GsaLastSatellite = 15, GsaSystemId = 19 };
enum GsvField { GsvSentences = 2, GsvSentenceNumber, GsvInView, GsvFirstBlock };
enum AisField { AisFragments = 2, AisFragmentNumber, AisSequenceId, AisChannel, AisPayload, AisFillBits };
enum TxtField { TxtSentences = 2, TxtSentenceNumber, TxtId, TxtText };
enum AlrField { AlrTime = 2, AlrNumber, AlrCondition, AlrAcknowledged, AlrText };

constexpr int kGsvBlocks = 4;
constexpr int kGsvBlockFields = 4;

}  // namespace

// ---- GNSS ----------------------------------------------------------------

void AisController::HandleNmeaRMCSentence(cNmeaSentence sentence)
{
    if (!m_gpsData)
        m_gpsData = new GpsData(this);
    m_rmcTimer->start();
    // Whatever this sentence lacks stays cleared.
    m_gpsData->Clear();

    char buffer[kFieldSize];
    if (sentence.GetField(buffer, RmcTime, kFieldSize))
        m_gpsData->SetTime(ReadClockTime(buffer));

    bool hasLatitude = false;
    bool hasLongitude = false;
    double latitude = ReadCoordinate(sentence, RmcLatitude, 2, hasLatitude);
    if (FieldBeginsWith(sentence, RmcNorthSouth, 'S'))
        latitude = -latitude;
    double longitude = ReadCoordinate(sentence, RmcLongitude, 3, hasLongitude);
    if (FieldBeginsWith(sentence, RmcEastWest, 'W'))
        longitude = -longitude;
    m_gpsData->SetGeoPosition(latitude, longitude);

    double value = 0.0;
    if (ReadDecimalField(sentence, RmcSpeed, value))
        m_gpsData->SetSpeed(value);
    if (ReadDecimalField(sentence, RmcCourse, value))
        m_gpsData->SetCourse(value);
    if (sentence.GetField(buffer, RmcDate, kFieldSize))
        m_gpsData->SetDate(ReadDate(buffer));

    if (m_vesselData) {
        // A sentence without a position is no position at 0/0: ranges and
        // bearings to the other stations would be measured from there.
        if (hasLatitude && hasLongitude)
            m_vesselData->SetOwnVesselPosition(latitude, longitude);
        else
            m_vesselData->ClearOwnVesselPosition();
    }

    if (FieldBeginsWith(sentence, RmcStatus, 'A'))
        emit GpsDataReceived(m_gpsData);
}

void AisController::HandleNmeaGSASentence(cNmeaSentence sentence)
{
    if (!m_satelliteData)
        m_satelliteData = new SatelliteData(this);
    m_gsaTimer->start();
    m_satelliteData->ResetGsaExpiryTimer();

    switch (IntegerOrZero(sentence, GsaFixMode)) {
    case 3:
        m_satelliteData->SetFixStatus(SatelliteData::Fix3D);
        break;
    case 2:
        m_satelliteData->SetFixStatus(SatelliteData::Fix2D);
        break;
    default:
        m_satelliteData->SetFixStatus(SatelliteData::NoFix);
        break;
    }

    const SatelliteData::GnssType type = ConstellationOfSystemId(IntegerOrZero(sentence, GsaSystemId));
    for (int field = GsaFirstSatellite; field <= GsaLastSatellite; ++field) {
        if (IsFieldPresent(sentence, field))
            m_satelliteData->SetSatelliteActive(IntegerOrZero(sentence, field), type, true);
    }
    // Satellites not listed here lose their flag on the expiry ticks.
    emit SatelliteDataReceived(m_satelliteData);
}

void AisController::HandleNmeaGSVSentence(cNmeaSentence sentence)
{
    if (!m_satelliteData)
        m_satelliteData = new SatelliteData(this);
    m_gsvTimer->start();
    m_satelliteData->ResetGsvExpiryTimer();

    const quint16 talker = sentence.GetTalker();
    const SatelliteData::GnssType type = ConstellationOfTalker(talker);
    const bool glonass = type == SatelliteData::GnssGlonass;
    const int sentences = IntegerOrZero(sentence, GsvSentences);
    int number = 1;
    sentence.GetFieldAsInt(GsvSentenceNumber, number);

    if (IsFieldPresent(sentence, GsvInView)) {
        const int inView = IntegerOrZero(sentence, GsvInView);
        switch (type) {
        case SatelliteData::GnssGalileo:
            m_satelliteData->setGalileoSatellitesInView(inView);
            break;
        case SatelliteData::GnssBeiDou:
            m_satelliteData->setBeiDouSatellitesInView(inView);
            break;
        case SatelliteData::GnssGps:
        case SatelliteData::GnssCombined:
            m_satelliteData->setGpsSatellitesInView(inView);
            break;
        case SatelliteData::GnssGlonass:
            // The GLONASS count is that of the satellites listed in the group.
            if (number == 1)
                m_glonassInView = 0;
            break;
        case SatelliteData::GnssNone:
            break;
        }
    }

    // Four fields a satellite. A receiver of the newer sentence version puts
    // one more field, its signal id, after the last satellite: a lone field
    // left over is that, not a satellite.
    const int blockFields = FieldCount(sentence) - (GsvFirstBlock - 1);
    int blocks = blockFields / kGsvBlockFields + (blockFields % kGsvBlockFields >= 2 ? 1 : 0);
    blocks = qBound(0, blocks, kGsvBlocks);
    for (int block = 0; block < blocks; ++block) {
        const int first = GsvFirstBlock + block * kGsvBlockFields;
        const int prn = IntegerOrZero(sentence, first);
        if (prn == 0)
            continue;
        const int elevation = IntegerOrZero(sentence, first + 1);
        const int azimuth = IntegerOrZero(sentence, first + 2);
        const bool hasSnr = IsFieldPresent(sentence, first + 3);
        const int snr = IntegerOrZero(sentence, first + 3);
        if (glonass)
            ++m_glonassInView;
        m_satelliteData->SetSatellite(type, prn, elevation, azimuth, snr, hasSnr);
    }
    if (glonass && number == sentences)
        m_satelliteData->setGlonassSatellitesInView(m_glonassInView);

    emit SatelliteDataReceived(m_satelliteData);
}

// ---- AIS messages --------------------------------------------------------

void AisController::HandleNmeaVDMSentence(cNmeaSentence sentence)
{
    if (!m_vesselData)
        m_vesselData = new VesselData(this);
    m_vdmTimer->start();
    AssembleAisMessage(sentence, false);
}

void AisController::HandleNmeaVDOSentence(cNmeaSentence sentence)
{
    if (!m_vesselData)
        m_vesselData = new VesselData(this);
    m_vdoTimer->start();
    AssembleAisMessage(sentence, true);
}

void AisController::AssembleAisMessage(const cNmeaSentence& sentence, bool own)
{
    int fragments = 0;
    int fragmentNumber = 0;
    int sequenceId = 0;
    int fillBits = 0;
    char channel = 0;
    char payload[kAisPayloadFieldSize];
    const bool hasFragments = sentence.GetFieldAsDigit(AisFragments, fragments);
    const bool hasNumber = sentence.GetFieldAsDigit(AisFragmentNumber, fragmentNumber);
    sentence.GetFieldAsDigit(AisSequenceId, sequenceId);
    const bool hasChannel = sentence.GetFieldAsChar(AisChannel, channel);
    const bool hasPayload = sentence.GetField(payload, AisPayload, kAisPayloadFieldSize);
    const bool hasFillBits = sentence.GetFieldAsDigit(AisFillBits, fillBits);
    // The own vessel's reports may come without a channel.
    if (!hasFragments || !hasNumber || !hasFillBits || !hasPayload || (!own && !hasChannel))
        return;

    FragmentAssembly& assembly = own ? m_vdoFragments : m_vdmFragments;
    if (assembly.Add(sequenceId, fragments, fragmentNumber, QLatin1String(payload))
        != FragmentAssembly::Complete)
        return;

    int* counters[2][2] = {{&m_vdmChannelA, &m_vdmChannelB}, {&m_vdoChannelA, &m_vdoChannelB}};
    if (channel == 'A')
        ++*counters[own][0];
    else if (channel == 'B')
        ++*counters[own][1];

    DecodeAisMessage(assembly.Text(sequenceId), channel, own);
    // Also for a message the decoder does not know: the message arrived.
    emit VesselDataReceived(m_vesselData);
}

void AisController::DecodeAisMessage(const QString& payload, char channel, bool own)
{
    static const cNmeaSentence sixBit;
    // The list is refilled in place; it keeps its storage between messages.
    const int length = payload.size();
    if (m_sixBitValues.size() > length)
        m_sixBitValues.erase(m_sixBitValues.begin() + length, m_sixBitValues.end());
    const QChar* characters = payload.constData();
    for (int i = 0; i < length; ++i) {
        // Only '0' to 'W' and '`' to 'w' carry six bits; anything else would
        // decode into plausible but false values (another ship's MMSI).
        const ushort c = characters[i].unicode();
        if (c < '0' || c > 'w' || (c > 'W' && c < '`'))
            return;
        const int value = sixBit.nmeaSixBitCharacterToBinary(char(c));
        if (i < m_sixBitValues.size())
            m_sixBitValues[i] = value;
        else
            m_sixBitValues.append(value);
    }
    m_decoder.Decode(m_sixBitValues, m_vesselData, channel, own);
}

// ---- text messages and alarms --------------------------------------------

void AisController::HandleNmeaTXTSentence(cNmeaSentence sentence)
{
    bool hasText = false;
    const QString text = ReadText(sentence, TxtText, &hasText);
    if (!hasText)
        return;
    int sentences = 0;
    int number = 0;
    int id = 0;
    const bool hasSentences = sentence.GetFieldAsInt(TxtSentences, sentences);
    const bool hasNumber = sentence.GetFieldAsInt(TxtSentenceNumber, number);
    sentence.GetFieldAsInt(TxtId, id);
    if (!hasSentences || !hasNumber || id < 0 || id >= m_textMessages.SlotCount())
        return;
    if (m_textMessages.Add(id, sentences, number, text) == FragmentAssembly::Complete)
        emit TextMessageReceived(m_textMessages.Text(id));
}

void AisController::HandleNmeaALRSentence(cNmeaSentence sentence)
{
    if (!m_alarmData)
        m_alarmData = new AlarmData(this);

    QTime time = QTime::currentTime();
    char buffer[10];
    if (sentence.GetField(buffer, AlrTime, sizeof buffer))
        time = ReadClockTime(buffer);
    const int number = IntegerOrZero(sentence, AlrNumber);
    const bool active = FieldBeginsWith(sentence, AlrCondition, 'A');
    const bool acknowledged = FieldBeginsWith(sentence, AlrAcknowledged, 'A');
    m_alarmData->SetAlarm(number, time, active, acknowledged, ReadText(sentence, AlrText));
    emit AlarmReceived(m_alarmData);
}

// ---- answers to the engine's queries and settings ------------------------

bool AisController::IsPendingResult(ResultType type, int key) const
{
    for (const PendingRequest& entry : m_pending) {
        if (entry.type == type && entry.key == key)
            return true;
    }
    return false;
}

void AisController::HandleNmeaSSDSentence(cNmeaSentence sentence)
{
    bool silent = false;
    if (!IsExpectedResult(ResultSSD, 0, silent)) {
        emit UnexpectedResult(QStringLiteral("SSD"));
        return;
    }
    tSsdData data;
    data.callSign = ReadStaticText(sentence, 2, kCallSignFieldSize, data.callSignValid);
    data.name = ReadStaticText(sentence, 3, kNameFieldSize, data.nameValid);
    data.dimA = ReadShortNumber(sentence, 4, kDistanceFieldSize, data.dimAValid);
    data.dimB = ReadShortNumber(sentence, 5, kDistanceFieldSize, data.dimBValid);
    data.dimC = ReadShortNumber(sentence, 6, kDistanceFieldSize, data.dimCValid);
    data.dimD = ReadShortNumber(sentence, 7, kDistanceFieldSize, data.dimDValid);
    // A long name comes in a second SSD sentence of its own.
    if (!data.nameValid)
        AppendPendingRequest(ResultSSD, 0, false);
    emit StaticData(data);
}

// An answer without the field it exists for leaves its request pending: the
// request then expires and its caller asks again.

void AisController::HandleNmeaSMMSentence(cNmeaSentence sentence)
{
    char mmsi[kMmsiFieldSize];
    if (!sentence.GetField(mmsi, 4, kMmsiFieldSize)) {
        if (!IsPendingResult(ResultSMM, 0))
            emit UnexpectedResult(QStringLiteral("SMM"));
        return;
    }
    bool silent = false;
    if (!IsExpectedResult(ResultSMM, 0, silent)) {
        emit UnexpectedResult(QStringLiteral("SMM"));
        return;
    }
    emit MMSI(QString::fromLatin1(mmsi));
}

void AisController::HandleNmeaVSDSentence(cNmeaSentence sentence)
{
    bool hasType = false;
    const int shipType = ReadShortNumber(sentence, 2, kShipTypeFieldSize, hasType);
    if (!hasType) {
        if (!IsPendingResult(ResultVSD, 0))
            emit UnexpectedResult(QStringLiteral("VSD"));
        return;
    }
    bool silent = false;
    if (!IsExpectedResult(ResultVSD, 0, silent)) {
        emit UnexpectedResult(QStringLiteral("VSD"));
        return;
    }
    emit VesselType(shipType);
}

void AisController::HandleNmeaEPVSentence(cNmeaSentence sentence)
{
    bool hasProperty = false;
    const int property = ReadShortNumber(sentence, 5, kPropertyFieldSize, hasProperty);
    if (!hasProperty) {
        emit UnexpectedResult(QStringLiteral("EPV"));
        return;
    }
    char mmsi[kMmsiFieldSize];
    if (!sentence.GetField(mmsi, 4, kMmsiFieldSize)) {
        if (!IsPendingResult(ResultEPV, property))
            emit UnexpectedResult(QStringLiteral("EPV"));
        return;
    }
    bool silent = false;
    if (!IsExpectedResult(ResultEPV, property, silent)) {
        emit UnexpectedResult(QStringLiteral("EPV"));
        return;
    }
    emit MMSI(QString::fromLatin1(mmsi));
}

void AisController::ClearSentenceState()
{
    m_vdmFragments.Clear();
    m_vdoFragments.Clear();
    m_textMessages.Clear();
    m_glonassInView = 0;
    m_switchTail.clear();
    m_olvanePortWord = -1;
}

// ---- writers -------------------------------------------------------------

void AisController::SendSentence(const QString& text)
{
    emit Send(cNmeaSentence::Framed(text));
}

void AisController::SendAIQ(AisController::AIQType subject)
{
    struct Row {
        const char* subject;
        ResultType type;
        const char* olvaneSubject;
        ResultType olvaneType;
    };
    // By AIQType; an Olvane unit is asked for its MMSI by the number of its
    // own answer.
    static const Row rows[] = {
        {nullptr, ResultSSD, nullptr, ResultSSD},
        {"SSD", ResultSSD, "SSD", ResultSSD},
        {"SMM", ResultSMM, "010", ResultOlvaneProprietary},
        {"VSD", ResultVSD, "VSD", ResultVSD},
        {"SWF", ResultOlvaneProprietary, "SWF", ResultOlvaneProprietary},
        {"LED", ResultOlvaneProprietary, "LED", ResultOlvaneProprietary},
        {"SER", ResultOlvaneProprietary, "SER", ResultOlvaneProprietary},
        {"SRM", ResultOlvaneProprietary, "SRM", ResultOlvaneProprietary},
    };
    const int index = int(subject);
    if (index <= AiqNone || index >= int(sizeof rows / sizeof rows[0]) || !IsLinkAttached())
        return;
    const Row& row = rows[index];
    const bool olvane = m_deviceKind == OlvaneIII;
    const QString text = (olvane ? QLatin1String("$DUAIQ,") : QLatin1String("$U0AIQ,"))
        + QLatin1String(olvane ? row.olvaneSubject : row.subject);
    AppendPendingRequest(olvane ? row.olvaneType : row.type, 0, false);
    SendSentence(text);
}

void AisController::SetVesselStaticData(QString name, QString callSign, int dimA, int dimB, int dimC,
                                        int dimD)
{
    if (RefuseUnsafeText(name) || RefuseUnsafeText(callSign))
        return;
    if (!IsLinkAttached() || RefuseAntennaDistances(dimA, dimB, dimC, dimD))
        return;
    if (m_deviceKind == OlvaneIII)
        SendOlvaneNmeaCommandPassword();
    SendSSD(name, callSign, dimA, dimB, dimC, dimD);
}

// Wider distances do not fit their fields and would push the sentence past
// the 82 characters a sentence may have.
bool AisController::RefuseAntennaDistances(int dimA, int dimB, int dimC, int dimD)
{
    const auto within = [](int value, int most) { return value >= 0 && value <= most; };
    if (within(dimA, kMaxBowSternDistance) && within(dimB, kMaxBowSternDistance) && within(dimC, kMaxBeamDistance)
        && within(dimD, kMaxBeamDistance))
        return false;
    emit Error(tr("The antenna distances cannot be sent: A and B must be 0 to %1 m, C and D 0 to %2 m.")
                   .arg(kMaxBowSternDistance)
                   .arg(kMaxBeamDistance));
    return true;
}

void AisController::SendSSD(QString name, QString callSign, int dimA, int dimB, int dimC, int dimD)
{
    if (!IsLinkAttached() || RefuseUnsafeText(name) || RefuseUnsafeText(callSign)
        || RefuseAntennaDistances(dimA, dimB, dimC, dimD))
        return;
    cNmeaSentence::EscapeReservedCharacters(name);
    cNmeaSentence::EscapeReservedCharacters(callSign);
    const bool nameFits = name.size() + callSign.size() + kStaticDataOverhead <= kMaxSentenceLength;

    const QLatin1Char comma(',');
    SendSentence(QLatin1String("$U0SSD,") + callSign + comma + (nameFits ? name : QString()) + comma
                 + QString::number(dimA) + comma + QString::number(dimB) + comma
                 + QString::number(dimC) + comma + QString::number(dimD) + QLatin1String(",,AI"));
    if (!nameFits)
        SendSentence(QLatin1String("$U0SSD,,") + name + QLatin1String(",,,,,,AI"));
    // The unit's answer tells what it stored.
    SendAIQ(AiqSSD);
}

void AisController::ClearVesselStaticData()
{
    if (m_deviceKind == OlvaneIII)
        return;
    SendTarvelCommand(AccessLevel0, ReturnNumber, QStringLiteral("resetvessel"), false);
}

void AisController::GetMMSI()
{
    switch (m_deviceKind) {
    case TarvelIISO:
        SendEPVquery(EpvMMSI);
        break;
    default:
        // An Olvane unit is asked with its own subject (SendAIQ knows it).
        SendAIQ(AiqSMM);
        break;
    }
}

void AisController::SendEPVquery(AisController::EPVtype property)
{
    if (property == EpvNone || !IsLinkAttached())
        return;
    AppendPendingRequest(ResultEPV, int(property), false);
    SendSentence(QLatin1String("$EIEPV,Q,AI,,") + QString::number(int(property)));
}

void AisController::SetMMSI(QString mmsi)
{
    if (RefuseUnsafeText(mmsi))
        return;
    emit SettingMMSI(mmsi);
    switch (m_deviceKind) {
    case TarvelIISO:
        SendEPVcommand(EpvMMSI, mmsi);
        break;
    case OlvaneIII:
        SendOlvaneNmeaCommandPassword();
        SendSMM(mmsi);
        break;
    default:
        SendSMM(mmsi);
        break;
    }
}

void AisController::SendEPVcommand(int property, QString value)
{
    if (!IsLinkAttached() || RefuseUnsafeText(value))
        return;
    cNmeaSentence::EscapeReservedCharacters(value);
    AppendPendingRequest(ResultEPV, property, false);
    SendSentence(QLatin1String("$AIEPV,C,AI,0,") + QString::number(property) + QLatin1Char(',') + value);
}

void AisController::SendSMM(QString mmsi)
{
    if (!IsLinkAttached() || RefuseUnsafeText(mmsi))
        return;
    cNmeaSentence::EscapeReservedCharacters(mmsi);
    if (m_deviceKind == OlvaneIII) {
        SendOlvaneNmeaProprietaryCommand(QLatin1String("$PEHX,010,,,") + mmsi);
        return;
    }
    AppendPendingRequest(ResultSMM, 0, false);
    SendSentence(QLatin1String("$U0SMM,C,,") + mmsi + QLatin1Char(','));
}

void AisController::ClearMMSI()
{
    // Nothing deletes the unit's MMSI; it is only ever replaced (SetMMSI).
    // So this sends nothing.
}

void AisController::GetVesselType()
{
    SendAIQ(AiqVSD);
}

void AisController::SetVesselType(int shipType)
{
    if (m_deviceKind == OlvaneIII)
        SendOlvaneNmeaCommandPassword();
    SendVSD(shipType);
}

void AisController::SendVSD(int shipType)
{
    if (!IsLinkAttached())
        return;
    SendSentence(QLatin1String("$U0VSD,") + QString::number(shipType) + QLatin1String(",,,,,,,,"));
    SendAIQ(AiqVSD);
}

void AisController::ClearVesselType()
{
    if (m_deviceKind == OlvaneIII)
        SendOlvaneNmeaCommandPassword();
    SendVSD(-1);
}
