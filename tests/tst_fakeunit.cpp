/*
 * Sentences are built here byte by byte, written to a serial port opened on the fake unit's port
 * path, and the bytes that come back are compared with replies built by the same local helpers. A
 * test makes a unit, sets faults or canned replies on it, opens the port, writes, and then reads
 * while the event loop runs, because the unit does its work on that loop. Silence is shown by
 * sending a known good command behind the one under test and checking that nothing comes before
 * its reply. The unit's own records of lines, commands and sent bytes are checked after the
 * exchange, once the event loop has let it handle the input.
 */
#include <QtTest>
#include <QSerialPort>

#include "FakeUnit.h"

#include <functional>
#include <memory>

// The fake unit, driven through a plain serial port on its terminal: what it
// answers, how each fault spoils the answer, and what it records.
namespace {

// The access list is indexed by level: level 2 commands take at(2), and level 0 commands use "0",
// the first entry. The tests build both the units and the sentences from this one object, so the
// two sides agree on the codes.
const FakeUnitProfile::Codes kCodes{
    {QStringLiteral("0"), QStringLiteral("0x11111111"), QStringLiteral("0x22222222"), QStringLiteral("0x33333333")},
    QStringLiteral("%%test mode phrase%"), QStringLiteral("(acc-phrase)")};

// The sentence rule written out once more, so the unit is checked against
// something other than its own helpers.
QByteArray frame(const QByteArray &text)
{
    // The sum starts at index 1 because the leading '$' is not part of it. For "$AB" it is 0x41 ^
    // 0x42 = 0x03, so the result is "$AB*03" and CR LF; rightJustified supplies the leading zero.
    unsigned x = 0;
    for (int i = 1; i < text.size(); ++i)
        x ^= static_cast<unsigned char>(text.at(i));
    return text + '*' + QByteArray::number(x, 16).toUpper().rightJustified(2, '0') + "\r\n";
}

// The escaped text goes in as it stands, so a caller can also pass text with a bare comma to get a
// malformed sentence. Sequence 7 of "vin" at level 0 with return type 1 becomes
// "$PDXV,0,0,0,1,vin,7" before framing.
QByteArray command(int level, const QString &code, int returnType, const QByteArray &escaped, int seq)
{
    return frame("$PDXV,0," + QByteArray::number(level) + ',' + code.toLatin1() + ','
                 + QByteArray::number(returnType) + ',' + escaped + ',' + QByteArray::number(seq));
}

// The value comes last and may be empty, which leaves a trailing comma: code 1 for "vin" with
// sequence 7 gives "$PDXV,1,vin,7," before framing. The echo and value must already be escaped.
QByteArray reply(int code, const QByteArray &echo, int seq, const QByteArray &value)
{
    return frame("$PDXV," + QByteArray::number(code) + ',' + echo + ',' + QByteArray::number(seq) + ',' + value);
}

// Gives null for a family name the profile table does not know, so callers check the pointer
// before they use it.
std::unique_ptr<FakeUnit> makeUnit(const QString &family)
{
    FakeUnitProfile profile;
    if (!FakeUnitProfile::byName(family, kCodes, &profile))
        return nullptr;
    return std::make_unique<FakeUnit>(profile);
}

// The port refers to the unit by path alone, and the caller owns it. Tests declare it after the
// unit, so it is destroyed first. A failure to open or to set the rate is logged and gives null.
std::unique_ptr<QSerialPort> openPort(const FakeUnit &unit, int baud = 38400)
{
    auto port = std::make_unique<QSerialPort>(unit.portPath());
    if (!port->open(QIODevice::ReadWrite) || !port->setBaudRate(baud)) {
        qWarning() << "cannot open" << unit.portPath() << port->errorString();
        return nullptr;
    }
    return port;
}

// Waits up to a second for the bytes to leave the port. That does not mean the unit has handled
// them: it does so when the event loop next runs, in readUntil or in one of the unit's own waits.
void write(QSerialPort &port, const QByteArray &bytes)
{
    port.write(bytes);
    port.waitForBytesWritten(1000);
}

// Runs the event loop (the unit lives on it) until `done` holds for what
// has arrived, or the time is up.
QByteArray readUntil(QSerialPort &port, const std::function<bool(const QByteArray &)> &done, int timeoutMs = 3000)
{
    // Bytes pile up over the rounds and the condition sees them all, so a reply split over several
    // reads is still found. On a timeout the partial bytes are returned and the caller's
    // comparison shows them.
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        got += port.readAll();
        if (done(got) || timer.elapsed() > timeoutMs)
            return got;
        // Waiting this way, not by sleeping, is what lets the unit on the same event loop read the
        // command and write its reply.
        QTest::qWait(2);
    }
}

