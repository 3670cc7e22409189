-- The bank's outbox. A remittance exists once the transaction that takes
-- its number commits: this row, its whole file (ARQUIVOS, COD_ARQUIVO),
-- its boletos (CONTAS_RECEBER.COD_REMESSA) and its write-offs
-- (BOLETO_REMESSA_BAIXA). Writing it into a folder is its delivery, made
-- once, in number order per account, by whichever station runs next:
-- which station, into which folder and when are kept here.
CREATE TABLE REMESSAS_BANCO (
    COD_CONTA                        INTEGER NOT NULL,
    NUMERO                           INTEGER NOT NULL,
    NOME                             VARCHAR(150) NOT NULL,
    COD_ARQUIVO                      INTEGER NOT NULL,
    ESTACAO                          VARCHAR(100) CHARACTER SET WIN1252,
    GERADA_EM                        TIMESTAMP,
    ENTREGUE_ESTACAO                 VARCHAR(100) CHARACTER SET WIN1252,
    ENTREGUE_PASTA                   VARCHAR(1000) CHARACTER SET UTF8,
    ENTREGUE_EM                      TIMESTAMP,
    CONSTRAINT PK_REMESSAS_BANCO PRIMARY KEY (COD_CONTA, NUMERO)
);

-- The stations that run, as the engine knows them: each station's
-- connection, written at its start and again when a lost connection is
-- back. A station runs while the engine lists that connection among its
-- attachments (MON$ATTACHMENTS); no clock decides it.
CREATE TABLE ESTACOES_EM_EXECUCAO (
    ESTACAO                          VARCHAR(100) CHARACTER SET WIN1252 NOT NULL,
    CONEXAO                          BIGINT NOT NULL,
    USUARIO                          VARCHAR(63) CHARACTER SET UTF8,
    INICIO                           TIMESTAMP,
    CONSTRAINT PK_ESTACOES_EM_EXECUCAO PRIMARY KEY (ESTACAO)
);

-- Who answers for an owed write-off ('P'): the station and the connection
-- that asks its cashier about it. Only that station asks while that
-- connection lives; another takes it (saying whose it was) only once it is
-- gone. Once written or declined, BOLETO_BAIXA_DECISAO says when, and the
-- station is the one that decided.
ALTER TABLE CONTAS_RECEBER ADD BOLETO_BAIXA_ESTACAO VARCHAR(100) CHARACTER SET WIN1252;
ALTER TABLE CONTAS_RECEBER ADD BOLETO_BAIXA_CONEXAO BIGINT;
ALTER TABLE CONTAS_RECEBER ADD BOLETO_BAIXA_DECISAO TIMESTAMP;
