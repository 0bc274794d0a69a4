#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QValidator>
#include <QtGlobal>

// The decisions of the configuration view that do not need a window: which
// controls a unit gets, how a write is confirmed, how the GNSS sentence
// filter and the reported baud rates are taken over, and which checks an
// edit fails. The view applies them to its form.
namespace ConfigurationTabRules {

// The family frame on the right of the view.
enum class Family { Tarvel, Olvane, Vossik };

// The frame for a reported device kind; false for a kind that leaves the
// frame as it is (0 while unrecognised, a log replay).
bool FamilyOfKind(int deviceKind, Family &family);

// What the view knows about the connected unit.
struct UnitFacts
{
    int deviceKind = 0;
    int featureBits = 0;
    bool gnssType4 = false;     // a Tarvel of kind 1 with GNSS receiver type 4
    bool tarvelIIGnss = false;  // a Tarvel II reported its GNSS receiver type
    bool hasNmeaInput = false;  // an Olvane unit that takes an NMEA-input rate
    int nmea1Rx4800 = 0;        // non-zero: NMEA2 is fixed at 4800
    bool ready = false;
    bool mmsiLocked = false;
};

// Shown and enabled states of the controls that depend on the unit.
struct Layout
{
    // frameGnssConfig, labelSbasControl, labelGnssMode and comboBoxGnssMode
    bool gnssConfigShown = false;
    bool nmea2Shown = true;     // comboNmea2 and labelNmea2
    bool nmea2Enabled = false;
    bool gbsShown = true;
    bool nmeaInputShown = false;  // comboNmeaInput and labelNmeaInput
    bool nmeaInputEnabled = false;
    bool mmsiEnabled = false;
};

Layout LayoutFor(const UnitFacts &facts);

// How a write is confirmed before it starts.
enum class Confirmation { MmsiWarning, FccWarning, None };

// A new MMSI is confirmed with the MMSI warning; otherwise the FCC warning,
// which only a Tarvel of kind 1 with GNSS receiver type 4 goes without.
Confirmation ConfirmationForWrite(bool mmsiEdited, int deviceKind, bool gnssType4);

// The sentence bits of the GNSS output filter that the four check boxes show.
enum GpsFilterBit : quint32 {
    FilterRMC = 0x1,
    FilterGLL = 0x2,
    FilterGBS = 0x4,
    FilterGGA = 0x8,
    FilterShownBits = FilterRMC | FilterGLL | FilterGBS | FilterGGA
};

// The filter to write: the check boxes' bits in place of the shown bits of
// `current`, every other bit of it kept as the unit reported it.
quint32 MergeGpsFilter(quint32 current, quint32 checkedBits);

// The text of a field as it stands once editing ends: what its validator
// would fix up (the lower-case letters of a name) in the fixed form, so that
// what is written is what the field shows.
QString TextAsWritten(const QValidator &validator, const QString &text);

// The call sign to write: the unit takes "@" for none.
QString WrittenCallSign(const QString &callSign);

// True for the answers of a unit that has no MMSI programmed yet.
bool IsUnprogrammedMmsi(const QString &mmsi);

// Tarvel NMEA1 and NMEA2 output rates from their answers (0: the default).
int Nmea1BaudFromReport(int baud);
int Nmea2BaudFromReport(int baud);

struct OlvaneBauds
{
    int rs232 = 0;
    int nmea = 0;
    int nmeaInput = 0;
};

// The Olvane rates from the unit's report of its three ports.
OlvaneBauds OlvaneBaudsFromReport(int rs232Baud, int nmeaBaud, int nmeaInputBaud);

struct GnssModeEntry
{
    const char *text;  // untranslated, in the context "ConfigurationTab"
    int code;
};

// The GNSS modes offered to a unit, in their order in the list.
QList<GnssModeEntry> GnssModes(int featureBits);

// The messages of the checks an edit fails, in their order; empty when the
// edit can be written. A programmed MMSI is not the user's to change and so
// is not checked against the accepted ranges.
QStringList FailedChecks(int vesselType, bool mmsiLocked, bool mmsiAcceptable,
                         const QString &vesselName);

} // namespace ConfigurationTabRules
