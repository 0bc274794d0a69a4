/*
 * Feeds numbered pieces to FragmentAssembly and checks the verdict on each one together with the
 * text the slot holds afterwards. Within a slot a text grows by the next expected number under an
 * unchanged count; number 1 starts it afresh, and a piece that breaks the sequence empties it. The
 * table-driven test covers these rules with QString pieces, and two further tests cover the
 * Latin-1 overload and the reuse of a slot's buffer.
 */
#include <QtTest>

#include "FragmentAssembly.h"

// Reassembly of texts that come in numbered pieces: order, completeness and
// the bound on what a slot may hold.
class TestFragmentAssembly : public QObject
{
    Q_OBJECT

private slots:
    void pieces_data()
    {
        // Each piece "slot count number text"; results P(artial), C(omplete), D(ropped).
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QString>("results");
        QTest::addColumn<QString>("text");  // of slot 0 at the end

        QTest::newRow("single piece") << QStringList{"0 1 1 abc"} << "C" << "abc";
        QTest::newRow("in order") << QStringList{"0 3 1 a", "0 3 2 b", "0 3 3 c"} << "PPC" << "abc";
        QTest::newRow("missing middle") << QStringList{"0 3 1 a", "0 3 3 c"} << "PD" << "";
        // Piece 2 finds no text to continue and is dropped, yet leaves the slot usable: piece 1
        // then starts normally.
        QTest::newRow("out of order") << QStringList{"0 2 2 b", "0 2 1 a"} << "DP" << "a";
        // Completion ends the sequence, so a second copy of piece 2 is out of order and also
        // discards the finished "ab".
        QTest::newRow("repeated piece") << QStringList{"0 2 1 a", "0 2 2 b", "0 2 2 b"} << "PCD" << "";
        QTest::newRow("restart") << QStringList{"0 2 1 old", "0 2 1 new", "0 2 2 !"} << "PPC" << "new!";
        QTest::newRow("count changes") << QStringList{"0 3 1 a", "0 2 2 b"} << "PD" << "";
        QTest::newRow("number 0") << QStringList{"0 2 0 a"} << "D" << "";
        QTest::newRow("number beyond count") << QStringList{"0 2 3 a"} << "D" << "";
        QTest::newRow("too many pieces") << QStringList{"0 5 1 a"} << "D" << "";
        // Two pieces fill all 10 characters; "x" would make 11, so it is dropped and the 10
        // already held go with it.
        QTest::newRow("past the bound") << QStringList{"0 4 1 12345", "0 4 2 12345", "0 4 3 x"} << "PPD" << "";
        QTest::newRow("exactly the bound") << QStringList{"0 2 1 12345", "0 2 2 12345"} << "PC" << "1234512345";
        QTest::newRow("slots apart") << QStringList{"0 2 1 a", "1 2 1 x", "1 2 2 y", "0 2 2 b"} << "PPCC" << "ab";
        QTest::newRow("slot out of range") << QStringList{"2 1 1 a", "-1 1 1 a"} << "DD" << "";
        QTest::newRow("complete text stays until the next piece")
            << QStringList{"0 1 1 done", "1 1 1 other"} << "CC" << "done";
    }

    void pieces()
    {
        QFETCH(QStringList, pieces);
        QFETCH(QString, results);
        QFETCH(QString, text);

        // Two slots (0 and 1), at most 4 pieces and 10 characters per text; the rows above are
        // built around these limits.
        FragmentAssembly assembly(2, 4, 10);
        QString got;
        for (const QString& piece : pieces) {
            const QStringList f = piece.split(QLatin1Char(' '));
            const FragmentAssembly::Result r = assembly.Add(f.at(0).toInt(), f.at(1).toInt(), f.at(2).toInt(), f.at(3));
            // Indexing relies on Partial, Complete and Dropped having the values 0, 1 and 2.
            got += QLatin1Char("PCD"[int(r)]);
            QVERIFY(assembly.Text(0).size() <= assembly.MaxCharacters());
        }
        QCOMPARE(got, results);
        QCOMPARE(assembly.Text(0), text);
    }

    // The Latin-1 form (AIS payloads) follows the same rules.
    void latin1Pieces()
    {
        FragmentAssembly assembly(1, 2, 8);
        QCOMPARE(assembly.Add(0, 2, 1, QLatin1String("55P5")), FragmentAssembly::Partial);
        QCOMPARE(assembly.Add(0, 2, 2, QLatin1String("w1@")), FragmentAssembly::Complete);
        QCOMPARE(assembly.Text(0), QStringLiteral("55P5w1@"));
        QCOMPARE(assembly.Add(0, 2, 2, QLatin1String("w1@")), FragmentAssembly::Dropped);
        QCOMPARE(assembly.Text(0), QString());
    }

    // A slot reuses its storage: texts of the same size need no new memory.
    void storageIsReused()
    {
        FragmentAssembly assembly(1, 3, 30);
        assembly.Add(0, 3, 1, QStringLiteral("0123456789"));
        // Keep the pointer, not a QString copy: a copy would share the buffer and force the next
        // write to detach to new memory.
        const QChar* storage = assembly.Text(0).constData();
        for (int i = 0; i < 100; ++i) {
            assembly.Add(0, 3, 1, QStringLiteral("0123456789"));
            assembly.Add(0, 3, 2, QStringLiteral("0123456789"));
            QCOMPARE(assembly.Add(0, 3, 3, QStringLiteral("0123456789")), FragmentAssembly::Complete);
            QCOMPARE(assembly.Text(0).constData(), storage);
        }
        assembly.Clear();
        QCOMPARE(assembly.Text(0), QString());
    }
};

QTEST_GUILESS_MAIN(TestFragmentAssembly)
#include "tst_fragmentassembly.moc"
