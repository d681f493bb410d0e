# Sourced by the set-up commands: which user they work for, and how they get
# root for apt-get.
#
#   root   root not started through sudo (a container, CI): everything runs as
#          root, in its own HOME, and apt-get runs directly.
#   user   a user: the build tree, the JUCE sources and ~/.vst3 are that
#          user's; only the missing Debian packages go through sudo.
#   sudo   root started through sudo by a user: the missing packages are
#          installed here, then the command starts again as that user, in
#          their home, so the bundle goes where their DAW looks and what it
#          leaves belongs to them.

SETUP_NAME="$(basename "$0" .sh)"
SETUP_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

setup_die() {
  echo "$SETUP_NAME: $*" >&2
  exit 1
}

SETUP_MODE=root
if [[ "$(id -u)" != 0 ]]; then
  SETUP_MODE=user
elif [[ -n "${SUDO_USER:-}" && "$SUDO_USER" != root ]]; then
  _entrada="$(getent passwd "$SUDO_USER")" ||
    setup_die "started through sudo by \"$SUDO_USER\", who has no account here; run it as that user instead"
  IFS=: read -r SETUP_USER _ SETUP_UID SETUP_GID _ SETUP_HOME _ <<< "$_entrada"
  unset _entrada
  [[ -d "$SETUP_HOME" ]] ||
    setup_die "started through sudo by $SETUP_USER, whose home $SETUP_HOME does not exist; run it as that user instead"
  SETUP_MODE=sudo
fi

# Installs the given Debian packages: directly as root, through sudo for a user.
setup_install_packages() {
  if [[ "$SETUP_MODE" != user ]]; then
    echo "$SETUP_NAME: installing $*" >&2
    DEBIAN_FRONTEND=noninteractive apt-get update -qq >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" >&2
    return
  fi
  command -v sudo >/dev/null ||
    setup_die "these Debian packages are missing: $*. There is no sudo to install them with:" \
              "install them as root (apt-get install $*), or install sudo, then run this again."
  echo "$SETUP_NAME: installing $* through sudo" >&2
  { sudo apt-get update -qq && sudo apt-get install -y -qq --no-install-recommends "$@"; } >&2 ||
    setup_die "could not install $* through sudo; install them as root (apt-get install $*), then run this again."
}

# The folder cmake/fetch-juce.sh keeps the JUCE sources in, for <home>.
setup_cache() {
  echo "${QUELMORA_CACHE:-${XDG_CACHE_HOME:-$1/.cache}/quelmora-pro}"
}

