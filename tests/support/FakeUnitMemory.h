#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class FakeUnit;

// Makes a fake unit remember what it is told: a setting changes the answer
// to the query that reads it, so a configuration written to the unit is
// what it reports when read again.
//
//   auto unit = FakeUnit::vossik();
//   FakeUnitMemory memory(*unit);
//   ... the program writes "setmsg24ti 120" ...
//   ... and reads "getmsg24ti": the unit answers 120 ...
//
// It covers the settings of every family: static data (a name too long for
// one answer comes back in two sentences, as a unit sends it), MMSI, type of
// ship, the shell settings of Tarvel and Vossik units and the port rates and
// switch function of Olvane units, which an Olvane unit takes only right
// after its access sentence. It also keeps the items a vendor file sets
// ("nvseti"/"nvsets", the MMSI among them, which the unit then reports as
// its MMSI) and, while the network module is in command mode, its "set"
// commands, which change what its "get i", "get w" and "get a" list.
class FakeUnitMemory : public QObject
{
    Q_OBJECT
public:
    explicit FakeUnitMemory(FakeUnit &unit, QObject *parent = nullptr);

    // The unit's static data as it answers them now.
    QString vesselName() const { return m_name; }
    QString callSign() const { return m_callSign; }
    // The settings it took, as "command" texts or sentences, in order.
    QStringList taken() const { return m_taken; }

private:
    void onLine(const QByteArray &line);
    bool takeShellSetting(const QString &command);
    bool takeVendorItem(const QString &command);
    void reportMmsi(const QString &mmsi);
    bool takeModuleCommand(const QString &command);
    // Replaces the value of the line "<key>=..." in the listing of `get`.
    void setListing(const QString &get, const QString &key, const QString &value);
    QString listing(const QString &get, const QString &key) const;
    bool takeSentence(const QString &text);
    void setLineReplies(const QString &pattern, const QStringList &replies);
    void answerStaticData();

    FakeUnit &m_unit;
    QString m_callSign;
    QString m_name;
    QString m_dims[4];
    QStringList m_taken;
};
