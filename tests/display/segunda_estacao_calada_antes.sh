# Before the program starts (sourced by tela_real.sh): the silent authority
# of nfce_calada_antes.sh, with a send time long enough that the station is
# still waiting for it when the cashier starts the program again, however
# long a busy machine takes to show the new program's question (over 40 s
# at load 30).
TEMPO_ENVIO_CALADA=120 TEMPO_ESPERA_CALADA=125
source "$CENAS/nfce_calada_antes.sh"
