#include <QtTest>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <memory>

#include "AisController.h"
#include "ConfigurationTab.h"
#include "EngineRig.h"

namespace {

// Closes every modal dialog that comes up, as the user would, and records
// what it was: the class, then the message of a message box, or the accept
// button's text and the MMSI shown by the warning dialogs.
class ModalAnswerer : public QObject
{
public:
    // A modal dialog runs its own event loop inside the call that opened it, so the test's code is
    // blocked until the dialog closes. A timer still fires in that inner loop, which is why the
    // answering is done by polling rather than after the call.
    ModalAnswerer()
    {
        connect(&timer, &QTimer::timeout, this, [this] { poll(); });
        timer.start(10);
    }
    // The code each dialog is closed with. A test sets it before the action that opens the dialog,
    // since by the time that action returns the dialog has been answered.
    int result = QDialog::Accepted;
    // Grows in step with parents: entry i of both lists belongs to the same dialog, in the order
    // they were closed.
    QStringList seen;
    QList<QWidget *> parents;

private:
    // Handles at most one dialog per tick. The entry is recorded before the dialog is closed, so
    // the lists are complete as soon as the blocked call returns.
    void poll()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // A dialog can already be the active modal widget before it is on screen. It is left for a
        // later tick, so that only shown dialogs are recorded and closed.
        if (!dialog || !dialog->isVisible())
            return;
        QString what = QString::fromLatin1(dialog->metaObject()->className());
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            what += ": " + box->text();
        } else {
            // Both lookups are optional, so a dialog lacking one of the controls gives a shorter
            // entry. With both found, an entry reads like "MMSIWarningDialog: Programme:
            // 235000009"; with only the button, "FccWarnDialog: Programme".
            if (auto *ok = dialog->findChild<QPushButton *>("okButton"))
                what += ": " + ok->text();
            if (auto *shown = dialog->findChild<QLabel *>("labelMMSI"))
                what += ": " + shown->text();
        }
        seen << what;
        parents << dialog->parentWidget();
        // Ends the dialog's inner event loop with the chosen result, which lets the tab's code
        // carry on as after a click by the user.
        dialog->done(result);
    }
    QTimer timer;
};

// Written in the form ModalAnswerer records, class name first, so it can be compared directly with
// entries of seen.
const char kBaudNotice[] = "QMessageBox: The AIS device must be power cycled following a Baud change.";

// The controls whose showing depends on the unit.
const char *const kUnitDependent[] = {
    "frameTarvel", "frameOlvane", "frameVossik", "frameGnssConfig", "labelSbasControl", "labelGnssMode",
    "comboBoxGnssMode", "checkBoxSbasEnable", "checkBoxGBS", "comboNmea2", "labelNmea2", "label_Longrange",
    "frame_Longrange", "labelNmeaInput", "comboNmeaInput",
};

// The controls enabled while the tab is ready (the MMSI field and the NMEA
// rates that depend on the unit aside).
const char *const kInputs[] = {
    "lineVesselName", "lineCallSign", "toolButtonMMSIInfo", "comboVesselType", "spinBoxDimensionA",
    "spinBoxDimensionB", "spinBoxDimensionC", "spinBoxDimensionD", "comboNmea1", "checkBoxGLL", "checkBoxRMC",
    "checkBoxGGA", "checkBoxGBS", "checkBoxSbasEnable", "comboRS232", "comboNmea", "radioButtonSwitchSafety",
    "radioButtonSwitchSilentMomentary", "radioButtonSwitchSilent", "radioButtonSwitchNone", "radioButtonLEDState",
    "radioButtonLEDReceive", "comboBoxGnssMode", "radioButton_longrange", "doubleSpinBoxFrequencyA",
    "doubleSpinBoxFrequencyB", "checkBoxDeepSleep",
};

// Every valid flag is set, whatever the value. An empty name or call sign made here is therefore
// an answer that says "blank", not a missing answer; readFillsWithoutEditing builds its own data
// to test the latter.
tSsdData staticData(const QString &name, const QString &callSign, int a, int b, int c, int d)
{
    tSsdData data;
    data.name = name;
    data.nameValid = true;
    data.callSign = callSign;
    data.callSignValid = true;
    data.dimA = a;
    data.dimAValid = true;
    data.dimB = b;
    data.dimBValid = true;
    data.dimC = c;
    data.dimCValid = true;
    data.dimD = d;
    data.dimDValid = true;
    return data;
}

} // namespace

class TestConfigurationTab : public QObject
{
    Q_OBJECT

private:
    // Declared in order of dependence: the engine outlives the tab, and the spies, which watch the
    // tab, come last. cleanup releases them in the reverse order.
    std::unique_ptr<AisController> engine;
    std::unique_ptr<ConfigurationTab> tab;
    std::unique_ptr<ModalAnswerer> modal;
    std::unique_ptr<QSignalSpy> editedSpy;
    std::unique_ptr<QSignalSpy> statusSpy;
    std::unique_ptr<QSignalSpy> startGetSpy;
    std::unique_ptr<QSignalSpy> startSetSpy;

