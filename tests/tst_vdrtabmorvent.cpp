#include <QtTest>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "AisController.h"
#include "EngineRig.h"
#include "EngineWire.h"
#include "ModalAnswerer.h"
#include "PtyPair.h"
#include "PtyPeer.h"
#include "VdrLogFileName.h"
#include "VdrTabMorvent.h"
#include "WhenModal.h"
#include "morventDisableLoggingWarning.h"

#include <ctime>

// The data-log tab of Morvent units: its file name, its controls, its
// timers called directly, the build and the logging switch through the real
// engine against a fake unit, and one download over a pseudo-terminal from
// an independent XMODEM sender (lrzsz's sx).

namespace {
// The order matters: enabledControls() and allControls() both walk this array, and their string
// lists are compared element by element.
const char *const kControls[] = {
    "pushButton_disable_logging",          "radioButton_vdr_date_range_one_day",
    "radioButton_vdr_date_range_seven_days", "radioButton_vdr_date_range_thirty_days",
    "radioButton_vdr_own_vessel_data",     "radioButton_vdr_all_logged_data",
    "pushButton_retrieve_log",
};

// Finds a child at any depth by its object name. A missing one ends the whole test program through
// qFatal instead of failing one test, so callers use the result without a null check. With T =
// QWidget the name alone decides, which lets one loop cover push buttons and radio buttons.
template <typename T>
T *child(QObject &parent, const char *name)
{
    T *found = parent.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

QString text(QWidget &tab, const char *label)
{
    return child<QLabel>(tab, label)->text();
}

// The seven controls that are enabled, by name.
QStringList enabledControls(QWidget &tab)
{
    QStringList names;
    for (const char *name : kControls) {
        // isEnabled() is also false when a parent widget is disabled, so it makes no difference
        // here whether the tab disables a control or something around it.
        if (child<QWidget>(tab, name)->isEnabled())
            names << QString::fromLatin1(name);
    }
    return names;
}

// The expected value for a tab that is fully usable; it equals enabledControls() only when no
// control in the array is disabled.
QStringList allControls()
{
    QStringList names;
    for (const char *name : kControls)
        names << QString::fromLatin1(name);
    return names;
}

// The timers are reached by object name, so a test can read their state and call their timeout
// slots directly instead of waiting minutes. Such a direct call leaves the timer running unless
// the slot stops it.
QTimer *timer(QObject &tab, const char *name)
{
    return child<QTimer>(tab, name);
}

// Answers the next folder dialog with `folder`, or cancels it when the string is empty. Call it
// before the action that opens the dialog, because that action does not return until the dialog is
// closed.
void chooseFolder(const QString &folder)
{
    whenModal<QFileDialog>([folder](QFileDialog *dialog) {
        QCOMPARE(dialog->windowTitle(), QString("Choose Output Directory"));
        if (folder.isEmpty()) {
            dialog->reject();
            return;
        }
        // "fileNameEdit" is the object name of the line edit in Qt's own widget-based file dialog,
        // so this depends on that dialog being shown and not a native one.
        dialog->findChild<QLineEdit *>("fileNameEdit")->setText(folder);
        // accept() is protected in QFileDialog but public in QDialog, so the cast makes the call
        // compile. The function is virtual, so QFileDialog's own version still runs and takes up
        // the typed folder.
        static_cast<QDialog *>(dialog)->accept();
    });
}

// Answers the information box that comes next, after checking its text.
void answerBox(const QString &expected, const std::function<void()> &whileOpen = {})
{
    // Both arguments are captured by copy because the lambda runs after answerBox() has returned,
    // when references to them would dangle.
    whenModal<QMessageBox>([expected, whileOpen](QMessageBox *box) {
        QCOMPARE(box->text(), expected);
        QCOMPARE(box->icon(), QMessageBox::Information);
        // Calling an empty std::function throws, and the default argument is an empty one.
        if (whileOpen)
            whileOpen();
        box->accept();
    });
}

// Makes the same pseudo-random bytes on every run with a 32-bit xorshift. Because the bytes do not
// simply repeat from block to block, a lost, doubled or swapped block shows up when the contents
// are compared. The seed must not be zero, since xorshift never leaves zero.
QByteArray pattern(int length)
{
    QByteArray data(length, '\0');
    quint32 x = 2463534242u;
    for (int i = 0; i < length; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Keeps the low 8 bits of the state, so control characters and bytes above 127 turn up in
        // the data as well.
        data[i] = char(x);
    }
    return data;
}

// A file that cannot be opened gives a marker text, so it is not mistaken for an existing empty
// file and the failure message shows what happened.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The main window's part (the engine's writers, the port hand-over) as a
// test needs it.
// An empty `downloadPort` declines the hand-over, as the window does while
// it replays a traffic log.
void wireLikeTheMainWindow(VdrTabMorvent &tab, AisController &engine, const QString &downloadPort)
{
    QObject::connect(&tab, &VdrTabMorvent::startMorventVdrLogCreation, &engine,
                     [&engine](int start, int end, int type) { engine.sendTarvelPdxvVdq(start, end, type, false); });
    QObject::connect(&tab, &VdrTabMorvent::sendVdrFtr, &engine,
                     [&engine](QString name) { engine.sendTarvelPdxvFtr(name, true, false); });
    QObject::connect(&tab, &VdrTabMorvent::sendLogginControl, &engine, [&engine](bool off) {
        engine.sendTarvelPdxvEpv(10, QLatin1Char('C'), off ? QLatin1Char('1') : QLatin1Char('0'), false);
    });
    if (!downloadPort.isEmpty()) {
        QObject::connect(&tab, &VdrTabMorvent::startMorventVdrLogTransfer, &tab, [&tab, downloadPort] {
            tab.onMorventVdrLogTransferStartReceived(downloadPort, BAUD115200);
        });
    }
}

// The fields of the unit's last line that starts with `prefix`.
QList<QByteArray> fieldsOf(FakeUnit &unit, const QByteArray &prefix)
{
    // A negative index means that no such line came within 5 s. The empty list then fails the
    // caller's comparison of size or fields.
    const int at = unit.waitForLine(prefix, 5000);
    if (at < 0)
        return {};
    QByteArray line = unit.received().at(at);
    // Drops the '*' and the checksum before splitting, so the last field is the bare value:
    // "$PDXV,FTR,/log/Quaymark2.log*" plus a checksum gives three fields ending in the path.
    return line.left(line.indexOf('*')).split(',');
}
} // namespace

class TestVdrTabMorvent : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // A tab on an engine without a link, whose signals the test emits as
    // the unit's answers would; the unit has reported its logging on.
    struct Bench {
        // The engine is declared before the tab, so it is destroyed after it and the tab's pointer
        // to the engine stays valid for the tab's whole life.
        AisController engine;
        VdrTabMorvent tab;
        Bench()
        {
            // Opening comes first, because the tab hears the engine's signals only while it is
            // opened on it. Without the report that follows, all controls would stay disabled and
            // clicks on them would do nothing.
            tab.OnAisOpened(&engine);
            emit engine.userDisabledLogging(false);
        }
    };

