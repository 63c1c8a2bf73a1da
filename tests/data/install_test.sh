#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a scratch DESTDIR below /usr, as a package would,
# and checks what lands there: exactly the expected files, each valid for
# the tool that reads it (desktop-file-validate, appstreamcli, xmllint and
# the MIME database compiler, man, the three shells), and one version in
# the programs and the metainfo. Then installs it into a fresh prefix, as
# `cmake --install --prefix` does for a person, and asks xdg-mime what the
# desktop makes of PAR files there.
#   install_test.sh BUILD_DIR APPLICATION_ID VERSION MIME_TYPE PAR2_MIME_TYPE
set -euo pipefail
build=$1 id=$2 version=$3 mime_type=$4 par2_mime_type=$5

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$scratch/root cmake --install "$build" --prefix /usr >"$scratch/install.log"
usr=$scratch/root/usr

# Exactly these files, nothing else.
expected=(
  bin/vorlan bin/vorlan-cli
  share/applications/$id.desktop
  share/mime/packages/$id.xml
  share/metainfo/$id.metainfo.xml
  share/icons/hicolor/scalable/apps/$id.svg
  share/kio/servicemenus/$id.create.desktop share/kio/servicemenus/$id.par.desktop
  share/nemo/actions/vorlan-create.nemo_action share/nemo/actions/vorlan-check.nemo_action
  share/nemo/actions/vorlan-repair.nemo_action
  share/man/man1/vorlan.1.gz share/man/man1/vorlan-cli.1.gz
  share/bash-completion/completions/vorlan-cli
  share/zsh/vendor-completions/_vorlan-cli
  share/fish/vendor_completions.d/vorlan-cli.fish
  share/doc/vorlan/copyright share/doc/vorlan/changelog.gz
  share/doc/vorlan-cli/copyright share/doc/vorlan-cli/changelog.gz share/doc/vorlan-cli/README.md
)
for size in 16 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$usr" && find . -type f | sed 's|^\./||' | sort) ||
  fail "the installed files differ from the expected list (< expected, > installed)"

# One version everywhere.
[ "$("$usr/bin/vorlan-cli" --version)" = "vorlan-cli (Vorlan v$version)" ] || fail "vorlan-cli --version"
[ "$("$usr/bin/vorlan" --version)" = "vorlan (Vorlan v$version)" ] || fail "vorlan --version"

# Desktop entry: valid, opening the installed program with the file, and
# offering Create, Check and Repair.
desktop=$usr/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
grep -qx 'Exec=vorlan %f' "$desktop" || fail "Exec line of $desktop"
grep -qx "Icon=$id" "$desktop" || fail "Icon line of $desktop"
grep -qx "MimeType=$mime_type;$par2_mime_type;" "$desktop" || fail "MimeType line of $desktop"
grep -qx "Actions=create;check;repair;" "$desktop" || fail "Actions line of $desktop"

# Dolphin's service menus are desktop files of KDE's Type=Service, which
# desktop-file-validate knows only as an application's: anything it reports
# besides the keys of that type and KDE's any-file type all/allfiles fails.
for menu in create par; do
  file=$usr/share/kio/servicemenus/$id.$menu.desktop
  desktop-file-validate "$file" >"$scratch/validate.log" 2>&1 || true
  if grep -v -e 'only valid for type "Application"' -e '"all/allfiles"' "$scratch/validate.log" | grep .; then
    fail "desktop-file-validate $file"
  fi
  grep -qx 'X-KDE-ServiceTypes=KonqPopupMenu/Plugin' "$file" || fail "service type of $file"
done
grep -qx "MimeType=$mime_type;$par2_mime_type;" "$usr/share/kio/servicemenus/$id.par.desktop" ||
  fail "Check and Repair are not offered on PAR files in Dolphin"
# Nemo's actions have no validator: one group, a name, a command, a choice
# of files.
for action in create check repair; do
  file=$usr/share/nemo/actions/vorlan-$action.nemo_action
  [ "$(grep -c '^\[' "$file")" = 1 ] && [ "$(head -1 "$file")" = "[Nemo Action]" ] || fail "groups of $file"
  for key in Name Exec Selection; do grep -q "^$key=." "$file" || fail "$file has no $key"; done
  grep -q "^Exec=vorlan --$action %F$" "$file" || fail "Exec line of $file"
done

# Metainfo: valid without the network, releasing this version.
metainfo=$usr/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$scratch/appstream.log" ||
  { cat "$scratch/appstream.log" >&2; fail "appstreamcli validate $metainfo"; }
grep -q "<release version=\"$version\" date=\"[0-9-]*\">" "$metainfo" || fail "release entry of $metainfo"