    // Finds a control by object name and by class, so a control of another class counts as missing
    // too. A missing control aborts the whole run through qFatal, because QVERIFY returns without
    // a value and cannot be used in a function that returns one.
    template <typename T = QWidget>
    T *child(const char *name)
    {
        T *found = tab->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    // Asks isVisibleTo the tab, which also takes hidden parents in between into account: a control
    // inside a hidden family frame counts as hidden. The result keeps the order of the names
    // passed in, so expected lists must be written in that same order.
    QStringList shownOf(const char *const *names, int count)
    {
        QStringList shown;
        for (int i = 0; i < count; ++i) {
            if (child(names[i])->isVisibleTo(tab.get()))
                shown << QString::fromLatin1(names[i]);
        }
        return shown;
    }
    // checkBoxSbasEnable is in the list but in none of the expected results, so every comparison
    // made with this helper also requires that box to stay hidden.
    QStringList shownUnitDependent() { return shownOf(kUnitDependent, int(std::size(kUnitDependent))); }

    // Returns the texts sent after the spy held mark messages. Take the mark from
    // statusSpy->count() just before the step of interest; a mark of 0 gives everything since
    // init.
    QStringList statusSince(int mark)
    {
        QStringList messages;
        for (int i = mark; i < statusSpy->count(); ++i) {
            const QList<QVariant> &message = statusSpy->at(i);
            // A message in another colour gets a prefix, so it cannot equal the plain text a test
            // expects. The colour is thus checked by every comparison without a separate column.
            if (message.at(1).value<QColor>() != QColor(Qt::black))
                messages << "(not black) " + message.at(0).toString();
            else
                messages << message.at(0).toString();
        }
        return messages;
    }

    // The link opens and the detection reports the unit.
    void connectUnit(int kind, int features = 0, const QString &lock = QString())
    {
        // Opening comes first, because it is the start of a new unit for the tab; the device type
        // then settles the layout and, unless the unit is locked, asks for a read.
        tab->OnAisOpened(engine.get());
        tab->OnAISDeviceType(kind, features, lock);
    }

    // The answers of the common read steps, all of which pass the checks.
    void answerValidStaticData()
    {
        // These values pass the three checks on name, MMSI and vessel type, so a test that goes on
        // to ready starts at edited state 0 instead of 2. The MMSI counts as programmed, which
        // leaves its field read-only.
        tab->OnStaticData(staticData("SEA WITCH", "MXYZ7", 12, 4, 2, 3));
        tab->OnMMSI("235000001");
        tab->OnVesselType(37);
    }

    // A read of a unit whose answers all pass the checks, then ready.
    void readValidUnit(int kind, int features = 0)
    {
        connectUnit(kind, features);
        answerValidStaticData();
        // Ready must follow the answers. It enables the controls, runs the checks on what has
        // arrived and sets the edited state back, so later changes count as the user's.
        tab->OnIsReadyChange(true);
    }

    // A click on the button's indicator, which is within its click area
    // however wide the layout makes the button.
    void clickButton(const char *name)
    {
        QWidget *button = child(name);
        // The default click position is the middle of the widget, which in a button stretched by
        // the layout can lie beyond its text, where a check box or radio button ignores the click.
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
    }

    void type(const char *field, const QString &text)
    {
        // Keys go in at the cursor, which stands at the end after the tab has filled the field, so
        // the text is appended: "X" typed into "NORTHERN LIGHTS" gives "NORTHERN LIGHTSX". Tests
        // that want a new text clear the field first.
        auto *line = child<QLineEdit>(field);
        line->setFocus();
        QTest::keyClicks(line, text);
    }

private slots:
    void init()
    {
        engine = std::make_unique<AisController>();
        tab = std::make_unique<ConfigurationTab>();
        modal = std::make_unique<ModalAnswerer>();
        // The spies are attached before the tab is shown or fed, so their counts cover the whole
        // test and a mark of 0 means its beginning.
        editedSpy = std::make_unique<QSignalSpy>(tab.get(), &ConfigurationTab::SetEditedState);
        statusSpy = std::make_unique<QSignalSpy>(tab.get(), &ConfigurationTab::SetStatusMessage);
        startGetSpy = std::make_unique<QSignalSpy>(tab.get(), &ConfigurationTab::StartGet);
        startSetSpy = std::make_unique<QSignalSpy>(tab.get(), &ConfigurationTab::StartSet);
        tab->show();
        // Keyboard focus and mouse clicks need a window that is really on screen, so no test
        // starts before it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
    }
    void cleanup()
    {
        // The spies go before the tab they watch, and the tab before the engine it may still be
        // connected to, as tests may end with the link open.
        startSetSpy.reset();
        startGetSpy.reset();
        statusSpy.reset();
        editedSpy.reset();
        modal.reset();
        tab.reset();
        engine.reset();
    }

    // The state before any unit is connected: everything disabled, and the Tarvel layout showing
    // as the default.
    void form()
    {
        QCOMPARE(tab->objectName(), QString("ConfigurationTab"));
        QCOMPARE(tab->windowTitle(), QString("Configuration"));
        QCOMPARE(tab->minimumSize(), QSize(775, 475));
        QCOMPARE(tab->font().pixelSize(), 11);
        for (const char *name : kInputs)
            QVERIFY2(!child(name)->isEnabled(), name);
        QVERIFY(!child("lineMMSI")->isEnabled());
        QVERIFY(!child("comboNmea2")->isEnabled());
        QCOMPARE(shownUnitDependent(), (QStringList{"frameTarvel", "checkBoxGBS", "comboNmea2", "labelNmea2"}));

        auto *types = child<QComboBox>("comboVesselType");
        QCOMPARE(types->count(), 24);
        // The first entry carries -1, which is not a type a unit reports here; the tests report 0
        // for "not specified".
        QCOMPARE(types->itemData(0).toInt(), -1);
        QCOMPARE(types->itemText(0), QString("<Not specified>"));
        QCOMPARE(types->itemData(23).toInt(), 80);
        QCOMPARE(types->itemText(23), QString("80 = Tanker"));
        for (const char *name : {"comboNmea1", "comboNmea2", "comboRS232", "comboNmea", "comboNmeaInput"}) {
            auto *bauds = child<QComboBox>(name);
            QCOMPARE(bauds->count(), 5);
            // Each entry's text must be its own data as a number, so a rate can be looked up by
            // data and shown by text without the two drifting apart.
            for (int i = 0; i < bauds->count(); ++i)
                QCOMPARE(bauds->itemText(i), QString::number(bauds->itemData(i).toInt()));
            QCOMPARE(bauds->itemText(4), QString("115200"));
        }
        auto *frequency = child<QDoubleSpinBox>("doubleSpinBoxFrequencyA");
        QCOMPARE(frequency->decimals(), 3);
        // From 156.025 to 162.025 in steps of 0.025 makes 240 steps, and three decimals are what
        // it takes to show each of them exactly. Qt Test compares doubles with a small relative
        // tolerance, so these values need no rounding.
        QCOMPARE(frequency->minimum(), 156.025);
        QCOMPARE(frequency->maximum(), 162.025);
        QCOMPARE(frequency->singleStep(), 0.025);
        QCOMPARE(child<QSpinBox>("spinBoxDimensionB")->maximum(), 511);
        QCOMPARE(child<QSpinBox>("spinBoxDimensionD")->maximum(), 63);
        QCOMPARE(child<QToolButton>("toolButtonMMSIInfo")->size(), QSize(20, 20));
    }

    // What the unit's answers show: the family frame and the controls that
    // depend on the unit's kind, features, variant and GNSS receiver.
    void layoutFollowsAnswers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("features");
        QTest::addColumn<QString>("variant");
        // The column is an int rather than the enum so that -1 can stand for a unit that sends no
        // GNSS answer; the test then skips the call.
        QTest::addColumn<int>("gnssType");  // -1: not reported
        QTest::addColumn<QStringList>("shown");

        const QStringList gnss{"frameGnssConfig", "labelSbasControl", "labelGnssMode", "comboBoxGnssMode"};
        const QStringList nmea2{"comboNmea2", "labelNmea2"};
        const QStringList tarvel{"frameTarvel"};
        QTest::newRow("Tarvel") << 1 << 0 << "" << 0 << tarvel + QStringList{"checkBoxGBS"} + nmea2;
        QTest::newRow("Tarvel, GNSS type 2") << 1 << 0 << "" << 2 << tarvel + QStringList{"checkBoxGBS"} + nmea2;
        // GNSS type 4 on kind 1 brings in the GNSS controls and takes away both the GBS box and
        // the second NMEA rate. On kind 2 the same type takes nothing away, as the row further
        // down shows, so kind and type have to be considered together.
        QTest::newRow("Tarvel, GNSS type 4") << 1 << 0 << "" << 4 << tarvel + gnss;
        // Feature bit 0x01 removes the second NMEA rate and leaves the GBS box alone.
        QTest::newRow("Tarvel, network module") << 1 << 0x01 << "" << 0 << tarvel + QStringList{"checkBoxGBS"};
        QTest::newRow("Tarvel, network module, GNSS type 4") << 1 << 0x01 << "" << 4 << tarvel + gnss;
        QTest::newRow("Tarvel, variant 6") << 1 << 0 << "6" << 0 << tarvel + QStringList{"checkBoxGBS"} + nmea2;
        // Kind 2 shows its GNSS controls only after the GNSS answer. Until then it looks like a
        // plain Tarvel.
        QTest::newRow("Tarvel II CS, before its GNSS answer")
            << 2 << 0 << "" << -1 << tarvel + QStringList{"checkBoxGBS"} + nmea2;
        QTest::newRow("Tarvel II CS") << 2 << 0 << "" << 1 << tarvel + gnss + QStringList{"checkBoxGBS"} + nmea2;
        QTest::newRow("Tarvel II CS, GNSS type 4")
            << 2 << 0 << "" << 4 << tarvel + gnss + QStringList{"checkBoxGBS"} + nmea2;
        QTest::newRow("Tarvel II CS, network module")
            << 2 << 0x01 << "" << 1 << tarvel + gnss + QStringList{"checkBoxGBS"};
        QTest::newRow("Tarvel II SO")
            << 3 << 0 << "" << 1
            << tarvel + gnss + QStringList{"checkBoxGBS"} + nmea2 + QStringList{"label_Longrange", "frame_Longrange"};
        QTest::newRow("Olvane, variant 6") << 5 << 0 << "6" << -1
                                           << QStringList{"frameOlvane", "labelNmeaInput", "comboNmeaInput"};
        // "61" begins with "6" but must not bring up the NMEA input, so the variant has to be
        // matched whole and not by its beginning.
        QTest::newRow("Olvane, variant 61") << 5 << 0 << "61" << -1 << QStringList{"frameOlvane"};
        // Variant 6 matters for the Olvane alone: here, and in the Tarvel row above with the same
        // variant, it changes nothing.
        QTest::newRow("Vossik") << 4 << 0 << "6" << -1 << QStringList{"frameVossik"};
        // An unknown kind falls back to the Tarvel frame. The feature bits still apply, so 0x01
        // hides the second NMEA rate here as well.
        QTest::newRow("unrecognised") << 0 << 0x01 << "" << -1 << tarvel + QStringList{"checkBoxGBS"};
    }
    void layoutFollowsAnswers()
    {
        QFETCH(int, kind);
        QFETCH(int, features);
        QFETCH(QString, variant);
        QFETCH(int, gnssType);
        QFETCH(QStringList, shown);

        connectUnit(kind, features);
        tab->OnVariant(variant);
        tab->OnVersion("2.1.0");
        if (gnssType >= 0)
            tab->OnGnssType(AisController::GNSSType(gnssType));
        tab->OnIsReadyChange(true);

        QCOMPARE(shownUnitDependent(), shown);
        if (shown.contains("frameGnssConfig"))
            QCOMPARE(child<QLabel>("labelSbasControl")->text(), QString("GNSS configuration:"));
        // The NMEA input rate is not among kInputs, because it is enabled only where it is shown,
        // even when the tab is ready.
        QCOMPARE(child("comboNmeaInput")->isEnabled(), shown.contains("comboNmeaInput"));
        // Filling the controls from answers must not open a dialog, in particular not the notice
        // about changed rates.
        QVERIFY(modal->seen.isEmpty());
    }

