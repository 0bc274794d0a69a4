/*
 * Drives VossikConfigTab from both sides: a unit's answers arrive as AisController signals, a
 * person's edits as key presses and clicks on child widgets found by name. ReadTab opens the tab,
 * plays the answers and then makes it ready, the order in which values fill the controls without
 * counting as an edit. After that a change moves editedState from 0 to 1, or to 2 when a needed
 * text is blank or a typed one is not valid. Tests compare what a control shows with what the
 * members and Fetch methods hold for writing, because the two may differ.
 */
#include <QtTest>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <functional>

#include "AisController.h"
#include "RecordingTranslator.h"
#include "VossikConfigTab.h"

using Answers = std::function<void(AisController &)>;
using Action = std::function<void(VossikConfigTab &)>;
using Text = std::function<QString(const VossikConfigTab &)>;
using Number = std::function<double(const VossikConfigTab &)>;
// Registers the function types with Qt's meta-type system, so that test rows can carry them and
// QFETCH can take them out again.
Q_DECLARE_METATYPE(Answers)
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Text)
Q_DECLARE_METATYPE(Number)

namespace {

// Finds a child widget at any depth. A wrong name or type ends the whole run through qFatal, so
// callers use the result without a null check.
template <typename T>
T *child(QWidget &parent, const char *name)
{
    T *found = parent.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// Answers of a Vossik unit whose texts are set, so that an edit is valid.
void withTexts(AisController &e)
{
    // A blank message 14 text, or a blank message 25 text while that message is on, would turn a
    // later edit into state 2, whatever was edited.
    emit e.Msg25Text(QStringLiteral("HOLDER"));
    emit e.Msg14Text(QStringLiteral("MOB"));
}

// The tab filled by the unit's answers as the configuration read fills it
// (not ready yet), then made ready.
struct ReadTab
{
    // The engine is declared before the tab, so it is destroyed after it and outlives the tab that
    // listens to it.
    AisController engine;
    VossikConfigTab tab;

    void read(const Answers &answers)
    {
        // Opening comes first because it clears the tab and connects it to the engine; answers
        // sent earlier would be lost. Readiness comes last, since an answer that arrives while
        // ready counts as a change.
        tab.OnAisOpened(&engine);
        answers(engine);
        tab.OnIsReadyChange(true);
    }
};

// Takes whole-number and decimal boxes alike through their common base class. Key_Up raises the
// value by one step the way a user would, so the tab's own change handling runs.
void stepUp(VossikConfigTab &tab, const char *box)
{
    QTest::keyClick(child<QAbstractSpinBox>(tab, box), Qt::Key_Up);
}

// Types key by key, so that the field's validator sees the input as it does from a user; setting
// the text from code would pass it by. With replace, everything is selected first and the first
// key overwrites it; otherwise the text is added at the end.
void typeInto(VossikConfigTab &tab, const char *field, const QString &text, bool replace)
{
    QLineEdit *edit = child<QLineEdit>(tab, field);
    if (replace)
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    else
        QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, text);
}

// Deleting one character is an edit that can leave a text still too long or still holding a wrong
// character. The rows that expect a "not valid" message are reached this way.
void backspaceAtEnd(VossikConfigTab &tab, const char *field)
{
    QLineEdit *edit = child<QLineEdit>(tab, field);
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Backspace);
}

// The controls that must be disabled while no unit is open. One left out of this list is not
// covered by the loops in startsClearedAndDisabled and readLayout.
const char *const kControls[] = {
    "checkBoxEnableSogThresh", "spinBoxMsg18Low", "spinBoxMsg18High", "doubleSpinBoxMsg18LowHighThresh",
    "spinBoxOtherMsgsInterval", "radioButtonMsg25Disabled", "radioButtonMsg25Broadcast",
    "radioButtonMsg25Addressed", "lineEditMsg14Text", "lineEditMsg25DestMMSI", "lineEditMsg25Text",
    "spinBoxMsg25DAC", "spinBoxMsg25FI"};

} // namespace

