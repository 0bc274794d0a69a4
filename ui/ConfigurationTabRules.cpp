/*
 * Turns facts about the connected unit and the edited values into answers for the configuration
 * view. No function keeps state between calls, so each result depends on the arguments (and, for
 * messages, the installed translation) and the functions can be called in any order. Unit reports
 * go through the rate and mode functions on the way in, and edited values go through the filter,
 * text and check functions on the way out.
 */
#include "ConfigurationTabRules.h"

#include <QCoreApplication>

namespace ConfigurationTabRules {

namespace {

// Device kinds and feature bits as the detection reports them.
const int kTarvel = 1;
const int kTarvelIICS = 2;
const int kTarvelIISO = 3;
const int kVossik = 4;
const int kOlvaneIII = 5;
const int kNetworkModuleBit = 0x01;
const int kBeiDouAllowedBit = 0x20;

const int kDefaultNmea1Baud = 38400;
const int kDefaultNmea2Baud = 4800;
const int kDefaultRs232Baud = 4800;
const int kDefaultOlvaneNmeaBaud = 38400;

} // namespace

// `family` is written only when the result is true, so on false the caller's variable keeps its
// earlier value.
bool FamilyOfKind(int deviceKind, Family &family)
{
    switch (deviceKind) {
    case kTarvel:
    case kTarvelIICS:
    case kTarvelIISO:
        family = Family::Tarvel;
        return true;
    case kVossik:
        family = Family::Vossik;
        return true;
    case kOlvaneIII:
        family = Family::Olvane;
        return true;
    default:
        return false;
    }
}

Layout LayoutFor(const UnitFacts &facts)
{
    Layout layout;
    // Set first, because nmea2Shown below reads it.
    layout.gnssConfigShown = facts.gnssType4 || facts.tarvelIIGnss;
    // A unit with the network module has no NMEA2 output to set, nor has a
    // kind-1 unit with the GNSS configuration.
    layout.nmea2Shown = !(facts.featureBits & kNetworkModuleBit)
        && !(layout.gnssConfigShown && facts.deviceKind == kTarvel);
    // Independent of nmea2Shown: a hidden control can still be marked enabled.
    layout.nmea2Enabled = facts.ready && facts.nmea1Rx4800 == 0;
    layout.gbsShown = !facts.gnssType4;
    layout.nmeaInputShown = facts.hasNmeaInput;
    layout.nmeaInputEnabled = facts.ready && facts.hasNmeaInput;
    layout.mmsiEnabled = facts.ready && !facts.mmsiLocked;
    return layout;
}

Confirmation ConfirmationForWrite(bool mmsiEdited, int deviceKind, bool gnssType4)
{
    // Tested first, so a changed MMSI brings its warning even on a unit that would otherwise need
    // no confirmation.
    if (mmsiEdited)
        return Confirmation::MmsiWarning;
    if (deviceKind == kTarvel && gnssType4)
        return Confirmation::None;
    return Confirmation::FccWarning;
}

quint32 MergeGpsFilter(quint32 current, quint32 checkedBits)
{
    // With current 0x35 and checkedBits 0x0A, the mask leaves 0x30 and the result is 0x3A. Stray
    // bits in checkedBits are masked off.
    return (current & ~quint32(FilterShownBits)) | (checkedBits & FilterShownBits);
}

QString TextAsWritten(const QValidator &validator, const QString &text)
{
    // A copy is needed because validate() and fixup() may both change the text they are given.
    QString written = text;
    int position = 0;
    if (validator.validate(written, position) == QValidator::Intermediate)
        validator.fixup(written);
    return written;
}

QString WrittenCallSign(const QString &callSign)
{
    return callSign.isEmpty() ? QStringLiteral("@") : callSign;
}

bool IsUnprogrammedMmsi(const QString &mmsi)
{
    return mmsi.isEmpty() || mmsi == QLatin1String("0") || mmsi == QLatin1String("000000000");
}

int Nmea1BaudFromReport(int baud)
{
    return baud == 0 ? kDefaultNmea1Baud : baud;
}

int Nmea2BaudFromReport(int baud)
{
    return baud == 0 ? kDefaultNmea2Baud : baud;
}

OlvaneBauds OlvaneBaudsFromReport(int rs232Baud, int nmeaBaud, int nmeaInputBaud)
{
    OlvaneBauds bauds;
    bauds.rs232 = rs232Baud == 0 ? kDefaultRs232Baud : rs232Baud;
    // A missing input rate resets the output rate too: a report of 9600, 9600, 0 gives rs232 9600,
    // nmea 38400 and nmeaInput 0, which gets no default.
    bauds.nmea = (nmeaBaud == 0 || nmeaInputBaud == 0) ? kDefaultOlvaneNmeaBaud : nmeaBaud;
    bauds.nmeaInput = nmeaInputBaud;
    return bauds;
}

QList<GnssModeEntry> GnssModes(int featureBits)
{
    if (featureBits & kBeiDouAllowedBit) {
        return {
            {QT_TRANSLATE_NOOP("ConfigurationTab", "GPS, GLONASS & Galileo"), 10},
            {QT_TRANSLATE_NOOP("ConfigurationTab", "GPS, Galileo & BeiDou"), 11},
        };
    }
    // The codes are not list positions: the third entry has code 0, so a selection must be read by
    // its code.
    return {
        {QT_TRANSLATE_NOOP("ConfigurationTab", "GLONASS only"), 1},
        {QT_TRANSLATE_NOOP("ConfigurationTab", "GLONASS and GPS"), 3},
        {QT_TRANSLATE_NOOP("ConfigurationTab", "GPS only"), 0},
    };
}

QStringList FailedChecks(int vesselType, bool mmsiLocked, bool mmsiAcceptable,
                         const QString &vesselName)
{
    QStringList failed;
    // Both -1, the tab's initial value, and 0 count as no type chosen.
    if (vesselType == -1 || vesselType == 0)
        failed << QCoreApplication::translate("ConfigurationTab", "Vessel Type must be specified");
    if (!mmsiLocked && !mmsiAcceptable)
        failed << QCoreApplication::translate("ConfigurationTab", "MMSI must be within valid range");
    if (vesselName.isEmpty())
        failed << QCoreApplication::translate("ConfigurationTab", "Ship's Name can not be blank");
    return failed;
}

} // namespace ConfigurationTabRules
