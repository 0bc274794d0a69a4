#include <QtTest>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include "PtyPair.h"
#include "Quaymark2Application.h"
#include "Redaction.h"
#include "SerialController.h"
#include "SerialTab.h"

namespace {

// The ShowTransmit setting as the tab will read it when it is made.
void setShowTransmit(bool on)
{
    QSettings user(QSettings::UserScope, QStringLiteral("Quaymark"), QStringLiteral("Quaymark2"));
    user.setValue(QStringLiteral("ShowTransmit"), on);
    // Written out before the application rereads its settings, so that ReadSettings() finds the
    // new value. Call this before making a Rig; a tab that already exists is not the target.
    user.sync();
    Quaymark2Application::instance()->ReadSettings();
}

// The tab on the real serial link, opened on a pseudo-terminal whose master
// plays the unit. Members go in reverse order: tab, link, terminal.
struct Rig
{
    PtyPair pty;
    SerialController link;
    SerialTab tab;

    ~Rig()
    {
        // The destructor's body runs before the members go, so the tab is detached while the link
        // is still alive, and the link is closed while the terminal still exists.
        tab.OnSerialClosed(&link);
        link.Close();
    }

    bool open()
    {
        // The terminal comes first because its slave path exists only once it is open. The tab is
        // told of the link by hand and then shown, as clicks, keys and focus need an exposed
        // window.
        if (!pty.open() || !link.Open(pty.slavePath(), SerialController::BAUD38400))
            return false;
        tab.OnSerialOpened(&link);
        tab.show();
        return QTest::qWaitForWindowExposed(&tab);
    }

    QLineEdit *line() { return tab.findChild<QLineEdit *>("lineSend"); }
    QToolButton *button(const char *name) { return tab.findChild<QToolButton *>(name); }
    QLabel *error() { return tab.findChild<QLabel *>("labelSendError"); }
    QPlainTextEdit *display() { return tab.findChild<QPlainTextEdit *>("textEditReceived"); }
    // The display once the text that the tab has taken is in it: while the
    // tab is on show, a batch waits on its timer.
    QString shown()
    {
        QTimer *batch = tab.findChild<QTimer *>("batchTimer");
        if (!batch || !QTest::qWaitFor([batch] { return !batch->isActive(); }, 3000))
            return QStringLiteral("(text never reached the display)");
        return display()->toPlainText();
    }

    // Types the text into the line and clicks Send.
    void typeAndSend(const QString &text)
    {
        // A refused line stays in the field, so it is cleared before new text is typed. The text
        // goes in key by key, as edits by a user would.
        line()->clear();
        QTest::keyClicks(line(), text);
        QTest::mouseClick(button("toolButtonSend"), Qt::LeftButton);
    }

    // What has reached the unit, up to `lines` line ends.
    QByteArray wire(int lines = 1) { return pty.readLines(lines, 3000); }

    // Bytes from the unit, and the wait until the link has passed them on.
    bool feed(const QByteArray &bytes) { return pty.write(bytes) && pty.waitUntilTaken(); }
    bool feedLine(const QByteArray &line)
    {
        // The spy is made before the write so that the signal cannot be missed. The count is
        // looked at first because wait() notices only signals that come after it starts.
        QSignalSpy shown(&link, &SerialController::ReceivedForDisplay);
        return pty.write(line) && (shown.count() > 0 || shown.wait(3000));
    }
};

// A sentence with its checksum, written out here apart from the program's codec.
QByteArray framed(const QByteArray &body)
{
    quint8 sum = 0;
    // Starts at 1 because the leading '$' or '!' is not part of the checksum. For
    // "$PEHX,GPSDATA,,,1" the XOR of the remaining characters is 0x60, giving "*60"; a sum below
    // 16 is padded, so 0x0C becomes "*0C".
    for (int i = 1; i < body.size(); ++i)
        sum ^= quint8(body.at(i));
    return body + '*' + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper();
}

// A good sentence sent after refused ones: if it is the next line on the wire, nothing was sent
// before it.
const QByteArray kMarker = "$GPTXT,01,01,02,marker";

} // namespace

class TestSerialTab : public QObject
{
    Q_OBJECT

private slots:
    // Puts the setting back on for each test and row, so the "off" row below does not affect what
    // runs after it.
    void init() { setShowTransmit(true); }

