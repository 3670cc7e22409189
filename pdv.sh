#!/usr/bin/env bash
# Everyday commands of the PDV, for a Debian 12 machine (as root):
#   ./pdv.sh run     build the program and start it on the demo data
#   ./pdv.sh test    build with the sanitizers and run the whole test suite
# Maintainer commands:
#   ./pdv.sh bench                 build and run the benchmarks
#   ./pdv.sh new-database <file>   create an empty production database (schema only)
#   ./pdv.sh new-shop <file>       create a shop's database: company 1, register 1, user ADMIN
set -euo pipefail

# Every Debian package the build, the tests and the program need.
# Later work adds its packages here.
PACKAGES=(
  build-essential cmake ninja-build ccache mold pkg-config git
  firebird-dev firebird3.0-server firebird3.0-server-core firebird3.0-utils
  qt6-base-dev qt6-serialport-dev libgl-dev
  libxml2-dev libxml2-utils libxmlsec1-dev xmlsec1 libssl-dev openssl
  libcurl4-openssl-dev nlohmann-json3-dev zlib1g-dev
  libqrencode-dev libzint-dev libzip-dev libxlsxwriter-dev libmariadb-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool poppler-utils zbar-tools fonts-dejavu-core unzip
  qt6-translations-l10n libxcb1-dev
  x11-apps x11-utils imagemagick openbox xserver-xorg-core xserver-xorg-video-dummy
  iproute2 procps
)

CALLER_DIR="$PWD"
# Few commands of its own before the program starts: on a busy machine each
# one costs the launch a tenth of a second.
case "${BASH_SOURCE[0]}" in
  */*) ROOT="$(cd "${BASH_SOURCE[0]%/*}" && pwd)" ;;
  *) ROOT="$PWD" ;;
esac
cd "$ROOT"

# Parallel build jobs, counted when a build runs.
jobs_count() { echo "${PDV_JOBS:-$(nproc)}"; }
INI_FILES=(VidOdo.ini Paf_Ecf.ini derereririv.ini)
# The package of official NF-e schemas (under schemas/nfe/) that a new data
# folder receives; the program looks for the files flat in its Schemas folder.
SCHEMA_PACKAGE=PL_010_V1.30

say() { echo "pdv.sh: $*"; }
die() { echo "pdv.sh: $*" >&2; exit 1; }

# A path given by the caller, made absolute from the folder the caller was in.
from_caller() {
  case "$1" in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s\n' "$CALLER_DIR/$1" ;;
  esac
}

usage() {
  cat <<'EOF'
Usage:
  ./pdv.sh run                  build and start the program (data folder: $PDV_HOME or ./data)
  ./pdv.sh test                 build with sanitizers and run all tests
  ./pdv.sh bench                build and run the benchmarks
  ./pdv.sh new-database <file>  create an empty production database from db/schema
  ./pdv.sh new-shop <file>      create a shop's database: db/schema, company 1, register 1,
                                the first user ADMIN (password asked, or PDV_SENHA_ADMIN)
                                with every right, payment forms
EOF
}

# Installs the packages of the list that are missing; apt is not touched when
# everything is there. One query for the whole list: a query per package
# cost the launch half a second.
ensure_packages() {
  local missing=() p name status
  local -A installed=()
  # Every package was there at the last build, and none came or went since.
  [[ -f $ROOT/build/.pdv-built && $ROOT/build/.pdv-built -nt /var/lib/dpkg/status ]] && return 0
  while read -r name status; do
    [[ $status == "install ok installed" ]] && installed[$name]=1
  done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
  for p in "${PACKAGES[@]}"; do
    [[ -n ${installed[$p]:-} ]] || missing+=("$p")
  done
  ((${#missing[@]} == 0)) && return 0
  [[ $(id -u) -eq 0 ]] || die "missing packages: ${missing[*]} (run as root to install them)"
  say "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
  # New libraries or tools: the next build looks at everything again.
  rm -f "$ROOT/build/.pdv-built"
}

# ccache keyed on paths relative to the checkout, so another clone of the
# repository (CI) reuses the cache.
use_ccache() {
  export CCACHE_BASEDIR="$ROOT"
  export CCACHE_NOHASHDIR=1
}

# The checkout's top-level names, build folders, data and scratch left out.
top_level_names() {
  local n
  for n in "$ROOT"/* "$ROOT"/.[!.]*; do
    n="${n##*/}"
    case "$n" in build* | data | tmp | .git | '.[!.]*' | '*') ;; *) printf '%s\n' "$n" ;; esac
  done
}

