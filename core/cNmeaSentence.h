#pragma once

#include <QChar>
#include <QString>
#include <QtGlobal>

// One NMEA 0183 sentence found in a received line, with access to its
// comma-separated fields, plus the helpers every writer uses to finish an
// outgoing sentence (checksum digits, escaping of text fields) and the
// six-bit conversion of AIS payload characters.
//
// A plain value: fixed storage, no allocation while parsing, cheap to copy
// into each handler. Every line the unit sends goes through set(), so set()
// and the field accessors must cope with any bytes at all.
//
// Fields: field 1 is the address field (GPRMC, PDXV, ...), field n >= 2 the
// text after the (n-1)-th comma. A field ends at a comma, '*', CR, LF, NUL
// or the end of the held text; it is empty when its first character is a
// comma or '*'.
class cNmeaSentence
{
public:
    // From the start character through the second checksum digit.
    static constexpr int MaxSentenceCharacters = 80;
    // The held text: sentence, CR, LF and a terminating NUL fit with room to spare.
    static constexpr int TextSize = 84;

    // The talker value for a proprietary sentence ("$P...").
    static constexpr quint16 ProprietaryTalker = 0x50;

    // Talker and formatter values as GetTalker() and GetFormatter() give
    // them, for writing dispatch tables: TalkerCode('G', 'P') == 0x5047,
    // FormatterCode('R', 'M', 'C') == 0x434D52.
    static constexpr quint16 TalkerCode(char first, char second)
    {
        return quint16(quint8(first) | (quint16(quint8(second)) << 8));
    }
    static constexpr quint32 FormatterCode(char first, char second, char third)
    {
        return quint32(quint8(first)) | (quint32(quint8(second)) << 8)
            | (quint32(quint8(third)) << 16);
    }

    cNmeaSentence();

    // Looks for the first valid sentence among the first `length` bytes of
    // `text` and holds it with CR LF appended. Returns false, holding
    // nothing, when there is none (also for a null text or length <= 0).
    bool set(const char* text, int length);

    // The held text, CR LF included, and its length (0 when nothing is
    // held). The text is always followed by a NUL that `length` does not count.
    const char* get(int& length) const;

    bool IsValid() const { return m_valid; }
    // Two talker characters, the first in the low byte; ProprietaryTalker
    // for a proprietary sentence; 0 while nothing is held.
    quint16 GetTalker() const { return m_talker; }
    // Three characters, the first in the low byte: those after the talker,
    // or for a proprietary sentence those after the 'P'; 0 while nothing is held.
    quint32 GetFormatter() const { return m_formatter; }

    // Copies the field as a NUL-terminated string of at most size-1
    // characters (a longer field is cut, still a success) and fills the rest
    // of `out` with NUL. False, with `out` untouched, when nothing is held,
    // the field does not exist or is empty, `out` is null or size <= 0.
    bool GetField(char* out, int field, int size) const;
    // The field's first character; false and 0 when the field is missing or empty.
    bool GetFieldAsChar(int field, char& value) const;
    // The field's first character as a decimal digit; false and 0 otherwise.
    bool GetFieldAsDigit(int field, int& value) const;
    // The field (at most its first 24 characters) read as "%d" would read
    // it: leading blanks, an optional sign, digits up to the first non-digit.
    // A value beyond the range of int is clamped to it. `value` is left
    // untouched when no number is there.
    bool GetFieldAsInt(int field, int& value) const;
    // As GetFieldAsInt, read as "%x" would: hexadecimal digits of either
    // case, an optional sign and 0x prefix, taken as 32 bits (FFFFFFFF
    // gives -1). A magnitude beyond 32 bits is clamped to FFFFFFFF.
    bool GetFieldAsHex(int field, int& value) const;

    // The first character of the field inside the held text, with `position`
    // the index of the comma before it (0 for field 1). Null, and position
    // 0, when nothing is held or the field does not exist or is empty.
    const char* GetPointerToField(int field, int& position) const;
    // True when the character at p ends a field (also for a null p).
    bool IsEndOfField(const char* p) const;
    // Characters from p up to the end of its field or of the held text;
    // 0 for a pointer that is not inside the held text.
    int GetFieldLength(const char* p) const;

    // XOR of data[1] .. data[length-1] (the start character is skipped; a
    // '*' is not looked for, so pass the text without it) as two upper-case
    // hexadecimal digits.
    void calculateChecksum(const char* data, int length, QChar& high, QChar& low) const;
    // The sentence ready to send: body (from its start character, without
    // '*'), then '*', its checksum and CR LF.
    static QString Framed(const QString& body);
    // '0'-'9', 'A'-'F' for the lower four bits of nibble.
    char nibbleToHex(unsigned char nibble) const;
    // The six-bit value (0-63) of one character of an AIS payload: '0'-'W'
    // give 0-39, '`'-'w' give 40-63; any other byte gives some value in 0-63.
    int nmeaSixBitCharacterToBinary(char c) const;

    // Replaces each of ! $ * , \ ^ ~ by '^' and its code in two upper-case
    // hexadecimal digits (',' becomes ^2C).
    static void EscapeReservedCharacters(QString& text);
    // Replaces each '^' followed by two characters, with those two, by the
    // character of that hexadecimal code (either case), or by '.' when the
    // two are not both hexadecimal digits. A '^' among the last two
    // characters stays. Replaced text is not scanned again.
    static void RemoveEscapeCharacters(QString& text);

private:
    void Hold(const char* candidate, int count, const quint8* fieldStart, int fields);
    int FieldStart(int field) const;
    int FieldEnd(int start) const;
    bool CopyNumberText(int field, char* buffer) const;
    void Clear();

    char m_text[TextSize];
    int m_length;
    bool m_valid;
    quint16 m_talker;
    quint32 m_formatter;
    // Where each field begins, noted while set() scans the line, so that
    // reading many fields does not count commas again for each of them.
    // One entry per stored character is always enough.
    quint8 m_fieldStart[MaxSentenceCharacters];
    int m_fieldCount;
};