    void controlsFollowTheLink()
    {
        Rig rig;
        QVERIFY(!rig.line()->isEnabled());
        QVERIFY(!rig.button("toolButtonPause")->isEnabled());
        QVERIFY(!rig.button("toolButtonSaveToLog")->isEnabled());
        QVERIFY(!rig.button("toolButtonSend")->isEnabled());
        QVERIFY(rig.error()->isHidden());
        QVERIFY(rig.open());
        QVERIFY(rig.line()->isEnabled());
        QVERIFY(rig.button("toolButtonPause")->isEnabled());
        QVERIFY(rig.button("toolButtonSaveToLog")->isEnabled());
        QVERIFY(!rig.button("toolButtonSend")->isEnabled());  // nothing typed
        QTest::keyClicks(rig.line(), "$");
        QVERIFY(rig.button("toolButtonSend")->isEnabled());
        rig.tab.OnSerialClosed(&rig.link);
        QVERIFY(!rig.line()->isEnabled());
        QVERIFY(!rig.button("toolButtonSend")->isEnabled());
        // Detached: a line the link reads is no longer shown.
        QVERIFY(rig.feedLine("$GPTXT,gone\r\n"));
        QVERIFY(!rig.shown().contains("gone"));
    }

    void typedLine_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("onWire");  // empty: refused

