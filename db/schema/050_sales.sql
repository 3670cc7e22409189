-- Sales: the sale with its NFC-e columns, items, payment forms, card brands,
-- sale types and the fiscal logs.

-- TABELA_PRECO_TPV is "P" for the credit (term) price table, "N" for the
-- cash price; FP_PERMITIDAS lists the allowed payment forms.
CREATE TABLE TIPO_VENDA (
    COD_TPV                          INTEGER NOT NULL,
    NOME_TPV                         VARCHAR(60),
    TABELA_PRECO_TPV                 VARCHAR(2) DEFAULT 'N',
    QTDPARCELAS_TPV                  INTEGER DEFAULT 1,
    DIASPRIPARC_TPV                  INTEGER DEFAULT 30,
    DIASENTREPARC_TPV                INTEGER DEFAULT 30,
    POSSUI_ENTRADA                   D_FLAG DEFAULT 'N',
    PERC_ENTRADA                     NUMERIC(18,2) DEFAULT 0,
    ACRESCIMO_TPV                    NUMERIC(18,2) DEFAULT 0,
    DESCONTO_TPV                     NUMERIC(18,2) DEFAULT 0,
    FP_PERMITIDAS                    VARCHAR(100),
    CODIGO_CLASSIFICACAO             INTEGER,
    CONSTRAINT PK_TIPO_VENDA PRIMARY KEY (COD_TPV)
);

-- TIPO, two letters: DN cash, CA card, CV PIX, TI customer credit, PR promissory note, CH cheque, BO boleto, PC any credit instrument, TR change.
CREATE TABLE FORMAS_PAGAMENTO (
    CODIGO                           INTEGER NOT NULL,
    DESCRICAO                        VARCHAR(60),
    TIPO                             CHAR(2),
    USA_TEF                          D_FLAG DEFAULT 'N',
    ABRE_GAVETA                      D_FLAG DEFAULT 'N',
    CONCEDER_DESCONTO                D_FLAG DEFAULT 'S',
    IMPRIMIRPROMISSORIA              D_FLAG DEFAULT 'N',
    IMPRIMIRCARNE                    D_FLAG DEFAULT 'N',
    IMPRIMIRBOLETA                   D_FLAG DEFAULT 'N',
    IMPRIMIRPENDURA                  D_FLAG DEFAULT 'N',
    PENDURA_MODELO                   INTEGER,
    PENDURA_IMPRESSORA               VARCHAR(255),
    LANCA_CARTAO_MANUAL              D_FLAG DEFAULT 'N',
    TABELA_PRECO                     INTEGER,
    USAR_CONTAS_RECEBER              D_FLAG DEFAULT 'N',
    USAR_PAF_ECF                     D_FLAG DEFAULT 'S',
    CODIGO_CONTA_BOLETO              INTEGER,
    CARNEMENSAGEM                    BLOB SUB_TYPE TEXT,
    CARNEOBSERVACAO                  BLOB SUB_TYPE TEXT,
    ATIVO                            D_FLAG DEFAULT 'S',
    PIX                              D_FLAG DEFAULT 'N',
    PIX_AMBIENTE                     CHAR(1),
    PIX_PSP                          VARCHAR(255),
    PIX_TIPO                         VARCHAR(60),
    PIX_CHAVE                        VARCHAR(200),
    PIX_CLIENT_ID                    VARCHAR(255),
    PIX_CLIENT_SECRET                VARCHAR(255),
    PIX_ARQUIVO_PFX                  BLOB SUB_TYPE BINARY,
    PIX_NOME_ARQUIVO_PFX             VARCHAR(255),
    PIX_SENHA_PFX                    BLOB SUB_TYPE BINARY,
    PIX_NOME_SENHA_PFX               VARCHAR(255),
    PIX_SENHA_ARQUIVO_PFX            VARCHAR(255),
    PIX_EXPIRACAO                    INTEGER,
    PIX_AUTENTICACAO                 CHAR(1),
    SMARTTEF_TOKEN_INTEGRADOR        VARCHAR(1000),
    SMARTTEF_TOKEN_JWT               VARCHAR(4000),
    SMARTTEF_TOKEN_LOJA              VARCHAR(1000),
    SMARTTEF_CNPJ_INTEGRADOR         VARCHAR(18),
    SMARTTEF_CNPJ_LOJA               VARCHAR(18),
    SMARTTEF_SERIAL_POS              VARCHAR(60),
    SMARTTEF_TIPO_RECEBIMENTO        INTEGER DEFAULT 0,
    CONSTRAINT PK_FORMAS_PAGAMENTO PRIMARY KEY (CODIGO)
);

