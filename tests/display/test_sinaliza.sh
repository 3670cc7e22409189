#!/usr/bin/env bash
# sinaliza (x_real.sh), which the real-display scripts use for every signal
# they send: a process the script started and is running gets the signal;
# the number of one that ended, once the system has given it to another
# program, gets nothing. The scripts' cleanup used to signal such numbers,
# and another test running beside them died of it.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/x_real.sh"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/sinaliza.XXXXXX")"
outro=""
# The other program is left to end by itself: it is not this script's.
trap 'rm -rf "$tmp"' EXIT
falha() { echo "FAIL: $*"; exit 1; }

# A process of this script, running: ended by the signal.
sleep 30 &
proprio=$!
# Signalled once it is the sleep: before its exec the child is still this
# shell, whose exit trap would run.
for _ in $(seq 100); do [[ $(ps -o comm= -p "$proprio") == sleep ]] && break; sleep 0.05; done
sinaliza TERM "$proprio"
wait "$proprio"
(($? == 128 + 15)) || falha "the script's own process did not get SIGTERM"
echo "ok: the script's own process got the signal"

# The number of a process that ended, handed by the system to a program
# that is not the script's (a grandchild, left to the system when its
# parent ends): the kernel's ns_last_pid makes that happen on purpose.
[[ -w /proc/sys/kernel/ns_last_pid ]] || { echo "SKIP: sem root: the kernel hands a chosen process number to a new process only to root (ns_last_pid)"; exit 77; }
for tentativa in $(seq 50); do
  /bin/true &
  morto=$!
  wait "$morto"
  # The sh below gets morto-1, its sleep gets morto; another process of the
  # machine may take one of them first: then again.
  ((morto > 400)) || continue
  echo $((morto - 2)) >/proc/sys/kernel/ns_last_pid 2>/dev/null || continue
  sh -c 'sleep 5 </dev/null >/dev/null 2>&1 & echo $!' >"$tmp/outro"
  outro="$(cat "$tmp/outro")"
  [[ $outro == "$morto" ]] && break
  outro=""
done
[[ -n $outro ]] || falha "no process got the number of the one that ended, in 50 tries"
[[ $(ps -o comm= -p "$morto") == sleep && $(ps -o ppid= -p "$morto" | tr -d ' ') != "$$" ]] ||
  falha "process $morto is not the other program: $(ps -o pid=,ppid=,comm= -p "$morto")"
sinaliza TERM "$morto"
sinaliza KILL "$morto"
sleep 0.3
estado="$(ps -o stat=,comm= -p "$morto")"
[[ $estado =~ ^[^Z][^\ ]*\ +sleep$ ]] || falha "the other program that got the ended process's number was signalled ($estado)"
echo "ok: the number of a process that ended, now another program's, got no signal"
echo "PASS"
