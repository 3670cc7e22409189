# The cash the cashier types once she saw "Informe NOME-CPF no Cupom" close
# by itself is hers (sourced by tela_real.sh). Three sales of one item
# (24,90): at the closing, Alt+D, the dialog left to close by itself, then
# "50" and Enter typed 1, 3 and 10 s after it went; each sale is paid 50,00
# in cash with 25,10 change, and the keyboard stays on the closing.
APP="PDV-NFCE ZelkorSoft"
SIM="shift+Tab Return" # questions open on "Não"
DADOS_CUPOM="^Informe NOME-CPF no Cupom\$"

entra_e_abre_caixa nao
espera_janela "^Vendas " 60 novo >/dev/null || falha "the sale screen did not open"
venda=0
for depois in 1 3 10; do
  venda=$((venda + 1))
  sleep 1
  xdotool type --delay 30 7891234000071; xdotool key Return
  confere_janela "^Vendas " "dinheiro-$depois-s-venda"
  tecla F5
  confere_janela "^Fechamento de Caixa" "dinheiro-$depois-s-fechamento" novo
  FECHAMENTO="$ULTIMA"
  tecla alt+d
  espera_janela "$DADOS_CUPOM" 10 novo >/dev/null || falha "\"Dados do Cliente\" did not open ($depois s)"
  DIALOGO="$ULTIMA"
  # Gone by itself: counted from the moment it is seen gone.
  for _ in $(seq 300); do
    xdotool search --onlyvisible --name "$DADOS_CUPOM" 2>/dev/null | grep -qx "$DIALOGO" || break
    sleep 0.05
  done
  xdotool search --onlyvisible --name "$DADOS_CUPOM" 2>/dev/null | grep -qx "$DIALOGO" &&
    falha "\"Dados do Cliente\" did not close by itself ($depois s)"
  sleep "$depois"
  xdotool type --delay 60 50; xdotool key Return
  sleep 1
  confere_janela "^Fechamento de Caixa" "dinheiro-$depois-s-digitado"
  foco_em "$FECHAMENTO" "the closing after 50 and Enter typed $depois s after the dialog went"
  tecla Next
  confirma_mensagens_nfce "dinheiro-$depois-s-nfce"
  confere_janela "^Vendas " "dinheiro-$depois-s-vendida"
done
tecla Escape
confere_janela "^$APP\$" dinheiro-principal
tecla alt+s
encerra_programa
for venda in 1 2 3; do
  total="$(consulta_dados "$DADOS" "SELECT '' || TOTAL_VEN FROM VENDAS WHERE COD_VEN = $venda;")"
  pagos="$(consulta_dados "$DADOS" "SELECT COD_FORMA || '=' || VALOR FROM VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = $venda ORDER BY COD_FORMA;")"
  [[ $total == 24.90 && $pagos == "1=50.00 9=25.10" ]] ||
    falha "sale $venda (total $total) paid \"$pagos\", expected \"1=50.00 9=25.10\" (50,00 in cash, 25,10 change)"
done
echo "ok: 50 and Enter typed 1, 3 and 10 s after the dialog went: each sale paid 50,00 in cash, 25,10 change"
