/*
 * Plays typed steps against the dialogs inside their own nested event loop and checks the password
 * a caller would get back. A data row gives the steps, the way of leaving and the expected state;
 * run() builds the dialog, lets act() and finish() work on it from a timer, and reads the result
 * once exec() has returned. Widgets are looked up by object name, so the names in both forms are
 * part of what the tests depend on. Paste steps overwrite the application's clipboard.
 */
#include <QtTest>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

#include "cMorventPasswordChange.h"
#include "cPasswordChange.h"

#include <memory>

// The two password dialogs, typed into as a user does while they run with
// exec(): the network module's (cPasswordChange) and the network
// configuration file's (cMorventPasswordChange).

namespace {

// Picks the dialog class; make() and resultOf() must be given the same value for one dialog.
enum class Kind { Module, File };
// How the user leaves the dialog after typing.
enum class End { UseButton, EnterKey, CancelButton, EscapeKey, CloseWindow, DeleteButton };

// The entries and the button are recorded just before the dialog is left, the result after exec()
// has returned. A row can thus tell a valid pair that was cancelled from one that was never valid.
struct Outcome
{
    QString result;
    QString first;
    QString second;
    bool useEnabled = false;
    bool wasActiveModal = false;
};

std::unique_ptr<QDialog> make(Kind kind)
{
    if (kind == Kind::Module)
        return std::unique_ptr<QDialog>(new cPasswordChange);
    return std::unique_ptr<QDialog>(new cMorventPasswordChange(true, nullptr));
}

// The cast to the concrete class is unchecked: kind must be the one the dialog was made with, or
// the behaviour is undefined.
QString resultOf(Kind kind, QDialog &dialog)
{
    if (kind == Kind::Module)
        return static_cast<cPasswordChange &>(dialog).getPassword();
    return static_cast<cMorventPasswordChange &>(dialog).getPassword();
}

// What getPassword() gives when no password was accepted. The value differs between the dialogs,
// and form() expects it from a dialog nobody has touched.
QString marker(Kind kind)
{
    return kind == Kind::Module ? passwordCancelMarker() : noChangeMarker;
}

// Steps are "1:text" (typed into the first entry), "2:text" (the second),
// "p1:text" / "p2:text" (pasted), "b1" (one backspace in the first entry).
void act(QDialog &dialog, const QString &step)
{
    auto *first = dialog.findChild<QLineEdit *>("lineEdit_password_1");
    auto *second = dialog.findChild<QLineEdit *>("lineEdit_password_2");
    const QString how = step.section(':', 0, 0);
    // Everything after the first colon is text, so a password may itself hold colons. "b1" has no
    // colon, which leaves how as "b1" and text empty.
    const QString text = step.section(':', 1);
    // The last character picks the entry: "1", "p1" and "b1" reach the first, anything else the
    // second.
    QLineEdit *target = how.endsWith('1') ? first : second;
    target->setFocus();
    if (how.startsWith('p')) {
        QGuiApplication::clipboard()->setText(text);
        // Ctrl+V hands over the text in one piece as user input, which calling setText() on the
        // entry would not.
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
    } else if (how.startsWith('b')) {
        QTest::keyClick(target, Qt::Key_Backspace);
    } else {
        // One key event goes out per character, so a refused character is lost alone and the rest
        // still arrive: Ab3"$efgh ends up as Ab3$efgh.
        QTest::keyClicks(target, text);
    }
}

void finish(QDialog &dialog, End end)
{
    auto *use = dialog.findChild<QPushButton *>("pushButton_use_password");
    switch (end) {
    case End::UseButton:
        // A click on a disabled button has no effect; the dialog then stays open and run() rejects
        // it.
        QTest::mouseClick(use, Qt::LeftButton);
        break;
    case End::EnterKey:
        QTest::keyClick(dialog.findChild<QLineEdit *>("lineEdit_password_2"), Qt::Key_Return);
        break;
    case End::CancelButton:
        QTest::mouseClick(dialog.findChild<QPushButton *>("pushButton_cancel"), Qt::LeftButton);
        break;
    case End::EscapeKey:
        // Escape goes where the user's keys would go, and an entry passes it on to the dialog.
        // Without a focus widget the dialog gets it directly.
        QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Escape);
        break;
    case End::CloseWindow:
        // Closing the native window takes the route of the title bar's close button. The handle
        // exists because the dialog is shown by now.
        dialog.windowHandle()->close();
        break;
    case End::DeleteButton:
        QTest::mouseClick(dialog.findChild<QPushButton *>("pushButton_delete"), Qt::LeftButton);
        break;
    }
}

