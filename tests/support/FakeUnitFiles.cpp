/*
 * Plays the unit's end of file transfers: a valid request sentence is counted, answered with the
 * file's size and handed to a worker thread that speaks XMODEM straight on the master descriptor.
 * onLine switches the unit's own reading off before it starts the thread, because both would take
 * bytes from the same line. run works on copies and touches neither the file map nor the counters;
 * it queues finish to the object's thread, which joins the worker, stores a received file and
 * switches reading on again. The two atomics carry the busy state and the request to stop across
 * the threads.
 */
#include "FakeUnitFiles.h"

#include "FakeUnit.h"
#include "FakeUnitNmea.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QRegularExpression>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {

const char SOH = 0x01;
const char STX = 0x02;
const char EOT = 0x04;
const char ACK = 0x06;
const char NAK = 0x15;
const char CAN = 0x18;
const char CRC_REQUEST = 'C';
const char FILL = 0x1A;

const int kBlock = 1024;
const int kStartWaitMs = 15000;  // for the program's port to open and its first byte
const int kAnswerWaitMs = 5000;
const int kByteWaitMs = 1000;
const int kMaxRepeats = 10;
// Silence of this length counts as the end of what a cancelled sender was still writing.
const int kDrainQuietMs = 300;

// CRC-16 of XMODEM (polynomial 0x1021, start 0), written here apart from the
// program's transfer engine.
quint16 crc16(const QByteArray &data)
{
    quint16 crc = 0;
    for (char c : data) {
        // The inner cast keeps a byte of 0x80 or more from being sign-extended into the upper half
        // of the CRC.
        crc ^= quint16(quint8(c)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

// One byte from the line, or -1 when none came in time or `stop` was set.
int readByte(int fd, int timeoutMs, const std::atomic<bool> &stop)
{
    // The limit covers the whole call, so interrupted or empty reads do not extend it.
    QElapsedTimer timer;
    timer.start();
    while (!stop) {
        const int left = timeoutMs - int(timer.elapsed());
        if (left <= 0)
            return -1;
        pollfd p{fd, POLLIN, 0};
        // Waiting in slices of at most 50 ms lets a set `stop` end even a 15 s wait quickly.
        const int ready = ::poll(&p, 1, qMin(left, 50));
        if (ready <= 0)
            continue;
        // Unsigned, so that a received 0xFF comes back as 255 and not as the -1 of a timeout.
        unsigned char byte = 0;
        const ssize_t n = ::read(fd, &byte, 1);
        if (n == 1)
            return byte;
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        return -1;
    }
    return -1;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    int done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += int(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // No room on the line at the moment: wait briefly for some, then go on from `done`.
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 50);
        } else {
            return false;
        }
    }
    return true;
}

// Builds one 1029-byte block: STX, number, its complement, 1024 data bytes, CRC with the high byte
// first. `data` may hold at most kBlock bytes; the CRC covers the fill too. The number wraps, so
// block 256 goes out as 0 with complement 255.
QByteArray blockOf(int number, QByteArray data)
{
    data.append(QByteArray(kBlock - data.size(), FILL));
    QByteArray out;
    out += STX;
    out += char(number & 0xFF);
    out += char(~number & 0xFF);
    out += data;
    const quint16 crc = crc16(data);
    out += char(crc >> 8);
    out += char(crc & 0xFF);
    return out;
}

} // namespace

FakeUnitFiles::FakeUnitFiles(FakeUnit &unit, QObject *parent)
    : QObject(parent), m_unit(unit)
{
    // The unit answers the reset from this profile row; onLine only counts it.
    m_unit.profile().lines.append({FakeUnitProfile::Match::Exact, QStringLiteral("$PDXV,UPD,5,"),
                                   {QStringLiteral("$PDXV,UPD,5")}, QString(), QString()});
    connect(&m_unit, &FakeUnit::lineReceived, this, &FakeUnitFiles::onLine);
}

FakeUnitFiles::~FakeUnitFiles()
{
    // Must be set before the join, or the destructor would sit through the worker's remaining
    // waits.
    m_stop = true;
    if (m_thread && m_thread->joinable())
        m_thread->join();
}

void FakeUnitFiles::setFault(Fault fault, int times)
{
    m_fault = fault;
    m_faultTimes = times;
}

FakeUnitFiles::Fault FakeUnitFiles::takeFault()
{
    // A negative count is never lowered and so holds for good. With setFault(fault, 2) two calls
    // return the fault and the third returns None.
    if (m_fault == Fault::None || m_faultTimes == 0)
        return Fault::None;
    if (m_faultTimes > 0)
        --m_faultTimes;
    return m_fault;
}

void FakeUnitFiles::onLine(const QByteArray &line)
{
    QByteArray bytes;
    bool checksumOk = false;
    if (!FakeUnitNmea::split(line, &bytes, &checksumOk) || !checksumOk)
        return;
    const QString text = QString::fromLatin1(bytes);
    if (text == QLatin1String("$PDXV,UPD,5,")) {
        ++m_resets;
        return;
    }
    const QRegularExpressionMatch fetch = QRegularExpression(QStringLiteral("^\\$PDXV,FTR,(.+)$")).match(text);
    const QRegularExpressionMatch send = QRegularExpression(QStringLiteral("^\\$PDXV,FTS,(\\d+),(.+)$")).match(text);
    if (!fetch.hasMatch() && !send.hasMatch())
        return;
    // Seen from the unit: a fetch by the program (FTR) means that the unit sends.
    const bool sending = fetch.hasMatch();
    sending ? ++m_fetches : ++m_sends;
    // Taken before the busy check, so a request that is turned down also uses up one of the
    // fault's times and is counted above.
    const Fault fault = takeFault();
    if (fault == Fault::NoAnswer || m_busy)
        return;
    const QString path = sending ? fetch.captured(1) : send.captured(2);
    // An unknown path gives empty content, which is announced as size 0 and starts no transfer.
    const QByteArray content = m_files.value(path);
    const int size = sending ? content.size() : send.captured(1).toInt();
    m_unit.sendSentence("$PDXV,FTA," + QByteArray::number(size));
    if (size <= 0)
        return;

    // The line is the transfer's until it ends.
    m_unit.setReading(false);
    m_busy = true;
    // A std::thread that is still joinable must not be destroyed, as reset() below would do; that
    // would terminate the process.
    if (m_thread && m_thread->joinable())
        m_thread->join();
    // Path and content are captured by value, so a later setFile does not change a transfer under
    // way.
    m_thread.reset(new std::thread([=]() { run(sending, path, content, size, fault); }));
}

