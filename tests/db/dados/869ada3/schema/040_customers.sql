-- Customers, their phones, classes, agreements, credit and loyalty.

CREATE TABLE CONVENIO (
    COD_CON                          INTEGER NOT NULL,
    NOME_CON                         VARCHAR(60),
    DESCONTO_CON                     NUMERIC(18,2) DEFAULT 0,
    CONSTRAINT PK_CONVENIO PRIMARY KEY (COD_CON)
);

-- Cheque limits of the class: how many open cheques and how much.
CREATE TABLE CLASSIF_CLIENTE (
    COD_CLA                          INTEGER NOT NULL,
    NOME_CLA                         VARCHAR(60),
    CHEQUELIMITEQUANTIDADE           INTEGER DEFAULT 0,
    CHEQUELIMITEVALOR                NUMERIC(18,2) DEFAULT 0,
    CONSTRAINT PK_CLASSIF_CLIENTE PRIMARY KEY (COD_CLA)
);

-- FJ_CLI 'F' person (CPF_CLI) or 'J' company (CNPJ_CLI); documents kept
-- as typed, with their punctuation.
CREATE TABLE CLIENTE (
    COD_CLI                          INTEGER NOT NULL,
    NOME_CLI                         VARCHAR(100) NOT NULL,
    NOME_FANTASIA                    VARCHAR(100),
    CONTATO_CLI                      VARCHAR(60),
    FJ_CLI                           D_FLAG DEFAULT 'F',
    CPF_CLI                          VARCHAR(14),
    CNPJ_CLI                         VARCHAR(18),
    DOC_CLI                          VARCHAR(20),
    INSC_ESTADUAL                    VARCHAR(20),
    NAO_CONTRIBUINTE                 D_FLAG DEFAULT 'S',
    COD_CLA                          INTEGER,
    COD_CON                          INTEGER,
    COD_VEND                         INTEGER,
    -- Authorized sale types, codes joined by "," (CLIENTE_TIPO_VENDA rows).
    COD_TPV                          VARCHAR(100),
    MATRICULA                        VARCHAR(30),
    SENHA_CLI                        VARCHAR(30),
    ENDRES_CLI                       VARCHAR(100),
    NUMRES_CLI                       VARCHAR(10),
    COMPRES_CLI                      VARCHAR(60),
    BAIRES_CLI                       VARCHAR(60),
    CIDRES_CLI                       VARCHAR(60),
    ESTRES_CLI                       CHAR(2),
    CEPRES_CLI                       VARCHAR(10),
    PAISRES_CLI                      VARCHAR(60),
    CODIGO_IBGE                      INTEGER,
    TELRES_CLI                       VARCHAR(20),
    CELULAR_CLI                      VARCHAR(20),
    CELULAR2_CLI                     VARCHAR(20),
    NEXTEL_CLI                       VARCHAR(20),
    CELULAR_CLI_TIPO                 VARCHAR(10),
    CELULAR2_CLI_TIPO                VARCHAR(10),
    EMAIL_CLI                        VARCHAR(100),
    EMAIL_NFE                        VARCHAR(100),
    EMAIL_CONTADOR_CLI               VARCHAR(100),
    ENDCOM_CLI                       VARCHAR(100),
    NUMCOM_CLI                       VARCHAR(10),
    BAICOM_CLI                       VARCHAR(60),
    CIDCOM_CLI                       VARCHAR(60),
    ESTCOM_CLI                       CHAR(2),
    CEPCOM_CLI                       VARCHAR(10),
    TELCOM_CLI                       VARCHAR(20),
    ENDCOB_CLI                       VARCHAR(100),
    NUMCOB_CLI                       VARCHAR(10),
    BAICOB_CLI                       VARCHAR(60),
    CIDCOB_CLI                       VARCHAR(60),
    ESTCOB_CLI                       CHAR(2),
    CEPCOB_CLI                       VARCHAR(10),
    TELCOB_CLI                       VARCHAR(20),
    PAI_CLI                          VARCHAR(100),
    MAE_CLI                          VARCHAR(100),
    CONJUGE_CLI                      VARCHAR(100),
    ESTCIVIL_CLI                     VARCHAR(20),
    PROFISSAO_CLI                    VARCHAR(60),
    EMPRESA_TRAB_CLI                 VARCHAR(100),
    TRABALHO_CONJUGE                 VARCHAR(100),
    PROF_CONJUGE                     VARCHAR(60),
    PONTO_REFERENCIA                 VARCHAR(200),
    DATAADMISSAO                     DATE,
    DATA_CONSULTA_SPC                DATE,
    DATA_REGISTRO_SPC                DATE,
    DATA_REABILITACAO_SPC            DATE,
    COD_ASS                          INTEGER,
    CODIGO_CLASS_RECEBER             INTEGER,
    RENDA_CLI                        NUMERIC(18,2) DEFAULT 0,
    RENDA_CONJUGE                    NUMERIC(18,2) DEFAULT 0,
    LIMITE_CLI                       NUMERIC(18,2) DEFAULT 0,
    LIMITE_CHEQUE                    NUMERIC(18,2) DEFAULT 0,
    MENSALIDADE_VALOR                NUMERIC(18,2) DEFAULT 0,
    MENSALIDADE_DIA_VENCIMENTO       INTEGER DEFAULT 0,
    MESESSERVICO                     VARCHAR(60),
    ATIVO_CLI                        D_FLAG DEFAULT 'S',
    BLOQUEADO_CLI                    D_FLAG DEFAULT 'N',
    MOTIVO_BLOQUEIO_CLI              VARCHAR(200),
    TIPO_CREDITO_CLI                 VARCHAR(2),
    CONTROLAR_LIMITE                 D_FLAG DEFAULT 'N',
    IMP_SALDO_PENDENTE_CLI           D_FLAG DEFAULT 'N',
    ATRAZO_MAXIMO_CLI                INTEGER,
    PERMITE_ATACADO_CLI              D_FLAG DEFAULT 'N',
    PERMITE_NFE                      D_FLAG DEFAULT 'S',
    OBS_VENDA                        BLOB SUB_TYPE TEXT,
    OBS_CLI                          BLOB SUB_TYPE TEXT,
    DIASPROTESTOBOLETO_CLI           INTEGER,
    DIASCARENCIABOLETO_CLI           INTEGER,
    WHATSAPP_MENSAGENS               D_FLAG DEFAULT 'S',
    NASCIMENTO_CLI                   DATE,
    DATACADASTRO_CLI                 DATE,
    TELA                             VARCHAR(60),
    NOME_COMPUTADOR                  VARCHAR(100),
    COD_EMP_CLI                      INTEGER,
    COD_USU_CLI                      INTEGER,
    COD_USU_ALT                      INTEGER,
    DATA_HORA_ALT                    TIMESTAMP,
    CONSTRAINT PK_CLIENTE PRIMARY KEY (COD_CLI)
);

