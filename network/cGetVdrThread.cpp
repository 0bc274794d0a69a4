/*
 * Fetches a range of day files from the unit over a serial port and turns their valid records into
 * one text log. The work runs in run() on the thread: createFileList() asks the size of each day's
 * file, retrieve() enters the unit's shell and takes the listed files by XMODEM, and output()
 * writes the records gathered in m_records. The steps must keep this order, because m_files and
 * m_total from the listing steer the fetch, and each file passes through the same temp.vdr before
 * its records are kept. A step reports failure through m_fault, which run() turns into the final
 * status.
 */
#include "cGetVdrThread.h"

#include "ProgressThrottle.h"
#include "cSerialPort.h"
#include "cXmodem1K.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>

#include <cctype>
#include <climits>

namespace {
const qint64 kSecondsPerDay = 86400;

// The size query travels as the unit's command sentence at access level 0,
// whose code is the plain "0" (no secret), asking for a numeric answer.
const char kCommandSentenceStart[] = "$PDXV,0,";
const char kSizeQueryLevelAndCode[] = "0,0";
const char kNumericReturnType[] = "1";
const char kSequenceNumber[] = "0";
const char kReplyAddress[] = "$PDXV";
const int kExecuted = 255;
const int kQueryTries = 10;
const int kPromptTries = 10;
const int kFetchAttempts = 3;

const char kShellEntry[] = "+++\r\n";
const char kLineEnd[] = "\r\n";
const char kShellExit[] = "exit\r\n";
// The text form, with its trailing space, is matched byte by byte after a transfer; the word form
// is compared with the first word of a line, from which white space has been cut.
const char kReturnText[] = "Return: ";
const char kReturnWord[] = "Return:";

enum : unsigned char { SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18, CRC_REQUEST = 'C' };

// The checksum is the XOR of the characters after the leading '$', hence the start at index 1. It
// is written as two upper-case hex digits, so a sum of 10 becomes "*0A" and not "*A".
QByteArray checksummed(const QByteArray &sentence)
{
    unsigned char sum = 0;
    for (int i = 1; i < sentence.size(); ++i)
        sum ^= static_cast<unsigned char>(sentence[i]);
    return sentence + '*' + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0') + kLineEnd;
}

QByteArray sizeQuery(const QByteArray &command)
{
    QByteArray escaped = command;
    // Fields are parted by commas, so a comma inside the command would shift the fields after it.
    escaped.replace(",", "^2C");
    return checksummed(QByteArray(kCommandSentenceStart) + kSizeQueryLevelAndCode + ',' + kNumericReturnType + ','
                       + escaped + ',' + kSequenceNumber);
}

// The answer "$PDXV,255,<command>,<sequence>,<size>*HH": true when it answers
// `command`; `size` is 0 when the size is missing or no number.
bool readSizeAnswer(const QByteArray &line, const QByteArray &command, int &size)
{
    QByteArray text = line;
    const int star = text.indexOf('*');
    if (star >= 0)
        text.truncate(star);
    const QList<QByteArray> fields = text.trimmed().split(',');
    bool ok = false;
    // The command echoed in the answer must match, so a late answer about another day is not taken
    // for this one.
    if (fields.size() < 3 || fields[0] != kReplyAddress || fields[1].toInt(&ok) != kExecuted || !ok
        || fields[2] != command)
        return false;
    // With fewer than five fields, ok is still true from the status field and size becomes 0; a
    // fifth field such as "4096" gives 4096.
    size = fields.size() > 4 ? fields[4].trimmed().toInt(&ok) : 0;
    if (!ok)
        size = 0;
    return true;
}

// The day is taken in UTC, whatever the computer's time zone. For example, 1709596800 is 5 March
// 2024 and gives "VDR_2403/20240305.VDR".
QByteArray dayFileName(qint64 dayTime)
{
    const QDate d = QDateTime::fromSecsSinceEpoch(dayTime, Qt::UTC).date();
    return QString::asprintf("VDR_%02d%02d/%04d%02d%02d.VDR", d.year() % 100, d.month(), d.year(), d.month(), d.day())
        .toLatin1();
}

QByteArray firstWord(const QByteArray &line)
{
    const QByteArray text = line.trimmed();
    int end = 0;
    // The cast is needed because isspace is undefined for negative values, which a plain char
    // above 127 can have.
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
        ++end;
    return text.left(end);
}

// Reads lines until `accept` takes one; false when `replyMs` (counted by
// `clock`) has passed or the port is gone.
template <typename Accept>
bool readLineUntil(cSerialPort *port, const QElapsedTimer &clock, int lineMs, int replyMs, Accept accept)
{
    // The clock is looked at between lines, so the wait can run past replyMs by the length of one
    // readline call.
    while (clock.elapsed() < replyMs && port->isOpen()) {
        QByteArray line;
        if (port->readline(line, lineMs) > 0 && accept(line))
            return true;
    }
    return false;
}
}

