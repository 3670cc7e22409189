-- Card receivables written by the TEF file exchange: the transaction the
-- manager approved (network, NSU, authorization), so a receivable is
-- written once per card of a sale, completed after an interrupted closing,
-- and found again for a card whose brand was not registered.
ALTER TABLE CONTAS_RECEBER_ADM_CARTAO ADD REDE VARCHAR(30);
ALTER TABLE CONTAS_RECEBER_ADM_CARTAO ADD NSU VARCHAR(20);
ALTER TABLE CONTAS_RECEBER_ADM_CARTAO ADD AUTORIZACAO VARCHAR(20);
ALTER TABLE CONTAS_RECEBER_ADM_CARTAO ADD TIPO_TRANSACAO VARCHAR(20);

CREATE INDEX IX_CONTAS_RECEBER_ADM_VEN_NSU ON CONTAS_RECEBER_ADM_CARTAO (COD_VEN, NSU);
