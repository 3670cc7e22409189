#!/usr/bin/env bash
# pulos.sh on small ctest JUnit files: documented skips pass and are listed,
# any other skip (a missing tool, a missing server, no reason) fails.
set -uo pipefail
pulos="$(dirname "${BASH_SOURCE[0]}")/pulos.sh"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/pulos.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
falha() { echo "FAIL: $*"; exit 1; }

# A skipped test as ctest --output-junit writes it; a reason starting with
# "SKIP:" (or a scene's seconds and "SKIP:") is a script's (exit 77), any
# other a GoogleTest skip.
pulado() { # <name> <reason>
  printf '\t<testcase name="%s" classname="%s" time="0.1" status="notrun">\n' "$1" "$1"
  if [[ $2 =~ ^\ *([0-9]+\ )?SKIP: ]]; then
    printf '\t\t<skipped message="SKIP_RETURN_CODE=77"/>\n\t\t<system-out>%s\n</system-out>\n' "$2"
  else
    printf '\t\t<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>\n\t\t<system-out>Note: filter\n'
    printf '[ RUN      ] %s\n../t.cpp:1: Skipped\n%s\n[  SKIPPED ] %s (0 ms)\n</system-out>\n' "$1" "$2" "$1"
  fi
  printf '\t</testcase>\n'
}
# pulos.sh on $tmp/junit.xml, its output in $tmp/out, its exit as expected.
roda() { # <expected exit> <label>
  bash "$pulos" "$tmp/junit.xml" >"$tmp/out" 2>&1
  local rc=$?
  [[ $rc == "$1" ]] || { cat "$tmp/out"; falha "$2: exit $rc, expected $1"; }
}
caso() { # <expected exit> <label> then the skipped tests as "name|reason"
  local esperado="$1" rotulo="$2" t; shift 2
  {
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="(empty)" tests="9">\n'
    printf '\t<testcase name="Outro.Passou" classname="Outro.Passou" time="0.1" status="run">\n'
    printf '\t\t<system-out>../t.cpp:2: Skipped\nnot a skip of this test\n</system-out>\n\t</testcase>\n'
    for t in "$@"; do pulado "${t%%|*}" "${t#*|}"; done
    printf '\t<testcase name="Desligado" classname="Desligado" time="0" status="disabled">\n'
    printf '\t\t<system-out>Disabled</system-out>\n\t</testcase>\n</testsuite>\n'
  } >"$tmp/junit.xml"
  roda "$esperado" "$rotulo"
  for t in "$@"; do
    n="$(sed 's/&lt;/</g; s/&gt;/>/g; s/&quot;/"/g; s/&amp;/\&/g' <<<"${t%%|*}")"
    grep -qF "$n" "$tmp/out" || { cat "$tmp/out"; falha "$rotulo: $n not listed"; }
  done
  ! grep -qE "Outro.Passou|Desligado" "$tmp/out" || { cat "$tmp/out"; falha "$rotulo: a test that ran is listed"; }
}

caso 0 "documented only" \
  "Queda.Filho|processo filho: executado pelo teste de queda" \
  "Ini.SoLeitura|como root: root writes any file" \
  "Servidor.A|this machine cannot run a Firebird server: starting it needs root" \
  "Servidor.B|this machine cannot run a Firebird server: starting it needs root"
[[ $(grep -c "this machine cannot run" "$tmp/out") == 1 ]] || falha "the server's reason is not said once"
caso 1 "a missing tool" "Danfe.Pdf|poppler-utils não instalado" "Queda.Filho|processo filho: x"
caso 1 "a server that was to run" \
  "Servidor.A|no Firebird server on 127.0.0.1:3050, though the test command was to start one"
caso 1 "a script's skip" "tela_real_xorg|SKIP: Xorg with the dummy driver not installed"
# A real-display scene puts its seconds before each line.
caso 0 "a scene's skip after its seconds" \
  "tela_real_segunda_estacao_calada| 750 SKIP: máquina ocupada: o fim do programa passou dos seus 5 s: 9228 ms"
caso 1 "a scene's undocumented skip after its seconds" "tela_real_x|  12 SKIP: Xvfb not installed"
# A reason with an entry of its own is explained by it, not by a shorter
# entry that begins as it does.
caso 0 "the most specific entry" \
  "CancelamentoNaEspera.Enter|máquina ocupada: o pedido de cancelamento não chegou à autoridade nos 6 s do envio: x"
grep -qF "the cancellation whose answer" "$tmp/out" || { cat "$tmp/out"; falha "a skip explained by a shorter entry"; }
! grep -qF "a process number handed" "$tmp/out" || { cat "$tmp/out"; falha "a skip explained by a shorter entry"; }
caso 1 "no reason" "Sem.Motivo|"
caso 1 "markup in the name and reason" "Casos/P.A/0  # GetParam() = &lt;1&gt;|falta &quot;xmllint&quot; &amp; xmlsec1"
grep -qF 'falta "xmllint" & xmlsec1' "$tmp/out" || { cat "$tmp/out"; falha "entities not read back"; }
caso 0 "nothing skipped"
grep -q "no test was skipped" "$tmp/out" || falha "nothing skipped: not said"

# A group of a program's cases in one ctest test: its skips are read case by
# case, whatever the group's status; the cases that ran are not listed.
grupo() { # <expected exit> <label> <status> <reason of Grupo.Pula>
  {
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="(empty)" tests="1">\n'
    printf '\t<testcase name="Grupo" classname="Grupo" time="3" status="%s">\n' "$3"
    printf '\t\t<system-out>Note: Google Test filter = Grupo.Roda:Grupo.Pula:Grupo.Falha\n'
    printf '[ RUN      ] Grupo.Roda\n[       OK ] Grupo.Roda (5 ms)\n'
    printf '[ RUN      ] Grupo.Pula\n../t.cpp:9: Skipped\n%s\n[  SKIPPED ] Grupo.Pula (1 ms)\n' "$4"
    printf '[ RUN      ] Grupo.Falha\n../t.cpp:3: Skipped\nthe child said this\n[  FAILED  ] Grupo.Falha (2 ms)\n'
    printf '[  SKIPPED ] 1 test, listed below:\n[  SKIPPED ] Grupo.Pula\n</system-out>\n\t</testcase>\n</testsuite>\n'
  } >"$tmp/junit.xml"
  roda "$1" "$2"
  grep -qF "Grupo.Pula" "$tmp/out" || { cat "$tmp/out"; falha "$2: Grupo.Pula not listed"; }
  ! grep -qE "Grupo.Roda|Grupo.Falha|Grupo,|Grupo$" "$tmp/out" || { cat "$tmp/out"; falha "$2: a case that ran is listed"; }
}
grupo 0 "a documented skip in a passed group" run "processo filho: executado pelo teste de queda"
grupo 1 "an undocumented skip in a failed group" fail "poppler-utils não instalado"
echo "pulos.sh: all cases pass"
