#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// What one kind of unit answers, as tables: the commands of its shell and
// the other lines it reacts to. A profile is plain data; `FakeUnit` plays it.
// Tests may copy a profile from a factory below and change rows before they
// hand it to a `FakeUnit`.
struct FakeUnitProfile
{
    enum class Match { Exact, Prefix, Regex };

    // One command of the unit's shell, matched against the command text with
    // its escapes removed. `values` are the answers in turn (the last one
    // repeats); in a Regex row \1 to \9 stand for the captured texts. A
    // command sent at an access level below `level` is refused.
    struct ShellRow
    {
        Match match;
        QString pattern;
        int level;
        QStringList values;
        int code = 255;
        // Lines the unit prints after its reply, such as a start-up banner
        // after a reset.
        QStringList after;
        // How often the unit has answered the row; picks the next value.
        int answered = 0;
    };

    // Any other line. A received sentence is matched from its start
    // character through its last data character (a sentence whose checksum
    // is wrong is ignored), any other line without its line end.
    struct LineRow
    {
        Match match;
        QString pattern;
        QStringList replies;
        // The row applies only in this state of the unit; empty for any state.
        QString inState;
        // The state the unit is in after the row; empty to stay.
        QString toState;
    };

    // The values a unit compares what it is sent with. Real units carry
    // those of the build; tests use their own.
    struct Codes
    {
        QStringList access; // index = access level 0 to 3
        QString testModePhrase;
        QString accessPhrase; // of an Olvane unit's access sentence
    };

    QString name;
    int baudRate = 38400;
    bool hasShell = true;
    QString replyVendor = QStringLiteral("DXV");
    QStringList accessCodes;
    QVector<ShellRow> shell;
    QVector<LineRow> lines;
    // States of the line table in which something else has the line (a
    // network module in command mode): the shell hears nothing, and command
    // sentences go to the line table like any other line.
    QStringList shellDeafStates;

    // Replies and after-lines that begin with '$' or '!' and hold no '*' are
    // completed with their checksum; every line gets CR LF.

    static Codes testCodes();
    // The values the program was built with: a unit the program itself can
    // talk to (the command-line tool serves these by default).
    static Codes buildCodes();

    // Makes a unit with a shell report these feature bits (those of the
    // detection's report: 0x01 network module, with the module on the line,
    // 0x02 anti-tamper lock in `lockState` ("LOCKED", "UNMOUNTED" or
    // "UNLOCKED"), 0x04 logging, 0x08 Orbicast, 0x10 the Morvent board,
    // powered, 0x20 BeiDou, 0x40 the Morvent log, which needs 0x10, with the
    // log's build and the logging switch answered). False,
    // with the profile unchanged, for bits it cannot report.
    bool setFeatures(int bits, const QString &lockState = QStringLiteral("UNLOCKED"));

    static FakeUnitProfile tarvel(const Codes &codes = testCodes());
    static FakeUnitProfile tarvelIICS(const Codes &codes = testCodes());
    static FakeUnitProfile tarvelIISO(const Codes &codes = testCodes());
    static FakeUnitProfile vossik(const Codes &codes = testCodes());
    static FakeUnitProfile olvaneIII(const Codes &codes = testCodes());
    static FakeUnitProfile classA(const Codes &codes = testCodes());

    // The families by the names the command-line tool takes
    // ("tarvel", "tarvel-ii-cs", "tarvel-ii-so", "vossik", "olvane-iii", "class-a").
    static QStringList familyNames();
    static bool byName(const QString &name, const Codes &codes, FakeUnitProfile *profile);
};
