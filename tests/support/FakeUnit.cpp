#include "FakeUnit.h"

#include "FakeUnitNmea.h"

#include <QEventLoop>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

const struct
{
    FakeUnit::Fault fault;
    const char *name;
    bool shellOnly; // changes a shell reply's fields, so means nothing for other lines
} kFaults[] = {
    {FakeUnit::Fault::NoReply, "no-reply", false},
    {FakeUnit::Fault::LateReply, "late-reply", false},
    {FakeUnit::Fault::DuplicateReply, "duplicate-reply", false},
    {FakeUnit::Fault::Ignored, "reply-254", true},
    {FakeUnit::Fault::NotExecuted, "reply-1", true},
    {FakeUnit::Fault::EmptyValue, "empty-value", true},
    {FakeUnit::Fault::Noise, "noise", false},
    {FakeUnit::Fault::LongLine, "long-line", false},
    {FakeUnit::Fault::WrongSequence, "wrong-sequence", true},
    {FakeUnit::Fault::BadChecksum, "bad-checksum", false},
    {FakeUnit::Fault::BaudGarbage, "baud-garbage", false},
    {FakeUnit::Fault::BaudSilent, "baud-silent", false},
    {FakeUnit::Fault::HangUp, "hang-up", false},
};

const int kDefaultLateMs = 7000;     // past the program's 6-second expiry
const int kDefaultLongLine = 1000;
const int kMaxSentence = 80;         // start character through the checksum digits

// Result codes the shell gives for commands it does not run.
const int kCodeUnknownCommand = 0;
const int kCodeRefused = 1;
const int kCodeIgnored = 254;

bool isShellOnly(FakeUnit::Fault f)
{
    for (const auto &row : kFaults) {
        if (row.fault == f)
            return row.shellOnly;
    }
    return false;
}

bool isRateFault(FakeUnit::Fault f)
{
    return f == FakeUnit::Fault::BaudGarbage || f == FakeUnit::Fault::BaudSilent;
}

// Returns the first fault of the kind, so an earlier one decides the param when two are set. The
// pointer goes into the caller's vector and holds only while that vector is unchanged.
const FakeUnit::FaultSpec *findFault(const QVector<FakeUnit::FaultSpec> &faults, FakeUnit::Fault f)
{
    for (const auto &fault : faults) {
        if (fault.fault == f)
            return &fault;
    }
    return nullptr;
}

// Fills captures only for a regex that matches; otherwise the list stays as it was, and
// substitute() changes nothing when it is empty. A regex may match anywhere in the key, so a
// pattern for the whole line needs its own ^ and $.
bool matches(FakeUnitProfile::Match how, const QString &pattern, const QString &key, QStringList *captures)
{
    switch (how) {
    case FakeUnitProfile::Match::Exact:
        return key == pattern;
    case FakeUnitProfile::Match::Prefix:
        return key.startsWith(pattern);
    case FakeUnitProfile::Match::Regex: {
        const QRegularExpressionMatch m = QRegularExpression(pattern).match(key);
        if (m.hasMatch())
            *captures = m.capturedTexts();
        return m.hasMatch();
    }
    }
    return false;
}

// Entry 0 is the whole match and is skipped: with captures {"x=5", "5"}, "R,\1" becomes "R,5".
QString substitute(QString text, const QStringList &captures)
{
    for (int i = 1; i < captures.size() && i <= 9; ++i)
        text.replace(QLatin1Char('\\') + QString::number(i), captures.at(i));
    return text;
}

// Bytes as a program listening at another rate sees a unit: high-bit junk
// that holds no start character, no line end and no NUL.
QByteArray garble(const QByteArray &bytes)
{
    QByteArray out(bytes.size(), '\0');
    // '$' is 0x24: 36 * 7 + 53 is 305, the low seven bits give 0x31, and with the high bit set the
    // byte sent is 0xB1.
    for (int i = 0; i < bytes.size(); ++i)
        out[i] = char(0x80 | ((static_cast<unsigned char>(bytes.at(i)) * 7 + 0x35) & 0x7F));
    return out;
}