-- CODIGO counts per customer (1, 2, ...); FONE digits only.
CREATE TABLE CLIENTE_TELEFONES (
    COD_CLI                          INTEGER NOT NULL,
    CODIGO                           INTEGER NOT NULL,
    DATA_CAD                         DATE,
    FONE                             VARCHAR(20),
    TIPO_FONE                        VARCHAR(20),
    OPERADORA                        VARCHAR(60),
    DESATIVADO                       D_FLAG DEFAULT 'N',
    COD_USU_EXC                      INTEGER,
    CONSTRAINT PK_CLIENTE_TELEFONES PRIMARY KEY (COD_CLI, CODIGO)
);

CREATE TABLE CLIENTE_TIPO_VENDA (
    COD_CLI                          INTEGER NOT NULL,
    COD_TPV                          INTEGER NOT NULL,
    CONSTRAINT PK_CLIENTE_TIPO_VENDA PRIMARY KEY (COD_CLI, COD_TPV)
);

-- Credit balance per customer (and company unless CONFIGGERAL unifies
-- them); rebuilt from CLIENTE_CRED_LOG.
CREATE TABLE CLIENTE_CRED (
    COD_CLI                          INTEGER NOT NULL,
    COD_EMP                          INTEGER DEFAULT 0 NOT NULL,
    VR_CREDITO                       NUMERIC(18,2) DEFAULT 0,
    CONSTRAINT PK_CLIENTE_CRED PRIMARY KEY (COD_CLI, COD_EMP)
);

-- Credit movements: TIPO 'C' adds, 'D' takes away.
CREATE TABLE CLIENTE_CRED_LOG (
    CODIGO                           INTEGER NOT NULL,
    COD_CLI                          INTEGER NOT NULL,
    COD_EMP                          INTEGER,
    COD_CAIXA                        INTEGER,
    COD_USU                          INTEGER,
    TIPO                             D_FLAG NOT NULL,
    VALOR                            NUMERIC(18,2) DEFAULT 0,
    COD_FORMA                        INTEGER,
    DATA_HORA                        TIMESTAMP,
    DATA                             DATE,
    JUSTIFICATIVA                    VARCHAR(255),
    COMPUTADOR                       VARCHAR(100),
    COD_TROCA                        INTEGER,
    CHEQUE                           INTEGER,
    TIPO_CREDITO                     VARCHAR(1),
    CONSTRAINT PK_CLIENTE_CRED_LOG PRIMARY KEY (CODIGO)
);

CREATE TABLE PROGRAMA_FIDELIDADE (
    COD_FID                          INTEGER NOT NULL,
    NOME_FID                         VARCHAR(60),
    INFORMACAO_FID                   BLOB SUB_TYPE TEXT,
    VALOR_RESGATE_FID                NUMERIC(18,2) DEFAULT 0,
    LIMITE_POR_VENDA_FID             NUMERIC(18,2) DEFAULT 0,
    ENVIA_MENS_COMPRA_FID            D_FLAG DEFAULT 'N',
    ENVIA_MENS_RESTATE_FID           D_FLAG DEFAULT 'N',
    MENS_COMPRA_FID                  BLOB SUB_TYPE TEXT,
    MENS_RESTATE_FID                 BLOB SUB_TYPE TEXT,
    VALOR_BONUS_CREDITO              NUMERIC(18,2) DEFAULT 0,
    TIPO_BONUS_CREDITO               VARCHAR(1),
    CONSTRAINT PK_PROGRAMA_FIDELIDADE PRIMARY KEY (COD_FID)
);

