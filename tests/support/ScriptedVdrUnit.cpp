/*
 * Plays a unit that serves files over a pseudo-terminal, driven by socket notifiers in the event
 * loop. Received bytes go one by one through a state machine: in line mode they build up sentences
 * or shell commands, and a fetch command switches to an XMODEM-1K sender that waits for the
 * receiver before each step and returns to line mode at the end. Replies pass through one output
 * queue, which keeps their order when the terminal is full. The chosen fault bends single steps of
 * this path, so that a test can watch the program recover or give up.
 */
#include "ScriptedVdrUnit.h"

#include "PtyPair.h"
#include "cXmodem1K.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The start byte of a block is STX, which in XMODEM-1K announces 1024 data bytes.
const char SOH_STX = 0x02;
const char EOT = 0x04;
const char ACK = 0x06;
const char NAK = 0x15;
const char CAN = 0x18;
const int kBlock = 1024;

unsigned char xorOf(const QByteArray &text)
{
    unsigned char sum = 0;
    for (char c : text)
        sum ^= static_cast<unsigned char>(c);
    return sum;
}

QByteArray hex2(unsigned char value)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(2, '0');
}

QByteArray unescape(QByteArray text)
{
    // The search goes on behind the decoded character, so a decoded '^' does not start another
    // escape: "^5E41" becomes "^41" and stays so. Text that is no hex number is left as it is.
    for (int i = text.indexOf('^'); i >= 0 && i + 2 < text.size(); i = text.indexOf('^', i + 1)) {
        bool ok = false;
        const int value = text.mid(i + 1, 2).toInt(&ok, 16);
        if (ok)
            text.replace(i, 3, QByteArray(1, char(value)));
    }
    return text;
}
}

ScriptedVdrUnit::ScriptedVdrUnit(PtyPair &pty, QObject *parent)
    : QObject(parent)
    , m_pty(pty)
{
    // The pair must be open by now, since the notifiers keep the descriptor they are given here.
    m_readNotifier = new QSocketNotifier(pty.masterFd(), QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &ScriptedVdrUnit::onReadable);
    m_writeNotifier = new QSocketNotifier(pty.masterFd(), QSocketNotifier::Write, this);
    // Enabled only while output is left over; a terminal with room would otherwise fire it all the
    // time.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &ScriptedVdrUnit::onWritable);
}

ScriptedVdrUnit::~ScriptedVdrUnit()
{
    if (m_keeper >= 0)
        ::close(m_keeper);
}

// The line goes dead as when a cable is pulled. The unit keeps the slave open
// until it is destroyed (after the program has closed its port), so that the
// terminal's number is not handed to a test running beside this one while the
// program's lock file for it still stands.
void ScriptedVdrUnit::hangUp()
{
    // Opened before the pair closes its master, because the slave path cannot be opened
    // afterwards. The notifiers are switched off first too, so that they do not watch a closed
    // descriptor.
    m_keeper = ::open(m_pty.slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    m_pty.hangUp();
}

void ScriptedVdrUnit::setFault(Fault fault, const QString &file)
{
    m_fault = fault;
    m_faultFile = file;
}

void ScriptedVdrUnit::onReadable()
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_pty.masterFd(), buf, sizeof buf);
        if (n <= 0)
            break;
        // The bytes are still read and dropped; left in the terminal, they would fire the notifier
        // again and again.
        if (m_fault == Silent)
            continue;
        // A single byte can lead to hangUp(), so the pair is checked before each one and again
        // before the next read.
        for (ssize_t i = 0; i < n && m_pty.isOpen(); ++i)
            handleByte(buf[i]);
        if (!m_pty.isOpen())
            return;
    }
}

void ScriptedVdrUnit::send(const QByteArray &bytes)
{
    m_out += bytes;
    onWritable();
}

