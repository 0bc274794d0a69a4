#include "PtyPair.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
// The B constants are codes that need not equal the rate, hence the table. A rate missing here is
// reported as 0.
const struct {
    speed_t code;
    int bps;
} kSpeeds[] = {
    {B50, 50}, {B75, 75}, {B110, 110}, {B134, 134}, {B150, 150}, {B200, 200},
    {B300, 300}, {B600, 600}, {B1200, 1200}, {B1800, 1800}, {B2400, 2400},
    {B4800, 4800}, {B9600, 9600}, {B19200, 19200}, {B38400, 38400},
    {B57600, 57600}, {B115200, 115200}, {B230400, 230400},
};
}

PtyPair::PtyPair() = default;

PtyPair::~PtyPair()
{
    hangUp();
}

bool PtyPair::open()
{
    if (m_master >= 0)
        return true;
    char name[256] = {};
    struct termios raw;
    ::memset(&raw, 0, sizeof raw);
    // On the zeroed settings this selects 8-bit characters and leaves echo, line editing and
    // newline translation off, so that binary transfers pass unchanged.
    cfmakeraw(&raw);
    cfsetispeed(&raw, B38400);
    cfsetospeed(&raw, B38400);
    if (::openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        m_master = m_slave = -1;
        return false;
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_slavePath = QString::fromLocal8Bit(name);
    return true;
}

// The 5 seconds cover the whole call and are not extended by progress. After false, part of the
// bytes may already be on the line.
bool PtyPair::write(const QByteArray &bytes)
{
    if (m_master < 0)
        return false;
    const char *p = bytes.constData();
    qint64 left = bytes.size();
    QElapsedTimer timer;
    timer.start();
    while (left > 0) {
        const ssize_t n = ::write(m_master, p, size_t(left));
        if (n > 0) {
            p += n;
            left -= n;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // The terminal's buffer is full: let the program's side read.
            if (timer.elapsed() > 5000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        } else {
            return false;
        }
    }
    return true;
}

// An empty result can mean no data, a closed pair or a read error; the caller cannot tell them
// apart.
QByteArray PtyPair::readAvailable()
{
    QByteArray out;
    if (m_master < 0)
        return out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0)
            out.append(buf, int(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    return out;
}

QByteArray PtyPair::readUntil(const std::function<bool(const QByteArray &)> &done, int timeoutMs)
{
    QByteArray all;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        all += readAvailable();
        // The condition is tested before the time, so data already waiting is found even with a
        // timeout of 0. Bytes that came after the match are returned too, not kept for the next
        // call.
        if (done(all) || timer.elapsed() >= timeoutMs)
            return all;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
}

QByteArray PtyPair::readLines(int count, int timeoutMs)
{
    return readUntil([count](const QByteArray &b) { return b.count('\n') >= count; }, timeoutMs);
}

bool PtyPair::waitUntilTaken(int timeoutMs, int quietMs)
{
    if (m_slave < 0)
        return false;
    QElapsedTimer timer;
    timer.start();
    QElapsedTimer quiet;
    quiet.start();
    for (;;) {
        int queued = 0;
        if (::ioctl(m_slave, FIONREAD, &queued) != 0)
            return false;
        // One empty reading is not enough: any queued byte restarts the quiet period. With the
        // defaults, a queue last seen filled at 100 ms gives true at about 130 ms.
        if (queued > 0)
            quiet.restart();
        else if (quiet.elapsed() >= quietMs)
            return true;
        if (timer.elapsed() >= timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
}

int PtyPair::slaveSpeed() const
{
    if (m_master < 0)
        return 0;
    // On Linux the master reports the terminal settings the slave side set.
    struct termios t;
    if (::tcgetattr(m_master, &t) != 0)
        return 0;
    const speed_t code = cfgetospeed(&t);
    for (const auto &s : kSpeeds) {
        if (s.code == code)
            return s.bps;
    }
    return 0;
}

void PtyPair::hangUp()
{
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    // Marks the pair closed, so a second call, such as the destructor's, closes nothing twice and
    // open() can make a new pair.
    m_master = m_slave = -1;
}

void PtyPair::closeMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}
