#pragma once

#include <QString>
#include <QStringList>

// The beginning of a voyage-data output file as the voyage-data tab shows it:
// the file read in lines of at most 99 characters (a longer line comes as
// several), each without its trailing white space; after the 100th the
// preview ends with "...", whether or not more follows. Empty when the file
// cannot be opened.
QStringList vdrLogPreview(const QString &path);
