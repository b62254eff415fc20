#!/usr/bin/env bash
# Builds and runs the libFuzzer targets of tests/fuzz (clang, AddressSanitizer, UBSan).
#   tools/fuzz.sh ci                  build every target and run each for a bounded number of
#                                     inputs; exits non-zero when any of them finds something
#   tools/fuzz.sh list                build and list the targets
#   tools/fuzz.sh <target> [args...]  build and run one target by hand (libFuzzer arguments; give
#                                     a file, e.g. a crash-* artifact, to replay it)
# A target is any program tests/fuzz/CMakeLists.txt builds as fuzz_<name>; <target> may be given
# with or without the prefix. Seeds are read from tests/fuzz/corpus/<name>/ when it exists; new
# inputs go to <build>/fuzz-corpus/<name>/, findings to <build>/fuzz-artifacts/<name>/.
# Environment: FUZZ_BUILD_DIR (build-fuzz), FUZZ_RUNS (200000), FUZZ_MAX_TIME (30 s per target
# in ci), FUZZ_JOBS (number of processors).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

dir="${FUZZ_BUILD_DIR:-build-fuzz}"
runs="${FUZZ_RUNS:-200000}"
max_time="${FUZZ_MAX_TIME:-30}"
jobs="${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}"

usage() {
  sed -n '2,13p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

build() {
  if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz.sh: clang++ is needed (tools/setup.sh installs it)" >&2
    exit 2
  fi
  cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTESSARA_FUZZ=ON -DTESSARA_TESTS=OFF -DTESSARA_BENCH=OFF -DTESSARA_SANITIZE=OFF >/dev/null
  cmake --build "$dir" --target fuzz_all -j "$jobs"
}

targets() {
  find "$dir/tests/fuzz" -maxdepth 1 -type f -executable -name 'fuzz_*' 2>/dev/null \
    | sed 's|.*/fuzz_||' | sort
}

# run <name> [libFuzzer args...]
run() {
  local name="$1"; shift
  local bin="$dir/tests/fuzz/fuzz_$name"
  local corpus="$dir/fuzz-corpus/$name" artifacts="$dir/fuzz-artifacts/$name"
  local seeds="tests/fuzz/corpus/$name"
  mkdir -p "$corpus" "$artifacts"
  local inputs=()
  local given=0
  for a in "$@"; do [[ "$a" == -* ]] || given=1; done
  if [ "$given" -eq 0 ]; then
    inputs+=("$corpus")
    [ -d "$seeds" ] && inputs+=("$seeds")
  fi
  "$bin" -artifact_prefix="$artifacts/" "$@" "${inputs[@]}"
}

mode="${1:-}"
[ -n "$mode" ] || usage
shift

case "$mode" in
  ci)
    build
    names=$(targets)
    if [ -z "$names" ]; then
      echo "fuzz.sh: no fuzz targets were built" >&2
      exit 1
    fi
    failed=()
    for name in $names; do
      echo "== fuzz_$name: up to $runs inputs, at most ${max_time} s"
      if ! run "$name" -runs="$runs" -max_total_time="$max_time" -timeout=20 \
            -print_final_stats=1 2>&1 | tail -n 25; then
        failed+=("$name")
      fi
    done
    if [ ${#failed[@]} -gt 0 ]; then
      echo "fuzz.sh: findings in: ${failed[*]} (inputs in $dir/fuzz-artifacts/)" >&2
      exit 1
    fi
    echo "fuzz.sh: every target ran clean"
    ;;
  list)
    build >/dev/null
    targets
    ;;
  -h|--help|help)
    usage
    ;;
  *)
    name="${mode#fuzz_}"
    build
    if ! targets | grep -qx "$name"; then
      echo "fuzz.sh: no target '$name'; built targets: $(targets | tr '\n' ' ')" >&2
      exit 2
    fi
    run "$name" "$@"
    ;;
esac
