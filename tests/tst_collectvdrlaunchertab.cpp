#include <QtTest>
#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

#include "CollectVdrLauncherTab.h"
#include "PtyPair.h"
#include "ScriptedVdrUnit.h"
#include "VdrLogPreview.h"
#include "VdrRecordBytes.h"
#include "WhenModal.h"
#include "cGetVdrThread.h"

#include <ctime>

// The voyage-data tab with a real worker on the slave of a pseudo-terminal
// and a scripted unit on the master, real folders and files, in a time zone
// ten hours behind UTC so that local dates and the unit's UTC days differ.

namespace {
const char kMay7Morning[] = "1588842000";  // 2020-05-07 09:00 UTC, 6 May 23:00 local
const char kMay10Morning[] = "1589097600"; // 2020-05-10 08:00 UTC, 9 May 22:00 local
// The second 2000-01-01 00:00 UTC, which the tab takes as the mark of an empty log rather than as
// a recording time.
const char kEmptyLog[] = "946684800";
const quint32 kMay7Noon = 1588854919;      // 2020-05-07 12:35:19 UTC

// The folder is named by two-digit year and month, so VDR_2005 is May 2020, and the file by its
// full UTC date.
const QString kMay7 = QStringLiteral("VDR_2005/20200507.VDR");
const QString kMay8 = QStringLiteral("VDR_2005/20200508.VDR");
const QString kMay9 = QStringLiteral("VDR_2005/20200509.VDR");
const QString kMay10 = QStringLiteral("VDR_2005/20200510.VDR");

// Valid records a second apart.
QByteArray records(int count, quint32 from = kMay7Noon)
{
    // Record i carries the time from + i. The remainders keep the last two arguments within 16
    // bits and repeat after 3600 and 1000 records, so a large count stays valid.
    QByteArray day;
    for (int i = 0; i < count; ++i)
        day += vdrRecordBytes(from + quint32(i), 600000 + i, -600000 - i, quint16(i % 3600), quint16(i % 1000));
    return day;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    // A short write counts as failure too, so a case never goes on with half a file. The
    // destructor of f closes and flushes it before the caller reads the path.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

QStringList fileLines(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened yields a marker line, so that a comparison tells it apart from
    // an empty file, which yields an empty list. Skipping empty parts drops the piece after the
    // last newline.
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    return QString::fromLatin1(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

template <typename T>
T *child(QObject &parent, const char *name)
{
    // Widgets are found by object name, so renaming one in the tab ends up here. The program stops
    // at once with that name, because QVERIFY cannot be used in a function that returns a value,
    // and a null pointer would crash the caller without a hint.
    T *found = parent.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

QString text(QWidget &tab, const char *label)
{
    return child<QLabel>(tab, label)->text();
}

cGetVdrThread::Timing quickTiming()
{
    // Only these two waits are shortened, the others keep their defaults. The cases where the unit
    // stays silent have to sit through them.
    cGetVdrThread::Timing timing;
    timing.lineMs = 200;
    timing.shellReplyMs = 500;
    return timing;
}

typedef QList<int> Ints;
} // namespace

class TestCollectVdrLauncherTab : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The tab as the main window leaves it once the state machine has read
    // the unit's range, with its output folder chosen through the chooser.
    void prepare(CollectVdrLauncherTab &tab, const QString &start, const QString &end, const QString &folder)
    {
        // A null string means that the unit never answered, and the slot is then not called at
        // all. The range comes before the ready signal, as it does in dateRange().
        if (!start.isNull())
            tab.StateOnVdrReceived_start(start);
        if (!end.isNull())
            tab.StateOnVdrReceived_end(end);
        tab.OnIsReadyChange(true);
        chooseFolder(tab, folder);
        // The worker takes its timing when it is launched, so this has to be set before "Get data"
        // is clicked.
        tab.setWorkerTiming(quickTiming());
    }

    static void chooseFolder(CollectVdrLauncherTab &tab, const QString &folder)
    {
        // The handler is set up before the click, since the click does not return while the modal
        // chooser is open. An empty folder stands for the user cancelling.
        whenModal<QFileDialog>([folder](QFileDialog *dialog) {
            QCOMPARE(dialog->windowTitle(), QString("Choose Output Directory"));
            if (folder.isEmpty()) {
                dialog->reject();
            } else {
                // Typed into the name field, as a user may do, then confirmed.
                QLineEdit *name = dialog->findChild<QLineEdit *>("fileNameEdit");
                // This line edit belongs to Qt's own file dialog; a native platform chooser has no
                // such child.
                QVERIFY(name);
                name->setText(folder);
                // QFileDialog declares accept() protected, so the call goes through the public one
                // of QDialog, and virtual dispatch leads back to the chooser's override.
                static_cast<QDialog *>(dialog)->accept(); // the chooser's own accept, as its button does
            }
        });
        QTest::mouseClick(child<QPushButton>(tab, "pushButton_output"), Qt::LeftButton);
    }

    // Stands in for the main window: "Get data" closes its link, which the
    // tab hears, and hands `port` over.
    static void handOver(CollectVdrLauncherTab &tab, const QString &port)
    {
        // The lambda runs inside the emission, so the launch has been handled by the time the
        // click returns. The link is closed first, since the worker needs the port for itself.
        // With the tab as context the connection ends with the tab.
        QObject::connect(&tab, &CollectVdrLauncherTab::LaunchVdrRetrieval, &tab, [&tab, port] {
            tab.OnAisClosed(nullptr);
            tab.OnLaunchVdrRetrieval(port, BAUD115200);
        });
    }

    // Clicks "Get data" and waits for the retrieval to end.
    static bool retrieve(CollectVdrLauncherTab &tab, QSignalSpy &ended)
    {
        QTest::mouseClick(child<QPushButton>(tab, "pushButton_Get_data"), Qt::LeftButton);
        // The end may already have come during the click, for instance when the launch fails at
        // once. The count is looked at first, because wait() only notices a further emission and
        // would then run to its 60 seconds.
        return ended.count() == 1 || ended.wait(60000);
    }

    static void closeNoFilesDialog()
    {
        // The dialog may open only after EndVdrRetrieval has been seen, so the event loop is run
        // until it is there.
        QTRY_VERIFY(qobject_cast<QDialog *>(QApplication::activeModalWidget()));
        QDialog *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QCOMPARE(dialog->objectName(), QString("cNoFilesFound"));
        QCOMPARE(dialog->windowTitle(), QString("No files found"));
        QCOMPARE(dialog->findChild<QLabel *>("label")->text(),
                 QString("No files have been found in the data\nrange selected.\n\n"
                         "Data may not have been recorded for all\ndates within the overall range found."));
        // QPointer turns null when the dialog is destroyed, which shows the deletion without
        // touching a dangling pointer. The retry lets the event loop carry the deletion out.
        QPointer<QDialog> gone(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
        QTRY_VERIFY(gone.isNull()); // deleted once closed
    }

private slots:
    void initTestCase()
    {
        // In the POSIX form the number counts hours west of Greenwich, so HST10 is ten hours
        // behind UTC. tzset() makes the C library read the variable again, and this must happen
        // before any case converts a time.
        qputenv("TZ", "HST10");
        tzset();
        QVERIFY(m_dir.isValid());
    }

    void preview_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected");
        QStringList hundred;
        QByteArray hundredLines;
        for (int i = 1; i <= 100; ++i) {
            hundred << QString("line %1").arg(i);
            hundredLines += "line " + QByteArray::number(i) + '\n';
        }
        QTest::newRow("99 lines, no mark") << hundredLines.left(hundredLines.indexOf("line 100"))
                                           << QStringList(hundred.mid(0, 99));
        // Reaching the hundredth line is enough for the mark, even though nothing follows it in
        // the file.
        QTest::newRow("100 lines, then the mark") << hundredLines << hundred + QStringList{"..."};
        QTest::newRow("more than 100 lines") << hundredLines + "line 101\n" << hundred + QStringList{"..."};
        // 150 characters come out as 99 and 51, and each piece counts as a line of its own.
        QTest::newRow("a long line comes in pieces of 99")
            << QByteArray(150, 'x') + "\nend\n" << QStringList{QString(99, 'x'), QString(51, 'x'), "end"};
        // Blanks, tabs and CR are stripped from the end of a line. A blank line stays as an empty
        // entry, and the last line counts without a newline.
        QTest::newRow("trailing white space and CR LF go") << QByteArray("$GPRMC,1 \t\r\n\r\nlast")
                                                           << QStringList{"$GPRMC,1", "", "last"};
        QTest::newRow("empty file") << QByteArray() << QStringList();
    }
    void preview()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        const QString path = m_dir.filePath("preview.log");
        QVERIFY(writeFile(path, content));
        QCOMPARE(vdrLogPreview(path), expected);
        // A file that cannot be found gives the same empty list as an empty file, with no error of
        // its own.
        QVERIFY(vdrLogPreview(m_dir.filePath("no-such.log")).isEmpty());
    }

    void dateRange_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("startLabel");
        QTest::addColumn<QString>("endLabel");
        QTest::addColumn<bool>("enabled");
        // The unit's UTC times shown as the local dates they fall on.
        QTest::newRow("a range") << kMay7Morning << kMay10Morning << "Wed May 6 2020" << "Sat May 9 2020" << true;
        // One empty mark, in either place, spoils the whole range: both labels change and the
        // button and both edits stay disabled, although the other time is valid.
        QTest::newRow("first answer is the empty mark") << kEmptyLog << kMay10Morning << "No data found"
                                                        << "No data found" << false;
        QTest::newRow("last answer is the empty mark") << kMay7Morning << kEmptyLog << "No data found"
                                                       << "No data found" << false;
    }
    void dateRange()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, startLabel);
        QFETCH(QString, endLabel);
        QFETCH(bool, enabled);
        CollectVdrLauncherTab tab;
        QCOMPARE(tab.objectName(), QString("CollectVdrLauncherTab"));
        QCOMPARE(tab.windowTitle(), QString("VDR retrieval"));
        QCOMPARE(text(tab, "label_Start_Date"), QString("Not found"));
        QDateEdit *startEdit = child<QDateEdit>(tab, "dateEdit_start");
        QDateEdit *endEdit = child<QDateEdit>(tab, "dateEdit_end");
        QPushButton *getData = child<QPushButton>(tab, "pushButton_Get_data");

