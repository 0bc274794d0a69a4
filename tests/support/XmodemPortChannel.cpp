/*
 * Moves bytes between the XMODEM engine and one serial port held in a static pointer, so bind must
 * come before a transfer; until then both calls report 0 bytes.
 */
#include "XmodemPortChannel.h"

#include "cSerialPort.h"

#include <QElapsedTimer>
#include <QThread>

cSerialPort *XmodemPortChannel::s_port = nullptr;

void XmodemPortChannel::bind(cSerialPort *port)
{
    s_port = port;
}

unsigned long XmodemPortChannel::read(unsigned char *buffer, unsigned long count, unsigned int timeoutMs)
{
    if (!s_port)
        return 0;
    QElapsedTimer timer;
    timer.start();
    unsigned long got = 0;
    while (got < count) {
        const int n = s_port->read(reinterpret_cast<char *>(buffer) + got, int(count - got), -1);
        if (n > 0) {
            got += static_cast<unsigned long>(n);
            continue;
        }
        // The time is checked only after a read that gave nothing, so a zero timeout still takes
        // what is waiting.
        if (timer.elapsed() >= qint64(timeoutMs))
            break;
        QThread::usleep(200);
    }
    return got;
}

unsigned long XmodemPortChannel::write(unsigned char const *buffer, unsigned long count, unsigned int)
{
    if (!s_port)
        return 0;
    s_port->write(reinterpret_cast<const char *>(buffer), int(count));
    return count;
}
