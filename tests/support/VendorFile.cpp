/*
 * Builds a configuration file in memory and writes it out scrambled. text() joins the lines and
 * adds the checksum over the plain bytes; write() scrambles the result, checksum line included.
 */
#include "VendorFile.h"

#include <QDir>
#include <QFile>

QByteArray VendorFile::testKey()
{
    return QByteArray::fromHex("0F1E2D3C4B5A6978");
}

// XOR undoes itself, so a second pass with the same key restores the plain bytes. The key must not
// be empty.
QByteArray VendorFile::scramble(const QByteArray& plain, const QByteArray& key)
{
    QByteArray out = plain;
    for (int i = 0; i < out.size(); ++i)
        out[i] = char(out.at(i) ^ key.at(i % key.size()));
    return out;
}

unsigned char VendorFile::checksumOf(const QByteArray& body)
{
    unsigned char sum = '#';
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    return sum;
}

// For the body "A" the sum is 35 XOR 65 = 98, giving "A#98" and the line end.
QByteArray VendorFile::withChecksum(const QByteArray& body)
{
    return body + '#' + QByteArray::number(checksumOf(body)) + "\r\n";
}

QByteArray VendorFile::text(const QString& firstLine, const QStringList& entries)
{
    QByteArray body = firstLine.toLatin1() + "|\r\n";
    for (const QString& entry : entries)
        body += entry.toLatin1() + "\r\n";
    return withChecksum(body);
}

QString VendorFile::write(const QString& dir, const QString& name, const QByteArray& plain,
                          const QByteArray& key)
{
    const QString path = QDir(dir).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(scramble(plain, key));
    return path;
}
