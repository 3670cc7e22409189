-- Boletos of the bank accounts. The bank's name ("Banco do Brasil",
-- "Caixa Economica") and the print layout ("PadraoEntrega") need more room,
-- and the next "nosso número" is kept as zero-padded text: its width is the
-- width of every number the account prints ("00123" is followed by "00124").
ALTER TABLE CONTAS_CORRENTE ALTER COLUMN BANCO TYPE VARCHAR(30);
ALTER TABLE CONTAS_CORRENTE ALTER COLUMN VUZOLAYOUTIMPRESSAO TYPE VARCHAR(20);
ALTER TABLE CONTAS_CORRENTE ALTER COLUMN VUZONOSSONUMEROPROXIMO TYPE VARCHAR(20);
ALTER TABLE CONTAS_CORRENTE ALTER COLUMN VUZONOSSONUMEROPROXIMO SET DEFAULT '1';

-- The numbers of an account are looked up before a new one is stored.
CREATE INDEX IX_CONTAS_RECEBER_NOSSO_NUMERO ON CONTAS_RECEBER (CODIGO_CONTA, NOSSO_NUMERO_BOLETO_PRE);
