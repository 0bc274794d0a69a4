// The vocabulary of the unit's shell: one operation per configuration item
// or query, each composing one command for SendTarvelCommand(). The replies
// come back through the result parser.

#include "AisController.h"

#include <QMetaObject>
#include <QThread>
#include <cmath>
#include <limits>

namespace {
// Olvane units have no shell: most operations do nothing for them, a few
// are sent all the same.
constexpr bool kShellOnly = false;
// Only the OlvaneIII kind looks at this flag; for the other kinds SendShellOperation() sends the
// command whichever of the two constants is passed.
constexpr bool kOlvaneToo = true;

// value * scale truncated toward zero, as the unit's integer items want it
// (MHz to Hz, knots to tenths of a knot).
QString TruncatedDecimal(double value, double scale)
{
    // The fraction is dropped, not rounded: 7.25 knots at scale 10 gives 72.5 and goes out as 72,
    // and -0.25 gives -2.
    const double scaled = std::trunc(value * scale);
    if (!std::isfinite(scaled))
        return QStringLiteral("0");
    // Converting a double outside the qint64 range is undefined. The full maximum would round up
    // to 2^63 as a double, one past the range; half of it rounds to 2^62, which still fits.
    constexpr double limit = double(std::numeric_limits<qint64>::max() / 2);
    // An oversized value becomes "0" rather than the nearest limit, so the command does not show
    // whether the caller passed zero or something unusable.
    if (scaled > limit || scaled < -limit)
        return QStringLiteral("0");
    // Going through qint64 yields plain digits. QString::number() on the double itself would write
    // 161500000 with an exponent, as 1.615e+08.
    return QString::number(qint64(scaled));
}

QString Flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Olvane test-mode codes of the diagnostics queries.
constexpr int kTestModeVswr = 0x80;
constexpr int kTestModeProductSerno = 0x82;
constexpr int kTestModeBootloaderVersion = 0x83;
}  // namespace

// Gate that the plain queries and settings pass through on their way to SendTarvelCommand(). The
// beginning of the command matters beyond the unit: ShellResultTable() recognises a reply by that
// text in its echo, so a command renamed here needs its row changed too. The silent flag comes
// back with the reply, where some rows store the answer but emit no signal.
void AisController::SendShellOperation(bool olvaneToo, AccessLevel level, ReturnType returnType,
                                       const QString& command, bool silent)
{
    // A blocked operation ends here without a message or signal, so a caller must not wait for an
    // answer from an Olvane unit.
    if (!olvaneToo && m_deviceKind == OlvaneIII)
        return;
    SendTarvelCommand(level, returnType, command, silent);
}

