#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "AisEncoder.h"

// Made-up but plausible AIS traffic for benchmarks and load tests: a fleet of
// distinct stations, about 70 % class A and 30 % class B, reporting in the
// mix a busy channel carries (mostly position reports 1, 3 and 18, some static
// data 5 and 24). The same size and seed give the same traffic.
class AisFleet
{
public:
    explicit AisFleet(int stations, quint32 seed = 1);

    // The next message of the traffic.
    AisEncoder NextMessage();
    // The next message as the VDM sentences that carry it, channels A and B
    // taking turns; multi-fragment messages get sequence identifiers 0-9.
    QStringList NextSentences();

    int Stations() const { return ships.size(); }

private:
    struct Ship {
        quint32 mmsi;
        bool classB;
        QString name;
        QString callSign;
        int longitude;  // 1/10000 minute
        int latitude;
        int speed;      // 1/10 knot
        int course;     // 1/10 degree
    };

    quint32 Random();
    int Random(int below) { return int(Random() % quint32(below)); }
    QString RandomText(int minimum, int maximum, bool digits);

    QVector<Ship> ships;
    quint32 state;
    int sequenceId = 0;
    char channel = 'A';
};