void FakeUnitFiles::run(bool sending, const QString &path, const QByteArray &content, int size, Fault fault)
{
    const int fd = m_unit.masterFd();
    QByteArray received;
    bool complete = false;

    if (sending) {
        // The program receives: wait for its request, send the blocks, end with EOT.
        int c;
        do {
            c = readByte(fd, kStartWaitMs, m_stop);
        } while (c >= 0 && c != CRC_REQUEST && c != NAK);
        if (c >= 0) {
            int number = 1;
            bool failed = false;
            // With 1500 bytes, block 1 carries 1024 and block 2 the other 476 plus 548 fill bytes;
            // the announced size tells the true length.
            for (int offset = 0; offset < content.size() && !failed; offset += kBlock, ++number) {
                const QByteArray block = blockOf(number, content.mid(offset, kBlock));
                int repeats = 0;
                for (;;) {
                    writeAll(fd, block);
                    const int answer = readByte(fd, kAnswerWaitMs, m_stop);
                    if (answer == ACK)
                        break;
                    // A block goes out at most ten times: the tenth NAK fails the transfer, as
                    // does a timeout or any other answer at once.
                    if (answer == NAK && ++repeats < kMaxRepeats)
                        continue;
                    failed = true;
                    break;
                }
            }
            if (!failed) {
                writeAll(fd, QByteArray(1, EOT));
                complete = readByte(fd, kAnswerWaitMs, m_stop) == ACK;
            }
        }
    } else {
        // The program sends: ask with 'C' until the first block comes, then
        // take the blocks in turn until EOT.
        int header = -1;
        // 15000 / 1000 gives up to 15 requests, one a second.
        for (int tries = 0; tries < kStartWaitMs / kByteWaitMs && header < 0 && !m_stop; ++tries) {
            writeAll(fd, QByteArray(1, CRC_REQUEST));
            header = readByte(fd, kByteWaitMs, m_stop);
        }
        int expected = 1;
        while (header >= 0) {
            if (header == EOT) {
                writeAll(fd, QByteArray(1, ACK));
                complete = true;
                break;
            }
            if (header == CAN)
                break;
            if (header != STX && header != SOH) {
                header = readByte(fd, kByteWaitMs, m_stop);
                continue;
            }
            const int length = header == STX ? kBlock : 128;
            QByteArray rest;
            // Number, complement, data and two CRC bytes: 1028 bytes after STX, 132 after SOH. A
            // timeout leaves `rest` short, which the size check below turns into a NAK.
            for (int i = 0; i < length + 4; ++i) {
                const int b = readByte(fd, kByteWaitMs, m_stop);
                if (b < 0)
                    break;
                rest += char(b);
            }
            if (fault == Fault::CancelReceive) {
                writeAll(fd, QByteArray(2, CAN));
                // What the sender still writes on its way out is no line
                // for the unit.
                while (readByte(fd, kDrainQuietMs, m_stop) >= 0) {
                }
                break;
            }
            // The size test has to come first, since at() needs valid indexes. The outer cast is
            // needed because ~ works on int.
            bool sound = rest.size() == length + 4 && quint8(rest.at(0)) == quint8(~quint8(rest.at(1)));
            const QByteArray data = rest.mid(2, length);
            if (sound) {
                const quint16 crc = quint16((quint8(rest.at(length + 2)) << 8) | quint8(rest.at(length + 3)));
                sound = crc == crc16(data);
            }
            if (!sound) {
                writeAll(fd, QByteArray(1, NAK));
            } else {
                // A block repeated because its ACK was lost is acknowledged again but not appended
                // twice. The mask follows the wrap: block 256 arrives as 0.
                if (quint8(rest.at(0)) == quint8(expected & 0xFF)) {
                    received += data;
                    ++expected;
                }
                writeAll(fd, QByteArray(1, ACK));
            }
            header = readByte(fd, kAnswerWaitMs, m_stop);
        }
        // Cuts the fill of the last block: 1500 announced bytes arrive as 2048.
        received.truncate(size);
    }

    // Queued, so that finish runs on the object's thread; called directly, it would make the
    // worker join itself.
    QMetaObject::invokeMethod(this, [=]() { finish(sending, path, received, complete); }, Qt::QueuedConnection);
}

void FakeUnitFiles::finish(bool sending, const QString &path, const QByteArray &received, bool complete)
{
    if (m_thread && m_thread->joinable())
        m_thread->join();
    // A broken transfer leaves the content stored under this path as it was.
    if (!sending && complete)
        m_files.insert(path, received);
    if (complete)
        ++m_completed;
    // The unit is ready again before the signal goes out, so a slot may start the next transfer.
    m_busy = false;
    m_unit.setReading(true);
    emit transferDone(complete);
}
