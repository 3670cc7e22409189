#!/usr/bin/env bash
# pdv.sh new-shop: what it refuses before building anything, and the shop's
# database made with the demo's authorization codes, the password handed to
# the database tool on its input, and no file left behind by a failure.
set -uo pipefail
ROOT_REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Refusals, before any package or build step.
new_shop() { (cd "$TMP" && env "$@" bash "$ROOT_REPO/pdv.sh" new-shop loja/pdv.fdb </dev/null 2>&1); }
touch "$TMP/existe.fdb"
while IFS='|' read -r env_var expected; do
  out="$(new_shop $env_var)" && fail "accepted [$env_var]: $out"
  [[ $out == *"$expected"* ]] || fail "[$env_var]: $out"
  [[ $out != *"installing"* && $out != *"-- Configuring"* ]] || fail "it went on to build: $out"
done <<'CASES'
PDV_SENHA_ADMIN=|no terminal to ask ADMIN's password: set PDV_SENHA_ADMIN
PDV_SENHA_ADMIN=1234567|ADMIN's password must have 1 to 6 characters
CASES
out="$(cd "$TMP" && PDV_SENHA_ADMIN=1234 bash "$ROOT_REPO/pdv.sh" new-shop existe.fdb 2>&1)" && fail "overwrote: $out"
[[ $out == *"already exists; it is not overwritten"* ]] || fail "existing file: $out"

# A database tool that records its calls and the password it read.
cat >"$TMP/dbtool" <<'TOOL'
#!/usr/bin/env bash
d="$(dirname "$0")"
echo "$@" >>"$d/args"
case "$1" in
  create) for f in "${@:4}"; do cat "$f"/*.sql >>"$d/scripts"; done; touch "$2" ;;
  password) read -r senha; echo "$3=$senha" >>"$d/senhas"; [[ -z ${FALHA_SENHA:-} ]] ;;
esac
TOOL
chmod +x "$TMP/dbtool"
export PDV_DBTOOL="$TMP/dbtool"
create() { (source "$ROOT_REPO/pdv.sh" && create_shop_database "$@") 2>&1; }

out="$(create "$TMP/loja/pdv.fdb" 'a b"c')" || fail "create: $out"
[[ -e $TMP/loja/pdv.fdb ]] || fail "no database"
[[ $(cat "$TMP/senhas") == 'ADMIN=a b"c' ]] || fail "password: $(cat "$TMP/senhas")"
grep -q "db/schema" "$TMP/args" && grep -q "db/shop" "$TMP/args" || fail "scripts: $(cat "$TMP/args")"
# Every authorization code of the demo, then the grant of them all.
demo="$(cat "$ROOT_REPO"/db/demo/*.sql | grep -c "INSERT INTO AUTORIZACOES")"
novos="$(grep -c "INSERT INTO AUTORIZACOES" "$TMP/scripts")"
[[ $demo -gt 0 && $novos -eq $demo ]] || fail "codes: $novos of $demo"
grep -q "SELECT 1, COD_AUTORIZACAO FROM AUTORIZACOES" "$TMP/scripts" || fail "no grant of every code"
ls -A "$TMP/loja" | grep -qv '^pdv.fdb$' && fail "left over: $(ls -A "$TMP/loja")"

# The first run on the shop's database: INI files naming it, and a station
# that prints as a shop prints, without showing each print first.
out="$( (source "$ROOT_REPO/pdv.sh" && prepare_data "$TMP/loja") 2>&1)" || fail "first run: $out"
visualiza="$( (source "$ROOT_REPO/pdv.sh" && ini_value "$TMP/loja/Paf_Ecf.ini" visualizarrelatorios) )"
[[ $visualiza == N ]] || fail "a new shop previews its prints: visualizarrelatorios=$visualiza"
grep -a -q "CaminhoBancoPAF=$TMP/loja/pdv.fdb" "$TMP/loja/VidOdo.ini" || fail "INI does not name the shop's database"
[[ ! -e $TMP/loja/Certificado/demonstracao-sem-valor-fiscal.pfx ]] || fail "a shop got the demo certificate"
[[ $(grep -c '^create' "$TMP/args") -eq 1 ]] || fail "a demo was made beside the shop: $(cat "$TMP/args")"
# The rest of the file as the demo's, CRLF and all.
diff <(iconv -f WINDOWS-1252 -t UTF-8 "$TMP/loja/Paf_Ecf.ini" | grep -v '^visualizarrelatorios=') \
  <(iconv -f WINDOWS-1252 -t UTF-8 "$ROOT_REPO/db/demo/ini/Paf_Ecf.ini" | sed 's/\r*$/\r/' | grep -v '^visualizarrelatorios=') ||
  fail "the shop's Paf_Ecf.ini differs from the demo's beyond the preview"

# A failure: no database, nothing half made.
out="$(FALHA_SENHA=1 create "$TMP/outra/pdv.fdb" x)" && fail "a failed password was taken: $out"
[[ $out == *"was not created"* ]] || fail "message: $out"
[[ -z $(ls -A "$TMP/outra") ]] || fail "left over: $(ls -A "$TMP/outra")"
echo "ok"
