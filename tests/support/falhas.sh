#!/usr/bin/env bash
# The end of each failed test's output, printed last: ctest prints a failed
# test's output where it ends, and a long run's log is often read only from
# its end. A test killed at its limit ends with the stacks its watcher wrote.
# A group of a program's cases shows, for each case that failed, the end of
# that case's own lines, then the group's last lines.
# Usage: falhas.sh <ctest's JUnit file (ctest --output-junit)> [lines per test]
set -uo pipefail
junit="$1"
linhas="${2:-30}"
[[ -r $junit ]] || exit 0
awk -v linhas="$linhas" '
  function texto(s) {
    gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s); gsub(/&amp;/, "\\&", s)
    return s
  }
  function guarda(s) { linha[n++] = s }
  function trecho(de, ate,   i) {
    if (ate - de > linhas) de = ate - linhas
    for (i = de; i < ate; i++) print "  | " linha[i]
  }
  function mostra(   i, c, inicio, casos) {
    if (!falhou) return
    falhas++
    if (falhas > 4) { resto = resto " " nome; return }
    printf "pdv.sh: the end of the output of %s (%.0f s):\n", nome, tempo
    casos = 0
    for (i = 0; i < n; i++) {
      if (linha[i] ~ /^\[ RUN      \] /) { inicio[substr(linha[i], 14)] = i; continue }
      if (linha[i] ~ /^\[  FAILED  \] .* \([0-9]+ ms\)$/) {
        c = substr(linha[i], 14); sub(/ \([0-9]+ ms\)$/, "", c)
        if (!(c in inicio)) continue
        printf "pdv.sh: %s:\n", c
        trecho(inicio[c], i + 1)
        casos++
      }
    }
    if (casos) printf "pdv.sh: the end of %s:\n", nome
    trecho(0, n)
  }
  /<testcase name="/ {
    nome = $0; sub(/^.*<testcase name="/, "", nome); sub(/".*$/, "", nome); nome = texto(nome)
    tempo = $0; sub(/^.* time="/, "", tempo); sub(/".*$/, "", tempo)
    falhou = ($0 ~ /status="fail"/); n = 0; dentro = 0; delete linha
    next
  }
  /<\/testcase>/ { mostra(); falhou = 0; next }
  !falhou { next }
  /<system-out>/ { dentro = 1; s = $0; sub(/^.*<system-out>/, "", s); if (s ~ /<\/system-out>/) { sub(/<\/system-out>.*$/, "", s); dentro = 0 } if (s != "") guarda(texto(s)); next }
  dentro && /<\/system-out>/ { s = $0; sub(/<\/system-out>.*$/, "", s); if (s != "") guarda(texto(s)); dentro = 0; next }
  dentro { guarda(texto($0)) }
  END { if (resto != "") print "pdv.sh: and more failed tests:" resto }
' "$junit"
