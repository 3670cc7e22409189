# Before the program starts (sourced by tela_real.sh): the silent authority
# of nfce_calada_antes.sh, with a send time far beyond the scene's wait
# (the close box ends it first).
# The close messages tools and simple managers send come from pdv-fecha-x.
[[ -n ${PDV_FECHA_X:-} && -x $PDV_FECHA_X ]] || { echo "SKIP: PDV_FECHA_X not set"; exit 77; }
TEMPO_ENVIO_CALADA=90 TEMPO_ESPERA_CALADA=91
source "$CENAS/nfce_calada_antes.sh"
