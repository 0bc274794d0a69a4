#include "cNmeaSentence.h"

#include <QByteArray>
#include <climits>
#include <cstring>
#include <functional>

namespace {

// The number conversions read at most this many characters of a field.
constexpr int kNumberCharacters = 24;

// Characters that may not appear literally inside a text field.
const char kReservedCharacters[] = { '!', '$', '*', ',', '\\', '^', '~' };

const char kHexDigits[] = "0123456789ABCDEF";

// Checksum digits count only in upper case.
inline int UpperHexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

inline int AnyCaseHexValue(unsigned c)
{
    if (c >= 'a' && c <= 'f')
        return int(c) - 'a' + 10;
    return c < 128 ? UpperHexValue(static_cast<unsigned char>(c)) : -1;
}

inline bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline bool EndsField(char c)
{
    return c == ',' || c == '*' || c == '\r' || c == '\n' || c == '\0';
}

// The blanks that "%d" and "%x" skip in the C locale.
inline bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsReserved(ushort u)
{
    for (char r : kReservedCharacters) {
        if (u == ushort(r))
            return true;
    }
    return false;
}

// Skips blanks and an optional sign; true when the sign was '-'.
bool ReadBlanksAndSign(const char*& s)
{
    while (IsBlank(*s))
        ++s;
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;
    return negative;
}

// `s` is NUL-terminated and at most kNumberCharacters long, so the
// magnitude is bounded by the cap and cannot overflow.
bool ParseDecimal(const char* s, int& value)
{
    const bool negative = ReadBlanksAndSign(s);
    if (!IsDecimalDigit(*s))
        return false;
    const quint64 cap = quint64(INT_MAX) + 1;
    quint64 magnitude = 0;
    for (; IsDecimalDigit(*s); ++s) {
        magnitude = magnitude * 10 + quint64(*s - '0');
        if (magnitude > cap)
            magnitude = cap + 1;
    }
    if (negative)
        value = magnitude >= cap ? INT_MIN : -int(magnitude);
    else
        value = magnitude > quint64(INT_MAX) ? INT_MAX : int(magnitude);
    return true;
}

bool ParseHex(const char* s, int& value)
{
    const bool negative = ReadBlanksAndSign(s);
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && AnyCaseHexValue(quint8(s[2])) >= 0)
        s += 2;
    int digit = AnyCaseHexValue(quint8(*s));
    if (digit < 0)
        return false;
    const quint64 cap = 0xFFFFFFFFull;
    quint64 magnitude = 0;
    for (; digit >= 0; digit = AnyCaseHexValue(quint8(*++s))) {
        magnitude = magnitude * 16 + quint64(digit);
        if (magnitude > cap)
            magnitude = cap + 1;
    }
    quint32 bits;
    if (magnitude > cap)
        bits = 0xFFFFFFFFu;
    else
        bits = negative ? 0u - quint32(magnitude) : quint32(magnitude);
    value = qint32(bits);
    return true;
}

} // namespace

cNmeaSentence::cNmeaSentence()
    : m_text {}
    , m_fieldStart {}
{
    Clear();
}

void cNmeaSentence::Clear()
{
    m_text[0] = '\0';
    m_length = 0;
    m_valid = false;
    m_talker = 0;
    m_formatter = 0;
    m_fieldCount = 0;
}

