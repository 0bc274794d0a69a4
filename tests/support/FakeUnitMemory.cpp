#include "FakeUnitMemory.h"

#include "FakeNetworkModule.h"
#include "FakeUnit.h"
#include "FakeUnitNmea.h"

#include <QRegularExpression>

namespace {

// A shell setting and the query that reads it back; \1 of the pattern is
// the value the query answers from then on.
const struct
{
    // Needs one capturing group, as takeShellSetting reads captured(1), and both anchors, so that
    // a longer command is not taken for this one.
    const char *setting;
    const char *query;
} kShellSettings[] = {
    {"^setsbasmode (\\d+)$", "nvgeti \"sbasmode\""},
    {"^gpsfilt_nv (\\d+)$", "nvgeti \"gpsfilt\""},
    {"^setgnssmode (\\d+)$", "getgnssmode"},
    {"^setlrben ([01])$", "getlrben 0"},
    {"^setaben ([01])$", "getaben"},
    {"^setabvdo ([01])$", "getabvdo"},
    {"^setwirelesspoweroff ([01])$", "getwirelesspoweroff"},
    {"^setdestmmsi (\\d+)$", "nvgeti \"destmmsi\""},
    {"^setaisfreq 1, (\\d+)$", "nvgeti \"tx1freq\""},
    {"^setaisfreq 2, (\\d+)$", "nvgeti \"tx2freq\""},
    {"^setaislowrate (\\d+)$", "nvgeti \"msg18tilow\""},
    {"^setaissogthresh (\\d+)$", "nvgeti \"msg18thresh\""},
    {"^setaishighrate (\\d+)$", "nvgeti \"msg18tihigh\""},
    {"^setmsg24ti (\\d+)$", "getmsg24ti"},
    {"^setmsg25txt \"(.*)\"$", "getmsg25txt"},
    {"^setmsg14txt \"(.*)\"$", "getmsg14txt"},
    {"^setholdidchk ([01])$", "getholdidchk"},
    {"^setmsg25dac (-?\\d+)$", "getmsg25dac"},
    {"^setmsg25fi (-?\\d+)$", "getmsg25fi"},
};

// The room of one sentence from its start character through its last data
// character (80 with '*' and the checksum, CR LF not counted).
const int kMaxSentenceText = 77;

// Empty fields are kept, so the size is the number of commas plus one and the positions stay
// fixed.
QStringList fieldsOf(const QString &text)
{
    return text.split(QLatin1Char(','));
}

} // namespace

FakeUnitMemory::FakeUnitMemory(FakeUnit &unit, QObject *parent)
    : QObject(parent), m_unit(unit)
{
    // What the unit holds to begin with is what its profile answers.
    for (const auto &row : m_unit.profile().lines) {
        // In "$AISSD,QMTEST1,QUAYMARK TEST,10,5,2,3,0,AI" field 1 is the call sign, field 2 the
        // name and fields 3 to 6 the dimensions 10, 5, 2, 3. They are needed from the start
        // because a name-only sentence keeps the others.
        if ((row.pattern == QLatin1String("$U0AIQ,SSD") || row.pattern == QLatin1String("$DUAIQ,SSD"))
            && !row.replies.isEmpty()) {
            const QStringList f = fieldsOf(row.replies.first());
            if (f.size() >= 7) {
                m_callSign = FakeUnitNmea::unescape(f.at(1));
                m_name = FakeUnitNmea::unescape(f.at(2));
                for (int i = 0; i < 4; ++i)
                    m_dims[i] = f.at(3 + i);
            }
        }
    }
    connect(&m_unit, &FakeUnit::lineReceived, this, &FakeUnitMemory::onLine);
}

