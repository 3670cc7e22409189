# What the tests of the real program on a real X server share (sourced).
# The sourcing script defines falha (report and exit) and sets PDV_PID to the
# program it drives.

# Signals go only to this shell's own processes. bash reaps a process it
# started as soon as it ends, and the system then gives its number to any new
# process (a loaded machine runs through its 32768 numbers in a minute or
# two): a number kept in a variable may be another test's process by the
# time the script signals it. `sinaliza SIGNAL PID...` signals each PID that
# is still a child of this shell (running, or ended and not yet reaped, when
# the number cannot have been given away); at the end of the script that is
# exactly what it started and left running.
sinaliza() {
  local sinal="$1" p
  shift
  for p; do
    filho_do_script "$p" && kill -"$sinal" "$p" 2>/dev/null
  done
  return 0
}
# True when process `$1` exists and its parent is this script's shell.
filho_do_script() {
  local linha campos
  [[ $1 =~ ^[0-9]+$ ]] || return 1
  read -r linha 2>/dev/null </proc/"$1"/stat || return 1
  # The name, in parentheses, may hold spaces: the fields after it.
  read -ra campos <<<"${linha##*) }"
  [[ ${campos[1]:-} == "$$" ]]
}

# True when the machine is busy: its load over the last minute at least its
# number of processors. A time limit of the program's own that ran out then
# (its end's 5 s: the sanitizer build's orderly end took 3 to 7 s at load
# 40) is said and not judged; a quiet machine's is a failure.
maquina_ocupada() {
  awk -v c="$(cut -d' ' -f1 /proc/loadavg)" -v n="$(nproc)" 'BEGIN { exit !(c >= n) }'
}