class TestVossikConfigTab : public QObject
{
    Q_OBJECT

private slots:
    void startsClearedAndDisabled()
    {
        VossikConfigTab tab;
        QCOMPARE(tab.objectName(), QStringLiteral("VossikConfigTab"));
        QCOMPARE(tab.size(), QSize(781, 480));
        QCOMPARE(tab.editedState, 0);
        for (const char *name : kControls)
            QVERIFY2(!child<QWidget>(tab, name)->isEnabled(), name);

        // The values of a cleared tab. They return on each opening, as answersReachTheTabWhileOpen
        // checks for some of them.
        QCOMPARE(child<QSpinBox>(tab, "spinBoxMsg18Low")->value(), 300);
        QCOMPARE(child<QSpinBox>(tab, "spinBoxMsg18High")->value(), 60);
        QCOMPARE(child<QSpinBox>(tab, "spinBoxOtherMsgsInterval")->value(), 60);
        QCOMPARE(child<QDoubleSpinBox>(tab, "doubleSpinBoxMsg18LowHighThresh")->value(), 2.0);
        QCOMPARE(child<QSpinBox>(tab, "spinBoxMsg25DAC")->value(), 0);
        QCOMPARE(child<QSpinBox>(tab, "spinBoxMsg25FI")->value(), 0);
        QVERIFY(child<QRadioButton>(tab, "radioButtonMsg25Disabled")->isChecked());
        // The threshold box shows 2.0, yet the fetched threshold is 0: a shown value does not
        // count until a threshold is switched on.
        QCOMPARE(tab.FetchMsg18RateSOG(), 0);
        QCOMPARE(tab.FetchDestMmsi(), QString());

        for (const char *name : {"labelMsg18LowSpeed", "labelMsg25FI", "labelSosText", "checkBoxEnableSogThresh",
                                 "radioButtonMsg25Disabled", "radioButtonMsg25Broadcast", "radioButtonMsg25Addressed"})
            QVERIFY2(child<QWidget>(tab, name)->font().pixelSize() == 11, name);
    }

    // The mode is 0 for disabled, 1 for broadcast and 2 for addressed. The unit reports no mode
    // itself: the tab derives it from the message 25 check, where only 1 means on, and from
    // whether there is a destination.
    void readLayout_data()
    {
        QTest::addColumn<Answers>("answers");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("destShown");
        QTest::addColumn<QString>("fetchedDest");
        QTest::addColumn<bool>("destEnabled");
        QTest::addColumn<bool>("msg25Enabled");
        QTest::addColumn<bool>("threshold");
        QTest::addColumn<double>("fetchedSog");
        QTest::addColumn<QString>("lowLabel");
        const QString plain = QStringLiteral("Message 18 interval:");
        const QString below = QStringLiteral("Message 18 interval below SOG threshold:");
        using E = AisController;
        // A number of seven digits is shown padded to nine, 002350000, and fetched without its
        // leading zeros, 2350000.
        QTest::newRow("addressed") << Answers([](E &e) {
            emit e.DestinationMMSI("2350000");
            emit e.Msg25Check(1);
            emit e.Msg18SOGThreshold(0.0);
        }) << 2 << "002350000" << "2350000" << true << true << false << 0.0 << plain;
        // A destination of 0 means none: the field stays blank and a check of 1 gives broadcast
        // instead of addressed.
        QTest::newRow("broadcast") << Answers([](E &e) {
            emit e.DestinationMMSI("0");
            emit e.Msg25Check(1);
            emit e.Msg18SOGThreshold(12.7);
        }) << 1 << "" << "" << false << true << true << 12.7 << below;
        QTest::newRow("nine zeros are no destination") << Answers([](E &e) {
            emit e.DestinationMMSI("000000000");
            emit e.Msg25Check(1);
        }) << 1 << "" << "" << false << true << false << 0.0 << plain;
        // The destination stays visible while message 25 is off, but nothing is fetched, as only
        // the addressed mode has one to write.
        QTest::newRow("disabled") << Answers([](E &e) {
            emit e.DestinationMMSI("235000000");
            emit e.Msg25Check(0);
            emit e.Msg18SOGThreshold(2.0);
        }) << 0 << "235000000" << "" << false << false << true << 2.0 << below;
        // The unit reports a destination here, yet a check of 2 still counts as off.
        QTest::newRow("check other than 1") << Answers([](E &e) {
            emit e.DestinationMMSI("2350000");
            emit e.Msg25Check(2);
        }) << 0 << "002350000" << "" << false << false << false << 0.0 << plain;
        // A threshold of 0 switches the feature off again and brings the plain label back,
        // although 5.0 came before it.
        QTest::newRow("threshold, then none") << Answers([](E &e) {
            emit e.Msg18SOGThreshold(5.0);
            emit e.Msg18SOGThreshold(0.0);
        }) << 0 << "" << "" << false << false << false << 0.0 << plain;
    }

