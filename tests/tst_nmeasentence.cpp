/*
 * Exercises a class that finds one checksummed sentence in a block of bytes, holds it with CR LF
 * added, and gives out its address codes and fields. Most tests follow the same path: set() a
 * line, then read from the held text with the field, number or pointer methods. Helper functions
 * build valid lines with a checksum computed here, so the class is not checked against itself.
 * Further tests cover the parts that work without a held sentence: checksum, framing, escaping and
 * six-bit decoding.
 */
#include <QtTest>

#include <cstring>

#include "cNmeaSentence.h"

namespace {

// Appends '*' and the checksum, computed here independently of the class.
QByteArray sealed(const QByteArray& body)
{
    unsigned char sum = 0;
    // The loop starts at 1 because the start character does not count in the checksum. For "$B"
    // the sum is just 0x42, which gives "$B*42".
    for (int i = 1; i < body.size(); ++i)
        sum ^= static_cast<unsigned char>(body.at(i));
    // The number must be padded and in upper case, since set() rejects lower-case digits: a sum of
    // 0 becomes "00", not "0".
    return body + '*' + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper();
}

// A sentence of exactly `total` characters through its second checksum digit.
QByteArray sentenceOfLength(int total)
{
    QByteArray body = "$GPTXT,";
    // The 3 stands for '*' and two digits. For a total of 80 the seven characters of the body are
    // followed by 70 fillers. The total must be at least 10, or the filler count turns negative.
    body += QByteArray(total - 3 - body.size(), 'x');
    return sealed(body);
}

// Copies the held text by its reported length and not up to the first NUL, so a sentence with a
// NUL inside compares in full. The copy includes the CR LF.
QByteArray held(const cNmeaSentence& s)
{
    int length = -1;
    const char* p = s.get(length);
    return QByteArray(p, length);
}

const QByteArray kRmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";
const QByteArray kPdxv = "$PDXV,0,0,0,1,vin,5*5F";
const QByteArray kVdm = "!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26";

} // namespace

class TestNmeaSentence : public QObject
{
    Q_OBJECT
private slots:
    // Before any set() the getters must be usable: get() gives an empty, terminated text and not a
    // null pointer, and GetFieldAsChar() overwrites its output with NUL although it fails.
    void newObjectHoldsNothing()
    {
        cNmeaSentence s;
        int length = -1;
        const char* p = s.get(length);
        QCOMPARE(length, 0);
        QCOMPARE(p[0], '\0');
        QVERIFY(!s.IsValid());
        QCOMPARE(s.GetTalker(), quint16(0));
        QCOMPARE(s.GetFormatter(), quint32(0));
        char c = 'x';
        QVERIFY(!s.GetFieldAsChar(1, c));
        QCOMPARE(c, '\0');
    }

    void framing_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected"); // held sentence without CR LF; empty: none