void ScriptedVdrUnit::onWritable()
{
    while (!m_out.isEmpty() && m_pty.isOpen()) {
        const ssize_t n = ::write(m_pty.masterFd(), m_out.constData(), size_t(m_out.size()));
        if (n > 0) {
            m_out.remove(0, int(n));
        } else {
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
    }
    m_writeNotifier->setEnabled(!m_out.isEmpty() && m_pty.isOpen());
}

void ScriptedVdrUnit::handleByte(char byte)
{
    switch (m_mode) {
    case Lines:
        // The shell keeps printable text only (a late ACK of the receiver lands here).
        if (static_cast<unsigned char>(byte) < 0x20 && byte != '\r' && byte != '\n')
            break;
        m_line += byte;
        if (byte == '\n') {
            // The line keeps its CR LF, which the shell's echo needs. The buffer is emptied first,
            // so the next command starts clean even if this one begins a transfer.
            const QByteArray line = m_line;
            m_line.clear();
            handleLine(line);
        }
        break;
    case AwaitingC:
        // A sender waiting for its receiver ignores everything else.
        if (byte == 'C') {
            if (m_fault == HangUpInFile && m_sending == m_faultFile) {
                hangUp();
            } else if (m_fault == CancelFile && m_sending == m_faultFile) {
                send(QByteArray(2, CAN));
                endFile(-1);
            } else {
                m_block = 0;
                sendBlock(false);
            }
        }
        break;
    case AwaitingAnswer:
        if (byte == ACK) {
            // The second block goes out again although it was acknowledged, as if the ACK had been
            // lost, and the receiver has to discard the duplicate. The index stays, so the next
            // ACK moves on as usual.
            if (m_fault == RepeatBlockOnce && m_block == 1 && !m_repeated) {
                m_repeated = true;
                sendBlock(true);
                break;
            }
            ++m_block;
            // Tested only after an ACK, so even an empty file sends one block of padding. A file
            // of 2048 bytes ends after two blocks, one of 2049 needs a third.
            if (m_block * kBlock >= m_files.value(m_sending).size()) {
                send(QByteArray(1, EOT));
                m_mode = AwaitingEotAck;
            } else {
                sendBlock(false);
            }
        } else if (byte == NAK) {
            sendBlock(true);
        } else if (byte == CAN) {
            endFile(-1);
        }
        break;
    case AwaitingEotAck:
        if (byte == ACK)
            endFile(0);
        else if (byte == NAK)
            send(QByteArray(1, EOT));
        break;
    }
}

void ScriptedVdrUnit::handleLine(const QByteArray &line)
{
    const QByteArray text = line.trimmed();
    if (!m_inShell) {
        if (text == "+++" && m_fault != NoPrompt) {
            m_inShell = true;
            send(">\r\n");
        } else if (text.startsWith('$')) {
            handleSentence(text);
        }
        return;
    }
    if (text.isEmpty()) {
        send(">\r\n");
    } else if (text == "exit") {
        send(line + "Return: 0\r\n");
        m_inShell = false;
    } else if (text.startsWith("fsget \"") && text.endsWith('"')) {
        send(line);
        // Cuts out the name between the quotes: 7 characters precede it and one follows, so a
        // 13-character command holds a name of 5.
        startFile(QString::fromLatin1(text.mid(7, text.size() - 8)));
    } else {
        send(line + "Return: -1\r\n");
    }
}

void ScriptedVdrUnit::handleSentence(const QByteArray &text)
{
    const int star = text.lastIndexOf('*');
    // Exactly two upper-case hex digits must follow the '*', and they must match the XOR of the
    // text between '$' and '*'. Other sentences are counted but get no answer.
    if (star < 0 || text.size() != star + 3 || hex2(xorOf(text.mid(1, star - 1))) != text.mid(star + 1)) {
        ++m_badSentences;
        return;
    }
    m_sentences << text;
    const QList<QByteArray> fields = text.mid(1, star - 1).split(',');
    // Valid sentences of another form are already recorded above, but stay unanswered.
    if (fields.size() != 7 || fields[0] != "PDXV" || fields[1] != "0")
        return;
    const QByteArray command = unescape(fields[5]);
    QByteArray size("0");
    if (command.startsWith("fssize \"") && command.endsWith('"')) {
        const QString name = QString::fromLatin1(command.mid(8, command.size() - 9));
        m_queries << name;
        // An announced size wins over the real one, so a test can promise a length that the
        // transfer does not deliver. An unknown file has size 0.
        size = m_announced.value(name, QByteArray::number(m_files.value(name).size()));
    }
    // The command goes back still escaped, as it came, because a decoded comma or '*' would break
    // up the sentence.
    const QByteArray body = "PDXV,255," + fields[5] + ',' + fields[6] + ',' + size;
    send('$' + body + '*' + hex2(xorOf(body)) + "\r\n");
}

void ScriptedVdrUnit::startFile(const QString &name)
{
    // Recorded before the lookup, so failed fetches count as well. For a known file nothing is
    // sent until the receiver asks with 'C'.
    m_fetches << name;
    if (!m_files.contains(name)) {
        send("Return: -2\r\n");
        return;
    }
    m_sending = name;
    m_mode = AwaitingC;
}

QByteArray ScriptedVdrUnit::block(int index, bool corrupt) const
{
    QByteArray data = m_files.value(m_sending).mid(index * kBlock, kBlock);
    // The last block is filled up with 0x1A: of a 1500-byte file the second block holds 476 bytes
    // and 548 of padding. The receiver needs the size from elsewhere to cut them off.
    data.append(QByteArray(kBlock - data.size(), '\x1a'));
    // Numbers start at 1 and wrap within one byte, so index 255 is sent as 0.
    const unsigned char number = static_cast<unsigned char>(index + 1);
    unsigned short crc = cXmodem1K::calculateCrc(reinterpret_cast<const unsigned char *>(data.constData()), kBlock, 0);
    if (corrupt)
        crc ^= 1;
    QByteArray out;
    out += SOH_STX;
    out += char(number);
    out += char(~number);
    out += data;
    out += char(crc >> 8);
    out += char(crc & 0xFF);
    return out;
}

void ScriptedVdrUnit::sendBlock(bool again)
{
    if (again)
        ++m_resent;
    // Damages the second block on its first sending only; the repeat after the receiver's NAK is
    // intact. A file of one block never meets this fault.
    const bool corrupt = m_fault == CorruptBlockOnce && m_block == 1 && !m_corrupted;
    if (corrupt)
        m_corrupted = true;
    send(block(m_block, corrupt));
    m_mode = AwaitingAnswer;
}

void ScriptedVdrUnit::endFile(int code)
{
    // Line mode is restored before the result is sent, and the shell stays open for the next
    // command.
    m_mode = Lines;
    m_sending.clear();
    send("\r\nReturn: " + QByteArray::number(code) + "\r\n");
}
