/*
 * Checks the notice in two ways: built directly, for its form, texts and layout, and raised
 * through AisController::onEndUpdateByFile, for what its result does to the program. In the second
 * way, a test either installs a runner that stands in for the dialog and returns a result, or lets
 * the real modal notice appear and has a polling timer press its button. Rejecting the notice must
 * leave event loops usable, while accepting it must end the application's loop with code 0. The
 * test that ends that loop therefore stays last.
 */
#include <QtTest>

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "AisController.h"
#include "mmsiChangeNotice.h"

// The notice at the end of an update, on its own and as the engine shows it.
class TestMmsiChangeNotice : public QObject
{
    Q_OBJECT

private:
    // Clicks "Disconnect" on the modal notice as soon as it shows, and notes
    // what was shown.
    void clickDisconnectWhenShown(QString* objectName, Qt::WindowModality* modality, QString* title)
    {
        // Polling is used because the call that shows the notice does not return until the notice
        // closes, so the click has to come from a timer served by the notice's own event loop. The
        // lambda copies the three pointers, so the caller's variables must outlive the timer.
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [=]() {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            *objectName = modal->objectName();
            *modality = modal->windowModality();
            *title = modal->windowTitle();
            // Deletion is deferred because the lambda now running belongs to this timer. It is
            // requested before the click, since the click closes the notice and sets off the end
            // of the program.
            poll->deleteLater();
            if (auto* button = modal->findChild<QPushButton*>("resetButton"))
                button->click();
        });
        poll->start(10);
    }

