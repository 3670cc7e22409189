-- PIX charges and the TEF card operators.

-- ORDEM and DATA_HORA are filled by the database. ORIGEM 'A'.
CREATE TABLE PIX (
    ORDEM                            INTEGER NOT NULL,
    COD_VEN                          INTEGER,
    COD_RECEBIMENTO                  INTEGER,
    COD_CREDITO                      INTEGER,
    COD_FORMA                        INTEGER,
    COD_USU                          INTEGER,
    COMPUTADOR                       VARCHAR(100),
    DATA_HORA                        TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    PIX_ID_TRANSACAO                 VARCHAR(255),
    PIX_QRCODE                       VARCHAR(1000),
    PIX_ID_E2E                       VARCHAR(255),
    PIX_VALOR                        NUMERIC(18,2) DEFAULT 0,
    PIX_VALOR_RECEBIDO               NUMERIC(18,2),
    CONFIRMADO                       D_FLAG DEFAULT 'N',
    ORIGEM                           CHAR(1) DEFAULT 'A',
    CONSTRAINT PK_PIX PRIMARY KEY (ORDEM)
);

-- TEF managers by file exchange: folders and file names of each one.
CREATE TABLE OPERADORAS_CARTAO (
    COD_OPERADORA                    INTEGER NOT NULL,
    NOME                             VARCHAR(100),
    REQUISICAO                       VARCHAR(100),
    RESPOSTA                         VARCHAR(100),
    STATUS                           VARCHAR(100),
    ARQ_REQUISICAO                   VARCHAR(20),
    ARQ_RESPOSTA                     VARCHAR(20),
    ARQ_STATUS                       VARCHAR(20),
    ATIVO                            D_FLAG DEFAULT 'S',
    CONSTRAINT PK_OPERADORAS_CARTAO PRIMARY KEY (COD_OPERADORA)
);

CREATE INDEX IX_PIX_VEN ON PIX (COD_VEN);

CREATE SEQUENCE GNT_COD_PIX;

-- ORDEM and DATA_HORA of a PIX charge come from the database.
SET TERM ^ ;
CREATE TRIGGER TBI_PIX FOR PIX BEFORE INSERT AS
BEGIN
    IF (NEW.ORDEM IS NULL) THEN NEW.ORDEM = NEXT VALUE FOR GNT_COD_PIX;
    IF (NEW.DATA_HORA IS NULL) THEN NEW.DATA_HORA = CURRENT_TIMESTAMP;
END^
SET TERM ; ^