    // Plays a row's answers and checks that radio buttons, fields, label and fetched values all
    // follow from the same derived mode and threshold.
    void readLayout()
    {
        QFETCH(Answers, answers);
        QFETCH(int, mode);
        QFETCH(QString, destShown);
        QFETCH(QString, fetchedDest);
        QFETCH(bool, destEnabled);
        QFETCH(bool, msg25Enabled);
        QFETCH(bool, threshold);
        QFETCH(double, fetchedSog);
        QFETCH(QString, lowLabel);

        ReadTab read;
        VossikConfigTab &tab = read.tab;
        // The spy is set up before the read, so it sees the signals sent while the answers fill
        // the tab. The state is announced during the read but must be 0 at its end.
        QSignalSpy edited(&tab, &VossikConfigTab::SetEditedState);
        read.read(answers);
        QCOMPARE(tab.editedState, 0);
        QVERIFY(!edited.isEmpty());

        QCOMPARE(tab.msg25Mode, mode);
        // The order of the names matters: the position in this array is the mode number that the
        // loop compares.
        const char *radios[] = {"radioButtonMsg25Disabled", "radioButtonMsg25Broadcast", "radioButtonMsg25Addressed"};
        for (int i = 0; i < 3; ++i)
            QVERIFY2(child<QRadioButton>(tab, radios[i])->isChecked() == (i == mode), radios[i]);
        QCOMPARE(child<QLineEdit>(tab, "lineEditMsg25DestMMSI")->text(), destShown);
        QCOMPARE(tab.FetchDestMmsi(), fetchedDest);
        QCOMPARE(child<QLineEdit>(tab, "lineEditMsg25DestMMSI")->isEnabled(), destEnabled);
        for (const char *name : {"lineEditMsg25Text", "spinBoxMsg25DAC", "spinBoxMsg25FI"})
            QVERIFY2(child<QWidget>(tab, name)->isEnabled() == msg25Enabled, name);
        QCOMPARE(child<QCheckBox>(tab, "checkBoxEnableSogThresh")->isChecked(), threshold);
        QCOMPARE(tab.FetchMsg18RateSOG(), fetchedSog);
        // The rate above the threshold and the threshold itself can be edited only while a
        // threshold is in use.
        QCOMPARE(child<QSpinBox>(tab, "spinBoxMsg18High")->isEnabled(), threshold);
        QCOMPARE(child<QDoubleSpinBox>(tab, "doubleSpinBoxMsg18LowHighThresh")->isEnabled(), threshold);
        QCOMPARE(child<QLabel>(tab, "labelMsg18LowSpeed")->text(), lowLabel);
        // These five are enabled in every mode once the unit is ready, so that message 25 or the
        // threshold can be switched on again.
        for (const char *name : {"checkBoxEnableSogThresh", "spinBoxMsg18Low", "spinBoxOtherMsgsInterval",
                                 "radioButtonMsg25Disabled", "lineEditMsg14Text"})
            QVERIFY2(child<QWidget>(tab, name)->isEnabled(), name);

        // Closing disables everything again and forgets the edit.
        tab.OnAisClosed(&read.engine);
        QCOMPARE(tab.editedState, 0);
        for (const char *name : kControls)
            QVERIFY2(!child<QWidget>(tab, name)->isEnabled(), name);
    }

