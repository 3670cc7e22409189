#!/usr/bin/env bash
# The README's conversion of a database of 8192-byte pages (as the program
# makes it) to pages of 4096 bytes, its lines read from the README and run
# as a shop runs them, in the data folder: the new file has 4096-byte pages,
# its forced writes and every row of the old one; the old file stays. A new
# database has 8192-byte pages. Argument: the database tool.
set -uo pipefail
ROOT_REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DBTOOL="$1"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

data="$TMP/data"
mkdir -p "$data"
export FIREBIRD_LOCK="$data/firebird-lock"
sql() { isql-fb -user SYSDBA -q "$1" 2>&1; }
page_size() { fbstat -h "$1" 2>&1 | sed -n 's/^[[:space:]]*Page size[[:space:]]*//p'; }
attributes() { fbstat -h "$1" 2>&1 | sed -n 's/^[[:space:]]*Attributes[[:space:]]*//p'; }

"$DBTOOL" create "$data/nova.fdb" "$ROOT_REPO/db/schema" "$ROOT_REPO/db/demo" >/dev/null || fail "pdv-dbtool create"
[[ $(page_size "$data/nova.fdb") == 8192 ]] || fail "a new database has pages of $(page_size "$data/nova.fdb")"

# The shop's file: 8192-byte pages (made so whatever the default), a sale.
gbak -b -user SYSDBA "$data/nova.fdb" "$TMP/nova.fbk" || fail "backup of the new database"
gbak -c -page_size 8192 -user SYSDBA "$TMP/nova.fbk" "$data/pdv.fdb" >/dev/null 2>&1 || fail "restore with 8192-byte pages"
rm -f "$data/nova.fdb"
sql "$data/pdv.fdb" <<'SQL' >/dev/null
UPDATE EMPRESA SET SLOGAN = 'Antes da conversão' WHERE COD_EMP = 1;
INSERT INTO VENDAS (COD_VEN, COD_EMP, COD_CAI, DATA_VEN, TOTAL_VEN) VALUES (900001, 1, 1, CURRENT_DATE, 12.34);
COMMIT;
SQL
[[ $(page_size "$data/pdv.fdb") == 8192 ]] || fail "the old file has pages of $(page_size "$data/pdv.fdb")"
counts() {
  sql "$1" <<'SQL' | tr -s ' \n' ' '
SELECT (SELECT COUNT(*) FROM PRODUTO), (SELECT COUNT(*) FROM CLIENTE), (SELECT TOTAL_VEN FROM VENDAS WHERE COD_VEN = 900001), (SELECT SLOGAN FROM EMPRESA WHERE COD_EMP = 1) FROM RDB$DATABASE;
SQL
}
before="$(counts "$data/pdv.fdb")"
[[ $before == *"12.34"*"Antes da conversão"* ]] || fail "the old file: $before"

# The README's block of the conversion, as written there.
block="$(awk '/To convert it, stop the program/ { seen = 1 }
  seen && /^ *```/ { if (inside) exit; inside = 1; next }
  inside { sub(/^  /, ""); print }' "$ROOT_REPO/README.md")"
[[ $(grep -c . <<<"$block") -ge 3 ]] || fail "the README's conversion block was not found: $block"
unset FIREBIRD_LOCK
(cd "$data" && bash -e -c "$block") >"$TMP/conversao.txt" 2>&1 || fail "the README's lines: $(cat "$TMP/conversao.txt")"
export FIREBIRD_LOCK="$data/firebird-lock"

[[ $(page_size "$data/pdv.fdb") == 4096 ]] || fail "after the conversion, pages of $(page_size "$data/pdv.fdb")"
[[ $(attributes "$data/pdv.fdb") == *"force write"* ]] || fail "forced writes lost: $(attributes "$data/pdv.fdb")"
after="$(counts "$data/pdv.fdb")"
[[ $after == "$before" ]] || fail "rows changed: before $before, after $after"
[[ -f $data/pdv-8k.fdb && $(page_size "$data/pdv-8k.fdb") == 8192 ]] || fail "the old file was not kept"
echo "ok"