// Sends one shell line and waits, if asked, for its echo and then for the line that starts with
// the return word. Both waits share one clock, so replyMs covers them together. The caller is not
// told when a wait runs out.
void sendShellCommand(cSerialPort *port, const QByteArray &line, bool waitForEcho, bool waitForReturn, int lineMs,
                      int replyMs)
{
    if (!port)
        return;
    // Lines left from an earlier command could otherwise pass for this one's echo or return.
    port->flushInput();
    port->writeline(line);
    QElapsedTimer clock;
    clock.start();
    if (waitForEcho) {
        readLineUntil(port, clock, lineMs, replyMs, [&](const QByteArray &got) {
            return got.contains(line) && !got.contains(kReturnWord);
        });
    }
    if (waitForReturn)
        readLineUntil(port, clock, lineMs, replyMs, [](const QByteArray &got) { return firstWord(got) == kReturnWord; });
}

// Takes the range in seconds since the epoch and just stores it; the port is created later, in the
// thread that executes run().
cGetVdrThread::cGetVdrThread(QString portName, BaudRateType baudRate, long start, long end, QString outputFolder,
                             QObject *parent)
    : QThread(parent)
    , m_start(start)
    , m_end(end)
    , m_portName(std::move(portName))
    , m_baud(baudRate)
    , m_outputFolder(std::move(outputFolder))
{
}

cGetVdrThread::~cGetVdrThread()
{
    // run() always ends (every wait is bounded); never destroy it running.
    wait();
}

void cGetVdrThread::run()
{
    // Drops the port on each way out of run(), while still in the worker thread that created it.
    struct PortRelease {
        std::unique_ptr<cSerialPort> &port;
        ~PortRelease() { port.reset(); }
    } release{m_port};

    m_fault = Fault::None;
    m_records.clear();
    emit updateStatus(StatusListing, 0);
    if (!createFileList()) {
        // A false result without a fault means that the range is empty or holds no files, which is
        // no failure.
        emit updateStatus(m_fault == Fault::None ? StatusNoFiles : StatusFailed, 0);
        return;
    }

    emit updateStatus(StatusFetching, m_total);
    // The first and last entries span the whole list, so this fetches all the files found.
    retrieve(long(m_files.first().dayTime), long(m_files.last().dayTime), true);
    if (m_fault != Fault::None) {
        // A run that did not fetch its whole range destroys no earlier
        // result: the last output stays as it was, and the part of a day
        // file that came is not left behind.
        QFile::remove(m_outputFolder + QStringLiteral("/temp.vdr"));
        emit updateStatus(StatusFailed, 0);
        return;
    }

    emit updateStatus(StatusConverting, m_records.size());
    output(QFile::encodeName(m_outputFolder + QStringLiteral("/vdrrmc.log")).constData());
    emit updateStatus(m_fault == Fault::None ? StatusComplete : StatusFailed, 0);
}

void cGetVdrThread::report(ProgressThrottle &throttle, qint64 value, bool last)
{
    if (throttle.due(value, last))
        emit updateProgressBar(int(value));
}

