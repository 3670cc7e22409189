# A sale on a disk that fills (sourced by tela_real.sh; the data folder on a
# small disk of its own, disco_cheio_antes.sh): the cashier is warned when
# the sale screen opens and by the yellow band; under the minimum the band
# turns red, an item is refused with its message, and the closing at F5,
# before its screen asks for any payment, and the sale stays open; once
# room is freed the item goes in and the sale closes.
APP="PDV-NFCE ZelkorSoft"
SIM="shift+Tab Return" # questions open on "Não"

entra_e_abre_caixa nao
# The sale screen opens with the warning.
confere_janela "^Atenção" disco-aviso-ao-abrir novo
tecla Return
espera_sumir_id "$CONFERIDA" 30
confere_janela "^Vendas " disco-faixa-amarela
VENDAS="$CONFERIDA"
# The grid's first line, empty before the first item.
primeira_linha() { "$TELA_X" recorte "$VENDAS" 800x30+215+150 "$1" 2>/dev/null; }
primeira_linha "$TMP/linha-vazia.ppm" || falha "the sale's grid could not be read"
xdotool type --delay 30 7891234000071; xdotool key Return
# The item taken (its line in the grid) before the disk fills: on a busy
# machine that takes seconds, and an item taken after would be refused.
diferem=0
for _ in $(seq 120); do
  sleep 0.5
  primeira_linha "$TMP/linha.ppm" || continue
  diferem="$("$TELA_X" compara "$TMP/linha.ppm" "$TMP/linha-vazia.ppm" 2>&1)"
  [[ $diferem =~ ^[0-9]+$ ]] && ((diferem > 100)) && break
done
[[ $diferem =~ ^[0-9]+$ ]] && ((diferem > 100)) || falha "the first item did not show in the grid within 60 s ($diferem)"
confere_janela "^Vendas " disco-primeiro-item

# The disk fills under the minimum: the band turns red within a second or two.
deixa_livres 10
sleep 2.5
confere_janela "^Vendas " disco-faixa-vermelha
xdotool type --delay 30 7891234000071; xdotool key Return
confere_janela "." disco-item-recusado novo
tecla Return
sleep 1
confere_janela "^Vendas " disco-item-recusado-depois
# F5: the closing refused before its screen asks for any payment.
xdotool key ctrl+a BackSpace
tecla F5
confere_janela "." disco-fechamento-recusado novo
[[ -z $(xdotool search --onlyvisible --name "^Fechamento de Caixa" 2>/dev/null) ]] ||
  falha "the closing screen opened on a full disk"
tecla Return
sleep 1
confere_janela "^Vendas " disco-venda-aberta
[[ -z $(xdotool search --onlyvisible --name "^Fechamento de Caixa" 2>/dev/null) ]] ||
  falha "the closing screen opened on a full disk"
echo "ok: the closing refused at F5, before any payment

# Room again: the band goes, the item goes in, the sale closes.
deixa_livres 400
sleep 2.5
confere_janela "^Vendas " disco-liberado
xdotool type --delay 30 7891234000071; xdotool key Return
sleep 1
confere_janela "^Vendas " disco-segundo-item
tecla F5
confere_janela "^Fechamento de Caixa" disco-fechamento-liberado novo
digita 50; tecla Return
tecla Next
# The NFC-e's message (in contingency: the demo's authority is out of
# reach) and the change, each closing by itself. The attention window that
# warned before is shown again for the first: not a new one.
n=0
while espera_janela "^Atenção" 15 >/dev/null; do
  n=$((n + 1))
  confere_janela "^Atenção" "disco-mensagem-$n"
  espera_sumir_id "$CONFERIDA" 60
  ((n < 5)) || falha "more messages than expected after the closing"
done
confere_janela "^Vendas " disco-caixa-livre
tecla Escape
confere_janela "^$APP\$" disco-principal-de-volta
tecla alt+s
encerra_programa
venda_gravada "1|49.80" "1|0 2|0"
pagos="$(consulta_dados "$DADOS" "SELECT COD_FORMA || '=' || VALOR FROM VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = 1 ORDER BY COD_FORMA;")"
[[ $pagos == "1=50.00 9=0.20" ]] || falha "the sale's payments: \"$pagos\", expected \"1=50.00 9=0.20\""
echo "ok: the sale refused on the full disk closed once room was freed ($pagos)"
((n >= 2)) || falha "the NFC-e's message and the change did not both show ($n messages)"
danfce_em_pdf "EMITIDA EM CONTINGÊNCIA"
