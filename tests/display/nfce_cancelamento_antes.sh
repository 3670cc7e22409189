# Before the program starts (sourced by tela_real.sh): the tests' tax
# authority beside it, which authorizes the demo's receipts and registers
# their cancellation; the data folder's service table and certificate chain
# point at it. Commands go to it through a pipe (sefaz "command"), its
# answers come back one a line.
[[ -n ${PDV_SEFAZ_LOOPBACK:-} && -x $PDV_SEFAZ_LOOPBACK ]] || { echo "SKIP: PDV_SEFAZ_LOOPBACK not set"; exit 77; }
command -v pdftotext >/dev/null || { echo "SKIP: pdftotext not installed"; exit 77; }
ao_lado sefaz "$PDV_SEFAZ_LOOPBACK" --pasta "$DADOS"
# The station's usual send time (30 s): on a busy machine an answered call
# takes seconds. The scenes shorten it where a wait must run out.
printf '[Servicos]\r\nNFCeTempoEnvio=30\r\nNFCeTempoEspera=35\r\n' >>"$DADOS/VidOdo.ini"
