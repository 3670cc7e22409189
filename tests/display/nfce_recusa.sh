# A sale left with two authorized NFC-e, the cancellation of the first
# refused for good (sourced by tela_real.sh after nfce_recusa_antes.sh):
# the NFC-e management screen (Ctrl+G) says so above its list in plain
# words, in a red frame, and keeps it until the manager acknowledges it (F4
# and the special password); then the notice leaves the screen, and who
# acknowledged it is kept.
APP="PDV-NFCE ZelkorSoft"

# Pixels of the notice's red frame in the last picture taken.
vermelho() {
  convert "$TMP/tela.png" -fuzz 8% -fill black +opaque "#c00000" -fill white -opaque "#c00000" \
    -format "%[fx:int(mean*w*h)]" info:
}
# The main window looked at (named `$1`) until the notice's frame has more
# than `$2` pixels ("mais") or fewer ("menos"), for up to a minute: the
# screen's own time to open or clear, which a busy machine stretches.
VERMELHO=0
olha_o_aviso() {
  local nome="$1" sentido="$2" limite="$3" inicio=$SECONDS
  while :; do
    confere_janela "^$APP\$" "$nome"
    VERMELHO="$(vermelho)"
    [[ $sentido == mais ]] && ((VERMELHO > limite)) && return 0
    [[ $sentido == menos ]] && ((VERMELHO < limite)) && return 0
    ((SECONDS - inicio < 60)) || return 0
    sleep 1
  done
}

confere_janela "^Login" login
digita CAIXA; tecla Return; digita 1234; tecla Return
confere_janela "^$APP\$" principal
tecla ctrl+g
olha_o_aviso recusa-aviso mais 500
antes="$VERMELHO"
((antes > 500)) || falha "no red frame of the notice on the management screen ($antes pixels)"
echo "ok: the notice shows ($antes pixels of its frame)"

# Esc on the password window: the notice stays.
tecla F4
confere_janela "^Senha Especial" recusa-senha novo
tecla Escape
espera_sumir "^Senha Especial" 10
confere_janela "^$APP\$" recusa-sem-ciente
(($(vermelho) > 500)) || falha "the notice left without the manager's password"

# The manager's password: the notice leaves.
tecla F4
confere_janela "^Senha Especial" recusa-senha-gerente novo
digita 1234; tecla Return
espera_sumir "^Senha Especial" 10
olha_o_aviso recusa-ciente menos 50
depois="$VERMELHO"
((depois < 50)) || falha "the notice is still there after the manager's acknowledgement ($depois pixels)"
echo "ok: the notice left after the acknowledgement"

tecla Escape
confere_janela "^$APP\$" recusa-principal
tecla alt+s
encerra_programa
# By the administrator (user 1), who gave the password.
r="$(consulta_dados "$DADOS" "SELECT COUNT(*) FROM NFCE_SUBSTITUIDAS WHERE SITUACAO = 'R' AND CIENTE_USU = 1 AND
  CIENTE_DATA_HORA IS NOT NULL;")"
[[ $r == 1 ]] || falha "the acknowledgement was not recorded: \"$r\""
echo "ok: the acknowledgement recorded, by the administrator"
