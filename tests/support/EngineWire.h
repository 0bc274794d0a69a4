#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

#include "EngineRig.h"

// The line between the engine and a fake unit as a test sees it: what the
// engine writes for one operation, exactly as the unit read it, and lines
// the unit sends with a way to know that the engine has handled them.
//
//   EngineRig rig(EngineWire::silentUnit());
//   QVERIFY(rig.open(AisController::Tarvel));
//   EngineWire wire(rig);
//   QCOMPARE(wire.linesOf([](AisController& e) { e.GetVesselType(); }),
//            QList<QByteArray>{EngineWire::frame("$U0AIQ,VSD")});
class EngineWire
{
public:
    using Operation = std::function<void(AisController&)>;

    explicit EngineWire(EngineRig& rig);

    // The usual fixture: a new rig around `unit` in `rig`, opened as `kind`,
    // and its wire in `wire` (the old wire goes first). False, with no wire,
    // when the rig did not open.
    static bool open(std::unique_ptr<EngineRig>& rig, std::unique_ptr<EngineWire>& wire, int kind,
                     std::unique_ptr<FakeUnit> unit);

    // A unit that answers nothing, so that every request stays pending.
    static std::unique_ptr<FakeUnit> silentUnit();

    // `text` (start character through the last data character) with '*',
    // the checksum and CR LF, written out here apart from the program's codec.
    static QByteArray frame(const QByteArray& text);

    // Lines of a test's table as the unit reads them: a test-mode command
    // ("#...") or a sentence that holds its checksum as written, with CR LF;
    // any other sentence through frame().
    static QList<QByteArray> asRead(const QList<QByteArray>& lines);

    // The lines the engine sent while `op` ran (nothing that was on its way
    // before), after the engine's pending list was emptied; a line
    // "<timeout>" when the line did not come through.
    QList<QByteArray> linesOf(const Operation& op);

    // True once the engine has handled every line the unit sent before:
    // a text message sent after them has been reported.
    bool sync();
    // Sentences completed by the unit, then sync().
    bool sendSentences(const QList<QByteArray>& bodies);
    // Lines sent as they are (CR LF added), then sync().
    bool sendLines(const QStringList& lines);

    // The text identifier of sync()'s messages; tests leave it alone.
    static constexpr int SyncTextId = 99;
    static bool IsSyncText(const QString& text);

private:
    bool drain();

    EngineRig& m_rig;
    int m_syncs = 0;
    int m_drains = 0;
};
