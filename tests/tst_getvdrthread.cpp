#include <QtTest>

#include "PtyPair.h"
#include "ScriptedVdrUnit.h"
#include "VdrRecordBytes.h"
#include "cGetVdrThread.h"
#include "cSerialPort.h"

#include <climits>
#include <ctime>

// The voyage-data worker end to end: its own thread and port on the slave of
// a pseudo-terminal, a scripted unit on the master, real files in a
// temporary folder.

namespace {
const quint32 T = 1588854919; // 2020-05-07 12:35:19 UTC
const long kDay = 86400;
const long kMay7Morning = 1588842000; // 2020-05-07 09:00:00 UTC
const long kMay10Morning = 1589097600; // 2020-05-10 08:00:00 UTC: before 09:00, so 10 May is not queried

const QString kMay7 = QStringLiteral("VDR_2005/20200507.VDR");
const QString kMay8 = QStringLiteral("VDR_2005/20200508.VDR");
const QString kMay9 = QStringLiteral("VDR_2005/20200509.VDR");
const QString kMay10 = QStringLiteral("VDR_2005/20200510.VDR");

// The records behind tests/data/vdr/vdrrmc-expected.log.
QByteArray firstDay()
{
    return vdrRecordBytes(T, 28870380, 6910000, 844, 55)                   // kept: the worked example
        + vdrRecordBytes(T + 1, 53999999, -107999999, 0, 0)               // kept: both limits
        + vdrRecordBytes(T + 2, 54000000, 0, 0, 0)                        // latitude over
        + vdrRecordBytes(T + 3, 0, 108000000, 0, 0)                       // longitude over
        + vdrRecordBytes(T + 4, -1, 0, 3599, 1023)                        // kept: just south
        + vdrRecordBytes(T + 4, 100, 100, 0, 0)                           // equal time
        + vdrRecordBytes(T + 1, 100, 100, 0, 0)                           // falling time
        + vdrRecordBytes(T + 10, 100, 100, 0, 0, int((T + 10) >> 16) + 1) // time copies disagree
        + vdrRecordBytes(T + 11, INT_MIN, 0, 0, 0)                        // most negative latitude
        + vdrRecordBytes(T + 20, 7 * 600000 + 599999, 11 * 600000 + 99999, 1, 9) // kept: minute padding
        + QByteArray("\x01\x02\x03\x04\x05\x06\x07", 7);                  // no whole record
}

QByteArray thirdDay()
{
    return vdrRecordBytes(0, 0, 0, 0, 0)                                  // time 0 first
        + vdrRecordBytes(T - 87400, -(45 * 600000 + 123456), -(179 * 600000 + 599999), 2700, 65535) // kept: earlier than day one
        + vdrRecordBytes(T + 2 * kDay, 600000, 600000, 0, 0);             // kept
}

// Valid records a second apart, each position a little further out.
QByteArray manyRecords(int count)
{
    QByteArray day;
    for (int i = 0; i < count; ++i)
        day += vdrRecordBytes(T + quint32(i), 600000 + i, -600000 - i, quint16(i % 3600), quint16(i % 1000));
    return day;
}

QByteArray expectedLog()
{
    QFile f(QStringLiteral(QM2_TEST_DATA_DIR "/vdr/vdrrmc-expected.log"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

cGetVdrThread::Timing quickTiming()
{
    cGetVdrThread::Timing timing;
    timing.lineMs = 200;
    timing.shellReplyMs = 500;
    return timing;
}

typedef QPair<int, int> Status;
}

class TestGetVdrThread : public QObject
{
    Q_OBJECT

    struct Run {
        QList<Status> statuses;
        QList<int> progress;
        int noFilesFound = 0;
    };

    // Runs one worker to its end while the unit plays on this thread's loop.
    bool runWorker(const QString &portName, long start, long end, const QString &folder, Run &run,
                   const cGetVdrThread::Timing &timing = quickTiming())
    {
        cGetVdrThread worker(portName, BAUD115200, start, end, folder);
        worker.setTiming(timing);
        bool done = false;
        QEventLoop loop;
        // Queued, as for the tab: this thread sees the signals in the order sent.
        connect(&worker, &cGetVdrThread::updateStatus, this, [&](int s, int size) { run.statuses << Status(s, size); });
        connect(&worker, &cGetVdrThread::updateProgressBar, this, [&](int v) { run.progress << v; });
        connect(&worker, &cGetVdrThread::noFilesFound, this, [&] { ++run.noFilesFound; });
        connect(&worker, &QThread::finished, this, [&] {
            done = true;
            loop.quit();
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        worker.start();
        loop.exec();
        return done;
    }

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // Ten hours behind UTC, so that day names or sentences in local time
        // would show another date.
        qputenv("TZ", "HST10");
        tzset();
        QVERIFY(m_dir.isValid());
        QVERIFY(!expectedLog().isEmpty());
    }

    void retrievesAndConvertsTheRange()
    {
        PtyPair pty;
        QVERIFY(pty.open());
        ScriptedVdrUnit unit(pty);
        unit.addDayFile(kMay7, firstDay());
        unit.addDayFile(kMay9, thirdDay());
        unit.addDayFile(kMay10, thirdDay());
        const int total = firstDay().size() + thirdDay().size();

        Run run;
        QVERIFY(runWorker(pty.slavePath(), kMay7Morning, kMay10Morning, m_dir.path(), run));
        QCOMPARE(run.statuses, (QList<Status>{{0, 0}, {1, total}, {1, total}, {2, 6}, {3, 0}}));
        QCOMPARE(run.noFilesFound, 0);
        QCOMPARE(unit.badSentences(), 0);
        QCOMPARE(unit.sizeQueries(), (QStringList{kMay7, kMay8, kMay9}));
        // Level 0 with its code, numeric return, sequence number 0.
        QCOMPARE(unit.sentences().first(), QByteArray("$PDXV,0,0,0,1,fssize \"VDR_2005/20200507.VDR\",0*40"));
        QCOMPARE(unit.fetches(), (QStringList{kMay7, kMay9}));
        QCOMPARE(readFile(m_dir.filePath("vdrrmc.log")), expectedLog());
        // Listing: one value a day; fetching: bytes after each file; converting: lines.
        QCOMPARE(run.progress, (QList<int>{1, 2, 3, firstDay().size(), total, 1, 2, 3, 4, 5, 6}));
        // The last file fetched stays behind, with the unit's fill.
        QCOMPARE(readFile(m_dir.filePath("temp.vdr")), thirdDay() + QByteArray(1024 - thirdDay().size(), '\x1a'));
    }

    void rangeWithoutQueries_data()
    {
        QTest::addColumn<long>("start");
        QTest::addColumn<long>("end");
        QTest::newRow("start 0") << 0L << kMay10Morning;
        QTest::newRow("end before start") << kMay10Morning << kMay7Morning;
    }
    void rangeWithoutQueries()
    {
        QFETCH(long, start);
        QFETCH(long, end);
        PtyPair pty;
        QVERIFY(pty.open());
        ScriptedVdrUnit unit(pty);
        unit.addDayFile(kMay7, firstDay());
        Run run;
        QVERIFY(runWorker(pty.slavePath(), start, end, m_dir.path(), run));
        QCOMPARE(run.statuses, (QList<Status>{{0, 0}, {5, 0}}));
        QCOMPARE(run.noFilesFound, 1);
        QVERIFY(unit.sizeQueries().isEmpty());
    }

    void dayLoop_data()
    {
        QTest::addColumn<long>("start");
        QTest::addColumn<long>("end");
        QTest::addColumn<QStringList>("queried");
        QTest::newRow("start and end on one day") << 1588809600L << 1588895999L << QStringList{kMay7};
        QTest::newRow("end earlier in its day than start") << kMay7Morning << kMay7Morning + kDay - 1
                                                           << QStringList{kMay7};
        QTest::newRow("end later in its day than start") << kMay7Morning << kMay7Morning + kDay
                                                         << QStringList{kMay7, kMay8};
    }
    void dayLoop()
    {
        QFETCH(long, start);
        QFETCH(long, end);
        QFETCH(QStringList, queried);
        PtyPair pty;
        QVERIFY(pty.open());
        ScriptedVdrUnit unit(pty);
        Run run;
        QVERIFY(runWorker(pty.slavePath(), start, end, m_dir.path(), run));
        QCOMPARE(unit.sizeQueries(), queried);
        QCOMPARE(run.statuses, (QList<Status>{{0, 0}, {5, 0}}));
        QCOMPARE(run.noFilesFound, 1);
        QCOMPARE(run.progress.last(), queried.size());
    }

    // Runs that do not complete end with the failure status, never as complete.
    void failures_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("portName");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QList<Status>>("statuses");
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QStringList>("fetched");
        QTest::addColumn<QString>("failing");  // the day file the fault is set on

        const int total = firstDay().size() + thirdDay().size();
        const QByteArray old("old output\n");
        const QList<Status> fetchFailed{{0, 0}, {1, total}, {1, total}, {4, 0}};
        QTest::newRow("port cannot be opened") << int(ScriptedVdrUnit::NoFault) << "/dev/no-such-port" << QString()
                                               << QList<Status>{{0, 0}, {4, 0}} << old << QStringList() << kMay9;
        QTest::newRow("silent unit") << int(ScriptedVdrUnit::Silent) << QString() << QString()
                                     << QList<Status>{{0, 0}, {4, 0}} << old << QStringList() << kMay9;
        QTest::newRow("no shell prompt") << int(ScriptedVdrUnit::NoPrompt) << QString() << QString()
                                         << QList<Status>{{0, 0}, {1, total}, {4, 0}} << old << QStringList()
                                         << kMay9;
        // A failed fetch keeps the earlier log: the new one would be partial.
        QTest::newRow("a file fails three times")
            << int(ScriptedVdrUnit::CancelFile) << QString() << QString() << fetchFailed << old
            << QStringList{kMay7, kMay9, kMay9, kMay9} << kMay9;
        QTest::newRow("the first file fails three times")
            << int(ScriptedVdrUnit::CancelFile) << QString() << QString() << fetchFailed << old
            << QStringList{kMay7, kMay7, kMay7} << kMay7;
        QTest::newRow("port unplugged in a file")
            << int(ScriptedVdrUnit::HangUpInFile) << QString() << QString() << fetchFailed << old
            << QStringList{kMay7, kMay9} << kMay9;
        QTest::newRow("port unplugged in the first file")
            << int(ScriptedVdrUnit::HangUpInFile) << QString() << QString() << fetchFailed << old
            << QStringList{kMay7} << kMay7;
        QTest::newRow("folder not writable")
            << int(ScriptedVdrUnit::NoFault) << QString() << "missing" << fetchFailed << QByteArray("<missing>")
            << QStringList{kMay7} << kMay9; // the unit then waits for a 'C' that never comes
    }
    void failures()
    {
        QFETCH(int, fault);
        QFETCH(QString, portName);
        QFETCH(QString, folder);
        QFETCH(QList<Status>, statuses);
        QFETCH(QByteArray, log);
        QFETCH(QStringList, fetched);
        QFETCH(QString, failing);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString output = folder.isEmpty() ? dir.path() : dir.filePath(folder);
        QFile old(dir.filePath("vdrrmc.log"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old output\n");
        old.close();

        PtyPair pty;
        QVERIFY(pty.open());
        ScriptedVdrUnit unit(pty);
        unit.addDayFile(kMay7, firstDay());
        unit.addDayFile(kMay9, thirdDay());
        unit.setFault(ScriptedVdrUnit::Fault(fault), failing);
        cGetVdrThread::Timing timing = quickTiming();
        timing.lineMs = 100;
        timing.shellReplyMs = 300;
        Run run;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(runWorker(portName.isEmpty() ? pty.slavePath() : portName, kMay7Morning, kMay10Morning, output, run,
                          timing));
        QVERIFY2(timer.elapsed() < 20000, "the worker must not hang on a failing unit");
        QCOMPARE(run.statuses, statuses);
        QCOMPARE(run.noFilesFound, 0);
        QCOMPARE(readFile(output + "/vdrrmc.log"), log);
        QCOMPARE(unit.fetches(), fetched);
        QVERIFY(!QFile::exists(output + "/temp.vdr"));
        // Nothing else is left in the folder either.
        QCOMPARE(QDir(output).entryList(QDir::Files | QDir::Hidden).size(), QFile::exists(output + "/vdrrmc.log") ? 1 : 0);
    }

    // Sizes are the unit's word; sizes whose sum leaves the int range must
    // not wrap it, and a file that does not come whole is not converted.
    void outsizedAnnouncements()
    {
        PtyPair pty;
        QVERIFY(pty.open());
        ScriptedVdrUnit unit(pty);
        unit.addDayFile(kMay7, firstDay());
        unit.addDayFile(kMay9, thirdDay());
        unit.setAnnouncedSize(kMay7, "2147483000");
        unit.setAnnouncedSize(kMay9, "2000");
        QTemporaryDir dir;
        Run run;
        QVERIFY(runWorker(pty.slavePath(), kMay7Morning, kMay10Morning, dir.path(), run));
        QCOMPARE(run.statuses, (QList<Status>{{0, 0}, {1, INT_MAX}, {1, INT_MAX}, {4, 0}}));
        QCOMPARE(unit.fetches(), (QStringList{kMay7, kMay7, kMay7}));
        QCOMPARE(readFile(dir.filePath("vdrrmc.log")), QByteArray("<missing>"));
    }

    // Many blocks (the numbers wrap past 255) and thinned progress.
    void largeDayFile()
    {
        const int count = 14000; // 280 000 bytes: 274 blocks
        const QByteArray day = manyRecords(count);
        PtyPair pty;
        QVERIFY(pty.open());
        ScriptedVdrUnit unit(pty);
        unit.addDayFile(kMay7, day);
        QTemporaryDir dir;
        Run run;
        QVERIFY(runWorker(pty.slavePath(), kMay7Morning, kMay7Morning, dir.path(), run));
        QCOMPARE(run.statuses, (QList<Status>{{0, 0}, {1, day.size()}, {1, day.size()}, {2, count}, {3, 0}}));
        QCOMPARE(unit.blocksResent(), 0);
        const QList<QByteArray> lines = readFile(dir.filePath("vdrrmc.log")).split('\n');
        QCOMPARE(lines.size(), count + 1);
        QCOMPARE(lines.first(), QByteArray("$GPRMC,123519,A,0100.0000,N,00100.0000,W,0.0,0.0,070520,,,A*6F"));
        QCOMPARE(lines[count - 1], QByteArray("$GPRMC,162838,A,0101.3999,N,00101.3999,W,99.9,319.9,070520,,,A*5F"));
        // Listing 1 day, 1 file fetched, then the conversion thinned to about
        // a hundred values ending at the count.
        QCOMPARE(run.progress.mid(0, 2), (QList<int>{1, day.size()}));
        const QList<int> converting = run.progress.mid(2);
        QVERIFY2(converting.size() <= 101, qPrintable(QString::number(converting.size())));
        QCOMPARE(converting.last(), count);
        QVERIFY(std::is_sorted(converting.begin(), converting.end()));
    }

    // Faults of a block that the transfer recovers from.
    void recoveredBlockFaults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("bad CRC once") << int(ScriptedVdrUnit::CorruptBlockOnce);
        QTest::newRow("block repeated once") << int(ScriptedVdrUnit::RepeatBlockOnce);
    }
    void recoveredBlockFaults()
    {
        QFETCH(int, fault);
        const int count = 200; // 4000 bytes: 4 blocks
        const QByteArray day = manyRecords(count);
        PtyPair pty;
        QVERIFY(pty.open());
        ScriptedVdrUnit unit(pty);
        unit.addDayFile(kMay7, day);
        unit.setFault(ScriptedVdrUnit::Fault(fault));
        QTemporaryDir dir;
        Run run;
        QVERIFY(runWorker(pty.slavePath(), kMay7Morning, kMay7Morning, dir.path(), run));
        QCOMPARE(run.statuses.last(), Status(3, 0));
        QCOMPARE(unit.blocksResent(), 1);
        QCOMPARE(unit.fetches(), QStringList{kMay7});
        QCOMPARE(readFile(dir.filePath("temp.vdr")), day + QByteArray(4096 - day.size(), '\x1a'));
        QCOMPARE(readFile(dir.filePath("vdrrmc.log")).count('\n'), count);
    }

    void shellCommandWaitsAreBounded()
    {
        PtyPair pty;
        QVERIFY(pty.open());
        qint64 took = -1;
        QThread *thread = QThread::create([&] {
            cSerialPort port(pty.slavePath().toLatin1().constData(), BAUD115200);
            QElapsedTimer timer;
            timer.start();
            sendShellCommand(&port, "fsget \"x\"\r\n", true, true, 100, 400);
            took = timer.elapsed();
        });
        thread->start();
        // A unit that chatters without ever echoing the command.
        QElapsedTimer timer;
        timer.start();
        QByteArray written;
        while (!thread->isFinished() && timer.elapsed() < 5000) {
            pty.write("$GPGGA,noise\r\n");
            written += pty.readUntil([](const QByteArray &) { return true; }, 20);
        }
        QVERIFY(thread->wait(5000));
        delete thread;
        QVERIFY(written.startsWith("fsget \"x\"\r\n"));
        QVERIFY2(took >= 350 && took < 1500, qPrintable(QString::number(took)));
    }
};

QTEST_GUILESS_MAIN(TestGetVdrThread)
#include "tst_getvdrthread.moc"
