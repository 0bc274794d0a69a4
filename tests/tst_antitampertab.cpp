#include <QtTest>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

#include "AisController.h"
#include "AntiTamperTab.h"
#include "EngineRig.h"
#include "FakeAntiTamperLock.h"
#include "MonotonicClock.h"
#include "RecordingTranslator.h"
#include "SecretLeak.h"

namespace {

// Ends the whole run when no widget has this type and name, so callers can use the result without
// a null check. The parent keeps ownership.
template <typename T>
T *child(QWidget &parent, const char *name)
{
    T *found = parent.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

using Lock = FakeAntiTamperLock::State;

// The tab on the real link to a fake unit with an anti-tamper lock, opened
// and ready as the main window leaves it for a unit in `state`.
struct LockedUnit
{
    // Declared before the tab, so it is destroyed after it: the tab is given a pointer to the
    // rig's engine and must not outlive it.
    std::unique_ptr<EngineRig> rig;
    // Null until open has run. It is built on the rig's unit and not deleted by this struct, so
    // use it only while the rig lives.
    FakeAntiTamperLock *lock = nullptr;
    AntiTamperTab tab;

    // Returns false as soon as the log file or the link cannot be opened, so callers wrap it in
    // QVERIFY. `state` is what the lock really is and `reported` is what the tab is told; nothing
    // here ties the two together, so the caller must pass matching values.
    bool open(const QString &password, Lock state, qint32 challenge, const QString &reported,
              const QString &logPath = QString())
    {
        rig.reset(new EngineRig(FakeUnit::tarvel()));
        lock = new FakeAntiTamperLock(rig->unit(), password, state, challenge);
        // The log is opened before the link to the unit, so it also covers the traffic of the
        // opening itself.
        if (!logPath.isEmpty() && !rig->link().OpenSaveFile(logPath))
            return false;
        if (!rig->open(AisController::Tarvel))
            return false;
        tab.OnAisOpened(&rig->engine());
        tab.OnAISDeviceType(AisController::Tarvel, AisController::AntiTamper, reported);
        tab.OnIsReadyChange(true);
        return true;
    }

    // The commands the unit got from `from` on, once everything sent so
    // far has arrived (a last command of its own shows that).
    QStringList commandsSince(int from)
    {
        // The wait starts at the present end of the list, so an earlier "vin" cannot be taken for
        // the marker sent here.
        const int marker = rig->unit().commands().size();
        rig->engine().GetVin(false);
        // A text that no test expects makes the caller's comparison fail and show the reason,
        // where an empty list could pass as "nothing was sent".
        if (rig->unit().waitForCommand(QStringLiteral("vin"), 5000, qMax(from, marker)) < 0)
            return {QStringLiteral("<marker did not arrive>")};
        QStringList texts;
        const QList<FakeUnit::Command> commands = rig->unit().commands();
        // Every "vin" is left out, not just the marker, so this helper cannot be used to check
        // that command.
        for (int i = from; i < commands.size(); ++i) {
            if (commands.at(i).text != QLatin1String("vin"))
                texts << commands.at(i).text;
        }
        return texts;
    }
};

// Both set-password fields typed in, as a user does.
void typePasswordPair(AntiTamperTab &tab, const QString &first, const QString &second)
{
    // Key clicks are used because setText would bypass a field's validator; this way refused
    // characters are dropped as they are for a user.
    QTest::keyClicks(child<QLineEdit>(tab, "lineEdit_setPassword"), first);
    QTest::keyClicks(child<QLineEdit>(tab, "lineEdit_setPassword_2"), second);
}

} // namespace

class TestAntiTamperTab : public QObject
{
    Q_OBJECT

private slots:
    // A test that stops the clock leaves it stopped when it fails.
    void cleanup() { MonotonicClock::ClearTestTime(); }