        tab.OnAisOpened(nullptr);
        tab.StateOnVdrReceived_start(start);
        tab.StateOnVdrReceived_end(end);
        QVERIFY(!getData->isEnabled()); // not before the state machine is ready
        tab.OnIsReadyChange(true);
        QCOMPARE(text(tab, "label_Start_Date"), startLabel);
        QCOMPARE(text(tab, "label_End_Date"), endLabel);
        QCOMPARE(getData->isEnabled(), enabled);
        QCOMPARE(startEdit->isEnabled(), enabled);
        QCOMPARE(endEdit->isEnabled(), enabled);
        if (!enabled)
            return;
        QCOMPARE(startEdit->date(), QDate(2020, 5, 6));
        QCOMPARE(endEdit->date(), QDate(2020, 5, 9));
        // The range found on the unit limits the edits from outside: nothing earlier than its
        // first local date, nothing later than its last.
        QCOMPARE(startEdit->minimumDate(), QDate(2020, 5, 6));
        QCOMPARE(endEdit->maximumDate(), QDate(2020, 5, 9));

        // Each chosen date bounds the other edit.
        endEdit->setDate(QDate(2020, 5, 8));
        QCOMPARE(startEdit->maximumDate(), QDate(2020, 5, 8));
        startEdit->setDate(QDate(2020, 5, 7));
        QCOMPARE(endEdit->minimumDate(), QDate(2020, 5, 7));
        startEdit->setDate(QDate(2020, 5, 9)); // past the chosen end: held at it
        QCOMPARE(startEdit->date(), QDate(2020, 5, 8));

