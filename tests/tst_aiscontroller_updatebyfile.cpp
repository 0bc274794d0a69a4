#include <QtTest>

#include <QLabel>
#include <memory>

#include "AisController.h"
#include "EngineRig.h"
#include "MonotonicClock.h"
#include "VendorFile.h"
#include "cUpdateByFile.h"
#include "mmsiChangeNotice.h"

namespace {
// What the fake unit reports as its serial numbers.
const char kUnitPca[] = "PCA0412345";
const char kUnitProduct[] = "AT0098765";

const QStringList kEntries = {"vendor|1|0|4|0|NLQ|", "mmsi|0|3|8|5|235012345|"};
const QStringList kCommands = {
    "nvsets \"vendor\", \"NLQ\", 0, 0, 1", "nvdeli \"mmsi\"", "delay 100",
    "nvseti \"mmsi\", 235012345, 3, 5, 2", "delay 100", "bootcmd 0"};
}  // namespace

// A whole update: the updater and the engine wired as the program wires
// them, the real serial link, and a fake unit that checks the access code of
// every command. The clock stands still unless a test moves it, so a slow
// machine cannot make a command time out.
class TestAisControllerUpdateByFile : public QObject
{
    Q_OBJECT

private:
    struct Notice {
        QString title;
        QString text;
        bool failure;
    };

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<EngineRig> m_rig;
    std::unique_ptr<cUpdateByFile> m_updater;
    QList<Notice> m_notices;
    QStringList m_errors;

    QString fileFor(const QString& firstLine, const QStringList& entries = kEntries)
    {
        return VendorFile::write(m_dir->path(), "unit.cfg", VendorFile::text(firstLine, entries));
    }

    QList<FakeUnit::Command> commandsAtLevel(int level) const
    {
        QList<FakeUnit::Command> found;
        for (const FakeUnit::Command& command : m_rig->unit().commands()) {
            if (command.level == level)
                found << command;
        }
        return found;
    }

    QStringList textsAtLevel(int level) const
    {
        QStringList texts;
        for (const FakeUnit::Command& command : commandsAtLevel(level))
            texts << command.text;
        return texts;
    }

    // Waits until the unit has dealt with the command `text` (answered or
    // not) and the program has read whatever came back.
    bool waitUntilHandled(const QString& text)
    {
        const int index = m_rig->unit().waitForCommand(text, 5000);
        if (index < 0)
            return false;
        QTest::qWait(100);
        return true;
    }

    static QStringList filesIn(const QString& path)
    {
        return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(setDecryptKey(VendorFile::testKey()));
    }

    void init()
    {
        MonotonicClock::SetTestTime(1000000);
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        m_rig.reset(new EngineRig(FakeUnit::tarvel()));
        QVERIFY(m_rig->open());

        m_updater.reset(new cUpdateByFile);
        m_updater->SetTags({VendorFile::testFirstTag(), VendorFile::testSecondTag()});
        m_updater->SetClockCheckIntervalMs(5);
        m_updater->SetErrorReporter([this](const QString& text) { m_errors << text; });
        m_updater->ConnectEngine(&m_rig->engine());

        m_notices.clear();
        m_errors.clear();
        m_rig->engine().SetUpdateNoticeRunner([this](mmsiChangeNotice& notice) {
            const QLabel* label = notice.findChild<QLabel*>("label");
            m_notices.append({notice.windowTitle(), label ? label->text() : QString(), notice.IsFailure()});
            return int(QDialog::Rejected);
        });
    }

    void cleanup()
    {
        m_updater.reset();
        m_rig.reset();
        m_dir.reset();
        MonotonicClock::ClearTestTime();
    }

    void fullRunToTheRestart_data()
    {
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<bool>("asksSerialNumbers");
        QTest::newRow("PCA serial") << QString(kUnitPca) << true;
        QTest::newRow("product serial") << QString(kUnitProduct) << true;
        QTest::newRow("first tag") << VendorFile::testFirstTag() << false;
        QTest::newRow("second tag") << VendorFile::testSecondTag() << false;
    }

    void fullRunToTheRestart()
    {
        QFETCH(QString, firstLine);
        QFETCH(bool, asksSerialNumbers);

        QVERIFY(m_updater->processFile(fileFor(firstLine)));
        QTRY_COMPARE_WITH_TIMEOUT(m_notices.size(), 1, 10000);
        QVERIFY(!m_notices.first().failure);
        QCOMPARE(m_notices.first().title, QString("MMSI update completed"));
        QVERIFY(m_errors.isEmpty());

        // The serial numbers were asked of the unit first, at level 0.
        const QList<FakeUnit::Command> all = m_rig->unit().commands();
        QCOMPARE(textsAtLevel(0), asksSerialNumbers ? QStringList({"getserno", "getpserno"}) : QStringList());

        // Then each command of the file at level 3, as the unit read it:
        // the level's access code, a number answer asked for, the argument
        // commas escaped, numbered one after the other.
        const QList<FakeUnit::Command> level3 = commandsAtLevel(3);
        QCOMPARE(textsAtLevel(3), kCommands);
        for (int i = 0; i < level3.size(); ++i) {
            const FakeUnit::Command& command = level3.at(i);
            QVERIFY(command.wellFormed && command.checksumOk && command.accessOk);
            QCOMPARE(command.returnType, 1);
            QCOMPARE(command.escaped, QString(kCommands.at(i)).replace(",", "^2C"));
            QCOMPARE(command.replyCode, 255);
            if (i > 0)
                QCOMPARE(command.sequence, level3.at(i - 1).sequence + 1);
        }
        QVERIFY(m_updater->IsIdle());

        // The engine is out of its update mode: answers reach the parser again.
        QSignalSpy vin(&m_rig->engine(), &AisController::Vin);
        m_rig->engine().GetVin(false);
        QVERIFY(vin.wait(5000));
        QCOMPARE(vin.first().first().toInt(), 12000);
    }