void FakeUnitMemory::onLine(const QByteArray &line)
{
    // The line arrives before the unit answers it, so the state is the one
    // the line is heard in.
    if (m_unit.state() == FakeNetworkModule::commandModeState()) {
        const QString command = QString::fromLatin1(line).trimmed();
        if (takeModuleCommand(command))
            m_taken << command;
        return;
    }
    QByteArray bytes;
    bool checksumOk = false;
    if (!FakeUnitNmea::split(line, &bytes, &checksumOk) || !checksumOk)
        return;
    const QString text = QString::fromLatin1(bytes);
    if (text.startsWith(QLatin1String("$PDXV,0,"))) {
        const QStringList f = fieldsOf(text);
        if (f.size() == 7 && takeShellSetting(FakeUnitNmea::unescape(f.at(5))))
            m_taken << FakeUnitNmea::unescape(f.at(5));
        return;
    }
    if (takeSentence(text))
        m_taken << text;
}

bool FakeUnitMemory::takeShellSetting(const QString &command)
{
    if (takeVendorItem(command))
        return true;
    const QRegularExpressionMatch bauds = QRegularExpression(QStringLiteral("^nmeabaud (\\d+),(\\d+)$")).match(command);
    if (bauds.hasMatch()) {
        m_unit.setShellReply(QStringLiteral("nvgeti \"nmea1baud\""), {bauds.captured(1)});
        m_unit.setShellReply(QStringLiteral("nvgeti \"nmea2baud\""), {bauds.captured(2)});
        return true;
    }
    for (const auto &row : kShellSettings) {
        const QRegularExpressionMatch m = QRegularExpression(QLatin1String(row.setting)).match(command);
        if (m.hasMatch()) {
            m_unit.setShellReply(QLatin1String(row.query), {m.captured(1)});
            return true;
        }
    }
    return false;
}

// The items of a vendor file: nvseti "<name>", <value>, ... and nvsets
// "<name>", "<value>", ... set what nvgeti and nvgets "<name>" answer; the
// MMSI is what the unit reports as its own from then on.
bool FakeUnitMemory::takeVendorItem(const QString &command)
{
    if (command == QLatin1String("nvdeli \"mmsi\"")) {
        reportMmsi(QStringLiteral("000000000"));
        return true;
    }
    const QRegularExpressionMatch number =
        QRegularExpression(QStringLiteral("^nvseti \"([^\"]+)\", (-?\\d+)(, .*)?$")).match(command);
    if (number.hasMatch()) {
        m_unit.setShellReply(QStringLiteral("nvgeti \"%1\"").arg(number.captured(1)), {number.captured(2)});
        if (number.captured(1) == QLatin1String("mmsi"))
            reportMmsi(number.captured(2));
        return true;
    }
    const QRegularExpressionMatch text =
        QRegularExpression(QStringLiteral("^nvsets \"([^\"]+)\", \"([^\"]*)\"(, .*)?$")).match(command);
    if (text.hasMatch()) {
        m_unit.setShellReply(QStringLiteral("nvgets \"%1\"").arg(text.captured(1)), {text.captured(2)});
        return true;
    }
    return false;
}

void FakeUnitMemory::reportMmsi(const QString &mmsi)
{
    setLineReplies(QStringLiteral("$U0AIQ,SMM"), {QStringLiteral("$AISMM,R,,") + mmsi + QLatin1Char(',')});
    setLineReplies(QStringLiteral("$EIEPV,Q,AI,,106"), {QStringLiteral("$AIEPV,R,AI,%1,106,%1").arg(mmsi)});
}