        // Closing the link takes the controls away again even though the range is still known.
        tab.OnAisClosed(nullptr);
        QVERIFY(!getData->isEnabled());
        QVERIFY(!startEdit->isEnabled());
    }

    void statuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<Ints>("bar"); // minimum, maximum, value
        // The range runs 2 days and 22 hours: two whole days.
        QTest::newRow("listing") << 0 << 0 << "  - Identifying data files in range." << Ints{0, 2, 0};
        QTest::newRow("fetching") << 1 << 4096 << "  - Retrieving data files" << Ints{0, 4096, 0};
        QTest::newRow("converting 20 records") << 2 << 20 << "  - Converting data files" << Ints{0, 20, 0};
        // An unknown code clears the phase text but leaves the bar as statuses() set it
        // beforehand.
        QTest::newRow("unknown code") << 9 << 0 << "" << Ints{0, 7, 3};
    }
    void statuses()
    {
        QFETCH(int, status);
        QFETCH(int, size);
        QFETCH(QString, phase);
        QFETCH(Ints, bar);
        CollectVdrLauncherTab tab;
        tab.StateOnVdrReceived_start(kMay7Morning);
        // The two constants lie 71 hours apart, and an hour less makes 70, or 2.9 days. The
        // expected maximum of 2 shows that whole 24-hour days are counted: rounding, or counting
        // from date to date, would give 3.
        tab.StateOnVdrReceived_end(QString::number(QByteArray(kMay10Morning).toLongLong() - 3600));
        QProgressBar *progress = child<QProgressBar>(tab, "progressBar_data");
        // A range and value that no known status produces, so a bar that was reset and one left
        // alone can be told apart.
        progress->setRange(0, 7);
        progress->setValue(3);
        QSignalSpy ended(&tab, &CollectVdrLauncherTab::EndVdrRetrieval);
        tab.On_updateStatus(status, size);
        QCOMPARE(text(tab, "label_holder"), phase);
        QCOMPARE((Ints{progress->minimum(), progress->maximum(), progress->value()}), bar);
        // A value beyond the range is ignored.
        tab.On_updateProgressBar(progress->maximum() + 1);
        QCOMPARE(progress->value(), bar[2]);
        // None of these codes, the unknown one included, gives the link back.
        QCOMPARE(ended.count(), 0);
    }

    // The worker gets the unit's exact first and last times while the edits
    // are untouched, and 00:00 UTC of a date the user picked.
    void rangeHandedToWorker_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QDate>("pickedStart");
        QTest::addColumn<QDate>("pickedEnd");
        QTest::addColumn<QStringList>("queried");
        QTest::newRow("untouched edits") << kMay7Morning << kMay10Morning << QDate() << QDate()
                                         << QStringList{kMay7, kMay8, kMay9};
        QTest::newRow("start date picked") << kMay7Morning << kMay10Morning << QDate(2020, 5, 7) << QDate()
                                           << QStringList{kMay7, kMay8, kMay9, kMay10};
        // 8 May 00:00 UTC lies before 8 May 09:00, the second step of the day loop.
        QTest::newRow("end date picked") << kMay7Morning << kMay10Morning << QDate() << QDate(2020, 5, 8)
                                         << QStringList{kMay7};
        QTest::newRow("no range received") << QString() << QString() << QDate() << QDate()
                                           << QStringList{"VDR_0001/20000101.VDR"};
    }
    void rangeHandedToWorker()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QDate, pickedStart);
        QFETCH(QDate, pickedEnd);
        QFETCH(QStringList, queried);
        PtyPair pty;
        QVERIFY(pty.open());
        ScriptedVdrUnit unit(pty); // holds no day file
        CollectVdrLauncherTab tab;
        prepare(tab, start, end, m_dir.path());
        if (pickedStart.isValid())
            child<QDateEdit>(tab, "dateEdit_start")->setDate(pickedStart);
        if (pickedEnd.isValid())
            child<QDateEdit>(tab, "dateEdit_end")->setDate(pickedEnd);
        handOver(tab, pty.slavePath());
        QSignalSpy ended(&tab, &CollectVdrLauncherTab::EndVdrRetrieval);

        QVERIFY(retrieve(tab, ended));
        QCOMPARE(unit.sizeQueries(), queried);
        // No day file: the dialog, and the link is given back behind it.
        QCOMPARE(text(tab, "label_holder2"), QString("No files found"));
        // Nothing was retrieved, whatever the listing showed on the bar.
        QProgressBar *bar = child<QProgressBar>(tab, "progressBar_data");
        QCOMPARE(bar->value(), bar->minimum());
        QVERIFY(bar->maximum() > bar->minimum());
        QVERIFY(child<QTextEdit>(tab, "textEdit_log")->toPlainText().isEmpty());
        QVERIFY(child<QPushButton>(tab, "pushButton_output")->isEnabled());
        QVERIFY(tab.findChildren<cGetVdrThread *>().isEmpty());
        closeNoFilesDialog();
        QCOMPARE(ended.count(), 1);
    }

    void retrieval()
    {
        PtyPair pty;
        QVERIFY(pty.open());
        ScriptedVdrUnit unit(pty);
        // One record more than the 100 lines of the preview, so that the file and the text shown
        // must differ.
        unit.addDayFile(kMay7, records(101));
        QTemporaryDir out;
        QVERIFY(out.isValid());
        CollectVdrLauncherTab tab;
        prepare(tab, kMay7Morning, kMay10Morning, out.path());
        handOver(tab, pty.slavePath());
        QSignalSpy launched(&tab, &CollectVdrLauncherTab::LaunchVdrRetrieval);
        QSignalSpy ended(&tab, &CollectVdrLauncherTab::EndVdrRetrieval);

        QTest::mouseClick(child<QPushButton>(tab, "pushButton_Get_data"), Qt::LeftButton);
        QCOMPARE(launched.count(), 1);
        QCOMPARE(text(tab, "label_holder2"), QString("Data collection in progress"));
        QVERIFY(!child<QPushButton>(tab, "pushButton_output")->isEnabled());
        QVERIFY(!child<QPushButton>(tab, "pushButton_Get_data")->isEnabled());
        const QList<cGetVdrThread *> workers = tab.findChildren<cGetVdrThread *>();
        QCOMPARE(workers.size(), 1);

        // While it runs, a second launch is refused, whichever way it comes.
        QMetaObject::invokeMethod(&tab, "on_pushButton_Get_data_clicked");
        tab.OnLaunchVdrRetrieval(pty.slavePath(), BAUD115200);
        QCOMPARE(launched.count(), 1);
        // The same pointer in the list shows that the running worker was neither replaced nor
        // joined by another.
        QCOMPARE(tab.findChildren<cGetVdrThread *>(), workers);

        QVERIFY(ended.wait(60000));
        // The size of each day in the range is asked for, but only the day that exists is fetched.
        QCOMPARE(unit.sizeQueries(), (QStringList{kMay7, kMay8, kMay9}));
        QCOMPARE(unit.fetches(), QStringList{kMay7});
        QCOMPARE(text(tab, "label_holder2"), QString("Data collection complete"));
        QCOMPARE(text(tab, "label_holder"), QString());
        QProgressBar *progress = child<QProgressBar>(tab, "progressBar_data");
        // Success leaves the bar full at 1 of 1; a failed run leaves it at 0 of 1.
        QCOMPARE((Ints{progress->maximum(), progress->value()}), (Ints{1, 1}));
        const QStringList written = fileLines(out.filePath("vdrrmc.log"));
        QCOMPARE(written.size(), 101);
        QCOMPARE(child<QTextEdit>(tab, "textEdit_log")->toPlainText(),
                 (written.mid(0, 100) + QStringList{"..."}).join('\n'));
        QVERIFY(child<QPushButton>(tab, "pushButton_output")->isEnabled());
        QVERIFY(tab.findChildren<cGetVdrThread *>().isEmpty());
        QTest::qWait(50); // nothing further comes
        QCOMPARE(ended.count(), 1);
    }

    // A run that does not complete says so and shows no log of an earlier run.
    void failures_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("portMissing");
        // The unit itself works here; the failure comes from the port path that failures() puts in
        // its place.
        QTest::newRow("port cannot be opened") << int(ScriptedVdrUnit::NoFault) << true;
        QTest::newRow("no shell prompt") << int(ScriptedVdrUnit::NoPrompt) << false;
        // Only the file of 8 May is cancelled. The file of 7 May arrives, yet the run as a whole
        // counts as failed.
        QTest::newRow("a file fails three times") << int(ScriptedVdrUnit::CancelFile) << false;
    }
    void failures()
    {
        QFETCH(int, fault);
        QFETCH(bool, portMissing);
        PtyPair pty;
        QVERIFY(pty.open());
        ScriptedVdrUnit unit(pty);
        unit.addDayFile(kMay7, records(3));
        // 86400 seconds later, so that the records carry times of the day their file is named
        // after.
        unit.addDayFile(kMay8, records(3, kMay7Noon + 86400));
        unit.setFault(ScriptedVdrUnit::Fault(fault), kMay8);
        QTemporaryDir out;
        QVERIFY(out.isValid());
        QVERIFY(writeFile(out.filePath("vdrrmc.log"), "$GPRMC,from an earlier run\n"));
        // The earlier run's file is older than this one.
        QFile old(out.filePath("vdrrmc.log"));
        // setFileTime() needs an open file, and ReadWrite opens it without cutting its content.
        QVERIFY(old.open(QIODevice::ReadWrite));
        QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        old.close();

        CollectVdrLauncherTab tab;
        prepare(tab, kMay7Morning, kMay10Morning, out.path());
        handOver(tab, portMissing ? QStringLiteral("/dev/no-such-port") : pty.slavePath());
        QSignalSpy ended(&tab, &CollectVdrLauncherTab::EndVdrRetrieval);
        QVERIFY(retrieve(tab, ended));

        QCOMPARE(text(tab, "label_holder"), QString("  - VDR log retrieval failed."));
        QCOMPARE(text(tab, "label_holder2"), QString("Data collection failed"));
        QProgressBar *progress = child<QProgressBar>(tab, "progressBar_data");
        QCOMPARE((Ints{progress->maximum(), progress->value()}), (Ints{1, 0}));
        const QString shown = child<QTextEdit>(tab, "textEdit_log")->toPlainText();
        // The earlier log is still in the folder, so an empty text shows that the tab did not load
        // it.
        QCOMPARE(shown, QString());
        // A failed run destroys no earlier result.
        QCOMPARE(fileLines(out.filePath("vdrrmc.log")), QStringList{"$GPRMC,from an earlier run"});
        QVERIFY(child<QPushButton>(tab, "pushButton_output")->isEnabled());
        QVERIFY(tab.findChildren<cGetVdrThread *>().isEmpty());
    }

    void outputFolderRefused_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        QTest::newRow("folder removed after it was chosen") << "removed" << "The output folder does not exist: ";
        // Not even root can create a file in /proc, so this row holds whichever user runs the
        // tests.
        QTest::newRow("folder that cannot be written") << "/proc" << "The output folder cannot be written: ";
    }
    void outputFolderRefused()
    {
        QFETCH(QString, folder);
        QFETCH(QString, message);
        QTemporaryDir out;
        QVERIFY(out.isValid());
        const bool removed = folder == "removed";
        // "removed" is only a keyword of the table. It is replaced by a real folder, which has to
        // exist while the chooser accepts it and is deleted after prepare().
        if (removed) {
            folder = out.filePath("chosen");
            QVERIFY(QDir().mkdir(folder));
        }
        PtyPair pty;
        QVERIFY(pty.open());
        ScriptedVdrUnit unit(pty);
        CollectVdrLauncherTab tab;
        prepare(tab, kMay7Morning, kMay10Morning, folder);
        if (removed)
            QVERIFY(QDir(folder).removeRecursively());
        QSignalSpy launched(&tab, &CollectVdrLauncherTab::LaunchVdrRetrieval);
        QSignalSpy ended(&tab, &CollectVdrLauncherTab::EndVdrRetrieval);

        // Reported before the port is handed over.
        QTest::mouseClick(child<QPushButton>(tab, "pushButton_Get_data"), Qt::LeftButton);
        QCOMPARE(launched.count(), 0);
        QCOMPARE(text(tab, "label_holder"), message + folder);
        QVERIFY(child<QPushButton>(tab, "pushButton_output")->isEnabled());

        // Should the port be handed over all the same, no worker starts and
        // the port is given back.
        tab.OnLaunchVdrRetrieval(pty.slavePath(), BAUD115200);
        // The end is signalled within the call itself; no event loop runs in between.
        QCOMPARE(ended.count(), 1);
        QCOMPARE(text(tab, "label_holder"), message + folder);
        QVERIFY(tab.findChildren<cGetVdrThread *>().isEmpty());
        // Nothing reached the unit, so the refusal came before any traffic on the port.
        QVERIFY(unit.sentences().isEmpty());
    }

    void outputChooserCancelled()
    {
        CollectVdrLauncherTab tab;
        chooseFolder(tab, m_dir.path());
        // A successful choice leaves the status line empty, so the message checked next can only
        // come from the cancelled chooser.
        QCOMPARE(text(tab, "label_holder"), QString());
        chooseFolder(tab, QString());
        QCOMPARE(text(tab, "label_holder"), QString("No output directory selected."));
        // The folder chosen before stays in force.
        whenModal<QFileDialog>([&](QFileDialog *dialog) {
            // The chooser opens in the folder in force, which is how the tab's choice can be seen
            // from outside. Both paths are made absolute so that their spelling does not matter.
            QCOMPARE(QDir(dialog->directory()).absolutePath(), QDir(m_dir.path()).absolutePath());
            dialog->reject();
        });
        QTest::mouseClick(child<QPushButton>(tab, "pushButton_output"), Qt::LeftButton);
    }

    // Closing the program while a worker runs waits for it; a running
    // thread deleted would abort the program.
    void destroyedWhileRunning()
    {
        PtyPair pty;
        QVERIFY(pty.open());
        ScriptedVdrUnit unit(pty);
        // A unit that never answers keeps the worker waiting, so it is still running when the tab
        // is deleted.
        unit.setFault(ScriptedVdrUnit::Silent);
        auto *tab = new CollectVdrLauncherTab;
        prepare(*tab, kMay7Morning, kMay10Morning, m_dir.path());
        handOver(*tab, pty.slavePath());
        QTest::mouseClick(child<QPushButton>(*tab, "pushButton_Get_data"), Qt::LeftButton);
        QCOMPARE(tab->findChildren<cGetVdrThread *>().size(), 1);
        QThread *worker = tab->findChildren<cGetVdrThread *>().first();
        QVERIFY(worker->isRunning());
        bool finished = false;
        // A direct connection runs the lambda in the worker's own thread. A queued one would need
        // the main event loop, which does not run during the delete, and would be lost with the
        // worker object.
        connect(worker, &QThread::finished, worker, [&finished] { finished = true; }, Qt::DirectConnection);
        delete tab;
        // The flag is read only after the destructor has waited for the thread, so the write in
        // the other thread has been completed.
        QVERIFY(finished);
    }
};

// The widgets need a QApplication, which this macro creates before the cases run.
QTEST_MAIN(TestCollectVdrLauncherTab)
#include "tst_collectvdrlaunchertab.moc"
