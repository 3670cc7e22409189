# Before the program starts (sourced by tela_real.sh): a sale whose NFC-e 1
# went unanswered and was replaced in contingency by its NFC-e 2, both
# authorized, and the cancellation of the 1 refused for good (501: its
# deadline past), as the settling leaves it.
command -v isql-fb >/dev/null || { echo "SKIP: isql-fb not installed"; exit 77; }
CHAVE1="52260311222333000181650010000000011000000010"
CHAVE2="52260311222333000181650010000000029000000029"
r="$(consulta_dados "$DADOS" "
INSERT INTO VENDAS (COD_VEN, COD_EMP, COD_CAI, DATA_VEN, TOTAL_VEN, NFCE_NUM, NFCE_SERIE, NFCE_CHAVE, NFCE_PROTOCOLO,
  NFCE_AMBIENTE, NFCE_EMISSAO, NFCE_ETAPA, STATUS_FISCAL)
  VALUES (900, 1, 1, CURRENT_DATE, 10, 2, 1, '$CHAVE2', '152260000000002', 'H', CURRENT_TIMESTAMP, 'F', 0);
INSERT INTO NFCE_SUBSTITUIDAS (NFCE_CHAVE, COD_VEN, COD_EMP, COD_CAI, NFCE_AMBIENTE, NFCE_SERIE, NFCE_NUM, DATA_HORA,
  SITUACAO, PROTOCOLO, CSTAT_RESOLUCAO, MOTIVO_RESOLUCAO, DATA_HORA_RESOLUCAO)
  VALUES ('$CHAVE1', 900, 1, 1, 'H', 1, 1, CURRENT_TIMESTAMP, 'R', '152260000000001', 501,
  'Rejeicao: Pedido de Cancelamento intempestivo (NF-e autorizada a mais de 7 dias)', CURRENT_TIMESTAMP);
COMMIT;
SELECT COUNT(*) FROM NFCE_SUBSTITUIDAS WHERE SITUACAO = 'R';")"
[[ $r == 1 ]] || { echo "FAIL: the refused cancellation was not written: $r"; exit 1; }
echo "ok: sale 900 with its NFC-e 1 and 2 both authorized"
