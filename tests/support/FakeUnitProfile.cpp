#include "FakeUnitProfile.h"


namespace {

using Match = FakeUnitProfile::Match;

struct ShellSeed
{
    Match match;
    const char *pattern;
    int level;
    const char *value;
};

struct LineSeed
{
    Match match;
    const char *pattern;
    const char *reply;
    const char *inState;
    const char *toState;
};

// Answers every unit with a shell gives: versions and serial numbers, the
// feature questions that tell the program what the unit has, diagnostics,
// the anti-tamper lock and the one-shot commands.
const ShellSeed kCommonShell[] = {
    {Match::Exact, "bootver", 0, "01.03.00"},
    {Match::Exact, "getserno", 0, "PCA0412345"},
    {Match::Exact, "getpserno", 0, "AT0098765"},
    {Match::Exact, "nvgets \"vendor\"", 0, "DXV"},
    {Match::Exact, "vin", 0, "12000"},
    {Match::Exact, "vok", 0, "1"},
    {Match::Exact, "get_leds", 0, "4"},
    {Match::Exact, "vswr", 0, "15"},
    {Match::Exact, "getwifien", 0, "0"},
    {Match::Exact, "getatavail", 0, "0"},
    {Match::Exact, "getatstate", 0, "2"},
    {Match::Exact, "getvdren", 0, "0"},
    {Match::Exact, "getabavail", 0, "0"},
    {Match::Exact, "getisbeidouallowed", 0, "0"},
    {Match::Exact, "getwirelesspcafitted", 0, "0"},
    {Match::Exact, "getwirelesspoweroff", 0, "0"},
    {Match::Exact, "unlock1", 0, "482913"},
    {Match::Prefix, "unlock2 ", 0, "1"},
    {Match::Prefix, "setatsecret ", 0, ""},
    {Match::Exact, "reset", 0, ""},
    {Match::Exact, "resetvessel", 0, ""},
    {Match::Prefix, "gpsfilt ", 0, ""},
    {Match::Exact, "resetgpsfilt", 0, ""},
    {Match::Exact, "deepsleep", 2, ""},
    // The lines of a vendor-supplied configuration file.
    {Match::Prefix, "nvseti ", 3, ""},
    {Match::Prefix, "nvsets ", 3, ""},
    {Match::Exact, "nvdeli \"mmsi\"", 3, ""},
    {Match::Prefix, "delay ", 3, ""},
    {Match::Prefix, "bootcmd ", 3, ""},
};

// The settings of the Tarvel family: NMEA ports, GNSS receiver, sentence
// filter, MMSI range, long-range broadcast, Orbicast and the log dates.
const ShellSeed kTarvelShell[] = {
    {Match::Exact, "nvgeti \"sbasmode\"", 0, "1"},
    {Match::Prefix, "setsbasmode ", 0, ""},
    {Match::Exact, "nvgeti \"nmea1baud\"", 0, "38400"},
    {Match::Exact, "nvgeti \"nmea2baud\"", 0, "38400"},
    {Match::Regex, "^nmeabaud \\d+,\\d+$", 0, ""},
    {Match::Exact, "getnm1rx4800", 0, "0"},
    {Match::Exact, "getextgps", 0, "0"},
    {Match::Exact, "getgnssmode", 0, "1"},
    {Match::Prefix, "setgnssmode ", 0, ""},
    {Match::Exact, "getmmsimin", 0, "200000000"},
    {Match::Exact, "getmmsimax", 0, "799999999"},
    {Match::Exact, "nvgeti \"gpsfilt\"", 0, "255"},
    {Match::Prefix, "gpsfilt_nv ", 0, ""},
    {Match::Regex, "^setlrben [01]$", 0, ""},
    {Match::Prefix, "getlrben", 0, "1"},
    {Match::Regex, "^setwirelesspoweroff ([01])$", 0, "\\1"},
    {Match::Exact, "getvdrstart", 2, "1704067200"},
    {Match::Exact, "getvdrend", 2, "1706745600"},
    {Match::Exact, "getaben", 2, "0"},
    {Match::Regex, "^setaben [01]$", 2, ""},
    {Match::Exact, "getabvdo", 2, "0"},
    {Match::Regex, "^setabvdo [01]$", 2, ""},
};

// The settings of a Vossik unit: its messages 14, 18, 24 and 25, the
// destination MMSI and the channel frequencies, all behind level 2.
const ShellSeed kVossikShell[] = {
    {Match::Exact, "nvgeti \"destmmsi\"", 2, "0"},
    {Match::Regex, "^setdestmmsi \\d+$", 2, ""},
    {Match::Exact, "nvgeti \"tx1freq\"", 2, "161975000"},
    {Match::Exact, "nvgeti \"tx2freq\"", 2, "162025000"},
    {Match::Regex, "^setaisfreq [12], \\d+$", 2, ""},
    {Match::Exact, "nvgeti \"msg18tilow\"", 2, "180"},
    {Match::Regex, "^setaislowrate \\d+$", 2, ""},
    {Match::Exact, "nvgeti \"msg18thresh\"", 2, "20"},
    {Match::Regex, "^setaissogthresh \\d+$", 2, ""},
    {Match::Exact, "nvgeti \"msg18tihigh\"", 2, "30"},
    {Match::Regex, "^setaishighrate \\d+$", 2, ""},
    {Match::Exact, "getmsg24ti", 2, "360"},
    {Match::Regex, "^setmsg24ti \\d+$", 2, ""},
    {Match::Exact, "getmsg25txt", 2, "QUAYMARK VOSSIK"},
    {Match::Regex, "^setmsg25txt \".*\"$", 2, ""},
    {Match::Exact, "getmsg14txt", 2, "MAN OVERBOARD TEST"},
    {Match::Regex, "^setmsg14txt \".*\"$", 2, ""},
    {Match::Exact, "getholdidchk", 2, "0"},
    {Match::Regex, "^setholdidchk [01]$", 2, ""},
    {Match::Exact, "getmsg25dac", 2, "235"},
    {Match::Regex, "^setmsg25dac -?\\d+$", 2, ""},
    {Match::Exact, "getmsg25fi", 2, "1"},
    {Match::Regex, "^setmsg25fi -?\\d+$", 2, ""},
    {Match::Exact, "gpsoff", 2, ""},
};

// The standard queries and settings of static data, MMSI and type of ship.
const LineSeed kStandardLines[] = {
    {Match::Exact, "$U0AIQ,SSD", "$AISSD,QMTEST1,QUAYMARK TEST,10,5,2,3,0,AI", "", ""},
    {Match::Exact, "$U0AIQ,SMM", "$AISMM,R,,235012345,", "", ""},
    {Match::Exact, "$U0AIQ,VSD", "$AIVSD,37,,,,,,,,", "", ""},
    {Match::Regex, "^\\$U0SMM,C,,(\\d*),$", "$AISMM,R,,\\1,", "", ""},
};

// A Tarvel II SO unit keeps its MMSI as property 106 of the EPV sentence.
const LineSeed kTarvelIISOLines[] = {
    {Match::Exact, "$EIEPV,Q,AI,,106", "$AIEPV,R,AI,235012345,106,235012345", "", ""},
    {Match::Regex, "^\\$AIEPV,C,AI,0,106,(\\d+)$", "$AIEPV,R,AI,\\1,106,\\1", "", ""},
};

// The test mode of an Olvane unit: a banner on the test-mode request, "%"
// answers to the "#" commands, "Goodbye" on leaving. The first row's
// pattern is completed with the test-mode phrase.
const LineSeed kOlvaneLines[] = {
    {Match::Exact, "$PEHX,007,,,", "Olvane III test mode", "", "test"},
    {Match::Exact, "#0011", "%0011", "test", ""},
    {Match::Exact, "#0080", "%0080,0000,0000,0180", "test", ""},
    {Match::Exact, "#0082", "%0082,0123,4567", "test", ""},
    {Match::Exact, "#0083", "%0083,0102", "test", ""},
    {Match::Exact, "#001F", "Goodbye", "test", "idle"},
    {Match::Exact, "$DUAIQ,SWF", "$PEHX,SWF,03.02.01", "", ""},
};

// The rest of an Olvane unit's proprietary sentences. A setting is taken
// only right after the access sentence (the first row, completed with the
// access phrase, which the unit does not answer) and acknowledged with
// 003, the MMSI with the MMSI. The queries need no access.
const LineSeed kOlvaneSettings[] = {
    {Match::Exact, "$PEHX,012,,,", nullptr, "", "access"},
    {Match::Regex, "^\\$PEHX,010,,,(\\d{9})$", "$PEHX,010,,,\\1", "access", "idle"},
    {Match::Regex, "^\\$PEHX,(SER|SRM|GER|GPSDATA|TRG),.*$", "$PEHX,003", "access", "idle"},
    {Match::Exact, "$DUAIQ,LED", "$PEHX,LED,5", "", ""},
    {Match::Exact, "$DUAIQ,SER", "$PEHX,SER,,,7D1E", "", ""},
    {Match::Exact, "$DUAIQ,SRM", "$PEHX,SRM,01,12,T41L-XY", "", ""},
    {Match::Exact, "$DUAIQ,010", "$PEHX,010,,,235098765", "", ""},
    {Match::Exact, "$DUAIQ,SSD", "$AISSD,OLV1234,OLVANE TEST,12,4,3,2,0,AI", "", ""},
    {Match::Exact, "$DUAIQ,VSD", "$AIVSD,52,,,,,,,,", "", ""},
};

// A Class A unit, which the program does not support, shows itself by the
// banner of its test mode.
const LineSeed kClassALines[] = {
    {Match::Exact, "$PEHX,007,,,", "Class A transponder 030200 test mode", "", "test"},
    {Match::Exact, "#0011", "%0011", "test", ""},
    {Match::Exact, "#001F", "Goodbye", "test", "idle"},
};

template <size_t N>
void addShell(FakeUnitProfile &p, const ShellSeed (&seeds)[N])
{
    for (const ShellSeed &s : seeds) {
        p.shell.append({s.match, QString::fromLatin1(s.pattern), s.level,
                        QStringList{QString::fromLatin1(s.value)}, 255, {}});
    }
}

template <size_t N>
void addLines(FakeUnitProfile &p, const LineSeed (&seeds)[N])
{
    for (const LineSeed &s : seeds) {
        p.lines.append({s.match, QString::fromLatin1(s.pattern),
                        s.reply ? QStringList{QString::fromLatin1(s.reply)} : QStringList(),
                        QString::fromLatin1(s.inState), QString::fromLatin1(s.toState)});
    }
}

FakeUnitProfile shellUnit(const QString &name, const QString &version, const FakeUnitProfile::Codes &codes)
{
    FakeUnitProfile p;
    p.name = name;
    p.accessCodes = codes.access;
    p.shell.append({Match::Exact, QStringLiteral("appver"), 0, {version}, 255, {}});
    return p;
}

FakeUnitProfile tarvelUnit(const QString &name, const QString &version, const FakeUnitProfile::Codes &codes)
{
    FakeUnitProfile p = shellUnit(name, version, codes);
    addShell(p, kTarvelShell);
    addShell(p, kCommonShell);
    addLines(p, kStandardLines);
    return p;
}

FakeUnitProfile testModeUnit(const QString &name, const FakeUnitProfile::Codes &codes)
{
    FakeUnitProfile p;
    p.name = name;
    p.hasShell = false;
    p.accessCodes = codes.access;
    return p;
}

void completeTestModeRequest(FakeUnitProfile &p, const QString &phrase)
{
    p.lines[0].pattern += phrase;
}

} // namespace

