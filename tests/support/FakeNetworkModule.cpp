#include "FakeNetworkModule.h"

namespace {

using Match = FakeUnitProfile::Match;

const char kDataMode[] = "";   // any state: "$$$" is heard in either mode
const char kCommandMode[] = "module-command";
const char kIdle[] = "idle";

FakeUnitProfile::LineRow row(Match match, const QString &pattern, const QStringList &replies,
                             const QString &inState, const QString &toState = QString())
{
    return {match, pattern, replies, inState, toState};
}

} // namespace

void FakeNetworkModule::addTo(FakeUnitProfile &profile)
{
    addTo(profile, Settings());
}

QString FakeNetworkModule::prompt()
{
    return prompt(Settings());
}

QString FakeNetworkModule::prompt(const Settings &settings)
{
    // The trailing space is part of the prompt: version 4.41 gives "<4.41> ".
    return QLatin1Char('<') + settings.version + QStringLiteral("> ");
}

QString FakeNetworkModule::commandModeState()
{
    return QLatin1String(kCommandMode);
}

QString FakeNetworkModule::unitSentence()
{
    // Any sentence of the unit's own will do; this one no view reads.
    return QStringLiteral("$GPZDA,120000.00,01,06,2024,00,00");
}

QStringList FakeNetworkModule::getI(const Settings &s)
{
    // The first line is the module's echo of the command, and the prompt marks the end of the
    // listing.
    return {QStringLiteral("get i"),
            QStringLiteral("IF=UP"),
            QStringLiteral("DHCP=") + s.dhcp,
            QStringLiteral("IP=") + s.ip,
            QStringLiteral("NM=") + s.netMask,
            QStringLiteral("GW=") + s.gateway,
            QStringLiteral("HOST=0.0.0.0:2000"),
            QStringLiteral("PROTO=") + s.protocol,
            QStringLiteral("MTU=1524"),
            QStringLiteral("FLAGS=0x7"),
            QStringLiteral("TCPMODE=0x0"),
            QStringLiteral("BACKUP=0.0.0.0"),
            prompt(s)};
}

QStringList FakeNetworkModule::getW(const Settings &s)
{
    return {QStringLiteral("get w"),
            QStringLiteral("SSID=") + s.ssid,
            QStringLiteral("Chan=") + s.channel,
            QStringLiteral("ExtAnt=0"),
            QStringLiteral("Join=") + s.join,
            QStringLiteral("Auth=MIXED"),
            QStringLiteral("Mask=0x1fff"),
            QStringLiteral("Rate=12, 24 Mb"),
            QStringLiteral("Linkmon=0"),
            QStringLiteral("Passphrase=") + s.passphrase,
            QStringLiteral("EAP_Id=userid"),
            QStringLiteral("EAP_User=peap-user"),
            prompt(s)};
}

QStringList FakeNetworkModule::getA(const Settings &s)
{
    return {QStringLiteral("get a"),
            QStringLiteral("SSID=") + s.apSsid,
            QStringLiteral("Passphrase=") + s.apPassphrase,
            QStringLiteral("Linkmon=30"),
            QStringLiteral("Beacon=102"),
            QStringLiteral("Reboot=0"),
            prompt(s)};
}

QStringList FakeNetworkModule::scanListing(const Settings &s)
{
    // The prompt follows the echo at once, ahead of the results, so END: and not the prompt closes
    // this listing. The count comes from the list itself: the two default networks give
    // "SCAN:Found 2".
    QStringList lines{QStringLiteral("scan"), prompt(s),
                      QStringLiteral("SCAN:Found ") + QString::number(s.scan.size())};
    lines += s.scan;
    lines << QStringLiteral("END:");
    return lines;
}

void FakeNetworkModule::addTo(FakeUnitProfile &profile, const Settings &s)
{
    const QString cmd = QLatin1String(kCommandMode);
    QVector<FakeUnitProfile::LineRow> rows;

    if (s.associationFails) {
        rows << row(Match::Exact, QStringLiteral("$$$"),
                    {QStringLiteral("Auto-Assoc ") + s.ssid + QStringLiteral(" chan=0 mode=NONE FAILED"),
                     QStringLiteral("CMD")},
                    QLatin1String(kDataMode), cmd);
    } else {
        rows << row(Match::Exact, QStringLiteral("$$$"), {s.commandModeReply}, QLatin1String(kDataMode), cmd);
    }

    for (const QString &refused : s.refused)
        rows << row(Match::Exact, refused, {refused, QStringLiteral("ERR: Bad Args"), prompt(s)}, cmd);

    rows << row(Match::Exact, QStringLiteral("get i"), getI(s), cmd);
    rows << row(Match::Exact, QStringLiteral("get w"), getW(s), cmd);
    rows << row(Match::Exact, QStringLiteral("get a"), getA(s), cmd);
    rows << row(Match::Exact, QStringLiteral("scan"), scanListing(s), cmd);
    rows << row(Match::Regex, QStringLiteral("^(set \\S+ \\S+ ?.*)$"),
                {QStringLiteral("\\1"), QStringLiteral("AOK"), prompt(s)}, cmd);
    rows << row(Match::Regex, QStringLiteral("^(join ?.*)$"),
                {QStringLiteral("\\1"), QStringLiteral("Auto-Assoc ") + s.ssid + QStringLiteral(" chan=6 mode=WPA2 SCAN OK"),
                 prompt(s)},
                cmd);
    rows << row(Match::Exact, QStringLiteral("save"),
                {QStringLiteral("save"), QStringLiteral("Storing in config"), prompt(s)}, cmd);
    rows << row(Match::Exact, QStringLiteral("exit"), {QStringLiteral("exit"), QStringLiteral("EXIT"), unitSentence()},
                cmd, QLatin1String(kIdle));
    rows << row(Match::Exact, QStringLiteral("reboot"),
                {QStringLiteral("reboot"), QStringLiteral("*Reboot*"), unitSentence()}, cmd, QLatin1String(kIdle));
    // Anything else in command mode is echoed and refused.
    rows << row(Match::Regex, QStringLiteral("^([^$].*)$"), {QStringLiteral("\\1"), QStringLiteral("ERR: ?-Cmd"), prompt(s)},
                cmd);
    // In command mode the module has the line: the unit hears none of its
    // own sentences or shell commands, until "exit" or "reboot".
    rows << row(Match::Regex, QStringLiteral("^\\$"), {}, cmd);

    profile.lines = rows + profile.lines;
    profile.shellDeafStates << cmd;
}
