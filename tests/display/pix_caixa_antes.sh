# Before the program starts (sourced by tela_real.sh): the tests' PIX
# provider beside it, the demo's PIX form charging there. Commands go to the
# provider through a pipe (psp "command"), its answers come back one a line.
[[ -n ${PDV_PSP_LOOPBACK:-} && -x $PDV_PSP_LOOPBACK ]] || { echo "SKIP: PDV_PSP_LOOPBACK not set"; exit 77; }
mkfifo "$TMP/psp.in"
"$PDV_PSP_LOOPBACK" --banco "$DADOS/pdv.fdb" --pasta "$DADOS" <"$TMP/psp.in" >"$TMP/psp.out" 2>"$TMP/psp.err" &
PIDS+=($!)
exec 7>"$TMP/psp.in"
for _ in $(seq 100); do [[ -s $TMP/psp.out ]] && break; sleep 0.1; done
grep -q '^psp ' "$TMP/psp.out" || { cat "$TMP/psp.err"; echo "FAIL: the PIX provider did not start"; exit 1; }
echo "ok: PIX provider at $(head -n 1 "$TMP/psp.out" | cut -d' ' -f2)"
psp() {
  local antes
  antes="$(wc -l <"$TMP/psp.out")"
  echo "$*" >&7
  for _ in $(seq 100); do (($(wc -l <"$TMP/psp.out") > antes)) && break; sleep 0.1; done
  tail -n 1 "$TMP/psp.out"
}
