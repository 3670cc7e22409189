#!/usr/bin/env bash
# pdv.sh run on a built checkout starts the program without building: nothing
# changed, no build tool runs. A changed, added or removed source builds
# again. A checkout copied or moved with its build folder starts the program
# it brought, without configuring or building, also when the copy gave its
# files new times; once a source changes there, the build folder is
# configured anew for its place by itself. Run on a copy of pdv.sh in a
# small checkout of its own, with cmake, the program and the database tool
# standing in. A data folder moved with the checkout gets its database named
# where it is now; a relative PDV_HOME is taken from where the command was
# typed.
set -uo pipefail
ROOT_REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The stand-in cmake: logs each call; a configure writes the cache of its
# build folder (named as cmake names it), a build makes the programs.
mkdir -p "$TMP/bin"
cat >"$TMP/bin/cmake" <<'STUB'
#!/usr/bin/env bash
echo "cmake $*" >>"$CMAKE_LOG"
if [[ $1 == --build ]]; then
  mkdir -p "$2/bin"
  for p in pdv pdv-dbtool; do
    printf '#!/usr/bin/env bash\n' >"$2/bin/$p"
    chmod +x "$2/bin/$p"
  done
  # The program says where it runs; the tool makes the file it is asked for.
  echo 'echo "programa em $PDV_HOME"' >>"$2/bin/pdv"
  echo '[[ $1 == create ]] && touch "$2"; true' >>"$2/bin/pdv-dbtool"
  exit 0
fi
while [[ $# -gt 0 ]]; do
  if [[ $1 == -B ]]; then b="$2"; fi
  shift
done
if [[ -f $b/CMakeCache.txt ]] && ! grep -qx "CMAKE_CACHEFILE_DIR:INTERNAL=$b" "$b/CMakeCache.txt"; then
  echo "CMake Error: The current CMakeCache.txt directory $b/CMakeCache.txt is different than the directory where CMakeCache.txt was created." >&2
  exit 1
fi
mkdir -p "$b"
echo "CMAKE_CACHEFILE_DIR:INTERNAL=$b" >"$b/CMakeCache.txt"
touch "$b/build.ninja"
STUB
chmod +x "$TMP/bin/cmake"
export PATH="$TMP/bin:$PATH" CMAKE_LOG="$TMP/cmake.log"

# A checkout: pdv.sh, the files it reads, a source file.
tree="$TMP/loja/pdv"
mkdir -p "$tree/core" "$tree/db/demo" "$tree/schemas/nfe"
cp "$ROOT_REPO/pdv.sh" "$tree/"
cp -R "$ROOT_REPO/db/demo/ini" "$ROOT_REPO/db/demo/nfce" "$tree/db/demo/"
cp -R "$ROOT_REPO/schemas/nfe/PL_010_V1.30" "$tree/schemas/nfe/"
echo 'int main() {}' >"$tree/core/a.cpp"

run() { (cd "$1" && DISPLAY=:99 PDV_JOBS=1 bash ./pdv.sh run 2>&1); }
calls() {
  local n=0
  [[ -f $CMAKE_LOG ]] && n="$(grep -c -e "$1" "$CMAKE_LOG")"
  echo "$n"
}
check() { # <what> <configures> <builds> <output>
  local c b
  c="$(calls "-S ")" b="$(calls "--build")"
  [[ $c == "$2" && $b == "$3" ]] || fail "$1: $c configures and $b builds, expected $2 and $3: $(cat "$CMAKE_LOG" 2>/dev/null) $4"
  [[ $4 == *"programa em $tree/data"* || $4 == *"programa em $TMP/"* ]] || fail "$1: the program did not start: $4"
  rm -f "$CMAKE_LOG"
}

out="$(run "$tree")" || fail "first run: $out"
check "first run" 1 1 "$out"
out="$(run "$tree")" || fail "built run: $out"
check "built, nothing changed" 0 0 "$out"
out="$(run "$tree")" || fail "built run: $out"
check "built, nothing changed again" 0 0 "$out"

echo '// changed' >>"$tree/core/a.cpp"
out="$(run "$tree")" || fail "changed: $out"
check "a source changed" 0 1 "$out"
echo 'int b;' >"$tree/core/b.cpp"
out="$(run "$tree")" || fail "added: $out"
check "a source added" 0 1 "$out"
rm "$tree/core/b.cpp"
out="$(run "$tree")" || fail "removed: $out"
check "a source removed" 0 1 "$out"
# The data folder and the build folder are no sources.
touch "$tree/data/VidOdo.ini" "$tree/build/x"
out="$(run "$tree")" || fail "data: $out"
check "data written" 0 0 "$out"

# Copied (times kept, and times new) and moved, build folder and all: the
# program it brought starts; a source changed there configures the build
# folder for its place.
cp -a "$tree" "$TMP/copia"
cp -r "$tree" "$TMP/copia-nova"
touch "$TMP/copia-nova/core/a.cpp" "$TMP/copia-nova/pdv.sh"
mv "$tree" "$TMP/movida"
for t in "$TMP/copia" "$TMP/copia-nova" "$TMP/movida"; do
  tree="$t"
  out="$(run "$t")" || fail "moved to $t: $out"
  check "moved to $t" 0 0 "$out"
  # Its data folder came along: the station's INI names the database there.
  [[ $out == *"the data folder moved"* ]] || fail "moved to $t: the database was not named anew: $out"
  iconv -f WINDOWS-1252 -t UTF-8 "$t/data/VidOdo.ini" | tr -d '\r' | grep -qx "CaminhoBancoPAF=$t/data/pdv.fdb" ||
    fail "moved to $t: $(cat "$t/data/VidOdo.ini")"
  out="$(run "$t")" || fail "moved, again: $out"
  check "moved to $t, again" 0 0 "$out"
  echo '// changed after the move' >>"$t/core/a.cpp"
  out="$(run "$t")" || fail "moved and changed: $out"
  [[ $out == *"configuring it for $t/build"* ]] || fail "moved to $t and changed: no word of it: $out"
  check "moved to $t and changed" 1 1 "$out"
  grep -qx "CMAKE_CACHEFILE_DIR:INTERNAL=$t/build" "$t/build/CMakeCache.txt" || fail "cache of $t: $(cat "$t/build/CMakeCache.txt")"
  out="$(run "$t")" || fail "moved, changed, again: $out"
  check "moved to $t, changed, again" 0 0 "$out"
done

# A relative PDV_HOME names a folder from where the command was typed; the
# program gets it whole.
mkdir -p "$TMP/caixa"
out="$(cd "$TMP/caixa" && PDV_HOME=loja/dados DISPLAY=:99 PDV_JOBS=1 bash "$TMP/copia/pdv.sh" run 2>&1)" ||
  fail "relative PDV_HOME: $out"
[[ $out == *"programa em $TMP/caixa/loja/dados"* ]] || fail "relative PDV_HOME: $out"
[[ -e $TMP/caixa/loja/dados/VidOdo.ini ]] || fail "relative PDV_HOME: no data folder made there"
echo "ok"
