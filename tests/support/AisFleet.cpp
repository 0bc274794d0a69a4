/*
 * Invents a set of ships and turns them into a repeatable stream of AIS reports. The constructor
 * draws the ships, NextMessage moves one and encodes a report, and NextSentences wraps that report
 * for a channel. They all draw from one generator state, so adding, dropping or reordering a draw
 * changes the traffic that follows for the same seed.
 */
#include "AisFleet.h"

#include <QSet>

// A zero state would stay zero through every shift and XOR, so seed 0 is replaced by 1 and gives
// the same fleet as seed 1.
AisFleet::AisFleet(int stations, quint32 seed)
    : state(seed ? seed : 1)
{
    // A few maritime identification digits of busy waters.
    static const quint32 countries[] = {211, 219, 230, 235, 244, 257, 265, 305, 338, 351, 366, 412, 477, 538, 636};
    QSet<quint32> used;
    ships.reserve(stations);
    while (ships.size() < stations) {
        Ship ship;
        ship.mmsi = countries[Random(int(sizeof countries / sizeof countries[0]))] * 1000000u
                    + quint32(Random(1000000));
        // The fleet has not grown yet, so a repeated number is simply drawn again.
        if (used.contains(ship.mmsi))
            continue;
        used.insert(ship.mmsi);
        ship.classB = Random(10) < 3;
        ship.name = RandomText(3, 20, false);
        ship.callSign = RandomText(4, 7, true);
        // Somewhere in a 4 by 3 degree box of the North Sea.
        ship.longitude = 600000 * 2 + Random(600000 * 4);
        // A degree is 60 * 10000 = 600000 units, so this runs from 51 to just under 54 degrees.
        ship.latitude = 600000 * 51 + Random(600000 * 3);
        ship.speed = Random(10) == 0 ? 0 : Random(250);
        ship.course = Random(3600);
        ships.append(ship);
    }
}

quint32 AisFleet::Random()
{
    // xorshift32: fast and the same everywhere.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

QString AisFleet::RandomText(int minimum, int maximum, bool digits)
{
    const int length = minimum + Random(maximum - minimum + 1);
    QString text;
    for (int i = 0; i < length; ++i) {
        if (digits && i > 0 && Random(2) == 0)
            text += QChar('0' + Random(10));
        else if (!digits && i > 0 && i < length - 1 && Random(6) == 0)
            text += QChar(' ');
        else
            text += QChar('A' + Random(26));
    }
    return text;
}

AisEncoder AisFleet::NextMessage()
{
    Ship& ship = ships[Random(ships.size())];
    // Each report moves the ship a little, as real traffic does.
    ship.longitude += Random(61) - 30;
    ship.latitude += Random(61) - 30;
    // Adding 3600 keeps the left side of % from going negative: course 5 with a draw of 0 gives
    // 3595, not -5.
    ship.course = (ship.course + Random(21) - 10 + 3600) % 3600;
    const int kind = Random(100);
    if (ship.classB) {
        if (kind < 84)
            return AisEncoder::ClassBPosition(ship.mmsi, ship.speed, ship.longitude, ship.latitude, ship.course);
        if (kind < 92)
            return AisEncoder::StaticPartA(ship.mmsi, ship.name);
        return AisEncoder::StaticPartB(ship.mmsi, 37, ship.callSign);
    }
    if (kind < 80)
        return AisEncoder::ClassAPosition(1, ship.mmsi, ship.speed, ship.longitude, ship.latitude, ship.course,
                                          ship.course / 10);
    if (kind < 92)
        return AisEncoder::ClassAPosition(3, ship.mmsi, ship.speed, ship.longitude, ship.latitude, ship.course,
                                          ship.course / 10);
    return AisEncoder::ClassAStatic(ship.mmsi, ship.callSign, ship.name, 70, QStringLiteral("ROTTERDAM"));
}

QStringList AisFleet::NextSentences()
{
    const AisEncoder message = NextMessage();
    channel = channel == 'A' ? 'B' : 'A';
    // Up to sixty six-bit characters, 360 bits, go out without a sequence identifier. The
    // identifier steps before use, so the first longer message gets 1, and 9 is followed by 0.
    if (message.BitCount() <= 60 * 6)
        return message.Sentences(QStringLiteral("AIVDM"), channel);
    sequenceId = (sequenceId + 1) % 10;
    return message.Sentences(QStringLiteral("AIVDM"), channel, sequenceId);
}