# True when <path>, with every symlink followed, lies strictly inside <folder>
# (also resolved).
setup_dentro() { # <path> <folder>
  local p b
  p="$(realpath -m -- "$1")"
  b="$(realpath -m -- "$2")"
  [[ "$p" == "$b"/* ]]
}

# What these commands may hand back to the user: whatever lies in their home or
# in the checkout, judged where a path really leads, so a symlink never takes
# a chown to a folder shared with others (/var/cache, a system plug-in folder).
setup_devolvible() { # <path> <home>
  setup_dentro "$1" "$2" || setup_dentro "$1" "$SETUP_ROOT"
}

# Prints the first thing in <path> (the whole tree with -R) that is not the
# user's: not owned by them where the commands could hand it back, or not
# writable by them elsewhere. Symlinks inside are not followed.
setup_ajeno() { # [-R] <path> <home>
  local prof=(-maxdepth 0)
  [[ "$1" == -R ]] && { prof=(); shift; }
  if setup_devolvible "$1" "$2"; then
    find "$1" "${prof[@]}" ! -user "$(id -u)" -print -quit 2>/dev/null
  else
    find "$1" -maxdepth 0 ! -writable -print -quit 2>/dev/null
  fi
}

# True when the JUCE sources in <cache> are complete, as cmake/fetch-juce.sh
# judges them: then nothing needs writing there.
setup_juce_completo() { # <cache>
  local stamp="$1/juce/.complete"
  [[ -f "$stamp" && -d "$(cat "$stamp" 2>/dev/null)" ]]
}

# Run by a user: stops before anything is fetched or built when the command
# could not write what it uses (each given tree and the folder it is in, the
# JUCE cache), with a message that says what repairs it. What an earlier run
# as root left would otherwise end in CMake or ninja errors deep in the build.
setup_comprobar_propiedad() { # <tree>...
  [[ "$SETUP_MODE" == user ]] || return 0
  local cache arbol real p ajeno=""
  cache="$(realpath -m -- "$(setup_cache "$HOME")")"
  for arbol in "$@" "$cache"; do
    real="$(realpath -m -- "$arbol")"
    if [[ -e "$real" ]]; then
      # Complete sources elsewhere (a shared cache) are only read.
      [[ "$real" == "$cache" ]] && ! setup_devolvible "$real" "$HOME" && setup_juce_completo "$real" && continue
      ajeno="$(setup_ajeno -R "$real" "$HOME")"
      [[ -z "$ajeno" ]] || break
      # An existing cache is written only inside.
      [[ "$real" != "$cache" ]] || continue
    fi
    p="$(dirname "$real")"
    while [[ ! -e "$p" ]]; do p="$(dirname "$p")"; done
    ajeno="$(setup_ajeno "$p" "$HOME")"
    [[ -z "$ajeno" ]] || break
  done
  [[ -n "$ajeno" ]] || return 0
  if setup_devolvible "$ajeno" "$HOME"; then
    setup_die "$ajeno is not yours (an earlier run as root leaves such files). Run this once as" \
              "\"sudo bash scripts/$SETUP_NAME.sh\": it hands back to you what root owns in your home and this checkout," \
              "and builds afresh (nothing was built)."
  fi
  local otra="use a folder of your own"
  [[ "$arbol" != "$cache" ]] ||
    otra="fetch the JUCE sources into it as root first (sudo QUELMORA_CACHE=$cache bash cmake/fetch-juce.sh)"
  setup_die "you cannot write $ajeno, which lies outside your home and this checkout; these commands hand back" \
            "nothing there, not even through sudo: make it writable for yourself, or $otra (nothing was built)."
}

# Empties each build folder that was configured for the JUCE sources in
# another place than <modules> (an earlier run as root used root's cache):
# its CMake cache and ninja's logs name those sources, which may not even be
# readable now, so it is configured afresh. Only these folders, and only
# inside the checkout.
setup_configurar_de_nuevo() { # <modules> <build folder>...
  local modulos="$1" dir antes real; shift
  for dir in "$@"; do
    [[ -f "$dir/CMakeCache.txt" ]] || continue
    antes="$(sed -n 's/^JUCE_MODULES_DIR:[A-Z]*=//p' "$dir/CMakeCache.txt" | head -n1)"
    [[ -n "$antes" && "$antes" != "$modulos" ]] || continue
    setup_dentro "$dir" "$SETUP_ROOT" ||
      setup_die "$dir was configured for the JUCE sources in $antes, but it leads outside this checkout," \
                "so it is not emptied here: remove it, then run this again (nothing was built)."
    real="$(realpath -- "$dir")"
    echo "$SETUP_NAME: $dir was configured for the JUCE sources in $antes; configuring it afresh" >&2
    find "$real" -mindepth 1 -delete
  done
}

# Started through sudo: installs the missing packages as root, hands back to
# the user what an earlier run as root left in their checkout and home, and
# runs <script> [args] again as that user. Otherwise returns at once.
setup_continue_as_user() {
  [[ "$SETUP_MODE" == sudo ]] || return 0
  local script="$1"; shift
  bash "$SETUP_ROOT/scripts/install-deps.sh" --packages-only

  runuser -u "$SETUP_USER" -- test -w "$SETUP_ROOT" ||
    setup_die "$SETUP_ROOT cannot be written by $SETUP_USER, who started this through sudo;" \
              "use a checkout of their own (nothing was built)."

  # Whole trees (the build tree, the JUCE sources, the bundle), then single
  # folders: those on the way down from the home or the checkout to the
  # cache, and ~/.vst3. The home and the checkout themselves are never given.
  local cache p
  cache="$(realpath -m -- "$(setup_cache "$SETUP_HOME")")"
  for p in "$SETUP_ROOT/build" "$cache" "$SETUP_HOME/.vst3/Quelmora Pro.vst3"; do
    setup_devolver -R "$p"
  done
  local checkout
  checkout="$(realpath -m -- "$SETUP_ROOT")"
  p="$(dirname "$cache")"
  while [[ "$p" != "$checkout" ]] && setup_devolvible "$p" "$SETUP_HOME"; do
    setup_devolver "$p"
    p="$(dirname "$p")"
  done
  setup_devolver "$SETUP_HOME/.vst3"

  echo "$SETUP_NAME: continuing as $SETUP_USER (started through sudo)" >&2
  cd "$SETUP_ROOT"
  exec runuser -u "$SETUP_USER" -- env HOME="$SETUP_HOME" USER="$SETUP_USER" LOGNAME="$SETUP_USER" \
       bash "$SETUP_ROOT/scripts/$(basename "$script")" "$@"
}

# Gives what root owns in <path> (the whole tree with -R) to the sudo user,
# when it really lies in their home or the checkout. Symlinks inside are
# given themselves, never followed.
setup_devolver() { # [-R] <path>
  local r=()
  [[ "$1" == -R ]] && { r=(-R -P); shift; }
  local real
  real="$(realpath -e -- "$1" 2>/dev/null)" || return 0
  setup_devolvible "$real" "$SETUP_HOME" || return 0
  chown "${r[@]}" -h --from=0 "$SETUP_UID:$SETUP_GID" "$real"
}
