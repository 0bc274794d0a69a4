/*
 * Tests cUpdateByFile with vendor files written on the spot, while the test takes the engine's
 * part. processFile() checks the file, compares its first line with the tags or the unit's serial
 * numbers, builds the command list and sends the first command; each positive
 * OnUpdateByFileResponse() brings the next, and the one after the last command ends the update.
 * The signals are gathered in m_sent, m_ends and m_serialRequests, and refusals in m_errors.
 * initTestCase() must set the key before any file is opened, and main() sets the temporary folder
 * before the application object exists.
 */
#include <QtTest>

#include <memory>

#include "MonotonicClock.h"
#include "Quaymark2Application.h"
#include "VendorFile.h"
#include "cUpdateByFile.h"

namespace {
// The serial numbers the unit reports unless a test changes them. A file meant for this unit has
// one of the two in its first line.
const char kPca[] = "PCA0412345";
const char kProduct[] = "AT0098765";

// The updater adds these two commands after those made from the file, so the expected lists append
// them.
const QStringList kTrailer = {"delay 100", "bootcmd 0"};
}  // namespace

// The updater on its own: a test plays the engine. It answers the question
// for the serial numbers (through the event loop, as a unit would) and
// acknowledges or refuses each command; files are real ones, made with the
// test's key.
class TestUpdateByFile : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<cUpdateByFile> m_updater;
    // Commands in the order they were sent. Its size also tells how far the update has come, as
    // one command is out at a time.
    QStringList m_sent;
    // One pair for each end of an update: whether it was completed, and the failure text. While it
    // is empty, no update has ended since init().
    QList<QPair<bool, QString>> m_ends;
    QStringList m_errors;
    int m_serialRequests = 0;
    // What the "unit" answers when asked for its serial numbers; a null
    // text: no answer.
    QString m_unitPca;
    QString m_unitProduct;
    // Acknowledge every command at once (through the event loop).
    bool m_ackAll = false;

    // Unless given another name it writes unit.cfg each time, so a later file of the same test
    // replaces the earlier one.
    QString write(const QByteArray& plain, const QString& name = QStringLiteral("unit.cfg"))
    {
        return VendorFile::write(m_dir->path(), name, plain);
    }

    // The text gets a correct checksum, so a file made here is refused only for what its lines
    // say.
    QString fileFor(const QString& firstLine, const QStringList& entries)
    {
        return write(VendorFile::text(firstLine, entries));
    }

    // The answer is queued because it is given from within the signal that sends the command. A
    // direct call would re-enter the updater before it had finished sending. The call goes by
    // name, so the method must stay known to the meta-object.
    void ack(bool ok)
    {
        QMetaObject::invokeMethod(m_updater.get(), "OnUpdateByFileResponse", Qt::QueuedConnection,
                                  Q_ARG(bool, ok));
    }

    // Runs an update of `path` in which the unit takes every command;
    // returns the commands sent, or a list holding only "<refused>".
    QStringList runToEnd(const QString& path)
    {
        // Set before processFile(), which already sends the first command. It stays on afterwards,
        // so a test that goes on by hand must switch it off.
        m_ackAll = true;
        if (!m_updater->processFile(path))
            return {QStringLiteral("<refused>")};
        // Waits for the first end since init(). The texts in angle brackets equal no command, so a
        // run that was refused or hung shows up plainly in the comparison.
        if (!QTest::qWaitFor([this]() { return !m_ends.isEmpty(); }, 5000))
            return {QStringLiteral("<no end>")};
        return m_sent;
    }

    // Folders, hidden and system entries are listed as well, so a leftover of any such kind
    // changes the result. QDir sorts by name, which makes two listings comparable.
    static QStringList entryFiles(const QDir& dir)
    {
        return dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }

