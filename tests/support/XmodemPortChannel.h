#pragma once

class cSerialPort;

// The XMODEM engine's byte channel bound to a direct serial port the way the
// transfer tabs bind it: reads poll the port without blocking until the
// count is complete or the time is up; a write hands all bytes to the port.
class XmodemPortChannel
{
public:
    static void bind(cSerialPort *port);
    static unsigned long read(unsigned char *buffer, unsigned long count, unsigned int timeoutMs);
    static unsigned long write(unsigned char const *buffer, unsigned long count, unsigned int timeoutMs);

private:
    static cSerialPort *s_port;
};
