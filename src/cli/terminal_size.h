// SPDX-License-Identifier: MIT
#pragma once

namespace vorlan::cli {

// The width in columns of the terminal on `fd`; 0 when it cannot be told.
int terminalColumns(int fd);

// From now on a resize of the terminal (SIGWINCH) is noted, for
// terminalResized to report once.
void installResizeHandler();
// Whether the terminal was resized since the last call.
bool terminalResized();

} // namespace vorlan::cli