# True when a file of the checkout (sources, lists, scripts) changed, came or
# went since the stamp $1 was made: a removed file changes its folder, and the
# stamp holds the top-level names (the top folder itself changes with every
# data or build folder made in it). Build folders, the data folder and
# scratch are not sources.
sources_changed_since() {
  local found
  [[ "$(<"$1")" == "$(top_level_names)" ]] || return 0
  found="$(find "$ROOT" -mindepth 1 \( -path "$ROOT/build*" -o -path "$ROOT/.git" -o -path "$ROOT/data" -o -path "$ROOT/tmp" \) \
    -prune -o -newer "$1" -print -quit 2>/dev/null)"
  [[ -n $found ]]
}

# One checksum of every file the build reads (the names and contents of the
# checkout's files, build folders, data and scratch left out): equal for a
# copy whose files got new times but not new contents.
sources_sum() {
  (cd "$ROOT" && find . -mindepth 1 \( -path './build*' -o -path ./.git -o -path ./data -o -path ./tmp \) -prune \
    -o -type f -print0 | LC_ALL=C sort -z | xargs -0 sha1sum | sha1sum)
}

build_program() {
  use_ccache
  local build="$ROOT/build" made_in sum=""
  # -g1: file and line in a crash's backtrace, at a quarter less compile
  # time than full debug information.
  local args=(-S "$ROOT" -B "$build" -G Ninja
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
    -DPDV_SANITIZE=OFF -DPDV_BUILD_TESTS=OFF -DPDV_BUILD_BENCH=OFF)
  local stamp="$build/.pdv-configure" built="$build/.pdv-built" sums="$build/.pdv-fontes"
  # Nothing in the checkout changed since the last build: nothing to do,
  # wherever the checkout is now. The build tool would still look at every
  # file and cmake read its file lists again, seconds of the launch on a
  # busy machine; a checkout copied or moved would be configured anew and
  # every object compiled again. A copy whose files got new times is
  # compared by contents.
  if [[ -f $built && -x $build/bin/pdv && -x $build/bin/pdv-dbtool ]]; then
    sources_changed_since "$built" || return 0
    if [[ -f $sums ]]; then
      sum="$(sources_sum)"
      if [[ $sum == "$(<"$sums")" ]]; then
        top_level_names >"$built"
        return 0
      fi
    fi
  fi
  # A checkout copied or moved elsewhere brings the build folder of its old
  # place, which cmake refuses: it is configured anew for this place (the
  # compiler cache gives the objects back).
  if [[ -f $build/CMakeCache.txt && ! ( -f $stamp && "$(<"$stamp")" == "${args[*]}" ) ]]; then
    made_in="$(sed -n 's/^CMAKE_CACHEFILE_DIR:INTERNAL=//p' "$build/CMakeCache.txt")"
    if [[ $made_in != "$build" ]]; then
      say "the build folder was made in $made_in; configuring it for $build"
      rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles" "$build/build.ninja" "$stamp" "$built" "$sums"
    fi
  fi
  # Configured once with these options: the build itself runs cmake again
  # when a CMakeLists.txt changes, and a configure of its own on every
  # launch cost it a third of a second.
  if [[ ! -f $build/build.ninja || ! -f $stamp || "$(<"$stamp")" != "${args[*]}" ]]; then
    cmake "${args[@]}"
    printf '%s' "${args[*]}" >"$stamp"
    rm -f "$built"
  fi
  # Stamped with the time and the contents the build starts from: a file
  # changed while it runs is newer than the stamp, and the next launch
  # builds again.
  top_level_names >"$built.new"
  [[ -n $sum ]] || sum="$(sources_sum)"
  cmake --build "$build" -j "$(jobs_count)"
  printf '%s\n' "$sum" >"$sums"
  mv -f "$built.new" "$built"
}

