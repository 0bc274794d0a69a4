#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// A pseudo-terminal pair standing in for a serial cable: the program opens
// the slave by its path, exactly as it would open a real port, and the test
// plays the unit on the master. The pair keeps a slave descriptor of its own
// open so the master never sees a hang-up while the program has the port
// closed (between a close and the next open, during detection).
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool open();
    bool isOpen() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }
    // The pair's own descriptor of the slave; -1 when closed.
    int slaveFd() const { return m_slave; }

    // Bytes towards the program.
    bool write(const QByteArray &bytes);
    // Everything the program has written so far and not yet read, without waiting.
    QByteArray readAvailable();
    // Reads until `done(all bytes read in this call)` is true or the time is up,
    // running the event loop meanwhile so the program's side keeps working.
    QByteArray readUntil(const std::function<bool(const QByteArray &)> &done, int timeoutMs);
    // Reads until `count` lines ending in LF have arrived or the time is up.
    QByteArray readLines(int count, int timeoutMs);
    // Runs the event loop until the program has taken everything written
    // towards it: the terminal's input queue stays empty for `quietMs`.
    // Lets a test hand the program its bytes in separate reads.
    bool waitUntilTaken(int timeoutMs = 2000, int quietMs = 30);

    // The line speed in bits per second that the program set on its end; 0 when unknown.
    int slaveSpeed() const;

    // Hangs up the line: closes the master and the pair's own slave descriptor.
    void hangUp();
    // Closes only the unit's end, as a unit's process that ends does.
    void closeMaster();

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};
