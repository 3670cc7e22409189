#!/usr/bin/env bash
# tempos_dos_casos.sh on a small ctest JUnit file: the cases of 3 s or more
# with their seconds rounded up, by name; none of the quick, skipped or
# failed ones.
set -uo pipefail
tempos="$(dirname "${BASH_SOURCE[0]}")/tempos_dos_casos.sh"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/tempos.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
falha() { cat "$tmp/tabela" 2>/dev/null; echo "FAIL: $*"; exit 1; }
{
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="(empty)" tests="1">\n'
  printf '\t<testcase name="Grupo" classname="Grupo" time="20" status="fail">\n\t\t<system-out>'
  printf '[ RUN      ] Grupo.Lento\n[       OK ] Grupo.Lento (12001 ms)\n'
  printf '[ RUN      ] Grupo.Rapido\n[       OK ] Grupo.Rapido (2000 ms)\n'
  printf '[ RUN      ] Casos/P.A/0\n[       OK ] Casos/P.A/0 (3000 ms)\n'
  printf '[ RUN      ] Grupo.Falhou\n[  FAILED  ] Grupo.Falhou (9000 ms)\n'
  printf '[ RUN      ] Grupo.Pulou\n[  SKIPPED ] Grupo.Pulou (9000 ms)\n'
  printf '</system-out>\n\t</testcase>\n</testsuite>\n'
} >"$tmp/junit.xml"
bash "$tempos" "$tmp/junit.xml" "$tmp/tabela" >/dev/null || falha "exit $?"
[[ $(grep -v '^#' "$tmp/tabela") == $'3\tCasos/P.A/0\n13\tGrupo.Lento' ]] || falha "wrong table"
printf '<testsuite/>\n' >"$tmp/vazio.xml"
! bash "$tempos" "$tmp/vazio.xml" "$tmp/tabela2" 2>/dev/null || falha "a run with no slow case was taken"
[[ ! -e $tmp/tabela2 ]] || falha "a table was written from nothing"
echo "tempos_dos_casos.sh: ok"