# Fills one INI template of db/demo/ini and writes it the way the program's
# INI files are: Windows-1252, CRLF.
write_ini() {
  local template="$1" target="$2" database="$3" text
  text="$(<"$template")"
  text="${text//@CAMINHO_BANCO@/"$database"}"
  printf '%s\n' "$text" | sed 's/\r$//; s/$/\r/' | iconv -f UTF-8 -t WINDOWS-1252 >"$target.tmp" \
    || { rm -f "$target.tmp"; die "cannot write $target (a character without a Windows-1252 code?)"; }
  mv "$target.tmp" "$target"
}

# A key's value in a station's INI file (Windows-1252, CRLF); empty when unset.
ini_value() {
  local file="$1" key="$2" line name
  # One process for the whole file: the launch reads two keys.
  while IFS= read -r line; do
    line="${line%$'\r'}"
    [[ $line == *=* ]] || continue
    name="${line%%=*}"
    name="${name#"${name%%[![:space:]]*}"}"
    name="${name%"${name##*[![:space:]]}"}"
    if [[ ${name,,} == "${key,,}" ]]; then
      line="${line#*=}"
      line="${line#"${line%%[![:space:]]*}"}"
      printf '%s\n' "${line%"${line##*[![:space:]]}"}"
      return 0
    fi
  done < <(iconv -f WINDOWS-1252 -t UTF-8 "$file" 2>/dev/null)
}

# Sets a key of a station's INI file (Windows-1252, CRLF), keeping the rest.
set_ini_value() {
  local file="$1" key="$2" value="$3"
  iconv -f WINDOWS-1252 -t UTF-8 "$file" | tr -d '\r' |
    awk -v k="$key" -v v="$value" 'BEGIN { IGNORECASE = 1 }
      { l = $0; sub(/^[[:space:]]+/, "", l) }
      tolower(substr(l, 1, length(k))) == tolower(k) && substr(l, length(k) + 1) ~ /^[[:space:]]*=/ { print k "=" v; next }
      { print }' | sed 's/$/\r/' | iconv -f UTF-8 -t WINDOWS-1252 >"$file.tmp" \
    || { rm -f "$file.tmp"; die "cannot write $file"; }
  mv "$file.tmp" "$file"
}

# Copies the official schema package into <data>/Schemas when that folder
# holds no schema yet. A folder with schemas is the shop's own and is left
# alone. The files land in a temporary folder first, so an interrupted copy
# never passes for a complete one.
install_schemas() {
  local data="$1" target source tmp
  target="$data/Schemas"
  source="$ROOT/schemas/nfe/$SCHEMA_PACKAGE"
  [[ -d $source ]] || die "the schema package $source is missing"
  [[ -d $data ]] || mkdir -p "$data"
  if [[ -d $target ]] && compgen -G "$target/*.[xX][sS][dD]" >/dev/null; then
    return 0
  fi
  say "installing the NF-e schemas $SCHEMA_PACKAGE into $target"
  tmp="$data/.Schemas.tmp"
  rm -rf "$tmp"
  cp -R "$source" "$tmp"
  # An empty folder goes; one with other files of the shop receives the
  # schemas beside them.
  if [[ -d $target ]]; then rmdir "$target" 2>/dev/null || true; fi
  if [[ -d $target ]]; then
    cp -R "$tmp/." "$target/"
    rm -rf "$tmp"
  else
    mv "$tmp" "$target"
  fi
}

# What the demo shop's NFC-e needs besides its database (db/demo/nfce): a
# demo A1 certificate, self-signed here and now, with no fiscal value (its
# name says so), and the service table that keeps the demo away from every
# real authority. Made before the database, so a run cut short makes them
# again with it; an existing demo certificate is kept.
DEMO_CERTIFICATE=demonstracao-sem-valor-fiscal.pfx
DEMO_CERTIFICATE_PASSWORD=demo
DEMO_CNPJ=11222333000181
# The demo shop's clock zone (its PARAMETROS.TIMEZONE in db/demo): the rows
# the demo dates by CURRENT_DATE (budgets, pre-sales, promotions) take the
# shop's day, the program's today, not the machine's, which is another from
# 21:00 shop time on a machine set to UTC.
DEMO_FUSO=-03:00
prepare_demo_nfce() {
  local data="$1" folder tmp
  folder="$data/Certificado"
  mkdir -p "$folder"
  if [[ ! -e $folder/$DEMO_CERTIFICATE ]]; then
    say "creating the demo certificate $folder/$DEMO_CERTIFICATE (no fiscal value)"
    tmp="$(mktemp -d "${TMPDIR:-/tmp}/pdv-cert.XXXXXX")"
    # The holder's CNPJ where ICP-Brasil certificates carry it (otherName
    # 2.16.76.1.3.3), so the program reads it like a real one's.
    openssl req -x509 -newkey rsa:2048 -sha256 -nodes -days 3650 \
      -keyout "$tmp/chave.pem" -out "$tmp/certificado.pem" \
      -subj "/C=BR/O=DEMONSTRACAO SEM VALOR FISCAL/OU=PDV ZelkorSoft demo/CN=CERTIFICADO DE DEMONSTRACAO SEM VALOR FISCAL:$DEMO_CNPJ" \
      -addext "subjectAltName=otherName:2.16.76.1.3.3;PRINTABLESTRING:$DEMO_CNPJ" \
      -addext "keyUsage=critical,digitalSignature,nonRepudiation,keyEncipherment" \
      -addext "extendedKeyUsage=clientAuth,emailProtection" >/dev/null 2>&1 \
      && openssl pkcs12 -export -name "Demonstracao sem valor fiscal" -inkey "$tmp/chave.pem" \
        -in "$tmp/certificado.pem" -passout "pass:$DEMO_CERTIFICATE_PASSWORD" \
        -out "$tmp/$DEMO_CERTIFICATE" \
      || { rm -rf "$tmp"; die "openssl could not make the demo certificate"; }
    mv "$tmp/$DEMO_CERTIFICATE" "$folder/$DEMO_CERTIFICATE"
    rm -rf "$tmp"
  fi
  if [[ ! -e $data/VUZoNFeServicos.ini ]]; then
    say "creating $data/VUZoNFeServicos.ini (the demo's authority addresses: none reachable)"
    write_ini "$ROOT/db/demo/nfce/VUZoNFeServicos.ini" "$data/VUZoNFeServicos.ini" ""
  fi
}

# "<-03>3": the POSIX TZ text of an offset "-03:00" (POSIX counts hours west
# of UTC).
posix_zone() {
  local sinal="${1:0:1}" horas="${1:1:2}" minutos="${1:4:2}" nome oeste
  [[ $1 =~ ^[+-][0-9][0-9]:[0-9][0-9]$ ]] || die "not an offset: $1"
  nome="$sinal$horas"
  [[ $minutos == 00 ]] || nome+="$minutos"
  oeste="$((10#$horas))"
  [[ $minutos == 00 ]] || oeste+=":$minutos"
  [[ $sinal == + && $horas$minutos != 0000 ]] && oeste="-$oeste"
  printf '<%s>%s\n' "$nome" "$oeste"
}

# Creates what is missing in the data folder: the demo database, the INI
# files and the schemas. Whatever exists is left alone, so the shop's changes
# survive. The demo database is made only for a station not set up yet: when
# VidOdo.ini is there, the database it names must be there too.
prepare_data() {
  local data="$1" database ini key named dbtool demo=""
  dbtool="${PDV_DBTOOL:-$ROOT/build/bin/pdv-dbtool}"
  [[ -d $data ]] || mkdir -p "$data"
  install_schemas "$data"
  database="$data/pdv.fdb"
  if [[ -e $data/VidOdo.ini ]]; then
    for key in CaminhoBancoPAF CaminhoBancoServer; do
      named="$(ini_value "$data/VidOdo.ini" "$key")"
      # A server ("host:path") or a Windows path is checked by the program.
      [[ $named == /* ]] || continue
      # The data folder moved with its checkout: its database is here now.
      if [[ ! -e $named && -f $data/${named##*/} ]]; then
        say "$data/VidOdo.ini ($key) named $named, which is gone; the data folder moved: it names $data/${named##*/} now"
        set_ini_value "$data/VidOdo.ini" "$key" "$data/${named##*/}"
        named="$data/${named##*/}"
      fi
      [[ -e $named ]] || die "$data/VidOdo.ini ($key) names the database $named, which does not exist.
Put the database file back there or correct $key; to start over with the demo shop, delete the INI files
(VidOdo.ini, Paf_Ecf.ini, derereririv.ini) of $data."
    done
  elif [[ ! -e $database ]]; then
    prepare_demo_nfce "$data"
    say "creating the demo database $database"
    # The engine runs in the tool's process and dates by its zone.
    # Checked here: a caller's "||" turns errexit off in this function.
    TZ="$(posix_zone "$DEMO_FUSO")" "$dbtool" create "$database" "$ROOT/db/schema" "$ROOT/db/demo" "$ROOT/db/demo/nfce" ||
      die "the demo database $database could not be created"
    demo=1
  fi
  # The demo's database made by an earlier run: its certificate is there (a
  # shop deletes it, and new-shop never makes it).
  [[ -e $data/Certificado/$DEMO_CERTIFICATE ]] && demo=1
  for ini in "${INI_FILES[@]}"; do
    if [[ ! -e $data/$ini ]]; then
      say "creating $data/$ini"
      write_ini "$ROOT/db/demo/ini/$ini" "$data/$ini" "$database"
      # A shop's database (new-shop) prints as a shop prints, straight to
      # its printer; the demo shows its vouchers and reports on screen
      # first, each printed (a PDF in Impressos/) from the preview's
      # "Imprimir".
      if [[ $ini == Paf_Ecf.ini && -z $demo ]]; then
        set_ini_value "$data/$ini" visualizarrelatorios N
      fi
    fi
  done
}

cmd_run() {
  if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    die "no display: neither DISPLAY nor WAYLAND_DISPLAY is set. On a machine without a screen, start a virtual
screen and a window manager, then the program, each in the background of the same shell:
  Xvfb :99 -screen 0 1024x768x24 -nolisten tcp &
  DISPLAY=:99 openbox &
  DISPLAY=:99 ./pdv.sh run &
(see the README; avoid xvfb-run, which leaves its Xvfb running when it is killed)"
  fi
  ensure_packages
  build_program
  local data
  if [[ -n ${PDV_HOME:-} ]]; then data="$(from_caller "$PDV_HOME")"; else data="$ROOT/data"; fi
  [[ -d $data ]] || mkdir -p "$data"
  data="$(cd "$data" && pwd)"
  prepare_data "$data"
  say "starting the program (data folder $data)"
  export PDV_HOME="$data"
  exec "$ROOT/build/bin/pdv"
}

cmd_test() {
  ensure_packages
  use_ccache
  # -Og compiles the sanitized build a third faster than -O1 and still runs
  # the suite at optimised speed; -g1 keeps file and line in sanitizer
  # reports at a third less compile time than full debug information;
  # asserts stay on.
  cmake -S "$ROOT" -B "$ROOT/build-test" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-Og -g1" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-Og -g1" \
    -DPDV_SANITIZE=ON -DPDV_BUILD_TESTS=ON -DPDV_BUILD_BENCH=ON
  # The benchmarks are compiled here too (not run), so they never rot.
  cmake --build "$ROOT/build-test" -j "$(jobs_count)"
  # LeakSanitizer crashes at exit in processes that loaded the embedded
  # Firebird engine; the other checks stay on.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
  export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
  local junit="$ROOT/build-test/Testing/resultados.xml" rc=0
  rm -f "$junit"
  # Every fixture a test program names (the template database, the server)
  # must reach each of its tests, or the server may stop before they run.
  ctest --test-dir "$ROOT/build-test" --show-only=json-v1 2>/dev/null |
    "$ROOT/build-test/tests/support/pdv_fixtures_dos_testes" "$ROOT/build-test/tests/fixtures_dos_programas.txt"
  # The suite's own tests hold a core each; the real-display scenes, which
  # mostly wait, as many display slots beside them: on a busy machine the
  # scenes holding the cores left the other tests waiting and the cores to
  # other work.
  local cores recursos="$ROOT/build-test/recursos.json"
  cores="$(jobs_count)"
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"nucleos": [{"id": "0", "slots": %d}], "telas": [{"id": "0", "slots": %d}]}]}\n' \
    "$cores" "$cores" >"$recursos"
  # A test of a program runs a group of its cases: its whole output is kept
  # (ctest keeps 1 KB of a passed test's), where the skips are read case by
  # case.
  ctest --test-dir "$ROOT/build-test" --output-on-failure -j "$((2 * cores))" --resource-spec-file "$recursos" \
    --test-output-size-passed 16000000 --test-output-size-failed 16000000 \
    --output-junit "$junit" || rc=$?
  # Every skip is listed with its reason; one the suite does not document
  # fails the command like a failed test.
  bash "$ROOT/tests/support/pulos.sh" "$junit" || rc=1
  # The failures' own words last, where a log read from its end shows them.
  ((rc == 0)) || bash "$ROOT/tests/support/falhas.sh" "$junit"
  return "$rc"
}

