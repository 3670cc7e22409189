# Before the program starts (sourced by tela_real.sh): where the demo's
# authority addresses point, something that takes every connection and never
# answers (as a firewall that swallows them), and a send time of 8 s. With
# CALADA_TLS=1 it completes the secure connection first (a certificate of a
# chain the station trusts) and then reads the request and says nothing: the
# note may have reached the authority.
command -v python3 >/dev/null || { echo "SKIP: python3 not installed"; exit 77; }
CERTS_CALADA=()
if [[ ${CALADA_TLS:-0} == 1 ]]; then
  command -v openssl >/dev/null || { echo "SKIP: openssl not installed"; exit 77; }
  (
    cd "$TMP" &&
      openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "/CN=Autoridade calada" &&
      openssl req -newkey rsa:2048 -nodes -keyout calada.key -out calada.csr -subj "/CN=127.0.0.1" &&
      printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' >calada.ext &&
      openssl x509 -req -in calada.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out calada.pem -days 2 \
        -extfile calada.ext
  ) >"$TMP/calada-certs.log" 2>&1 || { cat "$TMP/calada-certs.log"; echo "FAIL: certificates of the silent authority"; exit 1; }
  mkdir -p "$DADOS/Certificado"
  cp "$TMP/ca.pem" "$DADOS/Certificado/cadeia-sefaz.pem"
  CERTS_CALADA=("$TMP/calada.pem" "$TMP/calada.key")
fi
python3 -c '
import socket, ssl, sys, threading
ctx = None
if len(sys.argv) > 2:
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(sys.argv[1], sys.argv[2])
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(16)
print(s.getsockname()[1], flush=True)
presas = []
def segura(c):
    presas.append(c)
    try:
        if ctx:
            c = ctx.wrap_socket(c, server_side=True)
            presas.append(c)
        while c.recv(65536):
            pass
    except Exception:
        pass
while True:
    threading.Thread(target=segura, args=(s.accept()[0],), daemon=True).start()
' "${CERTS_CALADA[@]}" >"$TMP/calada.porta" 2>"$TMP/calada.err" &
PIDS+=($!)
# A python started on a machine at load 70 took over 10 s.
espera_conteudo "$TMP/calada.porta"
PORTA_CALADA="$(head -n 1 "$TMP/calada.porta")"
[[ $PORTA_CALADA =~ ^[0-9]+$ ]] || { cat "$TMP/calada.err"; echo "FAIL: the silent authority did not start"; exit 1; }
sed -i "s#https://127.0.0.1:9/#https://127.0.0.1:$PORTA_CALADA/#g" "$DADOS/VUZoNFeServicos.ini"
printf '[Servicos]\r\nNFCeTempoEnvio=%s\r\nNFCeTempoEspera=%s\r\nTesteInternet=http://127.0.0.1:9/\r\n' \
  "${TEMPO_ENVIO_CALADA:-8}" "${TEMPO_ESPERA_CALADA:-9}" >>"$DADOS/VidOdo.ini"
echo "ok: silent authority at 127.0.0.1:$PORTA_CALADA"
