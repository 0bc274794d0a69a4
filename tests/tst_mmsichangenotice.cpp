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
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [=]() {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            *objectName = modal->objectName();
            *modality = modal->windowModality();
            *title = modal->windowTitle();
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
        QCOMPARE(notice.size(), QSize(385, 239));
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
        QCOMPARE(label->font().weight(), 75);
        QVERIFY(label->hasScaledContents() && label->wordWrap());
        QCOMPARE(button->minimumWidth(), 100);

        QCOMPARE(notice.windowTitle(), QString("MMSI update completed"));
        QCOMPARE(label->text(), QString("The process to change the MMSI has completed.\n\nThe AIS unit "
                                        "will reset, so it is necessary to disconnect Quaymark2 and "
                                        "reconnect."));
        QCOMPARE(button->text(), QString("Disconnect"));
        QVERIFY(!notice.IsFailure());

        QSignalSpy accepted(&notice, &QDialog::accepted);
        button->click();
        QCOMPARE(accepted.size(), 1);
        QCOMPARE(notice.result(), int(QDialog::Accepted));
    }

    void failureForm()
    {
        mmsiChangeNotice notice;
        notice.SetFailure("The AIS unit did not acknowledge command 4 of 6.");
        QVERIFY(notice.IsFailure());
        QCOMPARE(notice.windowTitle(), QString("MMSI update failed"));
        const QString text = notice.findChild<QLabel*>("label")->text();
        QVERIFY(text.startsWith("The process to change the MMSI has failed.\n\n"
                                "The AIS unit did not acknowledge command 4 of 6."));
        QVERIFY(!text.contains("completed"));
        QCOMPARE(notice.findChild<QPushButton*>("resetButton")->text(), QString("Disconnect"));
    }

    void noticeNotAcceptedLeavesTheProgramRunning()
    {
        AisController engine;
        int shown = 0;
        bool failureForm = false;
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
        QTimer::singleShot(0, &engine, [&engine, completed]() {
            engine.onEndUpdateByFile(completed, completed ? QString() : QString("Stopped."));
        });
        QTimer safety;
        safety.setSingleShot(true);
        connect(&safety, &QTimer::timeout, []() { QCoreApplication::exit(99); });
        safety.start(20000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(objectName, QString("mmsiChangeNotice"));
        QCOMPARE(modality, Qt::ApplicationModal);
        QCOMPARE(shownTitle, title);
    }
};

QTEST_MAIN(TestMmsiChangeNotice)
#include "tst_mmsichangenotice.moc"