// The result can run on past the marker when later bytes came in the same read.
QByteArray readThrough(QSerialPort &port, const QByteArray &marker, int timeoutMs = 3000)
{
    return readUntil(port, [&marker](const QByteArray &got) { return got.contains(marker); }, timeoutMs);
}

// Everything that arrived before `marker`, which must arrive.
QByteArray before(QSerialPort &port, const QByteArray &marker)
{
    const QByteArray got = readThrough(port, marker);
    const int at = got.indexOf(marker);
    // The placeholder keeps a lost marker apart from an empty result, which means the marker was
    // the first thing to arrive.
    return at < 0 ? QByteArray("<marker missing>") : got.left(at);
}

// The command used as an end marker. Its sequence 90 is not used by the commands it is sent
// behind, so its reply cannot be mistaken for theirs.
const QByteArray kVok = command(0, QStringLiteral("0"), 1, "vok", 90);
const QByteArray kVokReply = reply(255, "vok", 90, "1");

} // namespace

// There is no shared fixture: each test, and each row of a table, builds a new unit, so records
// start empty and faults do not carry over.
class TestFakeUnit : public QObject
{
    Q_OBJECT
private slots:
    void commandSentenceGetsFramedReply_data();
    void commandSentenceGetsFramedReply();
    void setShellReplyAnswersInTurnAndEscapesTheValue();
    void damagedLinesAreNotAnswered_data();
    void damagedLinesAreNotAnswered();
    void recordsReceivedLinesByteExact();
    void faultSpoilsOnlyItsCommand_data();
    void faultSpoilsOnlyItsCommand();
    void longLineAndBadChecksum();
    void lateReplyComesAfterLaterAnswers();
    void faultScopeAndCount();
    void hangUpClosesTheLine();
    void answersOnlyAtItsRate_data();
    void answersOnlyAtItsRate();
    void familiesAnswerTheirQueries_data();
    void familiesAnswerTheirQueries();
    void testModeExchange_data();
    void testModeExchange();
    void sendPassesBytesUnchanged();
};

