// Classification and dispatch of every line the serial link hands over.

#include "AisController.h"

#include <QByteArray>
#include <iterator>

#include "VesselData.h"

namespace {
// Longest address field read for the classification.
constexpr int kAddressFieldSize = 25;

enum class TalkerGroup { Gnss, Ais };

// The Ais group accepts exactly the talker AI. The Gnss group accepts the five codes of the list,
// so GN passes as Gnss and fails as Ais.
bool IsTalkerOfGroup(quint16 talker, TalkerGroup group)
{
    static const quint16 gnssTalkers[] = {
        cNmeaSentence::TalkerCode('G', 'P'), cNmeaSentence::TalkerCode('G', 'L'),
        cNmeaSentence::TalkerCode('G', 'N'), cNmeaSentence::TalkerCode('G', 'A'),
        cNmeaSentence::TalkerCode('G', 'B')};
    if (group == TalkerGroup::Ais)
        return talker == cNmeaSentence::TalkerCode('A', 'I');
    for (quint16 gnss : gnssTalkers) {
        if (talker == gnss)
            return true;
    }
    return false;
}
}  // namespace

void AisController::OnReceived(QString received)
{
    // Until the kind is known, a line goes to detection alone. The return holds even when this
    // very line settles the kind, so it is not dispatched a second time below.
    if (m_deviceKind == Unknown) {
        HandleDetectAISTypeResponse(received);
        return;
    }

    // Kept in a named local so that the pointer given to the sentence stays valid through the
    // whole dispatch.
    const QByteArray bytes = received.toLatin1();
    cNmeaSentence sentence;
    sentence.set(bytes.constData(), bytes.size());
    if (sentence.IsValid())
        DispatchSentence(sentence);
    else if (wifiCommandMode)
        handelWiFiResponse(received);

    // Test-mode lines and the restart banner are plain text, so they are
    // looked for in every line, sentence or not.
    if (m_deviceKind == OlvaneIII
        && (received.startsWith(QLatin1Char('%')) || received.startsWith(QLatin1String("Olvane"))))
        HandleOlvaneTestMode(received);
    if (m_deviceKind == Vossik && received.contains(QLatin1String("Application: 0502")))
        emit VossikReset();
}

void AisController::DispatchSentence(const cNmeaSentence& sentence)
{
    // The unit's own sentences are the sign that the module has left its
    // command mode.
    if (wifiExitSent || wifiRecoveryMode)
        handelWiFiExit();
    // Tested after the exit handling, not before: if that clears the flag, this same sentence is
    // still dispatched. While the flag stays set, the sentence is dropped.
    if (wifiCommandMode)
        return;

    char address[kAddressFieldSize];
    if (!sentence.GetField(address, 1, kAddressFieldSize))
        return;
    // The first letter alone decides: PEHX or PDXV goes on to a vendor handler, GPRMC to the
    // standard table.
    if (!IsValidProprietaryField(address)) {
        HandleNmeaSentence(sentence);
        return;
    }
    // Each kind other than OlvaneIII takes the shell path. That handler checks the vendor code
    // itself, and its result is not used here.
    if (m_deviceKind == OlvaneIII)
        HandleOlvaneNmeaProprietarySentence(sentence);
    else
        HandleTarvelNmeaProprietarySentence(sentence);
}

// False for null and for an empty field, whose first character is the terminator. The vendor
// checks rely on this before they read from addressField + 1.
bool AisController::IsValidProprietaryField(char const* addressField) const
{
    return addressField && (addressField[0] == 'P' || addressField[0] == 'p');
}

// Talker group and formatter must both match a row. GNRMC reaches the RMC handler, while AIRMC
// matches the formatter but not the group and is ignored without an error.
void AisController::HandleNmeaSentence(cNmeaSentence sentence)
{
    struct Row {
        TalkerGroup talkers;
        quint32 formatter;
        void (AisController::*handler)(cNmeaSentence);
        bool ageVesselsFirst;
    };
    static const Row rows[] = {
        {TalkerGroup::Gnss, cNmeaSentence::FormatterCode('G', 'S', 'A'), &AisController::HandleNmeaGSASentence, false},
        {TalkerGroup::Gnss, cNmeaSentence::FormatterCode('G', 'S', 'V'), &AisController::HandleNmeaGSVSentence, false},
        {TalkerGroup::Gnss, cNmeaSentence::FormatterCode('R', 'M', 'C'), &AisController::HandleNmeaRMCSentence, false},
        {TalkerGroup::Ais, cNmeaSentence::FormatterCode('V', 'D', 'M'), &AisController::HandleNmeaVDMSentence, true},
        {TalkerGroup::Ais, cNmeaSentence::FormatterCode('V', 'D', 'O'), &AisController::HandleNmeaVDOSentence, false},
        {TalkerGroup::Ais, cNmeaSentence::FormatterCode('T', 'X', 'T'), &AisController::HandleNmeaTXTSentence, false},
        {TalkerGroup::Ais, cNmeaSentence::FormatterCode('A', 'L', 'R'), &AisController::HandleNmeaALRSentence, false},
        {TalkerGroup::Ais, cNmeaSentence::FormatterCode('S', 'S', 'D'), &AisController::HandleNmeaSSDSentence, false},
        {TalkerGroup::Ais, cNmeaSentence::FormatterCode('S', 'M', 'M'), &AisController::HandleNmeaSMMSentence, false},
        {TalkerGroup::Ais, cNmeaSentence::FormatterCode('V', 'S', 'D'), &AisController::HandleNmeaVSDSentence, false},
        {TalkerGroup::Ais, cNmeaSentence::FormatterCode('E', 'P', 'V'), &AisController::HandleNmeaEPVSentence, false},
    };

    if (!sentence.IsValid())
        return;
    const quint16 talker = sentence.GetTalker();
    const quint32 formatter = sentence.GetFormatter();
    for (const Row& row : rows) {
        if (row.formatter != formatter || !IsTalkerOfGroup(talker, row.talkers))
            continue;
        // Outdated vessels go before the handler sees the new report. Without vessel data only
        // this step is skipped; the handler still runs.
        if (row.ageVesselsFirst && m_vesselData)
            m_vesselData->ClearOutdatedVessels();
        (this->*row.handler)(sentence);
        return;
    }
}
