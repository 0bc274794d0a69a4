/*
 * Runs unit detection against a fake unit and records what the engine reports. The constructor
 * sets the timer, replaces the information box and attaches the signal spies before start() opens
 * the link, so that reports from the first probe on are recorded. The waiting methods run the
 * event loop; the queries read the spies and the lines the unit received.
 */
#include "DetectionRig.h"

#include <QTest>

DetectionRig::DetectionRig(std::unique_ptr<FakeUnit> unit, int tickMs)
    : m_rig(std::move(unit))
    , m_tickMs(tickMs)
{
    AisController& e = m_rig.engine();
    if (tickMs != AisController::ResultIntervalSearchingMs)
        e.SetResultTimerIntervals(tickMs, AisController::ResultIntervalIdentifiedMs);
    e.SetInformationBox([this](const QString& text) {
        boxes << text;
        if (whileBoxIsOpen)
            whileBoxIsOpen();
        // Taken after the callback returns, so reports that arrived while it ran are included; the
        // figure added is the total since construction.
        reportsWhileBoxWasOpen += m_reports->count();
    });
    m_reports.reset(new QSignalSpy(&e, &AisController::AISDeviceType));
    m_errors.reset(new QSignalSpy(&e, &AisController::Error));
    m_sent.reset(new QSignalSpy(&e, &AisController::Send));
}

bool DetectionRig::start()
{
    return m_rig.open(AisController::Unknown);
}

bool DetectionRig::waitForReport(int timeoutMs)
{
    return QTest::qWaitFor([this] { return m_reports->count() > 0; }, timeoutMs);
}

DetectionRig::Report DetectionRig::report(int index) const
{
    Report r;
    // An index out of range yields the default report, -1 for both numbers, instead of an
    // out-of-bounds access.
    if (index < 0 || index >= m_reports->count())
        return r;
    const QList<QVariant>& args = m_reports->at(index);
    r.kind = args.at(0).toInt();
    r.features = args.at(1).toInt();
    r.lockState = args.at(2).toString();
    return r;
}

QStringList DetectionRig::errors() const
{
    QStringList texts;
    for (const QList<QVariant>& args : *m_errors)
        texts << args.first().toString();
    return texts;
}

int DetectionRig::linesContaining(const QByteArray& text)
{
    // The target is fixed here, while received() counts afresh on each poll because lines keep
    // arriving during the wait.
    int sent = 0;
    for (const QList<QVariant>& args : *m_sent)
        sent += args.first().toString().toLatin1().contains(text) ? 1 : 0;
    const auto received = [&] {
        int count = 0;
        for (const QByteArray& line : m_rig.unit().received())
            count += line.contains(text) ? 1 : 0;
        return count;
    };
    // A line the unit never gets (sent while the link was down) only costs the wait.
    (void)QTest::qWaitFor([&] { return received() >= sent; }, 5000);
    return received();
}

void DetectionRig::ticks(int count)
{
    QTest::qWait(count * m_tickMs);
}

void DetectionRig::answerEpv(FakeUnit& unit, int property, const QString& value)
{
    // Property 5 with value 1 is asked as "$PDXV,EPV,Q,5,S," and answered "$PDXV,EPV,R,5,S,1".
    const QString query = QStringLiteral("$PDXV,EPV,Q,%1,S,").arg(property);
    unit.profile().lines.append({FakeUnitProfile::Match::Exact, query,
                                 {QStringLiteral("$PDXV,EPV,R,%1,S,%2").arg(property).arg(value)},
                                 QString(), QString()});
}