    // Follows the connection to the engine through opening, closing and opening again, by sending
    // answers at each stage and looking at which of them arrive.
    void answersReachTheTabWhileOpen()
    {
        ReadTab read;
        VossikConfigTab &tab = read.tab;
        read.read([](AisController &e) {
            emit e.Msg18LowRate(180);
            emit e.Msg18SOGThreshold(2.5);
            emit e.Msg18HighRate(45);
            emit e.Msg24Rate(360);
            emit e.DestinationMMSI("235012345");
            emit e.Msg25Text("QUAY HOLDER");
            emit e.Msg25Check(1);
            emit e.Msg25DAC(235);
            emit e.Msg25FI(12);
            emit e.Msg14Text("MAN OVERBOARD");
        });
        // Each answer must land in its own member. The values all differ, so two swapped
        // connections would show.
        QCOMPARE(tab.msg18LowRate, 180);
        QCOMPARE(tab.msg18SogThreshold, 2.5);
        QCOMPARE(tab.msg18HighRate, 45);
        QCOMPARE(tab.msg24And25Rate, 360);
        QCOMPARE(tab.destinationMmsi, QStringLiteral("235012345"));
        QCOMPARE(tab.msg25Text, QStringLiteral("QUAY HOLDER"));
        QCOMPARE(tab.msg25Mode, 2);
        QCOMPARE(tab.msg25Dac, 235);
        QCOMPARE(tab.msg25Fi, 12);
        QCOMPARE(tab.msg14Text, QStringLiteral("MAN OVERBOARD"));
        QCOMPARE(child<QLineEdit>(tab, "lineEditMsg25Text")->text(), QStringLiteral("QUAY HOLDER"));
        QCOMPARE(child<QLineEdit>(tab, "lineEditMsg14Text")->text(), QStringLiteral("MAN OVERBOARD"));
        QCOMPARE(child<QSpinBox>(tab, "spinBoxMsg18Low")->value(), 180);
        QCOMPARE(child<QSpinBox>(tab, "spinBoxOtherMsgsInterval")->value(), 360);
        // The eleven-odd changes above came before readiness and so leave no mark.
        QCOMPARE(tab.editedState, 0);

        // A zero rate keeps the value before it.
        emit read.engine.Msg18LowRate(0);
        // These come while the tab is ready: the zeros are dropped as values, but the answers
        // still mark the tab as changed.
        emit read.engine.Msg18HighRate(0);
        emit read.engine.Msg24Rate(0);
        QCOMPARE(tab.msg18LowRate, 180);
        QCOMPARE(tab.msg18HighRate, 45);
        QCOMPARE(tab.msg24And25Rate, 360);
        QCOMPARE(child<QSpinBox>(tab, "spinBoxMsg18Low")->value(), 180);
        QCOMPARE(child<QSpinBox>(tab, "spinBoxMsg18High")->value(), 45);
        QCOMPARE(child<QSpinBox>(tab, "spinBoxOtherMsgsInterval")->value(), 360);
        // Later answers while ready count as a change.
        QCOMPARE(tab.editedState, 1);

        // Closing cuts the connection but leaves the members as they were: the three answers sent
        // next change nothing, and 180, 235 and the text remain.
        tab.OnAisClosed(&read.engine);
        emit read.engine.Msg18LowRate(600);
        emit read.engine.Msg25DAC(1);
        emit read.engine.Msg14Text("OTHER");
        QCOMPARE(tab.msg18LowRate, 180);
        QCOMPARE(tab.msg25Dac, 235);
        QCOMPARE(tab.msg14Text, QStringLiteral("MAN OVERBOARD"));

        // Opening again starts from the cleared values.
        tab.OnAisOpened(&read.engine);
        // The old values go at the next opening, so settings of an earlier session cannot mix with
        // those of the unit now read.
        QCOMPARE(tab.msg18LowRate, 300);
        QCOMPARE(tab.msg25Mode, 0);
        QCOMPARE(tab.destinationMmsi, QString());
        QCOMPARE(tab.msg14Text, QString());
        // The connection works again after the second opening, and before the tab is made ready.
        emit read.engine.Msg25FI(9);
        QCOMPARE(tab.msg25Fi, 9);
    }

    // A state of 1 means an edit that can be written, 2 one that cannot. The last column is the
    // message 25 text expected afterwards, since an edit may fill it.
    void editedState_data()
    {
        QTest::addColumn<Answers>("answers");
        QTest::addColumn<Action>("action");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("msg25Text");
        using E = AisController;
        using T = VossikConfigTab;
        // This edit is valid in itself, so the state in the first three rows depends on the texts
        // alone.
        const Action stepLow = [](T &t) { stepUp(t, "spinBoxMsg18Low"); };
        // While message 25 is off its text is not asked of the user: a blank one is filled in and
        // the edit stays valid. The next row has the same blank text with the message on and ends
        // in state 2.
        QTest::newRow("disabled with a blank text gets a filler") << Answers([](E &e) {
            emit e.Msg25Check(0);
            emit e.Msg14Text("MOB");
        }) << stepLow << 1 << "" << "NQPOAOBUUPM";
        QTest::newRow("broadcast needs a text") << Answers([](E &e) {
            emit e.Msg25Check(1);
            emit e.Msg14Text("MOB");
        }) << stepLow << 2 << "Message 25 text cannot be blank" << "";
        // The message 14 text is needed even when message 25 is off.
        QTest::newRow("the SOS text is needed") << Answers([](E &e) {
            emit e.Msg25Check(0);
            emit e.Msg25Text("HOLDER");
        }) << stepLow << 2 << "Message 14 text cannot be blank" << "HOLDER";
        // Calls the slot directly instead of sending the signal; while ready, the answer counts as
        // a change like any edit.
        QTest::newRow("an answer while ready") << Answers(withTexts)
            << Action([](T &t) { t.OnMsg25DAC(7); }) << 1 << "" << "HOLDER";
        // The space key toggles a check box that receives it, as a click would.
        QTest::newRow("the threshold box") << Answers(withTexts)
            << Action([](T &t) { QTest::keyClick(child<QCheckBox>(t, "checkBoxEnableSogThresh"), Qt::Key_Space); })
            << 1 << "" << "HOLDER";
        QTest::newRow("a radio button") << Answers(withTexts)
            << Action([](T &t) { QTest::mouseClick(child<QRadioButton>(t, "radioButtonMsg25Addressed"), Qt::LeftButton); })
            << 1 << "" << "HOLDER";
        QTest::newRow("a text") << Answers(withTexts)
            << Action([](T &t) { typeInto(t, "lineEditMsg14Text", "!", false); }) << 1 << "" << "HOLDER";
    }