    void fileForAnotherUnitSendsNothing()
    {
        QSignalSpy ends(m_updater.get(), &cUpdateByFile::endUpdateByFile);
        QVERIFY(!m_updater->processFile(fileFor("PCA0499999")));
        QCOMPARE(textsAtLevel(0), QStringList({"getserno", "getpserno"}));
        QTest::qWait(100);
        QVERIFY(commandsAtLevel(3).isEmpty());
        QVERIFY(ends.isEmpty());
        QVERIFY(m_notices.isEmpty());
    }

    void refusedCommandStopsTheUpdate()
    {
        m_rig->unit().addFault(FakeUnit::Fault::NotExecuted, "nvseti");
        QSignalSpy errors(&m_rig->engine(), &AisController::Error);
        const QStringList homeBefore = filesIn(QDir::homePath());
        const QStringList tempBefore = filesIn(QDir::tempPath());

        QVERIFY(m_updater->processFile(fileFor(kUnitPca)));
        QVERIFY(waitUntilHandled(kCommands.at(3)));
        QCOMPARE(commandsAtLevel(3).last().replyCode, 1);
        // At once, without waiting out the time-out, and saying what happened.
        QTRY_COMPARE(m_notices.size(), 1);
        QCOMPARE(errors.size(), 0);
        const Notice notice = m_notices.first();
        QVERIFY(notice.failure);
        QCOMPARE(notice.title, QString("MMSI update failed"));
        QVERIFY2(notice.text.contains("did not accept command 4 of 6"), qPrintable(notice.text));
        QVERIFY2(!notice.text.contains("within"), qPrintable(notice.text));
        QVERIFY2(notice.text.contains("has no MMSI now"), qPrintable(notice.text));
        QCOMPARE(m_rig->pendingCount(), 0);

        // Nothing after the refused command, and nothing left on disk.
        QTest::qWait(100);
        QCOMPARE(textsAtLevel(3), kCommands.mid(0, 4));
        QVERIFY(m_updater->IsIdle());
        QCOMPARE(filesIn(QDir::homePath()), homeBefore);
        QCOMPARE(filesIn(QDir::tempPath()), tempBefore);
    }

    void unansweredCommandTimesOut()
    {
        m_rig->unit().addFault(FakeUnit::Fault::NoReply, "delay", 0, 1);
        QVERIFY(m_updater->processFile(fileFor(kUnitPca)));
        QVERIFY(waitUntilHandled(kCommands.at(2)));

        // Not before the time is up.
        MonotonicClock::AdvanceTestTime(cUpdateByFile::ResultTimeoutMs - 1);
        QTest::qWait(50);
        QVERIFY(m_notices.isEmpty());
        MonotonicClock::AdvanceTestTime(1);
        QTRY_COMPARE(m_notices.size(), 1);
        QVERIFY(m_notices.first().failure);
        // The old MMSI is gone and the new one was never sent: the user is told.
        QVERIFY2(m_notices.first().text.contains("has no MMSI now"), qPrintable(m_notices.first().text));

        QTest::qWait(100);
        QCOMPARE(textsAtLevel(3), kCommands.mid(0, 3));
    }

    void onlyTheUpdatesOwnReplyAcknowledgesIt()
    {
        // The unit is slow with the first command; meanwhile another request
        // is answered, and later a reply comes twice. Neither moves the
        // update on: each command waits for the reply to itself.
        m_rig->unit().addFault(FakeUnit::Fault::LateReply, "nvsets", 1000, 1);
        m_rig->unit().addFault(FakeUnit::Fault::DuplicateReply, "nvdeli", 0, 1);
        QSignalSpy vin(&m_rig->engine(), &AisController::Vin);
        QSignalSpy unexpected(&m_rig->engine(), &AisController::UnexpectedResult);

        QVERIFY(m_updater->processFile(fileFor(kUnitPca)));
        m_rig->engine().GetVin(false);
        QVERIFY(vin.wait(5000));
        QCOMPARE(textsAtLevel(3), kCommands.mid(0, 1));

        QTRY_COMPARE_WITH_TIMEOUT(m_notices.size(), 1, 10000);
        QVERIFY(!m_notices.first().failure);
        QCOMPARE(textsAtLevel(3), kCommands);
        QCOMPARE(unexpected.size(), 1);
        QCOMPARE(unexpected.first().first().toString(), QString("nvdeli \"mmsi\""));
    }

    void droppedCommandEndsTheUpdate()
    {
        // The link goes while the update runs: the next command cannot be
        // sent, and the update ends as failed rather than waiting for ever.
        m_rig->unit().addFault(FakeUnit::Fault::LateReply, "nvsets", 300, 1);
        QVERIFY(m_updater->processFile(fileFor(kUnitPca)));
        m_rig->engine().OnSerialClosed(&m_rig->link());
        QTest::qWait(400);
        MonotonicClock::AdvanceTestTime(cUpdateByFile::ResultTimeoutMs);
        QTRY_COMPARE(m_notices.size(), 1);
        QVERIFY(m_notices.first().failure);
        QCOMPARE(textsAtLevel(3), kCommands.mid(0, 1));
    }
};

int main(int argc, char** argv)
{
    // A temporary folder of this test's own, so that it can tell that an
    // update leaves nothing behind there.
    const QString temp = QDir::homePath() + QStringLiteral("/tmp");
    QDir().mkpath(temp);
    qputenv("TMPDIR", QFile::encodeName(temp));
    QApplication application(argc, argv);
    TestAisControllerUpdateByFile test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_aiscontroller_updatebyfile.moc"
