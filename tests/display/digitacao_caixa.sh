# What a cashier types at the wrong moment (sourced by tela_real.sh).
# A code typed again after a refused weight becomes no kilograms: the
# field says it waits for the quantity, and a weight a checkout scale would
# not give is asked about. A CPF typed for the receipt while "Informe
# NOME-CPF no Cupom" counts down to closing by itself: typed at any moment
# of the countdown it stays in the dialog, which then waits for the
# cashier; begun as it closes, it reaches no field of the closing (never
# DINHEIRO), the focus stays, and a note beside DINHEIRO's amount says to
# type again. (What is typed once the cashier could see it go is hers:
# dinheiro_depois_do_dialogo.sh.) ATRASOS, when set, gives the offsets to
# try (the suite runs the early and the late ones apart, side by side).
APP="PDV-NFCE ZelkorSoft"
SIM="shift+Tab Return" # questions open on "Não"
DADOS_CUPOM="^Informe NOME-CPF no Cupom\$"
CPF=12345678909

entra_e_abre_caixa nao
espera_janela "^Vendas " 60 novo >/dev/null || falha "the sale screen did not open"
xdotool type --delay 30 7891234000071; xdotool key Return
confere_janela "^Vendas " cpf-venda

# BATATA KG waits for its weight; 13 nines are over the demo's maximum.
digita 43; tecla Return
confere_janela "^Vendas " peso-aguardado
digita 9999999999999; tecla Return
confere_janela "^Atenção" peso-acima-do-maximo novo
tecla Return
espera_sumir_id "$CONFERIDA"
# The field emptied says it waits; the code typed again as if the item had
# gone is asked about ("Não" by default).
confere_janela "^Vendas " peso-recusado
digita 43; tecla Return
confere_janela "^Conferir o peso" peso-pergunta novo
tecla Return
espera_sumir_id "$CONFERIDA"
confere_janela "^Vendas " peso-ainda-aguardado
digita 1,5; tecla Return
confere_janela "^Vendas " peso-vendido
tecla F5
confere_janela "^Fechamento de Caixa" cpf-fechamento novo
FECHAMENTO="$ULTIMA"
sleep 1
# The payments and the totals beside them (the top of the closing: the
# notice of dropped keys shows lower down).
pagamentos() {
  "$TELA_X" recorte "$FECHAMENTO" 900x300+0+0 "$1" 2>/dev/null
}
pagamentos "$TMP/fechamento-antes.ppm"

# The note about keys not used, over the closing: "x y w h" relative to it.
# Fails when there is none (one gone while it was read included).
aviso_no_fechamento() {
  local a X="" Y="" W="" H="" FX="" FY=""
  a="$(xdotool search --onlyvisible --name '^Teclas n.*o usadas$' 2>/dev/null | tail -n 1)"
  [[ -n $a ]] || return 1
  eval "$(xwininfo -id "$a" 2>/dev/null | awk '/Absolute upper-left X/{print "X="$4} /Absolute upper-left Y/{print "Y="$4} /Width:/{print "W="$2} /Height:/{print "H="$2}')"
  eval "$(xwininfo -id "$FECHAMENTO" 2>/dev/null | awk '/Absolute upper-left X/{print "FX="$4} /Absolute upper-left Y/{print "FY="$4}')"
  [[ -n $X && -n $Y && -n $W && -n $H && -n $FX && -n $FY ]] || return 1
  echo "$((X - FX)) $((Y - FY)) $W $H"
}

# The closing as it was before the dialog: no key of the CPF in any field,
# the focus still on the list (its frame); the note, where it shows, is
# left out.
fechamento_intacto() {
  local ae aviso ax ay aw ah fora
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    sleep 0.3
    pagamentos "$TMP/f.ppm" || continue
    fora=()
    if aviso="$(aviso_no_fechamento)"; then
      read -r ax ay aw ah <<<"$aviso"
      fora=("${aw}x${ah}+${ax}+${ay}")
    fi
    ae="$("$TELA_X" compara "$TMP/f.ppm" "$TMP/fechamento-antes.ppm" "${fora[@]}" 2>&1)"
    [[ $ae =~ ^[0-9]+$ ]] && ((ae < 50)) && return 0
  done
  captura_tela "$1-fechamento-mudou"
  falha "the closing changed after the CPF typed $1 ($ae pixels differ)"
}