    // Starts a fetch with `folder` chosen.
    static void startFetch(VdrTabMorvent &tab, const QString &folder)
    {
        // The answer is set up before the click, since the click handler runs the dialog. When
        // this returns with a folder chosen, the tab has asked for the build and waits for the
        // unit's report; with an empty string the fetch is already over.
        chooseFolder(folder);
        QTest::mouseClick(child<QPushButton>(tab, "pushButton_retrieve_log"), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        // Ten hours behind UTC, so that a name from the UTC time would differ.
        qputenv("TZ", "HST10");
        // The C library may keep the zone it has already read; tzset() makes it read the new TZ
        // value, so it must come after qputenv. POSIX counts hours west of Greenwich as positive,
        // hence 10 for UTC-10.
        tzset();
        QVERIFY(m_dir.isValid());
    }

    void fileName_data()
    {
        QTest::addColumn<QDateTime>("requestTime");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("name");
        const QDateTime newYear(QDate(2021, 1, 1), QTime(9, 5, 3));
        // One day gives the singular "day" and other counts "days". Date and time parts are padded
        // with zeros, so 9:05:03 becomes 090503.
        QTest::newRow("one day") << newYear << 1 << "VDR_log_20210101_090503_1_day";
        QTest::newRow("thirty days") << newYear << 30 << "VDR_log_20210101_090503_30_days";
        QTest::newRow("seven days") << QDateTime(QDate(2020, 5, 7), QTime(14, 30, 12)) << 7
                                    << "VDR_log_20200507_143012_7_days";
        QTest::newRow("zeros after midnight") << QDateTime(QDate(2021, 2, 3), QTime(0, 0, 9)) << 7
                                              << "VDR_log_20210203_000009_7_days";
        // 00:30 UTC on 1 January less ten hours is 14:30 on 31 December, so day, month and year
        // all change in the name.
        QTest::newRow("a UTC time is named by its local time")
            << QDateTime(QDate(2021, 1, 1), QTime(0, 30), Qt::UTC) << 1 << "VDR_log_20201231_143000_1_day";
    }
    void fileName()
    {
        QFETCH(QDateTime, requestTime);
        QFETCH(int, days);
        QFETCH(QString, name);
        QCOMPARE(vdrLogFileName(requestTime, days), name);
    }

    void form()
    {
        VdrTabMorvent tab;
        QCOMPARE(tab.objectName(), QString("VDRTabMorvent"));
        QCOMPARE(tab.minimumSize(), QSize(775, 475));
        QCOMPARE(tab.m_edited_state, 0);
        QVERIFY(child<QRadioButton>(tab, "radioButton_vdr_date_range_one_day")->isChecked());
        QVERIFY(child<QRadioButton>(tab, "radioButton_vdr_own_vessel_data")->isChecked());
        QVERIFY(child<QLabel>(tab, "label_progress")->isHidden());
        QVERIFY(child<QProgressBar>(tab, "progressBar_vdr_download")->isHidden());
        QCOMPARE(child<QPushButton>(tab, "pushButton_disable_logging")->text(), QString("Disable Logging"));
        // Nothing to do before a unit is connected.
        QCOMPARE(enabledControls(tab), QStringList());
        QCOMPARE(timer(tab, "buildTimer")->interval(), 180000);
        QVERIFY(!timer(tab, "buildTimer")->isSingleShot());
        QCOMPARE(timer(tab, "retryGuard")->interval(), 20000);
        QCOMPARE(VdrTabMorvent::kUnitAnswerBoundMs, 15000);
        QCOMPARE(VdrTabMorvent::kHandOverBoundMs, 10000);
    }

    // The controls follow the unit's logging state and the module's power.
    void controls_data()
    {
        QTest::addColumn<bool>("loggingDisabled");
        QTest::addColumn<bool>("moduleOff");
        QTest::addColumn<bool>("linkClosed");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QString>("switchText");
        // The switch text follows the logging state alone. Module power and the link decide only
        // which controls are enabled, so the text stays the same while everything is disabled.
        QTest::newRow("logging on") << false << false << false << allControls() << "Disable Logging";
        QTest::newRow("logging off: only the switch")
            << true << false << false << QStringList{"pushButton_disable_logging"} << "Enable Logging";
        QTest::newRow("module off") << false << true << false << QStringList() << "Disable Logging";
        QTest::newRow("module off, logging off") << true << true << false << QStringList() << "Enable Logging";
        QTest::newRow("link closed") << false << false << true << QStringList() << "Disable Logging";
    }
    void controls()
    {
        QFETCH(bool, loggingDisabled);
        QFETCH(bool, moduleOff);
        QFETCH(bool, linkClosed);
        QFETCH(QStringList, enabled);
        QFETCH(QString, switchText);
        AisController engine;
        VdrTabMorvent tab;
        QSignalSpy edited(&tab, &VdrTabMorvent::SetEditedState);
        tab.OnAisOpened(&engine);
        // Opening and closing the link each emit SetEditedState once, yet m_edited_state stays 0:
        // the tab has nothing to save.
        QCOMPARE(edited.count(), 1);
        QCOMPARE(enabledControls(tab), QStringList()); // until the unit reports
        emit engine.userDisabledLogging(loggingDisabled);
        // Power goes off first in every row, so the rows with moduleOff false also check that the
        // tab remembers the reported logging state and brings back the matching controls when
        // power returns.
        tab.onWirelessPwrOff(true);
        QCOMPARE(enabledControls(tab), QStringList());
        tab.onWirelessPwrOff(moduleOff); // switched on again, or not
        if (linkClosed) {
            tab.OnAisClosed(&engine);
            QCOMPARE(edited.count(), 2);
            // In the link-closed row this reports logging as on, which would enable every control
            // if the tab were still connected to the engine.
            emit engine.userDisabledLogging(loggingDisabled); // no longer heard
        }
        QCOMPARE(enabledControls(tab), enabled);
        QCOMPARE(child<QPushButton>(tab, "pushButton_disable_logging")->text(), switchText);
        QCOMPARE(tab.m_edited_state, 0);
    }

    // From "Retrieve log" to the build running, and a unit that never
    // reports the build.
    void buildTimesOut_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<int>("days");
        QTest::newRow("1 day") << "radioButton_vdr_date_range_one_day" << 1;
        QTest::newRow("7 days") << "radioButton_vdr_date_range_seven_days" << 7;
        QTest::newRow("30 days") << "radioButton_vdr_date_range_thirty_days" << 30;
    }
    void buildTimesOut()
    {
        QFETCH(QString, range);
        QFETCH(int, days);
        Bench bench;
        VdrTabMorvent &tab = bench.tab;
        QSignalSpy started(&tab, &VdrTabMorvent::startVdrProcess);
        QSignalSpy completed(&tab, &VdrTabMorvent::completeVerProcess);
        QSignalSpy ended(&tab, &VdrTabMorvent::endMorventVdrLogTransfer);
        QSignalSpy creation(&tab, &VdrTabMorvent::startMorventVdrLogCreation);
        QSignalSpy fileRequest(&tab, &VdrTabMorvent::sendVdrFtr);

        if (days == 30)
            answerBox("This option can generate very large amounts of data that will take a long time to download.");
        QTest::mouseClick(child<QRadioButton>(tab, qPrintable(range)), Qt::LeftButton);
        QTest::mouseClick(child<QRadioButton>(tab, "radioButton_vdr_all_logged_data"), Qt::LeftButton);
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        startFetch(tab, m_dir.path());
        const qint64 after = QDateTime::currentSecsSinceEpoch();

        QCOMPARE(started.count(), 1);
        QCOMPARE(creation.count(), 1);
        const qint64 start = creation.at(0).at(0).toInt();
        const qint64 end = creation.at(0).at(1).toInt();
        QVERIFY(end >= before && end <= after);
        QCOMPARE(end - start, qint64(days) * 86400);
        QCOMPARE(creation.at(0).at(2).toInt(), 1); // all logged data
        QVERIFY(!child<QLabel>(tab, "label_progress")->isHidden());
        QVERIFY(!child<QProgressBar>(tab, "progressBar_vdr_download")->isHidden());
        QCOMPARE(text(tab, "label_progress_text"), QString("Constructing output file from logged data."));
        QCOMPARE(enabledControls(tab), QStringList());
        QProgressBar *bar = child<QProgressBar>(tab, "progressBar_vdr_download");
        QCOMPARE(bar->value(), 25);
        QVERIFY(timer(tab, "buildTimer")->isActive());

        // The 180 s timer does not run behind the box.
        answerBox("The AIS file building has timed out.",
                  [&tab] { QVERIFY(!timer(tab, "buildTimer")->isActive()); });
        tab.onVdqTimeout();
        QCOMPARE(text(tab, "label_output_location"), QString("The AIS did not answer the request to build the log."));
        QCOMPARE(text(tab, "label_progress_text"), QString());
        QCOMPARE(bar->value(), 0);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(completed.count(), 1);
        QCOMPARE(enabledControls(tab), allControls());
        QVERIFY(!timer(tab, "buildTimer")->isActive());

        // A report that comes after that belongs to no fetch.
        emit bench.engine.morventVdrLogFileCreationComplete(true);
        QCOMPARE(fileRequest.count(), 0);
        tab.onVdqTimeout();
        QCOMPARE(completed.count(), 1);
    }

