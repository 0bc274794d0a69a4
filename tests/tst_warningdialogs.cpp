/*
 * Checks the two warning dialogs, FccWarnDialog and MMSIWarningDialog, for their texts, their
 * window properties, their layout and the code that exec() returns. The test functions build a
 * dialog on the stack, mostly over one shared main window, and look up its labels and buttons by
 * object name. Tests that need an answer pass the dialog to runDialog, which queues a user action,
 * enters exec() and hands back the result. Data functions supply the rows for the tests of the
 * same name, so a column name must match its QFETCH variable.
 */
#include <QtTest>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

#include <functional>

#include "FccWarnDialog.h"
#include "MMSIWarningDialog.h"

namespace {

const char kFccWarning[] =
    "WARNING: It is a violation of the rules of the Federal Communications Commission to input an "
    "MMSI that has not been properly assigned to the end user, or to otherwise input any inaccurate "
    "data to an AIS device.";

// What the user does once the dialog is up.
enum class Action { Accept, Refuse, Escape, CloseWindow };

// Differs from QDialog::Rejected (0) and QDialog::Accepted (1), so an action that leaves the
// dialog open cannot pass for either answer.
const int kNoAnswer = 99;

// Runs the dialog as its callers do, with exec(), and acts on it once it is
// on show. A dialog that does not end on the action ends with kNoAnswer.
int runDialog(QDialog &dialog, QPushButton *acceptButton, QPushButton *refuseButton, Action action)
{
    // exec() blocks, so the action is queued first and runs from the event loop that exec()
    // starts. With the dialog as context object, the timer is dropped if the dialog is destroyed
    // before it fires.
    QTimer::singleShot(0, &dialog, [&dialog, acceptButton, refuseButton, action] {
        switch (action) {
        case Action::Accept:
            QTest::mouseClick(acceptButton, Qt::LeftButton);
            break;
        case Action::Refuse:
            QTest::mouseClick(refuseButton, Qt::LeftButton);
            break;
        case Action::Escape: {
            // To the widget with the focus, as a real key press goes.
            QWidget *target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
            QTest::keyClick(target, Qt::Key_Escape);
            break;
        }
        // windowHandle() is null until the native window exists. By the time the timer fires,
        // exec() has shown the dialog and so created it.
        case Action::CloseWindow:
            // The way the window system asks a window to close, as the
            // title bar's close button does.
            dialog.windowHandle()->close();
            break;
        }
        // An action that worked has already hidden the dialog. Otherwise done() ends it here, as
        // exec() would never return and the test run would hang.
        if (dialog.isVisible())
            dialog.done(kNoAnswer);
    });
    return dialog.exec();
}

// Searches the whole tree below the parent, so children nested in frames or layouts are found too.
// A wrong name or type gives null, and the warning puts the name in the test log.
template <typename T>
T *child(QObject &parent, const char *name)
{
    T *found = parent.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

// A failed check returns from this helper alone. The test is recorded as failed, but the calling
// test function carries on with its next line.
void verifyRealModalDialog(QDialog &dialog)
{
    QVERIFY(dialog.isWindow());
    QCOMPARE(dialog.windowType(), Qt::Dialog);
    QVERIFY(dialog.windowFlags().testFlag(Qt::WindowTitleHint));
    QVERIFY(dialog.windowFlags().testFlag(Qt::WindowSystemMenuHint));
    // This is checked before exec(), which makes a dialog modal by itself, so the modality must
    // already have been set when the dialog was built.
    QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
    QVERIFY(dialog.isModal());
    QVERIFY(!dialog.windowIcon().isNull());
}

} // namespace

// Lets QTest::addColumn and QFETCH carry an Action through QVariant. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Action)

class TestWarningDialogs : public QObject
{
    Q_OBJECT

private:
    // Parent of nearly all the dialogs tested. They live on the stack of the test functions, so
    // they are gone before this window is destroyed.
    QWidget m_mainWindow;