private slots:
    void formAsDesigned()
    {
        mmsiChangeNotice notice;
        QCOMPARE(notice.objectName(), QString("mmsiChangeNotice"));
        QCOMPARE(notice.windowModality(), Qt::ApplicationModal);
        QVERIFY(notice.isModal());
        QCOMPARE(notice.width(), 385);
        // The height is only a lower bound, because the label may need more room for its wrapped
        // text; the width is fixed at 385.
        QVERIFY(notice.height() >= 239);
        const Qt::WindowFlags flags = notice.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowTitleHint) && flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint) && !flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!notice.windowIcon().isNull());

        auto* grid = notice.findChild<QGridLayout*>("gridLayout");
        auto* label = notice.findChild<QLabel*>("label");
        auto* button = notice.findChild<QPushButton*>("resetButton");
        QVERIFY(grid && label && button);
        QCOMPARE(grid->itemAtPosition(0, 0)->widget(), label);
        QCOMPARE(grid->itemAtPosition(1, 0)->widget(), button);
        QCOMPARE(label->font().pointSize(), 12);
        // On the Qt 5 weight scale 75 is QFont::Bold.
        QCOMPARE(label->font().weight(), 75);
        QVERIFY(label->hasScaledContents() && label->wordWrap());
        QCOMPARE(button->minimumWidth(), 100);

        QCOMPARE(notice.windowTitle(), QString("MMSI update completed"));
        QCOMPARE(label->text(), QString("The process to change the MMSI has completed.\n\nThe AIS unit "
                                        "will reset, so it is necessary to disconnect Quaymark2 and "
                                        "reconnect."));
        QCOMPARE(button->text(), QString("Disconnect"));
        // A notice that never had SetFailure called is the completed form, so the success case
        // needs no setter.
        QVERIFY(!notice.IsFailure());

        // The spy must be connected before the click, as it records only signals emitted
        // afterwards. The dialog need not be visible: click() works on the hidden button, and
        // accepting sets result() as well as emitting accepted.
        QSignalSpy accepted(&notice, &QDialog::accepted);
        button->click();
        QCOMPARE(accepted.size(), 1);
        QCOMPARE(notice.result(), int(QDialog::Accepted));
    }

    void failureForm()
    {
        mmsiChangeNotice notice;
        // SetFailure switches both the title and the text, and places the given reason as its own
        // paragraph after the opening sentence. The button keeps its caption, because the failed
        // form leads to the same disconnect.
        notice.SetFailure("The AIS unit did not acknowledge command 4 of 6.");
        QVERIFY(notice.IsFailure());
        QCOMPARE(notice.windowTitle(), QString("MMSI update failed"));
        const QString text = notice.findChild<QLabel*>("label")->text();
        QVERIFY(text.startsWith("The process to change the MMSI has failed.\n\n"
                                "The AIS unit did not acknowledge command 4 of 6."));
        QVERIFY(!text.contains("completed"));
        QCOMPARE(notice.findChild<QPushButton*>("resetButton")->text(), QString("Disconnect"));
    }

    // Every reason the update can give is shown whole: the label gets the
    // height its wrapped text needs and the button stays below it.
    void wholeTextIsShown_data()
    {
        QTest::addColumn<QString>("reason");  // empty: the completed form
        // A null QString is also empty, so this row skips SetFailure and measures the completed
        // text.
        QTest::newRow("completed") << QString();
        QTest::newRow("refused") << "The AIS unit did not accept command 1 of 6, so the update was stopped.";
        QTest::newRow("longest")
            << "The AIS unit did not acknowledge command 12 of 12 within 2 seconds, so the update was stopped. "
               "The MMSI was deleted from the AIS unit but the new MMSI was not set: the unit has no MMSI now. "
               "Apply the vendor supplied file again.";
    }
    void wholeTextIsShown()
    {
        QFETCH(QString, reason);
        mmsiChangeNotice notice;
        if (!reason.isEmpty())
            notice.SetFailure(reason);
        notice.show();
        // Geometry is final only once the window has been laid out and exposed; sizes read earlier
        // could be those from before the layout ran.
        QVERIFY(QTest::qWaitForWindowExposed(&notice));
        auto* label = notice.findChild<QLabel*>("label");
        auto* button = notice.findChild<QPushButton*>("resetButton");
        // heightForWidth gives the height the wrapped text takes at the label's actual width, so a
        // smaller height would mean lines are cut off. On failure both numbers are printed.
        QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                 qPrintable(QString("%1 < %2").arg(label->height()).arg(label->heightForWidth(label->width()))));
        QVERIFY(label->geometry().top() >= 0);
        // QRect::bottom() is top + height - 1, so this allows the two to touch but not overlap: a
        // label with top 10 and height 100 has bottom 109, and the button may start at 110.
        QVERIFY(button->geometry().top() > label->geometry().bottom());
        QVERIFY(button->geometry().bottom() < notice.height());
        QCOMPARE(notice.width(), 385);
        // The last words differ between the two forms, so checking the end shows that the text
        // after the reason is there too.
        QVERIFY(label->text().endsWith(reason.isEmpty() ? "reconnect." : "check the AIS unit's configuration."));
    }

    void noticeNotAcceptedLeavesTheProgramRunning()
    {
        AisController engine;
        int shown = 0;
        bool failureForm = false;
        // The runner takes the place of showing the dialog, so nothing blocks and its return value
        // is what the engine acts on. It captures locals by reference, which holds because the
        // engine is used only within this function.
        engine.SetUpdateNoticeRunner([&](mmsiChangeNotice& notice) {
            ++shown;
            failureForm = notice.IsFailure();
            return int(QDialog::Rejected);
        });
        engine.onEndUpdateByFile(false, "Stopped.");
        QCOMPARE(shown, 1);
        QVERIFY(failureForm);
        // Had the program been told to end, no event loop would run now.
        QEventLoop loop;
        // The code 7 is set only here, so getting it back shows that this timer ended the loop and
        // nothing else did.
        QTimer::singleShot(10, &loop, [&loop]() { loop.exit(7); });
        QCOMPARE(loop.exec(), 7);
    }

    // Last: it ends the event loop as the program's end would.
    void disconnectEndsTheProgramWithCodeZero_data()
    {
        QTest::addColumn<bool>("completed");
        QTest::addColumn<QString>("title");
        QTest::newRow("completed") << true << "MMSI update completed";
        QTest::newRow("failed") << false << "MMSI update failed";
    }

    void disconnectEndsTheProgramWithCodeZero()
    {
        QFETCH(bool, completed);
        QFETCH(QString, title);

        // The engine shows the real modal notice; "Disconnect" on it ends the
        // application's event loop with code 0.
        AisController engine;
        QString objectName;
        Qt::WindowModality modality = Qt::NonModal;
        QString shownTitle;
        clickDisconnectWhenShown(&objectName, &modality, &shownTitle);
        // The call is queued so that it runs inside exec() below. Made directly, it would ask the
        // application to exit before its loop had started, and Qt ignores such a request.
        QTimer::singleShot(0, &engine, [&engine, completed]() {
            engine.onEndUpdateByFile(completed, completed ? QString() : QString("Stopped."));
        });
        QTimer safety;
        safety.setSingleShot(true);
        // If the notice never shows or the click does not end the program, the loop stops after 20
        // seconds with 99, and the comparison with 0 fails instead of the test hanging.
        connect(&safety, &QTimer::timeout, []() { QCoreApplication::exit(99); });
        safety.start(20000);
        QCOMPARE(QCoreApplication::exec(), 0);
        // These start out empty and NonModal, so they match only if the poll really saw the
        // notice; an exit code of 0 reached without it would still fail here.
        QCOMPARE(objectName, QString("mmsiChangeNotice"));
        QCOMPARE(modality, Qt::ApplicationModal);
        QCOMPARE(shownTitle, title);
    }
};

QTEST_MAIN(TestMmsiChangeNotice)
#include "tst_mmsichangenotice.moc"
