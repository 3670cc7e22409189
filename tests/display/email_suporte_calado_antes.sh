# Before the program starts (sourced by tela_real.sh): the support mailbox
# of VidOdo.ini points at a mail server that takes the message, reads it to
# its end and never confirms it (nor answers anything after). What it does
# goes to $TMP/smtp.log, one line each: "lida" (a whole message read),
# "fechada" (the client closed the connection).
command -v python3 >/dev/null || { echo "SKIP: python3 not installed"; exit 77; }
python3 -c '
import socket, sys, threading
registro = open(sys.argv[1], "a", buffering=1)
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(16)
print(s.getsockname()[1], flush=True)
def atende(c):
    f = c.makefile("rb")
    try:
        c.sendall(b"220 localhost ESMTP\r\n")
        while True:
            linha = f.readline()
            if not linha:
                return
            verbo = linha.strip().upper()[:4]
            if verbo == b"EHLO":
                c.sendall(b"250-localhost\r\n250 8BITMIME\r\n")
            elif verbo == b"DATA":
                c.sendall(b"354 envie\r\n")
                while f.readline().rstrip(b"\r\n") != b".":
                    pass
                registro.write("lida\n")
                # Never confirmed: read on, answer nothing.
                while f.readline():
                    pass
                return
            else:
                c.sendall(b"250 ok\r\n")
    except Exception:
        pass
    finally:
        registro.write("fechada\n")
        c.close()
while True:
    threading.Thread(target=atende, args=(s.accept()[0],), daemon=True).start()
' "$TMP/smtp.log" >"$TMP/smtp.porta" 2>"$TMP/smtp.err" &
PIDS+=($!)
# A python started on a machine at load 70 took over 10 s.
espera_conteudo "$TMP/smtp.porta"
PORTA_SMTP="$(head -n 1 "$TMP/smtp.porta")"
[[ $PORTA_SMTP =~ ^[0-9]+$ ]] || { cat "$TMP/smtp.err"; echo "FAIL: the silent mail server did not start"; exit 1; }
printf '[EmailSuporte]\r\nServidor=127.0.0.1\r\nPorta=%s\r\nSeguranca=NENHUMA\r\nRemetente=caixa@loja.test\r\nDestinatario=suporte@loja.test\r\n' \
  "$PORTA_SMTP" >>"$DADOS/VidOdo.ini"
echo "ok: silent mail server at 127.0.0.1:$PORTA_SMTP"
