#!/usr/bin/env bash
# pantalla-propia.sh killed outright (as a CTest timeout kills it) takes its
# Xvfb server and its test program with it.
#   OwnDisplayTest.sh <pantalla-propia.sh>
set -uo pipefail

hijos() { # <pid>: "pid name" of each child, from /proc
  local s pid nombre estado padre
  for s in /proc/[0-9]*/stat; do
    read -r pid nombre estado padre _ 2>/dev/null < "$s" || continue
    [[ "$padre" == "$1" ]] && echo "$pid $nombre"
  done
}
vivo() { # <pid>: running, not a zombie left for a parent that never reaps
  local s
  s="$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" && [[ "$s" != Z ]]
}

# Its folder, which a killed run cannot remove, goes with this one's.
T="$(mktemp -d "${TMPDIR:-/tmp}/pantalla-propia-test.XXXXXX")"
trap 'rm -rf "$T"' EXIT
TMPDIR="$T" bash "$1" sleep 300 &
envoltorio=$!
servidor="" prueba=""
for _ in $(seq 200); do
  while read -r pid nombre; do
    case "$nombre" in
      "(Xvfb)") servidor=$pid ;;
      "(sleep)") prueba=$pid ;;
    esac
  done < <(hijos "$envoltorio")
  [[ -n "$servidor" && -n "$prueba" ]] && break
  sleep 0.05
done
if [[ -z "$servidor" || -z "$prueba" ]]; then
  echo "FAIL: the server or the program did not start"
  kill -KILL "$envoltorio" ${servidor:+"$servidor"} ${prueba:+"$prueba"} 2>/dev/null
  exit 1
fi

kill -KILL "$envoltorio"
wait "$envoltorio" 2>/dev/null
for _ in $(seq 100); do
  vivo "$servidor" || vivo "$prueba" || exit 0
  sleep 0.05
done
vivo "$servidor" && echo "FAIL: Xvfb $servidor outlived the run"
vivo "$prueba" && echo "FAIL: the test program $prueba outlived the run"
kill -KILL "$servidor" "$prueba" 2>/dev/null
exit 1