// Runs the dialog with exec(), as the tabs do, and acts on it from a timer
// once it is up. A dialog still open after the action is closed, which
// gives the result of leaving it unaccepted.
Outcome run(Kind kind, const QStringList &steps, End end)
{
    std::unique_ptr<QDialog> dialog = make(kind);
    Outcome out;
    // The zero timer fires once exec() spins its event loop. Capturing locals by reference works
    // because exec() keeps this frame alive until the dialog has been left.
    QTimer::singleShot(0, dialog.get(), [&] {
        out.wasActiveModal = QApplication::activeModalWidget() == dialog.get();
        for (const QString &step : steps)
            act(*dialog, step);
        out.first = dialog->findChild<QLineEdit *>("lineEdit_password_1")->text();
        out.second = dialog->findChild<QLineEdit *>("lineEdit_password_2")->text();
        out.useEnabled = dialog->findChild<QPushButton *>("pushButton_use_password")->isEnabled();
        finish(*dialog, end);
        // Accepting or rejecting hides the dialog, so one still visible was not closed by the
        // action. Without this call exec() would not return and the test would hang.
        if (dialog->isVisible())
            dialog->reject();
    });
    dialog->exec();
    out.result = resultOf(kind, *dialog);
    return out;
}

}  // namespace

// Lets both enums be columns of test data. The macro specialises a Qt template and so has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(End)