    // Before any engine is opened both groups are disabled, yet the one-second timer already runs.
    // Whether a tick sends anything is a separate matter, checked in pollsOnlyWhileSelected.
    void startsDisabledAndPolling()
    {
        AntiTamperTab tab;
        QCOMPARE(tab.objectName(), QStringLiteral("AntiTamperTab"));
        QCOMPARE(tab.windowTitle(), QStringLiteral("Anti-tamper"));
        QCOMPARE(tab.editedState, 0);
        QVERIFY(!child<QGroupBox>(tab, "groupBox_unlock")->isEnabled());
        QVERIFY(!child<QGroupBox>(tab, "groupBox_set_password")->isEnabled());
        QVERIFY(!child<QPushButton>(tab, "pushButton_Unlock")->isEnabled());
        QVERIFY(child<QLabel>(tab, "label_password_fail")->text().isEmpty());
        QVERIFY(!tab.IsSelected());

        // Only direct children are searched, so a timer inside a nested widget does not upset the
        // count.
        const QList<QTimer *> timers = tab.findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(timers.size(), 1);
        QCOMPARE(timers.first()->interval(), 1000);
        QVERIFY(timers.first()->isActive());
        QVERIFY(!timers.first()->isSingleShot());
    }

    // Steps "d:<state>" (the detection's report) and "s:<state>" (an answer
    // to the state query), through the engine's signals.
    void lockState_data()
    {
        // An "s:" step that turns any other text into UNLOCKED gives one restart, and one that
        // turns UNLOCKED into any other text gives one disable. A "d:" step only sets the text the
        // next step is compared with. In the last row LOCKED is the start, then UNLOCKED restarts,
        // LOCKED disables and UNLOCKED restarts again: 2 and 1.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("restarts");
        QTest::addColumn<int>("disables");
        QTest::newRow("locked, then unlocked") << QStringList{"d:LOCKED", "s:UNLOCKED"} << "UNLOCKED" << 1 << 0;
        QTest::newRow("unlocked, then locked") << QStringList{"d:UNLOCKED", "s:LOCKED"} << "LOCKED" << 0 << 1;
        QTest::newRow("unlocked, then unmounted") << QStringList{"d:UNLOCKED", "s:UNMOUNTED"} << "UNMOUNTED" << 0 << 1;
        // The state is asked for again and again, so an unchanged answer must not restart the data
        // collection each time.
        QTest::newRow("unlocked twice") << QStringList{"d:UNLOCKED", "s:UNLOCKED"} << "UNLOCKED" << 0 << 0;
        // The comparison is on the raw text: no state shows as unlocked
        // but is not "UNLOCKED".
        QTest::newRow("unlocked, then none") << QStringList{"d:UNLOCKED", "s:"} << "UNLOCKED" << 0 << 1;
        QTest::newRow("none, then unlocked") << QStringList{"d:", "s:UNLOCKED"} << "UNLOCKED" << 1 << 0;
        // An unknown state leaves the label blank, and since neither side of the change is
        // UNLOCKED, no signal goes out.
        QTest::newRow("unknown text") << QStringList{"d:LOCKED", "s:BROKEN"} << "" << 0 << 0;
        QTest::newRow("the detection alone signals nothing")
            << QStringList{"d:LOCKED", "d:UNLOCKED", "d:UNMOUNTED"} << "UNMOUNTED" << 0 << 0;
        QTest::newRow("locked, unlocked, locked, unlocked")
            << QStringList{"d:LOCKED", "s:UNLOCKED", "s:LOCKED", "s:UNLOCKED"} << "UNLOCKED" << 2 << 1;
    }

    void lockState()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, shown);
        QFETCH(int, restarts);
        QFETCH(int, disables);

