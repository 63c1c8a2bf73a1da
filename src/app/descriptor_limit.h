// SPDX-License-Identifier: MIT
#pragma once

namespace vorlan {

// Raises the soft limit on open descriptors to the hard one, as far as the
// system lets it, once at start of each program: a desktop's soft default
// (1024) is lower than what a repair of many files may need, and the hard
// limit is the person's or the administrator's real choice. Does nothing
// where it cannot; the engines bound their descriptors all the same.
void raiseDescriptorLimit();

} // namespace vorlan
