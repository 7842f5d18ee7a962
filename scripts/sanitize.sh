#!/usr/bin/env bash
# The test suite under sanitizers, each in a build folder of its own:
#   asan  - everything built and run under AddressSanitizer + UndefinedBehaviorSanitizer; the first
#           report ends the test that made it (and so fails the run). The QEMU guest test (LABEL
#           qemu) is left out: its guest would run the sanitized station under emulation.
#   tsan  - the threaded parts (device layer and simulated library, the production workers and runs,
#           the report writers and their thread, the NVMe device library) under ThreadSanitizer,
#           with scripts/tsan.supp for Qt's insides.
# Usage: scripts/sanitize.sh [asan|tsan]...   (both when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test
root=$(pwd)
export QT_QPA_PLATFORM=offscreen

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# Sanitized code runs several times slower, so a test that waits on a simulated disk's timing may
# miss its window on a loaded machine: such a test gets one more try. A test that fails twice, as a
# sanitizer report does whenever it recurs, fails the run.
retry=(--repeat until-pass:2)

# configure <folder> <sanitizer flags>
configure() {
  local dir=$1 flags=$2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DCMAKE_CXX_FLAGS="$flags -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
    "${launcher[@]}"
}

# The packaging test (label "packaging") packs and installs the plain build; sanitized binaries
# add nothing to it.
run_asan() {
  configure build-asan "-fsanitize=address,undefined -fno-sanitize-recover=all"
  cmake --build build-asan
  # Leaks are not checked: Qt, fontconfig and the offscreen platform keep one-time allocations
  # to the end of the process. Every memory error and every undefined behaviour is. Tests labelled
  # "browser" drive an outside browser and those labelled "packaging" dpkg and lintian, which
  # sanitizers of our code do not look into.
  ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=0:detect_stack_use_after_return=0 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j2 -LE "browser|packaging|qemu" "${retry[@]}"
}

# Test folders (below tests/) whose executables run worker threads.
tsan_dirs=(device production reports nvme)

run_tsan() {
  configure build-tsan "-fsanitize=thread"
  local targets=()
  for d in "${tsan_dirs[@]}"; do
    case $d in
      device) targets+=(device_tests) ;;
      production) targets+=(test_production) ;;
      reports) targets+=(test_reports) ;;
      nvme) targets+=(test_nvme) ;;
    esac
  done
  cmake --build build-tsan --target "${targets[@]}"
  # TSan needs the classic address-space layout; a kernel with high mmap randomness breaks it.
  local norandom=()
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    norandom=(setarch "$(uname -m)" -R)
  fi
  for d in "${tsan_dirs[@]}"; do
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp" \
      "${norandom[@]}" ctest --test-dir "build-tsan/tests/$d" --output-on-failure -j2 "${retry[@]}"
  done
}

what=("$@")
[ ${#what[@]} -eq 0 ] && what=(asan tsan)
for w in "${what[@]}"; do
  case $w in
    asan) run_asan ;;
    tsan) run_tsan ;;
    *) echo "usage: $0 [asan|tsan]..." >&2; exit 2 ;;
  esac
done
