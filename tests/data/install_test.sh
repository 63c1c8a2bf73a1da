#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a scratch DESTDIR below /usr, as a package would,
# and checks what lands there: exactly the expected files, each valid for
# the tool that reads it (desktop-file-validate, appstreamcli, xmllint and
# the MIME database compiler, man, the three shells), and one version in
# the programs and the metainfo.
#   install_test.sh BUILD_DIR APPLICATION_ID VERSION MIME_TYPE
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
  share/man/man1/vorlan.1.gz share/man/man1/vorlan-cli.1.gz
  share/bash-completion/completions/vorlan-cli
  share/zsh/vendor-completions/_vorlan-cli
  share/fish/vendor_completions.d/vorlan-cli.fish
  share/doc/vorlan/LICENSE share/doc/vorlan/README.md
)
for size in 16 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$usr" && find . -type f | sed 's|^\./||' | sort) ||
  fail "the installed files differ from the expected list (< expected, > installed)"

# One version everywhere.
[ "$("$usr/bin/vorlan-cli" --version)" = "vorlan-cli (Vorlan v$version)" ] || fail "vorlan-cli --version"
[ "$("$usr/bin/vorlan" --version)" = "vorlan (Vorlan v$version)" ] || fail "vorlan --version"

# Desktop entry: valid, opening the installed program with the file.
desktop=$usr/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
grep -qx 'Exec=vorlan %f' "$desktop" || fail "Exec line of $desktop"
grep -qx "Icon=$id" "$desktop" || fail "Icon line of $desktop"
grep -qx "MimeType=$mime_type;$par2_mime_type;" "$desktop" || fail "MimeType line of $desktop"

# Metainfo: valid without the network, releasing this version.
metainfo=$usr/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$scratch/appstream.log" ||
  { cat "$scratch/appstream.log" >&2; fail "appstreamcli validate $metainfo"; }
grep -q "<release version=\"$version\" date=\"[0-9-]*\">" "$metainfo" || fail "release entry of $metainfo"

# MIME package: well formed, and once compiled it names PAR files by any
# case of their extensions and by their first bytes alone.
package=$usr/share/mime/packages/$id.xml
xmllint --noout "$package" || fail "xmllint $package"
mkdir -p "$scratch/mime/packages"
cp "$package" "$scratch/mime/packages/"
update-mime-database "$scratch/mime"
for glob in '*.par' '*.p00' '*.p01' '*.p99' '*.q00' '*.q99'; do
  grep -qF ":$mime_type:$glob" "$scratch/mime/globs2" || fail "$glob is not in the compiled globs"
done
! grep -qF ":$mime_type:*.r00" "$scratch/mime/globs2" || fail "*.r00 is no volume name"
mkdir "$scratch/files"
printf 'PAR\0\0\0\0\0\0\0\1\0' >"$scratch/files/no-extension"
: >"$scratch/files/SET.P07"
: >"$scratch/files/set.Q12"
for file in no-extension SET.P07 set.Q12; do
  found=$(mimetype --brief --database="$scratch/mime" "$scratch/files/$file")
  [ "$found" = "$mime_type" ] || fail "$file is $found, not $mime_type"
done
# PAR 2.0 files by their extension and by their first bytes alone.
printf 'PAR2\0PKT\100\0\0\0\0\0\0\0' >"$scratch/files/par2-no-extension"
: >"$scratch/files/movie.vol03+04.PAR2"
for file in par2-no-extension movie.vol03+04.PAR2; do
  found=$(mimetype --brief --database="$scratch/mime" "$scratch/files/$file")
  [ "$found" = "$par2_mime_type" ] || fail "$file is $found, not $par2_mime_type"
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
: >"$scratch/files/notes.txt"
for command in check v; do
  offered=$(cd "$scratch/files" && bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    COMP_LINE="vorlan-cli $2 "; COMP_POINT=${#COMP_LINE}
    COMP_WORDS=(vorlan-cli "$2" ""); COMP_CWORD=2
    _vorlan_cli
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | tr "\n" " "' _ "$usr/share/bash-completion/completions/vorlan-cli" "$command")
  [ "$offered" = "SET.P07 movie.vol03+04.PAR2 set.Q12 " ] || fail "bash offers '$offered' after 'vorlan-cli $command'"
done

echo "installed files: ${#expected[@]} checked"
