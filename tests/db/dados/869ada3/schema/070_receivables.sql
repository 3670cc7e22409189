-- Receivables: instalments, cheques, card instalments, current accounts.

CREATE TABLE CLASSIFICACAO_CONTAS_RECEBER (
    CODIGO                           INTEGER NOT NULL,
    DESCRICAO                        VARCHAR(60),
    CONSTRAINT PK_CLASSIFICACAO_CONTAS_RECEBER PRIMARY KEY (CODIGO)
);

-- An instalment is open while DTPAGTO_CTR is NULL, DESATIVADO 'N' and
-- REFINANCIADO 'N'.
CREATE TABLE CONTAS_RECEBER (
    COD_CTR                          INTEGER NOT NULL,
    SEQUENCIA_CTR                    INTEGER NOT NULL,
    COD_EMP                          INTEGER,
    DATA_CTR                         DATE,
    COD_VENDA                        INTEGER,
    COD_CLI                          INTEGER,
    VENCTO_CTR                       DATE,
    VALOR_CTR                        NUMERIC(18,2) DEFAULT 0,
    CAIXA_EMISSAO_CTR                INTEGER,
    PARCELA_CTR                      VARCHAR(10),
    DTPAGTO_CTR                      DATE,
    VLRPAGO_CTR                      NUMERIC(18,2),
    COD_COB                          INTEGER,
    NUMDOCUMENTO_CTR                 VARCHAR(30),
    CODIGO_CLASSIFICACAO             INTEGER,
    DEVOLUCAO_CTR                    D_FLAG DEFAULT 'N',
    NOSSO_NUMERO_BOLETO_PRE          VARCHAR(30),
    CODIGO_FORMA_PAGAMENTO           INTEGER,
    CODIGO_CONTA                     INTEGER,
    JUROS_ATRASO                     NUMERIC(18,2) DEFAULT 0,
    MULTA_ATRASO                     NUMERIC(18,2) DEFAULT 0,
    DT_BAIXA                         DATE,
    HORA_BAIXA                       TIME,
    COD_USU                          INTEGER,
    COD_USU_BAIXA                    INTEGER,
    ACRESCIMO_CTR                    NUMERIC(18,2) DEFAULT 0,
    DESCONTO_CTR                     NUMERIC(18,2) DEFAULT 0,
    ACRESCIMO_RECEBIDO_CTR           NUMERIC(18,2) DEFAULT 0,
    DESCONTO_CONCEDIDO_CTR           NUMERIC(18,2) DEFAULT 0,
    TIPO_RECEBIMENTO                 VARCHAR(20),
    COD_RECEBIMENTO                  INTEGER,
    COD_CAI                          INTEGER,
    COD_CAIXA_RECEBIDO               INTEGER,
    COD_EMP_RECEBIDO                 INTEGER,
    NOME_COMPUTADOR                  VARCHAR(100),
    TELA                             VARCHAR(60),
    COD_ID_CAIXA                     INTEGER,
    PIX_ID_TRANSACAO                 VARCHAR(255),
    PIX_QRCODE                       VARCHAR(1000),
    PIX_ID_E2E                       VARCHAR(255),
    PIX_VALOR_RECEBIDO               NUMERIC(18,2),
    IMPRESSO_BOLETA                  D_FLAG DEFAULT 'N',
    BOLETO_CODIGO_BARRA              VARCHAR(60),
    BOLETO_LINHA_DIGITAVEL           VARCHAR(60),
    COD_REMESSA                      INTEGER,
    CARNE_EMITIDO                    D_FLAG DEFAULT 'N',
    BOLETO_BAIXADO                   D_FLAG DEFAULT 'N',
    VENCTO_BOLETO_CTR                DATE,
    OBS_CTR                          BLOB SUB_TYPE TEXT,
    DESATIVADO                       D_FLAG DEFAULT 'N',
    REFINANCIADO                     D_FLAG DEFAULT 'N',
    DESCONTO_VENCIMENTO              NUMERIC(18,2) DEFAULT 0,
    CODIGO_DUPLICATA                 VARCHAR(30),
    CARNEMENSAGEM                    BLOB SUB_TYPE TEXT,
    CARNEOBSERVACAO                  BLOB SUB_TYPE TEXT,
    CONSTRAINT PK_CONTAS_RECEBER PRIMARY KEY (COD_CTR, SEQUENCIA_CTR)
);