// `length` counts the whole framed line with CR LF. For 1000, the 16-character head and the 5
// closing characters leave 979 letters; below 21 there is no fill and the line is still 21 long.
QByteArray longSentence(int length)
{
    QByteArray text("$GPTXT,01,01,02,");
    const int fill = qMax(0, length - text.size() - 5); // '*', two digits, CR LF
    for (int i = 0; i < fill; ++i)
        text.append(char('A' + i % 26));
    return text;
}

// Cuts an escaped text to at most `size` characters without splitting an
// escape sequence.
QString cutEscaped(const QString &text, int size)
{
    if (text.size() <= size)
        return text;
    QString cut = text.left(qMax(0, size));
    const int caret = cut.lastIndexOf(QLatin1Char('^'));
    // An escape is '^' and two more characters, so a caret in the last two places has lost part of
    // its code: "ab^2Ccd" cut to 4 is "ab^2" and ends as "ab", while a cut to 5 keeps "ab^2C".
    if (caret >= 0 && caret > cut.size() - 3)
        cut.truncate(caret);
    return cut;
}

} // namespace

// Decides whether deliver() adds a checksum. A sentence that already contains '*' goes out as
// written plus CR LF, so a profile can supply its own checksum.
FakeUnit::Outgoing FakeUnit::outgoing(const QString &line)
{
    const QByteArray bytes = line.toLatin1();
    const bool sentence = (bytes.startsWith('$') || bytes.startsWith('!')) && !bytes.contains('*');
    return {bytes, sentence};
}

FakeUnit::FakeUnit(const FakeUnitProfile &profile, QObject *parent)
    : QObject(parent), m_profile(profile)
{
    if (!m_pty.open())
        return;
    m_portPath = m_pty.slavePath();
    m_readNotifier = new QSocketNotifier(m_pty.masterFd(), QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &FakeUnit::onReadable);
    m_writeNotifier = new QSocketNotifier(m_pty.masterFd(), QSocketNotifier::Write, this);
    // A terminal with room is writable nearly all the time, so this notifier would keep firing;
    // writeOut() turns it on only while bytes are waiting.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &FakeUnit::onWritable);
}

FakeUnit::~FakeUnit()
{
    // The notifiers go before the pair closes the descriptor they watch.
    delete m_readNotifier;
    delete m_writeNotifier;
    if (m_heldSlave >= 0)
        ::close(m_heldSlave);
}

std::unique_ptr<FakeUnit> FakeUnit::tarvel(const FakeUnitProfile::Codes &codes)
{
    return std::make_unique<FakeUnit>(FakeUnitProfile::tarvel(codes));
}

std::unique_ptr<FakeUnit> FakeUnit::tarvelIICS(const FakeUnitProfile::Codes &codes)
{
    return std::make_unique<FakeUnit>(FakeUnitProfile::tarvelIICS(codes));
}

std::unique_ptr<FakeUnit> FakeUnit::tarvelIISO(const FakeUnitProfile::Codes &codes)
{
    return std::make_unique<FakeUnit>(FakeUnitProfile::tarvelIISO(codes));
}

std::unique_ptr<FakeUnit> FakeUnit::vossik(const FakeUnitProfile::Codes &codes)
{
    return std::make_unique<FakeUnit>(FakeUnitProfile::vossik(codes));
}

std::unique_ptr<FakeUnit> FakeUnit::olvaneIII(const FakeUnitProfile::Codes &codes)
{
    return std::make_unique<FakeUnit>(FakeUnitProfile::olvaneIII(codes));
}

std::unique_ptr<FakeUnit> FakeUnit::classA(const FakeUnitProfile::Codes &codes)
{
    return std::make_unique<FakeUnit>(FakeUnitProfile::classA(codes));
}

// An existing exact row keeps its place, level and follow-up lines, and starts again from the
// first value. A new row goes in front, because handleCommand() stops at the first match, and is
// open to level 0.
void FakeUnit::setShellReply(const QString &command, const QStringList &values, int code)
{
    for (auto &row : m_profile.shell) {
        if (row.match == FakeUnitProfile::Match::Exact && row.pattern == command) {
            row.values = values;
            row.code = code;
            row.answered = 0;
            return;
        }
    }
    m_profile.shell.prepend({FakeUnitProfile::Match::Exact, command, 0, values, code, {}, 0});
}

void FakeUnit::addFault(Fault fault, const QString &match, int param, int times)
{
    addFault(FaultSpec{fault, match, param, times, QByteArray()});
}