    void editedState()
    {
        QFETCH(Answers, answers);
        QFETCH(Action, action);
        QFETCH(int, state);
        QFETCH(QString, status);
        QFETCH(QString, msg25Text);

        ReadTab read;
        VossikConfigTab &tab = read.tab;
        // Set up before the read, so it also shows that blank texts bring no status message while
        // the answers come in.
        QSignalSpy messages(&tab, &VossikConfigTab::SetStatusMessage);
        read.read(answers);
        QCOMPARE(tab.editedState, 0);
        QVERIFY(messages.isEmpty());

        // Set up after the read, so only signals caused by the action are counted.
        QSignalSpy edited(&tab, &VossikConfigTab::SetEditedState);
        action(tab);
        QVERIFY(!edited.isEmpty());
        QCOMPARE(tab.editedState, state);
        if (status.isEmpty()) {
            QVERIFY(messages.isEmpty());
        } else {
            // Only the last message is compared, as one action may send several.
            QCOMPARE(messages.last().at(0).toString(), status);
            QCOMPARE(messages.last().at(1).value<QColor>(), QColor(Qt::black));
        }
        // The member and the field must agree, so that a filled-in text is also shown to the user.
        QCOMPARE(tab.msg25Text, msg25Text);
        QCOMPARE(child<QLineEdit>(tab, "lineEditMsg25Text")->text(), msg25Text);

        // Becoming ready again (after the read-back) clears the mark.
        tab.OnIsReadyChange(true);
        QCOMPARE(tab.editedState, 0);
    }

    void radioButtonsSetTheMode()
    {
        ReadTab read;
        VossikConfigTab &tab = read.tab;
        // Both texts are set, so the clicks below end in state 1 and not in state 2.
        read.read(withTexts);
        QLineEdit *dest = child<QLineEdit>(tab, "lineEditMsg25DestMMSI");
        QTest::mouseClick(child<QRadioButton>(tab, "radioButtonMsg25Addressed"), Qt::LeftButton);
        QCOMPARE(tab.msg25Mode, 2);
        QVERIFY(dest->isEnabled());
        // Nine digits need no padding, so the typed number is fetched as it stands.
        typeInto(tab, "lineEditMsg25DestMMSI", "235012345", true);
        QCOMPARE(tab.FetchDestMmsi(), QStringLiteral("235012345"));
        QTest::mouseClick(child<QRadioButton>(tab, "radioButtonMsg25Broadcast"), Qt::LeftButton);
        QCOMPARE(tab.msg25Mode, 1);
        QVERIFY(!dest->isEnabled());
        QVERIFY(child<QLineEdit>(tab, "lineEditMsg25Text")->isEnabled());
        // A destination was typed just before, but broadcast has none, so an empty one is fetched.
        QCOMPARE(tab.FetchDestMmsi(), QString());
        QTest::mouseClick(child<QRadioButton>(tab, "radioButtonMsg25Disabled"), Qt::LeftButton);
        QCOMPARE(tab.msg25Mode, 0);
        // Broadcast left the message 25 fields enabled; switching the message off disables them.
        QVERIFY(!child<QLineEdit>(tab, "lineEditMsg25Text")->isEnabled());
        QVERIFY(!child<QSpinBox>(tab, "spinBoxMsg25DAC")->isEnabled());
        QCOMPARE(tab.editedState, 1);
    }

