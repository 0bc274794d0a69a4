#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// A program whose standard input and output are the master of a
// pseudo-terminal, so that it plays the far end of the line while the
// program under test has the slave as its serial port.
class PtyPeer : public QProcess
{
public:
    explicit PtyPeer(int masterFd);
    ~PtyPeer() override;

protected:
    void setupChildProcess() override;

private:
    int m_fd;
    int m_flags;
};

// Waits until the file at `path` holds `text` (such as a peer's message on
// its standard error), for at most `timeoutMs`.
bool waitForFileText(const QString &path, const QByteArray &text, int timeoutMs);