bool cNmeaSentence::set(const char* text, int length)
{
    if (!text || length <= 0) {
        Clear();
        return false;
    }

    // Candidates are collected apart so that a text that points into this
    // object's own buffer is read intact, and a rejected one leaves no trace.
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    char candidate[TextSize];
    quint8 fieldStart[MaxSentenceCharacters];
    int i = 0;
    while (i < length) {
        // Seek start.
        unsigned char c = in[i++];
        if (c != '$' && c != '!')
            continue;
        candidate[0] = char(c);
        int count = 1;
        unsigned char sum = 0;
        fieldStart[0] = 1;
        int fields = 1;

        // Collect up to the '*'. A further '$' or '!' is an ordinary character.
        bool haveStar = false;
        while (i < length) {
            c = in[i++];
            if (c == '\n' || count == MaxSentenceCharacters)
                break;
            candidate[count++] = char(c);
            if (c == '*') {
                haveStar = true;
                break;
            }
            if (c == ',')
                fieldStart[fields++] = quint8(count);
            sum ^= c;
        }
        if (!haveStar)
            continue;

        // The two checksum digits; either may also be one character too many.
        if (i >= length)
            break;
        c = in[i++];
        if (count == MaxSentenceCharacters)
            continue;
        candidate[count++] = char(c);
        const int high = UpperHexValue(c);

        if (i >= length)
            break;
        c = in[i++];
        if (count == MaxSentenceCharacters)
            continue;
        candidate[count++] = char(c);
        const int low = UpperHexValue(c);

        if (high < 0 || low < 0 || ((high << 4) | low) != sum)
            continue;

        Hold(candidate, count, fieldStart, fields);
        return true;
    }
    Clear();
    return false;
}

// Keeps an accepted candidate of `count` characters (through the second
// checksum digit) with CR LF and the terminating NUL.
void cNmeaSentence::Hold(const char* candidate, int count, const quint8* fieldStart, int fields)
{
    std::memcpy(m_text, candidate, size_t(count));
    m_text[count] = '\r';
    m_text[count + 1] = '\n';
    m_text[count + 2] = '\0';
    m_length = count + 2;
    m_valid = true;
    std::memcpy(m_fieldStart, fieldStart, size_t(fields));
    m_fieldCount = fields;
    // The shortest sentence ("$*00" CR LF) still has characters 1 to 5.
    if (m_text[1] == 'P') {
        m_talker = ProprietaryTalker;
        m_formatter = FormatterCode(m_text[2], m_text[3], m_text[4]);
    } else {
        m_talker = TalkerCode(m_text[1], m_text[2]);
        m_formatter = FormatterCode(m_text[3], m_text[4], m_text[5]);
    }
}

const char* cNmeaSentence::get(int& length) const
{
    length = m_length;
    return m_text;
}

// Index of the field's first character in the held text, or -1 when the
// field does not exist.
int cNmeaSentence::FieldStart(int field) const
{
    if (!m_valid || field < 1 || field > m_fieldCount)
        return -1;
    return m_fieldStart[field - 1];
}

int cNmeaSentence::FieldEnd(int start) const
{
    int end = start;
    while (end < m_length && !EndsField(m_text[end]))
        ++end;
    return end;
}

// Copies a non-empty field, cut to the length the number conversions read,
// into `buffer` (kNumberCharacters + 1 characters); false when there
// is no such field or it is empty.
bool cNmeaSentence::CopyNumberText(int field, char* buffer) const
{
    const int start = FieldStart(field);
    if (start < 0 || m_text[start] == ',' || m_text[start] == '*')
        return false;
    int count = FieldEnd(start) - start;
    if (count > kNumberCharacters)
        count = kNumberCharacters;
    std::memcpy(buffer, m_text + start, size_t(count));
    buffer[count] = '\0';
    return true;
}

const char* cNmeaSentence::GetPointerToField(int field, int& position) const
{
    position = 0;
    const int start = FieldStart(field);
    if (start < 0 || m_text[start] == ',' || m_text[start] == '*')
        return nullptr;
    position = start - 1;
    return m_text + start;
}

bool cNmeaSentence::GetField(char* out, int field, int size) const
{
    if (!out || size <= 0)
        return false;
    int position;
    const char* p = GetPointerToField(field, position);
    if (!p)
        return false;
    int count = GetFieldLength(p);
    if (count > size - 1)
        count = size - 1;
    std::memcpy(out, p, size_t(count));
    std::memset(out + count, 0, size_t(size - count));
    return true;
}

bool cNmeaSentence::GetFieldAsChar(int field, char& value) const
{
    int position;
    const char* p = GetPointerToField(field, position);
    value = p ? *p : '\0';
    return p != nullptr;
}