// The escaped column is what goes on the wire and what the reply echoes, while text is the decoded
// form the unit should record. The expected column also supplies the reply code, so that code
// needs no column of its own.
void TestFakeUnit::commandSentenceGetsFramedReply_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("returnType");
    QTest::addColumn<QByteArray>("escaped");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accessOk");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("version") << "tarvel" << 0 << "0" << 2 << QByteArray("appver") << "appver" << true
                             << reply(255, "appver", 5, "040200.01.07.00");
    QTest::newRow("regex row echoes its capture")
        << "tarvel" << 0 << "0" << 1 << QByteArray("setwirelesspoweroff 1") << "setwirelesspoweroff 1" << true
        << reply(255, "setwirelesspoweroff 1", 5, "1");
    // An escape is '^' and two hex digits of the character code: the comma, 0x2C, travels as ^2C
    // and is recorded as a plain comma.
    QTest::newRow("level-2 setting, escaped comma")
        << "vossik" << 2 << kCodes.access.at(2) << 1 << QByteArray("setaisfreq 1^2C 161975000")
        << "setaisfreq 1, 161975000" << true << reply(255, "setaisfreq 1^2C 161975000", 5, "");
    QTest::newRow("quoted text with escapes")
        << "vossik" << 2 << kCodes.access.at(2) << 1 << QByteArray("setmsg25txt \"AB^2CC^2A\"")
        << "setmsg25txt \"AB,C*\"" << true << reply(255, "setmsg25txt \"AB^2CC^2A\"", 5, "");
    // A wrong code and a level that is too low both get reply code 1, but they are recorded
    // differently: here accessOk is false, while in the next row the code fits its level and
    // accessOk stays true.
    QTest::newRow("wrong access code refused")
        << "tarvel" << 2 << "0x5E1F08A5" << 1 << QByteArray("getvdrstart") << "getvdrstart" << false
        << reply(1, "getvdrstart", 5, "");
    QTest::newRow("level too low refused")
        << "vossik" << 0 << "0" << 1 << QByteArray("nvgeti \"destmmsi\"") << "nvgeti \"destmmsi\"" << true
        << reply(1, "nvgeti \"destmmsi\"", 5, "");
    QTest::newRow("unknown command") << "tarvel" << 0 << "0" << 1 << QByteArray("frobnicate") << "frobnicate"
                                     << true << reply(0, "frobnicate", 5, "");
    // The limit counts all but CR LF. "$PDXV,255," takes 10 characters, ",5," takes 3 and the
    // checksum with its star 3, which leaves 64 for the echo; the cut therefore falls after the V
    // of the second alphabet.
    QTest::newRow("echo cut to fit 80 characters")
        << "vossik" << 2 << kCodes.access.at(2) << 1
        << QByteArray("setmsg25txt \"ABCDEFGHIJKLMNOPQRSTUVWXYZ^2CABCDEFGHIJKLMNOPQRSTUVWXYZ\"")
        << "setmsg25txt \"ABCDEFGHIJKLMNOPQRSTUVWXYZ,ABCDEFGHIJKLMNOPQRSTUVWXYZ\"" << true
        << reply(255, "setmsg25txt \"ABCDEFGHIJKLMNOPQRSTUVWXYZ^2CABCDEFGHIJKLMNOPQRSTUV", 5, "");
    const QByteArray fifty(50, 'A');
    // The text before the escape is 13 + 50 = 63 characters, so one of the 64 is left. ^2C needs
    // three, so it is dropped whole and the sentence ends at 79 characters.
    QTest::newRow("cut keeps escapes whole")
        << "vossik" << 2 << kCodes.access.at(2) << 1 << QByteArray("setmsg25txt \"" + fifty + "^2CXYZ\"")
        << QString::fromLatin1("setmsg25txt \"" + fifty + ",XYZ\"") << true
        << reply(255, "setmsg25txt \"" + fifty, 5, "");
}

void TestFakeUnit::commandSentenceGetsFramedReply()
{
    QFETCH(QString, family);
    QFETCH(int, level);
    QFETCH(QString, code);
    QFETCH(int, returnType);
    QFETCH(QByteArray, escaped);
    QFETCH(QString, text);
    QFETCH(bool, accessOk);
    QFETCH(QByteArray, expected);

    auto unit = makeUnit(family);
    QVERIFY(unit && unit->isOpen());
    auto port = openPort(*unit);
    QVERIFY(port);
    write(*port, command(level, code, returnType, escaped, 5));
    // Stops once enough bytes are in, so a reply that is too short runs into the timeout and fails
    // the comparison with what did arrive.
    const QByteArray got = readUntil(*port, [&](const QByteArray &b) { return b.size() >= expected.size(); });
    QCOMPARE(got, expected);
    // Checks the table itself: without its CR LF, an expected reply must fit in 80 characters.
    QVERIFY(expected.size() - 2 <= 80);

    QCOMPARE(unit->commands().size(), 1);
    const FakeUnit::Command c = unit->commands().first();
    QVERIFY(c.wellFormed && c.checksumOk);
    QCOMPARE(c.level, level);
    QCOMPARE(c.accessOk, accessOk);
    QCOMPARE(c.returnType, returnType);
    QCOMPARE(c.escaped, QString::fromLatin1(escaped));
    QCOMPARE(c.text, text);
    QCOMPARE(c.sequence, qint64(5));
    // The reply code is the second comma-separated field, so "$PDXV,255,appver,..." gives 255.
    QCOMPARE(c.replyCode, expected.split(',').at(1).toInt());
}