    static void addActionRows()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<int>("result");
        QTest::newRow("accept") << Action::Accept << int(QDialog::Accepted);
        QTest::newRow("refuse") << Action::Refuse << int(QDialog::Rejected);
        QTest::newRow("escape") << Action::Escape << int(QDialog::Rejected);
        QTest::newRow("close window") << Action::CloseWindow << int(QDialog::Rejected);
    }

private slots:
    // Qt Test runs this once before the other tests, and a failure here keeps them from running.
    void initTestCase()
    {
        // The callers show the dialogs over the main window.
        m_mainWindow.resize(400, 300);
        m_mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_mainWindow));
    }

    void fccTexts_data()
    {
        QTest::addColumn<bool>("programming");
        QTest::addColumn<QString>("acceptText");
        QTest::addColumn<QString>("refuseText");
        QTest::newRow("start-up") << false << "Accept" << "Exit";
        QTest::newRow("programming") << true << "Programme" << "Cancel";
    }
    void fccTexts()
    {
        QFETCH(bool, programming);
        QFETCH(QString, acceptText);
        QFETCH(QString, refuseText);
        FccWarnDialog dialog(programming, &m_mainWindow);
        verifyRealModalDialog(dialog);
        QCOMPARE(dialog.parentWidget(), &m_mainWindow);
        QCOMPARE(dialog.windowTitle(), QString("US FCC Warning"));
        QCOMPARE(dialog.size(), QSize(317, 196));
        QCOMPARE(child<QLabel>(dialog, "labelUSOnly")->text(), QString("For US customers only"));
        QLabel *warning = child<QLabel>(dialog, "labelWarning");
        QCOMPARE(warning->text(), QString(kFccWarning));
        // pixelSize() is -1 for a font set in points, so this passes only if the size was given in
        // pixels.
        QCOMPARE(warning->font().pixelSize(), 12);
        QVERIFY(warning->wordWrap());
        QCOMPARE(child<QPushButton>(dialog, "okButton")->text(), acceptText);
        QCOMPARE(child<QPushButton>(dialog, "exitButton")->text(), refuseText);
    }

    void fccResults_data()
    {
        QTest::addColumn<bool>("programming");
        QTest::addColumn<Action>("action");
        QTest::addColumn<int>("result");
        // Two forms with four actions each give eight rows, such as "start-up, escape". The form
        // must not change the result of an action.
        for (bool programming : {false, true}) {
            const char *form = programming ? "programming" : "start-up";
            QTest::addRow("%s, accept", form) << programming << Action::Accept << int(QDialog::Accepted);
            QTest::addRow("%s, refuse", form) << programming << Action::Refuse << int(QDialog::Rejected);
            QTest::addRow("%s, escape", form) << programming << Action::Escape << int(QDialog::Rejected);
            QTest::addRow("%s, close window", form) << programming << Action::CloseWindow
                                                    << int(QDialog::Rejected);
        }
    }
    void fccResults()
    {
        QFETCH(bool, programming);
        QFETCH(Action, action);
        QFETCH(int, result);
        FccWarnDialog dialog(programming, &m_mainWindow);
        QCOMPARE(runDialog(dialog, child<QPushButton>(dialog, "okButton"),
                           child<QPushButton>(dialog, "exitButton"), action),
                 result);
        QVERIFY(!dialog.isVisible());
    }

    // Without a parent, the window flags and the modality cannot depend on the main window.
    void fccWithoutParent()
    {
        FccWarnDialog dialog(false, nullptr);
        verifyRealModalDialog(dialog);
        QCOMPARE(runDialog(dialog, child<QPushButton>(dialog, "okButton"),
                           child<QPushButton>(dialog, "exitButton"), Action::Accept),
                 int(QDialog::Accepted));
    }

    // The MMSI travels as text, so "002350001" must keep its zeros, which a number would lose.
    void mmsiTexts_data()
    {
        QTest::addColumn<QString>("mmsi");
        QTest::newRow("class B") << "235012345";
        QTest::newRow("leading zeros") << "002350001";
        QTest::newRow("markup shown as it is") << "<b>235</b>&amp;";
    }
    void mmsiTexts()
    {
        QFETCH(QString, mmsi);
        MMSIWarningDialog dialog(mmsi, &m_mainWindow);
        verifyRealModalDialog(dialog);
        QCOMPARE(dialog.windowTitle(), QString("MMSI Confirmation"));
        QCOMPARE(dialog.width(), 385);
        // The width is fixed but the height is only a lower bound, since wrapped text needs more
        // room in a larger font.
        QVERIFY(dialog.height() >= 395);
        QLabel *number = child<QLabel>(dialog, "labelMMSI");
        QCOMPARE(number->text(), mmsi);
        // text() returns the raw string even when a label renders it as rich text. Only the plain
        // format proves that the markup row is displayed with its tags rather than as a bold 235.
        QCOMPARE(number->textFormat(), Qt::PlainText);
        QCOMPARE(child<QLabel>(dialog, "labelWarning_2")->text(), QString("WARNING!"));
        QCOMPARE(child<QLabel>(dialog, "labelMessage")->text(),
                 QString("You are about to programme the MMSI of this AIS unit. You cannot change "
                         "this value once programmed."));
        QCOMPARE(child<QLabel>(dialog, "labelCheck")->text(), QString("Please check the value:"));
        QCOMPARE(child<QLabel>(dialog, "labelUSOnly")->text(), QString("For US customers only"));
        QCOMPARE(child<QLabel>(dialog, "labelFCCWarn")->text(), QString(kFccWarning));
        QCOMPARE(child<QPushButton>(dialog, "okButton")->text(), QString("Programme"));
        QCOMPARE(child<QPushButton>(dialog, "cancelButton")->text(), QString("Cancel"));

        QLabel *picture = child<QLabel>(dialog, "labelWarning");
        QVERIFY(!picture->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(picture->minimumSize(), QSize(200, 150));
        QCOMPARE(picture->maximumSize(), QSize(200, 150));
    }

    void mmsiRowsDoNotOverlap_data()
    {
        QTest::addColumn<int>("pointSize");
        QTest::newRow("small font") << 8;
        QTest::newRow("large font") << 14;
    }
    void mmsiRowsDoNotOverlap()
    {
        // Whatever the user's font, every text gets the height it needs and
        // the rows stay apart, the picture included.
        QFETCH(int, pointSize);
        // The application font is global, and a failed check returns from the middle of the test.
        // The destructor puts the old font back on every way out, after the dialog, which is
        // declared later, is gone.
        struct FontRestorer {
            QFont saved = QApplication::font();
            ~FontRestorer() { QApplication::setFont(saved); }
        } restorer;
        QFont font = restorer.saved;
        font.setPointSize(pointSize);
        // Has to come before the dialog is built, so that its labels are measured with this font.
        QApplication::setFont(font);
        MMSIWarningDialog dialog("235012345", &m_mainWindow);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        const char *rows[] = {"labelWarning", "labelWarning_2", "labelMessage", "labelCheck",
                              "labelUSOnly", "labelFCCWarn", "okButton"};
        // Lets the first row start at 0, as 0 > -1.
        int previousBottom = -1;
        for (const char *name : rows) {
            QWidget *row = child<QWidget>(dialog, name);
            // Positions are relative to each widget's own parent, so they are mapped to the dialog
            // before they are compared.
            const QRect area(row->mapTo(&dialog, QPoint(0, 0)), row->size());
            // QRect::bottom() is the last row of pixels inside the rectangle: a top of 10 and a
            // height of 150 give 159, so the next row may start at 160.
            QVERIFY2(area.top() > previousBottom, name);
            // Applies to widgets such as wrapped labels, whose height depends on their width. A
            // smaller height would cut off the last lines of text.
            if (row->hasHeightForWidth())
                QVERIFY2(row->height() >= row->heightForWidth(row->width()), name);
            previousBottom = area.bottom();
        }
        QVERIFY(previousBottom < dialog.height());
        QCOMPARE(child<QLabel>(dialog, "labelWarning")->size(), QSize(200, 150));
    }

    void mmsiResults_data() { addActionRows(); }
    void mmsiResults()
    {
        QFETCH(Action, action);
        QFETCH(int, result);
        MMSIWarningDialog dialog("235012345", &m_mainWindow);
        QCOMPARE(runDialog(dialog, child<QPushButton>(dialog, "okButton"),
                           child<QPushButton>(dialog, "cancelButton"), action),
                 result);
        QVERIFY(!dialog.isVisible());
    }
};

// Supplies main() with a QApplication. The moc output is included below because the Q_OBJECT class
// is declared in a .cpp file.
QTEST_MAIN(TestWarningDialogs)
#include "tst_warningdialogs.moc"
