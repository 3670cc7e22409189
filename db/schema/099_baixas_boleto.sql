-- The write-off instruction a settled instalment's boleto owes the bank:
-- 'P' from the settlement (in its transaction) until a committed remittance
-- holds it ('S', that remittance's number in BOLETO_REMESSA_BAIXA) or the
-- cashier declines it ('N'). NULL: nothing owed.
ALTER TABLE CONTAS_RECEBER ADD BOLETO_BAIXA_BANCO D_FLAG;
ALTER TABLE CONTAS_RECEBER ADD BOLETO_REMESSA_BAIXA INTEGER;
CREATE INDEX IX_CONTAS_RECEBER_BAIXA_BANCO ON CONTAS_RECEBER (BOLETO_BAIXA_BANCO);
