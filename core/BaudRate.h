#pragma once

// Baud rates travel through the whole program as these indices (the
// numbering of the serial library the program was first written for), never
// as bits per second. BaudRateToBitsPerSecond() is the one place that turns
// an index into a line speed.
enum BaudRateType {
    BAUD50 = 0,
    BAUD75 = 1,
    BAUD110 = 2,
    BAUD134 = 3,
    BAUD150 = 4,
    BAUD200 = 5,
    BAUD300 = 6,
    BAUD600 = 7,
    BAUD1200 = 8,
    BAUD1800 = 9,
    BAUD2400 = 10,
    BAUD4800 = 11,
    BAUD9600 = 12,
    BAUD14400 = 13,
    BAUD19200 = 14,
    BAUD38400 = 15,
    BAUD56000 = 16,
    BAUD57600 = 17,
    BAUD76800 = 18,
    BAUD115200 = 19,
    BAUD128000 = 20,
    BAUD256000 = 21
};

// Bits per second of an index; 0 for a value outside the enumeration.
int BaudRateToBitsPerSecond(int index);

// The index of a line speed; -1 when the speed has no index.
int BaudRateFromBitsPerSecond(int bitsPerSecond);
