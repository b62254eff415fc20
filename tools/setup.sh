#!/usr/bin/env bash
# Sets up a Debian machine for Tessara v5 and builds it.
#   tools/setup.sh run [args...]   install what is missing, build, start the program
#   tools/setup.sh test            install what is missing, build with sanitizers, run every test
#                                  (AddressSanitizer), then the threaded ones again (ThreadSanitizer)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

packages=(
  build-essential cmake pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-serialport-dev libqcustomplot-dev
  libzip-dev libpugixml-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core
  # pdftoppm and pdftotext: the PDF report's tests read the written file as a reader's tools do
  poppler-utils
  # An X display for the test of a dialog's keyboard focus: the offscreen platform the tests run
  # on hands the keyboard to every window it shows, so only a real display shows a window that
  # never asked for it.
  xvfb
)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}

jobs="$(nproc 2>/dev/null || echo 2)"

build() {  # build <dir> <cmake args...>
  local dir="$1"; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

mode="${1:-run}"
[ $# -gt 0 ] && shift
install_missing
case "$mode" in
  run)
    build build -DTESSARA_TESTS=OFF -DTESSARA_BENCH=OFF
    exec ./build/tessara "$@"
    ;;
  test)
    build build-test -DTESSARA_SANITIZE=ON -DTESSARA_BENCH=ON
    export QT_QPA_PLATFORM=offscreen TZ=UTC
    log="build-test/ctest-summary.log"
    ctest --test-dir build-test --output-on-failure -j "$jobs" | tee "$log"
    # The threaded tests once more under ThreadSanitizer (this build defines only those).
    tsan_start=$SECONDS
    cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARA_SANITIZE=thread -DTESSARA_BENCH=OFF >/dev/null
    cmake --build build-tsan -j "$jobs"
    ctest --test-dir build-tsan --output-on-failure -j "$jobs" | tee build-tsan/ctest-summary.log
    echo "ThreadSanitizer build and tests: $((SECONDS - tsan_start)) s"
    if [ -x tools/fuzz.sh ]; then tools/fuzz.sh ci; fi
    # The test count once more, last, after the fuzz runs' output.
    total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
    failed=$(sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -n 1)
    if [ -n "$total" ]; then echo "tests: $((total - failed)) passed, $failed failed"; fi
    tsan=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2 run, \1 failed/p' \
           build-tsan/ctest-summary.log | tail -n 1)
    if [ -n "$tsan" ]; then echo "under ThreadSanitizer: $tsan"; fi
    ;;
  *)
    echo "usage: tools/setup.sh run|test" >&2
    exit 2
    ;;
esac
