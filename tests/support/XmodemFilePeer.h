#pragma once

#include <QByteArray>
#include <QThread>

#include <atomic>
#include <functional>

// The unit's side of one file transfer, on the master of a pseudo-terminal
// and on a thread of its own, so that it answers while the program's side of
// the transfer blocks the test's thread. It serves a file as a unit does
// when it was asked for one, or takes one as a unit does when it was told
// that one is coming, with the program's own XMODEM-1K engine over a channel
// of its own on the master.
//
//   PtyPair pty; pty.open();
//   XmodemFilePeer unit(pty.masterFd());
//   unit.serve("[wifi]\r\n...");          // or unit.take(size)
//   unit.start();
//   ... the program opens pty.slavePath() and transfers ...
//   unit.wait();  unit.result();  unit.received();
//
// One peer runs at a time (the channel is bound through a static pointer).
class XmodemFilePeer : public QThread
{
public:
    explicit XmodemFilePeer(int masterFd, QObject *parent = nullptr);
    ~XmodemFilePeer() override;

    // Sends `content` once the receiver asks for it.
    void serve(const QByteArray &content);
    // Takes a file of `size` bytes, asking for it until `patienceMs` has passed.
    void take(int size, int patienceMs = 10000);
    // Serving: leaves the receiver's first `count` requests unanswered, as a
    // unit that was not ready yet, and answers the next one.
    void skipRequests(int count) { m_skipRequests = count; }
    // Runs on the peer's thread when the first byte of the program's side
    // arrives (after the skipped requests): the program is in its transfer
    // then.
    void setOnFirstByte(const std::function<void()> &callback) { m_onFirstByte = callback; }

    // What the engine returned: bytes sent or received, 0 or -1 as it reports.
    int result() const { return m_result; }
    QByteArray received() const { return m_received; }

protected:
    void run() override;

private:
    static unsigned long channelRead(unsigned char *buffer, unsigned long count, unsigned int timeoutMs);
    static unsigned long channelWrite(unsigned char const *buffer, unsigned long count, unsigned int timeoutMs);

    static XmodemFilePeer *s_active;

    int m_fd;
    bool m_serving = true;
    QByteArray m_content;
    int m_size = 0;
    int m_patienceMs = 10000;
    int m_skipRequests = 0;
    std::function<void()> m_onFirstByte;
    bool m_seenByte = false;
    std::atomic<int> m_result{0};
    QByteArray m_received;
};