// Turns free text into one quoted shell argument. An empty result means "do not send"; it cannot
// be confused with an empty text, which comes back as two quote characters.
QString AisController::Quoted(const QString& text)
{
    // A command that would be dropped anyway goes without a message, as
    // every other request does then.
    if (wifiCommandMode || !IsLinkAttached())
        return QString();
    // A double quote would end the argument early and let the rest of the
    // text be read by the unit's shell as more of the command.
    if (text.contains(QLatin1Char('"'))) {
        // The message does not include the text, which may be the password passed to
        // AntiTamperSetPassword().
        emit Error(tr("The text cannot be sent: it contains a double quote."));
        return QString();
    }
    if (RefuseUnsafeText(text))
        return QString();
    // The quotes keep a text with spaces together as one argument. An empty text passes the checks
    // and becomes "", so a setter can still send it.
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// ---- configuration items -------------------------------------------------

void AisController::GetSBASMode()
{
    SendShellOperation(kShellOnly, AccessLevel0, ReturnNumber, QStringLiteral("nvgeti \"sbasmode\""));
}

// The reply to a setter like this one raises Ack with the echo, not SBASMode. A caller that wants
// to see the stored value has to query it afterwards with GetSBASMode().
void AisController::SetSBASMode(int mode)
{
    SendShellOperation(kShellOnly, AccessLevel0, ReturnNumber, QStringLiteral("setsbasmode ") + QString::number(mode));
}

void AisController::GetNmea1Baud()
{
    SendShellOperation(kShellOnly, AccessLevel0, ReturnNumber, QStringLiteral("nvgeti \"nmea1baud\""));
}

void AisController::GetNmea2Baud()
{
    SendShellOperation(kShellOnly, AccessLevel0, ReturnNumber, QStringLiteral("nvgeti \"nmea2baud\""));
}

void AisController::SetNmeaBauds(int nmea1Baud, int nmea2Baud)
{
    // Both rates travel in one command, for example "nmeabaud 4800,38400", so changing one port
    // means passing the current rate of the other as well.
    SendShellOperation(kShellOnly, AccessLevel0, ReturnNumber,
                       QStringLiteral("nmeabaud ") + QString::number(nmea1Baud) + QLatin1Char(',')
                           + QString::number(nmea2Baud));
}

void AisController::GetNm1RX4800()
{
    SendShellOperation(kShellOnly, AccessLevel0, ReturnNumber, QStringLiteral("getnm1rx4800"));
}

void AisController::GetGnssType()
{
    // The reply's number is cast straight to GNSSType, and a reply that is not a number counts as
    // 0.
    SendShellOperation(kShellOnly, AccessLevel0, ReturnNumber, QStringLiteral("getextgps"));
}

void AisController::GetGnssMode()
{
    SendShellOperation(kShellOnly, AccessLevel0, ReturnNumber, QStringLiteral("getgnssmode"));
}

void AisController::SetGnssMode(int mode)
{
    SendShellOperation(kShellOnly, AccessLevel0, ReturnNumber, QStringLiteral("setgnssmode ") + QString::number(mode));
}

void AisController::GetMmsiRangeMin()
{
    SendShellOperation(kShellOnly, AccessLevel0, ReturnNumber, QStringLiteral("getmmsimin"));
}

void AisController::GetMmsiRangeMax()
{
    SendShellOperation(kShellOnly, AccessLevel0, ReturnNumber, QStringLiteral("getmmsimax"));
}

void AisController::GetGPSFilter()
{
    SendShellOperation(kShellOnly, AccessLevel0, ReturnNumber, QStringLiteral("nvgeti \"gpsfilt\""));
}

void AisController::SetGPSFilter(unsigned int mask)
{
    // The mask is written in decimal, so 0x05 goes out as "gpsfilt_nv 5". The setter has its own
    // command name, while the query reads the item "gpsfilt"; each has its own row in the result
    // table.
    SendShellOperation(kShellOnly, AccessLevel0, ReturnNumber, QStringLiteral("gpsfilt_nv ") + QString::number(mask));
}

void AisController::SetMsg27Enabled(bool enabled)
{
    SendShellOperation(kOlvaneToo, AccessLevel0, ReturnNumber, QStringLiteral("setlrben ") + Flag(enabled));
}

// The answer comes as a sentence, not as a shell reply: SendAIQ() registers the request and sends
// "$DUAIQ,SER". For other kinds, use GetNmea1Baud() and GetNmea2Baud().
void AisController::GetBaudRates()
{
    // Only Olvane units are asked; the others report their rates item by item.
    if (m_deviceKind == OlvaneIII)
        SendAIQ(AiqSER);
}

void AisController::GetDestinationMMSI()
{
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber, QStringLiteral("nvgeti \"destmmsi\""));
}

void AisController::SetDestinationMMSI(QString mmsi)
{
    // An empty MMSI is sent as 0, since the command would otherwise go out with no argument at
    // all.
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber,
                       QStringLiteral("setdestmmsi ") + (mmsi.isEmpty() ? QStringLiteral("0") : mmsi));
}

void AisController::GetFrequencyA()
{
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber, QStringLiteral("nvgeti \"tx1freq\""));
}

void AisController::SetFrequencyA(double mhz)
{
    // 161.5 MHz goes out as "setaisfreq 1, 161500000". The channel number is part of the prefix
    // the reply is matched by, and the query's reply is divided by the same 1000000 to get MHz
    // back.
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber,
                       QStringLiteral("setaisfreq 1, ") + TruncatedDecimal(mhz, 1000000.0));
}

void AisController::GetFrequencyB()
{
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber, QStringLiteral("nvgeti \"tx2freq\""));
}

void AisController::SetFrequencyB(double mhz)
{
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber,
                       QStringLiteral("setaisfreq 2, ") + TruncatedDecimal(mhz, 1000000.0));
}

