// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include "par1/parity_file.h"
#include "gf/coding_matrices.h"

namespace vorlan {

// Shown when every combination of the valid volumes is singular.
extern const char* const kNoSolvableCombinationMessage;

enum class VolumeSearchResult { Found, Failed, Singular };

// Tries the combinations of m volumes out of `volumeNumbers` in lexicographic
// order until the recovery matrix can be solved. On Found, `volumeNumbers`
// and `parityList` hold exactly the chosen m volumes in matrix column order
// and `matrix` their solution; otherwise both lists are unchanged. Singular:
// the caller shows kNoSolvableCombinationMessage (also when m exceeds the
// number of volumes: no combination can be formed). A volume number without a
// record in `parityList` skips the combinations that use it; duplicates take
// the first record. Failed: a bad flag or malformed input, no message.
VolumeSearchResult searchVolumeCombination(const GaloisField& field,
                                           const std::vector<std::uint8_t>& presenceFlags,
                                           std::vector<std::uint32_t>& volumeNumbers,
                                           std::vector<ParityFile>& parityList, std::uint32_t m,
                                           Matrix& matrix);

} // namespace vorlan
