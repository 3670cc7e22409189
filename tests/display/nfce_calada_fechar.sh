# A closing while the authority takes the connection and never answers
# (sourced by tela_real.sh after nfce_calada_fechar_antes.sh): the close box
# of the closing window (the window manager's Alt+F4; without a manager, the
# close a simple one sends, stamped 0) during the send ends the wait within
# seconds, long before the send's own time; the receipt goes out in
# contingency, said in words, and the cashier sells on. A second sale does
# the same with the request to close the closing window that `wmctrl -c`
# sends (to the root window, stamped 0: heard with or without a manager),
# a third with Esc.
APP="PDV-NFCE ZelkorSoft"
SIM="shift+Tab Return" # questions open on "Não"

# Seconds since $1 (date +%s%N).
desde() { echo $((($(date +%s%N) - $1) / 1000000000)); }

entra_e_abre_caixa nao
espera_janela "^Vendas " 60 novo >/dev/null || falha "the sale screen did not open"

venda_calada() {
  local nome="$1" como="$2" w inicio s
  xdotool type --delay 30 7891234000071; xdotool key Return
  confere_janela "^Vendas " "$nome-venda"
  tecla F5
  w="$(espera_janela "^Fechamento de Caixa" 30 novo)" || falha "the closing did not open ($nome)"
  confere_janela "^Fechamento de Caixa" "$nome-fechamento"
  digita 50; tecla Return
  tecla Next
  espera_janela "^Comunicação com WebService" 30 >/dev/null || falha "no status window while the authority is silent ($nome)"
  sleep 2
  captura_tela "$nome-esperando"
  inicio=$(date +%s%N)
  case "$como" in
    fechar)
      xdotool windowactivate "$w" 2>/dev/null
      xdotool key alt+F4
      ;;
    net | wm) "$PDV_FECHA_X" "$como" "$w" || falha "the close message was not sent ($nome)" ;;
    *) xdotool key Escape ;;
  esac
  espera_sumir "^Comunicação com WebService" 30
  s=$(desde "$inicio")
  ((s <= 20)) || falha "the wait ended only after $s s ($nome)"
  echo "ok: $como ended the wait for the authority ($s s)"
  sleep 1
  confirma_mensagens_nfce "$nome-mensagem"
  confere_janela "^Vendas " "$nome-caixa-livre"
}

if [[ $MODO == *openbox ]]; then venda_calada calada-fechar fechar; else venda_calada calada-fechar wm; fi
venda_calada calada-pedido net
venda_calada calada-esc esc

tecla Escape
confere_janela "^$APP\$" calada-fechar-principal
tecla alt+s
encerra_programa
danfce_em_pdf "EMITIDA EM CONTINGÊNCIA"
if command -v isql-fb >/dev/null; then
  vendas="$(consulta_dados "$DADOS" "SELECT COUNT(*) FROM VENDAS WHERE NFCE_CHAVE IS NOT NULL;")"
  [[ $vendas == 3 ]] || falha "sales with their receipt: \"$vendas\""
  echo "ok: the three sales have their receipt"
fi