-- A cheque is open until it is deposited or, when returned, paid
-- (PRIDEP/PRIDEV/SEGDEP/SEGDEV/PAGTODEV are dates).
CREATE TABLE CHEQUE (
    COD_CHE                          INTEGER NOT NULL,
    COD_CLI                          INTEGER,
    COD_BANCO                        INTEGER,
    AGENCIA_CHE                      VARCHAR(10),
    DG_AGENCIA_CHE                   VARCHAR(2),
    CONTA_CHE                        VARCHAR(20),
    DG_CONTA_CHE                     VARCHAR(2),
    NUMERO_CHE                       VARCHAR(20),
    EMISSAO_CHE                      DATE,
    VENCTO_CHE                       DATE,
    VALOR_CHE                        NUMERIC(18,2) DEFAULT 0,
    OBS_CHE                          BLOB SUB_TYPE TEXT,
    COD_EMP                          INTEGER,
    COD_EMITENTE                     INTEGER,
    EMITENTE_CHE                     VARCHAR(100),
    COD_VENDA                        INTEGER,
    COD_CAIXA                        INTEGER,
    COD_USUARIO                      INTEGER,
    PRIDEP_CHE                       DATE,
    PRIDEV_CHE                       DATE,
    SEGDEP_CHE                       DATE,
    SEGDEV_CHE                       DATE,
    PAGTODEV_CHE                     DATE,
    COD_CREDITO                      INTEGER,
    CONSTRAINT PK_CHEQUE PRIMARY KEY (COD_CHE)
);

CREATE TABLE CONTAS_RECEBER_ADM_CARTAO (
    CODIGO                           INTEGER NOT NULL,
    CODIGO_BANDEIRA                  INTEGER,
    EMISSAO                          DATE,
    VENCIMENTO                       DATE,
    COD_CAI                          INTEGER,
    COD_EMP                          INTEGER,
    COD_VEN                          INTEGER,
    VALOR                            NUMERIC(18,2) DEFAULT 0,
    VALOR_PAGO                       NUMERIC(18,2) DEFAULT 0,
    ACRESCIMO                        NUMERIC(18,2) DEFAULT 0,
    DESCONTO                         NUMERIC(18,2) DEFAULT 0,
    TAXA                             NUMERIC(18,2) DEFAULT 0,
    COD_CLI                          INTEGER,
    DOCUMENTO                        VARCHAR(30),
    PARCELA                          INTEGER DEFAULT 1,
    CONSTRAINT PK_CONTAS_RECEBER_ADM_CARTAO PRIMARY KEY (CODIGO)
);

-- Bank and cash accounts; the VUZO* columns configure boletos.
CREATE TABLE CONTAS_CORRENTE (
    COD_CONTA                        INTEGER NOT NULL,
    NOME_CONTA                       VARCHAR(60),
    CONFERENCIA_CAIXA                D_FLAG DEFAULT 'N',
    BANCO                            VARCHAR(10),
    VUZOCODIGODETRANSMISSAO          VARCHAR(30),
    AGENCIACEDENTE                   VARCHAR(10),
    AGENCIADIGITOCEDENTE             VARCHAR(2),
    CONTACORRENTECEDENTE             VARCHAR(20),
    CONTACORRENTEDIGITOCEDENTE       VARCHAR(2),
    VUZOCNPJ                         VARCHAR(18),
    VUZOCPF                          VARCHAR(14),
    VUZOCODIGOCEDENTE                VARCHAR(30),
    VUZOCODIGOCONVENIO               VARCHAR(30),
    VUZOESPECIEMOD                   VARCHAR(10),
    VUZOEMITENTE                     VARCHAR(100),
    VUZOCAMINHOARQUIVOREMESSA        VARCHAR(255),
    VUZOCAMINHOARQUIVORETORNO        VARCHAR(255),
    VUZOCAMINHOLOGOS                 VARCHAR(255),
    VUZOLAYOUTREMESSA                VARCHAR(10),
    VUZOLAYOUTIMPRESSAO              VARCHAR(10),
    VUZOCARTEIRA                     VARCHAR(10),
    VUZOESPECIEDOC                   VARCHAR(10),
    VUZOACEITE                       VARCHAR(1),
    VUZOLOCALPAG                     VARCHAR(200),
    VUZONOSSONUMEROPROXIMO           INTEGER DEFAULT 1,
    VUZONUMEROARQUIVOREMESSA         INTEGER DEFAULT 1,
    CONSTRAINT PK_CONTAS_CORRENTE PRIMARY KEY (COD_CONTA)
);