void AisController::GetMsg18LowRate()
{
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber, QStringLiteral("nvgeti \"msg18tilow\""));
}

void AisController::SetMsg18LowRate(unsigned short rate)
{
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber, QStringLiteral("setaislowrate ") + QString::number(rate));
}

void AisController::GetMsg18SOGThreshold()
{
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber, QStringLiteral("nvgeti \"msg18thresh\""));
}

void AisController::SetMsg18SOGThreshold(double knots)
{
    // The item holds tenths of a knot: 2.57 is sent as 25 and reads back as 2.5, because the
    // reply's row divides by 10.
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber,
                       QStringLiteral("setaissogthresh ") + TruncatedDecimal(knots, 10.0));
}

void AisController::GetMsg18HighRate()
{
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber, QStringLiteral("nvgeti \"msg18tihigh\""));
}

void AisController::SetMsg18HighRate(unsigned short rate)
{
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber, QStringLiteral("setaishighrate ") + QString::number(rate));
}

void AisController::GetMsg24Rate()
{
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber, QStringLiteral("getmsg24ti"));
}

void AisController::SetMsg24Rate(unsigned short rate)
{
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber, QStringLiteral("setmsg24ti ") + QString::number(rate));
}

void AisController::GetMsg25Text()
{
    // The query asks for ReturnText because the item is a text. The setter below uses
    // ReturnNumber, and the value of its reply is not read; just the echo is passed on.
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnText, QStringLiteral("getmsg25txt"));
}

void AisController::SetMsg25Text(QString text)
{
    const QString quoted = Quoted(text);
    // This tests the quoted form, so clearing the text still works: an empty text is sent as
    // setmsg25txt "".
    if (!quoted.isEmpty())
        SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber, QStringLiteral("setmsg25txt ") + quoted);
}

void AisController::GetMsg14Text()
{
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnText, QStringLiteral("getmsg14txt"));
}

void AisController::SetMsg14Text(QString text)
{
    const QString quoted = Quoted(text);
    if (!quoted.isEmpty())
        SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber, QStringLiteral("setmsg14txt ") + quoted);
}

void AisController::GetMsg25HoldCheck()
{
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber, QStringLiteral("getholdidchk"));
}

void AisController::SetMsg25HoldCheck(bool check)
{
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber, QStringLiteral("setholdidchk ") + Flag(check));
}

void AisController::GetMsg25DAC()
{
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber, QStringLiteral("getmsg25dac"));
}

void AisController::SetMsg25DAC(int dac)
{
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber, QStringLiteral("setmsg25dac ") + QString::number(dac));
}

void AisController::GetMsg25FI()
{
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber, QStringLiteral("getmsg25fi"));
}

void AisController::SetMsg25FI(int fi)
{
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber, QStringLiteral("setmsg25fi ") + QString::number(fi));
}

// Although a number is requested, the reply's value is passed on unconverted, as a string, in
// vdrRecevied_start.
void AisController::sendGetVdrStartDate()
{
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber, QStringLiteral("getvdrstart"));
}

void AisController::sendGetVdrEndDate()
{
    // The reply lands in the row of "getvdren", shared with GetVdrEnabled(), which tells the two
    // apart by the longer echo and emits vdrRecevied_end for this one.
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber, QStringLiteral("getvdrend"));
}

void AisController::sendGetOrbicastEnabled()
{
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber, QStringLiteral("getaben"));
}

void AisController::sendSetOrbicastEnabled(QString enabled)
{
    // The argument is appended as given, without Flag(), so the caller supplies the value in the
    // form the shell expects.
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber, QStringLiteral("setaben ") + enabled);
}

void AisController::sendGetOrbicastVdoEnabled()
{
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber, QStringLiteral("getabvdo"));
}

void AisController::sendSetOrbicastVdoEnabled(QString enabled)
{
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber, QStringLiteral("setabvdo ") + enabled);
}

// The answer is stored as "TRUE" or "FALSE" in either case; silent just suppresses the
// morventPowerStateReceived signal.
void AisController::GetMorventWiFiPowerState(bool silent)
{
    SendShellOperation(kShellOnly, AccessLevel0, ReturnNumber, QStringLiteral("getwirelesspoweroff"), silent);
}