void FakeUnit::addFault(const FaultSpec &fault)
{
    m_faults.append(fault);
}

QString FakeUnit::faultName(Fault fault)
{
    for (const auto &row : kFaults) {
        if (row.fault == fault)
            return QString::fromLatin1(row.name);
    }
    return QString();
}

bool FakeUnit::faultFromName(const QString &name, Fault *fault)
{
    for (const auto &row : kFaults) {
        if (name == QLatin1String(row.name)) {
            *fault = row.fault;
            return true;
        }
    }
    return false;
}

QStringList FakeUnit::faultNames()
{
    QStringList names;
    for (const auto &row : kFaults)
        names << QString::fromLatin1(row.name);
    return names;
}

QByteArray FakeUnit::defaultNoise()
{
    // Binary and printable junk as a line in a noisy cable collects it; it
    // holds no start character and no line end, so it lands in front of the
    // sentence that follows it on the same line.
    static const char kNoise[] = "\x01\x02\xfe\xff\x7f\x80noise\x1b\x90\xa5#%";
    return QByteArray(kNoise, int(sizeof kNoise) - 1);
}

// Indexes from earlier waits no longer fit after this. An unfinished line in m_partial is kept.
void FakeUnit::clearReceived()
{
    m_received.clear();
    m_commands.clear();
}

int FakeUnit::waitForLine(const QByteArray &prefix, int timeoutMs, int from)
{
    return waitForLineMatching([&prefix](const QByteArray &line) { return line.startsWith(prefix); },
                               timeoutMs, from);
}

// Lines already received count too, so to wait for a further one pass the last index plus 1.
int FakeUnit::waitForLineMatching(const std::function<bool(const QByteArray &)> &match, int timeoutMs, int from)
{
    return waitUntilFound([&]() {
        for (int i = qMax(0, from); i < m_received.size(); ++i) {
            if (match(m_received.at(i)))
                return i;
        }
        return -1;
    }, timeoutMs);
}

int FakeUnit::waitForCommand(const QString &text, int timeoutMs, int from)
{
    return waitUntilFound([&]() {
        for (int i = qMax(0, from); i < m_commands.size(); ++i) {
            if (m_commands.at(i).text == text)
                return i;
        }
        return -1;
    }, timeoutMs);
}

int FakeUnit::waitUntilFound(const std::function<int()> &find, int timeoutMs)
{
    int found = find();
    if (found >= 0 || timeoutMs <= 0)
        return found;
    // Looked at again after each line the unit is done with, so a caller
    // that gets an index also gets the unit's answer to that line.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The loop is the context object, so the connection ends with it and the lambda cannot run
    // later on locals that are gone.
    connect(this, &FakeUnit::lineHandled, &loop, [&]() {
        found = find();
        if (found >= 0)
            loop.quit();
    });
    timer.start(timeoutMs);
    loop.exec();
    return found;
}

// Goes straight to writeOut(), so no fault touches these bytes, not even a baud fault. True means
// handed over, not yet read by the program.
bool FakeUnit::send(const QByteArray &bytes)
{
    if (!isOpen())
        return false;
    writeOut(bytes);
    return true;
}

bool FakeUnit::sendSentence(const QByteArray &text)
{
    return send(FakeUnitNmea::frame(text));
}

void FakeUnit::hangUp()
{
    // Possibly called from the read notifier's own signal: let it go later.
    for (QSocketNotifier *n : {m_readNotifier, m_writeNotifier}) {
        if (n) {
            n->setEnabled(false);
            n->deleteLater();
        }
    }
    m_readNotifier = m_writeNotifier = nullptr;
    m_pendingOut.clear();
    // Closing the master hangs up every slave descriptor; one kept open
    // still holds the terminal's number.
    if (m_heldSlave < 0 && m_pty.slaveFd() >= 0)
        m_heldSlave = ::fcntl(m_pty.slaveFd(), F_DUPFD_CLOEXEC, 0);
    m_pty.hangUp();
}

void FakeUnit::setReading(bool on)
{
    if (m_readNotifier)
        m_readNotifier->setEnabled(on);
}

