# Before the program starts (sourced by tela_real.sh): the tests' PIX
# provider beside it, the demo's PIX form charging there. Commands go to the
# provider through a pipe (psp "command"), its answers come back one a line.
[[ -n ${PDV_PSP_LOOPBACK:-} && -x $PDV_PSP_LOOPBACK ]] || { echo "SKIP: PDV_PSP_LOOPBACK not set"; exit 77; }
ao_lado psp "$PDV_PSP_LOOPBACK" --banco "$DADOS/pdv.fdb" --pasta "$DADOS"