        // This engine has no link opened; its signals are emitted by hand. The tab has reacted by
        // the time emit returns, so the checks below need no waiting.
        AisController engine;
        AntiTamperTab tab;
        tab.OnAisOpened(&engine);
        QSignalSpy restart(&tab, &AntiTamperTab::RestartDataCollection);
        QSignalSpy disable(&tab, &AntiTamperTab::DisableTabs);
        for (const QString &step : qAsConst(steps)) {
            const QString state = step.mid(2);
            if (step.startsWith(QLatin1String("d:")))
                emit engine.AISDeviceType(AisController::Tarvel, AisController::AntiTamper, state);
            else
                emit engine.AntiTamperState(state);
        }
        QCOMPARE(child<QLabel>(tab, "label_current_state")->text(), shown);
        QCOMPARE(child<QLabel>(tab, "label_current_state")->textFormat(), Qt::PlainText);
        QCOMPARE(restart.count(), restarts);
        QCOMPARE(disable.count(), disables);

        // Once closed the engine's reports no longer reach the tab.
        tab.OnAisClosed(&engine);
        // For a row that ends in UNLOCKED, a LOCKED report that still got through would change the
        // label and add a disable.
        emit engine.AntiTamperState(QStringLiteral("LOCKED"));
        emit engine.AISDeviceType(AisController::Tarvel, AisController::AntiTamper, QStringLiteral("LOCKED"));
        QCOMPARE(child<QLabel>(tab, "label_current_state")->text(), shown);
        QCOMPARE(restart.count(), restarts);
        QCOMPARE(disable.count(), disables);
    }

    void enabling_data()
    {
        // The unlock group follows `ready` alone. The set-password group also needs a state other
        // than LOCKED, so an empty state, from a unit that reports no lock state, enables it too.
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("unlockGroup");
        QTest::addColumn<bool>("setGroup");
        QTest::newRow("not ready") << false << "UNLOCKED" << false << false;
        QTest::newRow("not ready, locked") << false << "LOCKED" << false << false;
        QTest::newRow("locked") << true << "LOCKED" << true << false;
        QTest::newRow("unmounted") << true << "UNMOUNTED" << true << true;
        QTest::newRow("unlocked") << true << "UNLOCKED" << true << true;
        QTest::newRow("no lock state") << true << "" << true << true;
    }

    void enabling()
    {
        QFETCH(bool, ready);
        QFETCH(QString, state);
        QFETCH(bool, unlockGroup);
        QFETCH(bool, setGroup);

        AntiTamperTab tab;
        QSignalSpy edited(&tab, &AntiTamperTab::SetEditedState);
        // SetEditedState goes out once each for opening, a ready change and closing, but not for a
        // device report, hence the counts 1, 1, 2 and later 3. Opening and closing must both
        // accept a null engine.
        tab.OnAisOpened(nullptr);
        QCOMPARE(edited.count(), 1);
        tab.OnAISDeviceType(AisController::Tarvel, AisController::AntiTamper, state);
        QCOMPARE(edited.count(), 1);
        tab.OnIsReadyChange(ready);
        QCOMPARE(edited.count(), 2);
        QCOMPARE(tab.editedState, 0);

        // isEnabled is false for a widget inside a disabled group, so the fields are checked along
        // with their group. The name is passed as the message because the loop would otherwise
        // hide which widget failed.
        for (const char *name : {"groupBox_unlock", "lineEdit_unlockPassword", "label_current_state", "label_password_fail"})
            QVERIFY2(child<QWidget>(tab, name)->isEnabled() == unlockGroup, name);
        for (const char *name : {"groupBox_set_password", "lineEdit_setPassword", "lineEdit_setPassword_2"})
            QVERIFY2(child<QWidget>(tab, name)->isEnabled() == setGroup, name);

        // A later state report moves the set-password group with it.
        tab.OnUpdateAntiTamperState(QStringLiteral("LOCKED"));
        // In the "unlocked" row the set-password group goes from enabled to disabled here, while
        // the unlock group stays as `ready` left it.
        QVERIFY(!child<QGroupBox>(tab, "groupBox_set_password")->isEnabled());
        QCOMPARE(child<QGroupBox>(tab, "groupBox_unlock")->isEnabled(), ready);

        tab.OnAisClosed(nullptr);
        QCOMPARE(edited.count(), 3);
        QVERIFY(!child<QGroupBox>(tab, "groupBox_unlock")->isEnabled());
        QVERIFY(!child<QGroupBox>(tab, "groupBox_set_password")->isEnabled());
    }

    void setPasswordButton_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // What the first field holds after typing, once refused characters and those past the
        // length limit are gone. The button compares what the fields kept, not what was typed.
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("the same five characters") << "Ab3$~" << "Ab3$~" << "Ab3$~" << true;
        QTest::newRow("every allowed kind") << "Zz09*$!^~" << "Zz09*$!^~" << "Zz09*$!^~" << true;
        QTest::newRow("different") << "Ab3$~" << "Ab3$!" << "Ab3$~" << false;
        QTest::newRow("case matters") << "gull" << "GULL" << "gull" << false;
        QTest::newRow("only the first typed") << "gull" << "" << "gull" << false;
        // Of the eight keys the field refuses '#', the space and the comma; the remaining "abcde"
        // equals the second field, so the button is enabled.
        QTest::newRow("refused characters") << "ab#c d,e" << "abcde" << "abcde" << true;
        QTest::newRow("a 33rd character") << QString(33, 'q') << QString(32, 'q') << QString(32, 'q') << true;
    }

    void setPasswordButton()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, kept);
        QFETCH(bool, enabled);

        AntiTamperTab tab;
        tab.OnAISDeviceType(AisController::Tarvel, AisController::AntiTamper, QStringLiteral("UNLOCKED"));
        tab.OnIsReadyChange(true);
        QLineEdit *field = child<QLineEdit>(tab, "lineEdit_setPassword");
        QPushButton *button = child<QPushButton>(tab, "pushButton_setPassword");

        QTest::keyClicks(field, first);
        QCOMPARE(field->text(), kept);
        // With only the first field filled the pair differs, so the button must still be disabled.
        QVERIFY(!button->isEnabled());
        QTest::keyClicks(child<QLineEdit>(tab, "lineEdit_setPassword_2"), second);
        QCOMPARE(button->isEnabled(), enabled);
    }

    // The button is enabled exactly while its field holds text, and must go back to disabled when
    // the last character is deleted.
    void unlockButtonFollowsItsField()
    {
        AntiTamperTab tab;
        tab.OnAISDeviceType(AisController::Tarvel, AisController::AntiTamper, QStringLiteral("LOCKED"));
        tab.OnIsReadyChange(true);
        QLineEdit *field = child<QLineEdit>(tab, "lineEdit_unlockPassword");
        QPushButton *unlock = child<QPushButton>(tab, "pushButton_Unlock");
        QVERIFY(!unlock->isEnabled());
        QTest::keyClicks(field, "g");
        QVERIFY(unlock->isEnabled());
        QTest::keyClick(field, Qt::Key_Backspace);
        QVERIFY(!unlock->isEnabled());
        // The unlock field takes any text up to 32 characters.
        QTest::keyClicks(field, QString(40, '#'));
        // The set-password fields refuse '#', but this one accepts it: 40 are typed and the first
        // 32 stay.
        QCOMPARE(field->text(), QString(32, '#'));
    }

    // A password typed anywhere is shown only as the fields' mask.
    void passwordsAreMasked()
    {
        AntiTamperTab tab;
        // UNLOCKED enables both groups. A disabled field takes no key presses, and the test would
        // then have no password to look for.
        tab.OnAISDeviceType(AisController::Tarvel, AisController::AntiTamper, QStringLiteral("UNLOCKED"));
        tab.OnIsReadyChange(true);
        const QString secret = QStringLiteral("Heron7Secret");
        typePasswordPair(tab, secret, secret);
        QTest::keyClicks(child<QLineEdit>(tab, "lineEdit_unlockPassword"), secret);
        for (const char *name : {"lineEdit_setPassword", "lineEdit_setPassword_2", "lineEdit_unlockPassword"}) {
            QLineEdit *field = child<QLineEdit>(tab, name);
            QCOMPARE(field->text(), secret);
            QCOMPARE(field->echoMode(), QLineEdit::Password);
            // Looking for just the first five letters also catches a field that masks only part of
            // the password.
            QVERIFY2(!field->displayText().contains(QStringLiteral("Heron")), name);
        }
        for (QLabel *label : tab.findChildren<QLabel *>())
            QVERIFY2(!label->text().contains(secret), qPrintable(label->objectName()));
        QVERIFY(!tab.windowTitle().contains(secret));
    }

    // The password arrives at the unit exactly as typed, reserved
    // characters of the sentence included, and is shown nowhere else; the
    // button then waits for new typing, so a double click cannot set the
    // password and at once clear it.
    void setPasswordOnTheUnit()
    {
        // Declared before the unit, so the directory is removed only after the rig that writes the
        // log in it is gone.
        QTemporaryDir dir;
        const QString logPath = dir.filePath("traffic.log");
        LockedUnit unit;
        QVERIFY(unit.open(QStringLiteral("old1"), Lock::Unlocked, 7, QStringLiteral("UNLOCKED"), logPath));
        QSignalSpy sent(&unit.rig->link(), &SerialController::Sent);
        QSignalSpy shown(&unit.rig->link(), &SerialController::ReceivedForDisplay);

        const QString password = QStringLiteral("Ab1*$!^~z,");  // the comma is refused
        const QString typed = QStringLiteral("Ab1*$!^~z");
        typePasswordPair(unit.tab, password, password);
        QPushButton *button = child<QPushButton>(unit.tab, "pushButton_setPassword");
        QVERIFY(button->isEnabled());

        // Besides marking where the count starts, this is the index of the set command itself,
        // which is read back from the list further down.
        const int from = unit.rig->unit().commands().size();
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!button->isEnabled());
        QTest::mouseDClick(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        // One click gives two commands, as the tab asks for the state right after setting the
        // password. The double click and the third click add nothing, because the button is
        // already disabled.
        QCOMPARE(unit.commandsSince(from),
                 (QStringList{QStringLiteral("setatsecret \"") + typed + QLatin1Char('"'), QStringLiteral("getatstate")}));
        QCOMPARE(unit.lock->password(), typed);
        const FakeUnit::Command setCommand = unit.rig->unit().commands().at(from);
        QVERIFY(setCommand.wellFormed);
        QVERIFY(setCommand.checksumOk);
        QVERIFY(child<QLineEdit>(unit.tab, "lineEdit_setPassword")->text().isEmpty());
        QVERIFY(child<QLineEdit>(unit.tab, "lineEdit_setPassword_2")->text().isEmpty());

        // Typing again, even to an empty pair, makes the button ready: an
        // empty password clears the lock's password.
        QTest::keyClicks(child<QLineEdit>(unit.tab, "lineEdit_setPassword_2"), "x");
        QVERIFY(!button->isEnabled());
        QTest::keyClick(child<QLineEdit>(unit.tab, "lineEdit_setPassword_2"), Qt::Key_Backspace);
        QVERIFY(button->isEnabled());

        // The log is closed only when no command is pending, so that the file is complete before
        // it is searched.
        QVERIFY(unit.rig->waitForNoPending());
        QVERIFY(unit.rig->link().CloseSave());
        // With nothing recorded the search below would find no leak and prove nothing.
        QVERIFY(!sent.isEmpty());
        // The argument as it went over the line, with reserved characters escaped. Both forms are
        // searched for, since a log or display could show either.
        const QString escaped = setCommand.escaped.mid(QStringLiteral("setatsecret ").size());
        for (const QString &secret : {typed, escaped}) {
            const QString leak = SecretLeak(sent, shown, logPath, secret);
            QVERIFY2(leak.isEmpty(), qPrintable(leak));
        }

        // And the unit unlocks with it once locked.
        unit.lock->setState(Lock::Locked);
        unit.tab.OnUpdateAntiTamperState(QStringLiteral("LOCKED"));
        QSignalSpy restart(&unit.tab, &AntiTamperTab::RestartDataCollection);
        QTest::keyClicks(child<QLineEdit>(unit.tab, "lineEdit_unlockPassword"), typed);
        QTest::mouseClick(child<QPushButton>(unit.tab, "pushButton_Unlock"), Qt::LeftButton);
        // Unlocking takes two commands, the second built from the answer to the first, so the test
        // waits for the field to empty before it reads the lock.
        QTRY_VERIFY_WITH_TIMEOUT(child<QLineEdit>(unit.tab, "lineEdit_unlockPassword")->text().isEmpty(), 5000);
        QCOMPARE(unit.lock->state(), Lock::Unlocked);
        QVERIFY(child<QLabel>(unit.tab, "label_password_fail")->text().isEmpty());
    }

    // The unit's answer to the new password is told in the tab, and the
    // password itself is shown nowhere: not in a label, not in the traffic.
    void setPasswordOutcome_data()
    {
        QTest::addColumn<int>("fault");  // -1: none
        QTest::addColumn<QString>("status");
        QTest::newRow("taken") << -1 << "Password set";
        QTest::newRow("refused") << int(FakeUnit::Fault::NotExecuted) << "The AIS did not accept the new password";
        // Ignored: the request stays pending until it expires unconfirmed.
        QTest::newRow("ignored") << int(FakeUnit::Fault::Ignored) << "The AIS did not accept the new password";
        QTest::newRow("never answered") << int(FakeUnit::Fault::NoReply) << "The AIS did not accept the new password";
    }

    void setPasswordOutcome()
    {
        QFETCH(int, fault);
        QFETCH(QString, status);

        QTemporaryDir dir;
        const QString logPath = dir.filePath("traffic.log");
        LockedUnit unit;
        QVERIFY(unit.open(QStringLiteral("old1"), Lock::Unlocked, 7, QStringLiteral("UNLOCKED"), logPath));
        if (fault >= 0)
            unit.rig->unit().addFault(FakeUnit::Fault(fault), QStringLiteral("setatsecret"));
        QSignalSpy sent(&unit.rig->link(), &SerialController::Sent);
        QSignalSpy shown(&unit.rig->link(), &SerialController::ReceivedForDisplay);
        QSignalSpy errors(&unit.rig->engine(), &AisController::Error);
        QLabel *label = child<QLabel>(unit.tab, "label_set_password_status");
        QCOMPARE(label->text(), QString());

        const QString password = QStringLiteral("Plover5~Dune");
        RecordingTranslator translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        MonotonicClock::SetTestTime(1000000);
        typePasswordPair(unit.tab, password, password);
        QTest::mouseClick(child<QPushButton>(unit.tab, "pushButton_setPassword"), Qt::LeftButton);
        QVERIFY(unit.rig->waitForCommand(QStringLiteral("setatsecret \"") + password + QLatin1Char('"')));
        if (fault == int(FakeUnit::Fault::Ignored) || fault == int(FakeUnit::Fault::NoReply)) {
            // Nothing is told before the unit's answer is given up.
            EngineRig::settle(200);
            QCOMPARE(label->text(), QString());
            MonotonicClock::AdvanceTestTime(6000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(label->text(), status, 5000);
        MonotonicClock::ClearTestTime();
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(translator.contextsOf(status), QSet<QString>{QStringLiteral("AntiTamperTab")});
        QCOMPARE(label->textFormat(), Qt::PlainText);

        // A later answer of another request changes nothing.
        QSignalSpy vin(&unit.rig->engine(), &AisController::Vin);
        unit.rig->engine().GetVin(false);
        QVERIFY(vin.wait(5000));
        QCOMPARE(label->text(), status);

        for (QLabel *any : unit.tab.findChildren<QLabel *>())
            QVERIFY2(!any->text().contains(password), qPrintable(any->objectName()));
        for (const QVariantList &error : qAsConst(errors))
            QVERIFY(!error.first().toString().contains(password));
        QVERIFY(unit.rig->link().CloseSave());
        if (fault == int(FakeUnit::Fault::NoReply)) {
            // No echo came back to be masked in the log.
            for (const QSignalSpy *lines : {&sent, &shown}) {
                for (const QVariantList &line : *lines)
                    QVERIFY2(!line.first().toString().contains(password), qPrintable(line.first().toString()));
            }
            QFile log(logPath);
            QVERIFY(log.open(QIODevice::ReadOnly));
            QVERIFY(!log.readAll().contains(password.toLatin1()));
        } else {
            const QString leak = SecretLeak(sent, shown, logPath, password);
            QVERIFY2(leak.isEmpty(), qPrintable(leak));
        }

        // A new attempt starts without the last outcome on show.
        QTest::keyClicks(child<QLineEdit>(unit.tab, "lineEdit_setPassword_2"), "x");
        QTest::keyClick(child<QLineEdit>(unit.tab, "lineEdit_setPassword_2"), Qt::Key_Backspace);
        QTest::mouseClick(child<QPushButton>(unit.tab, "pushButton_setPassword"), Qt::LeftButton);
        QCOMPARE(label->text(), QString());
    }

    void unlockOnTheUnit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("byReturn");
        QTest::newRow("right password") << "tern*Wake~7" << true << false;
        // The response keeps one bit of each character, so a near miss
        // such as "tern*Wake~8" passes as well; this one does not.
        QTest::newRow("wrong password") << "wrong" << false << false;
        QTest::newRow("right password, Return in the field") << "tern*Wake~7" << true << true;
        QTest::newRow("wrong password, Return in the field") << "wrong" << false << true;
    }

    void unlockOnTheUnit()
    {
        QFETCH(QString, typed);
        QFETCH(bool, right);
        QFETCH(bool, byReturn);

        LockedUnit unit;
        // A negative challenge: its response is known from the table of
        // worked-out responses.
        QVERIFY(unit.open(QStringLiteral("tern*Wake~7"), Lock::Locked, -305419897, QStringLiteral("LOCKED")));
        QSignalSpy restart(&unit.tab, &AntiTamperTab::RestartDataCollection);
        QSignalSpy disable(&unit.tab, &AntiTamperTab::DisableTabs);
        QVERIFY(!child<QGroupBox>(unit.tab, "groupBox_set_password")->isEnabled());

        QLineEdit *field = child<QLineEdit>(unit.tab, "lineEdit_unlockPassword");
        QPushButton *button = child<QPushButton>(unit.tab, "pushButton_Unlock");
        const int from = unit.rig->unit().commands().size();
        // Return in the empty field sends nothing, as the disabled button would.
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClicks(field, typed);
        if (byReturn)
            QTest::keyClick(field, Qt::Key_Return);
        else
            QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(field->text().isEmpty(), 5000);
        QVERIFY(!button->isEnabled());

        const QStringList commands = unit.commandsSince(from);
        QCOMPARE(commands.size(), 2);
        QCOMPARE(commands.at(0), QStringLiteral("unlock1"));
        if (right)
            QCOMPARE(commands.at(1), QStringLiteral("unlock2 422346591"));
        else
            QVERIFY(commands.at(1).startsWith(QLatin1String("unlock2 ")));
        QCOMPARE(unit.lock->state(), right ? Lock::Unlocked : Lock::Locked);
        QCOMPARE(child<QLabel>(unit.tab, "label_password_fail")->text(),
                 right ? QString() : QStringLiteral("Password failed"));

        // The new state comes with the next poll.
        unit.tab.TabSelected();
        unit.tab.OnLockStateTimeout();
        if (right) {
            QVERIFY(restart.wait(5000));
            QCOMPARE(child<QLabel>(unit.tab, "label_current_state")->text(), QStringLiteral("UNLOCKED"));
            QVERIFY(child<QGroupBox>(unit.tab, "groupBox_set_password")->isEnabled());
        } else {
            QVERIFY(unit.rig->waitForNoPending());
            QCOMPARE(restart.count(), 0);
            QCOMPARE(child<QLabel>(unit.tab, "label_current_state")->text(), QStringLiteral("LOCKED"));
        }
        QCOMPARE(disable.count(), 0);

        // A new attempt clears the message first.
        if (!right) {
            QTest::keyClicks(field, "x");
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY(child<QLabel>(unit.tab, "label_password_fail")->text().isEmpty());
        }
    }

    void pollsOnlyWhileSelected()
    {
        LockedUnit unit;
        QVERIFY(unit.open(QStringLiteral("p"), Lock::Unmounted, 1, QStringLiteral("UNMOUNTED")));
        int from = unit.rig->unit().commands().size();
        // The timeout is called directly, so an empty list shows that the tab held back, not that
        // the timer had yet to fire.
        unit.tab.OnLockStateTimeout();
        QCOMPARE(unit.commandsSince(from), QStringList());

        unit.tab.TabSelected();
        QVERIFY(unit.tab.IsSelected());
        from = unit.rig->unit().commands().size();
        // The tab's own timer asks.
        QVERIFY(unit.rig->unit().waitForCommand(QStringLiteral("getatstate"), 5000, from) >= 0);

        unit.tab.TabDeselected();
        QVERIFY(!unit.tab.IsSelected());
        // The timer may have sent a query just before the tab was deselected. Waiting for it to
        // finish keeps it out of the next count.
        QVERIFY(unit.rig->waitForNoPending());
        from = unit.rig->unit().commands().size();
        unit.tab.OnLockStateTimeout();
        QCOMPARE(unit.commandsSince(from), QStringList());

        // Without an engine nothing is asked, and nothing breaks.
        unit.tab.TabSelected();
        // The tab stays selected and the link stays open, so the closed engine is the only reason
        // left for sending nothing.
        unit.tab.OnAisClosed(&unit.rig->engine());
        from = unit.rig->unit().commands().size();
        unit.tab.OnLockStateTimeout();
        QCOMPARE(unit.commandsSince(from), QStringList());
    }

    void textsAreTranslatedInTheTabsContext()
    {
        RecordingTranslator translator;
        // The translator must be installed before the tab is built, because fixed texts such as
        // the title are looked up during construction.
        QVERIFY(QCoreApplication::installTranslator(&translator));
        {
            AntiTamperTab tab;
            // These texts are looked up only when they are shown, so each state is reported once,
            // and the "0" answer below brings up the failure message.
            for (const char *state : {"LOCKED", "UNMOUNTED", "UNLOCKED"})
                tab.OnUpdateAntiTamperState(QString::fromLatin1(state));
            tab.On_unlock2_response(QStringLiteral("0"));
        }
        QCoreApplication::removeTranslator(&translator);
        const QSet<QString> context{QStringLiteral("AntiTamperTab")};
        // The set must hold exactly this one context, so a text that was never looked up, or was
        // also looked up in another context, fails. Spelling counts: "Set password" and "Set
        // Password" are two texts.
        for (const char *text : {"Anti-tamper", "Current State:", "Unlock anti-tamper", "Unlock", "Set password",
                                 "Set Password", "Enter password:", "LOCKED", "UNMOUNTED", "UNLOCKED",
                                 "Password failed"})
            QVERIFY2(translator.contextsOf(QString::fromLatin1(text)) == context, text);
    }
};

// Widgets need a QApplication, so the variant without a GUI would not do here.
QTEST_MAIN(TestAntiTamperTab)
#include "tst_antitampertab.moc"
