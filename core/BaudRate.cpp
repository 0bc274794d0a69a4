/*
 * Converts between index and line speed through one table, whose order has to match the
 * enumeration: entry 12 is 9600, as BAUD9600 is 12.
 */
#include "BaudRate.h"

namespace {
const int kBitsPerSecond[] = {
    50, 75, 110, 134, 150, 200, 300, 600, 1200, 1800, 2400,
    4800, 9600, 14400, 19200, 38400, 56000, 57600, 76800, 115200, 128000, 256000,
};
const int kCount = int(sizeof(kBitsPerSecond) / sizeof(kBitsPerSecond[0]));
}

int BaudRateToBitsPerSecond(int index)
{
    return (index >= 0 && index < kCount) ? kBitsPerSecond[index] : 0;
}

int BaudRateFromBitsPerSecond(int bitsPerSecond)
{
    for (int i = 0; i < kCount; ++i) {
        if (kBitsPerSecond[i] == bitsPerSecond)
            return i;
    }
    return -1;
}