CREATE TABLE TIPO_DOCUMENTO (
    COD_DOC                          INTEGER NOT NULL,
    NOME_DOC                         VARCHAR(60),
    CONSTRAINT PK_TIPO_DOCUMENTO PRIMARY KEY (COD_DOC)
);

-- DC_LAN 1 credit, 0 debit; CONCILIADO_LAN 1 reconciled, 0 not.
CREATE TABLE LANCAMENTOS_CONTAS_CORRENTE (
    COD_LAN                          INTEGER NOT NULL,
    COD_CONTA                        INTEGER NOT NULL,
    DATAEMI_LAN                      DATE,
    DATAVENC_LAN                     DATE,
    DC_LAN                           INTEGER DEFAULT 1,
    DOCUMENTO_LAN                    VARCHAR(30),
    HISTORICO_LAN                    VARCHAR(255),
    NUM_CHEQUE_LAN                   VARCHAR(20),
    COD_DOC                          INTEGER,
    VALOR_LAN                        NUMERIC(18,2) DEFAULT 0,
    CONCILIADO_LAN                   INTEGER DEFAULT 0,
    COD_CLI                          INTEGER,
    COD_FOR                          INTEGER,
    COD_EMP                          INTEGER,
    CONSTRAINT PK_LANCAMENTOS_CONTAS_CORRENTE PRIMARY KEY (COD_LAN)
);

CREATE TABLE CONTAS_PAGAR (
    COD_CPT                          INTEGER NOT NULL,
    COD_ENTRADA                      INTEGER,
    COD_FOR                          INTEGER,
    VALOR_CTP                        NUMERIC(18,2) DEFAULT 0,
    VALOR_PAGO_CTP                   NUMERIC(18,2),
    DTPAGTO_CTP                      DATE,
    DT_BAIXA                         DATE,
    COD_EMP                          INTEGER,
    COD_CAI                          INTEGER,
    COD_CONTA                        INTEGER,
    COD_USU_BAIXA                    INTEGER,
    COD_ID_CAIXA                     INTEGER,
    CODIGO_FORMA_PAGAMENTO           INTEGER,
    OBS_CTP                          BLOB SUB_TYPE TEXT,
    CONSTRAINT PK_CONTAS_PAGAR PRIMARY KEY (COD_CPT)
);

CREATE INDEX IX_CONTAS_RECEBER_CLI ON CONTAS_RECEBER (COD_CLI, DTPAGTO_CTR);
CREATE INDEX IX_CONTAS_RECEBER_VENDA ON CONTAS_RECEBER (COD_VENDA);
CREATE INDEX IX_CHEQUE_CLI ON CHEQUE (COD_CLI);
CREATE INDEX IX_CHEQUE_VENDA ON CHEQUE (COD_VENDA);
CREATE INDEX IX_LANC_CC_CONTA ON LANCAMENTOS_CONTAS_CORRENTE (COD_CONTA, DATAEMI_LAN);

CREATE SEQUENCE GNT_COD_CONTAS_RECEBER;
CREATE SEQUENCE GNT_COD_CONTAS_RECEBER_ADM;
CREATE SEQUENCE GNT_COD_CHEQUE;
CREATE SEQUENCE GNT_COD_LANCAMENTOS_CC;
