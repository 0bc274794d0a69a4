#pragma once

#include <QString>

class QSignalSpy;

// Where a secret shows up outside the wire: among the lines the link showed
// as sent (`sent`) or as received (`shown`), both spies on signals whose
// first argument is the line, or in the traffic log at `logPath`; also a
// log that holds no mask at all (nothing was masked, or nothing logged).
// A description of the first such place; empty when there is none.
QString SecretLeak(const QSignalSpy& sent, const QSignalSpy& shown, const QString& logPath,
                   const QString& secret);
