#include <QtTest>
#include <QTemporaryDir>

#include "PtyPair.h"
#include "Redaction.h"
#include "SerialController.h"

#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// A link opened on the slave of a pseudo-terminal pair; the test plays the
// unit on the master.
struct Fixture
{
    // Members are built in this order and destroyed in reverse. The spies need a link that already
    // exists, and the link must go before the pseudo-terminal it has open, so pty stays first and
    // the spies stay last.
    PtyPair pty;
    SerialController link;
    QSignalSpy received{&link, &SerialController::Received};
    QSignalSpy shown{&link, &SerialController::ReceivedForDisplay};
    QSignalSpy sent{&link, &SerialController::Sent};
    QSignalSpy sendError{&link, &SerialController::SendError};
    QSignalSpy saveError{&link, &SerialController::SaveError};
    QSignalSpy closed{&link, &SerialController::Closed};

    // Opens the pair before asking the link for its slave path, since && stops at the first
    // failure. Replay tests skip this call and use the link with no port at all.
    bool open(SerialController::AISBuadRate rate = SerialController::BAUD38400)
    {
        return pty.open() && link.Open(pty.slavePath(), rate);
    }
    // Hands the link these bytes in a read of their own.
    bool feed(const QByteArray &bytes) { return pty.write(bytes) && pty.waitUntilTaken(); }
};

// Takes the first argument of each recorded emission, in order of arrival, so one comparison
// checks content, count and order together. A signal that never fired gives an empty list.
QStringList texts(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toString();
    return out;
}

// A file that cannot be opened reads as empty, the same as a file with no content. A test that
// relies on unchanged content therefore checks first that the bytes are not empty.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The logged lines without the log's own comment lines.
QList<QByteArray> logBody(const QString &path)
{
    // Splitting takes away the '\n', so it is put back on each kept line, while the '\r' stays in
    // place throughout. The empty piece after the last '\n' is dropped, so "a\r\n" gives one entry
    // and not two.
    QList<QByteArray> body;
    for (const QByteArray &line : fileBytes(path).split('\n')) {
        if (!line.isEmpty() && !line.startsWith('#'))
            body << line + '\n';
    }
    return body;
}

} // namespace

