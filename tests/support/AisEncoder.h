#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

// Builds AIS radio messages bit by bit and wraps them in VDM/VDO sentences,
// so that tests and tools make their own traffic instead of borrowing
// recordings. Fields are appended most significant bit first, as the radio
// sends them; text uses the six-bit character set with '@' as filler.
class AisEncoder
{
public:
    AisEncoder& Unsigned(quint32 value, int width);
    AisEncoder& Signed(qint32 value, int width);
    // count six-bit characters of text, cut or filled with '@'.
    AisEncoder& Text(const QString& text, int count);
    // Zero bits up to a total of bitCount (nothing when already longer).
    AisEncoder& PadTo(int bitCount);

    int BitCount() const { return bits_.size(); }
    // The six-bit values of the payload characters; the last one is filled
    // with zero bits.
    QList<int> SixBitValues() const;
    // The payload in its armoured form (the characters of a sentence).
    QString Payload() const;
    // Number of filler bits in the last payload character.
    int FillBits() const;

    // The message as sentences of the given address ("AIVDM", "AIVDO"),
    // each carrying at most maxCharacters payload characters; sequenceId
    // -1 leaves the identifier empty (as units do for single fragments),
    // channel 0 leaves the channel empty.
    QStringList Sentences(const QString& address = QStringLiteral("AIVDM"), char channel = 'A',
                          int sequenceId = -1, int maxCharacters = 60) const;

    // '!' + body + '*' + the checksum over body.
    static QString Sentence(const QString& body);
    static char Armour(int sixBitValue);
    static int Unarmour(QChar c);

    // Whole messages with the standard field layout; the fields that the
    // program does not read get plausible fixed values. Speeds and courses
    // are raw (tenths), positions raw in 1/10000 minute.
    static AisEncoder ClassAPosition(int type, quint32 mmsi, int speed, int longitude, int latitude,
                                     int course, int heading = 511, int status = 0);
    static AisEncoder BaseStation(quint32 mmsi, int longitude, int latitude);
    static AisEncoder ClassAStatic(quint32 mmsi, const QString& callSign, const QString& name,
                                   int shipType = 70, const QString& destination = QString());
    static AisEncoder SarPosition(quint32 mmsi, int altitude, int speed, int longitude, int latitude,
                                  int course);
    static AisEncoder ClassBPosition(quint32 mmsi, int speed, int longitude, int latitude, int course,
                                     int heading = 511);
    static AisEncoder ClassBExtendedPosition(quint32 mmsi, int speed, int longitude, int latitude,
                                             int course, const QString& name, int shipType = 37);
    static AisEncoder AidToNavigation(quint32 mmsi, int aidType, const QString& name, int longitude,
                                      int latitude);
    static AisEncoder StaticPartA(quint32 mmsi, const QString& name);
    static AisEncoder StaticPartB(quint32 mmsi, int shipType, const QString& callSign,
                                  const QString& vendor = QStringLiteral("QM2"));

private:
    QVector<bool> bits_;
};