        QTest::newRow("checksum added") << "$PEHX,GPSDATA,,,1" << QByteArray("$PEHX,GPSDATA,,,1*60\n");
        // The same fields under another talker give 69 instead of 60, so the digits must come from
        // the typed text and not from a fixed table.
        QTest::newRow("checksum of what is typed") << "$VOZO,GPSDATA,,,1" << QByteArray("$VOZO,GPSDATA,,,1*69\n");
        QTest::newRow("encapsulation start") << "!AIAIQ,VER" << framed("!AIAIQ,VER") + '\n';
        QTest::newRow("valid checksum kept") << "$PEHX,GPSDATA,,,1*60" << QByteArray("$PEHX,GPSDATA,,,1*60\n");
        QTest::newRow("wrong checksum refused") << "$PEHX,GPSDATA,,,1*61" << QByteArray();
        // 2F is the right sum for this sentence, so the lower-case digit is the sole reason for
        // the refusal.
        QTest::newRow("lower-case checksum refused") << "$GPTXT,L*2f" << QByteArray();
        QTest::newRow("no start character") << "getgnssmode" << QByteArray();
        // Only the bare "+++" enters raw mode. With a space in front it is treated as an ordinary
        // line and lacks a start character.
        QTest::newRow("raw-mode entry not exact") << " +++" << QByteArray();
        // 7 + 80 = 87 characters, more than the 82 that NMEA 0183 allows for a whole sentence.
        QTest::newRow("longer than a sentence") << "$GPTXT," + QString(80, 'A') << QByteArray();
    }

    void typedLine()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, onWire);
        Rig rig;
        QVERIFY(rig.open());
        rig.typeAndSend(typed);
        // An accepted line leaves the field empty, and the empty field in turn disables Send.
        if (!onWire.isEmpty()) {
            QCOMPARE(rig.wire(), onWire);
            QVERIFY(rig.line()->text().isEmpty());
            QVERIFY(rig.error()->isHidden());
            QVERIFY(!rig.button("toolButtonSend")->isEnabled());
            return;
        }
        QVERIFY(rig.error()->isVisibleTo(&rig.tab));
        QCOMPARE(rig.error()->text(), QString("The NMEA Sentence is invalid. It has not been sent."));
        QCOMPARE(rig.line()->text(), typed);  // as typed, without the digits tried
        QCOMPARE(rig.tab.focusWidget(), rig.line());
        // The error stays until the line is edited.
        rig.typeAndSend(typed);
        QVERIFY(rig.error()->isVisibleTo(&rig.tab));
        // End only moves the cursor, so the error must stay; Backspace changes the text and clears
        // it.
        QTest::keyClick(rig.line(), Qt::Key_End);
        QVERIFY(rig.error()->isVisibleTo(&rig.tab));
        QTest::keyClick(rig.line(), Qt::Key_Backspace);
        QVERIFY(rig.error()->isHidden());
        // Nothing went out before the next good line.
        rig.typeAndSend(kMarker);
        QCOMPARE(rig.wire(), framed(kMarker) + '\n');
    }

    void rawModeAfterPlusPlusPlus()
    {
        Rig rig;
        QVERIFY(rig.open());
        rig.typeAndSend("getgnssmode");
        QVERIFY(rig.error()->isVisibleTo(&rig.tab));
        // Goes out as typed, without a checksum, and switches the tab to raw mode: the same
        // "getgnssmode" that was refused just above is accepted from here on.
        rig.typeAndSend("+++");
        QCOMPARE(rig.wire(), QByteArray("+++\n"));
        QVERIFY(rig.error()->isHidden());
        const QList<QPair<QString, QByteArray>> rows = {
            {"getgnssmode", "getgnssmode\n"},
            {"$PEHX,GPSDATA,,,1", "$PEHX,GPSDATA,,,1\n"},  // no checksum added
            {"+++", "+++\n"},
        };
        for (const auto &row : rows) {
            rig.typeAndSend(row.first);
            QCOMPARE(rig.wire(), row.second);
        }
        // The unit's shell stays entered for the life of the program: raw
        // mode outlasts a new link.
        rig.tab.OnSerialClosed(&rig.link);
        rig.link.Close();
        QVERIFY(rig.link.Open(rig.pty.slavePath(), SerialController::BAUD38400));
        rig.tab.OnSerialOpened(&rig.link);
        rig.typeAndSend("getgnssmode");
        // "+++" was not typed again on the new link, so the missing checksum shows that raw mode
        // is still on.
        QCOMPARE(rig.wire(), QByteArray("getgnssmode\n"));
    }

    void returnAndFocusLossSend()
    {
        Rig rig;
        QVERIFY(rig.open());
        // Focus events reach the widgets only in an active window, and the sending tested here
        // hangs on the line losing focus.
        rig.tab.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.tab));
        rig.line()->setFocus();
        QTest::keyClicks(rig.line(), "$PEHX,GPSDATA,,,1");
        QTest::keyClick(rig.line(), Qt::Key_Return);
        QCOMPARE(rig.wire(), QByteArray("$PEHX,GPSDATA,,,1*60\n"));

        // Leaving the line sends what it holds; an empty line sends nothing.
        QTest::keyClicks(rig.line(), "$VOZO,GPSDATA,,,1");
        rig.button("toolButtonPause")->setFocus();
        QTRY_VERIFY(rig.line()->text().isEmpty());
        // Focus goes in and out with nothing typed. An empty line sent here would show up in the
        // two-line check at the end.
        rig.line()->setFocus();
        rig.button("toolButtonPause")->setFocus();
        // Refused: the error shows and the focus comes back to the line.
        rig.line()->setFocus();
        QTest::keyClicks(rig.line(), "getgnssmode");
        rig.button("toolButtonPause")->setFocus();
        QVERIFY(rig.error()->isVisible());
        QVERIFY(rig.line()->hasFocus());
        rig.typeAndSend(kMarker);
        // Covers everything since the Return: a repeat of the first line, an empty line or the
        // refused one would push these two out of place.
        QCOMPARE(rig.wire(2), "$VOZO,GPSDATA,,,1*69\n" + framed(kMarker) + '\n');
    }

    void sentLinesShownOnlyWithShowTransmit_data()
    {
        QTest::addColumn<bool>("showTransmit");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }

    void sentLinesShownOnlyWithShowTransmit()
    {
        QFETCH(bool, showTransmit);
        setShowTransmit(showTransmit);
        Rig rig;
        QVERIFY(rig.open());
        rig.typeAndSend("$PEHX,GPSDATA,,,1");
        QCOMPARE(rig.wire(), QByteArray("$PEHX,GPSDATA,,,1*60\n"));
        // Received after the sent line is already on the wire, so the order on the display is
        // fixed. CR LF from the unit appears as one line feed.
        QVERIFY(rig.feedLine("$GPTXT,01,01,02,from the unit*00\r\n"));
        const QString expected = QString(showTransmit ? "> $PEHX,GPSDATA,,,1*60\n" : "")
                                 + "$GPTXT,01,01,02,from the unit*00\n";
        QCOMPARE(rig.shown(), expected);
    }

    void secretsNeverShown_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QByteArray>("echo");
        QTest::addColumn<QString>("secret");

        const QByteArray command = "$PDXV,0,1,0x7C3E91A5,2,appver,7";
        QTest::newRow("access code typed and echoed")
            << QStringList{QString::fromLatin1(command)} << framed(command) + "\r\n" << "0x7C3E91A5";
        QTest::newRow("anti-tamper password in the shell")
            << QStringList{"+++", "setatsecret \"Harbour9\""} << QByteArray("setatsecret \"Harbour9\"\r\n")
            << "Harbour9";
        QTest::newRow("network passphrase")
            << QStringList{"+++", "set wlan pass Quay side 7"} << QByteArray("set wlan pass Quay side 7\r\n")
            << "Quay side 7";
    }

    void secretsNeverShown()
    {
        QFETCH(QStringList, typed);
        QFETCH(QByteArray, echo);
        QFETCH(QString, secret);
        Rig rig;
        QVERIFY(rig.open());
        // Watches the unmasked signal. It must fire exactly once, for the echo, and still carry
        // the secret, since the masking applies to the display and not to what this signal hands
        // on.
        QSignalSpy raw(&rig.link, &SerialController::Received);
        for (const QString &line : typed)
            rig.typeAndSend(line);
        // The unit itself gets the secret.
        QVERIFY(rig.wire(typed.size()).contains(secret.toLatin1()));
        QVERIFY(rig.feedLine(echo));
        QVERIFY(raw.count() == 1 && raw.at(0).at(0).toString().contains(secret));  // the engine's form
        const QString shown = rig.shown();
        QVERIFY2(!shown.contains(secret), qPrintable(shown));
        // Counting the masks shows that both lines were displayed and masked; merely finding no
        // secret would also pass if a line had been dropped.
        QCOMPARE(shown.count(RedactionMask()), 2);  // the sent line and its echo
    }

    void pauseHoldsTrafficUntilRelease()
    {
        Rig rig;
        QVERIFY(rig.open());
        QVERIFY(rig.feedLine("$GPTXT,before*00\r\n"));
        QToolButton *pause = rig.button("toolButtonPause");
        QTest::mouseClick(pause, Qt::LeftButton);
        QVERIFY(pause->isChecked());
        QVERIFY(rig.feedLine("$GPTXT,held 1*00\r\n"));
        rig.typeAndSend("$PEHX,GPSDATA,,,1");  // sent lines are held back as well
        QCOMPARE(rig.wire(), QByteArray("$PEHX,GPSDATA,,,1*60\n"));
        QVERIFY(rig.feedLine("$GPTXT,held 2*00\r\n"));
        QCOMPARE(rig.shown(), QString("$GPTXT,before*00\n"));
        // The pause and what it holds outlast the link.
        rig.tab.OnSerialClosed(&rig.link);
        rig.tab.OnSerialOpened(&rig.link);
        QTest::mouseClick(pause, Qt::LeftButton);
        QVERIFY(!pause->isChecked());
        // On release the held lines appear in the order they happened, with the sent one between
        // the two received.
        QCOMPARE(rig.shown(), QString("$GPTXT,before*00\n$GPTXT,held 1*00\n> $PEHX,GPSDATA,,,1*60\n"
                                      "$GPTXT,held 2*00\n"));
        QVERIFY(rig.feedLine("$GPTXT,after*00\r\n"));
        QVERIFY(rig.shown().endsWith("$GPTXT,held 2*00\n$GPTXT,after*00\n"));
    }

    void pauseBufferStopsGrowing()
    {
        Rig rig;
        QVERIFY(rig.open());
        QTest::mouseClick(rig.button("toolButtonPause"), Qt::LeftButton);
        // Lines of 4000 characters and CR LF, numbered, for some 600 000 characters.
        const int length = 4002;
        QString expected;
        // A line is taken while the amount already held is at most the limit, so the last one may
        // overshoot. With a limit of 10 000, say, 10000 / 4002 + 1 = 3: the third line is taken at
        // 8004 held, and the fourth is refused at 12006.
        const int taken = SerialTab::PauseBufferLimit / length + 1;  // while it holds at most the limit
        // 150 lines of 4002 come to 600 300 characters. If PauseBufferLimit is raised past that,
        // raise this count too, or the cap is never reached.
        for (int i = 0; i < 150; ++i) {
            QByteArray line = QByteArray::number(i).rightJustified(4, '0') + QByteArray(3996, 'x') + "\r\n";
            QVERIFY(rig.pty.write(line));
            if (i < taken)
                expected += QString::fromLatin1(line.chopped(2)) + '\n';
        }
        QVERIFY(rig.pty.waitUntilTaken());
        QVERIFY(rig.shown().isEmpty());
        QTest::mouseClick(rig.button("toolButtonPause"), Qt::LeftButton);
        // Compared by size first, so that a mismatch is reported as two numbers and not as two
        // very long texts.
        QCOMPARE(rig.shown().size(), expected.size());
        QCOMPARE(rig.shown(), expected);
    }

    void displayTrimmedAtItsLimit_data()
    {
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("received lines") << false << false;
        QTest::newRow("sent lines") << true << false;
        // Gathered in large batches, and the rest on show.
        QTest::newRow("received lines, tab hidden") << false << true;
    }

    void displayTrimmedAtItsLimit()
    {
        QFETCH(bool, sent);
        QFETCH(bool, hidden);
        Rig rig;
        QVERIFY(rig.open());
        if (hidden)
            rig.tab.hide();
        // The display as it must be: past the limit, its oldest characters go.
        QString expected;
        for (int i = 0; i < 1300; ++i) {
            const QByteArray body = QByteArray::number(i).rightJustified(5, '0') + QByteArray(990, '-');
            if (sent) {
                rig.link.OnSend(QString::fromLatin1(body) + '\n');
                rig.pty.readAvailable();
                expected += "> " + QString::fromLatin1(body) + '\n';
            } else {
                QVERIFY(rig.pty.write(body + "\r\n"));
                expected += QString::fromLatin1(body) + '\n';
            }
            if (expected.size() > SerialTab::DisplayLimit)
                expected.remove(0, SerialTab::TrimCharacters);
        }
        QVERIFY(rig.pty.waitUntilTaken());
        if (hidden) {
            QTRY_VERIFY(rig.display()->document()->characterCount() > SerialTab::DisplayLimit / 2);
            rig.tab.show();
        }
        QTRY_COMPARE(rig.shown().size(), expected.size());
        QCOMPARE(rig.shown(), expected);
    }

    void textWhileHiddenShownInOrderOnShow()
    {
        Rig rig;
        QVERIFY(rig.open());
        QVERIFY(rig.feedLine("$GPTXT,first*00\r\n"));
        QCOMPARE(rig.shown(), QString("$GPTXT,first*00\n"));
        rig.tab.hide();
        QSignalSpy edits(rig.display()->document(), &QTextDocument::contentsChange);
        QVERIFY(rig.feedLine("$GPTXT,second*00\r\n"));
        rig.typeAndSend("$PEHX,GPSDATA,,,1");
        QCOMPARE(rig.wire(), QByteArray("$PEHX,GPSDATA,,,1*60\n"));
        QSignalSpy taken(&rig.link, &SerialController::ReceivedForDisplay);
        QVERIFY(rig.pty.write("$GPTXT,third*00\r\n$GPTXT,fourth*00\r\n"));
        QTRY_COMPARE(taken.count(), 2);
        // Nobody looks: the display is left alone.
        QCOMPARE(edits.count(), 0);
        rig.tab.show();
        QCOMPARE(rig.display()->toPlainText(), QString("$GPTXT,first*00\n$GPTXT,second*00\n> $PEHX,GPSDATA,,,1*60\n"
                                                       "$GPTXT,third*00\n$GPTXT,fourth*00\n"));
        QCOMPARE(edits.count(), 1);
    }

    // What the window shows, painted a batch at a time, against the same
    // window painted afresh: a line left out of the painting, or painted
    // where it no longer is, shows up as a difference.
    void displayPaintedAsIfAfresh_data()
    {
        QTest::addColumn<int>("batches");
        QTest::addColumn<int>("linesPerBatch");
        QTest::addColumn<bool>("trimmed");
        QTest::newRow("filling the view") << 6 << 3 << false;
        QTest::newRow("scrolling, fewer lines than the view") << 12 << 7 << false;
        QTest::newRow("scrolling, more lines than the view") << 3 << 80 << false;
        QTest::newRow("across a trim") << 3 << 8000 << true;
    }

    void displayPaintedAsIfAfresh()
    {
        QFETCH(int, batches);
        QFETCH(int, linesPerBatch);
        QFETCH(bool, trimmed);
        Rig rig;
        QVERIFY(rig.open());
        QScreen *screen = rig.tab.screen();
        int line = 0;
        qint64 fed = 0;
        for (int batch = 0; batch < batches; ++batch) {
            for (int i = 0; i < linesPerBatch; ++i, ++line) {
                const QString text = QStringLiteral("%1 $GPTXT,01,01,02,%2\n")
                                         .arg(line, 5, 10, QLatin1Char('0'))
                                         .arg(QString(line % 60, QLatin1Char('a' + line % 26)));
                rig.tab.OnDataReceived(text);
                fed += text.size();
            }
            QVERIFY(!rig.shown().isEmpty());
            // The batch painted before the next comes.
            QCoreApplication::processEvents();
        }
        QCOMPARE(rig.shown().size() < fed, trimmed);
        QCoreApplication::processEvents();
        const QImage onScreen = screen->grabWindow(rig.tab.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage afresh = rig.tab.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(!onScreen.isNull());
        QCOMPARE(onScreen.size(), afresh.size());
        QVERIFY(onScreen == afresh);
    }

    void linesOfABatchAreOneEdit()
    {
        Rig rig;
        QVERIFY(rig.open());
        QPlainTextEdit *display = rig.display();
        QSignalSpy edits(display->document(), &QTextDocument::contentsChange);
        // Paints of the display, counted once the window has settled.
        QVERIFY(rig.feedLine("$GPTXT,settle*00\r\n"));
        QVERIFY(!rig.shown().isEmpty());
        QCoreApplication::processEvents();
        edits.clear();
        struct PaintCounter : QObject
        {
            int paints = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    ++paints;
                return false;
            }
        } counter;
        display->viewport()->installEventFilter(&counter);
        // Lines as the link hands them out, each read letting the event loop run.
        QString expected = rig.display()->toPlainText();
        const int lines = 40;
        for (int i = 0; i < lines; ++i) {
            const QString line = QStringLiteral("$GPTXT,%1*00\n").arg(i);
            rig.tab.OnDataReceived(line);
            expected += line;
            QCoreApplication::processEvents();
        }
        QCOMPARE(rig.shown(), expected);
        QTRY_VERIFY(counter.paints > 0);
        // One batch, unless the machine stalled for a whole batch interval
        // in the middle: far fewer edits and paints than lines either way.
        QVERIFY2(edits.count() <= 3, qPrintable(QString::number(edits.count())));
        QVERIFY2(counter.paints <= edits.count() + 1, qPrintable(QString::number(counter.paints)));
    }

    void logButton()
    {
        Rig rig;
        QVERIFY(rig.open());
        QSignalSpy save(&rig.tab, &SerialTab::Save);
        QToolButton *log = rig.button("toolButtonSaveToLog");
        QCOMPARE(log->text(), QString("Log To File"));
        QTest::mouseClick(log, Qt::LeftButton);  // checked: start a log
        QCOMPARE(save.count(), 1);
        // The argument is the state before the click: false asks for a log to be started, true for
        // it to be stopped.
        QCOMPARE(save.at(0).at(0).toBool(), false);
        rig.tab.setSaveToLogChecked(true);  // the main window opened it
        QVERIFY(log->isChecked());
        QCOMPARE(log->text(), QString("Stop Log"));
        QTest::mouseClick(log, Qt::LeftButton);  // unchecked: stop it
        // Two in total, one for each click, so setSaveToLogChecked(true) changed the button
        // without emitting Save itself.
        QCOMPARE(save.count(), 2);
        QCOMPARE(save.at(1).at(0).toBool(), true);
        rig.tab.setSaveToLogChecked(false);
        QCOMPARE(log->text(), QString("Log To File"));
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir settings;
    // Set before the application or any QSettings exists, so the tests neither read nor change the
    // user's own settings. The temporary directory is declared first and so outlives the
    // application.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.filePath("user"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, settings.filePath("system"));
    Quaymark2Application app(argc, argv);
    TestSerialTab test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serialtab.moc"
