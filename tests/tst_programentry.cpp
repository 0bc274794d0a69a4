#include <QtTest>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include "MainWindow.h"
#include "PtyPair.h"
#include "SerialController.h"
#include "ModalAnswerer.h"
#include "ProgramEntry.h"

namespace {

// The settings store the program uses, read from outside it.
QSettings store()
{
    return QSettings(QSettings::UserScope, QStringLiteral("Quaymark"), QStringLiteral("Quaymark2"));
}

struct Run
{
    int exitCode = -1;
    QStringList boxes;           // class names of the modal widgets seen
    bool overShownWindow = false;
    QStringList ports;           // the port list, "name=port"
};

// Ends the program's own event loop, not the FCC warning's nested one.
void exitTheProgramsLoop(QObject *context, int code)
{
    QTimer::singleShot(20, context, [context, code] {
        if (QThread::currentThread()->loopLevel() > 1)
            exitTheProgramsLoop(context, code);
        else
            QCoreApplication::exit(code);
    });
}

// Runs the program's entry as main does. `fcc` is the button the FCC
// warning gets, if it comes; once the event loop runs, it ends with
// `loopExitCode`. An exit posted while the warning is up would end the
// warning's own loop too, so it is posted after the warning has been
// answered, or at once when the store says it was accepted before.
Run runProgram(const QString &fcc, int loopExitCode, const QByteArray &port = QByteArray())
{
    Run run;
    QByteArray name("quaymark2");
    QByteArray option("--port");
    QByteArray path = port;
    char *argv[] = {name.data(), option.data(), path.data(), nullptr};
    int argc = port.isEmpty() ? 1 : 3;
    run.exitCode = ProgramEntry(argc, argv, [&](MainWindow &window) {
        if (auto *ports = window.findChild<QComboBox *>(QStringLiteral("comboBoxSerialPort"))) {
            for (int i = 0; i < ports->count(); ++i)
                run.ports << ports->itemText(i) + QLatin1Char('=') + ports->itemData(i).toString();
        }
        auto *modals = new ModalAnswerer(&window);
        auto postExit = [&window, loopExitCode] { exitTheProgramsLoop(&window, loopExitCode); };
        modals->answer = [&run, &window, fcc, postExit](QWidget *modal) {
            run.boxes << QString::fromLatin1(modal->metaObject()->className());
            run.overShownWindow = modal->parentWidget() == &window && window.isVisible();
            const bool clicked = ModalAnswerer::clickButton(modal, fcc);
            postExit();
            return clicked;
        };
        if (store().value(QStringLiteral("FCCAccept")).toBool())
            postExit();
    });
    return run;
}

} // namespace

// The program's entry, run in this process as main runs it, against the
// real settings store in the test's own home.
class TestProgramEntry : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QSettings settings = store();
        settings.clear();
        settings.sync();
    }

    void refusingTheWarningEndsWithoutStoring()
    {
        const Run run = runProgram(QStringLiteral("Exit"), 5);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.boxes, QStringList{"FccWarnDialog"});
        QVERIFY(run.overShownWindow);
        QVERIFY(store().allKeys().isEmpty());

        // Shown again at the next start.
        QCOMPARE(runProgram(QStringLiteral("Exit"), 5).boxes, QStringList{"FccWarnDialog"});
    }

    void acceptingTheWarningIsStored()
    {
        const Run first = runProgram(QStringLiteral("Accept"), 0);
        QCOMPARE(first.exitCode, 0);
        QCOMPARE(first.boxes, QStringList{"FccWarnDialog"});
        QVERIFY(first.overShownWindow);
        QCOMPARE(store().value(QStringLiteral("FCCAccept")).toBool(), true);

        // The next start goes straight to the event loop, whose exit code is
        // the program's.
        const Run second = runProgram(QStringLiteral("Accept"), 3);
        QCOMPARE(second.exitCode, 3);
        QVERIFY(second.boxes.isEmpty());
    }

    // A pseudo-terminal is never in the system's list; "--port" puts one
    // there as the unit's port, for the simulated unit.
    void portFromTheCommandLine()
    {
        PtyPair pty;
        QVERIFY(pty.open());
        const Run run = runProgram(QStringLiteral("Exit"), 0, pty.slavePath().toLocal8Bit());
        QVERIFY2(run.ports.contains(QStringLiteral("AIS Virtual COM Port=") + pty.slavePath()),
                 qPrintable(run.ports.join(", ")));
        SerialController::DeclareUnitPortForTesting(QString());
    }
};

int main(int argc, char *argv[])
{
    // No application object here: each test case runs the program's own.
    TestProgramEntry test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_programentry.moc"