// The module's "set" commands as its listings show them afterwards.
bool FakeUnitMemory::takeModuleCommand(const QString &command)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^set (\\S+) (\\S+) ?(.*)$")).match(command);
    if (!m.hasMatch())
        return false;
    const QString item = m.captured(1) + QLatin1Char(' ') + m.captured(2);
    QString value = m.captured(3);
    const QString i = QStringLiteral("get i"), w = QStringLiteral("get w"), a = QStringLiteral("get a");
    if (item == QLatin1String("wlan join")) {
        setListing(w, QStringLiteral("Join"), value);
    } else if (item == QLatin1String("wlan channel")) {
        setListing(w, QStringLiteral("Chan"), value);
    } else if (item == QLatin1String("wlan ssid")) {
        setListing(w, QStringLiteral("SSID"), value);
    } else if (item == QLatin1String("wlan pass")) {
        setListing(w, QStringLiteral("Passphrase"), value);
    } else if (item == QLatin1String("apmode ssid")) {
        // The module reads '$' as a blank in an access-point name.
        setListing(a, QStringLiteral("SSID"), value.replace(QLatin1Char('$'), QLatin1Char(' ')));
    } else if (item == QLatin1String("apmode passphrase")) {
        setListing(a, QStringLiteral("Passphrase"), value);
    } else if (item == QLatin1String("ip dhcp")) {
        const QStringList names{QStringLiteral("OFF"), QStringLiteral("ON"), QString(), QString(),
                                QStringLiteral("SERVER")};
        const int code = value.toInt();
        setListing(i, QStringLiteral("DHCP"), code >= 0 && code < names.size() && !names.at(code).isEmpty()
                                                  ? names.at(code) : value);
    } else if (item == QLatin1String("ip address")) {
        const QString ip = listing(i, QStringLiteral("IP"));
        const int colon = ip.indexOf(QLatin1Char(':'));
        setListing(i, QStringLiteral("IP"), value + (colon >= 0 ? ip.mid(colon) : QString()));
    } else if (item == QLatin1String("ip localport")) {
        setListing(i, QStringLiteral("IP"), listing(i, QStringLiteral("IP")).section(QLatin1Char(':'), 0, 0)
                                                + QLatin1Char(':') + value);
    } else if (item == QLatin1String("ip netmask")) {
        setListing(i, QStringLiteral("NM"), value);
    } else if (item == QLatin1String("ip gateway")) {
        setListing(i, QStringLiteral("GW"), value);
    } else if (item == QLatin1String("ip protocol")) {
        const int bits = value.toInt();
        setListing(i, QStringLiteral("PROTO"), QString((bits & 1) ? QStringLiteral("UDP,") : QString())
                                                   + ((bits & 2) ? QStringLiteral("TCP,") : QString()));
    } else {
        return false;
    }
    return true;
}

void FakeUnitMemory::setListing(const QString &get, const QString &key, const QString &value)
{
    const QString prefix = key + QLatin1Char('=');
    for (auto &row : m_unit.profile().lines) {
        if (row.match != FakeUnitProfile::Match::Exact || row.pattern != get
            || row.inState != FakeNetworkModule::commandModeState())
            continue;
        for (QString &line : row.replies) {
            if (line.startsWith(prefix))
                line = prefix + value;
        }
    }
}

QString FakeUnitMemory::listing(const QString &get, const QString &key) const
{
    const QString prefix = key + QLatin1Char('=');
    for (const auto &row : m_unit.profile().lines) {
        if (row.match != FakeUnitProfile::Match::Exact || row.pattern != get
            || row.inState != FakeNetworkModule::commandModeState())
            continue;
        for (const QString &line : row.replies) {
            if (line.startsWith(prefix))
                return line.mid(prefix.size());
        }
    }
    return QString();
}

