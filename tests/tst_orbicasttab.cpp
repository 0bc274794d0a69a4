/*
 * Drives an OrbicastTab from both sides and checks that its buttons, getters and edited state
 * agree. Tests call its slots as the engine side would (opened, ready, an answer, closed) and
 * click its radio buttons as a user would, then read back the getters' "0" or "1", m_edited_state
 * and the count of SetEditedState signals. Each test gets a fresh engine, tab and spy from init(),
 * and cleanup() takes them down. That engine is a bare object handed to the slots;
 * switchesOnTheUnit() uses a fake unit behind EngineRig instead, so that queries and writes pass
 * over a link.
 */
#include <QtTest>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include <functional>
#include <memory>

#include "AisController.h"
#include "EngineRig.h"
#include "OrbicastTab.h"

namespace {

// Both group boxes count as controls too, which makes six. enabledControls() reports names in this
// order, and enabledOnlyWhileReady() relies on the total.
const char *const kControls[] = {
    "groupBox_Enable_Orbicast",    "radioButton_Enable_Orbicast_1",     "radioButton_Disable_Orbicast_1",
    "groupBox_Enable_Orbicast_VDO", "radioButton_Enable_Orbicast_VDO_1", "radioButton_Disable_Orbicast_VDO_1",
};

// One of the two switches: the slot that takes the unit's answer, its
// getter and its pair of buttons.
struct Switch
{
    // Member pointers, called as (tab.get()->*sw.answer)(text), let one test body serve both
    // switches. The signatures must match the tab's slots and getters exactly.
    void (OrbicastTab::*answer)(QString);
    QString (OrbicastTab::*getter)();
    const char *on;
    const char *off;
};

// userSwitches() tells the two switches apart by address, so these objects must be used by
// reference and not copied.
const Switch kFeature{&OrbicastTab::StateOnOrbicastEnabledReceived, &OrbicastTab::getOrbicastEnabled,
                      "radioButton_Enable_Orbicast_1", "radioButton_Disable_Orbicast_1"};
const Switch kVdo{&OrbicastTab::StateOnOrbicastVDOEnabledReceived, &OrbicastTab::getOrbicastVdoEnabled,
                  "radioButton_Enable_Orbicast_VDO_1", "radioButton_Disable_Orbicast_VDO_1"};

} // namespace

class TestOrbicastTab : public QObject
{
    Q_OBJECT

private:
    // One test object serves all test functions, so init() refills these three. They are declared
    // in the order in which they depend on each other.
    std::unique_ptr<AisController> engine;
    std::unique_ptr<OrbicastTab> tab;
    std::unique_ptr<QSignalSpy> editedSpy;

    template <typename T = QWidget>
    T *child(const char *name)
    {
        // The search covers all descendants and also fails when the name exists with another type.
        // qFatal ends the whole run, so callers may use the result without a null check.
        T *found = tab->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    QRadioButton *button(const char *name) { return child<QRadioButton>(name); }

    QStringList enabledControls()
    {
        QStringList enabled;
        for (const char *name : kControls) {
            // isEnabled() gives the effective state: a button inside a disabled group box counts
            // as disabled, whatever its own flag says.
            if (child(name)->isEnabled())
                enabled << name;
        }
        return enabled;
    }

    void click(const char *name)
    {
        QWidget *target = child(name);
        // Aims 8 pixels in from the left edge, at half height, because a radio button reacts only
        // around its indicator and text; the centre of a wide button can miss both. The control
        // must be enabled, so tests make the tab ready first.
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(8, target->height() / 2));
    }

    static void addSwitchColumn()
    {
        QTest::addColumn<bool>("vdo");
    }
    static const Switch &fetchSwitch()
    {
        // QFETCH reads the row of the running test, so this works only in tests whose data
        // function called addSwitchColumn().
        QFETCH(bool, vdo);
        return vdo ? kVdo : kFeature;
    }

private slots:
    void init()
    {
        engine = std::make_unique<AisController>();
        tab = std::make_unique<OrbicastTab>();
        editedSpy = std::make_unique<QSignalSpy>(tab.get(), &OrbicastTab::SetEditedState);
        tab->show();
        // Mouse clicks need a window that is really shown. If this check fails, the test function
        // itself is not run.
        QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
    }
    void cleanup()
    {
        // Taken down in the reverse of the order in init(), so the spy goes before the tab it
        // watches and the tab before the engine it was opened with.
        editedSpy.reset();
        tab.reset();
        engine.reset();
    }

