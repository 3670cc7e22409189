#!/usr/bin/env bash
# pdv.sh run's data folder: the demo shop is made only for a station not set
# up yet; a station whose INI names a database that is gone stops with a
# message instead of starting on a fresh demo database.
set -uo pipefail
ROOT_REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A database tool that only records what it was asked to create.
cat >"$TMP/dbtool" <<'TOOL'
#!/usr/bin/env bash
echo "$2" >>"$(dirname "$0")/created"
echo "$@" >>"$(dirname "$0")/args"
echo "${TZ:-}" >>"$(dirname "$0")/zonas"
touch "$2"
TOOL
chmod +x "$TMP/dbtool"
export PDV_DBTOOL="$TMP/dbtool"

prepare() { (source "$ROOT_REPO/pdv.sh" && prepare_data "$1") 2>&1; }

# An empty folder gets the demo database and the INI files naming it.
out="$(prepare "$TMP/novo")" || fail "empty folder: $out"
[[ -e $TMP/novo/pdv.fdb && -e $TMP/novo/VidOdo.ini && -e $TMP/novo/Paf_Ecf.ini && -e $TMP/novo/derereririv.ini ]] ||
  fail "empty folder not set up: $(ls "$TMP/novo")"
grep -a -q "CaminhoBancoServer=$TMP/novo/pdv.fdb" "$TMP/novo/VidOdo.ini" || fail "INI does not name the database"
# Made in the demo shop's zone (-03:00), whatever the machine's: the rows it
# dates by CURRENT_DATE take the shop's day.
[[ $(cat "$TMP/zonas") == "<-03>3" ]] || fail "the demo was made in the zone [$(cat "$TMP/zonas")]"
# The demo shows its prints first; so does a demo folder whose INI files
# were deleted to start over.
ini() { (source "$ROOT_REPO/pdv.sh" && ini_value "$1" visualizarrelatorios); }
[[ $(ini "$TMP/novo/Paf_Ecf.ini") == S ]] || fail "the demo does not preview: $(ini "$TMP/novo/Paf_Ecf.ini")"
cp -R "$TMP/novo" "$TMP/de-novo"
rm "$TMP/de-novo"/*.ini
out="$(prepare "$TMP/de-novo")" || fail "demo folder without INI files: $out"
[[ $(ini "$TMP/de-novo/Paf_Ecf.ini") == S ]] || fail "a demo folder lost its preview: $(ini "$TMP/de-novo/Paf_Ecf.ini")"
[[ $(wc -l <"$TMP/created") -eq 1 ]] || fail "a demo folder without INI files got a new database"
rm -rf "$TMP/de-novo"

# The demo's NFC-e: the dbtool got the NFC-e layer, the demo certificate opens
# with the demo password and says it has no fiscal value, and the demo's
# service table names no address outside this machine.
grep -q "db/demo/nfce" "$TMP/args" || fail "the demo database lacks db/demo/nfce: $(cat "$TMP/args")"
cert="$TMP/novo/Certificado/demonstracao-sem-valor-fiscal.pfx"
subject="$(openssl pkcs12 -in "$cert" -passin pass:demo -nokeys 2>/dev/null | openssl x509 -noout -subject)" ||
  fail "demo certificate missing or not opened with its password"
[[ $subject == *"SEM VALOR FISCAL"* ]] || fail "demo certificate subject: $subject"
services="$TMP/novo/VUZoNFeServicos.ini"
[[ -e $services ]] || fail "no demo service table"
if tr -d '\r' <"$services" | grep -E '^[A-Za-z]+_[0-9.]+=https?://' | grep -v '127\.0\.0\.1:9/' | grep -qv 'URL-'; then
  fail "the demo service table names a real address: $(grep -v 127.0.0.1 "$services" | grep =)"
fi
cp "$cert" "$TMP/cert-antes"

# Run again: nothing is made anew.
out="$(prepare "$TMP/novo")" || fail "second run: $out"
[[ $(wc -l <"$TMP/created") -eq 1 ]] || fail "the demo database was created twice"
cmp -s "$cert" "$TMP/cert-antes" || fail "the demo certificate was made anew"

# The database the INI names is gone: stop, say which, create nothing.
rm "$TMP/novo/pdv.fdb"
if out="$(prepare "$TMP/novo")"; then fail "a missing database was not reported"; fi
[[ $out == *"names the database $TMP/novo/pdv.fdb, which does not exist"* ]] || fail "message: $out"
[[ ! -e $TMP/novo/pdv.fdb ]] || fail "a demo database replaced the missing one"
[[ $(wc -l <"$TMP/created") -eq 1 ]] || fail "the demo database was created again"

# A database on a server is the program's to check.
printf '[ConfiguracaoLocal]\r\nCaminhoBancoPAF=servidor:/dados/loja.fdb\r\nCaminhoBancoServer=servidor:/dados/loja.fdb\r\n' \
  >"$TMP/novo/VidOdo.ini"
out="$(prepare "$TMP/novo")" || fail "server path: $out"
echo "ok"