cmd_bench() {
  ensure_packages
  use_ccache
  cmake -S "$ROOT" -B "$ROOT/build-bench" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release \
    -DPDV_SANITIZE=OFF -DPDV_BUILD_TESTS=OFF -DPDV_BUILD_BENCH=ON
  cmake --build "$ROOT/build-bench" -j "$(jobs_count)"
  # Every benchmark runs, whatever the one before it gave; each gets a data
  # folder of its own for the program's logs, kept with its output in a
  # temporary folder. The summary lists each budget line ("budget: ..."),
  # which gives the path's synchronous writes and the disk's own time for
  # one, and the disk measured by each benchmark just before its timing
  # ("disk: ..."), so the program's cost reads apart from the disk's.
  local logs bench name rc line failed=() summary=()
  logs="$(mktemp -d "${TMPDIR:-/tmp}/pdv-bench.XXXXXX")"
  # The benchmarks keep their databases and files beside the station's data
  # folder, on the disk the cashier's sales are written to.
  if [[ -n ${PDV_HOME:-} ]]; then PDV_BENCH_DADOS="$(from_caller "$PDV_HOME")"; else PDV_BENCH_DADOS="$ROOT/data"; fi
  export PDV_BENCH_DADOS
  while IFS= read -r bench; do
    name="${bench##*/}"
    say "running $name"
    mkdir -p "$logs/$name"
    rc=0
    PDV_HOME="$logs/$name" "$bench" 2>&1 | tee "$logs/$name.log" || rc=$?
    summary+=("$name: $( ((rc == 0)) && echo passed || echo "FAILED (exit $rc)")")
    while IFS= read -r line; do summary+=("  ${line#budget: }"); done < <(grep -aoE '(budget|disk): .*' "$logs/$name.log" || true)
    ((rc == 0)) || failed+=("$name")
  done < <(find "$ROOT/build-bench/bin" -maxdepth 1 -type f -perm -u+x -name 'bench_*' | sort)
  ((${#summary[@]})) || die "no benchmark programs were built"
  echo
  say "summary (outputs and logs in $logs):"
  printf '  %s\n' "${summary[@]}"
  ((${#failed[@]} == 0)) || die "over budget or failed: ${failed[*]}"
}

cmd_new_database() {
  [[ -n ${1:-} ]] || die "usage: ./pdv.sh new-database <file>"
  local target
  target="$(from_caller "$1")"
  [[ ! -e $target ]] || die "$target already exists; it is not overwritten"
  ensure_packages
  build_program
  "$ROOT/build/bin/pdv-dbtool" create "$target" "$ROOT/db/schema"
  say "created $target"
}

# The special-password codes the program asks for, as the demo defines them
# (its INSERT INTO AUTORIZACOES statements), so a code added there reaches
# new shops too.
authorization_codes() {
  awk 'toupper($0) ~ /^[[:space:]]*INSERT[[:space:]]+INTO[[:space:]]+AUTORIZACOES[[:space:](]/ { p = 1 }
       p { print }
       p && /;[[:space:]]*$/ { p = 0 }' "$ROOT"/db/demo/*.sql
}

# A shop's database at <file>: db/schema, the authorization codes, db/shop
# (company 1, register 1, the first user ADMIN with every right, payment
# forms), and ADMIN's password (given, never glued into SQL). The file
# appears only when all of it is done.
create_shop_database() {
  local target="$1" password="$2" dbtool tmp partial
  dbtool="${PDV_DBTOOL:-$ROOT/build/bin/pdv-dbtool}"
  [[ ! -e $target ]] || die "$target already exists; it is not overwritten"
  mkdir -p "$(dirname "$target")"
  partial="$(dirname "$target")/.$(basename "$target").novo"
  rm -f "$partial"
  tmp="$(mktemp -d "${TMPDIR:-/tmp}/pdv-loja.XXXXXX")"
  authorization_codes >"$tmp/autorizacoes.sql"
  if ! grep -qi 'INSERT INTO AUTORIZACOES' "$tmp/autorizacoes.sql" ||
    ! "$dbtool" create "$partial" "$ROOT/db/schema" "$tmp" "$ROOT/db/shop" ||
    ! printf '%s\n' "$password" | "$dbtool" password "$partial" ADMIN ||
    ! mv "$partial" "$target"; then
    rm -rf "$tmp" "$partial"
    die "the database $target was not created"
  fi
  rm -rf "$tmp"
}

cmd_new_shop() {
  [[ -n ${1:-} ]] || die "usage: ./pdv.sh new-shop <file>"
  local target password again
  target="$(from_caller "$1")"
  [[ ! -e $target ]] || die "$target already exists; it is not overwritten"
  if [[ -n ${PDV_SENHA_ADMIN:-} ]]; then
    password="$PDV_SENHA_ADMIN"
  elif [[ -t 0 ]]; then
    read -r -s -p "Password of the first user, ADMIN (1 to 6 characters): " password; echo
    read -r -s -p "The same password again: " again; echo
    [[ $password == "$again" ]] || die "the two passwords differ"
  else
    die "no terminal to ask ADMIN's password: set PDV_SENHA_ADMIN"
  fi
  [[ -n $password && ${#password} -le 6 ]] || die "ADMIN's password must have 1 to 6 characters"
  ensure_packages
  build_program
  create_shop_database "$target" "$password"
  say "created $target: company 1, register 1, user ADMIN; set the shop up as the README's \"Issuing NFC-e in a real shop\" says"
}

# Sourced (by the tests): the functions only.
[[ ${BASH_SOURCE[0]} == "$0" ]] || return 0

case "${1:-}" in
  run) cmd_run ;;
  test) cmd_test ;;
  bench) cmd_bench ;;
  new-database) shift; cmd_new_database "$@" ;;
  new-shop) shift; cmd_new_shop "$@" ;;
  -h | --help | help) usage ;;
  *) usage >&2; exit 2 ;;
esac
