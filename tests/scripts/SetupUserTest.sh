#!/usr/bin/env bash
# Runs the set-up commands (a copy of scripts/ and cmake/fetch-juce.sh) with
# stand-ins for id, getent, sudo, apt-get, dpkg-query, runuser, chown, find,
# cmake and ctest, and checks which user they work as, which home they install
# into, what goes through sudo and what they hand back. Nothing is installed
# or built, no file changes hands, and no real sudo or second account is
# needed.
#   SetupUserTest.sh <source dir> <case>
set -uo pipefail
SRC="$1"
CASO="$2"
# Resolved, since the commands judge every path where it really leads.
T="$(realpath "$(mktemp -d "${TMPDIR:-/tmp}/setup-user.XXXXXX")")"
trap 'rm -rf "$T"' EXIT

mkdir -p "$T/src/scripts" "$T/src/cmake" "$T/bin" "$T/home/root" "$T/home/musico"
cp "$SRC"/scripts/*.sh "$T/src/scripts/"
cp "$SRC/cmake/fetch-juce.sh" "$T/src/cmake/"

# Every real command, then the stand-ins over them; no real sudo.
for d in /usr/local/bin /usr/bin /bin /usr/local/sbin /usr/sbin /sbin; do
  [[ -d "$d" ]] && ln -s "$d"/* "$T/bin/" 2>/dev/null
done
rm -f "$T/bin/sudo"

stub() { # <name> <body>; each call is logged as "<name> uid=<uid> home=<HOME> args..."
  rm -f "$T/bin/$1"
  printf '%s\n' '#!/bin/bash' "echo \"$1 uid=\$STUB_UID home=\$HOME \$*\" >> '$T/log'" "$2" > "$T/bin/$1"
  chmod +x "$T/bin/$1"
}
stub id '[[ "$1" == -u ]] && echo "$STUB_UID"'
stub getent "[[ \"\$*\" == 'passwd musico' ]] && echo 'musico:x:1000:1000:Musico:$T/home/musico:/bin/bash'"
stub apt-get "
[[ \"\$*\" == *Dir::State* ]] && { echo 'apt-get: a private JUCE fetch, not expected here' >&2; exit 1; }
[[ \"\$STUB_UID\" == 0 ]] || { echo 'E: Could not open lock file - are you root?' >&2; exit 100; }
if [[ \"\$1\" == install ]]; then
  for a in \"\$@\"; do [[ \$a == -* || \$a == install ]] || echo \"\$a\" >> '$T/instalados'; done
fi
exit 0"
stub dpkg-query "
p=\"\${!#}\"
if grep -qx \"\$p\" '$T/faltan' && ! grep -qx \"\$p\" '$T/instalados' 2>/dev/null; then exit 1; fi
echo 'install ok installed'"
stub runuser "
[[ \"\$STUB_UID\" == 0 && \"\$1\" == -u && \"\$2\" == musico && \"\$3\" == -- ]] || { echo 'runuser: may not be used' >&2; exit 1; }
shift 3
if [[ \"\$1\" == test && \"\$2\" == -w && \" \${STUB_NO_ESCRIBE:-} \" == *\" \$3 \"* ]]; then exit 1; fi
STUB_UID=1000 exec \"\$@\""
# Who owns what: everything is musico's but the paths listed in $T/de-root,
# which are root's and which only root may write. find answers musico's
# "! -user" and "! -writable" from that list; chown run by root with
# --from=0 takes what it hands back off it (with -R, everything below too).
stub find "
args=()
while ((\$#)); do
  if [[ \$1 == '!' && ( \$2 == -user || \$2 == -writable ) ]]; then
    [[ \$2 == -user ]] && shift
    shift 2
    args+=( '(' -false )
    while IFS= read -r p; do args+=( -o -path \"\$p\" ); done < '$T/de-root'
    args+=( ')' )
  else
    args+=( \"\$1\" )
    shift
  fi
done
exec $(command -v find) \"\${args[@]}\""
stub chown "
[[ \$STUB_UID == 0 ]] || { echo 'chown: Operation not permitted' >&2; exit 1; }
p=\"\${!#}\" todo=0
for a in \"\$@\"; do [[ \$a == -R ]] && todo=1; done
awk -v p=\"\$p\" -v todo=\$todo '\$0 != p && !(todo && index(\$0, p \"/\") == 1)' '$T/de-root' > '$T/de-root.nuevo'
mv '$T/de-root.nuevo' '$T/de-root'"
stub ctest ''
stub cmake '
if [[ "$1" == --build ]]; then
  mkdir -p "$2/Quelmora Pro.vst3/Contents/x86_64-linux" && touch "$2/Quelmora Pro.vst3/Contents/x86_64-linux/Quelmora Pro.so"
fi'
touch "$T/log" "$T/faltan" "$T/de-root"

# Each home has the JUCE sources already fetched, in a folder of its own.
for quien in root musico; do
  mkdir -p "$T/home/$quien/.cache/quelmora-pro/juce" "$T/juce-$quien"
  echo "$T/juce-$quien" > "$T/home/$quien/.cache/quelmora-pro/juce/.complete"
done

fallos=0
falla() { echo "FAIL: $*"; fallos=1; }
espera() { grep -qxF -- "$1" "$T/log" || falla "no call: $1"; }
ninguna() { ! grep -q -- "$1" "$T/log" || falla "unexpected call matching: $1"; }
instalado() { [[ -f "$1/.vst3/Quelmora Pro.vst3/Contents/x86_64-linux/Quelmora Pro.so" ]]; }
# <uid> <home> <name>: only that user built the plug-in, with the JUCE
# sources of their home, and it went into their ~/.vst3.
instalado_por() {
  espera "cmake uid=$1 home=$2 --build $T/src/build/release --target quelmora_vst3"
  grep -q "^cmake uid=$1 .*-DJUCE_MODULES_DIR=$T/juce-$3\$" "$T/log" || falla "not built with $3's JUCE sources"
  ! grep '^cmake ' "$T/log" | grep -qv "^cmake uid=$1 home=$2 " || falla "cmake ran as someone else too"
  instalado "$2" || falla "not installed into $3's home"
}

# <uid> <HOME> <script> [VAR=value...]: runs a set-up command as CI runs it
# (no stdin, CI=true) with the stand-ins first on PATH, from the checkout in
# $CHECKOUT.
CHECKOUT="$T/src"
correr() {
  local uid="$1" casa="$2" script="$3"; shift 3
  env -i PATH="$T/bin" HOME="$casa" CI=true STUB_UID="$uid" "$@" \
      bash "$CHECKOUT/scripts/$script" < /dev/null > "$T/out" 2> "$T/err"
  estado=$?
}
con_sudo() { stub sudo 'STUB_UID=0 exec "$@"'; }
M="$T/home/musico"
R="$T/home/root"

de_root() { printf '%s\n' "$@" >> "$T/de-root"; } # <path>...: root's from now on
# <folder> <JUCE folder>: a build folder configured for those sources, with
# something built in it.
configurado() {
  mkdir -p "$1"
  echo "JUCE_MODULES_DIR:PATH=$2" > "$1/CMakeCache.txt"
  touch "$1/objeto.o"
}
# Back to musico's fetched sources, nothing built, nothing of root's, no calls.
de_nuevo() {
  rm -rf "$T/src/build" "$T/var" "$T/fuera" "$M/.vst3" "$M/.cache" "$M/qcache" "$M/Musica"
  mkdir -p "$M/.cache/quelmora-pro/juce"
  echo "$T/juce-musico" > "$M/.cache/quelmora-pro/juce/.complete"
  : > "$T/log"
  : > "$T/de-root"
}
# <folder> <JUCE folder>: JUCE sources fetched into a cache folder, all root's.
cache_de_root() {
  mkdir -p "$1/juce" "$2"
  echo "$2" > "$1/juce/.complete"
  de_root "$1" "$1/juce" "$1/juce/.complete"
}

case "$CASO" in
  RootWithoutSudoInstallsForRootAsBefore)
    con_sudo
    printf '%s\n' xvfb fonts-texgyre > "$T/faltan"
    correr 0 "$R" install-plugin.sh
    ((estado == 0)) || falla "exit $estado"
    espera "apt-get uid=0 home=$R install -y -qq --no-install-recommends fonts-texgyre xvfb"
    instalado_por 0 "$R" root
    ninguna '^sudo '; ninguna '^runuser '; ninguna '^chown '
    ;;

  SudoFromAUserInstallsIntoTheirHome)
    printf '%s\n' xvfb > "$T/faltan"
    mkdir -p "$T/src/build/release" # what an earlier run as root left
    correr 0 "$R" install-plugin.sh SUDO_USER=musico
    ((estado == 0)) || falla "exit $estado"
    espera "apt-get uid=0 home=$R install -y -qq --no-install-recommends xvfb"
    espera "chown uid=0 home=$R -R -P -h --from=0 1000:1000 $T/src/build"
    instalado_por 1000 "$M" musico
    [[ ! -e "$R/.vst3" ]] || falla "something went into root's home"
    grep -q "Installed: $M/.vst3/" "$T/out" || falla "does not say where the bundle went"
    ;;

  SudoFromAUserRunsTheTestsAsThem)
    correr 0 "$R" run-tests.sh SUDO_USER=musico
    ((estado == 0)) || falla "exit $estado"
    espera "cmake uid=1000 home=$M --build $T/src/build/tests"
    espera "ctest uid=1000 home=$M --output-on-failure -j $(nproc)"
    ninguna '^cmake uid=0'; ninguna '^ctest uid=0'
    ;;

  SudoFromAUserStopsOnACheckoutTheyCannotWrite)
    correr 0 "$R" install-plugin.sh SUDO_USER=musico STUB_NO_ESCRIBE="$T/src"
    ((estado != 0)) || falla "went on"
    grep -q "cannot be written by musico" "$T/err" || falla "no clear message"
    ninguna '^cmake '; ninguna 'bash .*install-plugin.sh'
    instalado "$M" && falla "installed"
    instalado "$R" && falla "installed for root"
    ;;

  SudoFromAUserWithoutAnAccountOrAHomeStops)
    correr 0 "$R" install-plugin.sh SUDO_USER=nadie
    ((estado != 0)) || falla "went on for an unknown user"
    grep -q 'by "nadie", who has no account here' "$T/err" || falla "no clear message for an unknown user"
    rm -rf "$M"
    correr 0 "$R" install-plugin.sh SUDO_USER=musico
    ((estado != 0)) || falla "went on for a user without a home"
    grep -q "whose home $M does not exist" "$T/err" || falla "no clear message for a user without a home"
    ninguna '^cmake '; ninguna '^apt-get '
    [[ ! -e "$R/.vst3" ]] || falla "installed for root"
    ;;

  UserWithoutSudoStopsBeforeBuilding)
    printf '%s\n' xvfb > "$T/faltan"
    correr 1000 "$M" install-plugin.sh
    ((estado != 0)) || falla "went on"
    grep -q "packages are missing: xvfb\. There is no sudo" "$T/err" || falla "no clear message"
    ninguna '^cmake '; ninguna '^apt-get '
    instalado "$M" && falla "installed"
    ;;

  UserWithSudoInstallsOnlyTheMissingPackagesThroughIt)
    con_sudo
    printf '%s\n' xvfb libgtest-dev > "$T/faltan"
    correr 1000 "$M" install-plugin.sh
    ((estado == 0)) || falla "exit $estado"
    espera "sudo uid=1000 home=$M apt-get update -qq"
    espera "sudo uid=1000 home=$M apt-get install -y -qq --no-install-recommends libgtest-dev xvfb"
    (($(grep -c '^sudo ' "$T/log") == 2)) || falla "more than the packages went through sudo"
    instalado_por 1000 "$M" musico
    ;;

  BuildFoldersForOtherJuceSourcesAreConfiguredAfresh)
    for d in release tsan asan; do configurado "$T/src/build/$d" "$T/juce-root"; done
    configurado "$T/src/build/tests" "$T/juce-musico"
    mkdir -p "$T/src/build/mio" && touch "$T/src/build/mio/notas" # not made by the commands
    correr 1000 "$M" install-plugin.sh
    ((estado == 0)) || falla "install-plugin: exit $estado"
    instalado_por 1000 "$M" musico
    [[ ! -e "$T/src/build/release/objeto.o" ]] || falla "build/release was not configured afresh"
    grep -qF "build/release was configured for the JUCE sources in $T/juce-root; configuring it afresh" "$T/err" ||
      falla "does not say why build/release starts afresh"
    [[ -e "$T/src/build/tsan/objeto.o" ]] || falla "install-plugin emptied a build folder it does not use"
    correr 1000 "$M" run-tests.sh
    ((estado == 0)) || falla "run-tests: exit $estado"
    for d in tsan asan; do
      [[ ! -e "$T/src/build/$d/objeto.o" ]] || falla "build/$d was not configured afresh"
    done
    [[ -e "$T/src/build/tests/objeto.o" ]] || falla "build/tests was emptied, though made for the sources in use"
    [[ -e "$T/src/build/mio/notas" ]] || falla "something the commands did not make went"
    # One that leads out of the checkout is left as it is.
    rm -rf "$T/src/build/asan"
    configurado "$T/fuera/asan" "$T/juce-root"
    ln -s "$T/fuera/asan" "$T/src/build/asan"
    : > "$T/log"
    correr 1000 "$M" run-tests.sh
    ((estado != 0)) || falla "went on over a build folder outside the checkout"
    grep -qF "build/asan was configured for the JUCE sources in $T/juce-root, but it leads outside this checkout" "$T/err" ||
      falla "no clear message for a build folder outside the checkout"
    [[ -e "$T/fuera/asan/objeto.o" ]] || falla "emptied a folder outside the checkout"
    ninguna '^cmake '
    ;;

  AUserOverWhatRootLeftIsToldTheSudoCommand)
    con_sudo
    printf '%s\n' xvfb > "$T/faltan" # what goes through sudo, were it not stopped first
    # <command>|<what is root's>|<musico's cache missing>
    while IFS='|' read -r script ajeno sin_cache; do
      de_nuevo
      [[ -z "$sin_cache" ]] || rm -rf "$M/.cache/quelmora-pro"
      configurado "$T/src/build/release" "$T/juce-musico"
      configurado "$T/src/build/asan" "$T/juce-musico"
      mkdir -p "$M/.vst3/Quelmora Pro.vst3/Contents"
      de_root "$ajeno"
      correr 1000 "$M" "$script"
      ((estado != 0)) || falla "$script went on over $ajeno"
      grep -qF "$ajeno is not yours (an earlier run as root leaves such files). Run this once as \"sudo bash scripts/$script\"" "$T/err" ||
        falla "$script over $ajeno: no message naming the command that repairs it"
      (($(wc -l < "$T/err") == 1)) || falla "$script over $ajeno: more than one message"
      ninguna '^cmake '; ninguna '^sudo '; ninguna '^apt-get '
    done <<TABLA
install-plugin.sh|$T/src/build
install-plugin.sh|$T/src/build/release/CMakeCache.txt
run-tests.sh|$T/src/build/asan/objeto.o
run-tests.sh|$M/.cache/quelmora-pro/juce/.complete
install-plugin.sh|$M/.vst3/Quelmora Pro.vst3/Contents
install-plugin.sh|$M/.vst3
install-plugin.sh|$M/.cache|sin cache
TABLA
    ;;

  SudoHandsBackWhatRootLeftAndStartsAfresh)
    # What running the commands as root through sudo used to leave: a build
    # tree for root's JUCE sources, root's files in musico's cache and
    # ~/.vst3, and root's own bundle.
    configurado "$T/src/build/release" "$T/juce-root"
    mkdir -p "$T/src/build/mio" "$M/.vst3/Quelmora Pro.vst3/Contents" "$R/.vst3/Quelmora Pro.vst3/Contents"
    touch "$T/src/build/mio/notas" "$R/.vst3/Quelmora Pro.vst3/Contents/Quelmora Pro.so"
    de_root "$T/src/build" "$T/src/build/release" "$T/src/build/release/CMakeCache.txt" "$T/src/build/release/objeto.o" \
            "$T/src/build/mio" "$T/src/build/mio/notas" "$M/.cache" "$M/.cache/quelmora-pro/juce/.complete" \
            "$M/.vst3" "$M/.vst3/Quelmora Pro.vst3" "$M/.vst3/Quelmora Pro.vst3/Contents" \
            "$R/.vst3" "$R/.vst3/Quelmora Pro.vst3" "$R/.vst3/Quelmora Pro.vst3/Contents/Quelmora Pro.so"
    correr 0 "$R" install-plugin.sh SUDO_USER=musico
    ((estado == 0)) || falla "exit $estado"
    instalado_por 1000 "$M" musico
    [[ ! -e "$T/src/build/release/objeto.o" ]] || falla "build/release was not configured afresh"
    [[ -e "$T/src/build/mio/notas" ]] || falla "something the commands did not make went"
    ! grep -q -e "^$T/src/" -e "^$M/" "$T/de-root" || falla "left root's: $(grep -e "^$T/src/" -e "^$M/" "$T/de-root")"
    (($(grep -c "^$R/" "$T/de-root") == 3)) && [[ -e "$R/.vst3/Quelmora Pro.vst3/Contents/Quelmora Pro.so" ]] ||
      falla "root's own bundle was touched"
    : > "$T/log"
    correr 1000 "$M" install-plugin.sh
    ((estado == 0)) || falla "musico's next plain run: exit $estado"
    ;;

  SudoLeavesACacheOutsideTheHomeAlone)
    # <QUELMORA_CACHE, empty for none>|<what is there>
    while IFS='|' read -r variable que; do
      de_nuevo
      case "$que" in
        fetched) cache_de_root "$T/var/cache/quelmora" "$T/juce-var" ;;
        linked)
          cache_de_root "$T/var/cache/quelmora" "$T/juce-var"
          rm -rf "$M/.cache/quelmora-pro"
          ln -s "$T/var/cache/quelmora" "$M/.cache/quelmora-pro" ;;
        empty) mkdir -p "$T/var/cache/quelmora" && de_root "$T/var/cache/quelmora" ;;
      esac
      de_root "$T/var" "$T/var/cache"
      correr 0 "$R" install-plugin.sh SUDO_USER=musico ${variable:+QUELMORA_CACHE=$variable}
      ninguna "^chown .* $T/var"
      if [[ "$que" == empty ]]; then
        ((estado != 0)) || falla "went on without JUCE sources it could fetch"
        grep -qF "you cannot write $T/var/cache/quelmora, which lies outside your home and this checkout" "$T/err" &&
          grep -qF "(sudo QUELMORA_CACHE=$T/var/cache/quelmora bash cmake/fetch-juce.sh)" "$T/err" ||
          falla "no clear message for a cache outside the home"
        ninguna '^cmake '; ninguna 'Dir::State'
      else
        ((estado == 0)) || falla "$que: exit $estado"
        grep -q "^cmake uid=1000 .*-DJUCE_MODULES_DIR=$T/juce-var\$" "$T/log" || falla "$que: not built with the shared sources"
        instalado "$M" || falla "$que: not installed"
      fi
    done <<TABLA
$T/var/cache/quelmora|fetched
|linked
$T/var/cache/quelmora|empty
TABLA
    # A cache right in the home, or in a checkout there: it is handed back,
    # but neither the home nor the checkout itself.
    de_nuevo
    cache_de_root "$M/qcache" "$T/juce-musico"
    correr 0 "$R" install-plugin.sh SUDO_USER=musico QUELMORA_CACHE="$M/qcache"
    ((estado == 0)) || falla "cache in the home: exit $estado"
    espera "chown uid=0 home=$R -R -P -h --from=0 1000:1000 $M/qcache"
    de_nuevo
    cp -r "$T/src" "$M/proyecto"
    CHECKOUT="$M/proyecto"
    cache_de_root "$M/proyecto/.cache" "$T/juce-musico"
    correr 0 "$R" install-plugin.sh SUDO_USER=musico QUELMORA_CACHE="$M/proyecto/.cache"
    ((estado == 0)) || falla "cache in a checkout in the home: exit $estado"
    espera "chown uid=0 home=$R -R -P -h --from=0 1000:1000 $M/proyecto/.cache"
    ninguna "^chown .* $M\$"; ninguna "^chown .* $M/proyecto\$"
    ;;

  SudoDoesNotHandBackThroughAVst3LinkLeadingOut)
    # ~/.vst3 leading out of the home: nothing handed over through it, and
    # musico's run stops before building.
    mkdir -p "$T/fuera/vst3/Quelmora Pro.vst3/Contents"
    ln -s "$T/fuera/vst3" "$M/.vst3"
    de_root "$T/fuera/vst3" "$T/fuera/vst3/Quelmora Pro.vst3" "$T/fuera/vst3/Quelmora Pro.vst3/Contents"
    correr 0 "$R" install-plugin.sh SUDO_USER=musico
    ((estado != 0)) || falla "went on into a folder it cannot write"
    ninguna "^chown .* $T/fuera"
    grep -qF "you cannot write $T/fuera/vst3/Quelmora Pro.vst3, which lies outside your home and this checkout" "$T/err" ||
      falla "no clear message for a ~/.vst3 leading out of the home"
    ninguna '^cmake '
    [[ -d "$T/fuera/vst3/Quelmora Pro.vst3/Contents" ]] || falla "the bundle out there was touched"
    # Leading to a folder in the home, what lies there is handed back.
    de_nuevo
    mkdir -p "$M/Musica/vst3/Quelmora Pro.vst3/Contents"
    ln -s "$M/Musica/vst3" "$M/.vst3"
    de_root "$M/Musica/vst3" "$M/Musica/vst3/Quelmora Pro.vst3" "$M/Musica/vst3/Quelmora Pro.vst3/Contents"
    correr 0 "$R" install-plugin.sh SUDO_USER=musico
    ((estado == 0)) || falla "~/.vst3 leading into the home: exit $estado"
    espera "chown uid=0 home=$R -h --from=0 1000:1000 $M/Musica/vst3"
    espera "chown uid=0 home=$R -R -P -h --from=0 1000:1000 $M/Musica/vst3/Quelmora Pro.vst3"
    instalado "$M" || falla "not installed through a ~/.vst3 leading into the home"
    ;;

  *) echo "unknown case $CASO"; exit 2 ;;
esac

if ((fallos)); then
  echo "--- calls:"; cat "$T/log"; echo "--- stderr:"; cat "$T/err"
  exit 1
fi