bool FakeUnitMemory::takeSentence(const QString &text)
{
    const QStringList f = fieldsOf(text);
    // Always present, since splitting even an empty text gives one field.
    const QString address = f.first();
    // An Olvane unit takes a setting only right after its access sentence.
    const bool olvaneAccess = m_unit.state() == QLatin1String("access");

    if (address == QLatin1String("$U0SSD") && f.size() == 9) {
        // "$U0SSD,,LONG NAME,,,,,,AI" is name only: the call sign and fields 3 to 7 are empty.
        // Such a sentence must not wipe the call sign and dimensions already held.
        const bool nameOnly = f.at(1).isEmpty() && f.mid(3, 5).join(QString()).isEmpty();
        if (!nameOnly) {
            m_callSign = FakeUnitNmea::unescape(f.at(1));
            for (int i = 0; i < 4; ++i)
                m_dims[i] = f.at(3 + i);
        }
        // An empty name in a full sentence clears the old one; in a name-only sentence it changes
        // nothing.
        if (!f.at(2).isEmpty() || !nameOnly)
            m_name = FakeUnitNmea::unescape(f.at(2));
        // A long name comes in a sentence of its own after the others:
        // an empty name here is no name yet.
        if (!nameOnly && f.at(2).isEmpty())
            return true;
        answerStaticData();
        return true;
    }
    // The type of ship is stored under both query addresses; setLineReplies ignores the one the
    // profile lacks.
    if (address == QLatin1String("$U0VSD") && f.size() >= 2) {
        const QStringList reply{QStringLiteral("$AIVSD,") + f.at(1) + QStringLiteral(",,,,,,,,")};
        setLineReplies(QStringLiteral("$U0AIQ,VSD"), reply);
        setLineReplies(QStringLiteral("$DUAIQ,VSD"), reply);
        return true;
    }
    if (address == QLatin1String("$U0SMM") && f.size() == 5 && f.at(1) == QLatin1String("C")) {
        setLineReplies(QStringLiteral("$U0AIQ,SMM"), {QStringLiteral("$AISMM,R,,") + f.at(3) + QLatin1Char(',')});
        return true;
    }
    if (address == QLatin1String("$AIEPV") && f.size() == 6 && f.at(4) == QLatin1String("106")) {
        // arg() replaces both %1 with the same MMSI.
        setLineReplies(QStringLiteral("$EIEPV,Q,AI,,106"),
                       {QStringLiteral("$AIEPV,R,AI,%1,106,%1").arg(f.at(5))});
        return true;
    }
    if (address == QLatin1String("$PEHX") && f.size() >= 2 && olvaneAccess) {
        const QString kind = f.at(1);
        // Each kind kept here replaces the answer to its own query. Other kinds fall through to
        // false and are not recorded, even if the unit acknowledges them.
        if (kind == QLatin1String("010") && f.size() == 5) {
            setLineReplies(QStringLiteral("$DUAIQ,010"), {QStringLiteral("$PEHX,010,,,") + f.at(4)});
            return true;
        }
        if (kind == QLatin1String("SER") && f.size() == 5) {
            setLineReplies(QStringLiteral("$DUAIQ,SER"), {QStringLiteral("$PEHX,SER,,,") + f.at(4)});
            return true;
        }
        if (kind == QLatin1String("SRM") && f.size() == 5 && f.at(2) == QLatin1String("01")) {
            setLineReplies(QStringLiteral("$DUAIQ,SRM"),
                           {QStringLiteral("$PEHX,SRM,01,") + f.at(3) + QLatin1Char(',') + f.at(4)});
            return true;
        }
    }
    return false;
}

void FakeUnitMemory::answerStaticData()
{
    // Escaped before the length is measured, because each reserved character takes three places on
    // the line.
    const QString callSign = FakeUnitNmea::escape(m_callSign);
    const QString name = FakeUnitNmea::escape(m_name);
    const QString dims = m_dims[0] + QLatin1Char(',') + m_dims[1] + QLatin1Char(',') + m_dims[2] + QLatin1Char(',')
        + m_dims[3];
    const QString whole = QStringLiteral("$AISSD,") + callSign + QLatin1Char(',') + name + QLatin1Char(',') + dims
        + QStringLiteral(",0,AI");
    QStringList replies;
    // A 20-character name of reserved characters only grows to 60. With a 7-character call sign
    // and dimensions "10,5,2,3" the whole is 89 characters, so it is split; the name's own
    // sentence then has exactly 77.
    if (whole.size() <= kMaxSentenceText) {
        replies << whole;
    } else {
        replies << QStringLiteral("$AISSD,") + callSign + QStringLiteral(",,") + dims + QStringLiteral(",0,AI")
                << QStringLiteral("$AISSD,,") + name + QStringLiteral(",,,,,0,AI");
    }
    setLineReplies(QStringLiteral("$U0AIQ,SSD"), replies);
    setLineReplies(QStringLiteral("$DUAIQ,SSD"), replies);
}

void FakeUnitMemory::setLineReplies(const QString &pattern, const QStringList &replies)
{
    // By reference, so that the unit's own profile changes. Regex and prefix rows stay as they
    // are, and without a matching row nothing happens.
    for (auto &row : m_unit.profile().lines) {
        if (row.match == FakeUnitProfile::Match::Exact && row.pattern == pattern)
            row.replies = replies;
    }
}
