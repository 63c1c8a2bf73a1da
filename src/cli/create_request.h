// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/user_interface.h"
#include "ops/controller_view.h"

namespace vorlan::cli {

// What `create` was given, paths already absolute.
struct CreateChoices {
    std::vector<std::string> recoverableFiles;
    std::vector<std::string> nonRecoverableFiles;
    std::optional<std::uint32_t> volumeCount;    // -n
    std::uint32_t recoveryRatio = 10;            // -r, or the setting
    std::optional<std::string> outputDirectory;  // -o
    std::optional<std::string> baseName;         // -b
};

// Recovery volumes for `ratio` percent of `recoverableCount` files, rounded
// up: 10 % of 25 gives 3, 10 % of 10 gives 1, 0 % gives 0.
std::uint32_t volumeCountForRatio(std::uint32_t ratio, std::size_t recoverableCount);

// A file name without its last extension; a name without '.', or whose only
// '.' is its first character, is kept whole.
std::string baseNameOf(const std::string& fileName);

// A set's name as typed (-a NAME, or the operand that names it): the
// directory part as typed (none without a '/') and the base name, without a
// last ".par2" or ".par" (Vorlan), or without a last ".par2" in any case
// (par2's verbs: "c set.PAR2" writes set.par2, "c x.par" x.par.par2).
struct TypedSetName {
    std::optional<std::string> directory;
    std::string baseName;
};
enum class SetNameRules { Vorlan, Par2 };
TypedSetName splitSetName(const std::string& typed, SetNameRules rules = SetNameRules::Vorlan);

// The Create dialog's answers for these choices, after its checks: each
// zero-length file is skipped once its question is answered Yes, the
// small-file warning is asked when it applies, and with no usable file at
// all the dialog's refusal is shown. An answer No, or no usable file, gives
// no request. A path named twice is kept once; a file also given with -N is
// not recoverable. Questions and messages go to `ui`.
std::optional<CreateRequest> prepareCreateRequest(const CreateChoices& choices,
                                                  UserInterface& ui);

} // namespace vorlan::cli
