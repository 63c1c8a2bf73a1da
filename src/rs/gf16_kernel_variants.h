#pragma once

#include "rs/gf16_kernel.h"

namespace vorlan {

// The table kernel, always present.
const Gf16Kernel& portableGf16Kernel();

} // namespace vorlan
