// SPDX-License-Identifier: MIT
#include "set/repair_record.h"

#include "app/display_text.h"

namespace vorlan {

// Joins the refusals, in list order, into one message; an empty list still yields the heading.
std::string notRebuiltText(const std::vector<FileRefusal>& refused) {
    std::string text = "Not every damaged file was rebuilt:\n\n";
    for (const FileRefusal& refusal : refused) {
        // Only the name passes through displayName; the reason goes in unchanged.
        text += displayName(refusal.name) + "\n" + refusal.reason + "\n\n";
    }
    return text;
}

} // namespace vorlan