FakeUnitProfile::Codes FakeUnitProfile::testCodes()
{
    return {{QStringLiteral("0"), QStringLiteral("0x1A2B3C4D"), QStringLiteral("0x5E6F7A8B"),
             QStringLiteral("0x9C0D1E2F")},
            QStringLiteral("%%fake unit tester%"), QStringLiteral("(fake-acc-)")};
}

FakeUnitProfile FakeUnitProfile::tarvel(const Codes &codes)
{
    return tarvelUnit(QStringLiteral("tarvel"), QStringLiteral("040200.01.07.00"), codes);
}

FakeUnitProfile FakeUnitProfile::tarvelIICS(const Codes &codes)
{
    return tarvelUnit(QStringLiteral("tarvel-ii-cs"), QStringLiteral("140100.02.03.00"), codes);
}

FakeUnitProfile FakeUnitProfile::tarvelIISO(const Codes &codes)
{
    FakeUnitProfile p = tarvelUnit(QStringLiteral("tarvel-ii-so"), QStringLiteral("150100.02.03.00"), codes);
    addLines(p, kTarvelIISOLines);
    return p;
}

FakeUnitProfile FakeUnitProfile::vossik(const Codes &codes)
{
    FakeUnitProfile p = shellUnit(QStringLiteral("vossik"), QStringLiteral("050200.01.02.00"), codes);
    // A Vossik unit restarts on "reset" and announces its application.
    p.shell.append({Match::Exact, QStringLiteral("reset"), 0, {QString()}, 255,
                    {QStringLiteral("Application: 050200.01.02.00")}});
    addShell(p, kVossikShell);
    addShell(p, kCommonShell);
    addLines(p, kStandardLines);
    return p;
}

