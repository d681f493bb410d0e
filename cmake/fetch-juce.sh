#!/usr/bin/env bash
# Fetches the JUCE 8 module sources (Debian 13's architecture-independent
# juce-modules-source-data) through a private apt configuration, and unpacks
# them into a cache folder outside the source tree. Nothing is installed and
# the system's apt sources are left untouched. Only the unpacked sources stay:
# the private apt lists, cache and package go once they are unpacked.
# Prints the JUCE modules folder on its last line.
set -euo pipefail

CACHE="${QUELMORA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quelmora-pro}"
JUCE_ROOT="$CACHE/juce"
STAMP="$JUCE_ROOT/.complete"
APT="$CACHE/apt"

if [[ -f "$STAMP" && -d "$(cat "$STAMP")" ]]; then
  rm -rf "$APT" # left by a fetch made before the apt state was cleared
  cat "$STAMP"
  exit 0
fi

mkdir -p "$APT/lists/partial" "$APT/cache/archives/partial" "$APT/etc/preferences.d" "$APT/etc/apt.conf.d" "$APT/download"
KEYRING=/usr/share/keyrings/debian-archive-trixie-stable.gpg
[[ -f "$KEYRING" ]] || KEYRING=/usr/share/keyrings/debian-archive-keyring.gpg

cat > "$APT/sources.list" <<SRC
deb [signed-by=$KEYRING arch=amd64] http://deb.debian.org/debian trixie main
SRC
: > "$APT/status"

OPTS=(
  -o "Dir::Etc::SourceList=$APT/sources.list"
  -o "Dir::Etc::SourceParts=-"
  -o "Dir::Etc::Preferences=$APT/etc/preferences"
  -o "Dir::Etc::PreferencesParts=$APT/etc/preferences.d"
  -o "Dir::State=$APT"
  -o "Dir::State::Lists=$APT/lists"
  -o "Dir::State::status=$APT/status"
  -o "Dir::Cache=$APT/cache"
  -o "APT::Get::List-Cleanup=0"
  -o "Acquire::Languages=none"
  -o "Debug::NoLocking=1"
  -o "APT::Sandbox::User=root"
)

echo "fetch-juce: updating the private package lists" >&2
apt-get "${OPTS[@]}" -qq update >&2
(cd "$APT/download" && rm -f juce-modules-source-data_*.deb && apt-get "${OPTS[@]}" -qq download juce-modules-source-data >&2)
DEB="$(ls "$APT/download"/juce-modules-source-data_*.deb | head -n1)"
VERSION="$(dpkg-deb -f "$DEB" Version)"
case "$VERSION" in
  8.*) ;;
  *) echo "fetch-juce: expected JUCE 8, got $VERSION" >&2; exit 1 ;;
esac

rm -rf "$JUCE_ROOT"
mkdir -p "$JUCE_ROOT"
dpkg-deb -x "$DEB" "$JUCE_ROOT/root"
MODULES="$(dirname "$(find "$JUCE_ROOT/root" -type d -name juce_core -path '*modules*' | head -n1)")"
[[ -d "$MODULES/juce_audio_plugin_client" ]] || { echo "fetch-juce: no JUCE modules found in $DEB" >&2; exit 1; }
echo "$VERSION" > "$JUCE_ROOT/VERSION"
echo "$MODULES" > "$STAMP"
rm -rf "$APT"
echo "$MODULES"