# MIME package: well formed, and once compiled beside the desktop's own
# database it types PAR version 1 files by content alone (a text file with a
# volume's name stays text) and leaves PAR 2.0 to the desktop's type.
package=$usr/share/mime/packages/$id.xml
xmllint --noout "$package" || fail "xmllint $package"
! grep -q '<glob' "$package" || fail "$package types files by name"
! grep -q '<mime-type type="[^"]*par2' "$package" || fail "$package declares a PAR 2.0 type of its own"
mkdir -p "$scratch/share/mime/packages" "$scratch/files"
cp /usr/share/mime/packages/freedesktop.org.xml "$package" "$scratch/share/mime/packages/"
update-mime-database "$scratch/share/mime"
printf 'PAR\0\0\0\0\0\0\0\1\0' >"$scratch/files/no-extension"
cp "$scratch/files/no-extension" "$scratch/files/SET.P07"
cp "$scratch/files/no-extension" "$scratch/files/set.q12"
echo "a text file, not a PAR volume" >"$scratch/files/fake.p05"
printf 'PAR2\0PKT\100\0\0\0\0\0\0\0' >"$scratch/files/par2-no-extension"
: >"$scratch/files/movie.vol03+04.PAR2"
typed() { XDG_DATA_DIRS="$scratch/share" XDG_DATA_HOME="$scratch/none" mimetype --brief "$scratch/files/$1"; }
for file in no-extension SET.P07 set.q12; do
  [ "$(typed "$file")" = "$mime_type" ] || fail "$file is $(typed "$file"), not $mime_type"
done
[ "$(typed fake.p05)" = text/plain ] || fail "fake.p05 holding text is $(typed fake.p05)"
for file in par2-no-extension movie.vol03+04.PAR2; do
  [ "$(typed "$file")" = "$par2_mime_type" ] || fail "$file is $(typed "$file"), not $par2_mime_type"
done

# Man pages: man reads them without a warning and shows their names.
for page in vorlan vorlan-cli; do
  file=$usr/share/man/man1/$page.1.gz
  warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >"$scratch/$page.txt") || fail "man $file"
  [ -z "$warnings" ] || fail "man warns about $file: $warnings"
  grep -q "^       $page - " "$scratch/$page.txt" || fail "NAME section of $file"
done

# Icons: PNGs of the size their folder says.
for size in 16 24 32 48 64 128 256; do
  png=$usr/share/icons/hicolor/${size}x${size}/apps/$id.png
  read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
    awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
  [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "$png is ${width}x$height"
done
xmllint --noout "$usr/share/icons/hicolor/scalable/apps/$id.svg" || fail "xmllint on the SVG icon"

# Completions: each shell parses its file.
bash -n "$usr/share/bash-completion/completions/vorlan-cli" || fail "bash completion"
zsh -n "$usr/share/zsh/vendor-completions/_vorlan-cli" || fail "zsh completion"
fish --no-execute "$usr/share/fish/vendor_completions.d/vorlan-cli.fish" || fail "fish completion"

# Bash completes a PAR-file command (par2cmdline's v too) with the index
# files and volumes of both formats only.
mkdir "$scratch/completion"
: >"$scratch/completion/SET.P07"
: >"$scratch/completion/set.Q12"
: >"$scratch/completion/movie.vol03+04.PAR2"
: >"$scratch/completion/notes.txt"
for command in check v; do
  offered=$(cd "$scratch/completion" && bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    COMP_LINE="vorlan-cli $2 "; COMP_POINT=${#COMP_LINE}
    COMP_WORDS=(vorlan-cli "$2" ""); COMP_CWORD=2
    _vorlan_cli
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | tr "\n" " "' _ "$usr/share/bash-completion/completions/vorlan-cli" "$command")
  [ "$offered" = "SET.P07 movie.vol03+04.PAR2 set.Q12 " ] || fail "bash offers '$offered' after 'vorlan-cli $command'"
done

# A person's install into a prefix of their own, the prefix's share first
# in XDG_DATA_DIRS as their session would have it: PAR 2.0 files open in
# Vorlan, PAR version 1 files are known, a text file is not taken.
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >"$scratch/install-prefix.log"
[ -f "$prefix/share/mime/mime.cache" ] || fail "the install did not update the prefix's MIME database"
[ -f "$prefix/share/applications/mimeinfo.cache" ] || fail "the install did not update the desktop database"
query() {
  env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION XDG_DATA_DIRS="$prefix/share:/usr/share" \
    XDG_DATA_HOME="$scratch/home/data" XDG_CONFIG_HOME="$scratch/home/config" xdg-mime query "$@"
}
cp "$scratch/files/par2-no-extension" "$scratch/files/set.par2"
[ "$(query filetype "$scratch/files/set.par2")" = "$par2_mime_type" ] || fail "xdg-mime query filetype set.par2"
[ "$(query filetype "$scratch/files/set.q12")" = "$mime_type" ] || fail "xdg-mime query filetype set.q12"
[ "$(query filetype "$scratch/files/fake.p05")" != "$mime_type" ] || fail "xdg-mime takes fake.p05 for a PAR file"
for type in "$par2_mime_type" "$mime_type"; do
  [ "$(query default "$type")" = "$id.desktop" ] || fail "xdg-mime query default $type: '$(query default "$type")'"
done

echo "installed files: ${#expected[@]} checked"
