#include "cXmodem1K.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {
enum : unsigned char {
    SOH = 0x01,
    STX = 0x02,
    EOT = 0x04,
    ACK = 0x06,
    NAK = 0x15,
    CAN = 0x18,
    CRC_REQUEST = 'C',
};

const int kReceiveBufferSize = 1028; // number, complement, up to 1024 data bytes, CRC
const int kSendBlockSize = 1024;
const int kSendTries = 10;
const int kCancelBytes = 5;

// 64-bit, so that files above 21 MB do not overflow the product.
int percentOf(long long done, long long total)
{
    return total > 0 ? int(done * 100 / total) : 100;
}
}

cXmodem1K::cXmodem1K(ReadFunction read, WriteFunction write)
    : m_read(read)
    , m_write(write)
{
}

cXmodem1K::~cXmodem1K() = default;

unsigned short cXmodem1K::calculateCrc(unsigned char const *data, int length, unsigned short crc)
{
    for (int i = 0; i < length; ++i) {
        crc = static_cast<unsigned short>(crc ^ (data[i] << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<unsigned short>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

void cXmodem1K::write_byte(unsigned char byte)
{
    m_write(&byte, 1, m_timing.controlByteMs);
}

int cXmodem1K::read_byte()
{
    unsigned char byte = 0;
    return m_read(&byte, 1, m_timing.controlByteMs) == 1 ? int(byte) : -1;
}

void cXmodem1K::setTimeout(unsigned int ms)
{
    m_deadline = Clock::now() + std::chrono::milliseconds(ms);
}

bool cXmodem1K::checkTimeout()
{
    return Clock::now() >= m_deadline;
}

void cXmodem1K::writeCancel()
{
    for (int i = 0; i < kCancelBytes; ++i)
        write_byte(CAN);
}

void cXmodem1K::cancel()
{
    m_inTransfer = false;
    writeCancel();
}

void cXmodem1K::releaseBuffer()
{
    m_buffer.clear();
    m_buffer.shrink_to_fit();
}

// A block that came short or spoilt may not be over: a line that stalls in
// the middle of a block delivers the rest of it later, and a NAK sent at once
// would have that rest read as headers, where any EOT among its data ends
// the file. So everything the line brings is thrown away until it has been
// silent for a while, and only then is the block asked for again. The wait
// is not taken from the deadline. False when the line never fell silent; the
// deadline has passed then.
bool cXmodem1K::refuseBrokenBlock()
{
    const Clock::time_point start = Clock::now();
    Clock::time_point quietSince = start;
    while (Clock::now() - quietSince < std::chrono::milliseconds(m_timing.brokenBlockSilenceMs)) {
        if (Clock::now() - start >= std::chrono::milliseconds(m_timing.nextBlockMs)) {
            setTimeout(0);
            return false;
        }
        if (m_read(m_buffer.data(), kReceiveBufferSize, m_timing.controlByteMs) > 0)
            quietSince = Clock::now();
    }
    m_deadline += Clock::now() - start;
    write_byte(NAK);
    return true;
}

// Reads single bytes until a block header. False when the call is over
// instead (end of file or deadline), with its result in `result`. After a
// first block, silence is answered with NAK, as XMODEM receivers do, so a
// sender whose block was lost on the line sends it again. `outOfStep`: a
// broken block was refused in this call, so bytes other than a header may
// be the rest of it.
bool cXmodem1K::headerWait(int &blockLength, bool &headerError, bool &outOfStep, int &result)
{
    Clock::time_point quietSince = Clock::now();
    for (;;) {
        if (checkTimeout()) {
            m_inTransfer = false;
            result = headerError ? -1 : 0;
            return false;
        }
        const int byte = read_byte();
        switch (byte) {
        case -1:
        case 0:
            if (!m_firstBlock && Clock::now() - quietSince >= std::chrono::milliseconds(m_timing.silenceNakMs)) {
                write_byte(NAK);
                quietSince = Clock::now();
            }
            break;
        case SOH:
            blockLength = 128;
            return true;
        case STX:
            blockLength = 1024;
            return true;
        case EOT:
            // A sender's EOT stands alone; one with bytes right behind it
            // belongs to the rest of a broken block.
            if (outOfStep && read_byte() != -1) {
                headerError = true;
                refuseBrokenBlock();
                quietSince = Clock::now();
                break;
            }
            write_byte(ACK);
            m_inTransfer = false;
            result = headerError ? -1 : 0;
            return false;
        default:
            // A stray byte, or CAN from the sender: the sender's own deadline
            // or ours ends the transfer.
            headerError = true;
            if (outOfStep)
                refuseBrokenBlock();
            quietSince = Clock::now();
            break;
        }
    }
}

int cXmodem1K::getPacket()
{
    if (m_buffer.size() < size_t(kReceiveBufferSize))
        return -1;
    if (!m_inTransfer) {
        setTimeout(m_timing.firstBlockMs);
        m_inTransfer = true;
        m_blockNumber = 1;
        m_ackPending = false;
        m_firstBlock = true;
        write_byte(CRC_REQUEST);
    } else {
        if (m_ackPending) {
            write_byte(ACK);
            m_ackPending = false;
        }
        setTimeout(m_timing.nextBlockMs);
    }

    unsigned char *const block = m_buffer.data();
    bool headerError = false;
    int result = 0;
    int blockLength = 0;
    bool outOfStep = false;
    while (headerWait(blockLength, headerError, outOfStep, result)) {
        const unsigned long wanted = static_cast<unsigned long>(blockLength + 4);
        if (m_read(block, wanted, m_timing.blockBodyMs) < wanted) {
            outOfStep = true;
            if (refuseBrokenBlock())
                setTimeout(m_timing.nextBlockMs);
            continue;
        }
        const unsigned char *data = block + 2;
        const unsigned short crc = calculateCrc(data, blockLength, 0);
        if (data[blockLength] != (crc >> 8) || data[blockLength + 1] != (crc & 0xFF)) {
            outOfStep = true;
            refuseBrokenBlock();
            continue;
        }
        const unsigned char number = block[0];
        if ((number ^ block[1]) != 0xFF) {
            cancel();
            return -1;
        }
        // Only block 1 starts a file: a first block with another number means
        // this attempt began in the middle of the sender's file, and taking it
        // would write the file's tail at its start.
        if (m_firstBlock) {
            if (number != 1) {
                cancel();
                return -1;
            }
            m_firstBlock = false;
        }
        if (number == static_cast<unsigned char>(m_blockNumber - 1)) {
            // Our ACK was lost and the sender repeats the block.
            write_byte(ACK);
            continue;
        }
        if (number != m_blockNumber) {
            cancel();
            return -1;
        }
        ++m_blockNumber;
        m_ackPending = true;
        return blockLength;
    }
    return result;
}

int cXmodem1K::receiveFile(char const *path, int size, ProgressFunction progress)
{
    if (m_inTransfer)
        return 0;
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;

    m_buffer.assign(size_t(kReceiveBufferSize), 0);
    const long long announced = std::max(size, 0);
    long long remaining = announced;
    bool failed = false;
    bool anyBlock = false;
    int length = 0;
    do {
        length = getPacket();
        if (length < 0) {
            failed = true;
        } else if (length > 0) {
            anyBlock = true;
            const long long count = std::min<long long>(length, remaining);
            if (count == 0) {
                // A block beyond the announced size: the file is complete and
                // the sender's fill is never written.
                cancel();
                length = 0;
            } else if (file.write(reinterpret_cast<const char *>(m_buffer.data() + 2), count) != count) {
                cancel();
                failed = true;
            } else {
                remaining -= count;
            }
        }
        if (progress)
            progress(percentOf(announced - remaining, announced));
    } while (length > 0 && !failed);

    releaseBuffer();
    file.close();
    // A file that ended before its announced size looks like a short success
    // otherwise; it is a failure, and the part that came is not kept.
    if (!failed && remaining > 0 && anyBlock)
        failed = true;
    if (failed || !anyBlock) {
        file.remove();
        return failed ? -1 : 0;
    }
    return int(announced - remaining);
}

bool cXmodem1K::sendPacket()
{
    if (m_buffer.size() < size_t(kSendBlockSize))
        return false;
    if (!m_inTransfer) {
        setTimeout(m_timing.startMs);
        while (read_byte() != CRC_REQUEST) {
            if (checkTimeout()) {
                m_blockNumber = 1;
                return false;
            }
        }
        m_inTransfer = true;
        m_blockNumber = 1;
    }

    const unsigned short crc = calculateCrc(m_buffer.data(), kSendBlockSize, 0);
    int answer = -1;
    for (int tries = 0; tries < kSendTries; ++tries) {
        write_byte(STX);
        write_byte(m_blockNumber);
        write_byte(static_cast<unsigned char>(~m_blockNumber));
        if (m_write(m_buffer.data(), kSendBlockSize, m_timing.blockWriteMs) < static_cast<unsigned long>(kSendBlockSize))
            break;
        write_byte(static_cast<unsigned char>(crc >> 8));
        write_byte(static_cast<unsigned char>(crc & 0xFF));
        setTimeout(m_timing.answerMs);
        answer = -1;
        while (!checkTimeout()) {
            const int byte = read_byte();
            if (byte == ACK || byte == NAK || byte == CAN) {
                answer = byte;
                break;
            }
        }
        if (answer == ACK || answer == CAN)
            break;
    }
    if (answer == ACK) {
        ++m_blockNumber;
        return true;
    }
    cancel();
    return false;
}

int cXmodem1K::sendFile(char const *path, ProgressFunction progress)
{
    if (m_inTransfer)
        return 0;
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const long long fileSize = file.size();

    m_buffer.assign(size_t(kSendBlockSize), 0);
    long long sent = 0;
    bool firstPass = true;
    while (firstPass || m_inTransfer) {
        firstPass = false;
        const qint64 count = file.read(reinterpret_cast<char *>(m_buffer.data()), kSendBlockSize);
        if (count > 0) {
            std::memset(m_buffer.data() + count, 0, size_t(kSendBlockSize - count));
            if (sendPacket())
                sent += count;
            else
                cancel();
        } else if (count == 0) {
            // The ACK to EOT is not awaited; a receiver that refuses the
            // first EOT gets a second one.
            write_byte(EOT);
            if (read_byte() == NAK)
                write_byte(EOT);
            m_inTransfer = false;
        } else {
            cancel();
        }
        if (progress)
            progress(percentOf(sent, fileSize));
    }

    releaseBuffer();
    file.close();
    return int(sent);
}
