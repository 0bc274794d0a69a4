/*
 * Reads the start of a text file into a list of trimmed lines, stopping at a fixed count so that a
 * long file is not loaded whole.
 */
#include "VdrLogPreview.h"

#include <QFile>

namespace {
const int kPreviewLines = 100;
const int kReadSize = 100; // one read stores at most 99 characters and a NUL
}

QStringList vdrLogPreview(const QString &path)
{
    QStringList lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    char buffer[kReadSize];
    while (!file.atEnd()) {
        const qint64 length = file.readLine(buffer, kReadSize);
        if (length < 0)
            break;
        QString line = QString::fromLatin1(buffer, int(length));
        int end = line.size();
        // The LF that readLine keeps goes here too; a blank line stays in the list as an empty
        // string.
        while (end > 0 && line.at(end - 1).isSpace())
            --end;
        line.truncate(end);
        lines << line;
        if (lines.size() == kPreviewLines) {
            lines << QStringLiteral("...");
            break;
        }
    }
    return lines;
}
