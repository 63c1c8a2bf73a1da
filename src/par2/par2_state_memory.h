// SPDX-License-Identifier: MIT
#pragma once

#include "app/settings_store.h"
#include "par2/par2_set.h"

namespace vorlan {

// The archive state memory for PAR 2.0 sets: the same records and identity
// rule as PAR 1 sets, keyed by the recovery set ID. Only Valid members come
// back: any other status is found again by reading.
bool savePar2State(SettingsStore& store, const Par2Set& set);
// Members still Unknown whose file is the very file remembered Valid become
// Valid, with that identity. False when nothing is remembered for the set.
bool restorePar2State(SettingsStore& store, Par2Set& set);

// Carries each Valid member of `earlier` (the same set, read before) over to
// the member of the same name in `set`, with its identity, so that a check
// with keepUnchangedValid reads only what is not known to be intact.
void carryValidMembers(const Par2Set& earlier, Par2Set& set);

} // namespace vorlan
