// SPDX-License-Identifier: MIT
#pragma once

#include "set/create_request.h"
#include "set/set_host.h"

namespace vorlan {

// Writes a PAR version 1 set for `request`: the index file and its volumes
// in the output directory. False after the engine told the person why (or
// throws std::runtime_error with the text to show for a request it refuses
// before writing). With `remember`, the new set's statuses go into the
// archive state memory: the data files as they were read, unless one
// changed meanwhile, and the PAR files as written.
bool createPar1Set(const CreateRequest& request, SetHost& host, bool remember,
                   CreatedSet& created);

} // namespace vorlan