    void form()
    {
        QCOMPARE(tab->objectName(), QString("OrbicastTab"));
        QCOMPARE(tab->windowTitle(), QString("Orbicast"));
        QCOMPARE(tab->minimumSize(), QSize(775, 475));
        QCOMPARE(child<QLabel>("label_11")->text(), QString("Orbicast Configuration"));
        QCOMPARE(child<QLabel>("label_11")->font().pointSize(), 24);
        QCOMPARE(child<QGroupBox>("groupBox_Enable_Orbicast")->title(), QString("Enable Orbicast"));
        QCOMPARE(child<QGroupBox>("groupBox_Enable_Orbicast_VDO")->title(), QString("Enable VDO Orbicast"));
        QCOMPARE(button("radioButton_Enable_Orbicast_1")->text(), QString("Orbicast on"));
        QCOMPARE(button("radioButton_Disable_Orbicast_VDO_1")->text(), QString("Orbicast VDO off"));
        QVERIFY(button("radioButton_Disable_Orbicast_1")->isChecked());
        QVERIFY(button("radioButton_Disable_Orbicast_VDO_1")->isChecked());
        QCOMPARE(tab->getOrbicastEnabled(), QString("0"));
        QCOMPARE(tab->getOrbicastVdoEnabled(), QString("0"));
        QCOMPARE(enabledControls(), QStringList{});
        QCOMPARE(tab->m_edited_state, 0);
    }

    void enabledOnlyWhileReady()
    {
        // Opening alone enables nothing; the ready report does. The last step closes while still
        // ready, so closing has to disable the controls by itself.
        tab->OnAisOpened(engine.get());
        QCOMPARE(enabledControls(), QStringList{});
        tab->OnIsReadyChange(true);
        QCOMPARE(enabledControls().size(), 6);
        tab->OnIsReadyChange(false);
        QCOMPARE(enabledControls(), QStringList{});
        tab->OnIsReadyChange(true);
        tab->OnAisClosed(engine.get());
        QCOMPARE(enabledControls(), QStringList{});
    }

    // Only the answer "1" switches on; a value from the unit is no edit.
    void unitAnswer_data()
    {
        addSwitchColumn();
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("on");
        // Five answers for each switch make ten rows. "TRUE" and " 1" show that the text is
        // compared exactly, with no trimming and no other spelling of true.
        for (bool vdo : {false, true}) {
            const char *which = vdo ? "VDO" : "feature";
            QTest::addRow("%s 1", which) << vdo << "1" << true;
            QTest::addRow("%s 0", which) << vdo << "0" << false;
            QTest::addRow("%s TRUE", which) << vdo << "TRUE" << false;
            QTest::addRow("%s empty", which) << vdo << "" << false;
            QTest::addRow("%s 1 with a blank", which) << vdo << " 1" << false;
        }
    }
    void unitAnswer()
    {
        const Switch &sw = fetchSwitch();
        QFETCH(QString, answer);
        QFETCH(bool, on);
        tab->OnAisOpened(engine.get());
        // From the opposite state, so that the answer must move the buttons.
        (tab.get()->*sw.answer)(on ? "0" : "1");
        // Counted after the preparing answer, so that only what the answer under test sends could
        // show up as a difference.
        const int reports = editedSpy->count();
        (tab.get()->*sw.answer)(answer);
        QCOMPARE(button(sw.on)->isChecked(), on);
        QCOMPARE(button(sw.off)->isChecked(), !on);
        // The getter gives the state as "1" or "0", not the text received: after "TRUE" it returns
        // "0".
        QCOMPARE((tab.get()->*sw.getter)(), QString(on ? "1" : "0"));
        QCOMPARE(tab->m_edited_state, 0);
        QCOMPARE(editedSpy->count(), reports);
    }

    void userSwitches_data()
    {
        addSwitchColumn();
        QTest::newRow("feature") << false;
        QTest::newRow("VDO") << true;
    }
    void userSwitches()
    {
        const Switch &sw = fetchSwitch();
        // Both switches are set on first, so a click on one "off" button is a real change and the
        // other getter's "1" proves that the switches do not affect each other.
        const Switch &other = &sw == &kVdo ? kFeature : kVdo;
        tab->OnAisOpened(engine.get());
        (tab.get()->*sw.answer)("1");
        (tab.get()->*other.answer)("1");
        tab->OnIsReadyChange(true);
        // Taken after OnIsReadyChange(), because that call resets the edited state and sends a
        // signal of its own.
        const int reports = editedSpy->count();

        click(sw.off);
        QVERIFY(button(sw.off)->isChecked());
        QCOMPARE((tab.get()->*sw.getter)(), QString("0"));
        QCOMPARE((tab.get()->*other.getter)(), QString("1"));
        QCOMPARE(tab->m_edited_state, 1);
        // One click changes two buttons, as one goes on and its partner off, yet it must be
        // reported once.
        QCOMPARE(editedSpy->count(), reports + 1);

        click(sw.on);
        QCOMPARE((tab.get()->*sw.getter)(), QString("1"));
        // Going back to the unit's value does not clear the mark: the state says that the user
        // touched a switch, not that the values differ.
        QCOMPARE(tab->m_edited_state, 1);
    }