    // The ways a fetch ends before its download, from the unit's reports.
    void endsBeforeDownload_data()
    {
        QTest::addColumn<bool>("built");
        QTest::addColumn<int>("announced");
        QTest::addColumn<QString>("progressText");
        QTest::addColumn<QString>("outputText");
        QTest::addColumn<int>("handOvers");
        QTest::newRow("unit reports the build failed") << false << 0 << "" << "No file built / no data available" << 0;
        QTest::newRow("announced size 0") << true << 0 << "No file to transfer." << "" << 0;
        QTest::newRow("announced size negative") << true << -5 << "No file to transfer." << "" << 0;
        QTest::newRow("port cannot be opened") << true << 4096 << "Serial port failure." << "" << 1;
    }
    void endsBeforeDownload()
    {
        QFETCH(bool, built);
        QFETCH(int, announced);
        QFETCH(QString, progressText);
        QFETCH(QString, outputText);
        QFETCH(int, handOvers);
        Bench bench;
        VdrTabMorvent &tab = bench.tab;
        QSignalSpy handOver(&tab, &VdrTabMorvent::startMorventVdrLogTransfer);
        QSignalSpy ended(&tab, &VdrTabMorvent::endMorventVdrLogTransfer);
        QSignalSpy completed(&tab, &VdrTabMorvent::completeVerProcess);
        QSignalSpy fileRequest(&tab, &VdrTabMorvent::sendVdrFtr);
        connect(&tab, &VdrTabMorvent::startMorventVdrLogTransfer, &tab,
                [&tab] { tab.onMorventVdrLogTransferStartReceived("/dev/no-such-port", BAUD115200); });
        startFetch(tab, m_dir.path());

        emit bench.engine.morventVdrLogFileCreationComplete(built);
        if (built) {
            QCOMPARE(fileRequest.count(), 1);
            QCOMPARE(fileRequest.at(0).at(0).toString(), QString("/log/Quaymark2.log"));
            QCOMPARE(text(tab, "label_progress_text"), QString("Retriving constructed file."));
            QCOMPARE(completed.count(), 0);
            emit bench.engine.morventFtaReceivedForVdr(announced);
        }
        QCOMPARE(handOver.count(), handOvers);
        QCOMPARE(text(tab, "label_progress_text"), progressText);
        QCOMPARE(text(tab, "label_output_location"), outputText);
        QCOMPARE(child<QProgressBar>(tab, "progressBar_vdr_download")->value(), 0);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(completed.count(), 1);
        QCOMPARE(enabledControls(tab), allControls());
        QVERIFY(!timer(tab, "handOverTimer")->isActive());
        QVERIFY(!timer(tab, "retryGuard")->isActive());
        QVERIFY(!VdrTabMorvent::m_port);
    }

