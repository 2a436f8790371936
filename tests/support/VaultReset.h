#pragma once
// Leaves the history's memory as a test found it: budgets, spill bound and read-back back to
// normal when the test ends, whatever it set.

#include "effects/TileVault.h"

namespace morvane::test
{

struct VaultReset {
    ~VaultReset()
    {
        TileVault::instance().setReadBackRefused(false);
        TileVault::instance().setSpillLimit(-1);
        TileVault::instance().setBudgets(TileVault::defaultBudgets());
    }
};

} // namespace morvane::test