# What the X server saw, by its own clock, while the dialog closed over the
# closing: the time its first key was typed and the time the dialog went
# (the program times the keys by the same stamps).
CARIMBOS="${PDV_CARIMBOS_X:-$(dirname "$PDV")/pdv-carimbos-x}"
[[ -x $CARIMBOS ]] || falha "no $CARIMBOS (the helper that reads the X server's stamps)"
vigia_carimbos() {
  local i
  "$CARIMBOS" "$1" "$2" 60 >"$TMP/carimbos.log" 2>&1 &
  PIDS+=($!)
  for i in $(seq 600); do
    grep -qx pronto "$TMP/carimbos.log" && return 0
    sleep 0.05
  done
  falha "the X stamps could not be watched: $(cat "$TMP/carimbos.log")"
}
# The pointer over the window `$1`: when it goes, the X server stamps the
# pointer's crossing to the window beneath with the moment it went. Fails
# when the window has gone already.
ponteiro_sobre() {
  local X="" Y="" WIDTH="" HEIGHT="" WINDOW SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null)"
  [[ -n $X && -n $WIDTH ]] || return 1
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
}
# Milliseconds from the dialog gone to the first key typed, by the X
# server's clock; empty when it did not say both.
ms_das_teclas_apos_fechar() {
  local sumiu tecla
  sumiu="$(awk '$1 == "sumiu" { print $2; exit }' "$TMP/carimbos.log")"
  tecla="$(awk '$1 == "tecla" { print $2; exit }' "$TMP/carimbos.log")"
  [[ -n $sumiu && -n $tecla ]] && echo $((tecla - sumiu))
}
# The CPF typed as the cashier's once the dialog had gone (the machine was
# too slow to type it as it went): whatever it did in the closing is left
# with Esc, and the closing opened again as it was.
fechamento_de_novo() {
  local i w
  for i in 1 2 3 4 5 6; do
    w="$(xdotool search --onlyvisible --name '^Atenção' 2>/dev/null | tail -n 1)"
    if [[ -n $w ]]; then
      captura_tela "cpf-$1-mensagem-no-fechamento"
      tecla Return
    elif xdotool search --onlyvisible --name '^Fechamento de Caixa' 2>/dev/null | grep -qx "$FECHAMENTO"; then
      tecla Escape
    else
      break
    fi
    sleep 0.5
  done
  confere_janela "^Vendas " "cpf-$1-venda-de-novo"
  tecla F5
  confere_janela "^Fechamento de Caixa" "cpf-$1-fechamento-de-novo" novo
  FECHAMENTO="$ULTIMA"
  sleep 1
  pagamentos "$TMP/fechamento-antes.ppm"
}

# Offsets from the moment the dialog is seen: in its countdown (it closes
# some 6 s after it shows: five seconds counted, then the sixth), its last
# instants, and as it closes (a cashier who had not seen it go). The CPF and
# Enter: held, the Enter neither moves the focus nor concludes the sale.
# Whether a CPF came as the dialog went is the X server's account: the
# program keeps from the closing a burst begun within a second of it (less
# the moment the window takes to go, 300 ms at most here); one begun later,
# on a machine too busy to type it in time, was the cashier's.
RETIDOS=0 TARDE=()
for atraso in ${ATRASOS:-0.3 2.5 4.5 4.6 4.7 4.8 4.9 5 5.1 5.2 5.5 5.8 5.95 6.05 6.2}; do
  tecla alt+d
  espera_janela "$DADOS_CUPOM" 10 novo >/dev/null || falha "\"Dados do Cliente\" did not open ($atraso s)"
  visto=$(date +%s%N)
  DIALOGO="$ULTIMA"
  vigia_carimbos "$DIALOGO" "$FECHAMENTO"
  if ! ponteiro_sobre "$DIALOGO"; then
    # Gone by itself while a busy machine started the watch: nothing typed,
    # the closing as it was, and this moment not given to judge.
    echo "not judged: the dialog of the CPF at $atraso s went before the X server's stamps were watched (a busy machine)"
    TARDE+=("$atraso s: the dialog went before it was watched")
    espera_sumir "$DADOS_CUPOM"
    fechamento_intacto "$atraso-s-nao-visto"
    # The later moments would come later still: the machine gives none.
    break
  fi
  # The offset from when it was seen, the watch's own start included.
  resta="$(awk -v a="$atraso" -v ms=$((($(date +%s%N) - visto) / 1000000)) 'BEGIN { r = a - ms / 1000; if (r > 0) printf "%.3f", r }')"
  [[ -n $resta ]] && sleep "$resta"
  # At a person's pace (a key each 120 ms): eleven digits and Enter at a
  # scanner's are a code read, said as such wherever they land.
  xdotool type --delay 240 "$CPF"; xdotool key Return
  sleep 1.5
  if xdotool search --onlyvisible --name "$DADOS_CUPOM" 2>/dev/null | grep -qx "$DIALOGO"; then
    # Still open after the seconds it had: it waits for the cashier.
    sleep 6
    xdotool search --onlyvisible --name "$DADOS_CUPOM" 2>/dev/null | grep -qx "$DIALOGO" ||
      falha "the dialog closed by itself after the CPF typed at $atraso s"
    captura_tela "cpf-$atraso-s-no-dialogo"
    echo "ok: the CPF typed at $atraso s is in the dialog, which waits"
    tecla Escape
    espera_sumir "$DADOS_CUPOM"
  else
    # The note shows 8 s: read before the picture, which takes seconds on a
    # busy machine.
    sem_aviso=0
    aviso="$(aviso_no_fechamento)" || sem_aviso=1
    captura_tela "cpf-$atraso-s-depois"
    apos="$(ms_das_teclas_apos_fechar)"
    [[ -n $apos ]] || falha "the X server did not say when the dialog went and the CPF typed at $atraso s began: $(cat "$TMP/carimbos.log")"
    if ((sem_aviso)); then
      ((apos >= 700)) ||
        falha "no note about the CPF typed at $atraso s, dropped (its first key $apos ms after the dialog went, by the X server's clock)"
      echo "not judged: the CPF typed at $atraso s began $apos ms after the dialog went, by the X server's clock (a busy" \
        "machine): the cashier's, as the program says; the closing opened again"
      TARDE+=("$atraso s: $apos ms")
      fechamento_de_novo "$atraso-s"
      sleep 1.5
      # The later moments (the offsets grow) would begin later still after
      # the dialog went: none of them would be given to judge either.
      break
    fi
    # Beside DINHEIRO's amount (the list's first row, its right-hand
    # column), below it.
    read -r ax ay aw ah <<<"$aviso"
    ((ay >= 80 && ay <= 110 && ax + aw >= 520 && ax + aw <= 545)) ||
      falha "the note about the CPF typed at $atraso s is at $aviso in the closing, not below DINHEIRO's amount"
    RETIDOS=$((RETIDOS + 1))
    echo "ok: the CPF typed at $atraso s came as the dialog closed ($apos ms after it went, by the X server's clock):" \
      "dropped, said below DINHEIRO's amount ($aviso)"
  fi
  fechamento_intacto "$atraso-s"
  foco_em "$FECHAMENTO" "the closing after the CPF typed at $atraso s"
  echo "ok: the closing is as it was after the CPF typed at $atraso s"
  sleep 1.5