    void noFolderChosen()
    {
        Bench bench;
        QSignalSpy completed(&bench.tab, &VdrTabMorvent::completeVerProcess);
        QSignalSpy creation(&bench.tab, &VdrTabMorvent::startMorventVdrLogCreation);
        startFetch(bench.tab, QString());
        QCOMPARE(text(bench.tab, "label_output_location"), QString("No output directory selected."));
        // A cancelled fetch still reports completion, although no build was requested, so whoever
        // listens to completeVerProcess is told that the tab is free again.
        QCOMPARE(completed.count(), 1);
        QCOMPARE(creation.count(), 0);
        QCOMPARE(enabledControls(bench.tab), allControls());
    }

    // The whole fetch through the engine and a fake unit, and the download
    // from sx on a second pseudo-terminal handed over as the unit's port.
    void download_data()
    {
        QTest::addColumn<int>("fileSize");
        QTest::addColumn<int>("announced");
        QTest::newRow("whole file") << 5000 << 5000;
        // The sender ends normally after its 1500 bytes. Even padded to two blocks of 1024 that is
        // 2048, still below the announced 3000, so the tab has to notice the shortfall by
        // counting.
        QTest::newRow("fewer bytes than announced") << 1500 << 3000;
    }
    void download()
    {
        QFETCH(int, fileSize);
        QFETCH(int, announced);
        if (QStandardPaths::findExecutable("sx").isEmpty())
            QSKIP("lrzsz (sx) is not installed");
        // Declared before the tab, so the rig and the wire are still there when the tab is
        // destroyed.
        std::unique_ptr<EngineRig> rig;
        std::unique_ptr<EngineWire> wire;
        QVERIFY(EngineWire::open(rig, wire, AisController::Tarvel, EngineWire::silentUnit()));
        PtyPair line;
        QVERIFY(line.open());
        QTemporaryDir out;
        QVERIFY(out.isValid());
        const QByteArray content = pattern(fileSize);
        {
            // The inner block closes the file, which also writes out its buffer, before sx opens
            // it.
            QFile source(m_dir.filePath("unit.log"));
            QVERIFY(source.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(source.write(content), qint64(content.size()));
        }
        const QString messages = m_dir.filePath("sx.txt");
        // m_dir is shared by both rows. The message file of the first row already holds the text
        // waited for below and would end the wait before the new sx is ready.
        QFile::remove(messages);
        PtyPeer sx(line.masterFd());
        sx.setWorkingDirectory(m_dir.path());
        sx.setStandardInputFile(QProcess::nullDevice());
        sx.setStandardErrorFile(messages);
        sx.start("sx", {"--xmodem", "--1k", "unit.log"});
        QVERIFY(sx.waitForStarted(5000));
        // In XMODEM the receiver starts the transfer and the sender waits for it, so sx has to be
        // running and listening before the tab opens its end of the line.
        QVERIFY(waitForFileText(messages, "receive command now", 5000));

        VdrTabMorvent tab;
        tab.OnAisOpened(&rig->engine());
        emit rig->engine().userDisabledLogging(false);
        wireLikeTheMainWindow(tab, rig->engine(), line.slavePath());
        QSignalSpy ended(&tab, &VdrTabMorvent::endMorventVdrLogTransfer);
        QSignalSpy completed(&tab, &VdrTabMorvent::completeVerProcess);
        QSignalSpy started(&tab, &VdrTabMorvent::startVdrProcess);
        QProgressBar *bar = child<QProgressBar>(tab, "progressBar_vdr_download");
        QSignalSpy progress(bar, &QProgressBar::valueChanged);

        startFetch(tab, out.path());
        const QList<QByteArray> vdq = fieldsOf(rig->unit(), "$PDXV,VDQ");
        // Field 4 is the start and field 5 the end of the range in seconds. They differ by 86400
        // because one day is the default choice.
        QCOMPARE(vdq.size(), 9);
        QCOMPARE(vdq.mid(0, 4), (QList<QByteArray>{"$PDXV", "VDQ", "Q", "/log/Quaymark2.log"}));
        const qint64 end = vdq.at(5).toLongLong();
        QCOMPARE(end - vdq.at(4).toLongLong(), qint64(86400));
        // VDO is the sentence type for the own vessel's reports, which matches the default radio
        // button that form() checks.
        QCOMPARE(vdq.at(6), QByteArray("VDO"));

        QVERIFY(wire->sendSentences({"$PDXV,VDQ,R,1"}));
        QCOMPARE(fieldsOf(rig->unit(), "$PDXV,FTR"), (QList<QByteArray>{"$PDXV", "FTR", "/log/Quaymark2.log"}));
        // Forgets the values set during the build, so that what is counted below comes from the
        // transfer alone.
        progress.clear();
        // The announcement hands the port over and the download runs.
        QVERIFY(wire->sendSentences({"$PDXV,FTA," + QByteArray::number(announced)}));
        // Checked without waiting: the announcement, the hand-over and the whole transfer have
        // finished by the time sendSentences() returns.
        QCOMPARE(ended.count(), 1);
        QCOMPARE(completed.count(), 1);
        QVERIFY(!VdrTabMorvent::m_port);
        // The pause starts in both rows, so it follows a failed transfer as well as a complete
        // one.
        QVERIFY(timer(tab, "retryGuard")->isActive());
        QCOMPARE(enabledControls(tab), allControls());

        // The name is derived from the end time sent in the build request and not from the clock
        // now, which may have moved on during the transfer.
        const QString path = out.filePath(vdrLogFileName(QDateTime::fromSecsSinceEpoch(end), 1));
        if (fileSize == announced) {
            // XMODEM sends whole blocks and no file length. 5000 bytes are four blocks of 1024 and
            // 904 more, so the last part is padded, and equal contents show that the padding was
            // cut at the announced size.
            QCOMPARE(readFile(path), content);
            QCOMPARE(text(tab, "label_progress_text"), QString("Log retrieval complete."));
            QCOMPARE(text(tab, "label_output_location"), "Output file created at " + path);
            QCOMPARE(bar->value(), 100);
            // The transfer's own progress, block by block, up to the end.
            QVERIFY2(progress.count() >= 3, qPrintable(QString::number(progress.count())));
            QCOMPARE(progress.last().at(0).toInt(), 100);
        } else {
            QCOMPARE(text(tab, "label_progress_text"), QString());
            QCOMPARE(text(tab, "label_output_location"), QString("Error in log retrieval."));
            QCOMPARE(bar->value(), 0);
        }

        // A second fetch right after is refused for 20 s.
        answerBox("Please wait 20 seconds before downloading more logs.");
        QTest::mouseClick(child<QPushButton>(tab, "pushButton_retrieve_log"), Qt::LeftButton);
        QCOMPARE(started.count(), 1);
        // The end of the pause must not start the refused fetch by itself.
        tab.onRetryGuardTimeout();
        QCOMPARE(started.count(), 1);
    }

    // A unit that never gives the answer the tab waits for: the wait ends
    // after the bound, says so and gives the controls back.
    void unitNeverAnswers_data()
    {
        QTest::addColumn<int>("lastAnswer"); // 0 none, 1 the build, 2 the file's size; -1: logging switch
        QTest::addColumn<QString>("progressText");
        QTest::addColumn<QString>("outputText");
        QTest::newRow("build never reported") << 0 << "" << "The AIS did not answer the request to build the log.";
        QTest::newRow("file never announced") << 1 << "The AIS did not announce the log file."
                                              << "Error in log retrieval.";
        QTest::newRow("port never handed over")
            << 2 << "The port could not be handed over for the download." << "Error in log retrieval.";
        QTest::newRow("logging switch never answered") << -1 << "" << "The AIS did not answer the logging request.";
    }
    void unitNeverAnswers()
    {
        QFETCH(int, lastAnswer);
        QFETCH(QString, progressText);
        QFETCH(QString, outputText);
        std::unique_ptr<EngineRig> rig;
        std::unique_ptr<EngineWire> wire;
        QVERIFY(EngineWire::open(rig, wire, AisController::Tarvel, EngineWire::silentUnit()));
        VdrTabMorvent tab;
        // Longer than a second, so that a bar moved by the clock would show.
        tab.setBuildBound(1500);
        tab.setUnitAnswerBound(1500);
        tab.setHandOverBound(500);
        tab.OnAisOpened(&rig->engine());
        emit rig->engine().userDisabledLogging(false);
        // The window declines the hand-over.
        wireLikeTheMainWindow(tab, rig->engine(), QString());
        QSignalSpy handOver(&tab, &VdrTabMorvent::startMorventVdrLogTransfer);
        QSignalSpy ended(&tab, &VdrTabMorvent::endMorventVdrLogTransfer);
        QSignalSpy completed(&tab, &VdrTabMorvent::completeVerProcess);
        QSignalSpy switchDone(&tab, &VdrTabMorvent::completeUserLogControl);
        QProgressBar *bar = child<QProgressBar>(tab, "progressBar_vdr_download");

        if (lastAnswer >= 0) {
            QList<int> shown;
            connect(bar, &QProgressBar::valueChanged, this, [&shown](int value) { shown << value; });
            startFetch(tab, m_dir.path());
            // Closes the time-out's box when it comes.
            ModalAnswerer modals;
            QVERIFY(rig->unit().waitForLine("$PDXV,VDQ", 5000) >= 0);
            if (lastAnswer >= 1) {
                QVERIFY(wire->sendSentences({"$PDXV,VDQ,R,1"}));
                QVERIFY(rig->unit().waitForLine("$PDXV,FTR", 5000) >= 0);
            }
            if (lastAnswer >= 2)
                QVERIFY(wire->sendSentences({"$PDXV,FTA,4096"}));
            QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 10000);
            QCOMPARE(ended.count(), 1);
            QCOMPARE(text(tab, "label_progress_text"), progressText);
            QCOMPARE(text(tab, "label_output_location"), outputText);
            QStringList boxes;
            for (const ModalAnswerer::Seen &seen : modals.seen)
                boxes << seen.text;
            QCOMPARE(boxes, lastAnswer == 0 ? QStringList{"The AIS file building has timed out."} : QStringList());
            // The bar moved only on the unit's answers: the folder chosen,
            // the announced file, the end.
            QCOMPARE(shown, lastAnswer >= 2 ? (QList<int>{25, 100, 0}) : (QList<int>{25, 0}));
            QCOMPARE(handOver.count(), lastAnswer >= 2 ? 1 : 0);
            // An announcement after that starts nothing.
            QVERIFY(wire->sendSentences({"$PDXV,FTA,4096"}));
            QCOMPARE(handOver.count(), lastAnswer >= 2 ? 1 : 0);
            QVERIFY(!timer(tab, "buildTimer")->isActive());
            QVERIFY(!timer(tab, "handOverTimer")->isActive());
        } else {
            whenModal<morventDisableLoggingWarning>(
                [](morventDisableLoggingWarning *dialog) { dialog->findChild<QPushButton *>("continueButton")->click(); });
            QTest::mouseClick(child<QPushButton>(tab, "pushButton_disable_logging"), Qt::LeftButton);
            QVERIFY(rig->unit().waitForLine("$PDXV,EPV,C,10,C,1", 5000) >= 0);
            QTRY_COMPARE_WITH_TIMEOUT(switchDone.count(), 1, 10000);
            QCOMPARE(text(tab, "label_output_location"), outputText);
            QCOMPARE(child<QPushButton>(tab, "pushButton_disable_logging")->text(), QString("Disable Logging"));
        }
        QCOMPARE(enabledControls(tab), allControls());
        QVERIFY(!timer(tab, "answerTimer")->isActive());
    }