void AisController::sendMorventWiFiPowerState(bool powerOff)
{
    // The sense is inverted: true sends 1 and means power off. The reply raises
    // morventPowerStateSet instead of the usual Ack.
    SendShellOperation(kShellOnly, AccessLevel0, ReturnNumber, QStringLiteral("setwirelesspoweroff ") + Flag(powerOff));
}

// Deleting an item would go out as nvdeli or nvdels with the item's name,
// but at no settled access level; the program never deletes items.
void AisController::ClearNmea1Baud() {}
void AisController::ClearNmea2Baud() {}
void AisController::ClearGPSFilter() {}
void AisController::ClearDestinationMMSI() {}
void AisController::ClearFrequencyA() {}
void AisController::ClearFrequencyB() {}
void AisController::ClearMsg18LowRate() {}
void AisController::ClearMsg18SOGThreshold() {}
void AisController::ClearMsg18HighRate() {}
void AisController::ClearMsg24Rate() {}
void AisController::ClearMsg25Text() {}
void AisController::ClearMsg14Text() {}
void AisController::ClearMsg25HoldCheck() {}
void AisController::ClearMsg25DAC() {}
void AisController::ClearMsg25FI() {}
void AisController::ClearHoldId() {}

// ---- unit facts, detection and diagnostics -------------------------------

void AisController::GetVersion(bool silent)
{
    if (m_deviceKind == OlvaneIII) {
        // The silent flag has no effect on this path, because SendAIQ() registers its request as
        // not silent.
        SendAIQ(AiqSWF);
        return;
    }
    // The reply is stored for the detection first; unless silent, it is also emitted as Version,
    // and its fifth and sixth characters as Variant.
    SendTarvelCommand(AccessLevel0, ReturnText, QStringLiteral("appver"), silent);
}

void AisController::GetWiFiEnabled(bool silent)
{
    // No signal follows, whatever silent says: the reply is stored as "FALSE" when it is empty or
    // "0", and as "TRUE" otherwise.
    SendShellOperation(kShellOnly, AccessLevel0, ReturnNumber, QStringLiteral("getwifien"), silent);
}

void AisController::GetVin(bool silent)
{
    // The reply also settles whether the supply is enough for the network module: 9001 stores
    // "TRUE", 9000 stores "FALSE".
    SendShellOperation(kShellOnly, AccessLevel0, ReturnNumber, QStringLiteral("vin"), silent);
}

void AisController::GetAntiTamperEnabled(bool silent)
{
    SendShellOperation(kShellOnly, AccessLevel0, ReturnNumber, QStringLiteral("getatavail"), silent);
}

void AisController::GetAntiTamperState(bool silent)
{
    // The reply "0" becomes LOCKED, "1" UNMOUNTED, and "2" or an empty value UNLOCKED. Other
    // values leave the state empty.
    SendShellOperation(kShellOnly, AccessLevel0, ReturnNumber, QStringLiteral("getatstate"), silent);
}

void AisController::GetVdrEnabled(bool silent)
{
    SendShellOperation(kShellOnly, AccessLevel0, ReturnNumber, QStringLiteral("getvdren"), silent);
}

void AisController::GetOrbicastEnabled(bool silent)
{
    // Asks for "getabavail", not the "getaben" of sendGetOrbicastEnabled(). This reply fills a
    // stored answer for the detection, the other raises a signal.
    SendShellOperation(kShellOnly, AccessLevel0, ReturnNumber, QStringLiteral("getabavail"), silent);
}

void AisController::GetIsBeiDouAllowed(bool silent)
{
    SendShellOperation(kShellOnly, AccessLevel0, ReturnNumber, QStringLiteral("getisbeidouallowed"), silent);
}

void AisController::GetMorventWirelessPcaFitted(bool silent)
{
    SendShellOperation(kShellOnly, AccessLevel0, ReturnNumber, QStringLiteral("getwirelesspcafitted"), silent);
}

void AisController::GetLEDs()
{
    if (m_deviceKind == OlvaneIII) {
        SendAIQ(AiqLED);
        return;
    }
    SendTarvelCommand(AccessLevel0, ReturnNumber, QStringLiteral("get_leds"), false);
}

