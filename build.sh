#!/usr/bin/env bash
# One entry point for people and CI:
#   ./build.sh run    install packages, build, start the station
#   ./build.sh test   install packages, build, run the tests
#   ./build.sh package  install packages, build build-package/zelkora_<version>_amd64.deb
# ZELKORA_SANITIZE=1 builds into build-asan with AddressSanitizer and UBSan.
# ZELKORA_WERROR=1 makes compiler warnings fail the test build (CI sets it); `run` and `package`
# never fail over a warning.
set -euo pipefail
cd "$(dirname "$0")"

action=${1:-}
case "$action" in
    run|test|build|package) ;;
    *) echo "usage: $0 run|test|build|package" >&2; exit 2 ;;
esac

bash scripts/install-deps.sh

builddir=build
cmake_args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${ZELKORA_SANITIZE:-0}" = 1 ]; then
    builddir=build-asan
    # Benchmarks run only from the plain build.
    cmake_args=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELKORA_SANITIZE=ON -DZELKORA_BUILD_BENCH=OFF)
fi
if [ "$action" = package ]; then
    # A system install: everything under /usr, no tests or benchmarks.
    builddir=build-package
    cmake_args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr
                -DZELKORA_BUILD_TESTS=OFF -DZELKORA_BUILD_BENCH=OFF)
fi
# Passed every time, so that a build folder configured by one action does not keep it for another.
werror=OFF
if [ "${ZELKORA_WERROR:-0}" = 1 ] && [ "$action" != run ] && [ "$action" != package ]; then
    werror=ON
fi
cmake_args+=(-DZELKORA_WERROR=$werror)

cmake -S . -B "$builddir" "${cmake_args[@]}"
cmake --build "$builddir" --parallel "$(nproc)"

case "$action" in
    run)
        exec "$builddir/src/app/zelkora" ;;
    test)
        # Tests run without a display, in a US English locale.
        export QT_QPA_PLATFORM=offscreen LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8
        ctest --test-dir "$builddir" --output-on-failure --parallel "$(nproc)" ;;
    package)
        (cd "$builddir" && cpack -G DEB)
        ls "$builddir"/zelkora_*.deb ;;
esac
