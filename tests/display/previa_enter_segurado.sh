# The register's opening voucher in its preview, by keyboard (sourced by
# tela_real.sh): Enter held for a second prints it once, and the question
# whether it came out waits for the cashier (the key's repeats answer
# nothing). Her "Não" (Enter, once she has seen it) shows the preview again,
# where Enter and an Esc 0.3 s after it print once more and bring nothing
# back; her "Sim" ends it and the sale screen opens.
APP="PDV-NFCE ZelkorSoft"
SIM="shift+Tab Return" # questions open on "Não"

# The PDFs the demo's PDF printer wrote, one a line; the previews on screen.
impressos() { ls "$DADOS/Impressos" 2>/dev/null | grep -c '\.pdf$'; }
previas() { xdotool search --onlyvisible --name "^Visualização" 2>/dev/null | wc -l; }

entra_e_abre_caixa sim
confere_janela "^Visualização" segurado-previa novo
antes="$(impressos)"
xdotool keydown Return
# The screen while the key is down: the question, and the note beside it
# that the keys were not used (looked at, not compared: it is a moment).
sleep 0.8
captura_tela segurado-durante
sleep 0.2
xdotool keyup Return
# What a held key would have printed more has had its time.
sleep 3
n=$(($(impressos) - antes))
((n == 1)) || falha "Enter held 1 s on the preview left $n file(s) in Impressos/, not 1: $(ls "$DADOS/Impressos")"
(($(previas) == 0)) || falha "a preview is open again after Enter was held on the first"
# The note about the dropped keys stays 8 s over the question's foot; the
# question is compared once it has gone.
espera_sumir '^Teclas n.*o usadas$' 15
confere_janela "^$APP\$" segurado-pergunta novo
echo "ok: Enter held 1 s on the opening voucher's preview: 1 file, the question left on screen"

# Her "Não": printed again, in the preview.
tecla Return
confere_janela "^Visualização" segunda-previa novo
antes="$(impressos)"
xdotool key Return sleep 0.3 key Escape
sleep 0.5
captura_tela enter-esc-logo-depois
sleep 2.5
n=$(($(impressos) - antes))
((n == 1)) || falha "Enter and Esc 0.3 s later on the preview left $n file(s) in Impressos/, not 1"
(($(previas) == 0)) || falha "Enter and Esc 0.3 s later on the preview brought a preview back"
espera_sumir '^Teclas n.*o usadas$' 15
confere_janela "^$APP\$" enter-esc-pergunta novo
echo "ok: Enter and Esc 0.3 s later on the preview: 1 file, the question left on screen"

# Her "Sim": the sale screen, then out.
tecla $SIM
espera_janela "^Vendas " 60 novo >/dev/null || falha "the sale screen did not open after the voucher"
confere_janela "^Vendas " previa-vendas
tecla Escape
confere_janela "^$APP\$" previa-principal
tecla alt+s
encerra_programa

# What was printed: the first try and the second, and no third.
command -v pdftotext >/dev/null || { echo "pdftotext missing: the vouchers are not read back"; exit 0; }
tentativas=""
for pdf in "$DADOS"/Impressos/*.pdf; do
  t="$(pdftotext "$pdf" - 2>/dev/null | tr -s ' \n' ' ')"
  [[ $t == *"ABERTURA DE CAIXA"* ]] || continue
  tentativas+="$(grep -o 'Tentativas \[[0-9]*\]' <<<"$t") "
  cp "$pdf" "$SAIDA/$MODO-abertura-$(grep -o '[0-9]*\]' <<<"$t" | tr -d ']').pdf"
done
[[ $tentativas == "Tentativas [1] Tentativas [2] " ]] ||
  falha "the opening vouchers printed are \"$tentativas\", not the first try and the second"
echo "ok: the vouchers printed: $tentativas"