void TestFakeUnit::setShellReplyAnswersInTurnAndEscapesTheValue()
{
    auto unit = makeUnit(QStringLiteral("tarvel"));
    QVERIFY(unit);
    // Two values serve three requests: the first gets "0", the second "A,B*", and the third gets
    // the last value again. The values are given in plain form and the unit escapes them.
    unit->setShellReply(QStringLiteral("getatstate"), {QStringLiteral("0"), QStringLiteral("A,B*")});
    auto port = openPort(*unit);
    QVERIFY(port);
    const QByteArray expected = reply(255, "getatstate", 1, "0") + reply(255, "getatstate", 2, "A^2CB^2A")
        + reply(255, "getatstate", 3, "A^2CB^2A");
    for (int seq = 1; seq <= 3; ++seq)
        write(*port, command(0, QStringLiteral("0"), 1, "getatstate", seq));
    QCOMPARE(readUntil(*port, [&](const QByteArray &b) { return b.size() >= expected.size(); }), expected);
}

// The three flags are what the unit should record for the line. When isCommand is false no record
// is expected and the other two flags are not looked at.
void TestFakeUnit::damagedLinesAreNotAnswered_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("isCommand");
    QTest::addColumn<bool>("wellFormed");
    QTest::addColumn<bool>("checksumOk");

    // The true checksum here is 5F. Index size - 3 is its second digit, just before CR LF, so the
    // line goes out with 50.
    QByteArray wrongSum = command(0, QStringLiteral("0"), 1, "vin", 5);
    wrongSum[wrongSum.size() - 3] = '0';
    // Sequence 6 gives the checksum 5C. The case matters just because there is a letter in it: the
    // last four bytes become "5c" and CR LF, which is the same number but is still refused.
    QByteArray lowerCase = command(0, QStringLiteral("0"), 1, "vin", 6);
    lowerCase = lowerCase.left(lowerCase.size() - 4) + lowerCase.mid(lowerCase.size() - 4).toLower();
    // Takes out the CR and keeps the LF, so the unit still sees the end of a line but does not
    // count it as a command.
    QByteArray noCr = command(0, QStringLiteral("0"), 1, "vin", 7);
    noCr.remove(noCr.size() - 2, 1);

    QTest::newRow("wrong checksum") << wrongSum << true << true << false;
    QTest::newRow("lower-case checksum digits") << lowerCase << true << true << false;
    QTest::newRow("no CR before LF") << noCr << false << false << false;
    // The bare comma splits the command text in two and gives the sentence one field too many. The
    // checksum is right for the bytes as sent, so the form alone is at fault.
    QTest::newRow("comma left unescaped")
        << command(2, kCodes.access.at(2), 1, "setaisfreq 1, 161975000", 8) << true << false << true;
    QTest::newRow("dollar left unescaped")
        << command(2, kCodes.access.at(2), 1, "setmsg14txt \"$1\"", 9) << true << false << true;
    QTest::newRow("sequence not a number") << frame("$PDXV,0,0,0,1,vin,x") << true << false << true;
    QTest::newRow("standard query with wrong checksum") << QByteArray("$U0AIQ,SSD*00\r\n") << false << false
                                                        << false;
}

