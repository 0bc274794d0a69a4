#pragma once

#include "BaudRate.h"

#include <QByteArray>
#include <QElapsedTimer>

class QSerialPort;

// A small blocking serial port for transfers that have the unit's port to
// themselves. No event loop runs while it is used: every read waits, for at
// most the given time, for the bytes asked for, and every write is pushed to
// the device before it returns. It knows nothing of sentences or protocols.
//
// Read timeouts are in milliseconds: -1 makes a read non-blocking (it returns
// what is there, or a negative value when nothing is); any other value bounds
// the wait in whole tenths of a second, so a timeout below 100 ms returns at
// once with what has already arrived.
//
// Not a QObject; an instance is used by the thread that created it.
class cSerialPort
{
public:
    cSerialPort();
    // Opens at once; whether that worked shows in isOpen() and in later reads.
    cSerialPort(const char *portName, BaudRateType baudRate);
    ~cSerialPort();
    cSerialPort(const cSerialPort &) = delete;
    cSerialPort &operator=(const cSerialPort &) = delete;

    // 8 data bits, no parity, 1 stop bit, no flow control, DTR raised.
    // The name is Latin-1; a null name counts as empty. True when open.
    bool open(const char *portName, BaudRateType baudRate);
    // Lowers DTR and closes the device.
    void close();
    // False after close() and after the device went away (unplugged).
    bool isOpen() const;

    // Writes `length` bytes; returns `length` whatever the device took.
    int write(const char *data, int length);
    // Writes one byte; returns 1.
    int write(char byte);
    // Writes the bytes one at a time, each pushed out before the next; adds
    // no line end. Returns the length of the text.
    int writeline(const QByteArray &text);

    // Up to `maxCount` bytes; the count stored (0 when nothing came in time),
    // negative when the device failed or, non-blocking, had nothing.
    int read(char *buffer, int maxCount, int timeoutMs);
    // One byte 0..255, or -1 when none came in time.
    int read(int timeoutMs);
    // Bytes up to and including a line feed, or up to a wait of `timeoutMs`
    // without a byte; the line keeps the bytes before the first NUL.
    // Returns the length of the line.
    int readline(QByteArray &line, int timeoutMs);

    // Discards every byte the device holds.
    void flushInput();

private:
    bool waitForInput(int wanted, int waitMs);
    qint64 outputBoundMs(int length) const;
    bool pushOutput(const QElapsedTimer &timer, qint64 boundMs);
    bool checkDevice();
    void lowerDtr();

    QSerialPort *m_port;
};