// Steps through the range a day at a time and appends the days that have a file, so m_files is in
// ascending order, which retrieve() relies on. The port is closed afterwards, since retrieve()
// opens it anew.
bool cGetVdrThread::createFileList()
{
    m_total = 0;
    m_files.clear();
    // A zero start or a reversed range counts as empty: m_fault stays None and the port is not
    // touched.
    if (m_start == 0 || m_end < m_start) {
        emit noFilesFound();
        return false;
    }
    if (!m_port)
        m_port.reset(new cSerialPort(m_portName.toLatin1().constData(), m_baud));
    if (!m_port->isOpen()) {
        m_fault = Fault::PortNotOpened;
        return false;
    }

    // Both ends count: a difference of 172800 seconds is two day steps, thus three days to ask
    // for.
    ProgressThrottle throttle((m_end - m_start) / kSecondsPerDay + 1);
    int handled = 0;
    for (qint64 t = m_start; t <= m_end; t += kSecondsPerDay) {
        const QByteArray name = dayFileName(t);
        const QByteArray command = "fssize \"" + name + '"';
        // Leaves the shell, should a run before have left the unit in it.
        m_port->flushInput();
        m_port->writeline(kShellExit);
        int size = 0;
        bool answered = false;
        const bool counted = queryDaySize(command, size, answered);
        if (!m_port->isOpen()) {
            m_fault = Fault::PortLost;
            break;
        }
        // Stops at the first silent day; going on would spend all the tries again on each
        // remaining day.
        if (!answered) {
            m_fault = Fault::UnitSilent;
            break;
        }
        // A unit that answered without a usable size, or with 0, has no file to fetch for this
        // day, and the listing goes on.
        if (counted && size > 0) {
            m_files.append(VdrFileEntry{QString::fromLatin1(name), size, t});
            // The sizes come from the unit; a garbled answer must not
            // overflow the sum.
            m_total = int(qMin<qint64>(qint64(m_total) + size, INT_MAX));
        }
        report(throttle, ++handled, false);
    }
    m_port->close();
    if (m_fault != Fault::None)
        return false;
    report(throttle, handled, true);
    if (m_files.isEmpty()) {
        emit noFilesFound();
        return false;
    }
    return true;
}

// Up to ten tries for one day. `answered` tells whether any line came at
// all: a unit that stays silent through all of them has gone away.
bool cGetVdrThread::queryDaySize(const QByteArray &command, int &size, bool &answered)
{
    const QByteArray query = sizeQuery(command);
    for (int tries = 0; tries < kQueryTries && m_port->isOpen(); ++tries) {
        m_port->flushInput();
        m_port->writeline(query);
        QByteArray line;
        if (m_port->readline(line, m_timing.lineMs) > 0)
            answered = true;
        // After a timeout the line has too few fields to be accepted, so the loop simply asks
        // again.
        if (readSizeAnswer(line, command, size))
            return true;
    }
    return false;
}

// Sends the entry sequence on a line of its own, then prods with empty lines until one comes back
// starting with the '>' prompt. Returns false after ten prods or when the port is gone.
bool cGetVdrThread::enterShell()
{
    m_port->flushInput();
    m_port->writeline(kLineEnd);
    m_port->writeline(kShellEntry);
    for (int tries = 0; tries < kPromptTries && m_port->isOpen(); ++tries) {
        m_port->writeline(kLineEnd);
        QByteArray line;
        m_port->readline(line, m_timing.lineMs);
        if (line.startsWith('>'))
            return true;
    }
    return false;
}

// Fetches the listed files whose day lies from start to end, both included, and returns the sum of
// their listed sizes. It stops at the first file that fails and leaves the reason in m_fault; the
// sum then covers the files before it.
long cGetVdrThread::retrieve(long start, long end, bool reportProgress)
{
    if (!m_port)
        m_port.reset(new cSerialPort);
    if (!m_port->open(m_portName.toLatin1().constData(), m_baud)) {
        m_fault = Fault::PortNotOpened;
        return 0;
    }
    if (!enterShell()) {
        m_port->close();
        m_fault = Fault::NoPrompt;
        return 0;
    }
    emit updateStatus(StatusFetching, m_total);

    const QString tempPath = m_outputFolder + QStringLiteral("/temp.vdr");
    ProgressThrottle throttle(m_total);
    long fetched = 0;
    for (const VdrFileEntry &entry : qAsConst(m_files)) {
        if (entry.dayTime < start)
            continue;
        // Leaving the loop here is right because the entries ascend by day.
        if (entry.dayTime > end)
            break;
        bool fetchedFile = false;
        // Each attempt begins the file again from its first block, as fetchFile() truncates
        // temp.vdr.
        for (int attempt = 0; attempt < kFetchAttempts && !fetchedFile && m_port->isOpen(); ++attempt)
            fetchedFile = fetchFile(entry);
        if (!fetchedFile) {
            m_fault = m_port->isOpen() ? Fault::FileFailed : Fault::PortLost;
            break;
        }
        // Counts the listed size and not the bytes received, which include fill, so that progress
        // ends at m_total.
        fetched += entry.size;
        if (reportProgress)
            report(throttle, fetched, false);
        // Must come before the next fetch, which overwrites temp.vdr.
        keepRecords(tempPath, entry.size);
    }
    if (reportProgress && fetched > 0)
        report(throttle, fetched, true);
    // Catches a port lost after the last file's data had already come in.
    if (m_fault == Fault::None && !m_port->isOpen())
        m_fault = Fault::PortLost;

    // Also done after a failed file, so that the unit is not left in its shell.
    sendShellCommand(m_port.get(), kShellExit, true, true, m_timing.lineMs, m_timing.shellReplyMs);
    m_port->close();
    return fetched;
}

