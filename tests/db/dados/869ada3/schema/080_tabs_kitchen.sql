-- Restaurant tabs (table, counter, delivery, self-service) and their lines.

-- STATUS 0 open, 2 closing (check printed), 1 closed/sold.
-- TIPO_DELIVERY: E, R, M or C. QTD_PESSOA comes from the login upgrade
-- list and is already here in a new database.
CREATE TABLE CONTA_CLIENTE (
    CODIGO                           INTEGER NOT NULL,
    CONTA                            INTEGER NOT NULL,
    DATA_ABERTURA                    DATE NOT NULL,
    HORA_ABERTURA                    TIME NOT NULL,
    DATA_FECHAMENTO                  DATE,
    HORA_FECHAMENTO                  TIME,
    STATUS                           INTEGER DEFAULT 0 NOT NULL,
    TOTAL                            NUMERIC(18,2) DEFAULT 0 NOT NULL,
    COD_CAI                          INTEGER NOT NULL,
    COD_EMP                          INTEGER NOT NULL,
    COD_CLI                          INTEGER,
    TIPO_DELIVERY                    CHAR(1),
    OBSERVACAO                       BLOB SUB_TYPE TEXT,
    QTD_PESSOA                       INTEGER DEFAULT 0,
    CONTA_ORIGEM                     INTEGER,
    COO                              INTEGER,
    CER                              INTEGER,
    COO_VENDA                        INTEGER,
    COD_VEN                          INTEGER,
    TAXA_SERVICO                     NUMERIC(18,2),
    TAXA_COVER                       NUMERIC(18,2),
    CONSTRAINT PK_CONTA_CLIENTE PRIMARY KEY (CODIGO)
);

-- IMPRESSO '0' until the kitchen order is printed; PRODUCAO_STATUS
-- null/0 waiting, 1 in production, 10 done.
CREATE TABLE ITENS_CONTA_CLIENTE (
    CODIGO                           INTEGER NOT NULL,
    ORDEM                            INTEGER NOT NULL,
    ORDEM_GERAL                      INTEGER,
    COD_PRO                          INTEGER NOT NULL,
    COD_PRO_REL                      INTEGER,
    COD_VEND                         INTEGER NOT NULL,
    QUANT                            NUMERIC(18,3) DEFAULT 0 NOT NULL,
    VALOR                            NUMERIC(18,2) DEFAULT 0 NOT NULL,
    COD_EMP                          INTEGER NOT NULL,
    CANCELADO                        INTEGER DEFAULT 0 NOT NULL,
    OBSERVACAO                       BLOB SUB_TYPE TEXT,
    IMPRESSO                         CHAR(1) DEFAULT '0',
    CONTA_ORIGEM                     INTEGER,
    STATUS                           INTEGER DEFAULT 0,
    PRODUCAO_STATUS                  INTEGER,
    PRODUCAO_COD_USU                 INTEGER,
    PRODUCAO_DATA_HORA_I             TIMESTAMP,
    PRODUCAO_DATA_HORA_F             TIMESTAMP,
    DATA_EMISSAO                     DATE DEFAULT CURRENT_DATE,
    HORA_EMISSAO                     TIME,
    CONSTRAINT PK_ITENS_CONTA_CLIENTE PRIMARY KEY (CODIGO, ORDEM)
);

-- Open tabs are found by their number.
CREATE INDEX IX_CONTA_CLIENTE_CONTA ON CONTA_CLIENTE (CONTA, STATUS);
CREATE INDEX IX_ITENS_CONTA_ORDEM_GERAL ON ITENS_CONTA_CLIENTE (ORDEM_GERAL);

CREATE SEQUENCE GNT_COD_CONTA_CLIENTE;
