#!/usr/bin/env bash
# Builds everything and runs every test through CTest; then runs the
# concurrency tests again under ThreadSanitizer and the lifetime tests under
# AddressSanitizer. CTest gives every test that needs a display an Xvfb
# server of its own. Started through sudo, it works for the user who ran sudo
# (see setup-user.sh).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$ROOT/scripts/setup-user.sh"
setup_comprobar_propiedad "$ROOT/build"
setup_continue_as_user "$0" "$@"
JUCE_MODULES="$(bash "$ROOT/scripts/install-deps.sh" | tail -n1)"
setup_configurar_de_nuevo "$JUCE_MODULES" "$ROOT/build/tests" "$ROOT/build/tsan" "$ROOT/build/asan"
JOBS="$(nproc)"

configure_and_build() { # <dir> <sanitizer> [targets...]
  local dir="$1" san="$2"; shift 2
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQUELMORA_SANITIZER="$san" -DJUCE_MODULES_DIR="$JUCE_MODULES" >/dev/null
  if (($#)); then cmake --build "$dir" --target "$@"; else cmake --build "$dir"; fi
}

# Runs <command> in <dir> with a temporary folder of its own, which a passing
# run leaves empty: whatever a test program leaves there fails the run.
sin_restos() { # <dir> <command>...
  local dir="$1" tmp estado=0; shift
  tmp="$(mktemp -d "${TMPDIR:-/tmp}/quelmora-tests.XXXXXX")"
  (cd "$dir" && TMPDIR="$tmp" "$@") || estado=$?
  if ((estado)); then
    rm -rf "$tmp"
    exit "$estado"
  fi
  # A killed program's folder goes a moment after it.
  for _ in $(seq 50); do
    rmdir "$tmp" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "run-tests: the tests passed but left this in the temporary folder:" >&2
  find "$tmp" >&2
  rm -rf "$tmp"
  exit 1
}

configure_and_build "$ROOT/build/tests" ""
sin_restos "$ROOT/build/tests" ctest --output-on-failure -j "$JOBS"

configure_and_build "$ROOT/build/tsan" thread quelmora_tests
sin_restos "$ROOT/build/tsan" env TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
   ctest --output-on-failure -j "$JOBS" -R Concurrency

configure_and_build "$ROOT/build/asan" address quelmora_tests
sin_restos "$ROOT/build/asan" env ASAN_OPTIONS="detect_leaks=1" \
   ctest --output-on-failure -j "$JOBS" -R Lifetime