done

# The CPF typed in it, then Enter up to its Concluir: the sale holds it.
# Typed a second after it showed (its last seconds are the cases above): a
# busy machine, which sees the window late, still types into it.
tecla alt+d
espera_janela "$DADOS_CUPOM" 10 novo >/dev/null || falha "\"Dados do Cliente\" did not open"
sleep 1
xdotool type --delay 60 "$CPF"
confere_janela "$DADOS_CUPOM" cpf-digitado
for _ in 1 2 3 4 5 6 7 8; do
  xdotool search --onlyvisible --name "$DADOS_CUPOM" >/dev/null 2>&1 || break
  tecla Return
done
espera_sumir "$DADOS_CUPOM"
foco_em "$FECHAMENTO" "the closing after the dialog concluded"
fechamento_intacto concluido
tecla Next
confirma_mensagens_nfce cpf-nfce-mensagem
confere_janela "^Vendas " cpf-venda-fechada
tecla Escape
confere_janela "^$APP\$" cpf-principal
tecla alt+s
encerra_programa
r="$(consulta_dados "$DADOS" "SELECT '' || R04_CNPJ_CLIENTE FROM VENDAS WHERE COD_VEN = 1;")"
[[ $r == "$CPF" ]] || falha "the sale's CPF: \"$r\", expected $CPF"
itens="$(consulta_dados "$DADOS" "SELECT COD_PRO || '|' || QUANT FROM ITENS_VENDA WHERE COD_VEN = 1 ORDER BY ORDEM;")"
[[ $itens == "1|1.000 43|1.500" ]] || falha "the sale's items: \"$itens\", expected \"1|1.000 43|1.500\" (no 43 kg)"
total="$(consulta_dados "$DADOS" "SELECT '' || TOTAL_VEN FROM VENDAS WHERE COD_VEN = 1;")"
pagos="$(consulta_dados "$DADOS" "SELECT COD_FORMA || '=' || VALOR FROM VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = 1 ORDER BY COD_FORMA;")"
[[ $pagos == "1=$total 9=0.00" ]] || falha "the sale's payments: \"$pagos\", expected \"1=$total 9=0.00\" (cash, no change)"
echo "ok: the sale holds 1,500 kg of BATATA KG and the CPF typed in its dialog, and was paid as shown ($itens; $pagos)"
# No CPF came as the dialog went: the machine never gave the case to judge
# (the run of the late offsets, JULGA_RETIDOS=1, the default, expects one).
if [[ ${JULGA_RETIDOS:-1} == 1 ]] && ((RETIDOS == 0)); then
  echo "SKIP: máquina ocupada: nenhum CPF começou no segundo em que o diálogo fechou, pelo relógio do servidor X (${TARDE[*]})"
  exit 77
fi
