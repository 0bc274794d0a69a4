// The shell's reply parser: a reply is matched to its request by the
// sequence number, then recognised by the beginning of its echo and turned
// into the signal of its item (or into an answer stored for the detection).

#include "AisController.h"
#include "Redaction.h"
#include "cNmeaSentence.h"

namespace {
// Replies to the detection's yes-or-no questions.
QString YesNoAnswer(const QString& value)
{
    return value.isEmpty() || value == QLatin1String("0") ? QStringLiteral("FALSE")
                                                           : QStringLiteral("TRUE");
}

// The unit's supply is enough for the network module above this reading.
constexpr int kNetworkSupplyThresholdMv = 9001;
}  // namespace

// One accepted reply as the rows of the table see it. The numbers are the
// whole value read as a decimal number, 0 when it is not one.
struct AisController::ShellReply {
    const QString& echo;
    const QString& value;
    bool silent;

    int Int() const { return value.toInt(); }
    unsigned int UInt() const { return value.toUInt(); }
    double Real() const { return value.toDouble(); }
};

struct AisController::ShellResultRow {
    const char* prefix;
    void (*handle)(AisController& engine, const ShellReply& reply);
};

void AisController::AntiTamperStateToString(QString value)
{
    struct StateRow {
        const char* value;
        const char* state;
    };
    static const StateRow states[] = {
        {"", "UNLOCKED"},
        {"2", "UNLOCKED"},
        {"1", "UNMOUNTED"},
        {"0", "LOCKED"},
    };
    m_antiTamperState.clear();
    for (const StateRow& row : states) {
        if (value == QLatin1String(row.value)) {
            m_antiTamperState = QLatin1String(row.state);
            return;
        }
    }
}

