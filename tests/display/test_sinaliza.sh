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
proprio() {
  sleep 30 &
  proprio=$!
  # Signalled once it is the sleep: before its exec the child is still this
  # shell, whose exit trap would run.
  for _ in $(seq 100); do [[ $(ps -o comm= -p "$proprio") == sleep ]] && break; sleep 0.05; done
  sinaliza TERM "$proprio"
  wait "$proprio"
  (($? == 128 + 15)) || falha "the script's own process did not get SIGTERM"
  echo "ok: the script's own process got the signal"
}

# The number of a process that ended, handed by the system to a program
# that is not the script's (a grandchild, left to the system when its
# parent ends): the kernel's ns_last_pid makes that happen on purpose. Any
# other process of the machine may take the number first; in a process
# namespace of its own (unshare, as root) there is none, and the number
# goes where it is sent. `$1` the tries; `$2` "sozinho" in such a namespace.
numero_de_outro() {
  local tentativas="$1" sozinho="${2:-}" morto tentativa
  for tentativa in $(seq "$tentativas"); do
    /bin/true &
    morto=$!
    wait "$morto"
    # The sh below gets morto-1, its sleep gets morto.
    ((morto > 2)) || continue
    echo $((morto - 2)) >/proc/sys/kernel/ns_last_pid 2>/dev/null || continue
    sh -c 'sleep 5 </dev/null >/dev/null 2>&1 & echo $!' >"$tmp/outro"
    outro="$(cat "$tmp/outro")"
    [[ $outro == "$morto" ]] && break
    outro=""
  done
  if [[ -z $outro ]]; then
    [[ -z $sozinho ]] || falha "alone in its namespace, no process got the number of the one that ended"
    # Only where no namespace of its own could be made.
    echo "SKIP: máquina ocupada: other processes took the chosen process number in each of $tentativas tries"
    exit 77
  fi
  [[ $(ps -o comm= -p "$morto") == sleep && $(ps -o ppid= -p "$morto" | tr -d ' ') != "$$" ]] ||
    falha "process $morto is not the other program: $(ps -o pid=,ppid=,comm= -p "$morto")"
  sinaliza TERM "$morto"
  sinaliza KILL "$morto"
  sleep 0.3
  estado="$(ps -o stat=,comm= -p "$morto")"
  [[ $estado =~ ^[^Z][^\ ]*\ +sleep$ ]] || falha "the other program that got the ended process's number was signalled ($estado)"
  echo "ok: the number of a process that ended, now another program's, got no signal"
}

if [[ ${1:-} == --no-espaco-proprio ]]; then
  # Process 1 of the namespace is the bash that started this one: the
  # grandchild left to the system goes to it, not to this script.
  numero_de_outro 5 sozinho
  exit 0
fi
proprio
[[ -w /proc/sys/kernel/ns_last_pid ]] || { echo "SKIP: sem root: the kernel hands a chosen process number to a new process only to root (ns_last_pid)"; exit 77; }
if unshare --pid --fork --mount-proc true 2>/dev/null; then
  unshare --pid --fork --mount-proc bash -c 'bash "$0" --no-espaco-proprio; exit $?' "${BASH_SOURCE[0]}"
  rc=$?
  ((rc == 0)) || exit "$rc"
else
  numero_de_outro 50
fi
echo "PASS"
