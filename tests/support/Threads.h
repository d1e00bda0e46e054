#pragma once

#include "tests/support/WaitUntil.h"

#include <dirent.h>

#include <chrono>

namespace support {

// The threads of this process now, as the kernel lists them.
inline int ThreadCount()
{
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                ++count;
        ::closedir(dir);
    }
    return count;
}

// True once the process is back to `count` threads. A joined thread leaves /proc/self/task a moment after
// the join returns (the kernel wakes the joiner before it reaps the task), so a count read straight after a
// join can still show it on a loaded machine; a thread that was never joined stays and fails the bound.
inline bool ThreadsSettleAt(int count, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    return WaitUntil([count] { return ThreadCount() == count; }, limit);
}

} // namespace support