void TestFakeUnit::damagedLinesAreNotAnswered()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, isCommand);
    QFETCH(bool, wellFormed);
    QFETCH(bool, checksumOk);

    auto unit = makeUnit(QStringLiteral("tarvel"));
    QVERIFY(unit);
    auto port = openPort(*unit);
    QVERIFY(port);
    // Both sentences go out together. An answer to the damaged one would have to come before the
    // reply to the good one, so an empty result proves silence without waiting for a timeout.
    write(*port, line + kVok);
    QCOMPARE(before(*port, kVokReply), QByteArray());
    QCOMPARE(unit->received().first(), line);
    // The good command behind the line is recorded too, hence two records or one.
    QCOMPARE(unit->commands().size(), isCommand ? 2 : 1);
    if (isCommand) {
        const FakeUnit::Command c = unit->commands().first();
        QCOMPARE(c.wellFormed, wellFormed);
        // For a sentence that is not well formed the recorded checksum flag is left unchecked.
        if (wellFormed)
            QCOMPARE(c.checksumOk, checksumOk);
        // A recorded reply code of -1 means that no answer was given.
        QCOMPARE(c.replyCode, -1);
    }
}

void TestFakeUnit::recordsReceivedLinesByteExact()
{
    auto unit = makeUnit(QStringLiteral("tarvel"));
    QVERIFY(unit);
    auto port = openPort(*unit);
    QVERIFY(port);
    // The length is passed because the data starts with a NUL, at which a plain string constructor
    // would stop: 3 bytes, 7 for " binary" and 2 for CR LF make 12.
    const QByteArray binary("\x00\xff\x80 binary\r\n", 12);
    write(*port, "first ");
    // A fragment without a line end is not yet a line. This wait also runs the event loop, so the
    // unit can take in the fragment before the rest is sent.
    QCOMPARE(unit->waitForLine("first", 100), -1);
    write(*port, "line\r\n" + binary + "\r\n");
    write(*port, "no end yet");

    // The search starts at index 1 and matches the beginning of a line. The binary line at 1
    // merely ends in CR LF, so the bare line end at 2 is the one found.
    QCOMPARE(unit->waitForLine("\r\n", 2000, 1), 2);
    QCOMPARE(unit->received(),
             (QList<QByteArray>{QByteArray("first line\r\n"), binary, QByteArray("\r\n")}));
    QCOMPARE(unit->waitForLineMatching([](const QByteArray &l) { return l.contains("binary"); }, 0), 1);
    // Retried because the unfinished tail was a separate write and may reach the unit after the
    // lines before it.
    QTRY_COMPARE(unit->pendingInput(), QByteArray("no end yet"));
    // Starting at index 1 skips the matching line at 0, so an old line is not taken for a new one.
    QCOMPARE(unit->waitForLine("first", 0, 1), -1);
}

// The expected column holds all that may arrive before the marker's reply. For the sequence fault
// the parameter is the offset, and 0 stands for one: 7 becomes 8, while 5 turns it into 12.
void TestFakeUnit::faultSpoilsOnlyItsCommand_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("param");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray normal = reply(255, "vin", 7, "12000");
    QTest::newRow("none") << QString() << 0 << normal;
    QTest::newRow("no-reply") << "no-reply" << 0 << QByteArray();
    QTest::newRow("duplicate-reply") << "duplicate-reply" << 0 << normal + normal;
    QTest::newRow("reply-254") << "reply-254" << 0 << reply(254, "vin", 7, "");
    QTest::newRow("reply-1") << "reply-1" << 0 << reply(1, "vin", 7, "");
    QTest::newRow("empty-value") << "empty-value" << 0 << reply(255, "vin", 7, "");
    QTest::newRow("wrong-sequence") << "wrong-sequence" << 0 << reply(255, "vin", 8, "12000");
    QTest::newRow("wrong-sequence by 5") << "wrong-sequence" << 5 << reply(255, "vin", 12, "12000");
    QTest::newRow("noise") << "noise" << 0 << FakeUnit::defaultNoise() + normal;
}

