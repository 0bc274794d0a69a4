#pragma once

#include <QByteArray>

#include <atomic>
#include <thread>

// A serial line with one fault on it, between an XMODEM sender and a
// receiver: a thread copies the bytes between two descriptors (the sender's
// end of one pseudo-terminal, the receiver's end of another) and spoils the
// sender's stream once, at a chosen block, the way a bad cable or a busy
// adapter does. The other direction passes untouched, except while the line
// stalls, when nothing moves either way.
//
//   XmodemLineRelay line(senderSide.slaveFd(), receiverSide.masterFd());
//   line.setFault(XmodemLineRelay::StallInside, 6, 400);
//   line.start();
//   ... the transfer ...
//   line.stop();  line.faultDone();
//
// The sender's stream is cut into what it is made of (1024- and 128-byte
// blocks by their header, single bytes otherwise), and each piece goes on
// in one write once it is whole.
class XmodemLineRelay
{
public:
    enum Fault {
        DropByte,     // the byte at `offset` of the block never arrives
        FlipByte,     // the byte at `offset` of the block arrives inverted
        RepeatBlock,  // the block arrives twice
        StallBefore,  // the line stops before the block
        StallInside,  // the line stops after `offset` bytes of the block
    };

    XmodemLineRelay(int senderFd, int receiverFd);
    ~XmodemLineRelay();
    XmodemLineRelay(const XmodemLineRelay &) = delete;
    XmodemLineRelay &operator=(const XmodemLineRelay &) = delete;

    // The fault strikes the first block numbered `block`; `offset` counts
    // from its header byte.
    void setFault(Fault fault, int block, int offset = 0, int stallMs = 3000);
    void start();
    void stop();
    // The block came by and was spoilt.
    bool faultDone() const { return m_faultDone; }

private:
    void run();
    bool forward(int fd, const char *bytes, int count);
    void pass(const QByteArray &piece);
    void stall();

    int m_senderFd;
    int m_receiverFd;
    Fault m_fault = DropByte;
    int m_block = -1;
    int m_offset = 0;
    int m_stallMs = 0;
    QByteArray m_pending;  // the sender's bytes not yet whole as a piece
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_faultDone{false};
    std::thread m_thread;
};