void AisController::GetVSWR()
{
    // Olvane units have a different way to ask here, so the kind is tested in place instead of
    // being dropped by SendShellOperation().
    if (m_deviceKind == OlvaneIII) {
        SendOlvaneTestModeCommand(kTestModeVswr);
        return;
    }
    // The shell reports tenths: a reply of 15 is emitted as 1.5.
    SendTarvelCommand(AccessLevel0, ReturnNumber, QStringLiteral("vswr"), false);
}

void AisController::GetVoltsOk()
{
    // Just a reply of exactly 1 is emitted as true; other numbers, and replies that are not
    // numbers, give false.
    SendShellOperation(kShellOnly, AccessLevel0, ReturnNumber, QStringLiteral("vok"));
}

void AisController::GetBootloaderVersion()
{
    if (m_deviceKind == OlvaneIII) {
        SendOlvaneTestModeCommand(kTestModeBootloaderVersion);
        return;
    }
    SendTarvelCommand(AccessLevel0, ReturnText, QStringLiteral("bootver"), false);
}

void AisController::GetPCASerno()
{
    SendShellOperation(kShellOnly, AccessLevel0, ReturnText, QStringLiteral("getserno"));
}

void AisController::GetProductSerno()
{
    if (m_deviceKind == OlvaneIII) {
        SendOlvaneTestModeCommand(kTestModeProductSerno);
        return;
    }
    SendTarvelCommand(AccessLevel0, ReturnText, QStringLiteral("getpserno"), false);
}

void AisController::GetVendorID()
{
    // The item is read as a string with nvgets, where the numeric items use nvgeti. The result
    // table accepts either form for the vendor.
    SendShellOperation(kShellOnly, AccessLevel0, ReturnText, QStringLiteral("nvgets \"vendor\""));
}

// ---- anti-tamper lock ----------------------------------------------------

void AisController::AntiTamperUnlock1()
{
    // First half of a two-step exchange. The reply's value arrives in unlock1Response, and the
    // caller then passes its response to AntiTamperUnlock2().
    SendShellOperation(kOlvaneToo, AccessLevel0, ReturnNumber, QStringLiteral("unlock1"));
}

void AisController::AntiTamperUnlock2(QString response)
{
    SendShellOperation(kOlvaneToo, AccessLevel0, ReturnNumber, QStringLiteral("unlock2 ") + response);
}

void AisController::AntiTamperSetPassword(QString password)
{
    const QString quoted = Quoted(password);
    // A refused password sends nothing. The reply to "setatsecret" has no row in the result table,
    // so an accepted one ends its request without an Ack.
    if (!quoted.isEmpty())
        SendShellOperation(kOlvaneToo, AccessLevel0, ReturnNumber, QStringLiteral("setatsecret ") + quoted);
}

// ---- one-shot commands and statistics ------------------------------------

void AisController::SetDeepSleep()
{
    SendShellOperation(kOlvaneToo, AccessLevel2, ReturnNumber, QStringLiteral("deepsleep"));
}

void AisController::ResetUnit()
{
    // The reset follows a wait on the thread pool; the pending list and the
    // sequence number belong to the engine's thread, so the command is
    // composed there.
    if (QThread::currentThread() != thread()) {
        // The queued call returns at once and runs this method again from the event loop of the
        // engine's thread, where the test above fails and the command is sent. On return, a caller
        // on another thread cannot assume the reset has gone out.
        QMetaObject::invokeMethod(this, &AisController::ResetUnit, Qt::QueuedConnection);
        return;
    }
    SendShellOperation(kOlvaneToo, AccessLevel0, ReturnNumber, QStringLiteral("reset"));
}

// AssembleAisMessage() counts complete messages, not fragments, and does so before decoding, so
// messages the decoder does not know are included. Messages with a channel other than A or B are
// left out.
void AisController::GetStatistics(int& vdmA, int& vdmB, int& vdoA, int& vdoB) const
{
    vdmA = m_vdmChannelA;
    vdmB = m_vdmChannelB;
    vdoA = m_vdoChannelA;
    vdoB = m_vdoChannelB;
}

void AisController::ResetStatistics()
{
    // Fragments already collected are kept, so a message begun before the reset is counted once
    // its last part arrives. ClearSentenceState() does the opposite: it drops fragments and leaves
    // these counters alone.
    m_vdmChannelA = m_vdmChannelB = m_vdoChannelA = m_vdoChannelB = 0;
}
