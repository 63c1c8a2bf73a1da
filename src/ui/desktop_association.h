// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace vorlan {

// The current user's registration of `executablePath` as the handler of PAR
// files: an installed program becomes the type's default, one run from a
// build tree registers itself with the application's logo as the icon of
// its desktop entry. See file_associations.h for what is written and
// tested; failures are silent.
bool isAssociated(const std::string& executablePath);
void associateFileTypes(const std::string& executablePath);

} // namespace vorlan
