#!/usr/bin/env bash
# Writes tests/tempos_dos_casos.txt from a run's JUnit file (ctest
# --output-junit, as ./pdv.sh test leaves it in build-test/Testing): the
# seconds of each GoogleTest case that took 3 s or more, rounded up, which
# the grouping of the cases into ctest tests reads (cmake/GruposDeTestes.cmake).
# Run it on a quiet machine's run.
# Usage: tempos_dos_casos.sh <JUnit file> [output, default the suite's table]
set -euo pipefail
junit="$1"
saida="${2:-$(dirname "${BASH_SOURCE[0]}")/../tempos_dos_casos.txt}"
[[ -r $junit ]] || { echo "tempos_dos_casos.sh: missing $junit" >&2; exit 1; }
tabela="$(awk '
  function texto(s) {
    gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s); gsub(/&amp;/, "\\&", s)
    return s
  }
  /\[       OK \] .* \([0-9]+ ms\)$/ {
    c = $0; sub(/^.*\[       OK \] /, "", c)
    ms = c; sub(/^.* \(/, "", ms); sub(/ ms\)$/, "", ms)
    sub(/ \([0-9]+ ms\)$/, "", c)
    s = int((ms + 999) / 1000)
    if (s >= 3) printf "%d\t%s\n", s, texto(c)
  }
' "$junit" | sort -t$'\t' -k2,2)"
[[ -n $tabela ]] || { echo "tempos_dos_casos.sh: no case of 3 s or more in $junit" >&2; exit 1; }
{
  echo "# Seconds of each test case of 3 s or more on a quiet machine (the rest"
  echo "# count 1 s), for the grouping of the cases into ctest tests. Written by"
  echo "# tests/support/tempos_dos_casos.sh from a run's JUnit file."
  echo "$tabela"
} >"$saida"
echo "tempos_dos_casos.sh: $(wc -l <<<"$tabela") cases in $saida"