CREATE TABLE INDICE_FORMA_PAGAMENTO (
    COD_CAIXA                        INTEGER NOT NULL,
    COD_EMP                          INTEGER NOT NULL,
    COD_FORMA                        INTEGER NOT NULL,
    INDICE                           VARCHAR(2),
    DESCRICAO_ECF                    VARCHAR(15),
    CONSTRAINT PK_INDICE_FORMA_PAGAMENTO PRIMARY KEY (COD_CAIXA, COD_EMP, COD_FORMA)
);

CREATE TABLE ADMINISTRADORA_CARTAO (
    CODIGO                           INTEGER NOT NULL,
    DESCRICAO                        VARCHAR(60),
    CODIGO_TEF                       VARCHAR(20),
    CONSTRAINT PK_ADMINISTRADORA_CARTAO PRIMARY KEY (CODIGO)
);

-- TIPO_CARTAO 'C' credit, 'D' debit, 'A' both.
CREATE TABLE BANDEIRAS_CARTAO (
    CODIGO                           INTEGER NOT NULL,
    DESCRICAO                        VARCHAR(60),
    CODIGO_ADMINISTRADORA            INTEGER,
    CODIGO_TEF                       VARCHAR(20),
    TIPO_CARTAO                      D_FLAG DEFAULT 'A',
    TAXA_CREDITO                     NUMERIC(18,2) DEFAULT 0,
    TAXA_DEBITO                      NUMERIC(18,2) DEFAULT 0,
    DIAS_CREDITO                     INTEGER DEFAULT 30,
    DIAS_DEBITO                      INTEGER DEFAULT 1,
    ATIVO                            D_FLAG DEFAULT 'S',
    CONSTRAINT PK_BANDEIRAS_CARTAO PRIMARY KEY (CODIGO)
);

CREATE TABLE INDICE_ECF (
    COD_CAI                          INTEGER NOT NULL,
    COD_EMP                          INTEGER NOT NULL,
    COD_GRP                          INTEGER NOT NULL,
    INDICE_ECF                       VARCHAR(4),
    INDICE_VUZO                      VARCHAR(4),
    INDICE_R03                       VARCHAR(7),
    CONSTRAINT PK_INDICE_ECF PRIMARY KEY (COD_CAI, COD_EMP, COD_GRP)
);