class TestPasswordDialogs : public QObject
{
    Q_OBJECT

private slots:
    void form_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("maxLength");
        // The last number is the entry's length limit; typing_data() types two characters more
        // than that to see them dropped.
        QTest::newRow("module") << Kind::Module << "cPasswordChange" << QSize(356, 155) << 30;
        QTest::newRow("file") << Kind::File << "cMorventPasswordChange" << QSize(356, 131) << 63;
    }
    void form()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(int, maxLength);
        std::unique_ptr<QDialog> dialog = make(kind);
        QCOMPARE(dialog->objectName(), name);
        QCOMPARE(dialog->windowTitle(), QString("Password entry"));
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        QVERIFY(!dialog->isSizeGripEnabled());
        // The sizes are lower bounds, so a dialog that comes out larger still passes.
        QVERIFY(dialog->width() >= size.width() && dialog->height() >= size.height());
        QVERIFY(dialog->parentWidget() == nullptr);
        for (const char *field : {"lineEdit_password_1", "lineEdit_password_2"}) {
            auto *edit = dialog->findChild<QLineEdit *>(field);
            // QVERIFY returns from the test on failure, so a missing entry is reported here and
            // not dereferenced below.
            QVERIFY(edit);
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
            QCOMPARE(edit->maxLength(), maxLength);
            QVERIFY(edit->text().isEmpty());
        }
        QVERIFY(!dialog->findChild<QPushButton *>("pushButton_use_password")->isEnabled());
        QCOMPARE(dialog->findChild<QPushButton *>("pushButton_cancel")->text(), QString("Cancel"));
        QCOMPARE(dialog->findChild<QLabel *>("label_3")->text(), QString("Eight character minimum length."));
        QCOMPARE(dialog->findChild<QLabel *>("label")->text(), QString(" Enter password:"));
        if (kind == Kind::Module)
            QCOMPARE(dialog->findChild<QPushButton *>("pushButton_delete")->text(),
                     QString("Set delete password comand"));
        else
            QVERIFY(!dialog->findChild<QPushButton *>("pushButton_delete"));
        QCOMPARE(resultOf(kind, *dialog), marker(kind));
    }

    void typing_data()
    {
        // The values streamed into a row must follow the order and types of these columns.
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<End>("end");
        QTest::addColumn<bool>("useEnabled");
        QTest::addColumn<QString>("second");
        // "<marker>" stands for the dialog's "nothing to change".
        QTest::addColumn<QString>("result");

        // Exactly the minimum length; the row with Ab3$efg tests one character less.
        const QString eight = "Ab3$efgh";
        const QString thirty = QString("x").repeated(30);
        const QString sixtyThree = QString("y").repeated(63);
        for (Kind kind : {Kind::Module, Kind::File}) {
            const char *k = kind == Kind::Module ? "module: " : "file: ";
            // The prefix keeps the tags of the two passes apart, as in "module: case differs" and
            // "file: case differs".
            auto row = [k](const char *name) -> QTestData & { return QTest::newRow(qPrintable(QString(k) + name)); };
            row("eight alike, Use Password") << kind << QStringList{"1:" + eight, "2:" + eight} << End::UseButton
                                             << true << eight << eight;
            row("eight alike, Enter") << kind << QStringList{"1:" + eight, "2:" + eight} << End::EnterKey << true
                                      << eight << eight;
            row("seven alike stays disabled") << kind << QStringList{"1:Ab3$efg", "2:Ab3$efg"} << End::UseButton
                                              << false << "Ab3$efg" << "<marker>";
            // Both entries have eight characters and differ in the last, so it is the mismatch and
            // not the length that keeps the button disabled.
            row("Enter while disabled does nothing") << kind << QStringList{"1:" + eight, "2:Ab3$efgX"}
                                                     << End::EnterKey << false << "Ab3$efgX" << "<marker>";
            row("case differs") << kind << QStringList{"1:" + eight, "2:ab3$efgh"} << End::UseButton << false
                                << "ab3$efgh" << "<marker>";
            row("only the second entry") << kind << QStringList{"2:" + eight} << End::UseButton << false << eight
                                         << "<marker>";
            // The backspace turns the first entry into Ab3$efg, and the repetition typed before it
            // must not survive that change.
            row("first changed afterwards empties the second")
                << kind << QStringList{"1:" + eight, "2:" + eight, "b1"} << End::UseButton << false << ""
                << "<marker>";
            // The button being enabled shows that the pair was acceptable, so the marker can come
            // only from the way of leaving. The next two rows work alike.
            row("Cancel after a valid pair") << kind << QStringList{"1:" + eight, "2:" + eight} << End::CancelButton
                                             << true << eight << "<marker>";
            row("Escape after a valid pair") << kind << QStringList{"1:" + eight, "2:" + eight} << End::EscapeKey
                                             << true << eight << "<marker>";
            row("window closed after a valid pair") << kind << QStringList{"1:" + eight, "2:" + eight}
                                                    << End::CloseWindow << true << eight << "<marker>";
            // A line break or a quote in a module passphrase would end or
            // change the module's command; the file cannot carry blanks or '='.
            row("a pasted password") << kind << QStringList{"p1:" + eight, "2:" + eight} << End::UseButton << true
                                     << eight << eight;
            // The paste must be refused as a whole. Had Ab3$ef got in, typing the password after
            // it would give Ab3$efAb3$efgh, which no longer matches the second entry.
            row("a pasted line break is refused") << kind << QStringList{"p1:Ab3$ef\ngh", "1:" + eight, "2:" + eight}
                                                  << End::UseButton << true << eight << eight;
            row("a pasted control character is refused")
                << kind << QStringList{"p1:Ab3$e\x01fgh", "1:" + eight, "2:" + eight} << End::UseButton << true
                << eight << eight;
        }
        // Of the 32 characters typed into each entry the first 30 stay and "zz" is dropped.
        QTest::newRow("module: thirty characters at most")
            << Kind::Module << QStringList{"1:" + thirty + "zz", "2:" + thirty + "zz"} << End::UseButton << true
            << thirty << thirty;
        QTest::newRow("module: a double quote is refused")
            << Kind::Module << QStringList{"1:Ab3\"$efgh", "2:Ab3\"$efgh"} << End::UseButton << true << eight << eight;
        // The same two characters are dropped by the file dialog, as its own rows below show.
        QTest::newRow("module: blanks and '=' are allowed")
            << Kind::Module << QStringList{"1:my pass=word", "2:my pass=word"} << End::UseButton << true
            << "my pass=word" << "my pass=word";
        // Deleting needs no valid pair: the second entry is empty and Use Password disabled, yet
        // the result is "0" and not the marker.
        QTest::newRow("module: delete gives 0")
            << Kind::Module << QStringList{"1:" + eight} << End::DeleteButton << false << "" << "0";
        QTest::newRow("file: sixty-three characters at most")
            << Kind::File << QStringList{"1:" + sixtyThree + "zz", "2:" + sixtyThree + "zz"} << End::UseButton
            << true << sixtyThree << sixtyThree;
        QTest::newRow("file: a blank is refused")
            << Kind::File << QStringList{"1:Ab3$ efgh", "2:Ab3$ efgh"} << End::UseButton << true << eight << eight;
        QTest::newRow("file: '=' is refused")
            << Kind::File << QStringList{"1:Ab3$=efgh", "2:Ab3$=efgh"} << End::UseButton << true << eight << eight;
        QTest::newRow("file: a pasted tab is refused")
            << Kind::File << QStringList{"p1:Ab3$\tefgh", "1:" + eight, "2:" + eight} << End::UseButton << true
            << eight << eight;
    }
    void typing()
    {
        QFETCH(Kind, kind);
        QFETCH(QStringList, steps);
        QFETCH(End, end);
        QFETCH(bool, useEnabled);
        QFETCH(QString, second);
        QFETCH(QString, result);
        const Outcome out = run(kind, steps, end);
        QVERIFY(out.wasActiveModal);
        QCOMPARE(out.second, second);
        QCOMPARE(out.useEnabled, useEnabled);
        // The placeholder is resolved here because the marker depends on the kind, which lets both
        // dialogs share the rows.
        QCOMPARE(out.result, result == "<marker>" ? marker(kind) : result);
    }

    // Each opening starts afresh.
    void nothingCarriesOver_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("module") << Kind::Module;
        QTest::newRow("file") << Kind::File;
    }
    void nothingCarriesOver()
    {
        QFETCH(Kind, kind);
        const QString eight = "Ab3$efgh";
        // Leaves an accepted password behind. The second run makes a new dialog object, so a
        // leftover could come only from something kept outside it.
        QCOMPARE(run(kind, {"1:" + eight, "2:" + eight}, End::UseButton).result, eight);
        const Outcome again = run(kind, {}, End::EscapeKey);
        QVERIFY(again.first.isEmpty());
        QVERIFY(!again.useEnabled);
        QCOMPARE(again.result, marker(kind));
    }
};

QTEST_MAIN(TestPasswordDialogs)

#include "tst_passworddialogs.moc"
