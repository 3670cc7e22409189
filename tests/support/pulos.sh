#!/usr/bin/env bash
# Lists the tests ctest skipped, with their reasons, and fails when a reason
# is not one of tests/pulos_documentados.txt: a skip for a missing tool or a
# missing server hides a test that CI was to run.
# Usage: pulos.sh <ctest's JUnit file (ctest --output-junit)>
set -uo pipefail
junit="$1"
documentados="$(dirname "${BASH_SOURCE[0]}")/../pulos_documentados.txt"
[[ -r $junit ]] || { echo "pulos.sh: missing $junit" >&2; exit 1; }

# One line per skipped test: name, a tab, the reason it gave. A GoogleTest
# program runs a group of cases in one ctest test, so its skips are read
# case by case from its output ("[ RUN      ] X", the line after
# "...: Skipped", "[  SKIPPED ] X (N ms)"), whatever the group's status; a
# script's skip is its test's, with its "SKIP: ..." line (after the seconds
# the real-display scenes put before each of their lines).
pulados="$(awk '
  function texto(s) {
    gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s); gsub(/&amp;/, "\\&", s)
    return s
  }
  function fecha() {
    if (pulado && !casos) print nome "\t" motivo
    pulado = 0; nome = ""; motivo = ""; casos = 0; caso = ""; razao = ""; pegar = 0
  }
  /<testcase name="/ {
    fecha()
    nome = $0; sub(/^.*<testcase name="/, "", nome); sub(/".*$/, "", nome); nome = texto(nome)
    next
  }
  /<\/testsuite>/ { fecha(); next }
  nome == "" { next }
  /<skipped / { pulado = 1 }
  {
    l = $0; sub(/^[ \t]*<system-out>/, "", l)
    if (pegar) { razao = texto(l); pegar = 0; next }
  }
  l ~ /^\[ RUN      \] / { caso = texto(substr(l, 14)); razao = ""; next }
  l ~ /: Skipped$/ { if (caso != "" && razao == "") pegar = 1; next }
  l ~ /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ {
    c = texto(substr(l, 14)); sub(/ \([0-9]+ ms\)$/, "", c)
    if (c == caso) { print c "\t" razao; casos++ }
    caso = ""; razao = ""
    next
  }
  motivo != "" { next }
  /^[ \t]*(<system-out>)?[ \t]*([0-9]+ )?SKIP: / { m = $0; sub(/^.*SKIP: /, "", m); motivo = texto(m) }
' "$junit")"
[[ -n $pulados ]] || { echo "pdv.sh: no test was skipped"; exit 0; }

declare -A grupo
inesperados=0
while IFS=$'\t' read -r t m; do
  [[ -n $m ]] || m="(no reason given)"
  grupo["$m"]+="${grupo["$m"]:+, }$t"
done <<<"$pulados"
echo "pdv.sh: skipped tests, by reason:"
for m in "${!grupo[@]}"; do
  # The longest entry that matches: a reason's own entry, not a shorter
  # one that begins as it does ("^máquina ocupada: ").
  porque="" tamanho=-1
  while IFS=$'\t' read -r re explica; do
    [[ -z $re || $re == \#* ]] && continue
    if [[ $m =~ $re ]] && ((${#re} > tamanho)); then porque="$explica" tamanho=${#re}; fi
  done <"$documentados"
  if [[ -n $porque ]]; then
    echo "  expected ($porque):"
  else
    echo "  NOT EXPECTED:"
    inesperados=1
  fi
  echo "    $m"
  echo "    ${grupo[$m]}"
done
if ((inesperados)); then
  echo "pdv.sh: tests were skipped for a reason the suite does not document (tests/pulos_documentados.txt)" >&2
  exit 1
fi