-- NFCE_AMBIENTE 'P' production, 'H' homologation. The XML columns hold the
-- documents as exchanged with the tax authority: UTF-8 text, kept in a
-- UTF8 text blob so they are never re-encoded through WIN1252 (which
-- cannot carry every character a customer name may have).
CREATE TABLE VENDAS (
    COD_VEN                          INTEGER NOT NULL,
    DATA_VEN                         DATE,
    DATA_HORA_VEN                    TIMESTAMP,
    HORA                             TIME,
    COD_EMP                          INTEGER,
    COD_CAI                          INTEGER,
    COD_USU                          INTEGER,
    COD_CLI                          INTEGER,
    COD_VEND                         INTEGER,
    COD_TPV                          INTEGER,
    COD_ES                           INTEGER,
    COD_ID_CAIXA                     INTEGER,
    TOTAL_VEN                        NUMERIC(18,2) DEFAULT 0,
    DESCONTO_VEN                     NUMERIC(18,2) DEFAULT 0,
    TOTAL_CUSTO_VEN                  NUMERIC(18,2) DEFAULT 0,
    CUPOM_FISCAL_VEN                 VARCHAR(10),
    CODFISCAL                        VARCHAR(2),
    SERIE                            VARCHAR(3),
    R04_CCF                          INTEGER,
    CER                              INTEGER,
    CANCELADA_VEN                    INTEGER DEFAULT 0,
    MOTIVO_CANC_VENDA                VARCHAR(255),
    COD_DAV                          INTEGER,
    COD_OS                           INTEGER,
    COD_CREDITO                      INTEGER,
    DESC_PESSOA_AUTORIZADA           VARCHAR(100),
    R04_NOME_CLIENTE                 VARCHAR(40),
    R04_CNPJ_CLIENTE                 VARCHAR(18),
    R04_EMAIL_CLIENTE                VARCHAR(100),
    R04_CELULAR_CLIENTE              VARCHAR(20),
    INF_COMPL_ORC                    BLOB SUB_TYPE TEXT,
    VALOR_FRETE_ORC                  NUMERIC(18,2) DEFAULT 0,
    VALOR_SEGURO_ORC                 NUMERIC(18,2) DEFAULT 0,
    OUTRAS_DESPESAS_ORC              NUMERIC(18,2) DEFAULT 0,
    TAXA_GORJETA                     NUMERIC(18,2) DEFAULT 0,
    TAXA_COVER                       NUMERIC(18,2) DEFAULT 0,
    CAMPANHA_SORTEIO                 D_FLAG,
    NFCE_NUM                         INTEGER,
    NFCE_SERIE                       INTEGER,
    NFCE_CHAVE                       VARCHAR(44),
    NFCE_PROTOCOLO                   VARCHAR(20),
    NFCE_EMISSAO                     TIMESTAMP,
    NFCE_XML                         BLOB SUB_TYPE TEXT CHARACTER SET UTF8,
    NFCE_QRCODE                      VARCHAR(1000),
    NFCE_INF_CPL                     BLOB SUB_TYPE TEXT,
    NFCE_DH_CONTINGENCIA             TIMESTAMP,
    NFCE_AMBIENTE                    CHAR(1),
    STATUS_FISCAL                    INTEGER,
    NFCE_PROT_CANCELAMENTO           VARCHAR(20),
    NFCE_COD_EVENTO                  VARCHAR(10),
    NFCE_MOTIVO_CANCELAMENTO         VARCHAR(200),
    NFCE_ID_CANCELAMENTO             VARCHAR(255),
    NFCE_XML_CANCELAMENTO            BLOB SUB_TYPE TEXT CHARACTER SET UTF8,
    NFCE_DATA_HORA_CANC              TIMESTAMP,
    INUTILIZADA                      D_FLAG DEFAULT 'N',
    NUMERO_NOTA_FISCAL               INTEGER,
    -- Where the sale's NFC-e stands until it is settled, so a start after a
    -- crash completes it: 'P' due, 'C' its send started and nothing of it
    -- left yet (it cannot be at the authority), 'E' sent and not answered
    -- yet (the authority is asked before anything is issued again), 'I' settled and
    -- not printed yet, 'R' settled and its print failed (waits for a
    -- reprint from the NFC-e management screen), 'F' finished (authorized,
    -- in contingency, or left for a resend). NULL: no NFC-e was asked for.
    NFCE_ETAPA                       CHAR(1),
    -- The signed document compressed (gzip of its UTF-8 text): a 50-item
    -- NFC-e fits one page beside the sale instead of many blob pages. Sales
    -- stored before it keep the plain XML in NFCE_XML (then this is NULL).
    NFCE_XML_GZ                      BLOB SUB_TYPE BINARY,
    CONSTRAINT PK_VENDAS PRIMARY KEY (COD_VEN)
);

