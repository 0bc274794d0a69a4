// Feeds arbitrary bytes to cNmeaSentence::set and every accessor, and checks
// the properties that must hold for any input: the held text is a sentence
// of the input with a correct checksum, stays within its buffer and is
// terminated; fields lie inside it; the number fields read what the C
// library reads; composing and escaping round-trip.

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <QString>

#include "FuzzCheck.h"
#include "cNmeaSentence.h"

namespace {

// Returns -1 for anything but 0-9 and A-F, lower-case digits included. A checksum nibble is 0 to
// 15, so a lower-case digit fails the comparison in CheckHeld.
int UpperHex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The held text is a start character, the body, '*', two hex digits, CR and LF, so the '*' is
// found by counting back five from the length. "$AB*03\r\n" has length 8 and its '*' at index 3.
void CheckHeld(const cNmeaSentence& s, bool found, const char* input, int size)
{
    int length = -1;
    const char* text = s.get(length);
    CHECK(s.IsValid() == found);
    CHECK(text[length] == '\0');
    // With a length of 0 the index of the '*' would be -5, so the layout checks must not be
    // reached.
    if (!found) {
        CHECK(length == 0);
        CHECK(s.GetTalker() == 0 && s.GetFormatter() == 0);
        return;
    }
    // The shortest form is "$*00\r\n", with an empty body. Six characters also keep the three read
    // for the formatter inside the text.
    CHECK(length >= 6 && length <= cNmeaSentence::MaxSentenceCharacters + 2);
    CHECK(text[0] == '$' || text[0] == '!');
    CHECK(text[length - 2] == '\r' && text[length - 1] == '\n');
    const int star = length - 5;
    CHECK(text[star] == '*');
    CHECK(std::memchr(text, '*', size_t(star)) == nullptr);
    CHECK(std::memchr(text, '\n', size_t(star)) == nullptr);
    // The start character and the '*' stay out of the sum. For the body "AB", 0x41 ^ 0x42 is 0x03,
    // so the digits are '0' and '3'.
    unsigned char sum = 0;
    for (int i = 1; i < star; ++i)
        sum ^= static_cast<unsigned char>(text[i]);
    CHECK(UpperHex(text[star + 1]) == (sum >> 4) && UpperHex(text[star + 2]) == (sum & 15));
    // The final CR LF is left out of the search because set() supplies it when the input has none.
    CHECK(memmem(input, size_t(size), text, size_t(length - 2)) != nullptr);

    const bool proprietary = text[1] == 'P';
    CHECK(s.GetTalker() == (proprietary ? cNmeaSentence::ProprietaryTalker
                                        : cNmeaSentence::TalkerCode(text[1], text[2])));
    // A proprietary talker is the single character 'P', so the formatter begins one place earlier.
    const int f = proprietary ? 2 : 3;
    CHECK(s.GetFormatter() == cNmeaSentence::FormatterCode(text[f], text[f + 1], text[f + 2]));
}

// Compares the number readers with the C library's reading of at most the first 24 characters of
// the field. The outputs start at 7 to show whether a failed read has written to them.
void CheckNumbers(const cNmeaSentence& s, int field, const char* p, int fieldLength)
{
    char buffer[25];
    const int n = fieldLength < 24 ? fieldLength : 24;
    std::memcpy(buffer, p, size_t(n));
    buffer[n] = '\0';

    int ours = 7;
    int theirs = 7;
    const bool readInt = s.GetFieldAsInt(field, ours);
    // Only the success of sscanf is used: %d has no defined result on overflow, so the value is
    // checked through strtoll, and only where it fits an int.
    CHECK(readInt == (std::sscanf(buffer, "%d", &theirs) == 1));
    errno = 0;
    const long long wide = std::strtoll(buffer, nullptr, 10);
    if (readInt && errno == 0 && wide >= INT_MIN && wide <= INT_MAX)
        CHECK(ours == int(wide));
    if (!readInt)
        CHECK(ours == 7);

    ours = 7;
    unsigned hex = 7;
    const bool readHex = s.GetFieldAsHex(field, ours);
    CHECK(readHex == (std::sscanf(buffer, "%x", &hex) == 1));
    errno = 0;
    const long long wideHex = std::strtoll(buffer, nullptr, 16);
    // Hex values wrap to 32 bits, so "FFFFFFFF" and "-1" must both read as -1.
    if (readHex && errno == 0 && wideHex >= -0xFFFFFFFFll && wideHex <= 0xFFFFFFFFll)
        CHECK(ours == qint32(quint32(wideHex)));
    if (!readHex)
        CHECK(ours == 7);

    int digit = 7;
    const bool isDigit = *p >= '0' && *p <= '9';
    CHECK(s.GetFieldAsDigit(field, digit) == isDigit);
    // Just the first character counts, so "42" gives 4. A failure stores 0, where the two readers
    // above leave the output alone.
    CHECK(digit == (isDigit ? *p - '0' : 0));
}

// Where field n begins, counted afresh: after the (n-1)-th comma from index
// 1; -1 when there is no such comma or nothing is held.
int ExpectedFieldStart(const char* text, int length, int field)
{
    if (length == 0 || field < 1)
        return -1;
    // Index 1 skips the start character. In "$GPGLL,12,N*hh" field 1 begins at 1, field 2 at 7 and
    // field 3 at 10, while field 4 gives -1.
    int start = 1;
    for (int commas = 0; commas < field - 1; ++commas) {
        while (start < length && text[start] != ',')
            ++start;
        if (start == length)
            return -1;
        ++start;
    }
    return start;
}

void CheckField(const cNmeaSentence& s, int field)
{
    int length;
    const char* text = s.get(length);
    int position = -1;
    const char* p = s.GetPointerToField(field, position);
    const int expected = ExpectedFieldStart(text, length, field);
    const bool empty = expected >= 0 && (text[expected] == ',' || text[expected] == '*');
    // An empty field must give null just as a missing one does, so the branch below covers both.
    CHECK(p == (expected < 0 || empty ? nullptr : text + expected));
    char out[100];
    std::memset(out, '#', sizeof out);
    char c = 'x';
    const bool gotChar = s.GetFieldAsChar(field, c);
    if (!p) {
        CHECK(position == 0);
        CHECK(!s.GetField(out, field, int(sizeof out)) && out[0] == '#');
        CHECK(!gotChar && c == '\0');
        int value = 7;
        CHECK(!s.GetFieldAsInt(field, value) && !s.GetFieldAsHex(field, value) && value == 7);
        CHECK(!s.GetFieldAsDigit(field, value) && value == 0);
        return;
    }
    CHECK(p > text && p < text + length);
    // The position is the index of the comma before the field; field 1 has none and reports 0.
    CHECK(position == (field == 1 ? 0 : int(p - text) - 1));
    CHECK(field == 1 || text[position] == ',');
    CHECK(*p != ',' && *p != '*');
    const int fieldLength = s.GetFieldLength(p);
    CHECK(fieldLength >= 0 && p + fieldLength <= text + length);
    CHECK(s.IsEndOfField(p + fieldLength));
    for (int i = 0; i < fieldLength; ++i)
        CHECK(!s.IsEndOfField(p + i));
    CHECK(gotChar && c == *p);

    CHECK(s.GetField(out, field, int(sizeof out)));
    CHECK(std::memcmp(out, p, size_t(fieldLength)) == 0);
    for (size_t i = size_t(fieldLength); i < sizeof out; ++i)
        CHECK(out[i] == '\0');
    std::memset(out, '#', sizeof out);
    // A size of 3 allows two characters and the terminator. The '#' left at index 3 shows that
    // nothing was written past the size.
    CHECK(s.GetField(out, field, 3));
    CHECK(out[3] == '#' && out[2] == '\0');

    CheckNumbers(s, field, p, fieldLength);
}

void CheckFields(const cNmeaSentence& s)
{
    // The upper bound is more fields than the longest held text has room for, so missing fields
    // are tried as well.
    for (int field = -1; field <= cNmeaSentence::MaxSentenceCharacters + 2; ++field)
        CheckField(s, field);
    CheckField(s, INT_MIN);
    CheckField(s, INT_MAX);

    int length;
    const char* text = s.get(length);
    CHECK(s.GetFieldLength(text + length) == 0);
    const char elsewhere[] = "abc";
    CHECK(s.GetFieldLength(elsewhere) == 0);
}

// A body made of the input (without LF and '*', which end a candidate) and
// completed by the writers' rule must be accepted exactly as composed.
void CheckComposing(const char* input, int size)
{
    char body[cNmeaSentence::MaxSentenceCharacters + 8];
    int n = 0;
    body[n++] = '$';
    // The limit leaves room for the '*' and two digits, which bring the body to at most
    // MaxSentenceCharacters.
    for (int i = 0; i < size && n < cNmeaSentence::MaxSentenceCharacters - 3; ++i) {
        if (input[i] != '\n' && input[i] != '*')
            body[n++] = input[i];
    }
    QChar high, low;
    cNmeaSentence composer;
    composer.calculateChecksum(body, n, high, low);
    body[n++] = '*';
    body[n++] = high.toLatin1();
    body[n++] = low.toLatin1();

    cNmeaSentence s;
    CHECK(s.set(body, n));
    int length;
    const char* text = s.get(length);
    CHECK(length == n + 2 && std::memcmp(text, body, size_t(n)) == 0);

    // The held text read back through set(), straight from the object itself.
    CHECK(s.set(text, length));
    // The source now overlaps the object's own buffer and already ends in CR LF, so the length
    // must stay n + 2 and not grow again.
    CHECK(s.get(length) == text && length == n + 2 && std::memcmp(text, body, size_t(n)) == 0);
}

void CheckEscaping(const QString& original)
{
    QString text = original;
    cNmeaSentence::EscapeReservedCharacters(text);
    for (const char reserved : { '!', '$', '*', ',', '\\', '~' })
        CHECK(!text.contains(QLatin1Char(reserved)));
    cNmeaSentence::RemoveEscapeCharacters(text);
    CHECK(text == original);

    // This text was never escaped and may hold incomplete sequences, so the only demand is that
    // removal does not lengthen it.
    text = original;
    cNmeaSentence::RemoveEscapeCharacters(text);
    CHECK(text.size() <= original.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int n = size > size_t(INT_MAX) ? INT_MAX : int(size);
    const char* input = reinterpret_cast<const char*>(data);

    cNmeaSentence s;
    const bool found = s.set(input, n);
    CheckHeld(s, found, input, n);
    CheckFields(s);
    const cNmeaSentence copy = s;
    CheckHeld(copy, found, input, n);

    CheckComposing(input, n);

    const int limited = n < 4096 ? n : 4096;
    CheckEscaping(QString::fromLatin1(input, limited));
    // Each pair of input bytes becomes one UTF-16 unit, which brings unpaired surrogates and
    // characters beyond Latin-1 to the escaping. An odd last byte is dropped.
    QString wide(limited / 2, QChar());
    std::memcpy(wide.data(), input, size_t(limited / 2) * sizeof(QChar));
    CheckEscaping(wide);

    QChar high, low;
    s.calculateChecksum(input, n, high, low);
    CHECK(UpperHex(high.toLatin1()) >= 0 && UpperHex(low.toLatin1()) >= 0);
    for (int i = 0; i < limited; ++i) {
        const int v = s.nmeaSixBitCharacterToBinary(input[i]);
        CHECK(v >= 0 && v < 64);
        (void)s.IsEndOfField(input + i);
    }
    return 0;
}