class TestSerialController : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and is removed with its contents. A test run once per data
    // row opens the same file name again, which WriteOnly truncates, so no row sees an earlier
    // row's bytes.
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    // Runs after each test function and each data row. The declared port is static state of the
    // class, so leaving it set would change what later tests see.
    void cleanup() { SerialController::DeclareUnitPortForTesting(QString()); }

    // ---- line assembly -----------------------------------------------------

    void lineInPiecesIsEmittedAndLoggedOnce()
    {
        Fixture f;
        QVERIFY(f.open());
        const QString log = m_dir.filePath("pieces.log");
        QVERIFY(f.link.OpenSaveFile(log));

        QVERIFY(f.feed("$GPTXT,01,"));
        QVERIFY(f.feed("01,02,hel"));
        // Two reads have arrived but no line end, so nothing may be emitted yet. The check can
        // follow at once because feed() returns only when the bytes have been taken.
        QCOMPARE(f.received.count(), 0);
        QVERIFY(f.feed("lo*00\r\n"));
        QCOMPARE(texts(f.received), QStringList{"$GPTXT,01,01,02,hello*00\r\n"});
        QCOMPARE(texts(f.shown), texts(f.received));

        QVERIFY(f.link.CloseSave());
        QCOMPARE(logBody(log), QList<QByteArray>{"$GPTXT,01,01,02,hello*00\r\n"});
    }

    void promptIsPassedOnAtOnceAndNotLogged()
    {
        Fixture f;
        QVERIFY(f.open());
        const QString log = m_dir.filePath("prompt.log");
        QVERIFY(f.link.OpenSaveFile(log));

        // The '>' arrives while the head of a line is still pending. It must go out first and
        // leave that head untouched, so "$GPTXT,01" and ",01,02,x*00\r\n" still join into one line
        // afterwards.
        QVERIFY(f.feed("$GPTXT,01"));
        QVERIFY(f.feed(">"));
        QCOMPARE(texts(f.received), QStringList{">"});
        QVERIFY(f.feed(",01,02,x*00\r\n"));
        QCOMPARE(texts(f.received), QStringList({">", "$GPTXT,01,01,02,x*00\r\n"}));

        QVERIFY(f.link.CloseSave());
        QCOMPARE(logBody(log), QList<QByteArray>{"$GPTXT,01,01,02,x*00\r\n"});
    }

    void whatIsAPrompt_data()
    {
        // The rows mark the limits of the rule: a prompt is a read of at most two characters that
        // ends with '>'. So "x>" qualifies, "ab>" is too long, and "> " ends with a space.
        QTest::addColumn<QByteArray>("piece");
        QTest::addColumn<bool>("isPrompt");
        QTest::newRow(">") << QByteArray(">") << true;
        QTest::newRow("x>") << QByteArray("x>") << true;
        QTest::newRow("'> ' does not end with >") << QByteArray("> ") << false;
        QTest::newRow("three characters") << QByteArray("ab>") << false;
    }

    void whatIsAPrompt()
    {
        QFETCH(QByteArray, piece);
        QFETCH(bool, isPrompt);
        Fixture f;
        QVERIFY(f.open());
        QVERIFY(f.feed(piece));
        // The line end shows which way the piece went. A prompt has already been emitted, so
        // "\r\n" comes out as a line of its own; anything else was held back and comes out joined
        // to it, as in "ab>\r\n".
        QVERIFY(f.feed("\r\n"));
        if (isPrompt)
            QCOMPARE(texts(f.received), QStringList({piece, "\r\n"}));
        else
            QCOMPARE(texts(f.received), QStringList{piece + "\r\n"});
    }

    void hashLinesAreNeitherEmittedNorLogged()
    {
        Fixture f;
        QVERIFY(f.open());
        const QString log = m_dir.filePath("hash.log");
        QVERIFY(f.link.OpenSaveFile(log));
        // All three lines go in together, so the sentence between the two comments also shows that
        // skipping a '#' line stops at its own end. A bare "#" with no text counts as a comment
        // too.
        QVERIFY(f.feed("# a comment\r\n$GPTXT,01,01,02,a*00\r\n#\r\n"));
        QCOMPARE(texts(f.received), QStringList{"$GPTXT,01,01,02,a*00\r\n"});
        QVERIFY(f.link.CloseSave());
        QCOMPARE(logBody(log), QList<QByteArray>{"$GPTXT,01,01,02,a*00\r\n"});
    }

    // Only a piece that starts a line is taken as a comment: a later piece
    // of a line that begins with '#' neither loses its line nor glues the
    // line's head onto the next one.
    void hashPieceInsideALineBelongsToIt_data()
    {
        QTest::addColumn<QByteArrayList>("pieces");
        QTest::addColumn<QStringList>("expected");
        const QByteArray next = "$GPTXT,01,01,02,b*00\r\n";
        QTest::newRow("inside a line") << QByteArrayList{"$GPTXT,01,01,02,", "#1*00\r\n", next}
                                       << QStringList{"$GPTXT,01,01,02,#1*00\r\n", next};
        // The first piece is ten bytes past the bound and has no line end, so the link is still
        // discarding when "#tail\r\n" comes. That piece must end the discarding; if it were
        // skipped as a comment, the next sentence would be thrown away as well.
        QTest::newRow("ending a dropped overlong line")
            << QByteArrayList{QByteArray(SerialController::kMaxPendingLine + 10, 'y'), "#tail\r\n", next}
            << QStringList{next};
    }

    void hashPieceInsideALineBelongsToIt()
    {
        QFETCH(QByteArrayList, pieces);
        QFETCH(QStringList, expected);
        Fixture f;
        QVERIFY(f.open());
        // Each piece has to be a read of its own. Joined into one write, the '#' would no longer
        // stand at the start of a piece and the case would not arise.
        for (const QByteArray &piece : pieces)
            QVERIFY(f.feed(piece));
        QCOMPARE(texts(f.received), expected);
    }

    void overlongPartialLineIsDroppedUpToItsEnd_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("delivered");
        // The two lengths keep well clear of kMaxPendingLine, 100 below and 500 above, so the test
        // does not fix what happens exactly at the bound.
        QTest::newRow("within the bound") << SerialController::kMaxPendingLine - 100 << true;
        QTest::newRow("past the bound") << SerialController::kMaxPendingLine + 500 << false;
    }

    void overlongPartialLineIsDroppedUpToItsEnd()
    {
        QFETCH(int, length);
        QFETCH(bool, delivered);
        Fixture f;
        QVERIFY(f.open());
        const QByteArray longLine = QByteArray(length, 'y') + "\r\n";
        QVERIFY(f.feed(longLine));
        // A normal sentence follows in both rows. After a dropped line it must arrive whole, with
        // no leftover 'y' in front of it, which shows that dropping ended at the line end.
        QVERIFY(f.feed("$GPTXT,01,01,02,b*00\r\n"));
        QStringList expected;
        if (delivered)
            expected << QString::fromLatin1(longLine);
        expected << "$GPTXT,01,01,02,b*00\r\n";
        QCOMPARE(texts(f.received), expected);
    }

    // More pieces waiting than one read pass takes: the rest must come
    // without the unit sending anything more.
    void burstIsDeliveredWithoutNewBytes()
    {
        Fixture f;
        QVERIFY(f.open());
        QByteArray burst;
        QStringList expected;
        for (int i = 0; i < 400; ++i) {
            // Numbers are padded to three digits, so each line is six bytes, "L000\r\n" to
            // "L399\r\n", and the burst is 2400 bytes. The numbering makes a lost, repeated or
            // reordered line visible in the final comparison.
            const QByteArray line = "L" + QByteArray::number(i).rightJustified(3, '0') + "\r\n";
            burst += line;
            expected << QString::fromLatin1(line);
        }
        // Written without waiting for it to be taken, unlike feed(). The event loop runs only in
        // the timed check that follows, so the link has to come back for the remainder by itself.
        QVERIFY(f.pty.write(burst));
        QTRY_COMPARE_WITH_TIMEOUT(f.received.count(), 400, 5000);
        QCOMPARE(texts(f.received), expected);
    }

    // ---- sending -----------------------------------------------------------

    // A pseudo-terminal refuses DTR when the link opens; that must not make
    // the sends look failed.
    void sendReachesTheOtherEndByteForByte()
    {
        Fixture f;
        QVERIFY(f.open());
        // Mixes bytes above 0x7f with a control byte. Each character must leave as exactly one
        // Latin-1 byte; UTF-8 would turn \xe9 into two bytes and the comparison would fail.
        const QString text = QString::fromLatin1("$GPTXT,01,01,02,\xb0\xe9\xff\x01*00\r\n");
        const QByteArray bytes = text.toLatin1();
        for (int i = 0; i < 2; ++i) {
            f.link.OnSend(text);
            QCOMPARE(f.pty.readUntil([&](const QByteArray &b) { return b.size() >= bytes.size(); }, 2000), bytes);
        }
        QCOMPARE(f.sendError.count(), 0);
        QCOMPARE(texts(f.sent), QStringList({"> " + text, "> " + text}));
    }

    void sendWithNothingOpenOrDuringReplayIsDropped()
    {
        Fixture f;
        // With nothing open, a send is dropped in silence: neither Sent nor SendError fires. The
        // second send, during a replay, must behave the same, so one pair of counts at the end
        // covers both.
        f.link.OnSend("$GPTXT,01,01,02,a*00\r\n");
        const QString log = m_dir.filePath("short.log");
        {
            // The file lives in its own scope so that it is closed, and its buffered bytes written
            // out, before the link opens it for replay.
            QFile file(log);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("$GPTXT,01,01,02,a*00\r\n");
        }
        QVERIFY(f.link.OpenFile(log));
        f.link.OnSend("$GPTXT,01,01,02,b*00\r\n");
        QCOMPARE(f.sent.count(), 0);
        QCOMPARE(f.sendError.count(), 0);
    }

    // The unit gets the secret; the view and the log never show it; the
    // engine gets the unit's echo unaltered.
    void secretsAreMaskedForDisplayAndLogOnly()
    {
        Fixture f;
        QVERIFY(f.open());
        const QString log = m_dir.filePath("secret.log");
        QVERIFY(f.link.OpenSaveFile(log));
        const QString sentence = "$PDXV,0,2,0x1234ABCD,1,deepsleep,7*00\r\n";
        const QString masked = "$PDXV,0,2," + RedactionMask() + ",1,deepsleep,7*00\r\n";

        f.link.OnSend(sentence);
        QCOMPARE(f.pty.readLines(1, 2000), sentence.toLatin1());
        // Sent carries the masked text, although the master has just read the real value. The "> "
        // in front belongs to the signal only and is not among the bytes on the wire.
        QCOMPARE(texts(f.sent), QStringList{"> " + masked});

        QVERIFY(f.feed(sentence.toLatin1()));
        QCOMPARE(texts(f.received), QStringList{sentence});
        QCOMPARE(texts(f.shown), QStringList{masked});
        QVERIFY(f.link.CloseSave());
        QVERIFY(!fileBytes(log).contains("0x1234ABCD"));
        // Recording was already on when the sentence was sent, yet the log holds one line, the
        // unit's echo. Sending does not itself write to the log; sent text gets there only when
        // the unit echoes it.
        QCOMPARE(logBody(log), QList<QByteArray>{masked.toLatin1()});
    }

    // ---- traffic log and replay ---------------------------------------------

    void logHeaderAndFooter()
    {
        Fixture f;
        QVERIFY(f.open());
        const QString log = m_dir.filePath("frame.log");
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QVERIFY(f.link.OpenSaveFile(log));
        // A second log is refused while one is being recorded, and the first goes on unharmed. In
        // the same way CloseSave() returns true once and then false, as nothing is left to close.
        QVERIFY(!f.link.OpenSaveFile(m_dir.filePath("second.log")));
        QVERIFY(f.feed("$GPTXT,01,01,02,a*00\r\n"));
        QVERIFY(f.link.CloseSave());
        QVERIFY(!f.link.CloseSave());
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);

        const QByteArray bytes = fileBytes(log);
        QVERIFY(bytes.endsWith("\r\n"));
        QList<QByteArray> lines = bytes.split('\n');
        // The file ends with '\n', so the split leaves an empty last entry, removed here. Seven
        // lines remain: three of header, the one sentence, and three of footer.
        lines.removeLast();
        QCOMPARE(lines.size(), 7);
        for (const QByteArray &line : lines)
            QVERIFY2(line.endsWith('\r'), line.constData());
        QCOMPARE(lines[0], QByteArray("#\r"));
        QCOMPARE(lines[2], QByteArray("#\r"));
        QCOMPARE(lines[3], QByteArray("$GPTXT,01,01,02,a*00\r"));
        QCOMPARE(lines[4], QByteArray("#\r"));
        QCOMPARE(lines[6], QByteArray("#\r"));
        const struct {
            int index;
            const char *prefix;
        } stamps[] = {{1, "# Quaymark2 Started log file at "}, {5, "# Quaymark2 Stopped log file at "}};
        for (const auto &stamp : stamps) {
            const QByteArray line = lines[stamp.index].chopped(1);
            QVERIFY2(line.startsWith(stamp.prefix), line.constData());
            const QString when = QString::fromLatin1(line.mid(int(qstrlen(stamp.prefix))));
            QVERIFY2(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d \\d{4}/\\d\\d/\\d\\d$").match(when).hasMatch(), qPrintable(when));
            const QDateTime t = QDateTime::fromString(when, "hh:mm:ss yyyy/MM/dd");
            // The stamp has whole seconds only, so the lower limit is cut to a whole second as
            // well. A limit of 12:00:04.700 becomes 12:00:04.000; otherwise a stamp of 12:00:04
            // would wrongly look too early.
            QVERIFY(t >= before.addMSecs(-before.time().msec()) && t <= after);
        }
    }

    void destroyingTheLinkEndsItsLog()
    {
        const QString log = m_dir.filePath("destroyed.log");
        {
            Fixture f;
            QVERIFY(f.open());
            QVERIFY(f.link.OpenSaveFile(log));
        }
        const QList<QByteArray> lines = fileBytes(log).split('\n');
        // Counted from the end: the last entry is the empty one after the final '\n', the one
        // before it is the closing "#\r", and the third from the end is the stop line.
        QVERIFY(lines.size() >= 3);
        QVERIFY(lines[lines.size() - 3].startsWith("# Quaymark2 Stopped log file at "));
    }

    void failedLogWriteIsReportedOnce()
    {
        if (!QFile::exists("/dev/full"))
            QSKIP("no /dev/full on this system");
        Fixture f;
        QVERIFY(f.open());
        // This device opens normally but fails each write for lack of space, so the error appears
        // only once data is logged. Two lines are fed, yet one report is expected, both lines
        // still reach the receiver, and CloseSave() still succeeds.
        QVERIFY(f.link.OpenSaveFile("/dev/full"));
        QVERIFY(f.feed("$GPTXT,01,01,02,a*00\r\n$GPTXT,01,01,02,b*00\r\n"));
        QCOMPARE(f.saveError.count(), 1);
        QCOMPARE(f.received.count(), 2);
        const QString message = f.link.GetSaveErrorMessage();
        QVERIFY2(!message.isEmpty() && message != "Unknown error", qPrintable(message));
        QVERIFY(f.link.CloseSave());
    }

    void failedLogOpenKeepsItsErrorText()
    {
        SerialController link;
        QCOMPARE(link.GetSaveErrorMessage(), QString("Unknown error"));
        QVERIFY(!link.OpenSaveFile(m_dir.filePath("no-such-dir/x.log")));
        const QString message = link.GetSaveErrorMessage();
        QVERIFY2(!message.isEmpty() && message != "Unknown error", qPrintable(message));
    }

    // A session logged and replayed gives the same lines in the same order,
    // every byte intact; lines that begin with '>' come back as sent text.
    void replayGivesTheLoggedSessionBack()
    {
        const QString log = m_dir.filePath("session.log");
        const QByteArray first("$GPTXT,01,01,02,caf\xe9 \xb0\xff*00\r\n");
        // Begins with "> ", as an echoed command does. Live it is an ordinary received line and is
        // logged; on replay the same '>' turns it into a Sent event. The lone ">" fed before it is
        // a prompt and leaves nothing in the log.
        const QByteArray echo("> $PDXV,0,0,0,1,vin,5*5F\r\n");
        const QByteArray last("$AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0*24\r\n");
        {
            Fixture f;
            QVERIFY(f.open());
            QVERIFY(f.link.OpenSaveFile(log));
            QVERIFY(f.feed(first));
            QVERIFY(f.feed("# from the unit\r\n"));
            QVERIFY(f.feed(">"));
            QVERIFY(f.feed(echo));
            QVERIFY(f.feed(last));
            QVERIFY(f.link.CloseSave());
        }
        QVERIFY(fileBytes(log).contains("caf\xe9 \xb0\xff"));

        SerialController replay;
        QStringList events;
        // Both signals write to one list, because two separate spies would lose the order between
        // received and sent lines.
        connect(&replay, &SerialController::Received, [&](const QString &s) { events << "R " + s; });
        connect(&replay, &SerialController::Sent, [&](const QString &s) { events << "S " + s; });
        QSignalSpy closed(&replay, &SerialController::Closed);
        QVERIFY(replay.OpenFile(log));
        QVERIFY(replay.IsOpen() && replay.IsFile());
        QTRY_VERIFY_WITH_TIMEOUT(closed.count() > 0, 5000);
        QCOMPARE(events, QStringList({"R " + QString::fromLatin1(first), "S " + QString::fromLatin1(echo),
                                      "R " + QString::fromLatin1(last)}));
        // Reaching the end of a replay only announces Closed. The link stays open until its owner
        // calls Close(), which is why this call still returns true.
        QVERIFY(replay.Close());
        QVERIFY(!replay.IsOpen());
    }

    // A logged line longer than one read whose later piece begins with '>'
    // or '#' comes back whole, as received.
    void longLoggedLineIsReplayedWhole_data()
    {
        QTest::addColumn<char>("atPieceStart");
        QTest::newRow(">") << '>';
        QTest::newRow("#") << '#';
    }

    void longLoggedLineIsReplayedWhole()
    {
        QFETCH(char, atPieceStart);
        // The marker stands at index 255, after 255 filler bytes, so that it opens the second
        // piece of the line. Judged by that piece alone, '>' would make it sent text and '#' a
        // comment to skip.
        const QByteArray line = QByteArray(255, 'a') + atPieceStart + "rest\r\n";
        const QByteArray next = "$GPTXT,01,01,02,b*00\r\n";
        const QString log = m_dir.filePath("long-line.log");
        {
            QFile file(log);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(line + next);
        }
        Fixture f;
        QVERIFY(f.link.OpenFile(log));
        QTRY_VERIFY_WITH_TIMEOUT(f.closed.count() > 0, 5000);
        QVERIFY(f.link.Close());
        QCOMPARE(texts(f.received), QStringList({QString::fromLatin1(line), QString::fromLatin1(next)}));
        QCOMPARE(f.sent.count(), 0);
    }

    // A NUL byte cuts its own line short and nothing else: the next valid
    // sentence arrives whole, live and from a replayed log.
    void nulCostsOnlyItsOwnLine_data()
    {
        QTest::addColumn<bool>("replay");
        QTest::newRow("live") << false;
        QTest::newRow("replay") << true;
    }
    void nulCostsOnlyItsOwnLine()
    {
        QFETCH(bool, replay);
        // The length is given because construction from a plain literal would stop at the NUL. The
        // text counts 16 bytes up to the last comma, then 'a', NUL, 'b', "*00" and "\r\n", which
        // makes 24.
        const QByteArray withNul("$GPTXT,01,01,02,a\0b*00\r\n", 24);
        const QByteArray next("$GPTXT,01,01,02,next*00\r\n");
        const QByteArray nulAtStart("\0$GPTXT,01,01,02,c*00\r\n", 23);
        const QByteArray last("$GPTXT,01,01,02,last*00\r\n");
        Fixture f;
        if (replay) {
            const QString log = m_dir.filePath("nul.log");
            QFile file(log);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(withNul + next + nulAtStart + last);
            // Flushes the buffered bytes to disk before the link reads the file, as the object is
            // still in scope here.
            file.close();
            QVERIFY(f.link.OpenFile(log));
            QTRY_VERIFY_WITH_TIMEOUT(f.closed.count() > 0, 5000);
        } else {
            QVERIFY(f.open());
            // The damaged line and the good one share a write, so the bytes after the NUL must be
            // searched for the line end instead of being discarded with it.
            QVERIFY(f.feed(withNul + next));
            QVERIFY(f.feed(nulAtStart));
            QVERIFY(f.feed(last));
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.received.count(), 4, 5000);
        const QStringList lines = texts(f.received);
        // The text before the NUL is kept and ended with a bare '\n', while "b*00\r" is lost. With
        // the NUL in first place nothing is left but "\n", which is still emitted, so four lines
        // come out of four.
        QCOMPARE(lines.at(0), QString("$GPTXT,01,01,02,a\n"));
        QCOMPARE(lines.at(1), QString::fromLatin1(next));
        QCOMPARE(lines.at(2), QString("\n"));
        QCOMPARE(lines.at(3), QString::fromLatin1(last));
    }

    // Replaying the log being recorded would append every replayed line to
    // the file being read; recording over the log being replayed would
    // empty it. Both are refused with a reason.
    void replayAndRecordNeverShareAFile()
    {
        const QString log = m_dir.filePath("recording.log");
        {
            Fixture f;
            // No port is open here; recording can start without one. The header and footer alone
            // make the file non-empty, which the comparison further down depends on.
            QVERIFY(f.link.OpenSaveFile(log));
            QVERIFY(!f.link.OpenFile(log));
            QVERIFY(!f.link.IsOpen());
            QVERIFY(!f.link.GetErrorMessage().isEmpty());
            // Through another name for the same file too.
            QVERIFY(!f.link.OpenFile(m_dir.path() + "/./recording.log"));
            QVERIFY(f.link.CloseSave());
            QVERIFY(f.link.OpenFile(log));
            QVERIFY(f.link.Close());
        }
        const QByteArray before = fileBytes(log);
        QVERIFY(!before.isEmpty());
        Fixture f;
        QVERIFY(f.link.OpenFile(log));
        QVERIFY(!f.link.OpenSaveFile(log));
        QVERIFY(!f.link.GetSaveErrorMessage().isEmpty());
        QCOMPARE(fileBytes(log), before);
        QVERIFY(f.link.Close());
    }

    void emptyLogClosesOnFirstTick()
    {
        const QString log = m_dir.filePath("empty.log");
        {
            QFile file(log);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        Fixture f;
        QVERIFY(f.link.OpenFile(log));
        QTRY_VERIFY_WITH_TIMEOUT(f.closed.count() > 0, 2000);
        QCOMPARE(f.received.count() + f.sent.count(), 0);
        // Again on every tick until the owner closes the link.
        QTRY_VERIFY_WITH_TIMEOUT(f.closed.count() > 1, 2000);
        QVERIFY(f.link.Close());
        const int count = f.closed.count();
        QTest::qWait(50);
        QCOMPARE(f.closed.count(), count);
    }

    // ---- open and close ----------------------------------------------------

    void openIsRefusedInTheWrongState()
    {
        Fixture f;
        QVERIFY(f.pty.open());
        QVERIFY(!f.link.Open(QString(), SerialController::BAUD38400));
        QVERIFY(!f.link.IsOpen());

        const QString log = m_dir.filePath("refused.log");
        {
            QFile file(log);
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (int i = 0; i < 5; ++i)
                file.write("$GPTXT,01,01,02," + QByteArray::number(i) + "*00\r\n");
        }
        QVERIFY(f.link.OpenFile(log));
        QVERIFY(!f.link.Open(f.pty.slavePath(), SerialController::BAUD38400));
        QVERIFY(!f.link.OpenFile(log));
        QVERIFY(f.link.IsFile());
        // All five lines still arrive after the refused calls, so a refusal leaves the running
        // replay as it was.
        QTRY_COMPARE_WITH_TIMEOUT(f.received.count(), 5, 2000);
        QVERIFY(f.link.Close());

        QVERIFY(f.link.Open(f.pty.slavePath(), SerialController::BAUD38400));
        QVERIFY(!f.link.Open(f.pty.slavePath(), SerialController::BAUD38400));
        QVERIFY(!f.link.OpenFile(log));
        QVERIFY(f.link.IsOpen() && !f.link.IsFile());
        QVERIFY(f.link.Close());
        QVERIFY(!f.link.Close());
    }

    void failedOpenGivesItsOwnErrorText_data()
    {
        QTest::addColumn<bool>("replay");
        QTest::newRow("port") << false;
        QTest::newRow("log file") << true;
    }

    void failedOpenGivesItsOwnErrorText()
    {
        QFETCH(bool, replay);
        SerialController link;
        // A fresh link has no error text of its own, so this fixes the fallback that the message
        // after the failed open must differ from.
        QCOMPARE(link.GetErrorMessage(), QString("Unknown error"));
        const QString missing = m_dir.filePath("no-such-device");
        QVERIFY(replay ? !link.OpenFile(missing) : !link.Open(missing, SerialController::BAUD38400));
        QVERIFY(!link.IsOpen());
        const QString message = link.GetErrorMessage();
        QVERIFY2(!message.isEmpty() && message != "Unknown error", qPrintable(message));
    }

    void opensAtTheGivenRateAndChangesIt()
    {
        Fixture f;
        QVERIFY(f.open(SerialController::BAUD9600));
        QCOMPARE(f.pty.slaveSpeed(), 9600);
        f.link.SetBaudRate(SerialController::BAUD115200);
        QCOMPARE(f.pty.slaveSpeed(), 115200);
        f.link.SetBaudRate(SerialController::BAUD4800);
        QCOMPARE(f.pty.slaveSpeed(), 4800);
    }

    // The unit's line has 1 stop bit and no flow control; a port left
    // otherwise by an earlier program is set so. (A pseudo-terminal always
    // has 8 data bits and no parity, so those two cannot be seen here.)
    void opensWithOneStopBitAndNoFlowControl()
    {
        Fixture f;
        QVERIFY(f.pty.open());
        struct termios t;
        QCOMPARE(::tcgetattr(f.pty.slaveFd(), &t), 0);
        // Sets all four flags beforehand, so finding them cleared later must be the work of Open()
        // and not of the defaults.
        t.c_cflag |= CSTOPB | CRTSCTS;
        t.c_iflag |= IXON | IXOFF;
        QCOMPARE(::tcsetattr(f.pty.slaveFd(), TCSANOW, &t), 0);

        QVERIFY(f.link.Open(f.pty.slavePath(), SerialController::BAUD38400));
        // Read through the master, which on Linux reports the settings of the slave side.
        QCOMPARE(::tcgetattr(f.pty.masterFd(), &t), 0);
        QCOMPARE(t.c_cflag & (CSTOPB | CRTSCTS), tcflag_t(0));
        QCOMPARE(t.c_iflag & (IXON | IXOFF), tcflag_t(0));
    }

    // The port going away (a cable pulled) is reported and the link closes;
    // it never stays open and silent.
    void lostPortIsReportedAndClosesTheLink_data()
    {
        QTest::addColumn<bool>("ownerCloses");
        QTest::addColumn<bool>("onlyUnitsEnd");
        QTest::newRow("owner closes on Closed") << true << false;
        QTest::newRow("owner does nothing") << false << false;
        QTest::newRow("the unit's end closed") << true << true;
    }

    void lostPortIsReportedAndClosesTheLink()
    {
        QFETCH(bool, ownerCloses);
        QFETCH(bool, onlyUnitsEnd);
        Fixture f;
        QVERIFY(f.open());
        QStringList events;
        QString errorAtReport;
        connect(&f.link, &SerialController::SendError, [&] {
            events << "SendError";
            errorAtReport = f.link.GetErrorMessage();
        });
        connect(&f.link, &SerialController::Closed, [&] {
            events << "Closed";
            if (ownerCloses)
                QVERIFY(f.link.Close());
        });

        if (onlyUnitsEnd)
            f.pty.closeMaster();
        else
            f.pty.hangUp();
        QTRY_VERIFY_WITH_TIMEOUT(!f.link.IsOpen(), 3000);
        QCOMPARE(events, QStringList({"SendError", "Closed"}));
        QVERIFY2(!errorAtReport.isEmpty() && errorAtReport != "Unknown error" && errorAtReport != "No error",
                 qPrintable(errorAtReport));
        f.link.OnSend("$GPTXT,01,01,02,a*00\r\n");
        QTest::qWait(100);
        QCOMPARE(events.size(), 2);
        QCOMPARE(f.sent.count(), 0);
    }

    void closeSendsPendingOutputFirst()
    {
        Fixture f;
        QVERIFY(f.open());
        const QByteArray bytes(64 * 1024, 'z');
        QByteArray got;
        const int master = f.pty.masterFd();
        // The other end reads on a thread of its own while Close() blocks.
        std::thread reader([&got, master, size = bytes.size()] {
            // The clock bounds the loop, so a link that sends too little makes the size check fail
            // instead of hanging the test. A read that brings nothing is retried after a short
            // sleep.
            QElapsedTimer t;
            t.start();
            char buf[4096];
            while (got.size() < size && t.elapsed() < 3000) {
                const ssize_t n = ::read(master, buf, sizeof buf);
                if (n > 0)
                    got.append(buf, int(n));
                else
                    ::usleep(200);
            }
        });
        f.link.OnSend(QString::fromLatin1(bytes));
        // The result is kept and checked only after join(). A failing check would return at once,
        // and destroying a thread that can still be joined terminates the program. The join also
        // makes it sound to read got here.
        const bool closed = f.link.Close();
        reader.join();
        QVERIFY(closed);
        QCOMPARE(got.size(), bytes.size());
    }

    void closeWaitsAtMostHalfASecond()
    {
        Fixture f;
        QVERIFY(f.open());
        // Nobody reads the other end: most of this stays unsent.
        f.link.OnSend(QString(1024 * 1024, QLatin1Char('w')));
        QElapsedTimer t;
        t.start();
        QVERIFY(f.link.Close());
        const qint64 waited = t.elapsed();
        // The lower limit shows that Close() really waited for the output to drain, and the upper
        // one that it gave up. The range is wide to allow for a slow machine.
        QVERIFY2(waited >= 400 && waited < 1500, qPrintable(QString::number(waited)));
    }

    void usbPortQuestionWithoutApplicationObject()
    {
        PtyPair pty;
        QVERIFY(pty.open());
        SerialController::DeclareUnitPortForTesting(pty.slavePath());
        // A plain core application holds no settings: no port is in use.
        QVERIFY(!SerialController::isUsbPortUsed());
        QCOMPARE(SerialController::GetPortFriendlyName(pty.slavePath()), QString("AIS Virtual COM Port"));
    }
};

// Creates a core application without a GUI, which gives the tests the event loop that notifiers
// and timers need and lets them run without a display.
QTEST_GUILESS_MAIN(TestSerialController)
#include "tst_serialcontroller.moc"