        QTest::newRow("upper-case checksum") << kRmc << kRmc;
        QTest::newRow("line end in input") << kRmc + "\r\n" << kRmc;
        QTest::newRow("lower-case checksum") << QByteArray(kRmc).replace("*6A", "*6a") << QByteArray();
        QTest::newRow("wrong checksum") << QByteArray(kRmc).replace("*6A", "*6B") << QByteArray();
        QTest::newRow("non-hex checksum") << QByteArray("$A*G1") << QByteArray();
        QTest::newRow("no star") << QByteArray("$GPRMC,123519,A\r\n") << QByteArray();
        QTest::newRow("one digit") << QByteArray("$B*4") << QByteArray();
        QTest::newRow("star only") << QByteArray("$B*") << QByteArray();
        QTest::newRow("no start character") << QByteArray("GPRMC,A*0A") << QByteArray();
        QTest::newRow("shortest") << QByteArray("$*00") << QByteArray("$*00");
        QTest::newRow("bang start") << kVdm << kVdm;
        QTest::newRow("leading noise") << "\x01garbage, *12 " + kPdxv << kPdxv;
        QTest::newRow("trailing noise") << kPdxv + "junk$*" << kPdxv;
        // The first '$' opens the candidate and the second is plain data, so the checksum covers
        // "GP$" as well. Those three bytes XOR to 0x33, which turns the 5F into 6C, and the
        // sentence is rejected. The search does not go back to the inner '$'.
        QTest::newRow("inner dollar is ordinary") << "$GP" + kPdxv << QByteArray();
        QTest::newRow("inner bang is ordinary") << "!AI" + kPdxv << QByteArray();
        // A LF ends the candidate, and the search goes on behind it. A CR in the same place is
        // ordinary data, as the next row shows.
        QTest::newRow("LF before star drops candidate") << "$GPRMC,1\n" + kPdxv << kPdxv;
        QTest::newRow("CR before star is data") << sealed("$A\rB") << sealed("$A\rB");
        QTest::newRow("LF as checksum digit") << QByteArray("$A*4\n") + kPdxv << kPdxv;
        // The checksum of "A" is 41, so "$A*00" fails. A failed candidate must not end the search,
        // and "$B*42" right behind it is found.
        QTest::newRow("rejected then found") << QByteArray("$A*00$B*42") << QByteArray("$B*42");
        QTest::newRow("two sentences, first held") << kPdxv + "\r\n" + kRmc << kPdxv;
        // The length is given explicitly because the literal would otherwise be cut at the NUL.
        // The byte XORs as 0 and leaves the checksum unchanged.
        QTest::newRow("NUL inside") << sealed(QByteArray("$A\0B", 4)) << sealed(QByteArray("$A\0B", 4));
        // The limit counts from the start character through the second checksum digit, without CR
        // LF. 80 is the longest that is accepted, and from 81 on even a correct checksum does not
        // help.
        QTest::newRow("80 characters") << sentenceOfLength(80) << sentenceOfLength(80);
        QTest::newRow("81 characters") << sentenceOfLength(81) << QByteArray();
        for (int total : { 82, 83, 84, 100 })
            QTest::addRow("%d characters", total) << sentenceOfLength(total) << QByteArray();
        QTest::newRow("81 then valid") << sentenceOfLength(81) + kPdxv << kPdxv;
        // These long inputs run far past the limit with a valid ending, with no star and with
        // nothing but start characters. Each must end in a plain failure.
        QTest::newRow("1000 commas") << sealed("$" + QByteArray(1000, ',')) << QByteArray();
        QTest::newRow("1000 bytes no star") << "$" + QByteArray(1000, 'A') << QByteArray();
        QTest::newRow("1000 dollars") << QByteArray(1000, '$') << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void framing()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);

        cNmeaSentence s;
        // Starting from a held sentence shows that a failed set() does not leave the old text,
        // talker or formatter behind.
        QVERIFY(s.set(kRmc.constData(), kRmc.size())); // a failed set must clear it
        const bool found = s.set(input.constData(), input.size());
        QCOMPARE(found, !expected.isEmpty());
        QCOMPARE(s.IsValid(), found);
        QCOMPARE(held(s), found ? expected + "\r\n" : QByteArray());
        int length;
        QCOMPARE(s.get(length)[length], '\0');
        // The 2 is for the CR LF that is added to the held sentence and is not part of the
        // character limit.
        QVERIFY(length <= cNmeaSentence::MaxSentenceCharacters + 2);
        if (!found) {
            QCOMPARE(s.GetTalker(), quint16(0));
            QCOMPARE(s.GetFormatter(), quint32(0));
        }
    }

    void framingReadsOnlyTheGivenLength_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("found");
        QTest::newRow("whole") << kPdxv.size() << true;
        // The missing digit is still there in memory just behind the given length, so success here
        // would mean that set() read too far.
        QTest::newRow("last digit cut") << kPdxv.size() - 1 << false;
        QTest::newRow("zero") << 0 << false;
        QTest::newRow("negative") << -5 << false;
    }
    void framingReadsOnlyTheGivenLength()
    {
        QFETCH(int, length);
        QFETCH(bool, found);
        cNmeaSentence s;
        QCOMPARE(s.set(kPdxv.constData(), length), found);
        QCOMPARE(s.IsValid(), found);
    }

    void nullTextIsRejected()
    {
        cNmeaSentence s;
        QVERIFY(!s.set(nullptr, 10));
        QVERIFY(!s.IsValid());
    }

    // The source here is the pointer that get() returned, so set() must not clear or overwrite its
    // buffer before it has read the input. The last call starts one character in, behind the only
    // start character, and so finds no sentence.
    void setAcceptsItsOwnText()
    {
        cNmeaSentence s;
        QVERIFY(s.set(kRmc.constData(), kRmc.size()));
        int length;
        const char* p = s.get(length);
        QVERIFY(s.set(p, length));
        QCOMPARE(held(s), kRmc + "\r\n");
        QVERIFY(!s.set(p + 1, length - 1));
    }

    void talkerAndFormatter_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<uint>("talker");
        QTest::addColumn<uint>("formatter");
        // The first letter goes into the lowest byte: 'G' is 0x47 and 'P' is 0x50, which gives
        // 0x5047. "RMC" is 52, 4D, 43 and gives 0x434D52.
        QTest::newRow("GPRMC") << kRmc << 0x5047u << 0x434D52u;
        QTest::newRow("AIVDM") << kVdm << 0x4941u << 0x4D4456u;
        // After a capital 'P' as first letter the talker is that one letter, and the formatter is
        // the next three, "DXV". With a lower-case 'p' the usual split of two and three applies,
        // so the formatter "xv," even takes in the comma.
        QTest::newRow("PDXV") << kPdxv << 0x50u << 0x565844u;
        QTest::newRow("lower-case p is not proprietary") << sealed("$pdxv,1") << 0x6470u << 0x2C7678u;
    }
    void talkerAndFormatter()
    {
        QFETCH(QByteArray, input);
        QFETCH(uint, talker);
        QFETCH(uint, formatter);
        cNmeaSentence s;
        QVERIFY(s.set(input.constData(), input.size()));
        QCOMPARE(uint(s.GetTalker()), talker);
        QCOMPARE(uint(s.GetFormatter()), formatter);
    }

    // The static functions must pack letters exactly as the getters do, or a comparison with a
    // received sentence would never match.
    void codesForDispatchTables()
    {
        QCOMPARE(cNmeaSentence::TalkerCode('G', 'P'), quint16(0x5047));
        QCOMPARE(cNmeaSentence::FormatterCode('V', 'D', 'M'), quint32(0x4D4456));
    }

    void fields_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("exists"); // 0 missing, 1 empty, 2 has text
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("position");

        // Field 1 is the address, and positions count from the character behind the start
        // character. "GPRMC" takes 0 to 4, the two commas 5 and 6, so field 3 is at 7. Empty and
        // missing fields both report position 0, the same as the address, so the position alone
        // does not tell them apart.
        const QByteArray rmc = "$GPRMC,,A*0A";
        QTest::newRow("address") << rmc << 1 << 2 << QByteArray("GPRMC") << 0;
        QTest::newRow("empty field") << rmc << 2 << 1 << QByteArray() << 0;
        QTest::newRow("last field") << rmc << 3 << 2 << QByteArray("A") << 7;
        QTest::newRow("beyond last") << rmc << 4 << 0 << QByteArray() << 0;
        QTest::newRow("field 0") << rmc << 0 << 0 << QByteArray() << 0;
        QTest::newRow("negative field") << rmc << -1 << 0 << QByteArray() << 0;
        QTest::newRow("huge field") << rmc << INT_MAX << 0 << QByteArray() << 0;
        QTest::newRow("empty before star") << sealed("$GPRMC,A,") << 3 << 1 << QByteArray() << 0;
        QTest::newRow("empty address") << sealed("$,A") << 1 << 1 << QByteArray() << 0;
        QTest::newRow("rmc course") << kRmc << 9 << 2 << QByteArray("084.4") << 44;
        QTest::newRow("rmc last field") << kRmc << 12 << 2 << QByteArray("W") << 63;
        QTest::newRow("rmc beyond last") << kRmc << 13 << 0 << QByteArray() << 0;
        QTest::newRow("vdm payload") << kVdm << 6 << 2 << QByteArray("13aEOK?P00PD2wVMdLDRhgvL289?") << 13;
        QTest::newRow("vdm empty channel id") << kVdm << 4 << 1 << QByteArray() << 0;
        // A CR ends the text of a field but does not separate fields. Field 2 is "b", the "c"
        // behind the CR belongs to no result, and the next comma still starts field 3 at position
        // 6.
        QTest::newRow("field ends at CR") << sealed("$A,b\rc,d") << 2 << 2 << QByteArray("b") << 2;
        QTest::newRow("comma after CR counts") << sealed("$A,b\rc,d") << 3 << 2 << QByteArray("d") << 6;
        QTest::newRow("field ends at NUL") << sealed(QByteArray("$A,b\0c,d", 8)) << 2 << 2 << QByteArray("b") << 2;
        // One start character, 75 commas, the "z" and three characters of checksum make 80, the
        // longest sentence accepted. It therefore holds as many fields as this pattern can have.
        const QByteArray commas = sealed("$" + QByteArray(75, ',') + "z"); // 80 characters
        QTest::newRow("field after 75 commas") << commas << 76 << 2 << QByteArray("z") << 75;
        QTest::newRow("no field after it") << commas << 77 << 0 << QByteArray() << 0;
    }
    void fields()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, field);
        QFETCH(int, exists);
        QFETCH(QByteArray, text);
        QFETCH(int, position);

        cNmeaSentence s;
        QVERIFY(s.set(input.constData(), input.size()));

        // The buffer is filled with '#' to show which bytes were written. On success the whole
        // rest must be NUL, and on failure the first byte must be untouched.
        char out[32];
        std::memset(out, '#', sizeof out);
        const bool got = s.GetField(out, field, int(sizeof out));
        QCOMPARE(got, exists == 2);
        if (got) {
            QCOMPARE(QByteArray(out), text);
            for (size_t i = size_t(text.size()); i < sizeof out; ++i)
                QCOMPARE(out[i], '\0');
        } else {
            QCOMPARE(out[0], '#');
        }

        // The -1 shows that the position is written on failure too, where it must become 0.
        int pos = -1;
        const char* p = s.GetPointerToField(field, pos);
        QCOMPARE(p != nullptr, exists == 2);
        QCOMPARE(pos, position);
        if (p) {
            QCOMPARE(s.GetFieldLength(p), text.size());
            QVERIFY(s.IsEndOfField(p + text.size()));
        }

        // Unlike GetField(), which leaves its buffer alone, the character version resets its
        // output to NUL when the field is empty or missing.
        char c = 'x';
        QCOMPARE(s.GetFieldAsChar(field, c), exists == 2);
        QCOMPARE(c, exists == 2 ? text.at(0) : '\0');
    }

    void getFieldCutsAndPads()
    {
        cNmeaSentence s;
        const QByteArray line = sealed("$A,ABCDEF,G");
        QVERIFY(s.set(line.constData(), line.size()));

        char out[8];
        std::memset(out, '#', sizeof out);
        // The size includes the terminating NUL, so a size of 4 leaves room for "ABC" out of six
        // letters. A cut field still counts as success.
        QVERIFY(s.GetField(out, 2, 4));
        QCOMPARE(QByteArray(out, 4), QByteArray("ABC\0", 4));
        QCOMPARE(out[4], '#'); // nothing beyond size is written

        std::memset(out, '#', sizeof out);
        QVERIFY(s.GetField(out, 3, 5));
        QCOMPARE(QByteArray(out, 6), QByteArray("G\0\0\0\0#", 6));

        std::memset(out, '#', sizeof out);
        // With a size of 1 there is room for the NUL alone, and the call still succeeds because
        // the field has text. Sizes of 0 or less fail and write nothing.
        QVERIFY(s.GetField(out, 2, 1));
        QCOMPARE(QByteArray(out, 2), QByteArray("\0#", 2));

        for (int size : { 0, -1 }) {
            std::memset(out, '#', sizeof out);
            QVERIFY(!s.GetField(out, 2, size));
            QCOMPARE(out[0], '#');
        }
        QVERIFY(!s.GetField(nullptr, 2, 8));
    }

    void fieldLengthOfForeignPointerIsZero()
    {
        cNmeaSentence s;
        QVERIFY(s.set(kPdxv.constData(), kPdxv.size()));
        const char other[] = "abc,def";
        // Scanning this text would give 3, so the 0 shows that the pointer is checked against the
        // held sentence first. The position of the final NUL yields 0 as well.
        QCOMPARE(s.GetFieldLength(other), 0);
        QCOMPARE(s.GetFieldLength(nullptr), 0);
        int length;
        const char* p = s.get(length);
        QCOMPARE(s.GetFieldLength(p + length), 0);
        // The last four characters are 5, F, CR and LF. Any place in the held text will do as a
        // start, not just the first character of a field.
        QCOMPARE(s.GetFieldLength(p + length - 4), 2); // the checksum digits, up to CR
    }

    void endOfField_data()
    {
        QTest::addColumn<char>("c");
        QTest::addColumn<bool>("ends");
        QTest::newRow("comma") << ',' << true;
        QTest::newRow("star") << '*' << true;
        QTest::newRow("CR") << '\r' << true;
        QTest::newRow("LF") << '\n' << true;
        QTest::newRow("NUL") << '\0' << true;
        QTest::newRow("letter") << 'A' << false;
        QTest::newRow("blank") << ' ' << false;
        QTest::newRow("caret") << '^' << false;
    }
    void endOfField()
    {
        QFETCH(char, c);
        QFETCH(bool, ends);
        cNmeaSentence s;
        // This check looks at the one character and needs neither a held sentence nor a pointer
        // into it, unlike GetFieldLength().
        QCOMPARE(s.IsEndOfField(&c), ends);
    }

    void numbers_data()
    {
        QTest::addColumn<QByteArray>("fieldText");
        QTest::addColumn<bool>("intOk");
        QTest::addColumn<int>("intValue");
        QTest::addColumn<bool>("hexOk");
        QTest::addColumn<int>("hexValue");
        QTest::addColumn<bool>("digitOk");
        QTest::addColumn<int>("digitValue");

        // The test body starts each conversion from the same number, and the two must be kept
        // equal. The digit version differs: it sets 0 when it fails.
        const int keep = 12345; // what a failed conversion leaves
        // The same text is read three ways. As hex, 17 is 23, and the sign applies to it. The
        // digit version looks at the first character only, and '-' is no digit.
        QTest::newRow("-17") << QByteArray("-17") << true << -17 << true << -23 << false << 0;
        QTest::newRow("X1") << QByteArray("X1") << false << keep << false << keep << false << 0;
        QTest::newRow("1F") << QByteArray("1F") << true << 1 << true << 31 << true << 1;
        QTest::newRow("12.5") << QByteArray("12.5") << true << 12 << true << 18 << true << 1;
        QTest::newRow("leading blanks") << QByteArray("  42") << true << 42 << true << 66 << false << 0;
        QTest::newRow("plus sign") << QByteArray("+7") << true << 7 << true << 7 << false << 0;
        QTest::newRow("sign alone") << QByteArray("-") << false << keep << false << keep << false << 0;
        QTest::newRow("blank after sign") << QByteArray("- 5") << false << keep << false << keep << false << 0;
        // The decimal reading stops at the 'x' and succeeds with 0, while the hex reading skips
        // the prefix and gets 0x1f, or 31.
        QTest::newRow("0x prefix") << QByteArray("0x1f") << true << 0 << true << 31 << true << 0;
        QTest::newRow("0x without digits") << QByteArray("0xg") << true << 0 << true << 0 << true << 0;
        QTest::newRow("lower-case hex") << QByteArray("ff") << false << keep << true << 255 << false << 0;
        // Eight hex digits fill the 32 bits, and the result is handed back as a signed int, hence
        // -1. Hex numbers with more digits than that also end as -1.
        QTest::newRow("32 bits of hex") << QByteArray("FFFFFFFF") << false << keep << true << -1 << false << 0;
        QTest::newRow("int limits") << QByteArray("-2147483648") << true << INT_MIN << true << -1 << false << 0;
        // An overflow is no failure: the conversion reports success and returns the nearest limit
        // of int.
        QTest::newRow("too big clamps") << QByteArray("99999999999") << true << INT_MAX << true << -1 << true << 9;
        QTest::newRow("too small clamps") << QByteArray("-99999999999") << true << INT_MIN << true << -1 << false << 0;
        // The text has 25 characters, 23 zeros and "12". The 24th is the '1', so the '2' is
        // dropped and the value is 1.
        QTest::newRow("only the first 24 characters") << QByteArray(23, '0') + "12" << true << 1 << true << 1 << true << 0;
        QTest::newRow("9") << QByteArray("9") << true << 9 << true << 9 << true << 9;
    }
    void numbers()
    {
        QFETCH(QByteArray, fieldText);
        QFETCH(bool, intOk);
        QFETCH(int, intValue);
        QFETCH(bool, hexOk);
        QFETCH(int, hexValue);
        QFETCH(bool, digitOk);
        QFETCH(int, digitValue);

        cNmeaSentence s;
        // Another field follows the tested one, so each conversion also has to stop at the comma.
        const QByteArray line = sealed("$GPXXX," + fieldText + ",5");
        QVERIFY(s.set(line.constData(), line.size()));

        int value = 12345;
        QCOMPARE(s.GetFieldAsInt(2, value), intOk);
        QCOMPARE(value, intValue);
        value = 12345;
        QCOMPARE(s.GetFieldAsHex(2, value), hexOk);
        QCOMPARE(value, hexValue);
        value = 12345;
        QCOMPARE(s.GetFieldAsDigit(2, value), digitOk);
        QCOMPARE(value, digitValue);
    }

    void numbersOfMissingFields_data()
    {
        QTest::addColumn<int>("field");
        QTest::newRow("empty") << 2;
        QTest::newRow("missing") << 4;
        QTest::newRow("field 0") << 0;
    }
    void numbersOfMissingFields()
    {
        QFETCH(int, field);
        cNmeaSentence s;
        const QByteArray line = sealed("$GPXXX,,5");
        QVERIFY(s.set(line.constData(), line.size()));
        int value = 77;
        QVERIFY(!s.GetFieldAsInt(field, value));
        QVERIFY(!s.GetFieldAsHex(field, value));
        QCOMPARE(value, 77);
        // The first two conversions left the 77 in place. The digit version clears the value, so
        // callers cannot rely on a default set beforehand.
        QVERIFY(!s.GetFieldAsDigit(field, value));
        QCOMPARE(value, 0);
    }

    void checksum_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("digits");
        QTest::newRow("$abc") << QByteArray("$abc") << 4 << "60";
        QTest::newRow("command") << QByteArray("$PDXV,0,0,0,1,vin,5") << 19 << "5F";
        QTest::newRow("start character only") << QByteArray("$") << 1 << "00";
        // 61 ^ 2A ^ 62 is 29: the star is counted like any other byte. The caller must pass the
        // length of the body alone, without '*' and what follows.
        QTest::newRow("star is not looked for") << QByteArray("$a*b") << 4 << "29";
        QTest::newRow("high byte") << QByteArray("$\xFF") << 2 << "FF";
        QTest::newRow("null data") << QByteArray() << 5 << "00";
    }
    void checksum()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, length);
        QFETCH(QString, digits);
        QChar high, low;
        // A null QByteArray still returns a valid pointer from constData(), so the null pointer
        // has to be passed explicitly. The length of 5 then shows that it is not read.
        cNmeaSentence().calculateChecksum(data.isNull() ? nullptr : data.constData(), length, high, low);
        QCOMPARE(QString(high) + low, digits);
    }

    // An outgoing sentence framed for sending is the body, '*', its checksum
    // and CR LF, and one that set() accepts unchanged.
    void composedSentenceIsAccepted_data()
    {
        QTest::addColumn<QString>("body");
        QTest::newRow("command") << "$PDXV,0,0,0,1,vin,5";
        QTest::newRow("query") << "$U0AIQ,SSD";
        QTest::newRow("escaped name") << "$AISSD,A^2CB,X^7EY,0,0,0,0,0,AI";
        // Framing has to count these characters as single Latin-1 bytes. The checksum is taken
        // over the Latin-1 form here, and the line is converted the same way before set() reads
        // it.
        QTest::newRow("latin-1") << QString::fromLatin1("$PDXV,\xE9\xFC");
    }
    void composedSentenceIsAccepted()
    {
        QFETCH(QString, body);
        const QByteArray bytes = body.toLatin1();
        QChar high, low;
        cNmeaSentence().calculateChecksum(bytes.constData(), bytes.size(), high, low);
        const QString line = cNmeaSentence::Framed(body);
        QCOMPARE(line, body + QLatin1Char('*') + high + low + QLatin1String("\r\n"));
        QVERIFY(high.isDigit() || (high >= QLatin1Char('A') && high <= QLatin1Char('F')));
        QVERIFY(low.isDigit() || (low >= QLatin1Char('A') && low <= QLatin1Char('F')));

        cNmeaSentence s;
        const QByteArray out = line.toLatin1();
        QVERIFY(s.set(out.constData(), out.size()));
        QCOMPARE(held(s), out);
    }

    void nibbleToHex()
    {
        const char expected[] = "0123456789ABCDEF";
        cNmeaSentence s;
        for (unsigned char n = 0; n < 16; ++n)
            QCOMPARE(s.nibbleToHex(n), expected[n]);
    }

    // A reserved character becomes '^' and the two upper-case hex digits of its code, so ',' turns
    // into "^2C". The caret is itself reserved, which makes the way back exact: a plain "^2C" is
    // sent as "^5E2C" and does not come back as a comma.
    void escape_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("A,B*C") << "A,B*C" << "A^2CB^2AC";
        QTest::newRow("all seven") << "!$*,\\^~" << "^21^24^2A^2C^5C^5E^7E";
        QTest::newRow("nothing to do") << "MY BOAT 7" << "MY BOAT 7";
        QTest::newRow("others stay") << "#%&@[]{}|\r" << "#%&@[]{}|\r";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("non latin-1") << QString::fromUtf8("\xE2\x82\xAC,") << QString::fromUtf8("\xE2\x82\xAC^2C");
    }
    void escape()
    {
        QFETCH(QString, plain);
        QFETCH(QString, escaped);
        QString text = plain;
        cNmeaSentence::EscapeReservedCharacters(text);
        QCOMPARE(text, escaped);
        cNmeaSentence::RemoveEscapeCharacters(text);
        QCOMPARE(text, plain);
    }

    void unescape_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::newRow("A^2CB") << "A^2CB" << "A,B";
        // A caret takes the next two characters whatever they are, and if they are not a hex
        // number, the three become a dot. With fewer than two characters left, the text stays as
        // it is.
        QTest::newRow("^ZZ1") << "^ZZ1" << ".1";
        QTest::newRow("AB^2") << "AB^2" << "AB^2";
        QTest::newRow("caret last") << "AB^" << "AB^";
        QTest::newRow("short escape after an escape") << "^2CA^2" << ",A^2";
        QTest::newRow("caret alone") << "^" << "^";
        QTest::newRow("at the end") << "AB^7e" << "AB~";
        QTest::newRow("lower-case digits") << "^2c^2a" << ",*";
        QTest::newRow("half a number") << "^2Z9" << ".9";
        // "^5E" gives a caret, and the "41" behind it stays text. If the result were read again,
        // it would wrongly become 'A'.
        QTest::newRow("result not rescanned") << "^5E41" << "^41";
        // The first caret takes "^2" as its two digits, which is no number and gives a dot. The
        // 'C' is left over, and the second caret does not start an escape of its own.
        QTest::newRow("caret after caret") << "^^2C" << ".C";
        QTest::newRow("no caret") << "plain" << "plain";
        QTest::newRow("code above 7F") << "^E9" << QString(QChar(0xE9));
    }
    void unescape()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        cNmeaSentence::RemoveEscapeCharacters(input);
        QCOMPARE(input, output);
    }

    void sixBit_data()
    {
        QTest::addColumn<char>("c");
        QTest::addColumn<int>("value");
        QTest::newRow("0") << '0' << 0;
        QTest::newRow("9") << '9' << 9;
        QTest::newRow("W") << 'W' << 39;
        QTest::newRow("`") << '`' << 40;
        QTest::newRow("a") << 'a' << 41;
        QTest::newRow("w") << 'w' << 63;
        // Characters between the two ranges are not rejected but share a value with a valid one:
        // 'X' gives 40 like '`', and 'Y' gives 33 like 'Q'. A caller cannot detect them from the
        // result.
        QTest::newRow("X, outside the alphabet") << 'X' << 40;
        QTest::newRow("Y, outside the alphabet") << 'Y' << 33;
    }
    void sixBit()
    {
        QFETCH(char, c);
        QFETCH(int, value);
        QCOMPARE(cNmeaSentence().nmeaSixBitCharacterToBinary(c), value);
    }

    void sixBitCoversThePayloadAlphabet()
    {
        cNmeaSentence s;
        int expected = 0;
        // The alphabet has a gap: '0' to 'W' gives 0 to 39, and '`' to 'w' goes on with 40 to 63.
        // The running counter checks that the values join up without a hole or a repeat.
        for (char c = '0'; c <= 'W'; ++c)
            QCOMPARE(s.nmeaSixBitCharacterToBinary(c), expected++);
        for (char c = '`'; c <= 'w'; ++c)
            QCOMPARE(s.nmeaSixBitCharacterToBinary(c), expected++);
        QCOMPARE(expected, 64);
        // Any byte, also one outside the alphabet or negative as a char, must give a value that
        // fits in six bits.
        for (int b = 0; b < 256; ++b) {
            const int v = s.nmeaSixBitCharacterToBinary(char(b));
            QVERIFY2(v >= 0 && v < 64, qPrintable(QString::number(b)));
        }
    }
};

QTEST_GUILESS_MAIN(TestNmeaSentence)
#include "tst_nmeasentence.moc"
