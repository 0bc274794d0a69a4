#pragma once

#include <QByteArray>
#include <QString>

// The network configuration file that a unit with a Morvent network module
// keeps on its own file system: a "[wifi]" section line and one key=value
// line per setting, UTF-8, lines ended by CR LF.

// The file's path on the unit.
extern const char kUnitNetworkFilePath[];

// One value per key of the file, with the values a unit starts from.
struct MorventNetworkSettings
{
    QString apssid;
    QString appasswd;
    QString apipaddr;
    QString apsubnet;
    QString apgateway;
    int port = 5000;
    int wifimode = 1;          // 0 none, 1 access point, 2 station
    QString networkssid;
    int networkauth = 2;       // 2 WPA/WPA2 PSK, 1 open
    QString networkpasswd;
    int networkprotocol = 1;   // 1 TCP, 2 UDP
    int listenerport = 5000;
    int stationdchpmode = 1;   // 2 DHCP, 1 static addresses
    QString stationipaddr;
    QString stationsubnet;
    QString stationgateway;
    QString hostname;

    bool operator==(const MorventNetworkSettings &other) const;
    bool operator!=(const MorventNetworkSettings &other) const { return !(*this == other); }
};

namespace MorventNetworkFile {

// The keys in the order the file holds them.
enum Key {
    ApSsid,
    ApPasswd,
    ApIpAddr,
    ApSubnet,
    ApGateway,
    Port,
    WifiMode,
    NetworkSsid,
    NetworkAuth,
    NetworkPasswd,
    NetworkProtocol,
    ListenerPort,
    StationDchpMode,
    StationIpAddr,
    StationSubnet,
    StationGateway,
    HostName,
    KeyCount
};

// The key as the file spells it.
const char *keyName(Key key);
// True for the keys that hold a decimal number.
bool isNumberKey(Key key);

// The file for the settings: the section line, then every number key and
// every text key whose value is not empty.
QByteArray write(const MorventNetworkSettings &settings);

// The key a line of the file sets and its value text. Blanks are removed
// wherever they stand; the first key of the file's order that the line
// begins with decides; the value is the text between the first and the
// second '=' (empty without '='). KeyCount when the line sets no key (the
// section line among them).
Key parseLine(const QString &line, QString *value);

// Stores a value text under its key: text keys as they are, number keys as
// decimal integers (0 for a text that is no number).
void store(Key key, const QString &value, MorventNetworkSettings &settings);

// Reads every line of a file into the settings; keys the file does not hold
// keep their values. Returns how many lines set a key.
int read(const QByteArray &content, MorventNetworkSettings &settings);

}  // namespace MorventNetworkFile
