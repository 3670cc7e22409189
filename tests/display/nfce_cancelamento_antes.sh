# Before the program starts (sourced by tela_real.sh): the tests' tax
# authority beside it, which authorizes the demo's receipts and registers
# their cancellation; the data folder's service table and certificate chain
# point at it. Commands go to it through a pipe (sefaz "command"), its
# answers come back one a line.
[[ -n ${PDV_SEFAZ_LOOPBACK:-} && -x $PDV_SEFAZ_LOOPBACK ]] || { echo "SKIP: PDV_SEFAZ_LOOPBACK not set"; exit 77; }
command -v pdftotext >/dev/null || { echo "SKIP: pdftotext not installed"; exit 77; }
mkfifo "$TMP/sefaz.in"
"$PDV_SEFAZ_LOOPBACK" --pasta "$DADOS" <"$TMP/sefaz.in" >"$TMP/sefaz.out" 2>"$TMP/sefaz.err" &
PIDS+=($!)
exec 8>"$TMP/sefaz.in"
for _ in $(seq 100); do [[ -s $TMP/sefaz.out ]] && break; sleep 0.1; done
grep -q '^sefaz ' "$TMP/sefaz.out" || { cat "$TMP/sefaz.err"; echo "FAIL: the tax authority did not start"; exit 1; }
echo "ok: tax authority at $(head -n 1 "$TMP/sefaz.out" | cut -d' ' -f2)"
sefaz() {
  local antes
  antes="$(wc -l <"$TMP/sefaz.out")"
  echo "$*" >&8
  for _ in $(seq 100); do (($(wc -l <"$TMP/sefaz.out") > antes)) && break; sleep 0.1; done
  tail -n 1 "$TMP/sefaz.out"
}
