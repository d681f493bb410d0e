#!/usr/bin/env bash
# Runs a test program on an Xvfb server of its own, started for it and
# stopped after it: the caller's DISPLAY is never used, so a test started
# from a desktop opens no window on the user's screen, and a display that
# does not answer does not break it. Xvfb picks a free display number itself
# (-displayfd), so programs run in parallel never race for one, and only a
# client that holds this run's cookie can connect.
#   pantalla-propia.sh <program> [args...]
set -uo pipefail

dir="$(mktemp -d "${TMPDIR:-/tmp}/pantalla.XXXXXX")" || exit 1
xvfb=""
prueba=""
terminar() {
  [[ -n "$prueba" ]] && kill -TERM "$prueba" 2>/dev/null && wait "$prueba" 2>/dev/null
  [[ -n "$xvfb" ]] && kill -TERM "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap terminar EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

export XAUTHORITY="$dir/Xauthority"
cookie="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
# The server reads every cookie of its -auth file whatever display it names.
: >"$XAUTHORITY" && xauth -q -f "$XAUTHORITY" add :0 . "$cookie" || exit 1

# Both children die with this script even when it is killed outright (a
# CTest timeout), so no server outlives its test.
mkfifo "$dir/numero" || exit 1
setpriv --pdeathsig TERM Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp -screen 0 1280x1024x24 \
     3>"$dir/numero" </dev/null >"$dir/xvfb.log" 2>&1 &
xvfb=$!
numero=""
read -r numero <"$dir/numero"
if [[ ! "$numero" =~ ^[0-9]+$ ]]; then
  echo "pantalla-propia: Xvfb did not start:" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
xauth -q -f "$XAUTHORITY" add ":$numero" . "$cookie" || exit 1
export DISPLAY=":$numero"

setpriv --pdeathsig KILL "$@" &
prueba=$!
wait "$prueba"
estado=$?
prueba=""
exit "$estado"