bool cGetVdrThread::fetchFile(const VdrFileEntry &entry)
{
    // Waits for the echo but not for the return text, which follows the transfer and is awaited by
    // waitForReturnText().
    sendShellCommand(m_port.get(), "fsget \"" + entry.name.toLatin1() + "\"\r\n", true, false, m_timing.lineMs,
                     m_timing.shellReplyMs);
    QElapsedTimer sinceRequest;
    sinceRequest.start();
    QFile temp(m_outputFolder + QStringLiteral("/temp.vdr"));
    if (!temp.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const qint64 received = receiveBlocks(temp, sinceRequest);
    // Closing writes out what is still buffered, so a full disk may show in error() only after
    // this.
    temp.close();
    // Whole blocks are stored, so the sender's fill counts towards the size.
    if (received < entry.size || temp.error() != QFileDevice::NoError)
        return false;
    // Lets the command finish before the next one is sent. The file counts as fetched even if the
    // text does not come.
    waitForReturnText();
    return true;
}

// Asks for the block again. The pause lets more of the spoilt block arrive so that the flush
// discards it, rather than its bytes being read as headers. With markPending set, stray bytes
// bring no further NAK until a block has been accepted or recognised as a repeat.
void cGetVdrThread::nak(bool &nakPending, bool markPending)
{
    QThread::msleep(10);
    m_port->flushInput();
    m_port->write(char(NAK));
    if (markPending)
        nakPending = true;
}

// The unit's XMODEM sender, answered block by block. Returns the bytes
// stored, or -1 when the attempt failed outright.
qint64 cGetVdrThread::receiveBlocks(QFile &file, const QElapsedTimer &sinceRequest)
{
    // Sent where plain XMODEM opens with a NAK; the 'C' asks the sender for blocks with a CRC.
    m_port->write(char(CRC_REQUEST));
    unsigned char expected = 1;
    qint64 received = 0;
    bool nakPending = false;
    bool headerSeen = false;
    bool finished = false;
    // Deadlines are points on the sinceRequest clock, not durations, so each extension adds the
    // elapsed time to a wait.
    qint64 deadline = m_timing.firstHeaderMs;
    while (sinceRequest.elapsed() < deadline && !finished) {
        const int byte = m_port->read(m_timing.headerByteMs);
        if (!m_port->isOpen())
            return -1;
        if (byte < 0)
            continue;
        switch (byte) {
        case SOH:
        case STX: {
            headerSeen = true;
            const int length = byte == SOH ? 128 : 1024;
            deadline = sinceRequest.elapsed() + m_timing.blockMs;
            const int number = m_port->read(m_timing.blockByteMs);
            const int complement = m_port->read(m_timing.blockByteMs);
            // The second byte must be the complement of the block number: 5 comes with 0xFA, and 5
            // ^ 0xFA is 0xFF. A byte that timed out is negative and fails here.
            const bool sound = number >= 0 && complement >= 0 && (number ^ complement) == 0xFF;
            if (sound && number == expected) {
                QByteArray data;
                data.reserve(length);
                while (data.size() < length && sinceRequest.elapsed() < deadline && m_port->isOpen()) {
                    const int b = m_port->read(m_timing.blockByteMs);
                    if (b >= 0)
                        data.append(char(b));
                }
                if (data.size() < length) {
                    nak(nakPending, false);
                } else {
                    // The CRC comes high byte first: 0x12 and 0x34 make 0x1234. A missing byte is
                    // taken as 0xFF, which leaves the comparison to reject the block.
                    int high = m_port->read(m_timing.blockByteMs);
                    int low = m_port->read(m_timing.blockByteMs);
                    high = high < 0 ? 0xFF : high;
                    low = low < 0 ? 0xFF : low;
                    const unsigned short crc = cXmodem1K::calculateCrc(
                        reinterpret_cast<const unsigned char *>(data.constData()), length, 0);
                    if (crc == ((high << 8) | low)) {
                        QThread::msleep(3);
                        // Stored before it is acknowledged: a block the file
                        // would not take is not confirmed to the unit.
                        if (file.write(data) != data.size())
                            return -1;
                        m_port->write(char(ACK));
                        received += length;
                        // Being an unsigned char, the number wraps from 255 to 0, as the sender's
                        // does; the cast in the repeat test below turns 0 - 1 back into 255.
                        ++expected;
                        nakPending = false;
                    } else {
                        nak(nakPending, true);
                    }
                }
                deadline = sinceRequest.elapsed() + m_timing.nextHeaderMs;
            } else if (sound && number == static_cast<unsigned char>(expected - 1)) {
                // Our ACK was lost: the unit sends the block again.
                QByteArray rest(length + 2, '\0');
                // The two extra bytes are the CRC. The repeated data is read just to clear the
                // line and is neither stored nor counted.
                m_port->read(rest.data(), rest.size(), m_timing.repeatedBlockMs);
                m_port->write(char(ACK));
                nakPending = false;
            } else {
                nak(nakPending, true);
            }
            break;
        }
        // Either byte ends the loop. Whether the file is complete is decided by fetchFile(), which
        // compares the count returned with the listed size.
        case EOT:
        case CAN:
            m_port->write(char(ACK));
            finished = true;
            break;
        default:
            // Before any block, anything else means the unit is not sending
            // a file (an error text instead); after one, it is line noise.
            if (!headerSeen)
                return -1;
            // A burst of noise thus brings one NAK and not one for each byte.
            if (!nakPending)
                nak(nakPending, true);
            break;
        }
    }
    // Also reached when the deadline passes, with the count of what was stored until then.
    return received;
}

void cGetVdrThread::waitForReturnText()
{
    // sizeof counts the terminating zero, which is not part of the text to match.
    const int length = int(sizeof kReturnText) - 1;
    QElapsedTimer clock;
    clock.start();
    int matched = 0;
    while (matched < length && clock.elapsed() < m_timing.returnTextMs && m_port->isOpen()) {
        const int byte = m_port->read(m_timing.returnTextMs);
        // A timeout or a zero byte leaves the match so far as it is.
        if (byte <= 0)
            continue;
        matched = byte == kReturnText[matched] ? matched + 1 : 0;
    }
}

// Appends the valid records of one fetched file to m_records. The listed size sets how many are
// read, so the fill of the last block is not taken for records, and the division drops an
// incomplete record at the end.
void cGetVdrThread::keepRecords(const QString &path, int size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Starts again at 0 for each file; within a file, a record is judged against the time of the
    // last one accepted.
    quint32 lastValidTime = 0;
    char bytes[VdrRecord::kSize];
    for (int i = 0; i < size / VdrRecord::kSize; ++i) {
        if (file.read(bytes, VdrRecord::kSize) != VdrRecord::kSize)
            break;
        const VdrRecord record = VdrRecord::fromBytes(bytes);
        if (record.isValid(lastValidTime)) {
            m_records.append(record);
            lastValidTime = record.time;
        }
    }
}

int cGetVdrThread::output(const char *path)
{
    // Written beside the old log and put in its place only when complete, so
    // a failed write (a full disk) leaves the earlier result as it was.
    QSaveFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        m_fault = Fault::OutputFailed;
        return 0;
    }
    ProgressThrottle throttle(m_records.size());
    int written = 0;
    for (const VdrRecord &record : qAsConst(m_records)) {
        const QByteArray line = record.rmcSentence();
        // Leaving here keeps the count below the number of records, which is what marks the log as
        // incomplete after the loop.
        if (file.write(line) != line.size())
            break;
        report(throttle, ++written, false);
    }
    // A short count skips the commit altogether. With no records at all, 0 < 0 is false, so an
    // empty log is committed and replaces the old one.
    if (written < m_records.size() || !file.commit()) {
        file.cancelWriting();
        m_fault = Fault::OutputFailed;
    }
    if (written > 0)
        report(throttle, written, true);
    return written;
}
