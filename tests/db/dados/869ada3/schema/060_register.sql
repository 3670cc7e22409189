-- Register periods (opening to closing), withdrawals and deposits.

-- One period per opening; DATA_FECHA NULL while it is open.
CREATE TABLE ABRE_FECHA_CAIXA (
    CODIGO                           INTEGER NOT NULL,
    COD_EMP                          INTEGER NOT NULL,
    COD_CAI                          INTEGER NOT NULL,
    COD_USU                          INTEGER,
    DATA_ABRE                        DATE,
    HORA_ABRE                        TIME,
    VR_SUPRIMENTO                    NUMERIC(18,2) DEFAULT 0,
    DATA_FECHA                       DATE,
    HORA_FECHA                       TIME,
    VR_DINHEIRO                      NUMERIC(18,2) DEFAULT 0,
    VR_CHEQUE                        NUMERIC(18,2) DEFAULT 0,
    VR_CARTAO_DEBITO                 NUMERIC(18,2) DEFAULT 0,
    VR_CARTAO_CREDITO                NUMERIC(18,2) DEFAULT 0,
    VR_CARTAO_VALE                   NUMERIC(18,2) DEFAULT 0,
    VR_TICKET                        NUMERIC(18,2) DEFAULT 0,
    VR_PROMISSORIA                   NUMERIC(18,2) DEFAULT 0,
    VR_BOLETA                        NUMERIC(18,2) DEFAULT 0,
    VR_CREDITO_INTERNO               NUMERIC(18,2) DEFAULT 0,
    DATA_HORA_FECHAMENTO             TIMESTAMP,
    VR_FUNDO_CAIXA                   NUMERIC(18,2) DEFAULT 0,
    SISTEMA                          VARCHAR(20),
    CONSTRAINT PK_ABRE_FECHA_CAIXA PRIMARY KEY (CODIGO)
);

-- Counted value per payment form at the closing of period CODIGO.
CREATE TABLE ABRE_FECHA_CAIXA_FECHA_FORMAS (
    CODIGO                           INTEGER NOT NULL,
    COD_FORMA                        INTEGER NOT NULL,
    VALOR                            NUMERIC(18,2) DEFAULT 0,
    CONSTRAINT PK_ABRE_FECHA_CAIXA_FECHA_FORMA PRIMARY KEY (CODIGO, COD_FORMA)
);

CREATE TABLE SANGRIAS_ECF (
    CODIGO                           INTEGER NOT NULL,
    DATA_HORA                        TIMESTAMP,
    COO                              INTEGER DEFAULT 0,
    COD_CAI                          INTEGER,
    COD_EMP                          INTEGER,
    VALOR                            NUMERIC(18,2) DEFAULT 0,
    COD_USU                          INTEGER,
    MOTIVO                           VARCHAR(60),
    COD_ID_CAIXA                     INTEGER,
    COMPUTADOR                       VARCHAR(100),
    COD_CONTA                        INTEGER,
    CONSTRAINT PK_SANGRIAS_ECF PRIMARY KEY (CODIGO)
);

CREATE TABLE SUPRIMENTOS_ECF (
    CODIGO                           INTEGER NOT NULL,
    DATA_HORA                        TIMESTAMP,
    COO                              INTEGER DEFAULT 0,
    COD_CAI                          INTEGER,
    COD_EMP                          INTEGER,
    VALOR                            NUMERIC(18,2) DEFAULT 0,
    COD_USU                          INTEGER,
    MOTIVO                           VARCHAR(60),
    COD_ID_CAIXA                     INTEGER,
    COMPUTADOR                       VARCHAR(100),
    FORMA_PAGAMENTO                  VARCHAR(30),
    TIPO_LANC                        VARCHAR(20),
    CONSTRAINT PK_SUPRIMENTOS_ECF PRIMARY KEY (CODIGO)
);

-- The open period of a register is looked up at every start and sale.
CREATE INDEX IX_ABRE_FECHA_CAIXA_CAI ON ABRE_FECHA_CAIXA (COD_CAI, COD_EMP, DATA_FECHA);
CREATE INDEX IX_SANGRIAS_ID_CAIXA ON SANGRIAS_ECF (COD_ID_CAIXA);
CREATE INDEX IX_SUPRIMENTOS_ID_CAIXA ON SUPRIMENTOS_ECF (COD_ID_CAIXA);

CREATE SEQUENCE GNT_COD_ABRE_FECHA_CAIXA;
CREATE SEQUENCE GNT_COD_SANGRIAS_ECF;
CREATE SEQUENCE GNT_COD_SUPRIMENTOS_ECF;
