#include "EngineWire.h"

#include <QSignalSpy>
#include <QTest>

#include "AisControllerTestAccess.h"

namespace {
const char kBlankLine[] = "\r\n";
const char kSyncPrefix[] = "sync ";
}  // namespace

EngineWire::EngineWire(EngineRig& rig)
    : m_rig(rig)
{
}

bool EngineWire::open(std::unique_ptr<EngineRig>& rig, std::unique_ptr<EngineWire>& wire, int kind,
                      std::unique_ptr<FakeUnit> unit)
{
    wire.reset();
    rig.reset(new EngineRig(std::move(unit)));
    if (!rig->open(kind))
        return false;
    wire.reset(new EngineWire(*rig));
    return true;
}

QList<QByteArray> EngineWire::asRead(const QList<QByteArray>& lines)
{
    QList<QByteArray> out;
    for (const QByteArray& line : lines)
        out << (line.startsWith('#') || line.contains('*') ? line + kBlankLine : frame(line));
    return out;
}

std::unique_ptr<FakeUnit> EngineWire::silentUnit()
{
    FakeUnitProfile profile;
    profile.name = QStringLiteral("silent");
    profile.hasShell = false;
    return std::make_unique<FakeUnit>(profile);
}

QByteArray EngineWire::frame(const QByteArray& text)
{
    unsigned sum = 0;
    for (int i = 1; i < text.size(); ++i)
        sum ^= static_cast<unsigned char>(text.at(i));
    return text + '*' + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0') + "\r\n";
}

// A marker line goes out through the engine's own signal, the way every
// line of the engine goes; once the unit has read it, everything the
// engine wrote before has arrived. It is a line of its own that nothing
// else sends (the engine sends blank lines itself) and that no unit answers.
bool EngineWire::drain()
{
    const QByteArray marker = "#wire-" + QByteArray::number(++m_drains) + kBlankLine;
    emit m_rig.engine().Send(QString::fromLatin1(marker));
    return m_rig.unit().waitForLine(marker, 5000) >= 0;
}

QList<QByteArray> EngineWire::linesOf(const Operation& op)
{
    if (!drain())
        return {QByteArrayLiteral("<timeout>")};
    m_rig.unit().clearReceived();
    AisControllerTestAccess::ClearPending(m_rig.engine());
    op(m_rig.engine());
    if (!drain())
        return {QByteArrayLiteral("<timeout>")};
    QList<QByteArray> lines = m_rig.unit().received();
    // Up to the marker: whatever comes after is not the operation's.
    while (!lines.isEmpty() && !lines.last().startsWith("#wire-"))
        lines.removeLast();
    if (!lines.isEmpty())
        lines.removeLast();
    return lines;
}

bool EngineWire::IsSyncText(const QString& text)
{
    return text.startsWith(QLatin1String(kSyncPrefix));
}

bool EngineWire::sync()
{
    const QString text = QLatin1String(kSyncPrefix) + QString::number(++m_syncs);
    QSignalSpy texts(&m_rig.engine(), &AisController::TextMessageReceived);
    if (!m_rig.unit().sendSentence("$AITXT,01,01," + QByteArray::number(SyncTextId) + ',' + text.toLatin1()))
        return false;
    return QTest::qWaitFor([&] { return !texts.isEmpty() && texts.last().first().toString() == text; }, 5000);
}

bool EngineWire::sendSentences(const QList<QByteArray>& bodies)
{
    for (const QByteArray& body : bodies) {
        if (!m_rig.unit().sendSentence(body))
            return false;
    }
    return sync();
}

bool EngineWire::sendLines(const QStringList& lines)
{
    for (const QString& line : lines) {
        if (!m_rig.unit().send(line.toLatin1() + kBlankLine))
            return false;
    }
    return sync();
}
