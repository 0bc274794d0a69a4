#include "cSerialPort.h"

#include <QElapsedTimer>
#include <QSerialPort>

namespace {
// A line longer than this is handed back in pieces, so a peer that streams
// bytes without a line feed cannot hold a reader forever.
const int kMaxLineLength = 1024;

int wholeTenths(int timeoutMs)
{
    return timeoutMs / 100 * 100;
}
}

cSerialPort::cSerialPort()
    : m_port(new QSerialPort)
{
}

cSerialPort::cSerialPort(const char *portName, BaudRateType baudRate)
    : cSerialPort()
{
    open(portName, baudRate);
}

cSerialPort::~cSerialPort()
{
    close();
    delete m_port;
}

bool cSerialPort::open(const char *portName, BaudRateType baudRate)
{
    close();
    m_port->setPortName(portName ? QString::fromLatin1(portName) : QString());
    m_port->setBaudRate(BaudRateToBitsPerSecond(baudRate));
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite)) {
        m_port->clearError();
        return false;
    }
    // A pseudo-terminal or an adapter without modem lines refuses DTR; that
    // must not leave an error behind that later reads would take as a failure.
    if (!m_port->setDataTerminalReady(true))
        m_port->clearError();
    return m_port->isOpen();
}

void cSerialPort::close()
{
    if (!m_port->isOpen())
        return;
    lowerDtr();
    m_port->close();
    m_port->clearError();
}

bool cSerialPort::isOpen() const
{
    return m_port->isOpen();
}

void cSerialPort::lowerDtr()
{
    if (!m_port->setDataTerminalReady(false))
        m_port->clearError();
}

// After a wait: a timeout is no failure. A device whose reads or writes
// fail has gone away (a pseudo-terminal hung up, a USB adapter unplugged):
// it is closed, so every later call fails at once instead of waiting on a
// dead line.
bool cSerialPort::checkDevice()
{
    const QSerialPort::SerialPortError error = m_port->error();
    m_port->clearError();
    switch (error) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
    case QSerialPort::UnsupportedOperationError:
        return true;
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::PermissionError:
        m_port->close();
        m_port->clearError();
        return false;
    default:
        return false;
    }
}

int cSerialPort::write(const char *data, int length)
{
    if (length <= 0 || !data)
        return length < 0 ? 0 : length;
    if (m_port->isOpen()) {
        m_port->write(data, length);
        QElapsedTimer timer;
        timer.start();
        pushOutput(timer, outputBoundMs(length));
    }
    return length;
}

int cSerialPort::write(char byte)
{
    write(&byte, 1);
    return 1;
}

int cSerialPort::writeline(const QByteArray &text)
{
    // Byte by byte, each sent before the next, but against one deadline for
    // the whole line: a unit that stops taking bytes costs about a second,
    // not a second for every byte.
    QElapsedTimer timer;
    timer.start();
    const qint64 boundMs = outputBoundMs(text.size());
    for (char byte : text) {
        if (!m_port->isOpen())
            break;
        m_port->write(&byte, 1);
        if (!pushOutput(timer, boundMs))
            break;
    }
    return text.size();
}

// The line time for `length` bytes plus a second.
qint64 cSerialPort::outputBoundMs(int length) const
{
    const int bitsPerSecond = qMax(50, int(m_port->baudRate()));
    return 1000 + qint64(length) * 10 * 1000 / bitsPerSecond;
}

// Writes from the port's buffer to the device until nothing waits or the
// bound, counted from `timer`'s start, has passed; false in that case or
// when the device failed.
bool cSerialPort::pushOutput(const QElapsedTimer &timer, qint64 boundMs)
{
    while (m_port->isOpen() && m_port->bytesToWrite() > 0) {
        const qint64 left = boundMs - timer.elapsed();
        if (left <= 0 || !m_port->waitForBytesWritten(int(left))) {
            checkDevice();
            return false;
        }
    }
    return m_port->isOpen();
}

// Waits until `wanted` bytes are buffered or `waitMs` has passed; a wait of
// 0 takes in what the device already holds. False when the device failed.
bool cSerialPort::waitForInput(int wanted, int waitMs)
{
    if (m_port->bytesAvailable() >= wanted)
        return true;
    if (waitMs <= 0) {
        m_port->waitForReadyRead(0);
        return checkDevice();
    }
    QElapsedTimer timer;
    timer.start();
    while (m_port->bytesAvailable() < wanted) {
        const qint64 left = waitMs - timer.elapsed();
        if (left <= 0)
            break;
        if (!m_port->waitForReadyRead(int(left)))
            return checkDevice();
    }
    return true;
}

int cSerialPort::read(char *buffer, int maxCount, int timeoutMs)
{
    if (!m_port->isOpen() || !buffer)
        return -1;
    if (maxCount <= 0)
        return 0;
    const bool nonBlocking = timeoutMs < 0;
    if (!waitForInput(maxCount, nonBlocking ? 0 : wholeTenths(timeoutMs)))
        return -1;
    const qint64 got = m_port->read(buffer, maxCount);
    if (got < 0) {
        checkDevice();
        return -1;
    }
    if (got == 0 && nonBlocking)
        return -1;
    return int(got);
}

int cSerialPort::read(int timeoutMs)
{
    char byte = 0;
    return read(&byte, 1, timeoutMs) == 1 ? int(static_cast<unsigned char>(byte)) : -1;
}

int cSerialPort::readline(QByteArray &line, int timeoutMs)
{
    QByteArray raw;
    while (raw.size() < kMaxLineLength) {
        const int byte = read(timeoutMs);
        if (byte < 0)
            break;
        raw.append(char(byte));
        if (byte == '\n')
            break;
    }
    const int nul = raw.indexOf('\0');
    line = nul >= 0 ? raw.left(nul) : raw;
    return line.size();
}

void cSerialPort::flushInput()
{
    if (!m_port->isOpen())
        return;
    // Takes in what the device holds, then drops it with the port's buffer.
    m_port->waitForReadyRead(0);
    if (!checkDevice())
        return;
    m_port->clear(QSerialPort::Input);
    m_port->readAll();
    checkDevice();
}
