#!/usr/bin/env bash
# A program that runs under a temporary HOME (tools/common/CasaTemporal.h),
# killed outright while it works, alone or with its whole process group (as
# a Ctrl-C reaches it), leaves nothing in the temporary folder.
#   TemporaryHomeTest.sh <snapshot tool>
set -uo pipefail
T="$(mktemp -d "${TMPDIR:-/tmp}/casa-temporal-test.XXXXXX")"
trap 'rm -rf "$T"' EXIT
fallos=0

for a_quien in program group; do
  rm -rf "$T/tmp" "$T/salida"
  mkdir "$T/tmp"
  # Leading a process group of its own; killed once it has written the first
  # of its three pictures: well on its way, with more to do.
  TMPDIR="$T/tmp" setsid "$1" "$T/salida" > /dev/null 2>&1 &
  programa=$!
  for _ in $(seq 3000); do
    [[ -e "$T/salida/quelmora-normal.png" ]] && break
    sleep 0.01
  done
  casa="$(find "$T/tmp" -maxdepth 1 -name 'quelmora-tool-*' -print -quit)"
  if [[ "$a_quien" == group ]]; then kill -KILL -- "-$programa"; else kill -KILL "$programa"; fi 2>/dev/null
  wait "$programa"
  estado=$?
  [[ -n "$casa" ]] || { echo "FAIL ($a_quien): the program made no temporary HOME"; fallos=1; continue; }
  ((estado == 137)) || { echo "FAIL ($a_quien): the program ended (status $estado) before it was killed"; fallos=1; continue; }

  for _ in $(seq 100); do
    [[ -z "$(ls -A "$T/tmp")" ]] && continue 2
    sleep 0.05
  done
  echo "FAIL ($a_quien): left in the temporary folder:"
  find "$T/tmp"
  fallos=1
done
exit "$fallos"
