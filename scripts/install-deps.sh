#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian 12 packages that building, running and testing need,
# only when some are missing. Needs root (or sudo) the first time.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev libssl-dev
  qt6-base-dev
  xvfb xauth
  par2 parchive
  # the programs that call par2, run with vorlan-cli as their par2
  duplicity python3-pexpect bup dar
  # the installed data files: made at build time, checked by the tests
  scdoc librsvg2-bin desktop-file-utils appstream libxml2-utils shared-mime-info
  man-db bash-completion zsh fish
  # the Debian package: built with dependencies, installed and removed in CI
  dpkg-dev xdg-utils libfile-mimeinfo-perl lintian
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
