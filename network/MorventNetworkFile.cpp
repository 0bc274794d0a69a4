/*
 * Converts between the text of a unit's network file and a settings struct, in both directions,
 * from one table that gives each key's spelling, its kind and the struct member it fills. Reading
 * splits the content into lines, finds the key of each and stores its value; writing and comparing
 * walk the same table. A setting takes part in any of these only through its row.
 */
#include "MorventNetworkFile.h"

#include <QStringList>

const char kUnitNetworkFilePath[] = "/cfg/usernet.cfg";

namespace {

// The number flag decides which of the two member pointers is used; the other is null and must not
// be applied.
struct KeyRow
{
    const char *name;
    bool number;
    QString MorventNetworkSettings::*text;
    int MorventNetworkSettings::*value;
};

// Rows are indexed by Key, so their order must follow the enum. It is also the order in which
// write() puts out the lines.
const KeyRow kKeys[MorventNetworkFile::KeyCount] = {
    {"apssid", false, &MorventNetworkSettings::apssid, nullptr},
    {"appasswd", false, &MorventNetworkSettings::appasswd, nullptr},
    {"apipaddr", false, &MorventNetworkSettings::apipaddr, nullptr},
    {"apsubnet", false, &MorventNetworkSettings::apsubnet, nullptr},
    {"apgateway", false, &MorventNetworkSettings::apgateway, nullptr},
    {"port", true, nullptr, &MorventNetworkSettings::port},
    {"wifimode", true, nullptr, &MorventNetworkSettings::wifimode},
    {"networkssid", false, &MorventNetworkSettings::networkssid, nullptr},
    {"networkauth", true, nullptr, &MorventNetworkSettings::networkauth},
    {"networkpasswd", false, &MorventNetworkSettings::networkpasswd, nullptr},
    {"networkprotocol", true, nullptr, &MorventNetworkSettings::networkprotocol},
    {"listenerport", true, nullptr, &MorventNetworkSettings::listenerport},
    {"stationdchpmode", true, nullptr, &MorventNetworkSettings::stationdchpmode},
    {"stationipaddr", false, &MorventNetworkSettings::stationipaddr, nullptr},
    {"stationsubnet", false, &MorventNetworkSettings::stationsubnet, nullptr},
    {"stationgateway", false, &MorventNetworkSettings::stationgateway, nullptr},
    {"hostname", false, &MorventNetworkSettings::hostname, nullptr},
};

}  // namespace

bool MorventNetworkSettings::operator==(const MorventNetworkSettings &other) const
{
    for (const KeyRow &row : kKeys) {
        if (row.number ? this->*row.value != other.*row.value : this->*row.text != other.*row.text)
            return false;
    }
    return true;
}

namespace MorventNetworkFile {

const char *keyName(Key key)
{
    return key >= 0 && key < KeyCount ? kKeys[key].name : "";
}

bool isNumberKey(Key key)
{
    return key >= 0 && key < KeyCount && kKeys[key].number;
}

QByteArray write(const MorventNetworkSettings &settings)
{
    QByteArray file("[wifi]\r\n");
    for (const KeyRow &row : kKeys) {
        QString value;
        if (row.number) {
            value = QString::number(settings.*row.value);
        } else {
            value = settings.*row.text;
            // An empty text gets no line, so reading the result into other settings leaves that
            // member as it was instead of clearing it. Numbers are written even when 0.
            if (value.isEmpty())
                continue;
        }
        file += QByteArray(row.name) + '=' + value.toUtf8() + "\r\n";
    }
    return file;
}

Key parseLine(const QString &line, QString *value)
{
    QString bare = line;
    bare.remove(QLatin1Char(' '));
    for (int i = 0; i < KeyCount; ++i) {
        // Only the beginning of the line is compared, after blanks are gone: "port = 5000" becomes
        // "port=5000", matches port and yields "5000".
        if (!bare.startsWith(QLatin1String(kKeys[i].name)))
            continue;
        if (value) {
            const QStringList parts = bare.split(QLatin1Char('='));
            *value = parts.size() > 1 ? parts.at(1) : QString();
        }
        return Key(i);
    }
    if (value)
        value->clear();
    return KeyCount;
}

void store(Key key, const QString &value, MorventNetworkSettings &settings)
{
    if (key < 0 || key >= KeyCount)
        return;
    const KeyRow &row = kKeys[key];
    if (row.number) {
        bool ok = false;
        const int number = value.toInt(&ok, 10);
        // The conversion also fails on overflow, so "99999999999" stores 0.
        settings.*row.value = ok ? number : 0;
    } else {
        settings.*row.text = value;
    }
}

int read(const QByteArray &content, MorventNetworkSettings &settings)
{
    int set = 0;
    const QString text = QString::fromUtf8(content);
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Without this the CR would stay at the end of a text value. Lines ended by LF alone are
        // read as well.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        QString value;
        const Key key = parseLine(line, &value);
        if (key == KeyCount)
            continue;
        store(key, value, settings);
        // Counts lines, not distinct keys: a repeated key counts twice, and its last value stands.
        ++set;
    }
    return set;
}

}  // namespace MorventNetworkFile