# The X server of process `$1` is the one DISPLAY names, and it answers:
# every socket listening for that display (the file and the abstract one)
# is that process's. A server of another run that holds the number, or ours
# gone, is not taken for it (runs that do not see each other's lock files
# can still meet on the abstract socket).
verifica_servidor_x() {
  local pid="$1" numero="${DISPLAY#:}" inodes i
  [[ $numero =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null || return 1
  inodes="$(awk -v n="/tmp/.X11-unix/X$numero" '$4 == "00010000" && ($8 == n || $8 == "@" n) { print $7 }' /proc/net/unix)"
  [[ -n $inodes ]] || return 1
  for i in $inodes; do
    ls -l /proc/"$pid"/fd 2>/dev/null | grep -q "socket:\[$i\]" || return 1
  done
  xwininfo -root >/dev/null 2>&1
}

# The X server of process `$2`, started with -displayfd, writes its display
# number to the file `$1` (removed before the server starts: what an earlier
# server wrote there must not pass for it): waits for the number and for
# that server to answer on it, and exports DISPLAY. Several servers (and
# runs of these tests) can share the machine.
espera_servidor_x() {
  local arquivo="$1" pid="$2" numero=""
  for _ in $(seq 150); do
    numero="$(head -n 1 "$arquivo" 2>/dev/null)"
    [[ $numero =~ ^[0-9]+$ ]] && break
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  export DISPLAY=":$numero"
  for _ in $(seq 100); do verifica_servidor_x "$pid" && return 0; sleep 0.1; done
  verifica_servidor_x "$pid"
}

# The demo shop in the data folder `$2`, as ./pdv.sh run makes it, from the
# demo folder `$1` made once (tela_real.sh demo) when there is one; pdv.sh
# points the copy's INI files at the copy's database. Needs DBTOOL.
dados_demo() {
  local pronta="$1" dados="$2" ini
  if [[ -n $pronta && -e $pronta/pdv.fdb ]]; then
    mkdir -p "$dados" && cp -R "$pronta/." "$dados/" || return 1
    for ini in VidOdo.ini Paf_Ecf.ini derereririv.ini; do rm -f "$dados/$ini"; done
  fi
  ( source "$ROOT_REPO/pdv.sh" && PDV_DBTOOL="$DBTOOL" prepare_data "$dados" )
}

# The values a query of one column gives on the database of the data folder
# `$1`, on one line, through the README's line for a tool (the engine's lock
# folder beside the database). Errors come out as text (the station running
# on the folder refuses the file); fails when the database does not answer
# within PRAZO_CONSULTA seconds (default 60).
consulta_dados() {
  echo "$2" | FIREBIRD_LOCK="$1/firebird-lock" timeout "${PRAZO_CONSULTA:-60}" isql-fb -q -user SYSDBA "$1/pdv.fdb" 2>&1 |
    awk 'NF && $1 !~ /^(=|CONCAT|COUNT|LIST)/' | xargs
}

# Waits, by the clock, until the file `$1` has something in it, at most `$2`
# seconds (60): a helper started on a busy machine writes its first line late.
espera_conteudo() {
  local fim=$((SECONDS + ${2:-60}))
  while [[ ! -s $1 ]] && ((SECONDS < fim)); do sleep 0.1; done
  [[ -s $1 ]]
}

# The id of the visible window whose title matches, waiting for it; with
# "novo", only a window opened after the last one found (X gives the windows
# of a client growing ids). Sets ULTIMA to the window found. With JANELA_PID
# set, only a window of that process (a new client may reuse the ids of one
# that ended, so "novo" cannot tell two programs apart).
ULTIMA=0
espera_janela() {
  local titulo="$1" prazo="${2:-30}" novo="${3:-}" w fim i
  # Seconds of the clock, not rounds: on a busy machine one round of xdotool
  # may take a second.
  fim=$((SECONDS + prazo))
  while :; do
    w=0
    # The newest (greatest) id, without two more processes a round.
    for i in $(xdotool search --onlyvisible ${JANELA_PID:+--all --pid "$JANELA_PID"} --name "$titulo" 2>/dev/null); do
      ((i > w)) && w="$i"
    done
    ((w > 0)) || w=""
    if [[ -n $w ]] && { [[ -z $novo ]] || ((w > ULTIMA)); }; then
      ((w > ULTIMA)) && ULTIMA="$w"
      viu
      echo "$w"
      return 0
    fi
    kill -0 "$PDV_PID" 2>/dev/null || return 1
    ((SECONDS < fim)) || return 1
    sleep 0.1
  done
}

# Waits until no visible window has the title.
espera_sumir() {
  local titulo="$1" fim=$((SECONDS + ${2:-30}))
  while ((SECONDS < fim)); do
    [[ -z $(xdotool search --onlyvisible --name "$titulo" 2>/dev/null) ]] && { viu; return 0; }
    sleep 0.1
  done
  [[ -z $(xdotool search --onlyvisible --name "$titulo" 2>/dev/null) ]] && { viu; return 0; }
  falha "window \"$titulo\" did not close"
}

# Waits until the window of that id is no longer shown (a message that
# closes by itself: on a loaded machine it may stay longer than its time).
espera_sumir_id() {
  local w="$1" fim=$((SECONDS + ${2:-30}))
  while ((SECONDS < fim)); do
    xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$w" || { viu; return 0; }
    sleep 0.1
  done
  xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$w" || { viu; return 0; }
  falha "window $w did not close"
}

# A person types at what she sees once she has taken it in. The program
# takes no key typed within 0.3 s of a question, a message or a preview
# being drawn, nor an Enter typed within 0.3 s of a window going as meant
# for what came in front (it was meant for the window that went): the
# scenes type at least VER_MS after they last saw a window come or go
# (espera_janela, espera_sumir, confere_janela), on a quiet machine as on a
# busy one (keys count from when they are typed, windows from when they
# are drawn).
VER_MS="${VER_MS:-800}"
marca_vista() { echo "${TMP:-${TMPDIR:-/tmp}}/.vista.$$"; }
viu() { date +%s%N >"$(marca_vista)" 2>/dev/null || true; }
como_pessoa() {
  local vista agora resta
  vista="$(cat "$(marca_vista)" 2>/dev/null || echo 0)"
  agora="$(date +%s%N)"
  resta=$(((vista + VER_MS * 1000000 - agora) / 1000000))
  ((resta > 0)) && sleep "$((resta / 1000)).$(printf '%03d' $((resta % 1000)))"
  return 0
}

# Keys as a keyboard types them (XTEST), to whatever window has the focus.
tecla() { como_pessoa; xdotool key --delay 80 "$@"; sleep 0.3; }
digita() { como_pessoa; xdotool type --delay 60 "$1"; sleep 0.3; }