// Drains the terminal first and only then handles lines. The read loop stops on EAGAIN, so the
// master descriptor has to be non-blocking.
void FakeUnit::onReadable()
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_pty.masterFd(), buf, sizeof buf);
        if (n > 0) {
            m_partial.append(buf, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // End of file or an error: nothing more will come, and a notifier
        // left on would fire for ever.
        m_readNotifier->setEnabled(false);
        break;
    }
    int end;
    // isOpen() is asked again for each line because answering one may hang up; the lines behind it
    // are then left unhandled. A tail without '\n' stays in m_partial for the next read.
    while (isOpen() && (end = m_partial.indexOf('\n')) >= 0) {
        const QByteArray line = m_partial.left(end + 1);
        // Taken out before the signals, since a slot that runs the event loop can bring control
        // back here and must not find the same line again.
        m_partial.remove(0, end + 1);
        m_received.append(line);
        emit lineReceived(line);
        handleLine(line);
        // Emitted even after a hang-up or when nothing was answered, because waitUntilFound()
        // looks again only on this signal.
        emit lineHandled();
    }
}

void FakeUnit::onWritable()
{
    writeOut(QByteArray());
}

// New bytes go behind those still queued, which keeps their order. m_sent and bytesSent record
// what was handed over, whether or not the terminal has taken it. An empty call, as from
// onWritable(), just pushes the queue on.
void FakeUnit::writeOut(const QByteArray &bytes)
{
    if (!isOpen())
        return;
    if (!bytes.isEmpty()) {
        m_sent.append(bytes);
        m_pendingOut += bytes;
        emit bytesSent(bytes);
    }
    while (!m_pendingOut.isEmpty()) {
        const ssize_t n = ::write(m_pty.masterFd(), m_pendingOut.constData(), size_t(m_pendingOut.size()));
        if (n > 0) {
            m_pendingOut.remove(0, int(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break; // the terminal is full: go on when it drains
        } else {
            // Nothing more can be delivered after another error; emptying the queue also switches
            // the write notifier off below, which could otherwise fire again and again.
            m_pendingOut.clear();
            break;
        }
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_pendingOut.isEmpty());
}

// The first baud fault in the list wins if both are set; *which is written only when the result is
// true.
bool FakeUnit::rateFaultActive(Fault *which) const
{
    for (const auto &fault : m_faults) {
        if (isRateFault(fault.fault)) {
            *which = fault.fault;
            return true;
        }
    }
    return false;
}

bool FakeUnit::atWrongRate() const
{
    return m_pty.slaveSpeed() != m_profile.baudRate;
}

void FakeUnit::handleLine(const QByteArray &line)
{
    // At another rate than its own the unit cannot make out what it hears.
    Fault rateFault;
    if (rateFaultActive(&rateFault) && atWrongRate()) {
        if (rateFault == Fault::BaudGarbage)
            writeOut(garble(line));
        return;
    }
    QByteArray text;
    bool checksumOk = false;
    if (FakeUnitNmea::split(line, &text, &checksumOk) && text.startsWith("$PDXV,0,")
        && !m_profile.shellDeafStates.contains(m_state))
        handleCommand(line, text, checksumOk);
    else
        handleOtherLine(line);
}

void FakeUnit::handleCommand(const QByteArray &line, const QByteArray &text, bool checksumOk)
{
    Command c;
    c.line = line;
    c.checksumOk = checksumOk;
    const QList<QByteArray> fields = text.mid(1).split(',');
    // With the '$' dropped, "$PDXV,0,1,code,0,vin,17" gives seven fields: 2 is the level, 3 the
    // access code, 4 the return type, 5 the command and 6 the sequence. With another count the
    // entry keeps its defaults and is stored as malformed.
    if (fields.size() == 7) {
        bool levelOk = false, typeOk = false, seqOk = false;
        c.level = fields.at(2).toInt(&levelOk);
        c.accessCode = QString::fromLatin1(fields.at(3));
        c.returnType = fields.at(4).toInt(&typeOk);
        c.escaped = QString::fromLatin1(fields.at(5));
        c.text = FakeUnitNmea::unescape(c.escaped);
        c.sequence = fields.at(6).toLongLong(&seqOk);
        // Reserved characters must arrive escaped; ',' and '*' already
        // fail the field count and the framing.
        const bool escapedOk = !c.escaped.contains(QRegularExpression(QStringLiteral("[!$\\\\~]")));
        c.wellFormed = levelOk && typeOk && seqOk && c.sequence >= 0 && escapedOk;
        if (!c.wellFormed)
            c.sequence = -1;
        c.accessOk = levelOk && c.level >= 0 && c.level < m_profile.accessCodes.size()
            && m_profile.accessCodes.at(c.level) == c.accessCode;
    }
    // Stored before the checks below, so that a test can also see commands that get no answer.
    m_commands.append(c);
    const int index = m_commands.size() - 1;
    if (!c.wellFormed || !checksumOk || !m_profile.hasShell)
        return;

    int code = kCodeUnknownCommand;
    QString value;
    QStringList after;
    // Tested before the table is searched, so with a wrong access code even an unknown command
    // gets 1 and not 0.
    if (!c.accessOk) {
        code = kCodeRefused;
    } else {
        // The first matching row decides, even when its level refuses the command; later rows are
        // not tried.
        for (auto &row : m_profile.shell) {
            QStringList captures;
            if (!matches(row.match, row.pattern, c.text, &captures))
                continue;
            if (c.level < row.level) {
                code = kCodeRefused;
            } else {
                code = row.code;
                // Values are given in turn and the last one repeats: {"a", "b"} answers a, b, b.
                // The count moves on even if a fault then spoils the reply.
                if (!row.values.isEmpty())
                    value = substitute(row.values.at(qMin(row.answered, row.values.size() - 1)), captures);
                for (const QString &a : row.after)
                    after << substitute(a, captures);
                ++row.answered;
            }
            break;
        }
    }

    // Asked only now, so commands turned away by the early return do not use up a counted fault.
    const QVector<FaultSpec> faults = takeFaults(c.text, true);
    if (findFault(faults, Fault::Ignored))
        code = kCodeIgnored;
    if (findFault(faults, Fault::NotExecuted))
        code = kCodeRefused;
    if (code != 255 || findFault(faults, Fault::EmptyValue))
        value.clear();
    // Echoed as received, so "007" comes back as "007". The WrongSequence fault makes it a number:
    // 17 with param 0 becomes 18.
    QString sequence = QString::fromLatin1(fields.at(6));
    if (const FaultSpec *f = findFault(faults, Fault::WrongSequence))
        sequence = QString::number(c.sequence + (f->param != 0 ? f->param : 1));

    QVector<Outgoing> out;
    out.append({shellReply(code, c.escaped, sequence, value), true});
    if (code == 255) {
        for (const QString &a : after)
            out.append(outgoing(a));
    }
    // Set before deliver() can emit bytesSent, so a listener finds the code in place. A late reply
    // has its code here before its bytes leave.
    if (!findFault(faults, Fault::NoReply) && !findFault(faults, Fault::HangUp))
        m_commands[index].replyCode = code;
    deliver(out, faults);
}

QByteArray FakeUnit::shellReply(int code, const QString &echo, const QString &sequence, const QString &value) const
{
    // The unit keeps its reply inside the 80 characters of a sentence: it
    // shortens the repeated command first, then the value.
    const QString head = QStringLiteral("$P") + m_profile.replyVendor + QLatin1Char(',') + QString::number(code)
        + QLatin1Char(',');
    QString escapedValue = FakeUnitNmea::escape(value);
    // Two commas, the sequence and 3 for '*' with its digits join the head. With a three-letter
    // vendor, code 255 and sequence 17 that is 10 + 1 + 2 + 1 + 3 = 17, leaving 63: a 60-character
    // value leaves 3 for the echo, while a 70-character one leaves none and is itself cut to 63.
    const int fixed = head.size() + 1 + sequence.size() + 1 + 3;
    const int room = kMaxSentence - fixed;
    const QString cutEcho = cutEscaped(echo, qMax(0, room - escapedValue.size()));
    escapedValue = cutEscaped(escapedValue, room - cutEcho.size());
    return (head + cutEcho + QLatin1Char(',') + sequence + QLatin1Char(',') + escapedValue).toLatin1();
}

void FakeUnit::handleOtherLine(const QByteArray &line)
{
    QByteArray text;
    bool checksumOk = false;
    QString key;
    if (FakeUnitNmea::split(line, &text, &checksumOk)) {
        if (!checksumOk)
            return; // a unit drops a sentence that arrived damaged
        key = QString::fromLatin1(text);
    } else {
        QByteArray bare = line;
        while (bare.endsWith('\n') || bare.endsWith('\r'))
            bare.chop(1);
        key = QString::fromLatin1(bare);
    }
    // Rows are tried in order, and the first that fits both state and key ends the search. A line
    // without such a row gets no answer and uses up no fault, so even HangUp needs a matching row.
    for (const auto &row : m_profile.lines) {
        if (!row.inState.isEmpty() && row.inState != m_state)
            continue;
        QStringList captures;
        if (!matches(row.match, row.pattern, key, &captures))
            continue;
        // Done before the faults are looked at, so the state moves on even if the answer is lost.
        if (!row.toState.isEmpty())
            m_state = row.toState;
        QVector<Outgoing> out;
        for (const QString &reply : row.replies)
            out.append(outgoing(substitute(reply, captures)));
        deliver(out, takeFaults(key, false));
        return;
    }
}

// Returns copies of the faults for this key and counts them down: with times 1 a fault is handed
// out once and removed. A count of 0 or below does not run down.
QVector<FakeUnit::FaultSpec> FakeUnit::takeFaults(const QString &key, bool shellCommand)
{
    QVector<FaultSpec> taken;
    for (int i = 0; i < m_faults.size();) {
        FaultSpec &fault = m_faults[i];
        const bool applies = !isRateFault(fault.fault) && (shellCommand || !isShellOnly(fault.fault))
            && key.startsWith(fault.match);
        if (applies) {
            taken.append(fault);
            if (fault.times > 0 && --fault.times == 0) {
                m_faults.removeAt(i);
                continue;
            }
        }
        ++i;
    }
    return taken;
}

// The order of the steps matters: HangUp beats the rest and NoReply comes next. The long line goes
// in front once and is not doubled, but noise and a bad checksum apply to it as well. All lines
// leave in one write, as one entry in sent().
void FakeUnit::deliver(const QVector<Outgoing> &replies, const QVector<FaultSpec> &faults)
{
    if (findFault(faults, Fault::HangUp)) {
        hangUp();
        return;
    }
    if (findFault(faults, Fault::NoReply) || replies.isEmpty())
        return;

    QVector<Outgoing> out;
    if (const FaultSpec *f = findFault(faults, Fault::LongLine))
        out.append({longSentence(f->param > 0 ? f->param : kDefaultLongLine), true});
    out += replies;
    if (findFault(faults, Fault::DuplicateReply))
        out += replies;

    const FaultSpec *noise = findFault(faults, Fault::Noise);
    const bool badChecksum = findFault(faults, Fault::BadChecksum) != nullptr;
    QByteArray bytes;
    for (const Outgoing &o : out) {
        if (noise)
            bytes += noise->bytes.isEmpty() ? defaultNoise() : noise->bytes;
        if (!o.sentence) {
            bytes += o.text + "\r\n";
        } else if (!badChecksum) {
            bytes += FakeUnitNmea::frame(o.text);
        } else {
            QByteArray digits = FakeUnitNmea::checksum(o.text);
            // Changes the last digit to one that is sure to differ: "4A" becomes "40" and "40"
            // becomes "41".
            digits[1] = digits.at(1) == '0' ? '1' : '0';
            bytes += o.text + '*' + digits + "\r\n";
        }
    }

    if (const FaultSpec *f = findFault(faults, Fault::LateReply)) {
        // `this` as context drops the call if the unit is destroyed first. Lines that arrive
        // meanwhile are answered without waiting, so replies can leave out of order.
        QTimer::singleShot(f->param > 0 ? f->param : kDefaultLateMs, Qt::PreciseTimer, this,
                           [this, bytes]() { transmit(bytes); });
    } else {
        transmit(bytes);
    }
}

void FakeUnit::transmit(const QByteArray &bytes)
{
    // The rate may have changed while a late answer was waiting.
    Fault rateFault;
    if (rateFaultActive(&rateFault) && atWrongRate()) {
        if (rateFault == Fault::BaudGarbage)
            writeOut(garble(bytes));
        return;
    }
    writeOut(bytes);
}
