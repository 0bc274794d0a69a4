#include "XmodemLineRelay.h"

#include <chrono>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {
const char kStx = 0x02;
const char kSoh = 0x01;

// The length of the piece that starts the bytes: a whole block after its
// header, a single byte otherwise.
int pieceLength(const QByteArray &bytes)
{
    if (bytes.startsWith(kStx))
        return 1024 + 5;
    if (bytes.startsWith(kSoh))
        return 128 + 5;
    return 1;
}
}

XmodemLineRelay::XmodemLineRelay(int senderFd, int receiverFd)
    : m_senderFd(senderFd)
    , m_receiverFd(receiverFd)
{
}

XmodemLineRelay::~XmodemLineRelay()
{
    stop();
}

void XmodemLineRelay::setFault(Fault fault, int block, int offset, int stallMs)
{
    m_fault = fault;
    m_block = block;
    m_offset = offset;
    m_stallMs = stallMs;
}

void XmodemLineRelay::start()
{
    m_stop = false;
    m_thread = std::thread([this] { run(); });
}

void XmodemLineRelay::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool XmodemLineRelay::forward(int fd, const char *bytes, int count)
{
    int written = 0;
    while (written < count && !m_stop) {
        const ssize_t n = ::write(fd, bytes + written, size_t(count - written));
        if (n > 0) {
            written += int(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else {
            struct pollfd p = {fd, POLLOUT, 0};
            ::poll(&p, 1, 20);
        }
    }
    return written == count;
}

void XmodemLineRelay::stall()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_stallMs);
    while (!m_stop && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void XmodemLineRelay::pass(const QByteArray &piece)
{
    const bool isBlock = piece.size() > 1;
    if (m_faultDone || !isBlock || static_cast<unsigned char>(piece[1]) != m_block) {
        forward(m_receiverFd, piece.constData(), piece.size());
        return;
    }
    m_faultDone = true;
    QByteArray spoilt = piece;
    switch (m_fault) {
    case DropByte:
        spoilt.remove(m_offset, 1);
        forward(m_receiverFd, spoilt.constData(), spoilt.size());
        break;
    case FlipByte:
        spoilt[m_offset] = char(~spoilt[m_offset]);
        forward(m_receiverFd, spoilt.constData(), spoilt.size());
        break;
    case RepeatBlock:
        forward(m_receiverFd, piece.constData(), piece.size());
        forward(m_receiverFd, piece.constData(), piece.size());
        break;
    case StallBefore:
        stall();
        forward(m_receiverFd, piece.constData(), piece.size());
        break;
    case StallInside:
        forward(m_receiverFd, piece.constData(), m_offset);
        stall();
        forward(m_receiverFd, piece.constData() + m_offset, piece.size() - m_offset);
        break;
    }
}

void XmodemLineRelay::run()
{
    char buffer[4096];
    while (!m_stop) {
        struct pollfd p[2] = {{m_senderFd, POLLIN, 0}, {m_receiverFd, POLLIN, 0}};
        if (::poll(p, 2, 20) <= 0)
            continue;
        if (p[1].revents & POLLIN) {
            const ssize_t n = ::read(m_receiverFd, buffer, sizeof buffer);
            if (n > 0)
                forward(m_senderFd, buffer, int(n));
        }
        if (p[0].revents & POLLIN) {
            const ssize_t n = ::read(m_senderFd, buffer, sizeof buffer);
            if (n > 0)
                m_pending.append(buffer, int(n));
            while (!m_pending.isEmpty() && m_pending.size() >= pieceLength(m_pending)) {
                const int length = pieceLength(m_pending);
                pass(m_pending.left(length));
                m_pending.remove(0, length);
            }
        }
        // A hang-up on either side ends nothing here: the test stops the line.
        if ((p[0].revents | p[1].revents) & (POLLHUP | POLLERR | POLLNVAL))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