    // What is written is what a text field shows after its validator's
    // fix-up; a typed text the validator does not accept is invalid.
    void typedTexts_data()
    {
        // The column shown is the text in the field, written the value held for the unit, read
        // through the member function. They are separate because padding can make them differ.
        QTest::addColumn<Answers>("answers");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<Text>("member");
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("status");
        using E = AisController;
        using T = VossikConfigTab;
        const Text msg25 = [](const T &t) { return t.msg25Text; };
        const Text msg14 = [](const T &t) { return t.msg14Text; };
        const Text dest = [](const T &t) { return t.FetchDestMmsi(); };
        // Broadcast with both texts set, so that a row's state comes from the field it types into.
        const Answers broadcast = [](E &e) {
            withTexts(e);
            emit e.Msg25Check(1);
        };
        // The destination field is enabled only in the addressed mode, which needs a destination
        // as well as a check of 1.
        const Answers addressed = [](E &e) {
            withTexts(e);
            emit e.DestinationMMSI("235000000");
            emit e.Msg25Check(1);
        };
        // Both texts are longer than their fields accept from typing: 15 characters for message 25
        // and 18 for message 14.
        const Answers longTexts = [](E &e) {
            emit e.Msg25Text("QUAYMARK VOSSIK");
            emit e.Msg14Text("MAN OVERBOARD TEST");
            emit e.Msg25Check(1);
        };

        // The validator turns typed letters into capitals, both on screen and in the value to be
        // written.
        QTest::newRow("message 25 in lower case") << broadcast
            << Action([](T &t) { typeInto(t, "lineEditMsg25Text", "abc", true); })
            << "lineEditMsg25Text" << "ABC" << msg25 << "ABC" << 1 << "";
        QTest::newRow("message 14 in mixed case") << broadcast
            << Action([](T &t) { typeInto(t, "lineEditMsg14Text", "Mob 1", true); })
            << "lineEditMsg14Text" << "MOB 1" << msg14 << "MOB 1" << 1 << "";
        QTest::newRow("message 25 typed after the unit's text") << broadcast
            << Action([](T &t) { typeInto(t, "lineEditMsg25Text", "x", false); })
            << "lineEditMsg25Text" << "HOLDERX" << msg25 << "HOLDERX" << 1 << "";
        // Going from 15 to 14 characters is still too long. Since the user has touched the text,
        // it is now judged and gives state 2.
        QTest::newRow("message 25 too long, shortened but still too long") << longTexts
            << Action([](T &t) { backspaceAtEnd(t, "lineEditMsg25Text"); })
            << "lineEditMsg25Text" << "QUAYMARK VOSSI" << msg25 << "QUAYMARK VOSSI" << 2
            << "Message 25 text is not valid";
        // Replacing the whole text makes it valid. Message 14 is still too long here, but nobody
        // touched it, so the state is 1.
        QTest::newRow("message 25 too long, replaced") << longTexts
            << Action([](T &t) { typeInto(t, "lineEditMsg25Text", "hello", true); })
            << "lineEditMsg25Text" << "HELLO" << msg25 << "HELLO" << 1 << "";
        // Deleting the last brace leaves the first one in the text, so the edit stays invalid.
        QTest::newRow("message 14 with a character outside the set")
            << Answers([](E &e) {
                   emit e.Msg25Text("HOLDER");
                   emit e.Msg14Text("SOS{1}");
               })
            << Action([](T &t) { backspaceAtEnd(t, "lineEditMsg14Text"); })
            << "lineEditMsg14Text" << "SOS{1" << msg14 << "SOS{1" << 2 << "Message 14 text is not valid";
        // The added x stays in lower case: a text that is not accepted gets no fix-up and is kept
        // as it was typed.
        QTest::newRow("message 14 too long, lower case added")
            << Answers([](E &e) {
                   emit e.Msg25Text("HOLDER");
                   emit e.Msg14Text("MAN OVERBOARD!");
               })
            << Action([](T &t) { typeInto(t, "lineEditMsg14Text", "x", false); })
            << "lineEditMsg14Text" << "MAN OVERBOARD!x" << msg14 << "MAN OVERBOARD!x" << 2
            << "Message 14 text is not valid";
        // The field pads the number itself once editing ends; what is
        // written is the padded number without its zeros.
        QTest::newRow("a short destination") << addressed
            << Action([](T &t) {
                   // Return ends the editing and lets the field pad 2350 to 000002350;
                   // FetchDestMmsi then takes the zeros off again.
                   typeInto(t, "lineEditMsg25DestMMSI", "2350", true);
                   QTest::keyClick(child<QLineEdit>(t, "lineEditMsg25DestMMSI"), Qt::Key_Return);
               })
            << "lineEditMsg25DestMMSI" << "000002350" << dest << "2350" << 1 << "";
        // Before editing ends, the field still shows what was typed, while the member already
        // holds the padded number. A write in the middle of typing thus uses the same value as one
        // after Return.
        QTest::newRow("a short destination, still typing") << addressed
            << Action([](T &t) { typeInto(t, "lineEditMsg25DestMMSI", "2350", true); })
            << "lineEditMsg25DestMMSI" << "2350" << Text([](const T &t) { return t.destinationMmsi; })
            << "000002350" << 1 << "";
        // A typed 0 means no destination, as it does when the unit reports it: Return empties the
        // field, and the edit is still valid.
        QTest::newRow("a destination of zero is none") << addressed
            << Action([](T &t) {
                   typeInto(t, "lineEditMsg25DestMMSI", "0", true);
                   QTest::keyClick(child<QLineEdit>(t, "lineEditMsg25DestMMSI"), Qt::Key_Return);
               })
            << "lineEditMsg25DestMMSI" << "" << Text([](const T &t) { return t.destinationMmsi; }) << "" << 1
            << "";
        // Eleven digits become ten, still more than the nine of an MMSI, so the edit is not valid.
        QTest::newRow("the unit's destination too long, shortened but still too long")
            << Answers([](E &e) {
                   withTexts(e);
                   emit e.DestinationMMSI("23501234567");
                   emit e.Msg25Check(1);
               })
            << Action([](T &t) { backspaceAtEnd(t, "lineEditMsg25DestMMSI"); })
            << "lineEditMsg25DestMMSI" << "2350123456" << Text([](const T &t) { return t.destinationMmsi; })
            << "2350123456" << 2 << "Destination MMSI is not valid";
        // A text the user did not touch goes back as the unit reported it.
        QTest::newRow("the unit's long text, untouched") << longTexts
            << Action([](T &t) { stepUp(t, "spinBoxMsg18Low"); })
            << "lineEditMsg25Text" << "QUAYMARK VOSSIK" << msg25 << "QUAYMARK VOSSIK" << 1 << "";
    }

