// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "par2/create_plan.h"
#include "set/create_request.h"
#include "set/set_host.h"

namespace vorlan {

// The shape rules' request for the choices of a create request.
Par2ShapeRequest shapeRequestOf(const Par2CreateChoices& choices);

// Writes a PAR 2.0 set for `request`: every file with data is stored under
// its path below the base directory (empty files have no block to protect
// and are listed in `created.skipped`). False after telling the person why
// (a cancel is "Operation cancelled"); throws std::runtime_error with the
// text to show for a request refused before anything is written.
bool createPar2FromRequest(const CreateRequest& request, SetHost& host, CreatedSet& created);

} // namespace vorlan