void TestFakeUnit::faultSpoilsOnlyItsCommand()
{
    QFETCH(QString, fault);
    QFETCH(int, param);
    QFETCH(QByteArray, expected);

    auto unit = makeUnit(QStringLiteral("tarvel"));
    QVERIFY(unit);
    if (!fault.isEmpty()) {
        FakeUnit::Fault f;
        QVERIFY(FakeUnit::faultFromName(fault, &f));
        // The fault is tied to "vin", so the marker command sent behind it is answered normally
        // and can still end the read.
        unit->addFault(f, QStringLiteral("vin"), param);
    }
    auto port = openPort(*unit);
    QVERIFY(port);
    write(*port, command(0, QStringLiteral("0"), 1, "vin", 7) + kVok);
    QCOMPARE(before(*port, kVokReply), expected);
    // Noise must leave the sentence behind it findable: no start character,
    // no line end, and no NUL, at which a reader may stop.
    if (fault == QLatin1String("noise")) {
        for (const char c : {'$', '!', '\n', '\0'})
            QVERIFY(!FakeUnit::defaultNoise().contains(c));
    }
}

void TestFakeUnit::longLineAndBadChecksum()
{
    auto unit = makeUnit(QStringLiteral("tarvel"));
    QVERIFY(unit);
    // The parameter is the length of the whole extra line, CR LF included. It comes ahead of the
    // normal reply and does not replace it.
    unit->addFault(FakeUnit::Fault::LongLine, QStringLiteral("vin"), 300);
    unit->addFault(FakeUnit::Fault::BadChecksum, QStringLiteral("vok"));
    auto port = openPort(*unit);
    QVERIFY(port);
    write(*port, command(0, QStringLiteral("0"), 1, "vin", 7) + kVok);
    const QByteArray got = readUntil(*port, [](const QByteArray &b) { return b.count('\n') >= 3; });
    const QList<QByteArray> lines = got.split('\n');
    // Three line ends split the bytes into four pieces, the last of them empty. Each piece has
    // lost its LF, which is put back before comparing.
    QCOMPARE(lines.size(), 4);

    const QByteArray longLine = lines.at(0) + '\n';
    QCOMPARE(longLine.size(), 300);
    // Cutting five bytes removes the star, two digits and CR LF. Framing the rest again must give
    // the same line, so the long line carries a right checksum.
    QCOMPARE(frame(longLine.left(longLine.size() - 5)), longLine);
    QCOMPARE(lines.at(1) + '\n', reply(255, "vin", 7, "12000"));

    const QByteArray damaged = lines.at(2) + '\n';
    QVERIFY(damaged != kVokReply);
    // The text up to the star is untouched; the damage lies in the last four bytes, the two
    // checksum digits and CR LF.
    QCOMPARE(damaged.left(damaged.size() - 4), kVokReply.left(kVokReply.size() - 4));
}

void TestFakeUnit::lateReplyComesAfterLaterAnswers()
{
    auto unit = makeUnit(QStringLiteral("tarvel"));
    QVERIFY(unit);
    unit->addFault(FakeUnit::Fault::LateReply, QStringLiteral("vin"), 300);
    auto port = openPort(*unit);
    QVERIFY(port);
    QElapsedTimer sentAt;
    // Started before the write, so the measured time covers the whole delay of at least 300 ms.
    sentAt.start();
    write(*port, command(0, QStringLiteral("0"), 1, "vin", 7) + kVok);
    const QByteArray late = reply(255, "vin", 7, "12000");
    const QByteArray got = readThrough(*port, late);
    QVERIFY(sentAt.elapsed() >= 300);
    QCOMPARE(got, kVokReply + late);
}

void TestFakeUnit::faultScopeAndCount()
{
    auto unit = makeUnit(QStringLiteral("tarvel"));
    QVERIFY(unit);
    // Global, and for two answers only: the first two commands of any kind
    // lose their value, the third keeps it.
    unit->addFault(FakeUnit::Fault::EmptyValue, QString(), 0, 2);
    auto port = openPort(*unit);
    QVERIFY(port);
    // Two different commands use up the count of two. The third repeats the first one's name,
    // which shows that the count ended the fault and not the command.
    write(*port, command(0, QStringLiteral("0"), 1, "vin", 1) + command(0, QStringLiteral("0"), 1, "vswr", 2)
                     + command(0, QStringLiteral("0"), 1, "vin", 3));
    const QByteArray expected = reply(255, "vin", 1, "") + reply(255, "vswr", 2, "") + reply(255, "vin", 3, "12000");
    QCOMPARE(readUntil(*port, [&](const QByteArray &b) { return b.size() >= expected.size(); }), expected);
}