    // Every reset of the edited state is announced.
    void everyResetIsAnnounced_data()
    {
        // The number is an index into the resets array of the test, so rows and array must stay in
        // the same order.
        QTest::addColumn<int>("reset");
        QTest::newRow("ready") << 0;
        QTest::newRow("not ready") << 1;
        QTest::newRow("opened") << 2;
        QTest::newRow("closed") << 3;
    }
    void everyResetIsAnnounced()
    {
        QFETCH(int, reset);
        tab->OnAisOpened(engine.get());
        tab->OnIsReadyChange(true);
        click("radioButton_Enable_Orbicast_1");
        QCOMPARE(tab->m_edited_state, 1);

        const int reports = editedSpy->count();
        const std::function<void()> resets[] = {
            [this] { tab->OnIsReadyChange(true); },
            [this] { tab->OnIsReadyChange(false); },
            [this] { tab->OnAisOpened(engine.get()); },
            [this] { tab->OnAisClosed(engine.get()); },
        };
        resets[reset]();
        QCOMPARE(tab->m_edited_state, 0);
        QCOMPARE(editedSpy->count(), reports + 1);
        // The switch itself is kept until the unit says otherwise.
        QCOMPARE(tab->getOrbicastEnabled(), QString("1"));
    }

    void engineAnswersArriveWhileOpen()
    {
        // Opened twice on purpose: the single close below must still cut every connection, or the
        // "0" answers would get through and change the getters.
        tab->OnAisOpened(engine.get());
        tab->OnAisOpened(engine.get());
        emit engine->orbicastEnabledReceived("1");
        emit engine->orbicastEnabledVDOReceived("1");
        QCOMPARE(tab->getOrbicastEnabled(), QString("1"));
        QCOMPARE(tab->getOrbicastVdoEnabled(), QString("1"));

        tab->OnAisClosed(engine.get());
        emit engine->orbicastEnabledReceived("0");
        emit engine->orbicastEnabledVDOReceived("0");
        QCOMPARE(tab->getOrbicastEnabled(), QString("1"));
        QCOMPARE(tab->getOrbicastVdoEnabled(), QString("1"));
        QVERIFY(button("radioButton_Enable_Orbicast_VDO_1")->isChecked());
    }

    // Read from a unit, switched by the user, and taken by the write.
    void switchesOnTheUnit()
    {
        EngineRig rig(FakeUnit::tarvel());
        // Only getaben is given a reply here, so the first switch is expected on and the VDO
        // switch off.
        rig.unit().setShellReply("getaben", {"1"});
        QVERIFY(rig.open(AisController::Tarvel));
        tab->OnAisOpened(&rig.engine());
        rig.engine().sendGetOrbicastEnabled();
        rig.engine().sendGetOrbicastVdoEnabled();
        QVERIFY(rig.waitForNoPending());
        QVERIFY(button("radioButton_Enable_Orbicast_1")->isChecked());
        QVERIFY(button("radioButton_Disable_Orbicast_VDO_1")->isChecked());
        // Enables the buttons for the clicks and resets the edited state, so the 1 checked below
        // comes from the clicks.
        tab->OnIsReadyChange(true);

        click("radioButton_Disable_Orbicast_1");
        click("radioButton_Enable_Orbicast_VDO_1");
        QCOMPARE(tab->m_edited_state, 1);
        // The test does the write itself. The getters' text goes into the command unchanged,
        // giving "setaben 0" and "setabvdo 1".
        rig.engine().sendSetOrbicastEnabled(tab->getOrbicastEnabled());
        rig.engine().sendSetOrbicastVdoEnabled(tab->getOrbicastVdoEnabled());
        QVERIFY(rig.waitForCommand("setaben 0"));
        QVERIFY(rig.waitForCommand("setabvdo 1"));
        // The rig is destroyed when this function returns, while the tab lives on until cleanup(),
        // so the tab has to let go of the engine here.
        tab->OnAisClosed(&rig.engine());
    }

    void selection()
    {
        QVERIFY(!tab->IsSelected());
        tab->TabSelected();
        QVERIFY(tab->IsSelected());
        tab->TabDeselected();
        QVERIFY(!tab->IsSelected());
    }

    void nothingIsCut()
    {
        tab->OnAisOpened(engine.get());
        tab->OnIsReadyChange(true);
        tab->resize(tab->minimumSize());
        // Lets the layout take up the new size before the geometry is measured.
        QCoreApplication::processEvents();
        for (QWidget *widget : tab->findChildren<QWidget *>()) {
            // Unnamed widgets and those named "qt_..." are Qt's own inner parts, which may rightly
            // be smaller or lie elsewhere.
            if (widget->objectName().isEmpty() || widget->objectName().startsWith("qt_"))
                continue;
            const QString name = widget->objectName();
            QVERIFY2(widget->parentWidget()->rect().contains(widget->geometry()), qPrintable(name));
            QVERIFY2(widget->width() >= widget->sizeHint().width(), qPrintable(name));
            QVERIFY2(widget->height() >= widget->minimumSizeHint().height(), qPrintable(name));
        }
    }
};

QTEST_MAIN(TestOrbicastTab)
#include "tst_orbicasttab.moc"