    void typedTexts()
    {
        QFETCH(Answers, answers);
        QFETCH(Action, action);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        QFETCH(Text, member);
        QFETCH(QString, written);
        QFETCH(int, state);
        QFETCH(QString, status);

        ReadTab read;
        VossikConfigTab &tab = read.tab;
        read.read(answers);
        // Set up after the read, so an empty spy means that the action itself brought no message.
        QSignalSpy messages(&tab, &VossikConfigTab::SetStatusMessage);
        action(tab);

        QCOMPARE(child<QLineEdit>(tab, qPrintable(field))->text(), shown);
        QCOMPARE(member(tab), written);
        QCOMPARE(tab.editedState, state);
        if (status.isEmpty())
            QVERIFY(messages.isEmpty());
        else
            QCOMPARE(messages.last().at(0).toString(), status);
    }

    // A value the unit reported beyond a control's range is shown clamped
    // but kept, so that a write leaves it as it was, until the user changes
    // that control.
    void clampedValuesKeptAsReported_data()
    {
        // The last two columns give a key that steps back into the range and the value expected
        // after it. A step the other way would leave the shown value at its limit.
        QTest::addColumn<Answers>("answers");
        QTest::addColumn<QString>("box");
        QTest::addColumn<double>("shown");
        QTest::addColumn<Number>("written");
        QTest::addColumn<double>("reported");
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("changed");
        using E = AisController;
        using T = VossikConfigTab;
        // The step starts from the shown value, not from the reported one: 10 is shown as 30, and
        // Key_Up gives 31.
        QTest::newRow("message 18 below the threshold") << Answers([](E &e) { emit e.Msg18LowRate(10); })
            << "spinBoxMsg18Low" << 30.0 << Number([](const T &t) { return t.msg18LowRate; }) << 10.0
            << int(Qt::Key_Up) << 31.0;
        QTest::newRow("message 18 above the threshold") << Answers([](E &e) { emit e.Msg18HighRate(5000); })
            << "spinBoxMsg18High" << 1200.0 << Number([](const T &t) { return t.msg18HighRate; }) << 5000.0
            << int(Qt::Key_Down) << 1199.0;
        QTest::newRow("messages 24 and 25") << Answers([](E &e) { emit e.Msg24Rate(20); })
            << "spinBoxOtherMsgsInterval" << 30.0 << Number([](const T &t) { return t.msg24And25Rate; }) << 20.0
            << int(Qt::Key_Up) << 31.0;
        QTest::newRow("designated area code") << Answers([](E &e) { emit e.Msg25DAC(1023); })
            << "spinBoxMsg25DAC" << 999.0 << Number([](const T &t) { return t.msg25Dac; }) << 1023.0
            << int(Qt::Key_Down) << 998.0;
        QTest::newRow("function identifier") << Answers([](E &e) { emit e.Msg25FI(70); })
            << "spinBoxMsg25FI" << 63.0 << Number([](const T &t) { return t.msg25Fi; }) << 70.0
            << int(Qt::Key_Down) << 62.0;
        // The same rule for the decimal box: 60 is shown as 50, fetched as 60 until it is touched,
        // and fetched as 49 after Key_Down.
        QTest::newRow("speed threshold") << Answers([](E &e) { emit e.Msg18SOGThreshold(60.0); })
            << "doubleSpinBoxMsg18LowHighThresh" << 50.0
            << Number([](const T &t) { return t.FetchMsg18RateSOG(); }) << 60.0 << int(Qt::Key_Down) << 49.0;
    }

