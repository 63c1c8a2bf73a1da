#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds the core libraries (everything but the window) and their
# tests for 64-bit ARM, and runs the tests under qemu-aarch64: proof that
# the build is portable and that the portable kernels, dispatched there in
# place of the x86-64 ones, give the same results. Installs the cross
# compiler and qemu-user the first time (with sudo when not root).
# CI runs it when VORLAN_CROSS_ARM64=1; it takes a while, so it is off by
# default.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
packages=(g++-aarch64-linux-gnu qemu-user)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)
toolchain=$PWD/cmake/aarch64-linux-gnu.cmake
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

# GoogleTest for the target, built from the sources Debian's libgtest-dev
# ships, installed into the build directory.
gtest=build/arm64/googletest
if [ ! -f "$gtest/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$gtest/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PWD/$gtest/install" "${launcher[@]}" >/dev/null
  cmake --build "$gtest/build" -j "$jobs"
  cmake --install "$gtest/build" >/dev/null
fi

# The cli tests start vorlan-cli as a child, which qemu cannot follow
# without binfmt_misc: the core layers' tests are the ones run.
cmake -S . -B build/arm64/vorlan -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLAN_WERROR=ON -DVORLAN_GUI=OFF -DVORLAN_BENCH=OFF \
  -DVORLAN_DATA=OFF -DGTest_DIR="$PWD/$gtest/install/lib/cmake/GTest" "${launcher[@]}" >/dev/null
targets=(test_app test_io test_gf test_hash test_set test_par1 test_par2 test_ops)
cmake --build build/arm64/vorlan -j "$jobs" --target "${targets[@]}"
(cd build/arm64/vorlan && ctest --output-on-failure -j "$jobs" -R '^(app|io|gf|hash|set|par1|par2|ops)$')
echo "arm64: the core tests passed under qemu-aarch64."