-- QUANT and VALOR (unit price) with 3 decimals; DESCONTO is money.
CREATE TABLE ITENS_VENDA (
    COD_VEN                          INTEGER NOT NULL,
    ORDEM                            INTEGER NOT NULL,
    COD_PRO                          INTEGER NOT NULL,
    COD_EMP                          INTEGER,
    QUANT                            NUMERIC(18,3) DEFAULT 0,
    VALOR                            NUMERIC(18,3) DEFAULT 0,
    DESCONTO                         NUMERIC(18,2) DEFAULT 0,
    VALOR_CUSTO                      NUMERIC(18,3) DEFAULT 0,
    PRODUTO_PROMOCAO                 D_FLAG DEFAULT 'N',
    CANCELADO                        INTEGER DEFAULT 0,
    VENDA_CANCELADA                  INTEGER DEFAULT 0,
    COD_VEND                         INTEGER,
    PERC_TRIBUTOS                    NUMERIC(18,2),
    COD_GRADE                        INTEGER,
    COD_COR                          INTEGER,
    COD_TAMANHO                      INTEGER,
    COD_GRP_ICMS                     INTEGER,
    INFORMACOES_PRODUTO              BLOB SUB_TYPE TEXT,
    TIPO_PRODUCAO                    VARCHAR(1),
    CONSTRAINT PK_ITENS_VENDA PRIMARY KEY (COD_VEN, ORDEM)
);

CREATE TABLE VENDAS_FORMAS_PAGAMENTO (
    COD_VENDA                        INTEGER NOT NULL,
    COD_FORMA                        INTEGER NOT NULL,
    VALOR                            NUMERIC(18,2) DEFAULT 0,
    PIX_ID_TRANSACAO                 VARCHAR(255),
    PIX_QRCODE                       VARCHAR(1000),
    PIX_ID_E2E                       VARCHAR(255),
    PIX_VALOR_RECEBIDO               NUMERIC(18,2),
    CONSTRAINT PK_VENDAS_FORMAS_PAGAMENTO PRIMARY KEY (COD_VENDA, COD_FORMA)
);

CREATE TABLE MEIOS_PAGAMENTOS_ECF (
    CODIGO                           INTEGER NOT NULL,
    COD_CAI                          INTEGER,
    COD_EMP                          INTEGER,
    COO                              INTEGER DEFAULT 0,
    CCF                              INTEGER DEFAULT 0,
    GNF                              INTEGER DEFAULT 0,
    MEIO_PAGAMENTO                   VARCHAR(15),
    VALOR_PAGO                       NUMERIC(18,2) DEFAULT 0,
    DATA                             DATE,
    TIPO_DOCUMENTO                   VARCHAR(2),
    COD_VEN                          INTEGER,
    CONSTRAINT PK_MEIOS_PAGAMENTOS_ECF PRIMARY KEY (CODIGO)
);

CREATE TABLE VENDAS_NFCE_LOG (
    CODIGO                           INTEGER NOT NULL,
    COD_VEN                          INTEGER,
    DATA_HORA                        TIMESTAMP,
    COD_USU                          INTEGER,
    MENSAGEM                         BLOB SUB_TYPE TEXT,
    CONSTRAINT PK_VENDAS_NFCE_LOG PRIMARY KEY (CODIGO)
);

CREATE TABLE INUTILIZACOES (
    COD_INU                          INTEGER NOT NULL,
    COD_USU                          INTEGER,
    COD_EMP                          INTEGER,
    DATA_HORA                        TIMESTAMP,
    ANO                              VARCHAR(4),
    SERIE                            VARCHAR(3),
    NUMERO_INICIAL                   INTEGER,
    NUMERO_FINAL                     INTEGER,
    MODELO                           VARCHAR(2),
    JUSTIFICATIVA                    VARCHAR(255),
    MOTIVO                           VARCHAR(255),
    PROTOCOLO                        VARCHAR(20),
    RESPOSTA                         BLOB SUB_TYPE TEXT CHARACTER SET UTF8,
    CONSTRAINT PK_INUTILIZACOES PRIMARY KEY (COD_INU)
);

CREATE TABLE OUTRAS_SAIDAS (
    COD_OUTRA                        INTEGER NOT NULL,
    DATA_OUTRA                       DATE,
    COD_ES                           INTEGER,
    COD_CLI                          INTEGER,
    COD_EMP                          INTEGER,
    CANCELADA                        INTEGER DEFAULT 0,
    COD_VENDA                        INTEGER,
    COD_ORC                          INTEGER,
    CONSTRAINT PK_OUTRAS_SAIDAS PRIMARY KEY (COD_OUTRA)
);

