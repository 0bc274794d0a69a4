/*
 * Checks both directions of a "key=value" settings file: write() turns a settings struct into
 * exact bytes, parseLine() turns one line into a key and a value, and read() applies whole files
 * to an existing struct. Reading changes only the keys found, so the struct passed in supplies
 * whatever the file lacks. The two directions are not symmetric, since reading drops blanks and
 * cuts a value at a second '='; the final round trip therefore keeps to values without either.
 */
#include <QtTest>

#include "MorventNetworkFile.h"

// Needed so that QtTest can hold the struct in a data column and QFETCH it back.
Q_DECLARE_METATYPE(MorventNetworkSettings)

// The network configuration file of a unit with a Morvent network module,
// written from the settings and read back line by line.
class TestMorventNetworkFile : public QObject
{
    Q_OBJECT

private slots:
    void writesTheNumberKeysAlwaysAndTextKeysWhenSet_data()
    {
        QTest::addColumn<MorventNetworkSettings>("settings");
        QTest::addColumn<QByteArray>("file");

        // Unset text keys are left out entirely, not written as empty lines, while the numbers
        // appear even at their defaults. Lines end in CR LF, including the last.
        QTest::newRow("defaults: the section and the six numbers")
            << MorventNetworkSettings()
            << QByteArray("[wifi]\r\nport=5000\r\nwifimode=1\r\nnetworkauth=2\r\nnetworkprotocol=1\r\n"
                          "listenerport=5000\r\nstationdchpmode=1\r\n");

        MorventNetworkSettings all;
        all.apssid = "Boat_AP";
        // The '=' inside the value is written as it stands, without escaping or quoting.
        all.appasswd = "s3cret=pass";
        all.apipaddr = "192.168.4.1";
        all.apsubnet = "255.255.255.0";
        all.apgateway = "192.168.4.254";
        // A number beyond the 16-bit port range shows that write() does not clamp.
        all.port = 70000;
        all.wifimode = 2;
        all.networkssid = "Marina";
        all.networkauth = 1;
        all.networkpasswd = "harbour-wifi";
        all.networkprotocol = 2;
        all.listenerport = 2000;
        all.stationdchpmode = 2;
        all.stationipaddr = "10.0.0.7";
        all.stationsubnet = "255.0.0.0";
        all.stationgateway = "10.0.0.1";
        all.hostname = "vessel-7";
        QTest::newRow("every key, in the file's order, numbers as written")
            << all
            << QByteArray("[wifi]\r\napssid=Boat_AP\r\nappasswd=s3cret=pass\r\napipaddr=192.168.4.1\r\n"
                          "apsubnet=255.255.255.0\r\napgateway=192.168.4.254\r\nport=70000\r\nwifimode=2\r\n"
                          "networkssid=Marina\r\nnetworkauth=1\r\nnetworkpasswd=harbour-wifi\r\n"
                          "networkprotocol=2\r\nlistenerport=2000\r\nstationdchpmode=2\r\n"
                          "stationipaddr=10.0.0.7\r\nstationsubnet=255.0.0.0\r\nstationgateway=10.0.0.1\r\n"
                          "hostname=vessel-7\r\n");

        MorventNetworkSettings utf8;
        utf8.hostname = QString::fromUtf8("B\xc3\xa5t");
        utf8.port = -1;
        QTest::newRow("text as UTF-8, a negative number in decimal")
            << utf8
            << QByteArray("[wifi]\r\nport=-1\r\nwifimode=1\r\nnetworkauth=2\r\nnetworkprotocol=1\r\n"
                          "listenerport=5000\r\nstationdchpmode=1\r\nhostname=B\xc3\xa5t\r\n");
    }
    void writesTheNumberKeysAlwaysAndTextKeysWhenSet()
    {
        QFETCH(MorventNetworkSettings, settings);
        QFETCH(QByteArray, file);
        QCOMPARE(MorventNetworkFile::write(settings), file);
    }

    void readsOneLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("value");