    void loggingSwitch()
    {
        Bench bench;
        VdrTabMorvent &tab = bench.tab;
        QPushButton *button = child<QPushButton>(tab, "pushButton_disable_logging");
        QSignalSpy sent(&tab, &VdrTabMorvent::sendLogginControl);
        QSignalSpy busy(&tab, &VdrTabMorvent::startUserLogControl);
        QSignalSpy done(&tab, &VdrTabMorvent::completeUserLogControl);

        // Cancelling the confirmation leaves logging on and sends nothing.
        whenModal<morventDisableLoggingWarning>([](morventDisableLoggingWarning *dialog) {
            QCOMPARE(dialog->windowTitle(), QString("Disable Logging Confirmation"));
            QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
            QCOMPARE(dialog->findChild<QLabel *>("label_Warning")->text(), QString("Warning!"));
            QCOMPARE(dialog->findChild<QLabel *>("label_details")->text(),
                     QString("Disabling logging will also delete all logged data."));
            dialog->findChild<QPushButton *>("cancelButton")->click();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(sent.count(), 0);
        QCOMPARE(button->text(), QString("Disable Logging"));
        QCOMPARE(enabledControls(tab), allControls());

        whenModal<morventDisableLoggingWarning>(
            [](morventDisableLoggingWarning *dialog) { dialog->findChild<QPushButton *>("continueButton")->click(); });
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.at(0).at(0).toBool(), true);
        QCOMPARE(busy.count(), 1);
        QCOMPARE(done.count(), 0);
        // The button tells what the unit does, not what it was asked.
        QCOMPARE(button->text(), QString("Disable Logging"));
        QCOMPARE(enabledControls(tab), QStringList()); // until the unit answers
        emit bench.engine.userDisabledLogging(true);
        QCOMPARE(button->text(), QString("Enable Logging"));
        QCOMPARE(done.count(), 1);
        QCOMPARE(enabledControls(tab), QStringList{"pushButton_disable_logging"});

        // Switching logging back on asks nothing.
        bool asked = false;
        QTimer::singleShot(0, &tab, [&asked] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                asked = true;
                modal->close();
            }
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents(); // the check runs, with nothing to find
        QVERIFY(!asked);
        QCOMPARE(sent.count(), 2);
        QCOMPARE(sent.at(1).at(0).toBool(), false);
        QCOMPARE(button->text(), QString("Enable Logging"));
        emit bench.engine.userDisabledLogging(false);
        QCOMPARE(button->text(), QString("Disable Logging"));
        QCOMPARE(done.count(), 2);
        QCOMPARE(enabledControls(tab), allControls());
    }

    // What one unit reported of its logging is not taken for the next
    // unit's: until it reports, its logging counts as on.
    void newLinkForgetsTheLogging()
    {
        Bench bench;
        VdrTabMorvent &tab = bench.tab;
        emit bench.engine.userDisabledLogging(true);
        QCOMPARE(enabledControls(tab), QStringList{"pushButton_disable_logging"});
        tab.OnAisClosed(&bench.engine);
        tab.OnAisOpened(&bench.engine);
        tab.onWirelessPwrOff(false);
        QCOMPARE(child<QPushButton>(tab, "pushButton_disable_logging")->text(), QString("Disable Logging"));
        QCOMPARE(enabledControls(tab), allControls());
    }

    // Whatever ends a step, only the controls that fit the module's power
    // come back.
    void restoreFitsThePower_data()
    {
        // The number selects the branch of the switch below; each branch turns the power off while
        // the tab is in the middle of a step.
        QTest::addColumn<int>("path");
        QTest::newRow("folder chooser cancelled") << 0;
        QTest::newRow("confirmation cancelled") << 1;
        QTest::newRow("build failed") << 2;
    }
    void restoreFitsThePower()
    {
        QFETCH(int, path);
        Bench bench;
        VdrTabMorvent &tab = bench.tab;
        switch (path) {
        case 0:
            whenModal<QFileDialog>([&tab](QFileDialog *dialog) {
                // Power goes off while the dialog is open, after the click was accepted. The tab
                // must therefore judge the controls by the state at the end of the step and not by
                // the one at its start.
                tab.onWirelessPwrOff(true);
                dialog->reject();
            });
            QTest::mouseClick(child<QPushButton>(tab, "pushButton_retrieve_log"), Qt::LeftButton);
            QCOMPARE(text(tab, "label_output_location"), QString("No output directory selected."));
            break;
        case 1:
            whenModal<morventDisableLoggingWarning>([&tab](morventDisableLoggingWarning *dialog) {
                tab.onWirelessPwrOff(true);
                dialog->findChild<QPushButton *>("cancelButton")->click();
            });
            QTest::mouseClick(child<QPushButton>(tab, "pushButton_disable_logging"), Qt::LeftButton);
            break;
        case 2:
            startFetch(tab, m_dir.path());
            tab.onWirelessPwrOff(true);
            emit bench.engine.morventVdrLogFileCreationComplete(false);
            QCOMPARE(text(tab, "label_output_location"), QString("No file built / no data available"));
            break;
        }
        QCOMPARE(enabledControls(tab), QStringList());
        // Every control comes back, so the logging state reported before the power went off was
        // kept through the interrupted step.
        tab.onWirelessPwrOff(false);
        QCOMPARE(enabledControls(tab), allControls());
    }

    // The tab works only over the unit's USB port; here no port is one.
    void usbOnly()
    {
        Bench bench;
        VdrTabMorvent &tab = bench.tab;
        // The second round shows that the message appears at each selection of the tab and not
        // just at the first.
        for (int time = 0; time < 2; ++time) {
            answerBox("VDR data is only available via a USB connection.");
            tab.TabSelected();
            QVERIFY(tab.IsSelected());
            QCOMPARE(enabledControls(tab), QStringList());
            tab.TabDeselected();
            QVERIFY(!tab.IsSelected());
        }

        // While the unit builds a log, its 180 s timer stands still behind the box.
        emit bench.engine.userDisabledLogging(false);
        startFetch(tab, m_dir.path());
        QVERIFY(timer(tab, "buildTimer")->isActive());
        answerBox("VDR data is only available via a USB connection.",
                  [&tab] { QVERIFY(!timer(tab, "buildTimer")->isActive()); });
        // The call returns after the box is closed, and by then the tab has to have the build
        // timer running again, or a unit that stays silent would leave the fetch without an end.
        tab.TabSelected();
        QVERIFY(timer(tab, "buildTimer")->isActive());
    }

    // Closing the link ends whatever the tab waited for.
    void linkClosedDuringBuild()
    {
        Bench bench;
        VdrTabMorvent &tab = bench.tab;
        QSignalSpy fileRequest(&tab, &VdrTabMorvent::sendVdrFtr);
        startFetch(tab, m_dir.path());
        tab.OnAisClosed(&bench.engine);
        QCOMPARE(enabledControls(tab), QStringList());
        QVERIFY(!timer(tab, "buildTimer")->isActive());
        tab.onMorventVdrLogFileCreationComplete(true);
        QCOMPARE(fileRequest.count(), 0);
    }
};

// Creates the QApplication that widgets need and runs the private slots in the order they are
// declared, with one call per data row. The moc output is included below because the Q_OBJECT
// class is defined in this .cpp and not in a header.
QTEST_MAIN(TestVdrTabMorvent)
#include "tst_vdrtabmorvent.moc"
