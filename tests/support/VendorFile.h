#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Vendor configuration files made by a test, scrambled with the test's own
// key: what the maker would hand a customer, built independently of the
// program's reader so that a test checks one against the other.
//
//   const QByteArray text = VendorFile::text("PCA0412345", {"mmsi|0|3|8|5|987|"});
//   const QString path = VendorFile::write(dir.path(), "unit.cfg", text);
class VendorFile
{
public:
    // Eight bytes, unlike the build's key.
    static QByteArray testKey();
    static QString testFirstTag() { return QStringLiteral("TEST-TAG-ONE"); }
    static QString testSecondTag() { return QStringLiteral("TEST-TAG-TWO"); }

    // Every byte XORed with the key byte at its position modulo 8.
    static QByteArray scramble(const QByteArray& plain, const QByteArray& key = testKey());

    // The XOR of every byte of `body` and of the "#" that follows it.
    static unsigned char checksumOf(const QByteArray& body);
    // `body`, then "#", the checksum in decimal and CR LF.
    static QByteArray withChecksum(const QByteArray& body);

    // A whole file: `firstLine` followed by "|" CR LF, each entry line
    // followed by CR LF, then the checksum line.
    static QByteArray text(const QString& firstLine, const QStringList& entries);

    // Writes `plain` scrambled into `dir`/`name` and returns the path.
    static QString write(const QString& dir, const QString& name, const QByteArray& plain,
                         const QByteArray& key = testKey());
};