CREATE TABLE CLIENTE_FIDELIDADE (
    CODIGO                           INTEGER NOT NULL,
    COD_USU                          INTEGER,
    COD_CLI                          INTEGER,
    COD_FID                          INTEGER,
    COD_VENDA                        INTEGER,
    COD_CREDITO                      INTEGER,
    VALOR                            NUMERIC(18,2) DEFAULT 0,
    ATIVO_LANC                       D_FLAG DEFAULT 'S',
    DATA_HORA                        TIMESTAMP,
    CONSTRAINT PK_CLIENTE_FIDELIDADE PRIMARY KEY (CODIGO)
);

CREATE TABLE BANCO (
    COD_BAN                          INTEGER NOT NULL,
    NOME_BAN                         VARCHAR(60),
    CONSTRAINT PK_BANCO PRIMARY KEY (COD_BAN)
);

-- Name then code: the look-ups page through customers in this order.
CREATE INDEX IX_CLIENTE_NOME ON CLIENTE (NOME_CLI, COD_CLI);
CREATE INDEX IX_CLIENTE_CPF ON CLIENTE (CPF_CLI);
CREATE INDEX IX_CLIENTE_CNPJ ON CLIENTE (CNPJ_CLI);
CREATE INDEX IX_CLIENTE_TELEFONES_FONE ON CLIENTE_TELEFONES (FONE);
CREATE INDEX IX_CLIENTE_CRED_LOG_CLI ON CLIENTE_CRED_LOG (COD_CLI, COD_EMP);

CREATE SEQUENCE GNT_COD_CLIENTE_CRED_LOG;
CREATE SEQUENCE GNT_COD_CLIENTE_FIDELIDADE;

-- The loyalty insert names no key.
SET TERM ^ ;
CREATE TRIGGER TBI_CLIENTE_FIDELIDADE FOR CLIENTE_FIDELIDADE BEFORE INSERT AS
BEGIN
    IF (NEW.CODIGO IS NULL) THEN NEW.CODIGO = NEXT VALUE FOR GNT_COD_CLIENTE_FIDELIDADE;
END^
SET TERM ; ^

-- Every tail of at least three characters of every word of a customer's
-- name, case and accents ignored: a text found anywhere inside a name is the
-- start of one of them, so the keyword look-up reads the index instead of
-- every customer. Kept by the triggers below; rebuilt with
-- SP_CLIENTE_PALAVRAS.
CREATE TABLE CLIENTE_PALAVRAS (
    COD_CLI                          INTEGER NOT NULL,
    PALAVRA                          VARCHAR(30) CHARACTER SET WIN1252 NOT NULL COLLATE WIN_PTBR
);
CREATE INDEX IX_CLIENTE_PALAVRAS ON CLIENTE_PALAVRAS (PALAVRA);
CREATE INDEX IX_CLIENTE_PALAVRAS_CLI ON CLIENTE_PALAVRAS (COD_CLI);

SET TERM ^ ;
CREATE PROCEDURE SP_CLIENTE_PALAVRAS (CODCLI INTEGER, NOME VARCHAR(100))
AS
DECLARE I INTEGER;
DECLARE J INTEGER;
DECLARE N INTEGER;
DECLARE P VARCHAR(100);
BEGIN
    DELETE FROM CLIENTE_PALAVRAS WHERE COD_CLI = :CODCLI;
    NOME = TRIM(COALESCE(NOME, '')) || ' ';
    N = CHAR_LENGTH(NOME);
    I = 1;
    WHILE (I <= N) DO
    BEGIN
        J = POSITION(' ', NOME, I);
        P = SUBSTRING(NOME FROM I FOR J - I);
        WHILE (CHAR_LENGTH(P) >= 3) DO
        BEGIN
            INSERT INTO CLIENTE_PALAVRAS (COD_CLI, PALAVRA) VALUES (:CODCLI, LEFT(:P, 30));
            P = SUBSTRING(P FROM 2);
        END
        I = J + 1;
    END
END^

CREATE TRIGGER TA_CLIENTE_PALAVRAS FOR CLIENTE AFTER INSERT OR UPDATE OR DELETE AS
BEGIN
    IF (DELETING OR (UPDATING AND NEW.COD_CLI <> OLD.COD_CLI)) THEN
        DELETE FROM CLIENTE_PALAVRAS WHERE COD_CLI = OLD.COD_CLI;
    IF (INSERTING OR (UPDATING AND (NEW.NOME_CLI IS DISTINCT FROM OLD.NOME_CLI OR NEW.COD_CLI <> OLD.COD_CLI))) THEN
        EXECUTE PROCEDURE SP_CLIENTE_PALAVRAS(NEW.COD_CLI, NEW.NOME_CLI);
END^
SET TERM ; ^