CREATE TABLE ITENS_OUTRAS_SAIDAS (
    COD_OUTRA                        INTEGER NOT NULL,
    ORDEM                            INTEGER NOT NULL,
    COD_PRO                          INTEGER,
    VALOR_ITEM                       NUMERIC(18,3),
    QUANT_ITEM                       NUMERIC(18,3),
    COD_EMP                          INTEGER,
    VALOR_CUSTO                      NUMERIC(18,3),
    CFOP                             INTEGER,
    CANCELADO                        INTEGER DEFAULT 0,
    COD_GRP                          INTEGER,
    CST                              VARCHAR(3),
    ALIQ_ICMS                        NUMERIC(18,2),
    REDUCAO_ICMS                     NUMERIC(18,2),
    IPI                              NUMERIC(18,2),
    CODIGO_LOCAL_ESTOQUE             INTEGER,
    CONSTRAINT PK_ITENS_OUTRAS_SAIDAS PRIMARY KEY (COD_OUTRA, ORDEM)
);

CREATE TABLE OUTRAS_ENTRADAS (
    COD_OUTRA                        INTEGER NOT NULL,
    DEV_COD_VENDA                    INTEGER,
    COD_FOR                          INTEGER,
    COD_CLI                          INTEGER,
    COD_USU                          INTEGER,
    COD_ES                           INTEGER,
    DATA_OUTRA                       DATE,
    HORA_EMISSAO                     TIME,
    TOTAL_OUTRA                      NUMERIC(18,2),
    CANCELADA                        INTEGER DEFAULT 0,
    TIPO_DEV_MOV                     VARCHAR(1),
    CONSTRAINT PK_OUTRAS_ENTRADAS PRIMARY KEY (COD_OUTRA)
);

-- STATUS_PRE 0 open, 1 sold, 2 cancelled.
CREATE TABLE PRE_VENDA (
    COD_PRE                          INTEGER NOT NULL,
    SEQUENCIA_PAF                    INTEGER,
    COD_CLI                          INTEGER,
    COD_TPV                          INTEGER,
    COD_VEND                         INTEGER,
    DESCONTO_PRE                     NUMERIC(18,2) DEFAULT 0,
    SENHA_FECHAR_VENDA               VARCHAR(30),
    STATUS_PRE                       INTEGER DEFAULT 0,
    COD_VENDA                        INTEGER,
    DATA_PRE                         DATE,
    CONSTRAINT PK_PRE_VENDA PRIMARY KEY (COD_PRE)
);

CREATE TABLE ITENS_PRE_VENDA (
    COD_PRE                          INTEGER NOT NULL,
    ORDEM                            INTEGER NOT NULL,
    COD_PRO                          INTEGER,
    QUANT                            NUMERIC(18,3),
    VALOR                            NUMERIC(18,3),
    DESCONTO                         NUMERIC(18,2) DEFAULT 0,
    PRODUTO_PROMOCAO                 D_FLAG DEFAULT 'N',
    CANCELADO                        INTEGER DEFAULT 0,
    CONSTRAINT PK_ITENS_PRE_VENDA PRIMARY KEY (COD_PRE, ORDEM)
);

-- Quotes (DAV). STATUS 0 to 4.
CREATE TABLE ORCAMENTO (
    CODIGO                           INTEGER NOT NULL,
    SEQUENCIA_DAV                    INTEGER,
    COO                              INTEGER,
    DATA                             DATE,
    DATA_ENVIA_CAIXA                 DATE,
    COD_CLI                          INTEGER,
    COD_TPV                          INTEGER,
    COD_VEND                         INTEGER,
    COD_EMP                          INTEGER,
    TOTAL                            NUMERIC(18,2) DEFAULT 0,
    STATUS                           INTEGER DEFAULT 0,
    NOME_VEND_DAV                    VARCHAR(60),
    STATUS_ENTREGA                   INTEGER,
    CANC_ST                          D_FLAG DEFAULT 'N',
    QTD_IMPRESSAO                    INTEGER DEFAULT 0,
    NOME_CLI_DAV                     VARCHAR(100),
    ENDERECO_CLI_DAV                 VARCHAR(200),
    INF_COMPL_ORC                    BLOB SUB_TYPE TEXT,
    VALOR_FRETE_ORC                  NUMERIC(18,2) DEFAULT 0,
    VALOR_SEGURO_ORC                 NUMERIC(18,2) DEFAULT 0,
    OUTRAS_DESPESAS_ORC              NUMERIC(18,2) DEFAULT 0,
    COO_VENDA                        INTEGER,
    CCF_VENDA                        INTEGER,
    COD_VEN                          INTEGER,
    COMPUTADOR                       VARCHAR(100),
    CONSTRAINT PK_ORCAMENTO PRIMARY KEY (CODIGO)
);

