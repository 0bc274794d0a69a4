#include "PtyPeer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

PtyPeer::PtyPeer(int masterFd)
    : m_fd(masterFd)
{
    // The master must block for the peer; the flag belongs to the open file
    // shared with the test, which gets it back when the peer goes.
    m_flags = ::fcntl(m_fd, F_GETFL);
    ::fcntl(m_fd, F_SETFL, m_flags & ~O_NONBLOCK);
}

PtyPeer::~PtyPeer()
{
    if (state() != QProcess::NotRunning) {
        kill();
        waitForFinished(5000);
    }
    ::fcntl(m_fd, F_SETFL, m_flags);
}

void PtyPeer::setupChildProcess()
{
    ::dup2(m_fd, 0);
    ::dup2(m_fd, 1);
}

bool waitForFileText(const QString &path, const QByteArray &text, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text))
            return true;
        QThread::msleep(10);
    }
    return false;
}