FakeUnitProfile FakeUnitProfile::olvaneIII(const Codes &codes)
{
    FakeUnitProfile p = testModeUnit(QStringLiteral("olvane-iii"), codes);
    p.replyVendor = QStringLiteral("EHX");
    addLines(p, kOlvaneLines);
    completeTestModeRequest(p, codes.testModePhrase);
    const int access = p.lines.size();
    addLines(p, kOlvaneSettings);
    p.lines[access].pattern += codes.accessPhrase;
    return p;
}

FakeUnitProfile FakeUnitProfile::classA(const Codes &codes)
{
    FakeUnitProfile p = testModeUnit(QStringLiteral("class-a"), codes);
    addLines(p, kClassALines);
    completeTestModeRequest(p, codes.testModePhrase);
    return p;
}

namespace {
const struct
{
    const char *name;
    FakeUnitProfile (*make)(const FakeUnitProfile::Codes &);
} kFamilies[] = {
    {"tarvel", &FakeUnitProfile::tarvel},
    {"tarvel-ii-cs", &FakeUnitProfile::tarvelIICS},
    {"tarvel-ii-so", &FakeUnitProfile::tarvelIISO},
    {"vossik", &FakeUnitProfile::vossik},
    {"olvane-iii", &FakeUnitProfile::olvaneIII},
    {"class-a", &FakeUnitProfile::classA},
};
} // namespace

QStringList FakeUnitProfile::familyNames()
{
    QStringList names;
    for (const auto &f : kFamilies)
        names << QString::fromLatin1(f.name);
    return names;
}

bool FakeUnitProfile::byName(const QString &name, const Codes &codes, FakeUnitProfile *profile)
{
    for (const auto &f : kFamilies) {
        if (name == QLatin1String(f.name)) {
            *profile = f.make(codes);
            return true;
        }
    }
    return false;
}
