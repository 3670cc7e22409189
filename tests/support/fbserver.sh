#!/usr/bin/env bash
# Starts or stops the Firebird server the server tests use, on 127.0.0.1:3050.
# start: runs fbguard as user firebird unless a server already listens, and
#        remembers whether it started one; stop: stops only a server it started.
set -u
cmd=${1:?start or stop}
dir=${2:?state folder}
mkdir -p "$dir"
listening() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }

case "$cmd" in
start)
  # sem-servidor: why this machine cannot run a server; the server tests
  # skip only when it is there, and fail when a server is missing otherwise.
  rm -f "$dir/sem-servidor"
  if listening; then
    echo "Firebird server already running on 127.0.0.1:3050"
    rm -f "$dir/started"
    exit 0
  fi
  why=""
  if [ "$(id -u)" != 0 ]; then
    why="starting it needs root"
  elif ! id firebird >/dev/null 2>&1 || [ ! -x /usr/sbin/fbguard ]; then
    why="the package firebird3.0-server is not installed"
  fi
  if [ -n "$why" ]; then
    echo "$why" >"$dir/sem-servidor"
    echo "cannot start the Firebird server here ($why); the server tests will be skipped"
    exit 0
  fi
  # The pid file is written by fbguard itself, as user firebird.
  chown firebird "$dir"
  su -s /bin/sh firebird -c "/usr/sbin/fbguard -daemon -forever -pidfile $dir/fbguard.pid" 2>&1
  for _ in $(seq 1 100); do
    if listening; then
      touch "$dir/started"
      echo "Firebird server started"
      exit 0
    fi
    sleep 0.2
  done
  echo "Firebird server did not start on 127.0.0.1:3050"
  exit 1
  ;;
stop)
  if [ -f "$dir/started" ] && [ -f "$dir/fbguard.pid" ]; then
    # Only the server this run started. The pid file holds the server's pid;
    # its guard (the parent) goes first, or it would start the server again.
    # Each only while it is still that program: a server that ended
    # meanwhile left its number to the system, which may have given it to
    # any other process (a test running beside this step).
    server=$(cat "$dir/fbguard.pid")
    if [ "$(ps -o comm= -p "$server" 2>/dev/null)" = firebird ]; then
      guard=$(ps -o ppid= -p "$server" 2>/dev/null | tr -d ' ')
      if [ -n "$guard" ] && [ "$(ps -o comm= -p "$guard" 2>/dev/null)" = fbguard ]; then
        kill "$guard" 2>/dev/null || true
      fi
      kill "$server" 2>/dev/null || true
    fi
    for _ in $(seq 1 50); do
      listening || break
      sleep 0.2
    done
    echo "Firebird server stopped"
  fi
  rm -f "$dir/started" "$dir/fbguard.pid"
  rm -rf "$dir/db"
  exit 0
  ;;
esac
