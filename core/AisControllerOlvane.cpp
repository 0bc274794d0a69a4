// The Olvane units' proprietary sentences and their test mode.
//
// An Olvane unit has no shell: it is set with proprietary sentences, each
// preceded by the access sentence, and answers with proprietary sentences
// whose second field names the answer. Some facts (VSWR, serial number,
// bootloader version) it gives only in its test mode, a dialogue of "#"
// commands and "%" answers entered with the test-mode sentence.

#include "AisController.h"

#include <QByteArray>

#include "BuildConfig.h"

namespace {

// Olvane answers are read into buffers of this size (24 characters a field).
constexpr int kOlvaneFieldSize = 25;
// The switch tail is sent back as it came, up to this length.
constexpr int kSwitchTailLength = 7;

// Test-mode command codes.
constexpr int kTestModeExit = 0x10;
constexpr int kTestModeEnter = 0x11;
constexpr int kTestModeLeave = 0x1F;
constexpr int kTestModeVswr = 0x80;
constexpr int kTestModeProductSerno = 0x82;
constexpr int kTestModeBootloaderVersion = 0x83;

// The GNSS output bits of a sentence filter mask (the satellite sentences).
constexpr unsigned int kGnssOutputBits = 0x08 | 0x10 | 0x20;

// The SER port word: rate codes in three bit fields, and fixed bits the
// unit expects in every setting.
constexpr int kPortWordFixedBits = 0x0106;
constexpr int kNmeaRateShift = 3;
constexpr int kRs232RateShift = 9;
constexpr int kNmeaInputRateShift = 12;
constexpr int kRateCodeMask = 0x7;
// No port word reported since the link opened.
constexpr int kNoPortWord = -1;

QString PortWordSetting(int word)
{
    return QLatin1String("$PEHX,SER,,,") + QString::number(word, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

struct RateCodeRow {
    int baud;
    int code;
};
const RateCodeRow kRateCodes[] = {
    {4800, 3}, {9600, 4}, {19200, 5}, {38400, 6}, {115200, 7},
};

int HexDigitValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// The value of the hexadecimal digits that lead `text`, at most `count` of
// them (0 when none); `digits` is set to how many there were.
int LeadingHex(const QStringRef& text, int count, int& digits)
{
    int value = 0;
    for (digits = 0; digits < count && digits < text.size(); ++digits) {
        const int digit = HexDigitValue(text.at(digits));
        if (digit < 0)
            break;
        value = value * 16 + digit;
    }
    return value;
}

int LeadingHex(const QStringRef& text, int count)
{
    int digits;
    return LeadingHex(text, count, digits);
}

// Exactly `count` hexadecimal digits at `from`.
bool ReadHex(const QString& text, int from, int count, int& value)
{
    if (from + count > text.size())
        return false;
    int digits;
    const int result = LeadingHex(text.midRef(from, count), count, digits);
    if (digits != count)
        return false;
    value = result;
    return true;
}

QString ReadOlvaneField(const cNmeaSentence& sentence, int field)
{
    char buffer[kOlvaneFieldSize];
    return sentence.GetField(buffer, field, kOlvaneFieldSize) ? QString::fromLatin1(buffer) : QString();
}

QString TestModeCommand(int code)
{
    return QLatin1Char('#') + QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0'))
        + QLatin1String("\r\n");
}

// The firmware variant: the text between the version's first and second
// dot; the rest after the first dot when there is no second; all of it
// when there is no dot.
QString VariantOfVersion(const QString& version)
{
    const int first = version.indexOf(QLatin1Char('.'));
    if (first < 0)
        return version;
    const int second = version.indexOf(QLatin1Char('.'), first + 1);
    return second < 0 ? version.mid(first + 1) : version.mid(first + 1, second - first - 1);
}

// The unit counts its LEDs in another order: its bits 0 and 2 trade places.
unsigned int LedBitsOfAnswer(int answer)
{
    const unsigned int bits = unsigned(answer);
    return (bits & 0x0A) | ((bits & 1u) << 2) | ((bits >> 2) & 1u);
}

}  // namespace

AisController::OlvanePhrases AisController::OlvanePhrases::FromBuild()
{
    return OlvanePhrases{QStringLiteral(QM2_OLVANE_ACCESS_PHRASE),
                         QStringLiteral(QM2_OLVANE_TEST_MODE_PHRASE)};
}

void AisController::SetOlvanePhrases(const OlvanePhrases& phrases)
{
    m_olvanePhrases = phrases;
}

QString AisController::OlvaneVendor() const
{
    return m_deviceKind == OlvaneIII ? QStringLiteral("EHX") : QStringLiteral("DXV");
}

bool AisController::IsValidOlvaneProprietaryVendor(char const* addressField) const
{
    return IsValidProprietaryField(addressField) && qstricmp(addressField + 1, "EHX") == 0;
}

int AisController::OlvaneBuadRateToBitField(int baud)
{
    for (const RateCodeRow& row : kRateCodes) {
        if (row.baud == baud)
            return row.code;
    }
    return 0;
}

int AisController::OlvaneBitFieldToBaudRate(int code)
{
    for (const RateCodeRow& row : kRateCodes) {
        if (row.code == code)
            return row.baud;
    }
    // Codes below the table's are the unit's slowest rate.
    return 4800;
}

// ---- writer --------------------------------------------------------------

void AisController::SendOlvaneNmeaCommandPassword()
{
    if (!IsLinkAttached())
        return;
    SendSentence(QLatin1String("$P") + OlvaneVendor() + QLatin1String(",012,,,") + m_olvanePhrases.access);
}

void AisController::SendOlvaneNmeaProprietaryCommand(QString body)
{
    if (!IsLinkAttached() || RefuseUnsafeText(body))
        return;
    SendOlvaneNmeaCommandPassword();
    AppendPendingRequest(ResultOlvaneProprietary, 0, false);
    SendSentence(body);
}

// ---- settings ------------------------------------------------------------

void AisController::SetBaudRates(int rs232Baud, int nmeaBaud, int nmeaInputBaud)
{
    if (m_deviceKind != OlvaneIII)
        return;
    // A unit whose view offers no NMEA input is given no rate for it (0):
    // its input port keeps the code the unit reported, which the rate it
    // decodes to could not give back (codes 0 to 3 all read as 4800).
    int nmeaInputCode = OlvaneBuadRateToBitField(nmeaInputBaud);
    if (nmeaInputBaud == 0 && m_olvanePortWord != kNoPortWord)
        nmeaInputCode = (m_olvanePortWord >> kNmeaInputRateShift) & kRateCodeMask;
    const int word = kPortWordFixedBits | (OlvaneBuadRateToBitField(rs232Baud) << kRs232RateShift)
        | (OlvaneBuadRateToBitField(nmeaBaud) << kNmeaRateShift) | (nmeaInputCode << kNmeaInputRateShift);
    SendOlvaneNmeaProprietaryCommand(PortWordSetting(word));
}

void AisController::ClearBaudRates()
{
    if (m_deviceKind != OlvaneIII)
        return;
    SendOlvaneNmeaProprietaryCommand(PortWordSetting(kPortWordFixedBits));
}

void AisController::GetSRMSwitchBlueLEDFunction()
{
    if (m_deviceKind == OlvaneIII)
        SendAIQ(AiqSRM);
}

void AisController::SetSRMSwitchBlueLEDFunction(AisController::SRMSwitch srmSwitch,
                                                AisController::BlueLED blueLED)
{
    if (m_deviceKind != OlvaneIII)
        return;
    // The tail is the unit's own, sent back as the last answer gave it.
    SendOlvaneNmeaProprietaryCommand(QLatin1String("$PEHX,SRM,01,") + QString::number(int(blueLED))
                                     + QString::number(int(srmSwitch)) + QLatin1Char(',') + m_switchTail);
}

void AisController::ClearSRMSwitchBlueLEDFunction()
{
    if (m_deviceKind != OlvaneIII)
        return;
    SendOlvaneNmeaProprietaryCommand(QLatin1String("$PEHX,SRM,00,00,") + m_switchTail);
}

void AisController::SetGPSTempFilter(unsigned int mask)
{
    if (m_deviceKind == OlvaneIII) {
        SendOlvaneNmeaProprietaryCommand(QStringLiteral("$PEHX,GER,01"));
        SendOlvaneNmeaProprietaryCommand((mask & kGnssOutputBits) ? QStringLiteral("$PEHX,GPSDATA,,,1")
                                                                  : QStringLiteral("$PEHX,GPSDATA,,,0"));
        return;
    }
    SendTarvelCommand(AccessLevel0, ReturnNumber, QStringLiteral("gpsfilt ") + QString::number(mask), false);
}

void AisController::ResetGPSFilter()
{
    if (m_deviceKind == OlvaneIII) {
        SendOlvaneNmeaProprietaryCommand(QStringLiteral("$PEHX,GPSDATA,,,0"));
        SendOlvaneNmeaProprietaryCommand(QStringLiteral("$PEHX,GER,00"));
        return;
    }
    SendTarvelCommand(AccessLevel0, ReturnNumber, QStringLiteral("resetgpsfilt"), true);
    // A Vossik unit's receiver was switched on for the output only.
    if (m_deviceKind == Vossik)
        SendTarvelCommand(AccessLevel2, ReturnNumber, QStringLiteral("gpsoff"), true);
}

void AisController::SetSilent(bool silent)
{
    SendOlvaneNmeaProprietaryCommand(QLatin1String("$P") + OlvaneVendor() + QLatin1String(",TRG,02,")
                                     + (silent ? QLatin1String("33") : QLatin1String("00")));
}

// ---- answers -------------------------------------------------------------

void AisController::HandleOlvaneNmeaProprietarySentence(cNmeaSentence sentence)
{
    // Every proprietary sentence of the unit answers its oldest request;
    // what it says is read even when nothing was asked.
    bool silent = false;
    const bool answered = IsExpectedResult(ResultOlvaneProprietary, 0, silent);

    char address[kOlvaneFieldSize];
    if (!sentence.GetField(address, 1, kOlvaneFieldSize)) {
        if (answered)
            emit RequestFailed(ResultOlvaneProprietary, 0, m_lastAnsweredRequest);
        emit Error(tr("Couldn't read NMEA sentence"));
        return;
    }
    if (!IsValidOlvaneProprietaryVendor(address))
        return;
    const QString kind = ReadOlvaneField(sentence, 2);
    if (kind.isEmpty()) {
        if (answered)
            emit RequestFailed(ResultOlvaneProprietary, 0, m_lastAnsweredRequest);
        emit Error(tr("Invalid response from the AIS"));
        return;
    }
    HandleOlvaneResult(kind, sentence);
}

void AisController::HandleOlvaneResult(QString kind, cNmeaSentence sentence)
{
    using E = AisController;
    struct Row {
        const char* kind;
        void (*handle)(E& engine, const cNmeaSentence& sentence);
    };
    // A branch whose field is missing or holds no number does nothing.
    static const Row rows[] = {
        {"SWF", [](E& e, const cNmeaSentence& s) {
             const QString version = ReadOlvaneField(s, 3);
             if (version.isEmpty())
                 return;
             emit e.Version(version);
             emit e.Variant(VariantOfVersion(version));
         }},
        {"LED", [](E& e, const cNmeaSentence& s) {
             int answer = 0;
             if (s.GetFieldAsInt(3, answer))
                 emit e.LEDs(LedBitsOfAnswer(answer));
         }},
        {"SER", [](E& e, const cNmeaSentence& s) {
             int word = 0;
             if (!s.GetFieldAsHex(5, word))
                 return;
             e.m_olvanePortWord = word & 0xFFFF;
             auto rate = [word](int shift) { return OlvaneBitFieldToBaudRate((word >> shift) & kRateCodeMask); };
             emit e.BaudRates(rate(kRs232RateShift), rate(kNmeaRateShift), rate(kNmeaInputRateShift));
         }},
        {"SRM", [](E& e, const cNmeaSentence& s) {
             char functions[kOlvaneFieldSize];
             if (!s.GetField(functions, 4, kOlvaneFieldSize))
                 return;
             int blueLed = 0;
             int srmSwitch = 0;
             auto digit = [](char c, int& value) {
                 if (c < '0' || c > '9')
                     return false;
                 value = c - '0';
                 return true;
             };
             if (!digit(functions[0], blueLed) || !digit(functions[1], srmSwitch))
                 return;
             e.m_switchTail = ReadOlvaneField(s, 5).left(kSwitchTailLength);
             emit e.SRMSwitchBlueLEDFunction(srmSwitch, blueLed);
         }},
        {"010", [](E& e, const cNmeaSentence& s) {
             const QString mmsi = ReadOlvaneField(s, 5);
             if (!mmsi.isEmpty())
                 emit e.MMSI(mmsi);
         }},
        {"003", [](E& e, const cNmeaSentence&) { emit e.Ack(QStringLiteral("003")); }},
    };
    for (const Row& row : rows) {
        if (kind == QLatin1String(row.kind)) {
            row.handle(*this, sentence);
            return;
        }
    }
}

// ---- test mode -----------------------------------------------------------

void AisController::EnableOlvaneTestMode()
{
    if (!IsLinkAttached())
        return;
    SendSentence(QLatin1String("$PEHX,007,,,") + m_olvanePhrases.testMode);
}

void AisController::EnterOlvaneTestMode()
{
    if (IsLinkAttached())
        emit Send(TestModeCommand(kTestModeEnter));
}

void AisController::ExitOlvaneTestMode()
{
    if (IsLinkAttached())
        emit Send(TestModeCommand(kTestModeLeave));
}

void AisController::SendOlvaneTestModeCommand(int code)
{
    // One query at a time: the code waits until the unit is in test mode.
    if (m_pendingTestModeCode != -1 || !IsLinkAttached())
        return;
    EnableOlvaneTestMode();
    m_pendingTestModeCode = code;
}

void AisController::HandleOlvaneTestMode(QString line)
{
    // The unit's banner on entering test mode begins with the family name.
    if (line.startsWith(QLatin1String("Olvane"))) {
        EnterOlvaneTestMode();
        return;
    }
    if (!line.startsWith(QLatin1Char('%')))
        return;
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    int code = 0;
    if (!ReadHex(line, 1, 4, code))
        return;

    switch (code) {
    case kTestModeExit:
        ExitOlvaneTestMode();
        break;
    case kTestModeEnter:
        // In test mode: ask the waiting question, then leave at once; the
        // unit answers the question on its way out.
        if (m_pendingTestModeCode != -1 && IsLinkAttached()) {
            emit Send(TestModeCommand(m_pendingTestModeCode));
            m_pendingTestModeCode = -1;
        }
        ExitOlvaneTestMode();
        break;
    case kTestModeVswr:
        emit VSWR(LeadingHex(line.midRef(16, 4), 4) / 256.0);
        break;
    case kTestModeProductSerno:
        emit ProductSerialNumber(line.mid(7, 3) + line.mid(11, 4));
        break;
    case kTestModeBootloaderVersion:
        emit BootloaderVersion(line.mid(6, 4));
        break;
    default:
        break;
    }
}
