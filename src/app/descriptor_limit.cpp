// SPDX-License-Identifier: MIT
#include "app/descriptor_limit.h"

#include <sys/resource.h>

namespace vorlan {

void raiseDescriptorLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    // A soft limit above the kernel's ceiling (fs.nr_open) is refused, as
    // an unlimited hard limit would be taken: that ceiling's default then.
    const rlim_t wanted = limit.rlim_max;
    limit.rlim_cur = wanted;
    if (::setrlimit(RLIMIT_NOFILE, &limit) == 0 || wanted != RLIM_INFINITY) return;
    limit.rlim_cur = 1 << 20;  // fs.nr_open's default
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace vorlan