    void clampedValuesKeptAsReported()
    {
        QFETCH(Answers, answers);
        QFETCH(QString, box);
        QFETCH(double, shown);
        QFETCH(Number, written);
        QFETCH(double, reported);
        QFETCH(int, key);
        QFETCH(double, changed);

        ReadTab read;
        VossikConfigTab &tab = read.tab;
        // The threshold and the check of 1 enable the boxes that would otherwise refuse keys. The
        // row's own answer comes last, so that its 60.0 replaces the 3.0 set here.
        read.read([&answers](AisController &e) {
            withTexts(e);
            emit e.Msg18SOGThreshold(3.0);
            emit e.Msg25Check(1);
            answers(e);
        });
        QAbstractSpinBox *control = child<QAbstractSpinBox>(tab, qPrintable(box));
        QCOMPARE(control->text().toDouble(), shown);
        // The control is limited to its range, but the value to write is not taken from it yet.
        QCOMPARE(written(tab), reported);

        // Another control changed: this one's value still goes back as it came.
        typeInto(tab, "lineEditMsg14Text", "1", false);
        QCOMPARE(tab.editedState, 1);
        // An edit elsewhere must not make the tab read all its controls again, or the clamped
        // value would replace the reported one.
        QCOMPARE(written(tab), reported);

        // Once the user changes this control, its value counts and the reported one is gone.
        QTest::keyClick(control, Qt::Key(key));
        QCOMPARE(control->text().toDouble(), changed);
        QCOMPARE(written(tab), changed);
        QCOMPARE(tab.editedState, 1);
    }

    // Leads the tab through states in which it asks for its labels and status messages, then
    // checks the translation context of each text looked up.
    void textsAreTranslatedInTheTabsContext()
    {
        RecordingTranslator translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        {
            // The inner block ends the tab's life while the translator is still installed, and the
            // translator is there before the tab is built, so texts from its constructor are seen
            // too.
            ReadTab read;
            // Neither text is sent, so that the messages about blank texts can come up.
            read.read([](AisController &e) {
                emit e.Msg18SOGThreshold(2.0);
                emit e.Msg25Check(1);
            });
            read.tab.OnMsg25DAC(3);
            // A signal is an ordinary function to call; emit adds nothing to it. The threshold of
            // 0 brings back the plain label after the one for 2.0.
            read.engine.Msg18SOGThreshold(0.0);
            typeInto(read.tab, "lineEditMsg14Text", "A", false);
            read.engine.Msg14Text(QString());
            typeInto(read.tab, "lineEditMsg25DestMMSI", "1", false);
            // The slot sets a text of 15 characters as the unit would; deleting one then makes it
            // an invalid text touched by the user.
            read.tab.OnMsg25Text(QStringLiteral("TOO LONG FOR IT"));
            backspaceAtEnd(read.tab, "lineEditMsg25Text");
        }
        QCoreApplication::removeTranslator(&translator);
        // The whole set is compared, so a text that is also looked up in a second context fails.
        const QSet<QString> context{QStringLiteral("VossikConfigTab")};
        for (const char *text : {"Message Transmission Intervals:", "Message 18 interval:",
                                 "Message 18 interval below SOG threshold:", "Broadcast",
                                 "Disable messsage 25 transmission", "Message 25 text cannot be blank",
                                 "Message 14 text cannot be blank", "Message 25 text is not valid"})
            QVERIFY2(translator.contextsOf(QString::fromLatin1(text)) == context, text);
    }
};

// Widgets need a QApplication, which QTEST_MAIN creates here. The moc file is included after it
// because the Q_OBJECT class is defined in this source file itself.
QTEST_MAIN(TestVossikConfigTab)
#include "tst_vossikconfigtab.moc"