bool cNmeaSentence::GetFieldAsDigit(int field, int& value) const
{
    int position;
    const char* p = GetPointerToField(field, position);
    if (p && IsDecimalDigit(*p)) {
        value = *p - '0';
        return true;
    }
    value = 0;
    return false;
}

bool cNmeaSentence::GetFieldAsInt(int field, int& value) const
{
    char buffer[kNumberCharacters + 1];
    return CopyNumberText(field, buffer) && ParseDecimal(buffer, value);
}

bool cNmeaSentence::GetFieldAsHex(int field, int& value) const
{
    char buffer[kNumberCharacters + 1];
    return CopyNumberText(field, buffer) && ParseHex(buffer, value);
}

bool cNmeaSentence::IsEndOfField(const char* p) const
{
    return !p || EndsField(*p);
}

int cNmeaSentence::GetFieldLength(const char* p) const
{
    // std::less gives a total order even for pointers into other objects.
    const std::less<const char*> before;
    const char* end = m_text + m_length;
    if (!p || before(p, m_text) || before(end, p))
        return 0;
    return FieldEnd(int(p - m_text)) - int(p - m_text);
}

void cNmeaSentence::calculateChecksum(const char* data, int length, QChar& high, QChar& low) const
{
    unsigned char sum = 0;
    if (data) {
        for (int i = 1; i < length; ++i)
            sum ^= static_cast<unsigned char>(data[i]);
    }
    high = QLatin1Char(nibbleToHex(sum >> 4));
    low = QLatin1Char(nibbleToHex(sum & 0x0F));
}

QString cNmeaSentence::Framed(const QString& body)
{
    static const cNmeaSentence codec;
    const QByteArray bytes = body.toLatin1();
    QChar high;
    QChar low;
    codec.calculateChecksum(bytes.constData(), bytes.size(), high, low);
    QString sentence;
    sentence.reserve(body.size() + 5);
    sentence += body;
    sentence += QLatin1Char('*');
    sentence += high;
    sentence += low;
    sentence += QLatin1String("\r\n");
    return sentence;
}

char cNmeaSentence::nibbleToHex(unsigned char nibble) const
{
    return kHexDigits[nibble & 0x0F];
}

int cNmeaSentence::nmeaSixBitCharacterToBinary(char c) const
{
    // Taken as an unsigned byte so the result does not depend on whether
    // char is signed; the mask is the modulo 64.
    const int v = static_cast<unsigned char>(c);
    return (v < 'Y' ? v + 16 : v + 8) & 63;
}

void cNmeaSentence::EscapeReservedCharacters(QString& text)
{
    int first = 0;
    while (first < text.size() && !IsReserved(text.at(first).unicode()))
        ++first;
    if (first == text.size())
        return;

    QString escaped;
    escaped.reserve(text.size() + 16);
    escaped.append(text.constData(), first);
    for (int i = first; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        const ushort u = ch.unicode();
        if (IsReserved(u)) {
            escaped.append(QLatin1Char('^'));
            escaped.append(QLatin1Char(kHexDigits[u >> 4]));
            escaped.append(QLatin1Char(kHexDigits[u & 0x0F]));
        } else {
            escaped.append(ch);
        }
    }
    text = escaped;
}

void cNmeaSentence::RemoveEscapeCharacters(QString& text)
{
    const int n = text.size();
    const int first = text.indexOf(QLatin1Char('^'));
    if (first < 0 || first + 2 >= n)
        return;

    QString plain;
    plain.reserve(n);
    plain.append(text.constData(), first);
    for (int i = first; i < n;) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('^') && i + 2 < n) {
            const int high = AnyCaseHexValue(text.at(i + 1).unicode());
            const int low = AnyCaseHexValue(text.at(i + 2).unicode());
            plain.append(high >= 0 && low >= 0 ? QChar(ushort((high << 4) | low)) : QLatin1Char('.'));
            i += 3;
        } else {
            plain.append(ch);
            ++i;
        }
    }
    text = plain;
}
