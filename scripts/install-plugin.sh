#!/usr/bin/env bash
# Builds the plug-in and installs "Quelmora Pro.vst3" into ~/.vst3, where
# VST3 hosts look on Linux. Started through sudo, it works for the user who
# ran sudo, in their home (see setup-user.sh).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$ROOT/scripts/setup-user.sh"
BUILD="$ROOT/build/release"
setup_comprobar_propiedad "$ROOT/build" "$HOME/.vst3/Quelmora Pro.vst3"
setup_continue_as_user "$0" "$@"
JUCE_MODULES="$(bash "$ROOT/scripts/install-deps.sh" | tail -n1)"
setup_configurar_de_nuevo "$JUCE_MODULES" "$BUILD"

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DQUELMORA_BUILD_TESTS=OFF -DJUCE_MODULES_DIR="$JUCE_MODULES" >/dev/null
cmake --build "$BUILD" --target quelmora_vst3

DEST="$HOME/.vst3"
mkdir -p "$DEST"
rm -rf "$DEST/Quelmora Pro.vst3"
cp -r "$BUILD/Quelmora Pro.vst3" "$DEST/"
echo "Installed: $DEST/Quelmora Pro.vst3/Contents/x86_64-linux/Quelmora Pro.so"
