#!/usr/bin/env bash
# falhas.sh on a small ctest JUnit file: the end of each failed test's output
# (its stacks, for one killed at its limit), nothing of those that passed,
# and only the names once four failures were shown.
set -uo pipefail
falhas="$(dirname "${BASH_SOURCE[0]}")/falhas.sh"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/falhas.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
falha() { cat "$tmp/out"; echo "FAIL: $*"; exit 1; }

{
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="(empty)" tests="8">\n'
  printf '\t<testcase name="Passou" classname="Passou" time="1" status="run">\n'
  printf '\t\t<system-out>linha do que passou\n</system-out>\n\t</testcase>\n'
  printf '\t<testcase name="Rodadas.Limite" classname="Rodadas.Limite" time="300.01" status="fail">\n'
  printf '\t\t<failure message=""/>\n\t\t<system-out>começo\n'
  for i in $(seq 1 40); do printf 'linha %d &lt;QString&gt; &amp; &quot;x&quot;\n' "$i"; done
  printf '#3 main () at t.cpp:9</system-out>\n\t</testcase>\n'
  printf '\t<testcase name="Curta" classname="Curta" time="2" status="fail">\n'
  printf '\t\t<failure message=""/>\n\t\t<system-out>uma linha só</system-out>\n\t</testcase>\n'
  for n in A B C D; do
    printf '\t<testcase name="Mais.%s" classname="Mais.%s" time="1" status="fail">\n' "$n" "$n"
    printf '\t\t<failure message=""/>\n\t\t<system-out>saída de %s\n</system-out>\n\t</testcase>\n' "$n"
  done
  printf '</testsuite>\n'
} >"$tmp/junit.xml"

bash "$falhas" "$tmp/junit.xml" 10 >"$tmp/out" 2>&1 || falha "exit $?"
grep -q "of Rodadas.Limite (300 s)" "$tmp/out" || falha "the timed-out test is not named with its time"
grep -qF '  | linha 32 <QString> & "x"' "$tmp/out" || falha "its output is not decoded"
grep -qF '  | #3 main () at t.cpp:9' "$tmp/out" || falha "its last line is missing"
! grep -q "linha 31 \|começo" "$tmp/out" || falha "more than the last 10 lines"
grep -qF '  | uma linha só' "$tmp/out" || falha "a one-line output is missing"
! grep -q "Passou\|linha do que passou" "$tmp/out" || falha "a test that passed is shown"
grep -q "of Mais.B" "$tmp/out" || falha "the fourth failure is not shown"
! grep -q "saída de C" "$tmp/out" || falha "a fifth failure's output is shown"
grep -q "and more failed tests: Mais.C Mais.D$" "$tmp/out" || falha "the rest are not named"

# A group of cases: the failed case's own lines, though thirty lines of the
# cases after it end the group's output.
{
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="(empty)" tests="1">\n'
  printf '\t<testcase name="Grupo" classname="Grupo" time="9" status="fail">\n'
  printf '\t\t<failure message=""/>\n\t\t<system-out>[ RUN      ] Grupo.A\n[       OK ] Grupo.A (1 ms)\n'
  printf '[ RUN      ] Grupo.B\nt.cpp:5: Failure\nvalor errado em B\n[  FAILED  ] Grupo.B (3 ms)\n'
  for i in $(seq 1 30); do printf '[ RUN      ] Grupo.C%d\n[       OK ] Grupo.C%d (1 ms)\n' "$i" "$i"; done
  printf '[  FAILED  ] 1 test, listed below:\n[  FAILED  ] Grupo.B\n</system-out>\n\t</testcase>\n</testsuite>\n'
} >"$tmp/junit.xml"
bash "$falhas" "$tmp/junit.xml" 10 >"$tmp/out" 2>&1 || falha "exit $?"
grep -qF "pdv.sh: Grupo.B:" "$tmp/out" || falha "the failed case is not named"
grep -qF '  | valor errado em B' "$tmp/out" || falha "the failed case's lines are missing"
! grep -qF 'Grupo.A (1 ms)' "$tmp/out" || falha "a case before the failed one is shown as its"
grep -qF '  | [  FAILED  ] Grupo.B' "$tmp/out" || falha "the group's end is missing"
echo "falhas.sh: ok"
