# Codes scanned as the sale screen opens (sourced by tela_real.sh): Enter on
# "Vendas NFCE" and two codes read straight after it, before the screen is
# on it. Each is sold once or said whole ("Lido … e não registrado: <code>")
# and read again: never lost, never cut in two (a tail would open the
# product search or be said apart), and the sale closes with both (ARROZ
# 24,90 and FEIJAO 8,49: 33,39).
APP="PDV-NFCE ZelkorSoft"
SIM="shift+Tab Return" # questions open on "Não"
COD1=7891234000071 COD2=7891234000149

entra_e_abre_caixa nao
espera_janela "^Vendas " 60 novo >/dev/null || falha "the sale screen did not open"
confere_janela "^Vendas " abrir-vendas-primeira
tecla Escape
confere_janela "^$APP\$" abrir-vendas-principal
como_pessoa
# The scanner's keys, a few milliseconds apart, right after her Enter.
xdotool key Return type --delay 4 $COD1
xdotool key Return type --delay 4 $COD2
xdotool key Return
espera_janela "^Vendas " 60 novo >/dev/null || falha "the sale screen did not open again"
VENDAS="$ULTIMA"
sleep 2
# A code not sold is said whole on a message over the sale screen, and
# in the error log; the cashier closes it and reads it again.
frente="$(xdotool getwindowfocus 2>/dev/null)"
if [[ $frente != "$VENDAS" ]]; then
  nome="$(xdotool getwindowname "$frente" 2>/dev/null)"
  [[ $nome =~ ^Atenção ]] || falha "\"$nome\" is in front after the two codes, not the sale screen nor a message"
  captura_tela abrir-vendas-ditos
  log="$(cat "$DADOS"/temp/Log/LogErro_*.txt 2>/dev/null)"
  grep -qE "$COD1|$COD2" <<<"$log" || falha "a message over the sale screen, and no code scanned said in it"
  # No piece of either code said apart from it.
  pedacos="$(grep -oE 'registrados?: [0-9, ]+' <<<"$log" | grep -oE '[0-9]+' | grep -vxE "$COD1|$COD2" || true)"
  [[ -z $pedacos ]] || falha "a piece of a code was said: $pedacos"
  echo "ok: the codes scanned as the sale screen opened were said whole"
  tecla Return
  espera_janela "^Vendas " 30 >/dev/null || falha "the sale screen is not back after the message"
  sleep 1
  # Only those said: a code sold is not read again.
  for c in $COD1 $COD2; do
    grep -q "$c" <<<"$log" || continue
    como_pessoa
    xdotool type --delay 4 $c; xdotool key Return
    sleep 1
  done
fi
confere_janela "^Vendas " abrir-vendas-lidos
tecla F5
# The closing opens only on a sale with items.
espera_janela "^Fechamento de Caixa" 30 novo >/dev/null ||
  falha "F5 opened no closing: neither code scanned as the sale screen opened was sold"
confere_janela "^Fechamento de Caixa" abrir-vendas-fechamento
tecla Next
confirma_mensagens_nfce abrir-vendas-nfce
confere_janela "^Vendas " abrir-vendas-vendida
tecla Escape
confere_janela "^$APP\$" abrir-vendas-fim
tecla alt+s
encerra_programa
itens="$(consulta_dados "$DADOS" "SELECT COD_PRO || '|' || CANCELADO FROM ITENS_VENDA WHERE COD_VEN = 1 ORDER BY ORDEM;")"
total="$(consulta_dados "$DADOS" "SELECT '' || TOTAL_VEN FROM VENDAS WHERE COD_VEN = 1;")"
codigos="$(consulta_dados "$DADOS" "SELECT '' || P.CODIGO_BARRA_PRO FROM ITENS_VENDA I JOIN PRODUTO P ON P.COD_PRO = I.COD_PRO WHERE I.COD_VEN = 1 ORDER BY I.ORDEM;")"
[[ $total == 33.39 && $codigos == "7891234000071 7891234000149" ]] ||
  falha "sale 1: total $total, items \"$codigos\" ($itens); expected 33.39 with 7891234000071 and 7891234000149"
echo "ok: two codes scanned as the sale screen opened: both sold once ($codigos, $total)"
