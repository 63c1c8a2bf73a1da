#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package from the build, installs it with dpkg -i, checks
# that the programs, the man page and the MIME type work (dpkg's triggers
# ran), then purges it and checks that nothing of it is left.
#   deb_package_test.sh BUILD_DIR VERSION MIME_TYPE APPLICATION_ID
# It changes the machine, so it runs only as root where dpkg exists, in CI
# (CI set) or when VORLAN_DEB_TEST=1, and never where a package called
# vorlan is installed already. Otherwise it reports itself skipped (77).
set -euo pipefail
build=$1 version=$2 mime_type=$3 id=$4

skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "not root"
command -v dpkg >/dev/null || skip "no dpkg"
[ -n "${CI:-}" ] || [ "${VORLAN_DEB_TEST:-}" = 1 ] || skip "outside CI (set VORLAN_DEB_TEST=1)"
if dpkg-query -W -f='${Status}' vorlan 2>/dev/null | grep -q installed; then
  skip "a vorlan package is installed already"
fi

scratch=$(mktemp -d)
installed=no
cleanup() {
  [ "$installed" = no ] || dpkg --purge vorlan >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# dpkg takes its lock or fails at once; another install may hold it briefly.
dpkg_retrying() {
  local attempt
  for attempt in $(seq 30); do
    if dpkg "$@" >"$scratch/dpkg.log" 2>&1; then return 0; fi
    grep -q "lock" "$scratch/dpkg.log" || { cat "$scratch/dpkg.log" >&2; return 1; }
    sleep 2
  done
  cat "$scratch/dpkg.log" >&2
  return 1
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" ||
  { cat "$scratch/cpack.log" >&2; fail "cpack"; }
deb=$scratch/out/vorlan_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$scratch/out")"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libc6 libqt6widgets6 shared-mime-info; do
  [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done

installed=yes
dpkg_retrying -i "$deb" || fail "dpkg -i"
dpkg -L vorlan >"$scratch/files"

[ "$(command -v vorlan-cli)" = /usr/bin/vorlan-cli ] || fail "vorlan-cli is not on the PATH"
[ "$(vorlan-cli --version)" = "vorlan-cli (Vorlan v$version)" ] || fail "vorlan-cli --version"
[ "$(man -w vorlan-cli)" = /usr/share/man/man1/vorlan-cli.1.gz ] || fail "man vorlan-cli"

# The triggers of shared-mime-info and desktop-file-utils ran: the type is
# known by name and by content, and the desktop entry handles it.
printf 'PAR\0\0\0\0\0\0\0\1\0' >"$scratch/some.par"
cp "$scratch/some.par" "$scratch/renamed"
query() { env -u XDG_CURRENT_DESKTOP -u XDG_DATA_DIRS XDG_DATA_HOME="$scratch/home" xdg-mime query "$@"; }
[ "$(query filetype "$scratch/some.par")" = "$mime_type" ] || fail "xdg-mime query filetype some.par"
[ "$(query filetype "$scratch/renamed")" = "$mime_type" ] || fail "the type is not known by content"
grep -qx "$mime_type=$id.desktop;" /usr/share/applications/mimeinfo.cache ||
  fail "the desktop database does not list $id.desktop for $mime_type"

installed=no
dpkg_retrying --purge vorlan || fail "dpkg --purge"
left=()
while read -r path; do
  [ -d "$path" ] && continue  # folders shared with other packages stay
  [ -e "$path" ] && left+=("$path")
done <"$scratch/files"
[ ${#left[@]} -eq 0 ] || fail "left behind: ${left[*]}"
[ ! -e "/usr/share/mime/application/${mime_type#application/}.xml" ] || fail "the MIME database still has the type"
! grep -q "$id.desktop" /usr/share/applications/mimeinfo.cache || fail "the desktop database still lists $id.desktop"
[ "$(query filetype "$scratch/some.par")" != "$mime_type" ] || fail "the type is still known after the purge"
echo "installed, used and purged $(basename "$deb") ($(wc -l <"$scratch/files") paths)"
