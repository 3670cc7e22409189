-- Users, groups, menu rights, authorizations and their logs.

CREATE TABLE GRUPO_USUARIO (
    COD_GRUPO                        INTEGER NOT NULL,
    NOME_GRUPO                       VARCHAR(60),
    SUPER_GRUPO                      D_FLAG DEFAULT 'N',
    CONSTRAINT PK_GRUPO_USUARIO PRIMARY KEY (COD_GRUPO)
);

-- SENHA_USU is kept as typed: the login compares it as text.
CREATE TABLE USUARIO (
    COD_USU                          INTEGER NOT NULL,
    NOME_USU                         VARCHAR(60) NOT NULL,
    SENHA_USU                        VARCHAR(30),
    SENHA_MASTER_USU                 VARCHAR(30),
    COD_GRUPO                        INTEGER,
    COD_CAIXA                        INTEGER,
    OPERADOR_CAIXA                   D_FLAG DEFAULT 'S',
    ATIVO                            D_FLAG DEFAULT 'S',
    DIGITAL                          BLOB SUB_TYPE TEXT,
    CONSTRAINT PK_USUARIO PRIMARY KEY (COD_USU)
);

CREATE TABLE EMPRESA_USUARIO (
    COD_USU                          INTEGER NOT NULL,
    COD_EMP                          INTEGER NOT NULL,
    CONSTRAINT PK_EMPRESA_USUARIO PRIMARY KEY (COD_USU, COD_EMP)
);

-- ITEM_MENU is the menu item's code text, such as 'C204'.
CREATE TABLE FUNCOES (
    COD_FUNCAO                       INTEGER NOT NULL,
    DESCRICAO                        VARCHAR(100),
    ITEM_MENU                        VARCHAR(20),
    CONSTRAINT PK_FUNCOES PRIMARY KEY (COD_FUNCAO)
);

CREATE TABLE FUNCOES_GRUPO_USUARIO (
    COD_GRUPO                        INTEGER NOT NULL,
    COD_FUNCAO                       INTEGER NOT NULL,
    INSERIR                          D_FLAG DEFAULT 'N',
    ALTERAR                          D_FLAG DEFAULT 'N',
    EXCLUIR                          D_FLAG DEFAULT 'N',
    FECHAR                           D_FLAG DEFAULT 'N',
    CONSTRAINT PK_FUNCOES_GRUPO_USUARIO PRIMARY KEY (COD_GRUPO, COD_FUNCAO)
);

CREATE TABLE REGISTRO_LOG (
    COD_LOG                          INTEGER NOT NULL,
    COD_USUARIO                      INTEGER,
    DATA_HORA                        TIMESTAMP,
    COMPUTADOR                       VARCHAR(100),
    TIPO_ACESSO                      VARCHAR(1),
    FUNCAO                           VARCHAR(20),
    SUPER_GRUPO                      VARCHAR(1),
    CODIGO                           INTEGER,
    CONSTRAINT PK_REGISTRO_LOG PRIMARY KEY (COD_LOG)
);

CREATE TABLE AUTORIZACOES (
    COD_AUTORIZACAO                  INTEGER NOT NULL,
    APELIDO_AUTORIZACAO              VARCHAR(6),
    DESCRICAO                        VARCHAR(200),
    OBRIGA_OBS                       D_FLAG DEFAULT 'N',
    AUTORIZADO                       D_FLAG DEFAULT 'N',
    EXISTIR_AUTORIZADO               D_FLAG DEFAULT 'N',
    CONSTRAINT PK_AUTORIZACOES PRIMARY KEY (COD_AUTORIZACAO)
);

CREATE TABLE USUARIO_AUTORIZACOES (
    COD_USU                          INTEGER NOT NULL,
    COD_AUTORIZACAO                  INTEGER NOT NULL,
    CONSTRAINT PK_USUARIO_AUTORIZACOES PRIMARY KEY (COD_USU, COD_AUTORIZACAO)
);

-- TIPO_OCORRENCIA 1: OCORRENCIA is a phone to notify.
CREATE TABLE AUTORIZACOES_OCORRENCIAS (
    COD_AUTORIZACAO                  INTEGER NOT NULL,
    ORDEM                            INTEGER NOT NULL,
    TIPO_OCORRENCIA                  INTEGER,
    OCORRENCIA                       VARCHAR(200),
    CONSTRAINT PK_AUTORIZACOES_OCORRENCIAS PRIMARY KEY (COD_AUTORIZACAO, ORDEM)
);

-- Written by SP_INSERT_LIBERACAO: one row per authorization granted.
CREATE TABLE LIBERACOES (
    CODIGO                           INTEGER NOT NULL,
    COD_AUTORIZACAO                  INTEGER,
    NOME_COMPUTADOR                  VARCHAR(100),
    OBSERVACAO                       BLOB SUB_TYPE TEXT,
    DATA_CAD                         DATE,
    HORA                             TIME,
    APLICATIVO                       VARCHAR(20),
    VERSAO                           VARCHAR(20),
    COD_USUARIO_LOGADO               INTEGER,
    COD_USUARIO_AUTORIZOU            INTEGER,
    COD_CLIENTE                      INTEGER,
    COD_FORNECEDOR                   INTEGER,
    COD_RECEBER                      INTEGER,
    COD_PAGAR                        INTEGER,
    COD_ORCAMENTO                    INTEGER,
    COD_VENDA                        INTEGER,
    COD_NF                           INTEGER,
    COD_PRODUTO                      INTEGER,
    COD_CREDDEB                      INTEGER,
    COD_VENDEDOR                     INTEGER,
    COD_OS                           INTEGER,
    CONSTRAINT PK_LIBERACOES PRIMARY KEY (CODIGO)
);

CREATE TABLE USUARIO_LOG (
    CODIGO                           INTEGER NOT NULL,
    COD_USU                          INTEGER,
    DATA_HORA                        TIMESTAMP,
    COMPUTADOR                       VARCHAR(100),
    APLICACAO                        VARCHAR(100),
    EVENTO                           VARCHAR(255),
    TELA                             VARCHAR(100),
    COD_CAIXA                        INTEGER,
    COD_EMP                          INTEGER,
    CONSTRAINT PK_USUARIO_LOG PRIMARY KEY (CODIGO)
);

CREATE TABLE VENDEDOR (
    COD_VEND                         INTEGER NOT NULL,
    NOME_VEND                        VARCHAR(60),
    ABREVIACAO                       VARCHAR(20),
    COMISSAO_VEND                    NUMERIC(18,2) DEFAULT 0,
    ATIVO_VEND                       D_FLAG DEFAULT 'S',
    SENHA_MOBILE                     VARCHAR(30),
    CONSTRAINT PK_VENDEDOR PRIMARY KEY (COD_VEND)
);

CREATE UNIQUE INDEX UK_USUARIO_NOME ON USUARIO (NOME_USU);
CREATE INDEX IX_AUTORIZACOES_APELIDO ON AUTORIZACOES (APELIDO_AUTORIZACAO);
CREATE INDEX IX_FUNCOES_ITEM_MENU ON FUNCOES (ITEM_MENU);

CREATE SEQUENCE GNT_COD_LIBERACOES;
CREATE SEQUENCE GNT_COD_USUARIO_LOG;

-- The operation log insert names no key.
SET TERM ^ ;
CREATE TRIGGER TBI_USUARIO_LOG FOR USUARIO_LOG BEFORE INSERT AS
BEGIN
    IF (NEW.CODIGO IS NULL) THEN NEW.CODIGO = NEXT VALUE FOR GNT_COD_USUARIO_LOG;
END^
SET TERM ; ^
