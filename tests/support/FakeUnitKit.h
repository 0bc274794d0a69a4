#pragma once

#include <memory>

#include "FakeAntiTamperLock.h"
#include "FakeUnit.h"
#include "FakeUnitFiles.h"
#include "FakeUnitMemory.h"
#include "FakeUnitTraffic.h"

// A fake unit with all it takes to be pointed at by the whole program: it
// keeps what it is written (FakeUnitMemory), holds a network file and a data
// log that it moves by XMODEM-1K when asked (FakeUnitFiles), answers its
// anti-tamper lock's commands with a password when the profile reports the
// lock, and, with `stations` above 0, talks by itself (FakeUnitTraffic),
// keeping quiet while a file moves.
//
//   FakeUnitKit kit(profile, 200);
//   ... the program opens kit.unit.portPath() ...
class FakeUnitKit
{
public:
    FakeUnitKit(const FakeUnitProfile &profile, int stations, int bytesPerSecond = 0,
                const QString &lockPassword = QStringLiteral("Quay42"));

    FakeUnit unit;
    FakeUnitMemory memory;
    FakeUnitFiles files;
    std::unique_ptr<FakeAntiTamperLock> lock;
    std::unique_ptr<FakeUnitTraffic> traffic;
};