    void gnssModesFollowFeatureBits_data()
    {
        QTest::addColumn<int>("features");
        QTest::addColumn<QStringList>("texts");
        // Bit 0x20 selects the list: 0x21 & 0x20 is not zero, so the two entries with Galileo are
        // offered; 0x01 & 0x20 is zero, which gives the three GLONASS and GPS entries.
        QTest::newRow("BeiDou allowed") << 0x21 << QStringList{"GPS, GLONASS & Galileo", "GPS, Galileo & BeiDou"};
        QTest::newRow("no BeiDou") << 0x01 << QStringList{"GLONASS only", "GLONASS and GPS", "GPS only"};
    }
    void gnssModesFollowFeatureBits()
    {
        QFETCH(int, features);
        QFETCH(QStringList, texts);
        connectUnit(2, features);
        // Without valid answers the checks would fail at ready and the edited state would be 2,
        // hiding whether the mode itself counted as an edit.
        answerValidStaticData();
        tab->OnGnssType(AisController::GNSSType(1));
        auto *modes = child<QComboBox>("comboBoxGnssMode");
        QStringList found;
        for (int i = 0; i < modes->count(); ++i)
            found << modes->itemText(i);
        QCOMPARE(found, texts);

        // The reported mode is selected and announced when the read ends;
        // the user's choice is what is written.
        const int reported = modes->itemData(1).toInt();
        tab->OnGnssMode(reported);
        // Created after the mode was reported, so it counts only what is announced from the moment
        // the tab becomes ready: exactly one signal.
        QSignalSpy announced(tab.get(), &ConfigurationTab::GnssModeUpdate);
        tab->OnIsReadyChange(true);
        QCOMPARE(modes->currentIndex(), 1);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.at(0).at(0).toInt(), reported);
        QCOMPARE(tab->editedState, 0);
        // One step up moves from the second entry to the first. This time the change is the
        // user's, so the kept mode follows it and the edited state becomes 1.
        QTest::keyClick(modes, Qt::Key_Up);
        QCOMPARE(tab->gnssMode, modes->itemData(0).toInt());
        QCOMPARE(tab->editedState, 1);
    }

    void gnssModeOfUnitsWithoutGnssConfiguration()
    {
        // Tarvel of kind 1 without GNSS type 4: the hidden list stands at
        // "GPS only", but the mode kept for the write is the reported one.
        connectUnit(1, 0);
        answerValidStaticData();
        tab->OnGnssType(AisController::GNSSType(0));
        tab->OnGnssMode(3);
        QSignalSpy announced(tab.get(), &ConfigurationTab::GnssModeUpdate);
        tab->OnIsReadyChange(true);
        QCOMPARE(tab->gnssMode, 3);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.at(0).at(0).toInt(), 3);
        QCOMPARE(child<QComboBox>("comboBoxGnssMode")->currentText(), QString("GPS only"));
        QCOMPARE(tab->editedState, 0);
    }

    void readStartsUnlessLocked_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::addColumn<int>("reads");
        // A read starts only for an empty lock text or exactly "UNLOCKED". Any other text tried
        // here, including the lower-case one, counts as locked, so an unexpected answer does not
        // start a read.
        QTest::newRow("no lock") << "" << 1;
        QTest::newRow("UNLOCKED") << "UNLOCKED" << 1;
        QTest::newRow("LOCKED") << "LOCKED" << 0;
        QTest::newRow("UNMOUNTED") << "UNMOUNTED" << 0;
        QTest::newRow("unlocked, other case") << "unlocked" << 0;
    }
    void readStartsUnlessLocked()
    {
        QFETCH(QString, lock);
        QFETCH(int, reads);
        tab->OnAisOpened(engine.get());
        // Comparing the whole list also proves that opening sends just this one message, and in
        // black.
        QCOMPARE(statusSince(0), QStringList{"Determining the AIS Device Type..."});
        tab->OnAISDeviceType(1, 0x02, lock);
        QCOMPARE(startGetSpy->count(), reads);
    }

    void enabledOnlyWhileReady()
    {
        connectUnit(1, 0);
        // All zeros means no MMSI is programmed. With a programmed one the MMSI field would stay
        // disabled even when ready, and the check on it below would fail.
        tab->OnMMSI("000000000");
        for (const char *name : kInputs)
            QVERIFY2(!child(name)->isEnabled(), name);

        tab->OnIsReadyChange(true);
        // All of these are enabled although only the Tarvel frame is showing: enabling follows
        // readiness, while the layout decides what can be seen.
        for (const char *name : kInputs)
            QVERIFY2(child(name)->isEnabled(), name);
        QVERIFY(child("lineMMSI")->isEnabled());
        QVERIFY(child("comboNmea2")->isEnabled());

        // A new read disables everything until it ends.
        tab->OnIsReadyChange(false);
        for (const char *name : kInputs)
            QVERIFY2(!child(name)->isEnabled(), name);
        QVERIFY(!child("lineMMSI")->isEnabled());

        // Made ready again first, so that closing the link has enabled controls to disable.
        tab->OnIsReadyChange(true);
        tab->OnAisClosed(engine.get());
        for (const char *name : kInputs)
            QVERIFY2(!child(name)->isEnabled(), name);
        QVERIFY(!child("lineMMSI")->isEnabled());
    }

    void nmea2FixedAt4800()
    {
        connectUnit(1, 0);
        tab->OnNmea1Baud(4800);
        tab->OnNmea2Baud(38400);
        // This answer outranks the rate reported just before: 38400 is dropped, the list shows
        // 4800 and stays disabled even when ready. The kept value changes as well, so a write
        // sends what is shown, and no power-cycle notice appears because the user changed nothing.
        tab->OnNm1RX4800(1);
        tab->OnIsReadyChange(true);
        auto *nmea2 = child<QComboBox>("comboNmea2");
        QCOMPARE(nmea2->currentText(), QString("4800"));
        QVERIFY(!nmea2->isEnabled());
        QCOMPARE(tab->nmea2Baud, 4800);
        QVERIFY(modal->seen.isEmpty());
    }

    void readFillsWithoutEditing()
    {
        readValidUnit(3, 0x21);
        QCOMPARE(child<QLineEdit>("lineVesselName")->text(), QString("SEA WITCH"));
        QCOMPARE(child<QLineEdit>("lineCallSign")->text(), QString("MXYZ7"));
        QCOMPARE(child<QLineEdit>("lineMMSI")->text(), QString("235000001"));
        QCOMPARE(child<QComboBox>("comboVesselType")->currentText(), QString("37 = Vessel - Pleasure craft"));
        QCOMPARE(child<QSpinBox>("spinBoxDimensionA")->value(), 12);
        QCOMPARE(child<QSpinBox>("spinBoxDimensionD")->value(), 3);
        QCOMPARE(tab->editedState, 0);
        // The state is still 0, yet it must have been announced at least once, so that listeners
        // learn the result of the read.
        QVERIFY(!editedSpy->isEmpty());

        // A second answer that carries only the name keeps the call sign
        // and the distances.
        tab->OnIsReadyChange(false);
        // Only the name and its flag are set. The other flags keep the values tSsdData gives them,
        // which have to mean "not valid" for the call sign and distances to survive.
        tSsdData nameOnly;
        nameOnly.name = "NORTHERN LIGHTS";
        nameOnly.nameValid = true;
        tab->OnStaticData(nameOnly);
        tab->OnIsReadyChange(true);
        QCOMPARE(tab->vesselName, QString("NORTHERN LIGHTS"));
        QCOMPARE(tab->callSign, QString("MXYZ7"));
        QCOMPARE(tab->dimensionA, 12);
        QCOMPARE(tab->editedState, 0);

        type("lineVesselName", "X");
        QCOMPARE(tab->vesselName, QString("NORTHERN LIGHTSX"));
        QCOMPARE(tab->editedState, 1);
        const int reports = editedSpy->count();
        // Becoming ready again without a not-ready in between still starts afresh: the edit made
        // above no longer counts, and the state is announced once more.
        tab->OnIsReadyChange(true);
        QCOMPARE(tab->editedState, 0);
        QVERIFY(editedSpy->count() > reports);
    }

    void checks_data()
    {
        QTest::addColumn<int>("vesselType");
        QTest::addColumn<QString>("mmsi");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("messages");
        // The edited state: 0 is nothing changed, 1 is changed with all checks passing, and 2 is a
        // failed check, whether or not the user changed anything.
        QTest::addColumn<int>("state");
        const QString typeMessage = "Vessel Type must be specified";
        const QString mmsiMessage = "MMSI must be within valid range";
        const QString nameMessage = "Ship's Name can not be blank";
        QTest::newRow("all good") << 37 << "235000001" << "SEA WITCH" << QStringList{} << 0;
        QTest::newRow("vessel type 0") << 0 << "235000001" << "SEA WITCH" << QStringList{typeMessage} << 2;
        // A type the list does not offer passes the check, in contrast to 0. The unit's own
        // setting therefore does not block writing the others.
        QTest::newRow("vessel type not in the list") << 69 << "235000001" << "SEA WITCH" << QStringList{} << 0;
        QTest::newRow("no MMSI") << 37 << "000000000" << "SEA WITCH" << QStringList{mmsiMessage} << 2;
        QTest::newRow("no name") << 37 << "235000001" << "" << QStringList{nameMessage} << 2;
        // Fixes the order of the messages: vessel type, MMSI, name. It also shows that "0" counts
        // as no MMSI just like nine zeros.
        QTest::newRow("all three, name last") << 0 << "0" << "" << QStringList{typeMessage, mmsiMessage, nameMessage}
                                              << 2;
        // A programmed MMSI is not the user's to change: outside the
        // accepted ranges it still lets the other settings be written.
        QTest::newRow("programmed MMSI out of range") << 37 << "123456789" << "SEA WITCH" << QStringList{} << 0;
        QTest::newRow("programmed MMSI of a Class A") << 37 << "002320001" << "SEA WITCH" << QStringList{} << 0;
    }
    void checks()
    {
        QFETCH(int, vesselType);
        QFETCH(QString, mmsi);
        QFETCH(QString, name);
        QFETCH(QStringList, messages);
        QFETCH(int, state);
        connectUnit(4);
        tab->OnStaticData(staticData(name, "MXYZ7", 1, 2, 3, 4));
        tab->OnMMSI(mmsi);
        tab->OnVesselType(vesselType);
        // Taken after the answers and before ready, so only messages from the checks that ready
        // runs are counted.
        const int mark = statusSpy->count();
        tab->OnIsReadyChange(true);
        QCOMPARE(statusSince(mark), messages);
        QCOMPARE(tab->editedState, state);

        // The checks run again with every edit while they fail.
        type("lineCallSign", "A");
        // One typed character means one more run of the checks, so the same messages come exactly
        // once more. Where all is well, both lists are empty.
        QCOMPARE(statusSince(mark), messages + messages);
        // An edit turns 0 into 1 but does not hide a failed check: 2 stays 2 until the cause is
        // gone.
        QCOMPARE(tab->editedState, state == 2 ? 2 : 1);
    }

    void pickingAVesselTypeClearsTheCheck()
    {
        connectUnit(1);
        tab->OnStaticData(staticData("SEA WITCH", "MXYZ7", 1, 2, 3, 4));
        tab->OnMMSI("235000001");
        tab->OnVesselType(0);
        tab->OnIsReadyChange(true);
        QCOMPARE(tab->editedState, 2);
        auto *types = child<QComboBox>("comboVesselType");
        // One step down picks type 30, the check passes and the state goes from 2 to 1, not to 0,
        // because the change still has to be written.
        QTest::keyClick(types, Qt::Key_Down);
        QCOMPARE(tab->vesselType, 30);
        QCOMPARE(tab->editedState, 1);
    }

    void programmedMmsiIsReadOnly()
    {
        readValidUnit(1);
        auto *line = child<QLineEdit>("lineMMSI");
        QVERIFY(line->isReadOnly());
        QVERIFY(!line->isEnabled());
        // The keys are sent straight to the field, so this also covers input arriving without the
        // user having focused it. Neither the kept MMSI nor the flag that calls for the MMSI
        // warning may change.
        QTest::keyClicks(line, "9");
        QCOMPARE(tab->mmsi, QString("235000001"));
        QVERIFY(!tab->mmsiEdited);
    }

    void mmsiInfo_data()
    {
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QString>("detail");
        QTest::newRow("programmed") << "235000001"
                                    << "The MMSI of this unit is programmed. For security reasons this number cannot "
                                       "be changed. Please contact your dealer if this number is incorrect.";
        QTest::newRow("not programmed") << "000000000"
                                        << "The MMSI can be programmed only once. Please contact your dealer if you "
                                           "are unsure of your MMSI number.";
    }
    void mmsiInfo()
    {
        QFETCH(QString, reported);
        QFETCH(QString, detail);
        connectUnit(1);
        tab->OnMMSI(reported);
        tab->OnIsReadyChange(true);
        QTest::mouseClick(child("toolButtonMMSIInfo"), Qt::LeftButton);
        // No waiting is needed: the click returns only after the box has been closed, so the
        // record is already there. Only the last paragraph of the text depends on whether an MMSI
        // is programmed.
        QCOMPARE(modal->seen,
                 QStringList{"QMessageBox: MMSI - A unique nine digit number that identifies a particular ship or "
                             "shore station.\n\n"
                             + detail});
        QCOMPARE(modal->parents, QList<QWidget *>{tab.get()});
    }

    // The MMSI a user may enter: the Class B range, for Tarvel units also
    // the daughter-vessel range and the unit's own range once both of its
    // ends have been read.
    void mmsiRanges_data()
    {
        QTest::addColumn<int>("kind");
        // Signed 64-bit, so that -1 can mean "not reported" without taking a value from the
        // unsigned range the slots accept.
        QTest::addColumn<qint64>("rangeMin");  // -1: not reported
        QTest::addColumn<qint64>("rangeMax");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("state");
        QTest::newRow("Class B") << 4 << qint64(-1) << qint64(-1) << "235000002" << 1;
        QTest::newRow("short") << 4 << qint64(-1) << qint64(-1) << "23500000" << 2;
        QTest::newRow("below Class B") << 1 << qint64(-1) << qint64(-1) << "199999999" << 2;
        QTest::newRow("daughter vessel, Tarvel") << 1 << qint64(-1) << qint64(-1) << "983000000" << 1;
        // The number accepted for a Tarvel one row up is refused here, so the daughter-vessel
        // range depends on the kind.
        QTest::newRow("daughter vessel, Vossik") << 4 << qint64(-1) << qint64(-1) << "983000000" << 2;
        QTest::newRow("the unit's own range") << 2 << qint64(970000000) << qint64(970999999) << "970000123" << 1;
        // With only the lower end known, 970000123 is refused although it lies above it. A single
        // end must not act as an open range.
        QTest::newRow("one end of the unit's range") << 2 << qint64(970000000) << qint64(-1) << "970000123" << 2;
        // 971000000 is one above the reported maximum of 970999999, so this checks the upper edge.
        QTest::newRow("outside the unit's range") << 2 << qint64(970000000) << qint64(970999999) << "971000000"
                                                  << 2;
    }
    void mmsiRanges()
    {
        QFETCH(int, kind);
        QFETCH(qint64, rangeMin);
        QFETCH(qint64, rangeMax);
        QFETCH(QString, typed);
        QFETCH(int, state);
        connectUnit(kind);
        tab->OnStaticData(staticData("SEA WITCH", "", 1, 2, 3, 4));
        tab->OnMMSI("000000000");
        tab->OnVesselType(36);
        if (rangeMin >= 0)
            tab->OnMmsiRangeMin(uint(rangeMin));
        if (rangeMax >= 0)
            tab->OnMmsiRangeMax(uint(rangeMax));
        tab->OnIsReadyChange(true);
        // No MMSI yet, so the check fails from the start; the zeros are shown as an empty field,
        // ready for typing.
        QCOMPARE(tab->editedState, 2);
        QCOMPARE(child<QLineEdit>("lineMMSI")->text(), QString());

        // The digits before the last already cause range messages, as an incomplete number is out
        // of range. The mark is taken just before the final digit, so only the verdict on the full
        // number is looked at.
        type("lineMMSI", typed.chopped(1));
        const int mark = statusSpy->count();
        type("lineMMSI", typed.right(1));
        QCOMPARE(tab->mmsi, typed);
        QVERIFY(tab->mmsiEdited);
        QCOMPARE(tab->editedState, state);
        QCOMPARE(statusSince(mark).contains("MMSI must be within valid range"), state == 2);
    }

    // A new MMSI is confirmed with the MMSI warning; refusing it takes the
    // entered MMSI away.
    void newMmsiWrite_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("programme") << int(QDialog::Accepted);
        QTest::newRow("cancel") << int(QDialog::Rejected);
    }
    void newMmsiWrite()
    {
        QFETCH(int, answer);
        connectUnit(1);
        // A unit of kind 1 with type 4 is written without the FCC warning, as writeConfirmation
        // shows, so the single dialog expected below can only be the one for the new MMSI.
        tab->OnGnssType(AisController::GNSSType(4));
        tab->OnStaticData(staticData("SEA WITCH", "", 1, 2, 3, 4));
        tab->OnMMSI("000000000");
        tab->OnVesselType(36);
        tab->OnIsReadyChange(true);
        type("lineMMSI", "235000009");
        QCOMPARE(tab->editedState, 1);

        // Has to be set before OnSave, which does not return until the dialog has been answered.
        modal->result = answer;
        tab->OnSave();
        QCOMPARE(modal->seen, QStringList{"MMSIWarningDialog: Programme: 235000009"});
        QCOMPARE(modal->parents, QList<QWidget *>{tab.get()});
        if (answer == QDialog::Accepted) {
            QCOMPARE(startSetSpy->count(), 1);
            QCOMPARE(tab->mmsi, QString("235000009"));
        } else {
            // Refusing stops the whole write, not just the MMSI. The entered number is dropped
            // from both the field and the kept value, and the checks run again, so the tab is back
            // at state 2 with the range message.
            QCOMPARE(startSetSpy->count(), 0);
            QCOMPARE(tab->mmsi, QString());
            QCOMPARE(child<QLineEdit>("lineMMSI")->text(), QString());
            QCOMPARE(tab->editedState, 2);
            QCOMPARE(statusSince(0).last(), QString("MMSI must be within valid range"));
        }
    }

    // A write without a new MMSI: the FCC warning in its programming form,
    // except for a Tarvel of kind 1 with GNSS receiver type 4.
    void writeConfirmation_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("gnssType");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("writes");
        const QStringList fcc{"FccWarnDialog: Programme"};
        QTest::newRow("Tarvel, programme") << 1 << 0 << int(QDialog::Accepted) << fcc << 1;
        QTest::newRow("Tarvel, cancel") << 1 << 0 << int(QDialog::Rejected) << fcc << 0;
        // The answer is a refusal, yet a write is expected: no dialog appears, so there is nothing
        // to refuse.
        QTest::newRow("Tarvel, GNSS type 4") << 1 << 4 << int(QDialog::Rejected) << QStringList{} << 1;
        // The same receiver type on kind 3 does ask, so the exception depends on kind and type
        // together.
        QTest::newRow("Tarvel II SO, GNSS type 4") << 3 << 4 << int(QDialog::Rejected) << fcc << 0;
        QTest::newRow("Vossik") << 4 << -1 << int(QDialog::Accepted) << fcc << 1;
        QTest::newRow("Olvane") << 5 << -1 << int(QDialog::Rejected) << fcc << 0;
    }
    void writeConfirmation()
    {
        QFETCH(int, kind);
        QFETCH(int, gnssType);
        QFETCH(int, answer);
        QFETCH(QStringList, shown);
        QFETCH(int, writes);
        readValidUnit(kind);
        // The type arrives after the tab became ready and must still count for the write, without
        // another pass through ready.
        if (gnssType >= 0)
            tab->OnGnssType(AisController::GNSSType(gnssType));
        type("lineVesselName", "S");
        modal->result = answer;
        tab->OnSave();
        QCOMPARE(modal->seen, shown);
        if (!shown.isEmpty())
            QCOMPARE(modal->parents, QList<QWidget *>{tab.get()});
        QCOMPARE(startSetSpy->count(), writes);
    }

    // Nothing of the unit connected before decides the layout, the GNSS
    // modes offered or the confirmation of a write.
    void nothingCarriesOverToTheNextUnit_data()
    {
        QTest::addColumn<int>("firstKind");
        QTest::addColumn<int>("firstFeatures");
        QTest::addColumn<int>("firstGnssType");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("features");
        QTest::addColumn<int>("gnssType");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("firstMode");
        QTest::addColumn<QStringList>("confirmation");
        const QStringList fcc{"FccWarnDialog: Programme"};
        const QStringList tarvel{"frameTarvel", "checkBoxGBS", "comboNmea2", "labelNmea2"};
        // The Vossik sends no GNSS answer, so a type 4 left over from the first unit would not be
        // overwritten by anything. Only a real reset gives the expected layout and the warning.
        QTest::newRow("GNSS type 4, then Vossik")
            << 1 << 0 << 4 << 4 << 0 << -1 << QStringList{"frameVossik"} << "GLONASS only" << fcc;
        QTest::newRow("Tarvel II, then Tarvel") << 2 << 0 << 1 << 1 << 0 << 0 << tarvel << "GLONASS only" << fcc;
        QTest::newRow("Tarvel II SO, then Tarvel") << 3 << 0 << 1 << 1 << 0 << 0 << tarvel << "GLONASS only" << fcc;
        // Same kind and receiver twice, with just feature bit 0x20 gone: the list of modes has to
        // be rebuilt, going from "GPS, GLONASS & Galileo" as its first entry back to "GLONASS
        // only".
        QTest::newRow("BeiDou, then none") << 2 << 0x20 << 1 << 2 << 0 << 1
                                           << QStringList{"frameTarvel", "frameGnssConfig", "labelSbasControl",
                                                          "labelGnssMode", "comboBoxGnssMode", "checkBoxGBS",
                                                          "comboNmea2", "labelNmea2"}
                                           << "GLONASS only" << fcc;
        // The opposite direction. The second unit is kind 1 with type 4, so no warning is expected
        // and the confirmation list is empty.
        QTest::newRow("none, then BeiDou") << 1 << 0 << 0 << 1 << 0x20 << 4
                                           << QStringList{"frameTarvel", "frameGnssConfig", "labelSbasControl",
                                                          "labelGnssMode", "comboBoxGnssMode"}
                                           << "GPS, GLONASS & Galileo" << QStringList{};
    }
    void nothingCarriesOverToTheNextUnit()
    {
        QFETCH(int, firstKind);
        QFETCH(int, firstFeatures);
        QFETCH(int, firstGnssType);
        QFETCH(int, kind);
        QFETCH(int, features);
        QFETCH(int, gnssType);
        QFETCH(QStringList, shown);
        QFETCH(QString, firstMode);
        QFETCH(QStringList, confirmation);

        readValidUnit(firstKind, firstFeatures);
        tab->OnGnssType(AisController::GNSSType(firstGnssType));
        // Leaves a flag set that the second unit does not report on. If it survived, the message
        // would be written as enabled to a unit that never said so.
        tab->OnMessage27Enabled(1);
        tab->OnAisClosed(engine.get());

        readValidUnit(kind, features);
        if (gnssType >= 0)
            tab->OnGnssType(AisController::GNSSType(gnssType));
        QCOMPARE(shownUnitDependent(), shown);
        QCOMPARE(child<QComboBox>("comboBoxGnssMode")->itemText(0), firstMode);
        QVERIFY(!tab->message27Enabled);

        type("lineVesselName", "S");
        tab->OnSave();
        QCOMPARE(modal->seen, confirmation);
        // The helper accepts dialogs by default, so one write follows whether or not a warning
        // came first.
        QCOMPARE(startSetSpy->count(), 1);
    }

    void deepSleepIsPerUnit()
    {
        readValidUnit(4);
        QVERIFY(!tab->DeepSleepOnDisconnect());
        clickButton("checkBoxDeepSleep");
        QVERIFY(tab->DeepSleepOnDisconnect());
        tab->OnAisClosed(engine.get());
        QVERIFY(tab->DeepSleepOnDisconnect());  // read when the port closes

        // The choice outlives the close and is dropped on the way to the next unit's ready state.
        // Clearing it in OnAisClosed would lose it before it could be used.
        readValidUnit(4);
        QVERIFY(!tab->DeepSleepOnDisconnect());
        QVERIFY(!child<QCheckBox>("checkBoxDeepSleep")->isChecked());
    }

    // The lone long-range button can be switched off again.
    void longRangeSwitchesBothWays()
    {
        readValidUnit(3);
        tab->OnMessage27Enabled(1);
        auto *longRange = child<QRadioButton>("radioButton_longrange");
        QVERIFY(longRange->isChecked());
        QVERIFY(tab->message27Enabled);
        QCOMPARE(tab->editedState, 0);

        // Radio buttons are auto-exclusive by default, and a click on a checked one then leaves it
        // checked. This button has no partner to switch it off, so it must not keep that
        // behaviour.
        clickButton("radioButton_longrange");
        QVERIFY(!longRange->isChecked());
        QVERIFY(!tab->message27Enabled);
        QCOMPARE(tab->editedState, 1);

        clickButton("radioButton_longrange");
        QVERIFY(longRange->isChecked());
        QVERIFY(tab->message27Enabled);
    }

    void message27Answer_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("0") << 0 << false << false;
        QTest::newRow("1") << 1 << true << true;
        // The button and the kept flag use different rules: any of the non-zero answers tried
        // checks the button, while only 1 sets the flag. With 2 the button is on and the flag is
        // off.
        QTest::newRow("2") << 2 << true << false;
    }
    void message27Answer()
    {
        QFETCH(int, answer);
        QFETCH(bool, checked);
        QFETCH(bool, enabled);
        connectUnit(3);
        tab->OnMessage27Enabled(answer);
        QCOMPARE(child<QRadioButton>("radioButton_longrange")->isChecked(), checked);
        QCOMPARE(tab->message27Enabled, enabled);
    }

    // Only the sentence bits the user changes change: every other bit of
    // the reported filter is written back as it came.
    void gpsFilter_data()
    {
        // The rows show which bit belongs to which box: RMC is 0x1, GLL 0x2, GBS 0x4 and GGA 0x8.
        QTest::addColumn<quint32>("reported");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("clicked");
        QTest::addColumn<quint32>("written");
        QTest::newRow("untouched") << quint32(0xF0000031) << QStringList{"checkBoxRMC"} << QStringList{}
                                   << quint32(0xF0000031);
        // GGA adds 0x8, so 0x31 becomes 0x39. The bits 0x30, which no box shows, stay set.
        QTest::newRow("GGA on") << quint32(0x31) << QStringList{"checkBoxRMC"} << QStringList{"checkBoxGGA"}
                                << quint32(0x39);
        // Taking RMC away and adding GLL turns 0x131 into 0x130 and then 0x132; 0x100 and 0x30 are
        // untouched.
        QTest::newRow("RMC off, GLL on") << quint32(0x131) << QStringList{"checkBoxRMC"}
                                         << QStringList{"checkBoxRMC", "checkBoxGLL"} << quint32(0x132);
        QTest::newRow("all four shown") << quint32(0xF) << QStringList{"checkBoxGLL", "checkBoxRMC", "checkBoxGGA",
                                                                       "checkBoxGBS"}
                                        << QStringList{"checkBoxGBS"} << quint32(0xB);
    }
    void gpsFilter()
    {
        QFETCH(quint32, reported);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, clicked);
        QFETCH(quint32, written);
        // Kind 1 without a GNSS answer is one of the layouts in which the GBS box is visible, so
        // all four boxes can be clicked.
        readValidUnit(1);
        tab->OnGPSFilter(reported);
        QStringList checked;
        for (const char *name : {"checkBoxGLL", "checkBoxRMC", "checkBoxGGA", "checkBoxGBS"}) {
            if (child<QCheckBox>(name)->isChecked())
                checked << name;
        }
        QCOMPARE(checked, shown);
        // The filter came after ready, when changes normally count as the user's. Setting the
        // boxes from an answer must still not mark anything as edited.
        QCOMPARE(tab->editedState, 0);
        for (const QString &name : clicked)
            clickButton(name.toLatin1().constData());
        QCOMPARE(tab->gpsFilter, written);
        QCOMPARE(tab->editedState, clicked.isEmpty() ? 0 : 1);
    }

    // A reported value that a control can only show clamped is kept as
    // reported, and written back so until the user changes that control.
    void outOfRangeValuesAreKept_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<double>("reported");
        QTest::addColumn<double>("shown");
        QTest::addColumn<double>("afterStepDown");
        // The distance boxes end at 511 for A and B and at 63 for C and D. So 600 is shown as 511,
        // kept as 600, and becomes 510 once the user steps down.
        QTest::newRow("distance A") << "spinBoxDimensionA" << 600.0 << 511.0 << 510.0;
        QTest::newRow("distance B") << "spinBoxDimensionB" << 999.0 << 511.0 << 510.0;
        QTest::newRow("distance C") << "spinBoxDimensionC" << 64.0 << 63.0 << 62.0;
        QTest::newRow("distance D") << "spinBoxDimensionD" << 100.0 << 63.0 << 62.0;
        QTest::newRow("frequency A") << "doubleSpinBoxFrequencyA" << 162.5 << 162.025 << 162.0;
        // Clamped at the lower end: 155.0 is shown as 156.025, and a step down has nowhere to go.
        // The displayed value then stays the same, and the last comparison of the test is left out
        // for this row.
        QTest::newRow("frequency B") << "doubleSpinBoxFrequencyB" << 155.0 << 156.025 << 156.025;
    }
    void outOfRangeValuesAreKept()
    {
        QFETCH(QString, control);
        QFETCH(double, reported);
        QFETCH(double, shown);
        QFETCH(double, afterStepDown);
        // Reads the tab's fields anew on every call, so the same lambda serves before and after an
        // edit. The whole numbers of the distances are turned into doubles to fit one column.
        auto kept = [this, &control]() -> double {
            const QMap<QString, double> members{
                {"spinBoxDimensionA", tab->dimensionA}, {"spinBoxDimensionB", tab->dimensionB},
                {"spinBoxDimensionC", tab->dimensionC}, {"spinBoxDimensionD", tab->dimensionD},
                {"doubleSpinBoxFrequencyA", tab->frequencyA}, {"doubleSpinBoxFrequencyB", tab->frequencyB}};
            return members.value(control);
        };
        readValidUnit(control.contains("Frequency") ? 4 : 1);
        const int value = int(reported);
        // The last letter of the control's name picks the distance that gets the value. A
        // frequency name matches too, so distance A or B becomes 162 or 155 in those rows; both
        // are below 511 and disturb nothing.
        tab->OnStaticData(staticData("SEA WITCH", "MXYZ7", control.endsWith('A') ? value : 1,
                                     control.endsWith('B') ? value : 2, control.endsWith('C') ? value : 3,
                                     control.endsWith('D') ? value : 4));
        if (control == "doubleSpinBoxFrequencyA")
            tab->OnFrequencyA(reported);
        if (control == "doubleSpinBoxFrequencyB")
            tab->OnFrequencyB(reported);
        tab->OnIsReadyChange(true);

        auto *box = child<QAbstractSpinBox>(control.toLatin1().constData());
        // The abstract spin box has no value method, as the type differs between its subclasses,
        // but both subclasses offer a property of that name.
        QCOMPARE(box->property("value").toDouble(), shown);
        QCOMPARE(kept(), reported);

        // Another edit leaves it as reported.
        type("lineVesselName", "S");
        // An edit elsewhere must not gather the values of all controls, or the clamped 511 would
        // replace the reported 600 without the user having touched it.
        QCOMPARE(kept(), reported);
        QCOMPARE(tab->editedState, 1);

        // The user's own change of the control is taken.
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(box->property("value").toDouble(), afterStepDown);
        if (afterStepDown != shown)
            QCOMPARE(kept(), afterStepDown);
    }

    void reportedBaudNotInTheList()
    {
        connectUnit(1);
        tab->OnNmea1Baud(57600);
        tab->OnIsReadyChange(true);
        // 57600 is none of the five offered rates. The list shows no selection, yet the rate is
        // kept, so writing other settings does not alter it.
        QCOMPARE(tab->nmea1Baud, 57600);
        QCOMPARE(child<QComboBox>("comboNmea1")->currentIndex(), -1);
        QVERIFY(modal->seen.isEmpty());
    }

    void frequencyOfZeroKeepsThePrevious()
    {
        connectUnit(4);
        tab->OnFrequencyA(157.025);
        // Zero is taken as "no frequency". For A the earlier answer of 157.025 stands; B has had
        // no earlier answer and keeps its default of 162.025.
        tab->OnFrequencyA(0.0);
        tab->OnFrequencyB(0.0);
        QCOMPARE(tab->frequencyA, 157.025);
        QCOMPARE(tab->frequencyB, 162.025);
        QCOMPARE(child<QDoubleSpinBox>("doubleSpinBoxFrequencyA")->value(), 157.025);
    }

    // The user is told to power-cycle the unit at every change of an NMEA
    // output rate; a read's changes say nothing.
    void baudChangeNotice()
    {
        connectUnit(1);
        answerValidStaticData();
        tab->OnNmea1Baud(9600);
        tab->OnNmea2Baud(19200);
        tab->OnIsReadyChange(true);
        QVERIFY(modal->seen.isEmpty());

        QTest::keyClick(child("comboNmea1"), Qt::Key_Down);
        QCOMPARE(tab->nmea1Baud, 19200);
        QTest::keyClick(child("comboNmea2"), Qt::Key_Up);
        QCOMPARE(tab->nmea2Baud, 9600);
        QTest::keyClick(child("comboNmea1"), Qt::Key_Down);
        // Three single steps give three notices, the last for a list that had already caused one:
        // it is not shown just once per unit.
        QCOMPARE(modal->seen, (QStringList{kBaudNotice, kBaudNotice, kBaudNotice}));
        // Unlike the MMSI box and the write warnings, which belong to the tab, this notice is
        // opened without a parent.
        QCOMPARE(modal->parents, (QList<QWidget *>{nullptr, nullptr, nullptr}));
        QCOMPARE(tab->editedState, 1);

        // While the tab is not ready a changed rate counts as the unit's answer, so the number of
        // notices stays at 3.
        tab->OnIsReadyChange(false);
        tab->OnNmea1Baud(4800);
        tab->OnIsReadyChange(true);
        QCOMPARE(modal->seen.size(), 3);
    }

    void olvaneRates_data()
    {
        QTest::addColumn<QList<int>>("reported");
        QTest::addColumn<QList<int>>("taken");
        QTest::addColumn<QStringList>("shown");
        // With an input rate of 0 the reported NMEA rate of 19200 is not used and 38400 takes its
        // place, while the input list shows nothing. The second row reports an input rate of 4800,
        // and there 19200 is kept.
        QTest::newRow("no NMEA input") << QList<int>{9600, 19200, 0} << QList<int>{9600, 38400, 0}
                                       << QStringList{"9600", "38400", ""};
        QTest::newRow("all three") << QList<int>{115200, 19200, 4800} << QList<int>{115200, 19200, 4800}
                                   << QStringList{"115200", "19200", "4800"};
    }
    void olvaneRates()
    {
        QFETCH(QList<int>, reported);
        QFETCH(QList<int>, taken);
        QFETCH(QStringList, shown);
        connectUnit(5);
        // The variant is given before the rates, since variant 6 is what makes the Olvane show an
        // NMEA input.
        tab->OnVariant("6");
        tab->OnBaudRates(reported.at(0), reported.at(1), reported.at(2));
        tab->OnIsReadyChange(true);
        QCOMPARE((QList<int>{tab->rs232Baud, tab->nmeaBaud, tab->nmeaInputBaud}), taken);
        QCOMPARE((QStringList{child<QComboBox>("comboRS232")->currentText(), child<QComboBox>("comboNmea")->currentText(),
                              child<QComboBox>("comboNmeaInput")->currentText()}),
                 shown);
        // True in both rows, so an input rate of 0 does not mean that the unit lacks the input.
        QVERIFY(tab->hasNmeaInput);

        // Home and End go to the first and last entry, 4800 and 115200, whatever was selected
        // before, so the same steps serve both rows.
        QTest::keyClick(child("comboNmeaInput"), Qt::Key_Home);
        QCOMPARE(tab->nmeaInputBaud, 4800);
        QTest::keyClick(child("comboRS232"), Qt::Key_Home);
        QCOMPARE(tab->rs232Baud, 4800);
        QTest::keyClick(child("comboNmea"), Qt::Key_End);
        QCOMPARE(tab->nmeaBaud, 115200);
        // Changing these three lists brings no power-cycle notice, in contrast to the two NMEA
        // rates of the Tarvel.
        QVERIFY(modal->seen.isEmpty());
    }

    void switchAndLed_data()
    {
        QTest::addColumn<int>("switchCode");
        QTest::addColumn<int>("ledCode");
        QTest::addColumn<QStringList>("checked");
        QTest::newRow("no function, switch state") << 0 << 0
                                                   << QStringList{"radioButtonSwitchNone", "radioButtonLEDState"};
        QTest::newRow("safety message, traffic") << 1 << 1
                                                 << QStringList{"radioButtonSwitchSafety", "radioButtonLEDReceive"};
        QTest::newRow("toggle silent") << 2 << 0 << QStringList{"radioButtonSwitchSilent", "radioButtonLEDState"};
        QTest::newRow("silent while pressed") << 3 << 1
                                              << QStringList{"radioButtonSwitchSilentMomentary",
                                                             "radioButtonLEDReceive"};
        // Codes without a button must leave every button unchecked, including those the previous
        // answer had checked, while the codes themselves are kept for writing.
        QTest::newRow("unknown codes") << 7 << 5 << QStringList{};
    }
    void switchAndLed()
    {
        QFETCH(int, switchCode);
        QFETCH(int, ledCode);
        QFETCH(QStringList, checked);
        // The expected lists follow this order, and the first four entries are matched by position
        // with the codes further down.
        const char *const buttons[] = {"radioButtonSwitchSafety", "radioButtonSwitchSilentMomentary",
                                       "radioButtonSwitchSilent", "radioButtonSwitchNone", "radioButtonLEDState",
                                       "radioButtonLEDReceive"};
        connectUnit(5);
        answerValidStaticData();
        // Start from another state, so that each answer has to change it.
        tab->OnSRMSwitchBlueLEDFunction(switchCode == 2 ? 3 : 2, ledCode == 1 ? 0 : 1);
        tab->OnSRMSwitchBlueLEDFunction(switchCode, ledCode);
        tab->OnIsReadyChange(true);
        QStringList found;
        for (const char *name : buttons) {
            if (child<QRadioButton>(name)->isChecked())
                found << name;
        }
        QCOMPARE(found, checked);
        QCOMPARE(tab->srmSwitch, switchCode);
        QCOMPARE(tab->blueLed, ledCode);
        QCOMPARE(tab->editedState, 0);

        // The code each of the first four buttons stands for, in the order of buttons: safety 1,
        // silent while pressed 3, toggle silent 2, no function 0.
        const int codes[] = {1, 3, 2, 0};
        for (int i = 0; i < 4; ++i) {
            clickButton(buttons[i]);
            QCOMPARE(tab->srmSwitch, codes[i]);
        }
        clickButton("radioButtonLEDReceive");
        QCOMPARE(tab->blueLed, 1);
        clickButton("radioButtonLEDState");
        QCOMPARE(tab->blueLed, 0);
        QCOMPARE(tab->editedState, 1);
    }

    void sbasAnswer_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("checked");
        // The box follows the lowest bit of the mode: 1 and 3 have it set, 0 and 2 do not. The
        // full number is kept beside it, so a reported 3 is not reduced to 1.
        QTest::newRow("0") << 0 << false;
        QTest::newRow("1") << 1 << true;
        QTest::newRow("2") << 2 << false;
        QTest::newRow("3") << 3 << true;
    }
    void sbasAnswer()
    {
        QFETCH(int, mode);
        QFETCH(bool, checked);
        connectUnit(1);
        tab->OnSBASMode(mode);
        QCOMPARE(child<QCheckBox>("checkBoxSbasEnable")->isChecked(), checked);
        QCOMPARE(tab->sbasMode, mode);
    }

    void emptyCallSignIsWrittenAsAt()
    {
        connectUnit(1);
        tab->OnStaticData(staticData("SEA WITCH", "", 1, 2, 3, 4));
        tab->OnMMSI("235000001");
        tab->OnVesselType(37);
        const int mark = statusSpy->count();
        tab->OnIsReadyChange(true);
        // In AIS text "@" is the fill character that stands for "not available". It is put only
        // into the kept value: the field stays empty, and the replacement is neither reported nor
        // counted as an edit.
        QCOMPARE(tab->callSign, QString("@"));
        QCOMPARE(child<QLineEdit>("lineCallSign")->text(), QString());
        QCOMPARE(statusSince(mark), QStringList{});
        QCOMPARE(tab->editedState, 0);
    }

    // What is written is what the field shows once editing ends.
    void typedTextsAreWrittenAsShown()
    {
        readValidUnit(1);
        auto *name = child<QLineEdit>("lineVesselName");
        name->clear();
        type("lineVesselName", "Sea witch");
        // The kept name is in capitals after every keystroke, while the field changes to capitals
        // only when Return ends the editing.
        QCOMPARE(tab->vesselName, QString("SEA WITCH"));
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(name->text(), QString("SEA WITCH"));
        QCOMPARE(tab->vesselName, QString("SEA WITCH"));

        child<QLineEdit>("lineCallSign")->clear();
        type("lineCallSign", "mx{z7");
        // The brace is refused on entry. The field still shows the lower-case text as typed,
        // because editing has not ended, but the kept call sign is already what will be written.
        QCOMPARE(child<QLineEdit>("lineCallSign")->text(), QString("mxz7"));
        QCOMPARE(tab->callSign, QString("MXZ7"));
        QCOMPARE(tab->editedState, 1);
    }

    void userEditsOfEveryControl()
    {
        readValidUnit(4);
        // The starting values come from answerValidStaticData, with B at 4 and C at 2, so one step
        // up gives 5 and 3.
        QTest::keyClick(child("spinBoxDimensionB"), Qt::Key_Up);
        QCOMPARE(tab->dimensionB, 5);
        QTest::keyClick(child("spinBoxDimensionC"), Qt::Key_Up);
        QCOMPARE(tab->dimensionC, 3);
        // No frequency was reported, so the defaults apply: B steps down from 162.025 and A steps
        // up from 161.975, and both arrive at 162.0.
        QTest::keyClick(child("doubleSpinBoxFrequencyB"), Qt::Key_Down);
        QCOMPARE(tab->frequencyB, 162.0);
        QTest::keyClick(child("doubleSpinBoxFrequencyA"), Qt::Key_Up);
        QCOMPARE(tab->frequencyA, 162.0);
        QCOMPARE(tab->editedState, 1);
        QVERIFY(!tab->mmsiEdited);
    }

    // The whole way on a unit: the filter it reports holds bits beyond the
    // four boxes, and a change of one box leaves them as they were.
    void gpsFilterOnTheUnit()
    {
        // This test uses the rig's engine, not the member one. The rig is a local object that goes
        // away before cleanup releases the tab, which is why the link is closed on the tab in the
        // last line.
        EngineRig rig(FakeUnit::tarvel());
        QVERIFY(rig.open(AisController::Tarvel));
        tab->OnAisOpened(&rig.engine());
        tab->OnAISDeviceType(AisController::Tarvel, 0, QString());
        rig.engine().GetGPSFilter();
        // The answer has to travel from the simulated unit through the engine, so the tab's value
        // may be read only when no request is outstanding.
        QVERIFY(rig.waitForNoPending());
        QCOMPARE(tab->gpsFilter, quint32(255));
        answerValidStaticData();
        tab->OnIsReadyChange(true);

        clickButton("checkBoxGGA");
        rig.engine().SetGPSFilter(tab->gpsFilter);
        // GGA is bit 0x8, so clearing it turns 255 into 247. The four boxes together cover just
        // 15; the other 240 must reach the unit unchanged.
        QVERIFY(rig.waitForCommand("gpsfilt_nv 247"));
        tab->OnAisClosed(&rig.engine());
    }

    // The twenty answers reach the tab from the engine while the link is
    // open, and none after it closed.
    void engineAnswersArriveWhileOpen()
    {
        AisController &e = *engine;
        tab->OnAisOpened(&e);
        // The signal is handled at once, as engine and tab live in the same thread, so the results
        // can be checked without waiting. The type goes first because it settles the layout and
        // starts the read.
        emit e.AISDeviceType(3, 0x20, QString());
        QCOMPARE(startGetSpy->count(), 1);
        emit e.Variant("2");
        emit e.Version("3.0.1");
        emit e.StaticData(staticData("SEA WITCH", "MXYZ7", 12, 4, 2, 3));
        emit e.MMSI("235000001");
        emit e.VesselType(52);
        emit e.SBASMode(1);
        emit e.Nmea1Baud(9600);
        emit e.Nm1RX4800(0);
        emit e.Nmea2Baud(19200);
        emit e.GPSFilter(0x9);
        emit e.MmsiRangeMin(970000000);
        emit e.MmsiRangeMax(970999999);
        // Comes before the mode, in the order used by the other tests, so that the list of modes
        // exists when 11 is to be selected.
        emit e.GnssType(AisController::GNSSType(1));
        emit e.GnssMode(11);
        emit e.Msg27Enabled(1);
        emit e.BaudRates(9600, 19200, 4800);
        emit e.SRMSwitchBlueLEDFunction(2, 1);
        emit e.FrequencyA(157.0);
        emit e.FrequencyB(158.0);
        tab->OnIsReadyChange(true);

        QCOMPARE(tab->vesselName, QString("SEA WITCH"));
        QCOMPARE(tab->mmsi, QString("235000001"));
        QCOMPARE(tab->vesselType, 52);
        QCOMPARE(tab->sbasMode, 1);
        QCOMPARE(tab->nmea1Baud, 9600);
        QCOMPARE(tab->nmea2Baud, 19200);
        QCOMPARE(tab->gpsFilter, quint32(0x9));
        QCOMPARE(tab->gnssMode, 11);
        QVERIFY(tab->message27Enabled);
        QCOMPARE(tab->rs232Baud, 9600);
        QCOMPARE(tab->srmSwitch, 2);
        QCOMPARE(tab->blueLed, 1);
        QCOMPARE(tab->frequencyA, 157.0);
        QCOMPARE(tab->frequencyB, 158.0);
        QCOMPARE(shownUnitDependent(),
                 (QStringList{"frameTarvel", "frameGnssConfig", "labelSbasControl", "labelGnssMode", "comboBoxGnssMode",
                              "checkBoxGBS", "comboNmea2", "labelNmea2", "label_Longrange", "frame_Longrange"}));
        QCOMPARE(tab->editedState, 0);

        // Opened twice without a close: still one connection each.
        tab->OnAisOpened(&e);
        const int reads = startGetSpy->count();
        emit e.AISDeviceType(1, 0, QString());
        QCOMPARE(startGetSpy->count(), reads + 1);

        tab->OnAisClosed(&e);
        emit e.AISDeviceType(4, 0, QString());
        emit e.MMSI("244000002");
        emit e.FrequencyA(160.0);
        QCOMPARE(startGetSpy->count(), reads + 1);
        // Neither the late answers nor the earlier ones remain: the MMSI is empty and the
        // frequency is back at its default of 161.975, not at 157.0 or 160.0. The Tarvel frame
        // still shows, so the late kind 4 was ignored too.
        QCOMPARE(tab->mmsi, QString());
        QCOMPARE(tab->frequencyA, 161.975);
        QVERIFY(child("frameTarvel")->isVisibleTo(tab.get()));
    }

    // Every text and control of each family's layout fits its place.
    void nothingIsCut_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("features");
        QTest::newRow("Tarvel") << 1 << 0;
        QTest::newRow("Tarvel II SO") << 3 << 0x20;
        QTest::newRow("Olvane") << 5 << 0;
        QTest::newRow("Vossik") << 4 << 0;
    }
    void nothingIsCut()
    {
        QFETCH(int, kind);
        QFETCH(int, features);
        connectUnit(kind, features);
        // Makes the Olvane show its NMEA input as well, so that its fullest layout is measured;
        // the other families are not affected by it.
        tab->OnVariant("6");
        tab->OnGnssType(AisController::GNSSType(1));
        // The longest contents AIS allows, a name of 20 characters and a call sign of 7, with
        // every distance at the top of its range.
        tab->OnStaticData(staticData("NORTHERN LIGHTS OF T", "MXYZ777", 511, 511, 63, 63));
        tab->OnMMSI("235000001");
        tab->OnVesselType(58);
        tab->OnIsReadyChange(true);
        // The smallest allowed size is the hardest case. The events are processed afterwards so
        // that the layouts have taken effect before anything is measured.
        tab->resize(tab->minimumSize());
        QCoreApplication::processEvents();

        const QRect area = tab->rect();
        for (QWidget *widget : tab->findChildren<QWidget *>()) {
            // Skips hidden controls, those without a name, and Qt's own inner parts, whose names
            // begin with "qt_", such as the line edit inside a spin box.
            if (!widget->isVisibleTo(tab.get()) || widget->objectName().isEmpty()
                || widget->objectName().startsWith("qt_"))
                continue;
            const QString name = widget->objectName();
            const QRect placed(widget->mapTo(tab.get(), QPoint(0, 0)), widget->size());
            QVERIFY2(area.contains(placed), qPrintable(name));
            // Being inside the tab is not enough: a widget is also cut where it reaches beyond its
            // parent, even if the tab has room there.
            QVERIFY2(widget->parentWidget()->rect().contains(widget->geometry()), qPrintable(name));
            auto *label = qobject_cast<QLabel *>(widget);
            // Equal minimum and maximum sizes mean the size was fixed on purpose, so the size hint
            // says nothing about whether the content fits.
            const bool fixedSize = widget->minimumSize() == widget->maximumSize();
            // Covers labels that hold text rather than a picture, buttons and spin boxes. Line
            // edits and combo boxes are checked for position only.
            const bool text = !fixedSize
                && ((label && label->pixmap(Qt::ReturnByValue).isNull()) || qobject_cast<QAbstractButton *>(widget)
                    || qobject_cast<QAbstractSpinBox *>(widget));
            if (text) {
                // The width must satisfy the full hint, since a shortfall there cuts off text; for
                // the height the smaller minimum hint is enough.
                QVERIFY2(widget->width() >= widget->sizeHint().width(), qPrintable(name));
                QVERIFY2(widget->height() >= widget->minimumSizeHint().height(), qPrintable(name));
            }
        }
    }
};

// Provides main with a QApplication, which the widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestConfigurationTab)
#include "tst_configurationtab.moc"