const AisController::ShellResultRow* AisController::ShellResultTable(int& rowCount)
{
    using E = AisController;
    using R = ShellReply;
    // Most setters are answered by an acknowledgement of their echo.
    constexpr void (*ack)(E&, const R&) = [](E& e, const R& r) { emit e.Ack(r.echo); };

    // Order matters: the first prefix that the echo begins with wins.
    // "getvdrend" begins with "getvdren", which its row sorts out itself,
    // and "getvdrstart" must come after both.
    static const ShellResultRow rows[] = {
        {"appver", [](E& e, const R& r) {
             e.m_versionAnswer = r.value;
             e.m_versionAnswered = true;
             if (r.silent)
                 return;
             emit e.Version(r.value);
             emit e.Variant(r.value.mid(4, 2));
         }},
        {"getwifien", [](E& e, const R& r) { e.m_wifiEnabledAnswer = YesNoAnswer(r.value); }},
        {"getisbeidouallowed", [](E& e, const R& r) { e.m_beiDouAllowedAnswer = YesNoAnswer(r.value); }},
        {"getwirelesspcafitted", [](E& e, const R& r) { e.m_wirelessPcaFittedAnswer = YesNoAnswer(r.value); }},
        {"getwirelesspoweroff", [](E& e, const R& r) {
             e.m_wirelessPowerOffAnswer = YesNoAnswer(r.value);
             if (!r.silent)
                 emit e.morventPowerStateReceived(r.Int() != 0);
         }},
        {"setwirelesspoweroff", [](E& e, const R& r) { emit e.morventPowerStateSet(r.Int() != 0); }},
        {"vin", [](E& e, const R& r) {
             e.m_supplyVoltageAnswer = r.Int() >= kNetworkSupplyThresholdMv ? QStringLiteral("TRUE")
                                                                            : QStringLiteral("FALSE");
             if (!r.silent)
                 emit e.Vin(r.Int());
         }},
        {"getatavail", [](E& e, const R& r) { e.m_antiTamperAvailableAnswer = YesNoAnswer(r.value); }},
        {"getatstate", [](E& e, const R& r) {
             e.AntiTamperStateToString(r.value);
             if (!r.silent)
                 emit e.AntiTamperState(e.m_antiTamperState);
         }},
        {"getvdren", [](E& e, const R& r) {
             if (r.echo.startsWith(QLatin1String("getvdrend")))
                 emit e.vdrRecevied_end(r.value);
             else
                 e.m_vdrEnabledAnswer = YesNoAnswer(r.value);
         }},
        {"getabavail", [](E& e, const R& r) { e.m_orbicastAvailableAnswer = YesNoAnswer(r.value); }},
        {"getvdrstart", [](E& e, const R& r) { emit e.vdrRecevied_start(r.value); }},
        {"getaben", [](E& e, const R& r) { emit e.orbicastEnabledReceived(r.value); }},
        {"getabvdo", [](E& e, const R& r) { emit e.orbicastEnabledVDOReceived(r.value); }},
        {"setaben", ack},
        {"setabvdo", ack},
        {"nvdeli \"mmsi\"", ack},
        {"nvgets \"vendor\"", [](E& e, const R& r) { emit e.VendorID(r.value); }},
        {"nvsets \"vendor\"", ack},
        {"nvdels \"vendor\"", ack},
        {"nvdeli \"shiptype\"", ack},
        {"nvgeti \"nmea1baud\"", [](E& e, const R& r) { emit e.Nmea1Baud(r.Int()); }},
        {"nmeabaud", ack},
        {"nvdeli \"nmea1baud\"", ack},
        {"getnm1rx4800", [](E& e, const R& r) { emit e.Nm1RX4800(r.Int()); }},
        {"nvgeti \"nmea2baud\"", [](E& e, const R& r) { emit e.Nmea2Baud(r.Int()); }},
        {"nvgeti \"sbasmode\"", [](E& e, const R& r) { emit e.SBASMode(r.Int()); }},
        {"setsbasmode", ack},
        {"nvdeli \"nmea2baud\"", ack},
        {"getmmsimin", [](E& e, const R& r) { emit e.MmsiRangeMin(r.UInt()); }},
        {"getmmsimax", [](E& e, const R& r) { emit e.MmsiRangeMax(r.UInt()); }},
        {"getextgps", [](E& e, const R& r) { emit e.GnssType(AisController::GNSSType(r.Int())); }},
        {"getgnssmode", [](E& e, const R& r) { emit e.GnssMode(r.Int()); }},
        {"setgnssmode", ack},
        {"getlrben", [](E& e, const R& r) { emit e.Msg27Enabled(r.Int()); }},
        {"setlrben", ack},
        {"nvgeti \"destmmsi\"", [](E& e, const R& r) { emit e.DestinationMMSI(r.value); }},
        {"setdestmmsi", ack},
        {"nvdeli \"destmmsi\"", ack},
        {"nvgeti \"tx1freq\"", [](E& e, const R& r) { emit e.FrequencyA(r.Real() / 1000000.0); }},
        {"setaisfreq 1", ack},
        {"nvdeli \"tx1freq\"", ack},
        {"nvgeti \"tx2freq\"", [](E& e, const R& r) { emit e.FrequencyB(r.Real() / 1000000.0); }},
        {"setaisfreq 2", ack},
        {"nvdeli \"tx2freq\"", ack},
        {"nvgeti \"msg18tilow\"", [](E& e, const R& r) { emit e.Msg18LowRate(r.Int()); }},
        {"setaislowrate", ack},
        {"nvdeli \"msg18tilow\"", ack},
        {"nvgeti \"msg18thresh\"", [](E& e, const R& r) { emit e.Msg18SOGThreshold(r.Real() / 10.0); }},
        {"setaissogthresh", ack},
        {"nvdeli \"msg18thresh\"", ack},
        {"nvgeti \"msg18tihigh\"", [](E& e, const R& r) { emit e.Msg18HighRate(r.Int()); }},
        {"setaishighrate", ack},
        {"nvdeli \"msg18tihigh\"", ack},
        {"getmsg24ti", [](E& e, const R& r) { emit e.Msg24Rate(r.Int()); }},
        {"setmsg24ti", ack},
        {"nvdeli \"msg24ti\"", ack},
        {"getmsg25txt", [](E& e, const R& r) { emit e.Msg25Text(r.value); }},
        {"setmsg25txt", ack},
        {"nvdels \"msg25txt\"", ack},
        {"getmsg14txt", [](E& e, const R& r) { emit e.Msg14Text(r.value); }},
        {"setmsg14txt", ack},
        {"nvdels \"msg14txt\"", ack},
        {"getholdidchk", [](E& e, const R& r) { emit e.Msg25Check(r.Int()); }},
        {"setholdidchk", ack},
        {"nvdeli \"holdidchk\"", ack},
        {"getmsg25dac", [](E& e, const R& r) { emit e.Msg25DAC(r.Int()); }},
        {"setmsg25dac", ack},
        {"nvdeli \"msg25dac\"", ack},
        {"getmsg25fi", [](E& e, const R& r) { emit e.Msg25FI(r.Int()); }},
        {"setmsg25fi", ack},
        {"nvdeli \"msg25fi\"", ack},
        {"nvdels \"holdid\"", ack},
        {"nvgeti \"gpsfilt\"", [](E& e, const R& r) { emit e.GPSFilter(r.UInt()); }},
        {"gpsfilt_nv", ack},
        {"nvdeli \"gpsfilt\"", ack},
        {"get_leds", [](E& e, const R& r) { emit e.LEDs(r.UInt()); }},
        {"vswr", [](E& e, const R& r) { emit e.VSWR(r.Int() / 10.0); }},
        {"vok", [](E& e, const R& r) { emit e.VoltsOk(r.Int() == 1); }},
        {"bootver", [](E& e, const R& r) { emit e.BootloaderVersion(r.value); }},
        {"getserno", [](E& e, const R& r) { emit e.PCASerialNumber(r.value); }},
        {"getpserno", [](E& e, const R& r) { emit e.ProductSerialNumber(r.value); }},
        {"nvgeti \"vendor\"", [](E& e, const R& r) { emit e.VendorID(r.value); }},
        {"unlock1", [](E& e, const R& r) { emit e.unlock1Response(r.value); }},
        {"unlock2", [](E& e, const R& r) { emit e.unlock2Response(r.value); }},
    };
    rowCount = int(sizeof rows / sizeof rows[0]);
    return rows;
}

void AisController::HandleTarvelResult(QString const& echo, unsigned int sequenceNumber,
                                       QString const& value)
{
    bool silent = false;
    if (!IsExpectedResult(ResultShellCommand, int(sequenceNumber), silent)) {
        // Late, duplicated, or answering a command of an earlier connection.
        // The echo can carry a secret (the anti-tamper password), so it is
        // reported as the line views show it: redacted in its escaped form,
        // where a star or comma of the password cannot end the secret early.
        QString shown = echo;
        cNmeaSentence::EscapeReservedCharacters(shown);
        shown = RedactSecrets(shown);
        cNmeaSentence::RemoveEscapeCharacters(shown);
        emit UnexpectedResult(shown);
        return;
    }
    int rowCount = 0;
    const ShellResultRow* rows = ShellResultTable(rowCount);
    const ShellReply reply{echo, value, silent};
    for (int i = 0; i < rowCount; ++i) {
        if (echo.startsWith(QLatin1String(rows[i].prefix))) {
            rows[i].handle(*this, reply);
            return;
        }
    }
    // Replies such as those to "deepsleep" or "reset" only end their request.
}
