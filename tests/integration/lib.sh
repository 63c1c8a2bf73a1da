# SPDX-License-Identifier: MIT
# Shared by the integration tests: each runs a real program that calls par2
# with vorlan-cli behind par2's names, first on PATH, in a private folder
# with its own HOME, XDG folders and GNUPGHOME. Sourced with the path of
# vorlan-cli as $1; leaves the work folder in $work (removed on exit).

set -euo pipefail

# ctest counts a script that exits 77 as skipped.
skip() {
  echo "SKIPPED: $*"
  exit 77
}

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

vorlan_cli=${1:?usage: $0 PATH-OF-vorlan-cli}
[ -x "$vorlan_cli" ] || fail "no vorlan-cli at $vorlan_cli"
vorlan_cli=$(readlink -f "$vorlan_cli")

work=$(mktemp -d "${TMPDIR:-/tmp}/vorlan-integration.XXXXXX")
trap 'rm -rf "$work"' EXIT

# par2 and the names Debian links to it, all vorlan-cli.
mkdir -p "$work/bin"
for name in par2 par2create par2verify par2repair; do
  ln -s "$vorlan_cli" "$work/bin/$name"
done
export PATH="$work/bin:$PATH"
[ "$(command -v par2)" = "$work/bin/par2" ] || fail "par2 on PATH is not the link"

export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
export XDG_STATE_HOME="$HOME/.local/state" XDG_RUNTIME_DIR="$work/run"
export GNUPGHOME="$HOME/.gnupg"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$GNUPGHOME"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
chmod 700 "$GNUPGHOME"
export LC_ALL=C.UTF-8 TZ=UTC

# A small tree to back up: a few files of random bytes and text, one in a
# subfolder.
make_tree() {
  local at=$1
  mkdir -p "$at/sub"
  head -c 150000 /dev/urandom > "$at/random.bin"
  head -c 40000 /dev/urandom > "$at/sub/small.bin"
  seq 1 20000 > "$at/numbers.txt"
  printf 'a note\n' > "$at/sub/note.txt"
}

# Inverts the byte at OFFSET of FILE.
flip_byte() {
  local file=$1 offset=$2 byte
  byte=$(od -An -tu1 -j "$offset" -N1 "$file" | tr -d ' ')
  printf "\\$(printf '%03o' $((255 - byte)))" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}

# Every PAR 2.0 file among FILES was written by vorlan-cli (its creator
# packet names it), so the program's par2 runs were ours. CREATOR names
# another program, to try the scripts themselves with Debian's par2
# (CREATOR=par2cmdline tests/integration/bup_test.sh /usr/bin/par2).
expect_ours() {
  local file
  [ $# -gt 0 ] || fail "no PAR 2.0 file was written"
  for file in "$@"; do
    grep -qa "Created by ${CREATOR:-Vorlan} " "$file" || fail "$file was not written by ${CREATOR:-Vorlan}"
  done
}
