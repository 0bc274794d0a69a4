#pragma once

#include <chrono>
#include <vector>

// One file between the computer and a unit by XMODEM-1K with CRC-16, over a
// byte channel the caller supplies as two plain functions. Each transfer runs
// to its end inside one call and blocks the caller. Blocks sent are always
// 1024 bytes (STX), the last padded with 0x00; 128-byte blocks are received
// as well.
class cXmodem1K
{
public:
    // Stores up to `count` bytes; returns how many, when the count is complete
    // or `timeoutMs` has passed. 0 means nothing came.
    typedef unsigned long (*ReadFunction)(unsigned char *buffer, unsigned long count, unsigned int timeoutMs);
    // Writes the bytes; returns how many were written.
    typedef unsigned long (*WriteFunction)(unsigned char const *buffer, unsigned long count, unsigned int timeoutMs);
    // The percentage done, 0..100.
    typedef void (*ProgressFunction)(int percent);

    // The waits of a transfer. The defaults are the protocol's; tests shorten them.
    struct Timing {
        unsigned int firstBlockMs = 1000;  // receiving: from 'C' to the first block
        unsigned int nextBlockMs = 10000;  // receiving: from an answer to the next block
        unsigned int blockBodyMs = 500;    // receiving: the bytes after a header
        unsigned int startMs = 10000;      // sending: for the receiver's 'C'
        unsigned int blockWriteMs = 2000;  // sending: the 1024 data bytes
        unsigned int answerMs = 2000;      // sending: for ACK, NAK or CAN after a block
        unsigned int controlByteMs = 10;   // every single control byte read or written
        unsigned int silenceNakMs = 1000;  // receiving: silence after which NAK asks for the block again
        unsigned int brokenBlockSilenceMs = 1000;  // receiving: silence that ends a broken block, before its NAK
    };

    cXmodem1K(ReadFunction read, WriteFunction write);
    ~cXmodem1K();
    cXmodem1K(const cXmodem1K &) = delete;
    cXmodem1K &operator=(const cXmodem1K &) = delete;

    void setTiming(const Timing &timing) { m_timing = timing; }

    // Receives into `path` (created or truncated), never more than `size`
    // bytes. Returns the bytes written, `size`, when the file arrived whole; -1 when
    // the transfer failed or ended short, 0 when no sender answered, at once
    // when a transfer is under way or when the file cannot be created. On
    // -1 and 0 no file is left behind (it may hold passwords).
    int receiveFile(char const *path, int size, ProgressFunction progress);
    // Sends the whole file. Returns the file bytes in acknowledged blocks;
    // 0 at once when a transfer is under way or the file cannot be opened.
    int sendFile(char const *path, ProgressFunction progress);

    // The next block into the buffer: 128 or 1024 for an accepted block, 0 at
    // the end of the file or on a timeout, -1 on an error.
    int getPacket();
    // Sends the 1024 bytes of the buffer as the next block; true when acknowledged.
    bool sendPacket();
    // Leaves the transfer and writes five CAN bytes.
    void cancel();

    void write_byte(unsigned char byte);
    // One byte, or -1 when none came.
    int read_byte();
    void setTimeout(unsigned int ms);
    bool checkTimeout();

    // CRC-16/XMODEM of the bytes, continuing from `crc`.
    static unsigned short calculateCrc(unsigned char const *data, int length, unsigned short crc);

private:
    typedef std::chrono::steady_clock Clock;

    bool headerWait(int &blockLength, bool &headerError, bool &outOfStep, int &result);
    bool refuseBrokenBlock();
    void writeCancel();
    void releaseBuffer();

    ReadFunction m_read;
    WriteFunction m_write;
    std::vector<unsigned char> m_buffer;
    bool m_inTransfer = false;
    Clock::time_point m_deadline;
    unsigned char m_blockNumber = 1;
    bool m_ackPending = false;
    bool m_firstBlock = true;
    Timing m_timing;
};