        using namespace MorventNetworkFile;
        QTest::newRow("plain") << "apssid=Boat_AP" << int(ApSsid) << "Boat_AP";
        // Blanks are removed everywhere, not just trimmed at the ends: "host name" becomes the key
        // hostname and "my  vessel" becomes "myvessel".
        QTest::newRow("blanks around key, '=' and inside the value")
            << "  host name = my  vessel  " << int(HostName) << "myvessel";
        // The value is the part between the first and second '=', so "abc=def" yields "abc".
        QTest::newRow("a second '=' cuts the value") << "networkpasswd=abc=def" << int(NetworkPasswd) << "abc";
        QTest::newRow("no '=' gives an empty value") << "port" << int(Port) << "";
        QTest::newRow("nothing after '='") << "appasswd=" << int(ApPasswd) << "";
        // KeyCount is the result for a line that matches no key, and the value then comes back
        // empty.
        QTest::newRow("the section line sets nothing") << "[wifi]" << int(KeyCount) << "";
        QTest::newRow("an unknown key sets nothing") << "colour=blue" << int(KeyCount) << "";
        QTest::newRow("an empty line sets nothing") << "" << int(KeyCount) << "";
        QTest::newRow("keys are case-sensitive") << "PORT=7" << int(KeyCount) << "";
        // Matching is by prefix: "portable" begins with "port", so it counts as Port with the
        // value "9". Keys sharing a beginning therefore depend on being told apart by their full
        // names, as the next row checks.
        QTest::newRow("the first key the line begins with decides") << "portable=9" << int(Port) << "9";
        QTest::newRow("networkssid is not taken for another network key")
            << "networkssid=Marina" << int(NetworkSsid) << "Marina";
        QTest::newRow("station address") << "stationipaddr = 10.0.0.7" << int(StationIpAddr) << "10.0.0.7";
    }
    void readsOneLine()
    {
        QFETCH(QString, line);
        QFETCH(int, key);
        QFETCH(QString, value);
        // A non-empty start value proves that parseLine overwrites the output even when no key
        // matches or the value is empty.
        QString read = "untouched";
        QCOMPARE(int(MorventNetworkFile::parseLine(line, &read)), key);
        QCOMPARE(read, value);
    }

    void storesNumbersAsDecimalAndTextAsItStands_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("hostname");

        QTest::newRow("number") << "port=2000" << 2000 << "";
        // The whole value must be a decimal number; "20x0" gives 0, not the leading 20. As the
        // default port is 5000, a result of 0 also shows that the field was really written.
        QTest::newRow("not a number gives 0") << "port=20x0" << 0 << "";
        QTest::newRow("no '=' gives 0") << "port" << 0 << "";
        QTest::newRow("above the spin box's range is kept") << "port=70000" << 70000 << "";
        QTest::newRow("hex is no number") << "port=0x10" << 0 << "";
        // Only hostname is in the line, so port keeps its default of 5000.
        QTest::newRow("text key") << "hostname=Sea Breeze" << 5000 << "SeaBreeze";
    }
    void storesNumbersAsDecimalAndTextAsItStands()
    {
        QFETCH(QString, line);
        QFETCH(int, port);
        QFETCH(QString, hostname);
        MorventNetworkSettings settings;
        // read() returns how many keys it set. A value that is not a number still counts, as its
        // field is set to 0.
        QCOMPARE(MorventNetworkFile::read(line.toUtf8(), settings), 1);
        QCOMPARE(settings.port, port);
        QCOMPARE(settings.hostname, hostname);
    }

    void readsAWholeFileAndKeepsWhatItLacks()
    {
        MorventNetworkSettings settings;
        settings.hostname = "kept";
        settings.networkpasswd = "kept too";
        // Mixes CR LF with a bare LF, and includes a blank line and blanks around '=', all of
        // which must be accepted.
        const QByteArray file = "[wifi]\r\napssid=Boat_AP\r\nport = 6000\nwifimode=2\r\n\r\nnetworkprotocol=2\r\n";
        // The four are apssid, port, wifimode and networkprotocol; the section line and the blank
        // line are not counted.
        QCOMPARE(MorventNetworkFile::read(file, settings), 4);
        QCOMPARE(settings.apssid, QString("Boat_AP"));
        QCOMPARE(settings.port, 6000);
        QCOMPARE(settings.wifimode, 2);
        QCOMPARE(settings.networkprotocol, 2);
        QCOMPARE(settings.hostname, QString("kept"));
        QCOMPARE(settings.networkpasswd, QString("kept too"));
    }

    // What is written reads back as it was, for values the file can carry
    // (no blanks, no '=').
    void roundTrip()
    {
        MorventNetworkSettings written;
        written.apssid = "Boat_AP";
        written.appasswd = "Ab1!#$%&'()*+,-./:;<>?@[]^_`{|}~";
        written.apipaddr = "192.168.4.1";
        // Differs from the default of 1, so a zero must be both written and read back for the
        // structs to match.
        written.wifimode = 0;
        written.networkauth = 1;
        written.stationdchpmode = 2;
        written.hostname = QString::fromUtf8("b\xc3\xa5t");
        MorventNetworkSettings read;
        // Moved off the default 5000 so that equality proves the file's numbers were applied. Text
        // fields stay empty here because write() omits empty ones, and a value already present
        // would survive the read.
        read.port = 1;
        read.listenerport = 1;
        MorventNetworkFile::read(MorventNetworkFile::write(written), read);
        QVERIFY(read == written);
    }
};

// No application object is created, as the code under test only converts data and needs no event
// loop.
QTEST_APPLESS_MAIN(TestMorventNetworkFile)

#include "tst_morventnetworkfile.moc"
