#pragma once
// What Morvane asks of the machine it runs on: its memory, and the sizes a run may be given in
// the environment (MORVANE_SPILL_MB and the like, in decimal megabytes).

#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace morvane
{

// The machine's physical memory in bytes; 0 when the system does not say.
qint64 machineMemory();

// A size setting in decimal megabytes as bytes: a whole number of at least `leastMb`, taken down
// to `mostMb`. Nothing for text that is no such number (empty, "12.5", "-1" below a least of 0).
std::optional<qint64> megabytesFrom(QStringView text, qint64 leastMb, qint64 mostMb);
// The same for an environment variable; nothing when it is not set.
std::optional<qint64> megabytesSetting(const char* variable, qint64 leastMb = 0,
                                       qint64 mostMb = qint64(1) << 40);

} // namespace morvane
