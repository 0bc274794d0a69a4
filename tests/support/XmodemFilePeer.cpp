#include "XmodemFilePeer.h"

#include "cXmodem1K.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

XmodemFilePeer *XmodemFilePeer::s_active = nullptr;

XmodemFilePeer::XmodemFilePeer(int masterFd, QObject *parent)
    : QThread(parent)
    , m_fd(masterFd)
{
}

// Blocks until run() has returned, since the thread still uses the members.
XmodemFilePeer::~XmodemFilePeer()
{
    wait();
}

// Call this or take() before the thread starts: run() reads these fields without a lock.
void XmodemFilePeer::serve(const QByteArray &content)
{
    m_serving = true;
    m_content = content;
}

void XmodemFilePeer::take(int size, int patienceMs)
{
    m_serving = false;
    m_size = size;
    m_patienceMs = patienceMs;
}

// Returns fewer bytes than asked for when the time runs out. With no time left it still polls once
// with 0 ms, so bytes already waiting are picked up.
unsigned long XmodemFilePeer::channelRead(unsigned char *buffer, unsigned long count, unsigned int timeoutMs)
{
    XmodemFilePeer *peer = s_active;
    if (!peer)
        return 0;
    QElapsedTimer timer;
    timer.start();
    unsigned long got = 0;
    while (got < count) {
        const qint64 left = qint64(timeoutMs) - timer.elapsed();
        struct pollfd p = {peer->m_fd, POLLIN, 0};
        if (::poll(&p, 1, int(qMax<qint64>(left, 0))) <= 0)
            break;
        const ssize_t n = ::read(peer->m_fd, buffer + got, count - got);
        if (n > 0) {
            got += static_cast<unsigned long>(n);
            if (!peer->m_seenByte) {
                peer->m_seenByte = true;
                if (peer->m_onFirstByte)
                    peer->m_onFirstByte();
            }
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            break;
        }
        if (left <= 0)
            break;
    }
    return got;
}

// Waits for room when the descriptor takes nothing. The limit is at least 100 ms: a timeout of 20
// counts as 100.
unsigned long XmodemFilePeer::channelWrite(unsigned char const *buffer, unsigned long count, unsigned int timeoutMs)
{
    XmodemFilePeer *peer = s_active;
    if (!peer)
        return 0;
    QElapsedTimer timer;
    timer.start();
    unsigned long written = 0;
    while (written < count) {
        const ssize_t n = ::write(peer->m_fd, buffer + written, count - written);
        if (n > 0) {
            written += static_cast<unsigned long>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            break;
        const qint64 left = qint64(qMax(timeoutMs, 100u)) - timer.elapsed();
        struct pollfd p = {peer->m_fd, POLLOUT, 0};
        if (left <= 0 || ::poll(&p, 1, int(left)) <= 0)
            break;
    }
    return written;
}

void XmodemFilePeer::run()
{
    QTemporaryDir folder;
    if (!folder.isValid()) {
        m_result = -2;
        return;
    }
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("file")));
    s_active = this;
    cXmodem1K xmodem(channelRead, channelWrite);
    if (m_serving) {
        // Each skipped request is one byte that is read and left unanswered.
        for (int skipped = 0; skipped < m_skipRequests;) {
            struct pollfd p = {m_fd, POLLIN, 0};
            if (::poll(&p, 1, m_patienceMs) <= 0)
                break;
            unsigned char byte = 0;
            if (::read(m_fd, &byte, 1) == 1)
                ++skipped;
        }
        QFile file(QString::fromLocal8Bit(path));
        if (!file.open(QIODevice::WriteOnly) || file.write(m_content) != m_content.size()) {
            m_result = -2;
        } else {
            file.close();
            m_result = xmodem.sendFile(path.constData(), nullptr);
        }
    } else {
        // A receiver whose 'C' came before the program was listening asks again.
        cXmodem1K::Timing timing;
        timing.firstBlockMs = 200;
        xmodem.setTiming(timing);
        QElapsedTimer timer;
        timer.start();
        int got = 0;
        do {
            got = xmodem.receiveFile(path.constData(), m_size, nullptr);
        } while (got == 0 && timer.elapsed() < m_patienceMs);
        m_result = got;
        QFile file(QString::fromLocal8Bit(path));
        if (file.open(QIODevice::ReadOnly))
            m_received = file.readAll();
    }
    s_active = nullptr;
}
