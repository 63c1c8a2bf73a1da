#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the two Debian packages as scripts/package.sh does (optimised and
# hardened, into BUILD_DIR/deb-package), runs lintian on both, installs
# vorlan-cli alone and then vorlan, checks that the programs, the man pages
# and the MIME types work (dpkg's triggers ran), then purges both and checks
# that nothing of them is left.
#   deb_package_test.sh SOURCE_DIR BUILD_DIR VERSION MIME_TYPE PAR2_MIME_TYPE APPLICATION_ID
# It changes the machine, so it runs only as root where dpkg exists, in CI
# (CI set) or when VORLAN_DEB_TEST=1, and never where a vorlan package is
# installed already. Otherwise it reports itself skipped (77).
set -euo pipefail
source_dir=$1 build=$2 version=$3 mime_type=$4 par2_mime_type=$5 id=$6

skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "not root"
command -v dpkg >/dev/null || skip "no dpkg"
[ -n "${CI:-}" ] || [ "${VORLAN_DEB_TEST:-}" = 1 ] || skip "outside CI (set VORLAN_DEB_TEST=1)"
for package in vorlan vorlan-cli; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q installed; then
    skip "a $package package is installed already"
  fi
done

scratch=$(mktemp -d)
installed=()
cleanup() {
  [ ${#installed[@]} -eq 0 ] || dpkg --purge "${installed[@]}" >/dev/null 2>&1 || true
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

out=$build/deb-package
"$source_dir/scripts/package.sh" "$out" >"$scratch/package.log" 2>&1 ||
  { tail -40 "$scratch/package.log" >&2; fail "scripts/package.sh"; }
arch=$(dpkg --print-architecture)
cli_deb=$out/vorlan-cli_${version}_$arch.deb
gui_deb=$out/vorlan_${version}_$arch.deb
for deb in "$cli_deb" "$gui_deb"; do
  [ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$out")"
done

# What each package asks for: the window the same vorlan-cli, vorlan-cli
# no Qt at all.
cli_depends=$(dpkg-deb -f "$cli_deb" Depends)
gui_depends=$(dpkg-deb -f "$gui_deb" Depends)
[[ $cli_depends == *libc6* ]] || fail "vorlan-cli's Depends lacks libc6: $cli_depends"
[[ $cli_depends != *qt* ]] || fail "vorlan-cli depends on Qt: $cli_depends"
for needed in "vorlan-cli (= $version)" libqt6widgets6 shared-mime-info; do
  [[ $gui_depends == *"$needed"* ]] || fail "vorlan's Depends lacks $needed: $gui_depends"
done

# lintian: no error and no warning on either package; what it still says
# at the info level is listed in the README.
lintian --allow-root --fail-on error,warning --display-info "$cli_deb" "$gui_deb" >"$scratch/lintian.log" 2>&1 ||
  { cat "$scratch/lintian.log" >&2; fail "lintian"; }
cat "$scratch/lintian.log"

# vorlan-cli alone: a server without the window. Qt is on this machine for
# the build, so "no Qt" is shown by what the program links, not by a machine
# without it.
installed+=(vorlan-cli)
dpkg_retrying -i "$cli_deb" || fail "dpkg -i vorlan-cli"
[ "$(command -v vorlan-cli)" = /usr/bin/vorlan-cli ] || fail "vorlan-cli is not on the PATH"
[ "$(vorlan-cli --version)" = "vorlan-cli (Vorlan v$version)" ] || fail "vorlan-cli --version"
! ldd /usr/bin/vorlan-cli | grep -i qt || fail "vorlan-cli links Qt"
[ "$(man -w vorlan-cli)" = /usr/share/man/man1/vorlan-cli.1.gz ] || fail "man vorlan-cli"
[ ! -e /usr/bin/vorlan ] || fail "vorlan-cli brought the window"

installed=(vorlan vorlan-cli)
dpkg_retrying -i "$gui_deb" || fail "dpkg -i vorlan"
for package in vorlan-cli vorlan; do dpkg -L "$package"; done >"$scratch/files"
[ "$(man -w vorlan)" = /usr/share/man/man1/vorlan.1.gz ] || fail "man vorlan"
for program in vorlan vorlan-cli; do
  readelf -d "/usr/bin/$program" | grep -q 'FLAGS.*BIND_NOW' || fail "$program is not bound at start"
  readelf -h "/usr/bin/$program" | grep -q 'DYN' || fail "$program is not position independent"
  ! readelf -S "/usr/bin/$program" | grep -q -e '\.symtab' -e ' \.comment' || fail "$program is not stripped"
done

# The triggers of shared-mime-info and desktop-file-utils ran: PAR 2.0 files
# have the desktop's type, PAR version 1 files ours by content, and the
# desktop entry handles both.
printf 'PAR\0\0\0\0\0\0\0\1\0' >"$scratch/some.par"
cp "$scratch/some.par" "$scratch/renamed"
printf 'PAR2\0PKT\100\0\0\0\0\0\0\0' >"$scratch/set.par2"
query() { env -u XDG_CURRENT_DESKTOP -u XDG_DATA_DIRS XDG_DATA_HOME="$scratch/home" xdg-mime query "$@"; }
[ "$(query filetype "$scratch/some.par")" = "$mime_type" ] || fail "xdg-mime query filetype some.par"
[ "$(query filetype "$scratch/renamed")" = "$mime_type" ] || fail "the type is not known by content"
[ "$(query filetype "$scratch/set.par2")" = "$par2_mime_type" ] || fail "xdg-mime query filetype set.par2"
for type in "$mime_type" "$par2_mime_type"; do
  grep -q "^$type=.*$id.desktop;" /usr/share/applications/mimeinfo.cache ||
    fail "the desktop database does not list $id.desktop for $type"
done

installed=()
dpkg_retrying --purge vorlan vorlan-cli || fail "dpkg --purge"
left=()
while read -r path; do
  [ -d "$path" ] && continue  # folders shared with other packages stay
  [ -e "$path" ] && left+=("$path")
done <"$scratch/files"
[ ${#left[@]} -eq 0 ] || fail "left behind: ${left[*]}"
[ ! -e "/usr/share/mime/application/${mime_type#application/}.xml" ] || fail "the MIME database still has the type"
! grep -q "$id.desktop" /usr/share/applications/mimeinfo.cache || fail "the desktop database still lists $id.desktop"
[ "$(query filetype "$scratch/some.par")" != "$mime_type" ] || fail "the type is still known after the purge"
echo "installed, used and purged $(basename "$cli_deb") and $(basename "$gui_deb") ($(wc -l <"$scratch/files") paths)"