void TestFakeUnit::hangUpClosesTheLine()
{
    auto unit = FakeUnit::vossik(kCodes);
    QVERIFY(unit->isOpen());
    unit->addFault(FakeUnit::Fault::HangUp, QStringLiteral("deepsleep"));
    auto port = openPort(*unit);
    QVERIFY(port);
    // A normal exchange first shows that the line works, and it takes index 0 in the command list,
    // so the next command is found at 1.
    write(*port, kVok);
    QCOMPARE(before(*port, kVokReply), QByteArray());
    write(*port, command(2, kCodes.access.at(2), 1, "deepsleep", 91));
    QCOMPARE(unit->waitForCommand(QStringLiteral("deepsleep"), 3000), 1);
    QVERIFY(!unit->isOpen());
    QCOMPARE(unit->commands().last().replyCode, -1);
    QVERIFY(!unit->send("late\r\n"));
    // The read is there for its effect and its bytes are dropped; the port's error state is what
    // decides. The outer parentheses keep the comma from splitting the macro's arguments.
    QTRY_VERIFY_WITH_TIMEOUT((port->readAll(), port->error() != QSerialPort::NoError), 3000);
}

void TestFakeUnit::answersOnlyAtItsRate_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("garbage");
    QTest::newRow("silent") << "baud-silent" << false;
    QTest::newRow("garbage") << "baud-garbage" << true;
}

void TestFakeUnit::answersOnlyAtItsRate()
{
    QFETCH(QString, fault);
    QFETCH(bool, garbage);

    auto unit = makeUnit(QStringLiteral("tarvel"));
    QVERIFY(unit);
    // The unit listens at 4800 while the port opens at 38400. The fault is added without a command
    // name, so it is not tied to one.
    unit->setBaudRate(4800);
    FakeUnit::Fault f;
    QVERIFY(FakeUnit::faultFromName(fault, &f));
    unit->addFault(f);
    auto port = openPort(*unit, 38400);
    QVERIFY(port);

    write(*port, command(0, QStringLiteral("0"), 1, "appver", 1));
    // Once the unit has heard the line it has given all it will give at this rate.
    QCOMPARE(unit->waitForLine("$PDXV", 2000), 0);
    // The line was recorded as received, but at the wrong rate it does not count as a command.
    QVERIFY(unit->commands().isEmpty());

    QVERIFY(port->setBaudRate(4800));
    QCOMPARE(unit->lineSpeed(), 4800);
    write(*port, kVok);
    // Bytes the unit sent at the wrong rate are still unread in the port, so they show up ahead of
    // this reply.
    const QByteArray junk = before(*port, kVokReply);
    if (garbage) {
        QVERIFY(!junk.isEmpty());
        QVERIFY(!junk.contains('$') && !junk.contains('\n') && !junk.contains('\0'));
        for (const char c : junk)
            QVERIFY(static_cast<unsigned char>(c) >= 0x80);
    } else {
        QCOMPARE(junk, QByteArray());
    }
    // Just the command sent at the right rate is on record.
    QCOMPARE(unit->commands().size(), 1);
}