CREATE TABLE ITENS_ORCAMENTO (
    CODIGO                           INTEGER NOT NULL,
    ORDEM                            INTEGER NOT NULL,
    COD_PRO                          INTEGER,
    QUANT                            NUMERIC(18,3),
    VALOR                            NUMERIC(18,3),
    DESCONTO                         NUMERIC(18,2) DEFAULT 0,
    CANCELADO                        INTEGER DEFAULT 0,
    PRODUTO_PROMOCAO                 D_FLAG DEFAULT 'N',
    COD_GRADE                        INTEGER,
    COD_TAMANHO                      INTEGER,
    COD_COR                          INTEGER,
    INFORMACOES_PRODUTO              BLOB SUB_TYPE TEXT,
    CONSTRAINT PK_ITENS_ORCAMENTO PRIMARY KEY (CODIGO, ORDEM)
);

CREATE TABLE ITENS_ORCAMENTO_ENTREGA (
    CODIGO                           INTEGER NOT NULL,
    COD_PRO                          INTEGER NOT NULL,
    QUANT_UNT                        NUMERIC(18,3),
    CONSTRAINT PK_ITENS_ORCAMENTO_ENTREGA PRIMARY KEY (CODIGO, COD_PRO)
);

CREATE TABLE ORCAMENTO_REG_ENTREGA (
    CODIGO                           INTEGER NOT NULL,
    ORDEM                            INTEGER NOT NULL,
    COD_IMPRESSAO                    INTEGER,
    DATA_HORA                        TIMESTAMP,
    COD_USU                          INTEGER,
    COD_USU_AUTORIZOU                INTEGER,
    NOME_COMPUTADOR                  VARCHAR(100),
    ACAO                             INTEGER,
    MOTIVO                           VARCHAR(255),
    CONSTRAINT PK_ORCAMENTO_REG_ENTREGA PRIMARY KEY (CODIGO, ORDEM)
);

CREATE TABLE ORDEM_SERVICO (
    CODIGO                           INTEGER NOT NULL,
    SEQUENCIA_DAV                    INTEGER,
    COO                              INTEGER,
    COD_CLI                          INTEGER,
    COD_TPV                          INTEGER,
    DATA_FECHAMENTO                  DATE,
    FLAG_TRANSFERIDA                 INTEGER DEFAULT 0,
    COO_VENDA                        INTEGER,
    CCF_VENDA                        INTEGER,
    CONSTRAINT PK_ORDEM_SERVICO PRIMARY KEY (CODIGO)
);

CREATE TABLE ITENS_ORDEM_SERVICO (
    CODIGO                           INTEGER NOT NULL,
    ORDEM                            INTEGER NOT NULL,
    COD_PRO                          INTEGER,
    QUANT                            NUMERIC(18,3),
    VALOR                            NUMERIC(18,3),
    DESCONTO                         NUMERIC(18,2) DEFAULT 0,
    CANCELADO                        INTEGER DEFAULT 0,
    COD_VEND                         INTEGER,
    CONSTRAINT PK_ITENS_ORDEM_SERVICO PRIMARY KEY (CODIGO, ORDEM)
);

CREATE TABLE MAPA_RESUMO (
    CODIGO                           INTEGER NOT NULL,
    DATA                             DATE,
    CHECKOUT                         INTEGER,
    COD_EMP                          INTEGER,
    CONT_REDUCAO                     INTEGER,
    COO_FINAL                        INTEGER,
    CONTADOR_REINICIO_OPERACAO       INTEGER,
    DATA_EMISSAO                     DATE,
    HORA_EMISSAO                     TIME,
    GT_INICIAL                       NUMERIC(18,2),
    GT_FINAL                         NUMERIC(18,2),
    CONSTRAINT PK_MAPA_RESUMO PRIMARY KEY (CODIGO)
);

