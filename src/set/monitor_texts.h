// SPDX-License-Identifier: MIT
#pragma once

// The download monitor's words, the same for every set format.

namespace vorlan::monitor_texts {

inline constexpr const char* kMonitoring = "Monitoring downloads...";

inline constexpr const char* kRepairOffer =
    "The download monitor has determined that your download\n"
    "can be completed by using parity archives to recover\n"
    "the remaining files. Would you like to recover them now?";

} // namespace vorlan::monitor_texts