// One request per row, sent in its final framed form, with all the bytes it should bring back.
void TestFakeUnit::familiesAnswerTheirQueries_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray appver = command(0, QStringLiteral("0"), 2, "appver", 3);
    QTest::newRow("tarvel version") << "tarvel" << appver << reply(255, "appver", 3, "040200.01.07.00");
    QTest::newRow("tarvel-ii-cs version") << "tarvel-ii-cs" << appver << reply(255, "appver", 3, "140100.02.03.00");
    QTest::newRow("tarvel-ii-so version") << "tarvel-ii-so" << appver << reply(255, "appver", 3, "150100.02.03.00");
    QTest::newRow("vossik version") << "vossik" << appver << reply(255, "appver", 3, "050200.01.02.00");
    QTest::newRow("static data") << "tarvel" << frame("$U0AIQ,SSD")
                                 << frame("$AISSD,QMTEST1,QUAYMARK TEST,10,5,2,3,0,AI");
    QTest::newRow("MMSI setting answered with the new MMSI")
        << "tarvel-ii-cs" << frame("$U0SMM,C,,211000001,") << frame("$AISMM,R,,211000001,");
    QTest::newRow("tarvel-ii-so MMSI by EPV") << "tarvel-ii-so" << frame("$EIEPV,Q,AI,,106")
                                              << frame("$AIEPV,R,AI,235012345,106,235012345");
    // The acknowledgement is a framed sentence, but the restart notice after it is a bare text
    // line without a checksum.
    QTest::newRow("vossik reset announces the restart")
        << "vossik" << command(0, QStringLiteral("0"), 1, "reset", 4)
        << reply(255, "reset", 4, "") + "Application: 050200.01.02.00\r\n";
}

void TestFakeUnit::familiesAnswerTheirQueries()
{
    QFETCH(QString, family);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, expected);

    auto unit = makeUnit(family);
    QVERIFY(unit);
    auto port = openPort(*unit);
    QVERIFY(port);
    write(*port, sent);
    QCOMPARE(readUntil(*port, [&](const QByteArray &b) { return b.size() >= expected.size(); }), expected);
}

void TestFakeUnit::testModeExchange_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QByteArray>("banner");
    QTest::newRow("olvane-iii") << "olvane-iii" << QByteArray("Olvane III test mode\r\n");
    QTest::newRow("class-a") << "class-a" << QByteArray("Class A transponder 030200 test mode\r\n");
}

void TestFakeUnit::testModeExchange()
{
    QFETCH(QString, family);
    QFETCH(QByteArray, banner);

    auto unit = makeUnit(family);
    QVERIFY(unit);
    auto port = openPort(*unit);
    QVERIFY(port);
    // Outside test mode "#" commands, the shell and a wrong phrase get nothing.
    write(*port, "#0011\r\n" + command(0, QStringLiteral("0"), 2, "appver", 1) + frame("$PEHX,007,,,wrong phrase")
                     + frame("$PEHX,007,,," + kCodes.testModePhrase.toLatin1()));
    // Three ignored lines went out ahead of the right phrase, so the banner must be the very first
    // thing to arrive.
    QCOMPARE(readThrough(*port, banner), banner);
    QCOMPARE(unit->state(), QStringLiteral("test"));
    // In test mode the first command comes back with '%' in place of '#'. The second one is
    // answered with the farewell and takes the unit back to idle.
    write(*port, "#0011\r\n#001F\r\n");
    const QByteArray expected("%0011\r\nGoodbye\r\n");
    QCOMPARE(readThrough(*port, expected), expected);
    QCOMPARE(unit->state(), QStringLiteral("idle"));
}

void TestFakeUnit::sendPassesBytesUnchanged()
{
    auto unit = makeUnit(QStringLiteral("tarvel"));
    QVERIFY(unit);
    auto port = openPort(*unit);
    QVERIFY(port);
    // Two bytes outside printable text and 14 of an unfinished sentence make 16. There is no line
    // end, so the unit must pass it on without waiting for one or adding one.
    const QByteArray raw("\x01\xfe$GPRMC,partial", 16);
    QVERIFY(unit->send(raw));
    QVERIFY(unit->sendSentence("$GPTXT,01,01,02,hello"));
    const QByteArray expected = raw + frame("$GPTXT,01,01,02,hello");
    QCOMPARE(readUntil(*port, [&](const QByteArray &b) { return b.size() >= expected.size(); }), expected);
    // One entry per call, and the second holds the framed form, not the text that was passed in.
    QCOMPARE(unit->sent(), (QList<QByteArray>{raw, frame("$GPTXT,01,01,02,hello")}));
}

// The guiless main creates an application object without a display, which is enough for serial
// ports and timers. The moc file is included below because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TestFakeUnit)
#include "tst_fakeunit.moc"
