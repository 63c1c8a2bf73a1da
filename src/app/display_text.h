// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace vorlan {

// A name (of a file, a directory, a generator) as a person may see it. Names
// come from PAR files and directories that strangers made: written raw, a
// control character would clear the terminal, retitle its window or forge a
// line of a report, and a window would show nothing at all for it. Every
// byte that is not plain, printable UTF-8 is written as an escape instead:
// control characters (C0, DEL and the C1 range U+0080..U+009F) and bytes
// that are not part of valid UTF-8 as "\xNN" (the bytes of a C1 character
// each), and the backslash itself as "\\", so that an escape can never be
// mistaken for a name that holds those characters. Everything else is kept.
std::string displayName(std::string_view name);

// A failure of the system on one file as it is shown: `text` (the
// operation's own words) on the first line, then the file's path (escaped)
// and the system's reason, "TEXT\nPATH: REASON".
std::string fileFailureText(std::string_view text, std::string_view path,
                            std::string_view reason);

} // namespace vorlan
