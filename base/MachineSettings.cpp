/*
 * Reads the physical memory size and parses megabyte settings, with 0 or an empty optional when
 * there is no usable answer.
 */
#include "base/MachineSettings.h"

#include <QString>
#include <unistd.h>

namespace morvane
{

qint64 machineMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 0;
}

std::optional<qint64> megabytesFrom(QStringView text, qint64 leastMb, qint64 mostMb)
{
    bool ok = false;
    const qint64 mb = text.toLongLong(&ok);
    if (!ok || mb < leastMb) return std::nullopt;
    // Capping comes before multiplying: at the default most of 2^40, the product is about 1.1e18
    // and fits in 64 bits.
    return qMin(mb, mostMb) * 1000000;
}

std::optional<qint64> megabytesSetting(const char* variable, qint64 leastMb, qint64 mostMb)
{
    return megabytesFrom(qEnvironmentVariable(variable), leastMb, mostMb);
}

} // namespace morvane
