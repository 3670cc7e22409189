# The cash a cashier types straight after F5, before the closing is on
# screen (she knows it opens on DINHEIRO): every digit is the closing's
# (sourced by tela_real.sh). Three sales of one item (24,90), each closed
# by F5 and "130" typed with it at a brisk pace, then Enter once the
# closing shows; each sale is paid 130,00 in cash with 105,10 change,
# never 30,00 or 0,00 with the first digits gone unsaid.
APP="PDV-NFCE ZelkorSoft"
SIM="shift+Tab Return" # questions open on "Não"

entra_e_abre_caixa nao
espera_janela "^Vendas " 60 novo >/dev/null || falha "the sale screen did not open"
for venda in 1 2 3; do
  sleep 1
  xdotool type --delay 30 7891234000071; xdotool key Return
  confere_janela "^Vendas " "logo-$venda-venda"
  como_pessoa
  # F5 and the amount in one go, a key every 75 ms.
  xdotool key F5 type --delay 150 130
  confere_janela "^Fechamento de Caixa" "logo-$venda-fechamento" novo
  tecla Return
  confere_janela "^Fechamento de Caixa" "logo-$venda-digitado"
  tecla Next
  confirma_mensagens_nfce "logo-$venda-nfce"
  confere_janela "^Vendas " "logo-$venda-vendida"
done
tecla Escape
confere_janela "^$APP\$" logo-principal
tecla alt+s
encerra_programa
for venda in 1 2 3; do
  total="$(consulta_dados "$DADOS" "SELECT '' || TOTAL_VEN FROM VENDAS WHERE COD_VEN = $venda;")"
  pagos="$(consulta_dados "$DADOS" "SELECT COD_FORMA || '=' || VALOR FROM VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = $venda ORDER BY COD_FORMA;")"
  [[ $total == 24.90 && $pagos == "1=130.00 9=105.10" ]] ||
    falha "sale $venda (total $total) paid \"$pagos\", expected \"1=130.00 9=105.10\" (130 typed with F5)"
done
echo "ok: 130 typed with F5: each sale paid 130,00 in cash, 105,10 change"