private slots:
    void initTestCase()
    {
        // The key is held outside the updater object, so setting it once serves all the updaters
        // that init() makes.
        QVERIFY(setDecryptKey(VendorFile::testKey()));
    }

    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        m_updater.reset(new cUpdateByFile);
        // Files whose first line is one of these tags are taken without a serial number; they give
        // key types 1 and 2.
        m_updater->SetTags({VendorFile::testFirstTag(), VendorFile::testSecondTag()});
        m_updater->SetErrorReporter([this](const QString& text) { m_errors << text; });
        // An empty answer means the dialog was cancelled. With this in place no real dialog opens
        // and blocks the run.
        m_updater->SetFileChooser([](const QString&, const QString&, const QString&) {
            return QString();
        });
        // All tests share one object, so what the last test gathered must be cleared by hand.
        m_sent.clear();
        m_ends.clear();
        m_errors.clear();
        m_serialRequests = 0;
        m_unitPca = QString::fromLatin1(kPca);
        m_unitProduct = QString::fromLatin1(kProduct);
        m_ackAll = false;

        // m_ackAll is read each time a command arrives, so a test can change it between two
        // updates.
        connect(m_updater.get(), &cUpdateByFile::sendUpdateByFileCommand, this,
                [this](const QString& command) {
                    m_sent << command;
                    if (m_ackAll)
                        ack(true);
                });
        connect(m_updater.get(), &cUpdateByFile::endUpdateByFile, this,
                [this](bool completed, const QString& failure) { m_ends.append({completed, failure}); });
        connect(m_updater.get(), &cUpdateByFile::requestSerialNumbers, this, [this]() {
            ++m_serialRequests;
            // The updater and both numbers are copied now, so the answer is the one valid when the
            // question was asked. The updater is also the timer's context: if it is deleted first,
            // the answer is dropped and no dead object is called.
            cUpdateByFile* updater = m_updater.get();
            const QString pca = m_unitPca;
            const QString product = m_unitProduct;
            QTimer::singleShot(0, updater, [updater, pca, product]() {
                // A null text sends nothing at all, which is how a test plays a unit that never
                // reports this number.
                if (!pca.isNull())
                    updater->OnPCASerialNumber(pca);
                if (!product.isNull())
                    updater->OnProductSerialNumber(product);
            });
        });
    }

    void cleanup()
    {
        // The updater goes before the folder that holds its file, and the clock returns to real
        // time last, when no updater is left to see the jump.
        m_updater.reset();
        m_dir.reset();
        MonotonicClock::ClearTestTime();
    }

    // ---- descrambling and the checksum ----

    void descramblingInPiecesEqualsOnePass()
    {
        // 7 and 256 share no factor, so the first 256 steps give each byte value once, and 300
        // bytes cover them all. The text is also far longer than the eight-byte key, so the key is
        // gone through many times.
        QByteArray plain;
        for (int i = 0; i < 300; ++i)
            plain += char(i * 7 + 3);
        const QByteArray scrambled = VendorFile::scramble(plain);

        QByteArray whole = scrambled;
        // The key index is shared between calls to decrypt(), so each pass over a text has to
        // start it again.
        resetKeyIndex();
        decrypt(whole.data(), static_cast<unsigned short>(whole.size()));
        QCOMPARE(whole, plain);

        // Byte by byte, then in uneven pieces: the key index carries over.
        QByteArray bytes = scrambled;
        resetKeyIndex();
        for (int i = 0; i < bytes.size(); ++i)
            decrypt(bytes.data() + i, 1);
        QCOMPARE(bytes, plain);

        QByteArray pieces = scrambled;
        resetKeyIndex();
        // The pieces are 1, 3, 5, 7, 9, 11, 2, 4, 6, 8, 10, 12, then 3 again, so they begin at
        // many places in the key. done moves on by the piece just used before the next size is
        // worked out, and qMin() cuts the last piece to what is left.
        for (int done = 0, piece = 1; done < pieces.size(); done += piece, piece = piece % 11 + 2)
            decrypt(pieces.data() + done, static_cast<unsigned short>(qMin(piece, pieces.size() - done)));
        QCOMPARE(pieces, plain);

        // Without the reset the next file would start at the wrong key byte.
        QByteArray again = scrambled.left(5);
        // 300 is not a multiple of eight, so the index now stands inside the key. A text of 304
        // bytes would end at the key's start and this check would prove nothing.
        decrypt(again.data(), 5);
        QVERIFY(again != plain.left(5));
    }

    void keyMustBeEightBytes()
    {
        // Five bytes are too few and nine are one too many; only exactly eight are accepted.
        QVERIFY(!setDecryptKey(QByteArray("short")));
        QVERIFY(!setDecryptKey(QByteArray(9, 'k')));
        QCOMPARE(decryptKeyFromBuild().size(), 8);
        // The two keys must differ, so a file that opens here was read with the test's key and not
        // with the built-in one.
        QVERIFY(decryptKeyFromBuild() != VendorFile::testKey());
        // The refused keys left the test key in place.
        QVERIFY(m_updater->openAndTestFile(write(VendorFile::text(kPca, {}))));
    }

    void checksum_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<bool>("passes");

        const QByteArray body = "PCA0412345|\r\nmmsi|0|3|8|5|987|\r\n";
        // The sum is an XOR and fits in one byte. That is why the next wrong value is masked with
        // 0xFF: after 255 comes 0, not 256.
        const int sum = VendorFile::checksumOf(body);
        QTest::newRow("right") << VendorFile::withChecksum(body) << true;
        QTest::newRow("wrong by one")
            << body + '#' + QByteArray::number((sum + 1) & 0xFF) + "\r\n" << false;
        // Not a file text but a mark for checksum(), which writes a correct text under a different
        // key in its place.
        QTest::newRow("scrambled with another key")
            << QByteArray("<other key>") << false;
        // Only three characters count, whatever follows.
        QTest::newRow("fourth digit ignored")
            << body + '#' + QByteArray::number(sum).rightJustified(3, '0') + "7\r\n" << true;
        // atoi reads the number; its low eight bits count.
        QTest::newRow("number above 255") << body + '#' + QByteArray::number(sum + 256) + "\r\n" << true;

        // A body whose sum is 7, so that the number has one digit.
        const QByteArray base = "A|\r\np\r\n";
        // XOR undoes itself: if the base sums to 0x6E, the pad is 0x6E ^ 7 = 0x69, and adding it
        // leaves 7.
        const char pad = char(VendorFile::checksumOf(base) ^ 7);
        // The pad goes into the text, so it must not be the check mark, a line end or a field
        // separator, which would change how the text is read.
        QVERIFY(pad != '#' && pad != '\n' && pad != '|');
        QByteArray small = base;
        // The first line "A|" with its CR LF takes four bytes, so the pad becomes the first
        // character of the second line.
        small.insert(4, pad);
        QCOMPARE(int(VendorFile::checksumOf(small)), 7);
        QTest::newRow("one digit, line end") << small + "#7\r\n" << true;
        QTest::newRow("one digit, end of file") << small + "#7" << true;
        QTest::newRow("digits with letters after") << small + "#7x|\r\n" << true;

        // The first "#" ends the checked region wherever it stands.
        const QByteArray early = "PCA0412345|\r\nname|1|0|0|0|a";
        const QByteArray earlyRight = VendorFile::withChecksum(early);
        // The part after the first mark is a whole further copy with its own number. It is not
        // looked at, so the file passes on the first number alone.
        QTest::newRow("first # counts") << earlyRight + VendorFile::withChecksum(earlyRight) << true;
        // The next row expects a refusal because 999 is the wrong number. Only its low eight bits
        // count, 999 - 768 = 231, so a text that happened to sum to 231 would pass and spoil the
        // row.
        QVERIFY(VendorFile::checksumOf(early) != (999 & 0xFF));
        QTest::newRow("later # does not count")
            << VendorFile::withChecksum(early + "#999|\r\n") << false;

        // No mark at all: a text whose bytes happen to XOR to zero is no
        // checked file.
        QByteArray zero = "AB|\r\nAB|\r\n";
        // The two lines are equal, so their bytes cancel in pairs. What remains is the '#' that
        // checksumOf() includes, and taking it out must leave 0.
        QCOMPARE(int(VendorFile::checksumOf(zero)) ^ '#', 0);
        QTest::newRow("no mark, sum zero") << zero << false;
        QTest::newRow("empty file") << QByteArray() << false;
    }

    void checksum()
    {
        QFETCH(QByteArray, plain);
        QFETCH(bool, passes);
        // The text and its number are right, but it is scrambled with other bytes, so reading it
        // with the test key gives noise.
        const QString path = plain == "<other key>"
            ? VendorFile::write(m_dir->path(), "other.cfg",
                                VendorFile::text(kPca, {"mmsi|0|3|8|5|987|"}),
                                QByteArray::fromHex("1122334455667788"))
            : write(plain);
        QCOMPARE(m_updater->openAndTestFile(path), passes);
    }

    // ---- the first line ----

    void firstLineMatch_data()
    {
        QTest::addColumn<QByteArray>("firstLine");
        QTest::addColumn<QString>("pca");
        QTest::addColumn<QString>("product");
        // 0 means a serial number matched, 1 the first tag, 2 the second tag, and 3 that nothing
        // did.
        QTest::addColumn<int>("keyType");

        const QString pca = kPca;
        const QString product = kProduct;
        const QByteArray one = VendorFile::testFirstTag().toLatin1();
        const QByteArray two = VendorFile::testSecondTag().toLatin1();
        QTest::newRow("PCA serial") << QByteArray("PCA0412345|\r\n") << pca << product << 0;
        QTest::newRow("product serial") << QByteArray("AT0098765|\r\n") << pca << product << 0;
        QTest::newRow("first tag") << one + "|\r\n" << pca << product << 1;
        QTest::newRow("second tag") << two + "|\r\n" << pca << product << 2;
        QTest::newRow("tag, serials unknown") << one + "|\r\n" << QString() << QString() << 1;
        QTest::newRow("another unit") << QByteArray("PCA0499999|\r\n") << pca << product << 3;
        QTest::newRow("other letter case") << QByteArray("pca0412345|\r\n") << pca << product << 3;
        // The name has to be closed by "|" and then CR LF. This row lacks the bar and the next one
        // the CR, and neither matches although the serial number is right.
        QTest::newRow("CR LF without |") << QByteArray("PCA0412345\r\n") << pca << product << 3;
        QTest::newRow("| LF without CR") << QByteArray("PCA0412345|\n") << pca << product << 3;
        QTest::newRow("tag in other case") << one.toLower() + "|\r\n" << pca << product << 3;
        // "0" is no serial number until the unit says it is.
        QTest::newRow("0, serials unknown") << QByteArray("0|\r\n") << QString() << QString() << 3;
        QTest::newRow("0, unit reports 0") << QByteArray("0|\r\n") << QString("0") << product << 0;
        // A NUL byte is part of the line, not its end.
        QTest::newRow("NUL inside the serial") << QByteArray("PCA0412345\0X|\r\n", 15) << pca << product << 3;
        // An empty first line must not be taken as equal to a serial number that is still empty.
        QTest::newRow("empty, serials unknown") << QByteArray("|\r\n") << QString() << QString() << 3;
    }

    void firstLineMatch()
    {
        QFETCH(QByteArray, firstLine);
        QFETCH(QString, pca);
        QFETCH(QString, product);
        QFETCH(int, keyType);

        // One more line follows so that the file has more than its first line, and the checksum is
        // made over both.
        QVERIFY(m_updater->openAndTestFile(write(VendorFile::withChecksum(firstLine + "x|0|0|0|0|1|\r\n"))));
        m_updater->OnPCASerialNumber(pca);
        m_updater->OnProductSerialNumber(product);
        // The match is asked for directly after the numbers are handed in, so neither a question
        // to the unit nor a wait plays a part here.
        QCOMPARE(int(m_updater->checkSerialNumberMatch()), keyType);
    }

    void serialNumbersAreAskedForEachFile_data()
    {
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<QString>("unitPca");
        QTest::addColumn<QString>("unitProduct");
        QTest::addColumn<bool>("started");
        // One question for each file checked by serial number, and none for a tag.
        QTest::addColumn<int>("requests");

        QTest::newRow("PCA serial") << QString(kPca) << QString(kPca) << QString(kProduct) << true << 1;
        QTest::newRow("product serial") << QString(kProduct) << QString(kPca) << QString(kProduct) << true << 1;
        // The numbers an earlier unit reported are not this unit's.
        QTest::newRow("earlier unit's serial") << QString("PCA-EARLIER") << QString(kPca)
                                               << QString(kProduct) << false << 1;
        // Only the PCA number came: the file matches on it all the same.
        QTest::newRow("product never reported") << QString(kPca) << QString(kPca) << QString() << true << 1;
        // A tag needs no serial number.
        QTest::newRow("tag") << VendorFile::testFirstTag() << QString() << QString() << true << 0;
    }

    void serialNumbersAreAskedForEachFile()
    {
        QFETCH(QString, firstLine);
        QFETCH(QString, unitPca);
        QFETCH(QString, unitProduct);
        QFETCH(bool, started);
        QFETCH(int, requests);

        MonotonicClock::SetTestTime(1000);
        // The updater looks at the clock every 5 ms here, so it notices soon when the test moves
        // the time.
        m_updater->SetClockCheckIntervalMs(5);
        // These numbers arrive before the file is processed. processFile() must forget them, or
        // the row whose file names "PCA-EARLIER" would be accepted.
        m_updater->OnPCASerialNumber("PCA-EARLIER");
        m_updater->OnProductSerialNumber("AT-EARLIER");
        m_unitPca = unitPca;
        m_unitProduct = unitProduct;
        // A number that never comes ends the wait when the clock says so.
        QTimer::singleShot(50, m_updater.get(),
                           []() { MonotonicClock::AdvanceTestTime(cUpdateByFile::SerialNumberWaitMs); });

        const QString path = fileFor(firstLine, {"vendor|1|0|4|0|NLQ|"});
        QCOMPARE(m_updater->processFile(path), started);
        QCOMPARE(m_serialRequests, requests);
        // Nothing is acknowledged in this test, so an update that started has sent its first
        // command and no more.
        QCOMPARE(m_sent.size(), started ? 1 : 0);
        // A file for another unit is refused with that reason.
        QCOMPARE(m_errors.size(), started ? 0 : 1);
        if (!started)
            QVERIFY2(m_errors.first().contains("another AIS unit"), qPrintable(m_errors.first()));
    }

    void unitThatNeverReportsItsSerialNumbers()
    {
        // The file names a serial number of "0": until the unit says what its
        // numbers are, nothing matches, and the user is told why.
        MonotonicClock::SetTestTime(1000);
        m_updater->SetClockCheckIntervalMs(5);
        m_unitPca = QString();
        m_unitProduct = QString();
        // After 50 ms the clock stands one millisecond short of the limit, and only the second
        // timer, at 150 ms, reaches it. A wait given up too soon would return before 150 ms, which
        // the elapsed time below rules out.
        QTimer::singleShot(50, m_updater.get(),
                           []() { MonotonicClock::AdvanceTestTime(cUpdateByFile::SerialNumberWaitMs - 1); });
        QTimer::singleShot(150, m_updater.get(), []() { MonotonicClock::AdvanceTestTime(1); });
        QElapsedTimer took;
        took.start();
        // The timers fire while this call is still running, since processFile() lets events
        // through as it waits for the numbers.
        QVERIFY(!m_updater->processFile(fileFor("0", {"vendor|1|0|4|0|NLQ|"})));
        QVERIFY(took.elapsed() >= 150);
        QCOMPARE(m_serialRequests, 1);
        QVERIFY(m_sent.isEmpty());
        QVERIFY(m_ends.isEmpty());
        QCOMPARE(m_errors.size(), 1);
        QVERIFY(m_errors.first().contains("serial numbers"));
        QVERIFY(m_updater->IsIdle());
    }

    // ---- the command list ----

    void commands_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("commands");

        // An entry is name, type, three numbers, value. Type 0 becomes nvseti and type 1 nvsets,
        // with the value, the first and third numbers, then the second divided by 4 without
        // remainder: 3, 8, 5 give "3, 5, 2", and 13 gives 3. An MMSI is first deleted, followed by
        // a pause.
        QTest::newRow("mmsi")
            << QStringList{"mmsi|0|3|8|5|987|"}
            << QStringList{"nvdeli \"mmsi\"", "delay 100", "nvseti \"mmsi\", 987, 3, 5, 2"} + kTrailer;
        QTest::newRow("text entry after an integer one")
            << QStringList{"sbasmode|0|1|0|2|1|", "vendor|1|0|4|0|NLQ|"}
            << QStringList{"nvseti \"sbasmode\", 1, 1, 2, 0", "nvsets \"vendor\", \"NLQ\", 0, 0, 1"} + kTrailer;
        // The file's order is kept, and the delete, the pause and the new MMSI stay together
        // between their neighbours.
        QTest::newRow("mmsi among others")
            << QStringList{"vendor|1|0|4|0|NLQ|", "mmsi|0|3|8|5|235012345|", "gpsfilt|0|0|13|0|255|"}
            << QStringList{"nvsets \"vendor\", \"NLQ\", 0, 0, 1", "nvdeli \"mmsi\"", "delay 100",
                           "nvseti \"mmsi\", 235012345, 3, 5, 2", "nvseti \"gpsfilt\", 255, 0, 0, 3"}
                + kTrailer;
        // Four of the five lines are passed over without an error: one has no value field, one has
        // type 2, one has a letter for its type, and one has no fields at all. Only the vendor
        // entry becomes a command.
        QTest::newRow("five fields, type 2, no number, short line skipped")
            << QStringList{"gpsfilt|0|0|0|255", "holdid|2|0|0|0|x|", "name|t|0|0|0|x|", "x",
                           "vendor|1|0|4|0|NLQ|"}
            << QStringList{"nvsets \"vendor\", \"NLQ\", 0, 0, 1"} + kTrailer;
        QTest::newRow("fields after the sixth ignored")
            << QStringList{"gpsfilt|0|0|8|1|255|extra|more"}
            << QStringList{"nvseti \"gpsfilt\", 255, 0, 1, 2"} + kTrailer;
        // An empty value is still a value: the text is set to "" and the line is not skipped.
        QTest::newRow("empty text value")
            << QStringList{"msg25txt|1|0|0|0||"}
            << QStringList{"nvsets \"msg25txt\", \"\", 0, 0, 0"} + kTrailer;
    }

    void commands()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, commands);
        QCOMPARE(runToEnd(fileFor(kPca, entries)), commands);
        QCOMPARE(m_ends.size(), 1);
        // A completed update ends once, with true and a null failure text.
        QCOMPARE(m_ends.first(), qMakePair(true, QString()));
        QVERIFY(m_updater->IsIdle());
        QVERIFY(m_errors.isEmpty());
    }

    // A file that is not used is refused before anything is sent, and the
    // user is told why.
    void refusedFileSaysWhy_data()
    {
        QTest::addColumn<QByteArray>("plain");
        // When false, the path names a file that was never written and the plain text is unused.
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("says");
        QTest::newRow("first line only") << VendorFile::text(kPca, {}) << true << "no settings";
        // Lines that are skipped do not count as settings, so a file holding nothing else is
        // treated like one with no entries.
        QTest::newRow("only skipped lines") << VendorFile::text(kPca, {"a|b|c", "x|2|0|0|0|1|"}) << true
                                            << "no settings";
        QTest::newRow("another unit") << VendorFile::text("PCA0499999", {"vendor|1|0|4|0|NLQ|"}) << true
                                      << "another AIS unit";
        const QByteArray body = "PCA0412345|\r\nvendor|1|0|4|0|NLQ|\r\n";
        QTest::newRow("bad checksum")
            << body + '#' + QByteArray::number((VendorFile::checksumOf(body) + 1) & 0xFF) + "\r\n" << true
            << "damaged";
        // Without a check mark the user gets the same message as for a wrong number.
        QTest::newRow("no check mark") << body << true << "damaged";
        QTest::newRow("missing file") << QByteArray() << false << "could not be read";
    }

    void refusedFileSaysWhy()
    {
        QFETCH(QByteArray, plain);
        QFETCH(bool, found);
        QFETCH(QString, says);
        const QString path = found ? write(plain) : m_dir->filePath("missing.cfg");
        QVERIFY(!m_updater->processFile(path));
        QVERIFY(m_sent.isEmpty());
        // endUpdateByFile belongs to updates that have started. A refusal is told by the return
        // value and the error text alone.
        QVERIFY(m_ends.isEmpty());
        QCOMPARE(m_errors.size(), 1);
        QVERIFY2(m_errors.first().contains(says), qPrintable(m_errors.first()));
        QVERIFY2(m_errors.first().contains("Nothing was sent to the unit."), qPrintable(m_errors.first()));
        QVERIFY(m_updater->IsIdle());
    }

    void oversizedFileIsRefused()
    {
        QByteArray plain = VendorFile::text(kPca, {"vendor|1|0|4|0|NLQ|"});
        // The file stays valid up to its check number, and what follows that is not checked, so
        // its size is the reason for the refusal.
        plain += QByteArray(int(cUpdateByFile::MaxFileSize), 'x');
        QVERIFY(!m_updater->processFile(write(plain)));
        QVERIFY(m_sent.isEmpty());
    }

    // Fields that would change what the unit is told, and an MMSI entry
    // that would delete the MMSI without setting one, stop the file before
    // anything is sent.
    void unsafeEntriesAreRefused_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("lineNumber");
        QTest::addColumn<QString>("says");

        // The quote would close the text early: the command would read nvsets "msg25txt", "A", "B"
        // and so on, with an argument more than intended.
        QTest::newRow("quote in a text value")
            << QStringList{"vendor|1|0|4|0|NLQ|", "msg25txt|1|0|0|0|A\", \"B|"} << "3" << "quote";
        // The value goes into the command unquoted, so "987, 1" would become two arguments and
        // push the numbers after it one place along.
        QTest::newRow("comma in an integer value")
            << QStringList{"mmsi|0|3|8|5|987, 1|"} << "2" << "comma";
        QTest::newRow("quote in a name") << QStringList{"ven\"dor|1|0|4|0|NLQ|"} << "2" << "quote";
        QTest::newRow("comma in a number field") << QStringList{"gpsfilt|0|0,7|0|0|255|"} << "2" << "comma";
        QTest::newRow("comma in the last number") << QStringList{"gpsfilt|0|0|0|0,7|255|"} << "2" << "comma";
        // The bar after the value is missing, so the value would take the CR LF with it into the
        // command.
        QTest::newRow("value runs into the line end")
            << QStringList{"vendor|1|0|4|0|NLQ|", "mmsi|0|3|8|5|987"} << "3" << "line end";
        // Another name with type 2 is just skipped. For the MMSI the whole file is stopped, since
        // a delete without a new number after it would leave the unit with none.
        QTest::newRow("mmsi of unknown type") << QStringList{"mmsi|2|3|8|5|987|"} << "2" << "MMSI";
    }

    void unsafeEntriesAreRefused()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, lineNumber);
        QFETCH(QString, says);
        QVERIFY(!m_updater->processFile(fileFor(kPca, entries)));
        QVERIFY(m_sent.isEmpty());
        QVERIFY(m_ends.isEmpty());
        QCOMPARE(m_errors.size(), 1);
        QVERIFY2(m_errors.first().contains("line " + lineNumber), qPrintable(m_errors.first()));
        QVERIFY2(m_errors.first().contains(says), qPrintable(m_errors.first()));
        QVERIFY(m_updater->IsIdle());
    }

    void valueEndingWithLineFeedOnlyIsRefused()
    {
        // The checksum is right and the entry has all its fields, so the bare line feed within the
        // value is what gets the file refused.
        const QByteArray plain = VendorFile::withChecksum("PCA0412345|\r\nvendor|1|0|4|0|NLQ\nx|\r\n");
        QVERIFY(!m_updater->processFile(write(plain)));
        QVERIFY(m_sent.isEmpty());
        QCOMPARE(m_errors.size(), 1);
    }

    // ---- sending ----

    void oneCommandAtATime()
    {
        QVERIFY(m_updater->processFile(fileFor(kPca, {"mmsi|0|3|8|5|987|"})));
        QCOMPARE(m_sent, QStringList{"nvdeli \"mmsi\""});
        QVERIFY(!m_updater->IsIdle());
        // A second file while one is being sent is not taken.
        QVERIFY(!m_updater->processFile(fileFor(kPca, {"vendor|1|0|4|0|NLQ|"})));
        QVERIFY(!m_updater->startUpdateFromFile());

        // The event loop runs for a while without any answer, to show that the next command waits
        // for one and not for time.
        QTest::qWait(20);
        QCOMPARE(m_sent.size(), 1);
        // The list has five commands: delete, pause, new MMSI, pause, restart. Each answer must
        // send exactly one more, before the call returns.
        for (int i = 2; i <= 5; ++i) {
            m_updater->OnUpdateByFileResponse(true);
            QCOMPARE(m_sent.size(), i);
        }
        QCOMPARE(m_sent.last(), QString("bootcmd 0"));
        // Sending the last command is not the end; the update is over only when that one is
        // acknowledged too.
        QVERIFY(m_ends.isEmpty());
        m_updater->OnUpdateByFileResponse(true);
        QCOMPARE(m_ends.size(), 1);
        QVERIFY(m_ends.first().first);
        QVERIFY(m_updater->IsIdle());

        // Answers with no update running change nothing.
        m_updater->OnUpdateByFileResponse(true);
        m_updater->OnUpdateByFileResponse(false);
        m_updater->OnResultTimeout();
        QCOMPARE(m_sent.size(), 5);
        QCOMPARE(m_ends.size(), 1);
    }

    void failureStopsTheUpdate_data()
    {
        // The number of commands taken before the failure. The one that fails is the next, so 2
        // taken means the message names "3 of 6".
        QTest::addColumn<int>("acknowledged");
        QTest::addColumn<bool>("timesOut");
        QTest::addColumn<QString>("says");
        QTest::addColumn<QString>("place");

        // The list: nvsets vendor, nvdeli mmsi, delay, nvseti mmsi, delay, bootcmd.
        QTest::newRow("refused before the MMSI") << 0 << false << "" << "1 of 6";
        // A refused delete leaves it open whether the MMSI is gone, so the text says "may". Once
        // the delete was acknowledged the text is definite, until the new MMSI is acknowledged as
        // well; after that the MMSI is not mentioned.
        QTest::newRow("delete refused") << 1 << false << "may have no MMSI" << "2 of 6";
        QTest::newRow("pause after the delete times out") << 2 << true << "has no MMSI now" << "3 of 6";
        QTest::newRow("new MMSI refused") << 3 << false << "has no MMSI now" << "4 of 6";
        QTest::newRow("new MMSI times out") << 3 << true << "has no MMSI now" << "4 of 6";
        QTest::newRow("restart times out") << 5 << true << "" << "6 of 6";
    }

    void failureStopsTheUpdate()
    {
        QFETCH(int, acknowledged);
        QFETCH(bool, timesOut);
        QFETCH(QString, says);
        QFETCH(QString, place);

        MonotonicClock::SetTestTime(5000);
        m_updater->SetClockCheckIntervalMs(5);
        QVERIFY(m_updater->processFile(fileFor(kPca, {"vendor|1|0|4|0|NLQ|", "mmsi|0|3|8|5|987|"})));
        for (int i = 0; i < acknowledged; ++i)
            m_updater->OnUpdateByFileResponse(true);
        // The failing command has been sent but not answered, hence the one more than were
        // acknowledged.
        QCOMPARE(m_sent.size(), acknowledged + 1);

        if (timesOut) {
            // Not a moment before its time.
            MonotonicClock::AdvanceTestTime(cUpdateByFile::ResultTimeoutMs - 1);
            // 40 ms gives the 5 ms check several chances to fire, so an update that ended a
            // millisecond early would be seen here.
            QTest::qWait(40);
            QVERIFY(m_ends.isEmpty());
            MonotonicClock::AdvanceTestTime(1);
            QTRY_COMPARE(m_ends.size(), 1);
        } else {
            m_updater->OnUpdateByFileResponse(false);
            QCOMPARE(m_ends.size(), 1);
        }
        QVERIFY(!m_ends.first().first);
        const QString failure = m_ends.first().second;
        QVERIFY2(failure.contains(place), qPrintable(failure));
        // An empty column means that the MMSI is not affected, and then the message must not
        // mention it at all.
        if (says.isEmpty())
            QVERIFY2(!failure.contains("MMSI"), qPrintable(failure));
        else
            QVERIFY2(failure.contains(says), qPrintable(failure));
        QVERIFY(m_updater->IsIdle());

        // Nothing more goes out, not even on a late answer.
        m_updater->OnUpdateByFileResponse(true);
        QTest::qWait(20);
        QCOMPARE(m_sent.size(), acknowledged + 1);
        QCOMPARE(m_ends.size(), 1);
    }

    void realTimerEndsAnUnansweredCommand()
    {
        // The time-out on the real clock, with the updater's own timer.
        QVERIFY(m_updater->processFile(fileFor(kPca, {"vendor|1|0|4|0|NLQ|"})));
        QElapsedTimer took;
        took.start();
        // No test time is set here, so the limit passes in real time; the macro's usual five
        // seconds are raised to ten to leave room for it.
        QTRY_COMPARE_WITH_TIMEOUT(m_ends.size(), 1, 10000);
        // The stopwatch starts after processFile() has sent the command, so it can read a little
        // less than the full time-out. The 50 ms allow for that.
        QVERIFY(took.elapsed() >= cUpdateByFile::ResultTimeoutMs - 50);
        QVERIFY(!m_ends.first().first);
    }

    // ---- the file dialog and the remembered file ----

    void fileDialogStartsAtTheRememberedFile()
    {
        // The remembered name is kept by the application object, which main() creates; without it
        // this test cannot run.
        auto* application = Quaymark2Application::instance();
        QVERIFY(application);
        const QString remembered = m_dir->filePath("earlier.cfg");
        application->SetUpdateFilename(remembered);

        QString caption, startPath, filter;
        QString answer;
        // The variables are captured by reference: the test reads what the chooser was given, and
        // a change to answer below decides the next choice. It starts as null, which is a
        // cancelled dialog.
        m_updater->SetFileChooser([&](const QString& c, const QString& s, const QString& f) {
            caption = c;
            startPath = s;
            filter = f;
            return answer;
        });

        // Cancelled: nothing happens and the remembered file stays.
        QVERIFY(!m_updater->startUpdateFromFile());
        QCOMPARE(caption, QString("Open the vendor supplied file and start the update."));
        QCOMPARE(startPath, remembered);
        QCOMPARE(filter, QString("Vendor supplied file (*.cfg )"));
        QCOMPARE(application->UpdateFilename(), remembered);
        // After a cancel the unit is not even asked for its serial numbers.
        QCOMPARE(m_serialRequests, 0);

        // Chosen: remembered for next time, and the update starts.
        answer = fileFor(kPca, {"vendor|1|0|4|0|NLQ|"});
        QVERIFY(m_updater->startUpdateFromFile());
        QCOMPARE(application->UpdateFilename(), answer);
        QCOMPARE(m_sent, QStringList{"nvsets \"vendor\", \"NLQ\", 0, 0, 1"});

        // A refused file is remembered all the same: it was the user's choice.
        m_updater->OnUpdateByFileResponse(false);
        answer = fileFor("PCA0499999", {"vendor|1|0|4|0|NLQ|"});
        QVERIFY(!m_updater->startUpdateFromFile());
        // This is the path handed to the dialog in the last call, so the file chosen before was
        // remembered and used as the start.
        QCOMPARE(startPath, m_dir->filePath("unit.cfg"));
        QCOMPARE(application->UpdateFilename(), answer);
    }

    // ---- nothing of the vendor's data on disk ----

    void nothingIsWrittenToDisk()
    {
        const QDir home(QDir::homePath());
        const QDir temp(QDir::tempPath());
        // Both listings are taken after init() has made the test's folder, so that folder is in
        // the earlier and the later one and does not disturb the comparison.
        const QStringList homeBefore = entryFiles(home);
        const QStringList tempBefore = entryFiles(temp);

        // A complete update, a failed one, a refused file, and an updater
        // that goes while its update runs.
        QCOMPARE(runToEnd(fileFor(kPca, {"mmsi|0|3|8|5|987|"})).size(), 5);
        // runToEnd() left the automatic answers on. They are switched off so that the next updates
        // stop at their first command and can be refused or abandoned there.
        m_ackAll = false;
        QVERIFY(m_updater->processFile(fileFor(kPca, {"mmsi|0|3|8|5|987|"})));
        m_updater->OnUpdateByFileResponse(false);
        QVERIFY(!m_updater->processFile(fileFor(kPca, {"mmsi|0|3|8|5|987"})));
        QVERIFY(m_updater->processFile(fileFor(kPca, {"mmsi|0|3|8|5|987|"})));
        // Deletes the updater with a command still unanswered, so its clean-up in the middle of an
        // update is covered as well.
        m_updater.reset();

        QCOMPARE(entryFiles(home), homeBefore);
        // Work files under these two names must not be in the home folder. The comparison above
        // would miss them if they had been there from the start.
        QVERIFY(!home.exists("temp_decrypt") && !home.exists("temp_command"));
        QCOMPARE(entryFiles(temp), tempBefore);
        // Only the test's own vendor file.
        QCOMPARE(entryFiles(QDir(m_dir->path())), QStringList{"unit.cfg"});
    }
};

// Written out because QTEST_MAIN would create its own application object and leave no place to set
// the environment first.
int main(int argc, char** argv)
{
    // A temporary folder of this test's own, so that it can tell that the
    // updater leaves nothing behind there.
    const QString temp = QDir::homePath() + QStringLiteral("/tmp");
    // The folder must exist, as QTemporaryDir does not create missing parent folders and init()
    // would fail.
    QDir().mkpath(temp);
    // Set before the application and the first temporary folder are made, so that QDir::tempPath()
    // gives this folder throughout the run.
    qputenv("TMPDIR", QFile::encodeName(temp));
    // The real application object, for the remembered file name.
    Quaymark2Application application(argc, argv);
    TestUpdateByFile test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_updatebyfile.moc"
