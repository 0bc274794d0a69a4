#pragma once

#include <QByteArray>
#include <QSignalSpy>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "EngineRig.h"

// The unit detection run end to end: the engine on the real serial link,
// a fake unit at the far end, the result timer ticking (at `tickMs`, 700 ms
// in the program) and the information box replaced by one that records its
// text instead of waiting for a user.
//
//   DetectionRig rig(FakeUnit::tarvel());
//   QVERIFY(rig.start());
//   QVERIFY(rig.waitForReport(5000));
//   QCOMPARE(rig.report().kind, 1);
class DetectionRig
{
public:
    struct Report {
        int kind = -1;
        int features = -1;
        QString lockState;
    };

    explicit DetectionRig(std::unique_ptr<FakeUnit> unit, int tickMs = 100);

    // Opens the link with no unit identified: the detection starts.
    bool start();
    // Waits for the first AISDeviceType report.
    bool waitForReport(int timeoutMs);
    int reportCount() const { return m_reports->count(); }
    Report report(int index = 0) const;
    QStringList errors() const;

    // Texts the information box was opened with, and what to do while it
    // is open (it is modal: the event loop runs meanwhile).
    QStringList boxes;
    std::function<void()> whileBoxIsOpen;
    int reportsWhileBoxWasOpen = 0;

    // Lines the unit received that contain `text`, once every such line the
    // engine has sent so far has reached it: a line still on its way
    // through the terminal is counted, not missed.
    int linesContaining(const QByteArray& text);
    // Lets the result timer tick this often.
    void ticks(int count);

    // The unit's answer to an EPV query of `property`.
    static void answerEpv(FakeUnit& unit, int property, const QString& value);

    EngineRig& rig() { return m_rig; }
    AisController& engine() { return m_rig.engine(); }
    FakeUnit& unit() { return m_rig.unit(); }
    int tickMs() const { return m_tickMs; }

private:
    EngineRig m_rig;
    int m_tickMs;
    std::unique_ptr<QSignalSpy> m_reports;
    std::unique_ptr<QSignalSpy> m_errors;
    std::unique_ptr<QSignalSpy> m_sent;
};