CREATE TABLE ITENS_MAPA_RESUMO (
    CODIGO                           INTEGER NOT NULL,
    INDICE_R03                       VARCHAR(7) NOT NULL,
    VALOR                            NUMERIC(18,2),
    COD_GRP                          INTEGER,
    COD_EMP                          INTEGER,
    CONSTRAINT PK_ITENS_MAPA_RESUMO PRIMARY KEY (CODIGO, INDICE_R03)
);

CREATE TABLE OUTROS_DOCUMENTOS_ECF (
    CODIGO                           INTEGER NOT NULL,
    COO                              INTEGER,
    GNF                              INTEGER,
    GRG                              INTEGER,
    CDC                              INTEGER,
    DESCRICAO                        VARCHAR(2),
    DATA_FINAL                       DATE,
    HORA_FINAL                       TIME,
    COD_CAI                          INTEGER,
    COD_EMP                          INTEGER,
    CONSTRAINT PK_OUTROS_DOCUMENTOS_ECF PRIMARY KEY (CODIGO)
);

-- Sales of a register by date (register closing, reports), pending NFC-e.
CREATE INDEX IX_VENDAS_DATA_CAIXA ON VENDAS (DATA_VEN, COD_CAI, COD_EMP);
CREATE INDEX IX_VENDAS_ID_CAIXA ON VENDAS (COD_ID_CAIXA);
CREATE INDEX IX_VENDAS_CLIENTE ON VENDAS (COD_CLI);
-- One NFC-e number per company, environment and series; sales without a
-- number give NULL, which the unique index lets repeat.
CREATE UNIQUE INDEX UK_VENDAS_NFCE ON VENDAS COMPUTED BY (
    IIF(NFCE_NUM IS NULL, NULL, COD_EMP || '-' || NFCE_AMBIENTE || '-' || NFCE_SERIE || '-' || NFCE_NUM));
CREATE INDEX IX_VENDAS_NFCE_LOG_VEN ON VENDAS_NFCE_LOG (COD_VEN);
CREATE INDEX IX_VENDAS_NFCE_ETAPA ON VENDAS (NFCE_ETAPA);

-- Sale codes (SP_INICIA_VENDA), payment means, number voidings, NFC-e log.
CREATE SEQUENCE GNT_COD_VENDAS;
CREATE SEQUENCE GNT_COD_MEIOS_PAGAMENTO;
CREATE SEQUENCE GEN_INUTILIZACOES;
CREATE SEQUENCE GNT_COD_VENDAS_NFCE_LOG;

-- NFC-e numbers per company and environment ('P'/'H'); SP_NFCE_VENDA keeps
-- the last number given here.
CREATE TABLE NFCE_NUMERACAO (
    COD_EMP                          INTEGER NOT NULL,
    NFCE_AMBIENTE                    CHAR(1) NOT NULL,
    NFCE_SERIE                       INTEGER DEFAULT 1 NOT NULL,
    NFCE_NUMERO                      INTEGER DEFAULT 0 NOT NULL,
    CONSTRAINT PK_NFCE_NUMERACAO PRIMARY KEY (COD_EMP, NFCE_AMBIENTE)
);

-- The log insert names no key.
SET TERM ^ ;
CREATE TRIGGER TBI_VENDAS_NFCE_LOG FOR VENDAS_NFCE_LOG BEFORE INSERT AS
BEGIN
    IF (NEW.CODIGO IS NULL) THEN NEW.CODIGO = NEXT VALUE FOR GNT_COD_VENDAS_NFCE_LOG;
    IF (NEW.DATA_HORA IS NULL) THEN NEW.DATA_HORA = CURRENT_TIMESTAMP;
END^
CREATE TRIGGER TBI_MEIOS_PAGAMENTOS_ECF FOR MEIOS_PAGAMENTOS_ECF BEFORE INSERT AS
BEGIN
    IF (NEW.CODIGO IS NULL) THEN NEW.CODIGO = NEXT VALUE FOR GNT_COD_MEIOS_PAGAMENTO;
END^
SET TERM ; ^
