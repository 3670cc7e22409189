-- Products, their look-up tables, tax groups, stock, packages, promotions.

CREATE TABLE UNIDADE_MEDIDA (
    CODIGO                           INTEGER NOT NULL,
    DESCRICAO                        VARCHAR(60),
    APELIDO                          VARCHAR(6),
    CONSTRAINT PK_UNIDADE_MEDIDA PRIMARY KEY (CODIGO)
);

-- PEDIDO_MESA_TIPO: how kitchen orders of the section print (W, D, C, 1, 2).
CREATE TABLE SECAO (
    COD_SEC                          INTEGER NOT NULL,
    NOME_SEC                         VARCHAR(60),
    IMPRESSORA_PEDIDO                VARCHAR(255),
    PEDIDO_MESA_TIPO                 VARCHAR(1),
    CONTROLE_DE_COZINHA              D_FLAG DEFAULT 'N',
    CONSTRAINT PK_SECAO PRIMARY KEY (COD_SEC)
);

CREATE TABLE LABORATORIO (
    COD_LAB                          INTEGER NOT NULL,
    NOME_LAB                         VARCHAR(60),
    CONSTRAINT PK_LABORATORIO PRIMARY KEY (COD_LAB)
);

CREATE TABLE SETOR_BALANCA (
    COD_SET                          INTEGER NOT NULL,
    NOME_SET                         VARCHAR(60),
    CONSTRAINT PK_SETOR_BALANCA PRIMARY KEY (COD_SET)
);

CREATE TABLE TIPO_PRODUTO (
    CODIGO                           INTEGER NOT NULL,
    DESCRICAO                        VARCHAR(60),
    CONSTRAINT PK_TIPO_PRODUTO PRIMARY KEY (CODIGO)
);

-- ALIQUOTA_GRP in percent; CST of the group.
CREATE TABLE GRUPO_ICMS (
    COD_GRP                          INTEGER NOT NULL,
    DESCRICAO_GRP                    VARCHAR(60),
    ALIQUOTA_GRP                     NUMERIC(18,2) DEFAULT 0,
    CST                              VARCHAR(3),
    CONSTRAINT PK_GRUPO_ICMS PRIMARY KEY (COD_GRP)
);

CREATE TABLE NCM (
    COD_NCM                          VARCHAR(10) NOT NULL,
    DESCRICAO_NCM                    VARCHAR(255),
    CCLASSTRIB_NCM                   VARCHAR(10),
    CONSTRAINT PK_NCM PRIMARY KEY (COD_NCM)
);

CREATE TABLE CLASSIFICACAO_TRIB_IBS_CBS (
    CCLASSTRIB                       VARCHAR(10) NOT NULL,
    DESCRICAO                        VARCHAR(255),
    PREDIBS                          NUMERIC(18,4) DEFAULT 0,
    PREDCBS                          NUMERIC(18,4) DEFAULT 0,
    CONSTRAINT PK_CLASSIFICACAO_TRIB_IBS_CBS PRIMARY KEY (CCLASSTRIB)
);

-- NCM holds NCM prefixes, one per line; a product whose NCM starts with
-- one of them takes this row's tax columns.
CREATE TABLE TRIBUTACOES (
    CODIGO                           INTEGER NOT NULL,
    DESCRICAO                        VARCHAR(100),
    NCM                              BLOB SUB_TYPE TEXT,
    ICMS_CONT_EST                    INTEGER,
    CFOP_VENDAS_CONT_EST             INTEGER,
    CST_CONT_EST                     VARCHAR(3),
    IPI_CONT_EST                     NUMERIC(18,2),
    RED_CONT_EST                     NUMERIC(18,2),
    ST_CONT_EST                      D_FLAG,
    VR_AGREG_CONT_EST                NUMERIC(18,2),
    ICMS_CONT_FORA                   INTEGER,
    CFOP_VENDAS_CONT_FORA            INTEGER,
    CST_CONT_FORA                    VARCHAR(3),
    IPI_CONT_FORA                    NUMERIC(18,2),
    RED_CONT_FORA                    NUMERIC(18,2),
    ICMS_CF_EST                      INTEGER,
    CFOP_VENDAS_CF_EST               INTEGER,
    CST_CF_EST                       VARCHAR(3),
    IPI_CF_EST                       NUMERIC(18,2),
    RED_CF_EST                       NUMERIC(18,2),
    ICMS_CF_FORA                     INTEGER,
    CFOP_VENDAS_CF_FORA              INTEGER,
    CST_CF_FORA                      VARCHAR(3),
    IPI_CF_FORA                      NUMERIC(18,2),
    RED_CF_FORA                      NUMERIC(18,2),
    CONSTRAINT PK_TRIBUTACOES PRIMARY KEY (CODIGO)
);

-- PRODUTO_PESADO_PRO: 'N' by unit, 'P' weighed, 'U' sold by unit on the scale.
CREATE TABLE PRODUTO (
    COD_PRO                          INTEGER NOT NULL,
    CODIGO_BARRA_PRO                 VARCHAR(20),
    NOME_PRO                         VARCHAR(120) NOT NULL,
    DESC_CUPOM                       VARCHAR(120),
    COD_LAB                          INTEGER,
    COD_SEC                          INTEGER,
    COD_GRUPO                        INTEGER,
    SUB_GRUPO                        INTEGER,
    COD_GRADE                        INTEGER,
    COD_MARCA                        INTEGER,
    CODIGO_UNIDADE_ENTRADA           INTEGER,
    CODIGO_UNIDADE_SAIDA             INTEGER,
    QUANT_UNIDADE_ENTRADA            NUMERIC(18,3) DEFAULT 1,
    CODIGO_TIPO                      INTEGER,
    COD_SETOR                        INTEGER,
    CODIGO_SETOR_ESTOQUE             INTEGER,
    VALOR_PRO                        NUMERIC(18,3) DEFAULT 0,
    PRECO_PRAZO_PRO                  NUMERIC(18,3) DEFAULT 0,
    VALOR_ATACADO_PRO                NUMERIC(18,3) DEFAULT 0,
    PRECO_PRAZO_ATACADO_PRO          NUMERIC(18,3) DEFAULT 0,
    PRECO_LOJAVIRTUAL_PRO            NUMERIC(18,3) DEFAULT 0,
    PRECO_LOJAVIRTUAL_ATACADO_PRO    NUMERIC(18,3) DEFAULT 0,
    VALOR_CUSTO_PRO                  NUMERIC(18,3) DEFAULT 0,
    PRECO_CUSTO                      NUMERIC(18,3) DEFAULT 0,
    PRECO_FACCAO_PRO                 NUMERIC(18,3) DEFAULT 0,
    MARGEM_LUCRO_PRO                 NUMERIC(18,2) DEFAULT 0,
    MARGEM_LUCRO_ATACADO_PRO         NUMERIC(18,2) DEFAULT 0,
    COMISSAO_PRO                     NUMERIC(18,2) DEFAULT 0,
    PRECO_PROGRAMADO                 NUMERIC(18,3),
    -- promotion of the product row (price valid until DATA_TERMINO_PROMOCAO)
    PROMOCAO_PRO                     NUMERIC(18,3) DEFAULT 0,
    PROMOCAO_ATACADO_PRO             NUMERIC(18,3) DEFAULT 0,
    PROMOCAO_PRAZO_PRO               NUMERIC(18,3) DEFAULT 0,
    PROMOCAO_PRAZO_ATACADO_PRO       NUMERIC(18,3) DEFAULT 0,
    DATA_TERMINO_PROMOCAO            DATE,
    DIA_SEMANA_PROMOCAO              VARCHAR(20),
    HORA_INICIAL_PROMOCAO            TIME,
    HORA_FINAL_PROMOCAO              TIME,
    CONTROLA_ESTOQUE_PRO             D_FLAG DEFAULT 'S',
    ESTOQUE_MINIMO_PRO               NUMERIC(18,3) DEFAULT 0,
    ATIVO_PRO                        D_FLAG DEFAULT 'S',
    PRODUTO_PESADO_PRO               D_FLAG DEFAULT 'N',
    DIAS_VALIDADE_PRO                INTEGER,
    DATA_VALIDADE                    DATE,
    REFERENCIA_PRO                   VARCHAR(60),
    COMPLEMENTO_PRO                  D_FLAG DEFAULT 'N',
    LOCALIZACAO_PRO                  VARCHAR(60),
    COD_P_INTERNO                    VARCHAR(30),
    COD_INTERNO                      VARCHAR(30),
    DIAS_GARANTIA                    VARCHAR(20),
    INFCOMPL_NFE                     VARCHAR(255),
    TECLA_ATALHO_PRO                 VARCHAR(10),
    INDICE_RECEITA_PRO               INTEGER,
    CAMINHO_FOTO_PRO                 VARCHAR(255),
    OBS                              BLOB SUB_TYPE TEXT,
    ICMS_CONT_EST                    INTEGER,
    CFOP_VENDAS_CONT_EST             INTEGER,
    CST_CONT_EST                     VARCHAR(3),
    IPI_CONT_EST                     NUMERIC(18,2) DEFAULT 0,
    RED_CONT_EST                     NUMERIC(18,2) DEFAULT 0,
    ST_CONT_EST                      D_FLAG DEFAULT 'N',
    VR_AGREG_CONT_EST                NUMERIC(18,2) DEFAULT 0,
    ICMS_CONT_FORA                   INTEGER,
    CFOP_VENDAS_CONT_FORA            INTEGER,
    CST_CONT_FORA                    VARCHAR(3),
    IPI_CONT_FORA                    NUMERIC(18,2) DEFAULT 0,
    RED_CONT_FORA                    NUMERIC(18,2) DEFAULT 0,
    ICMS_CF_EST                      INTEGER,
    CFOP_VENDAS_CF_EST               INTEGER,
    CST_CF_EST                       VARCHAR(3),
    IPI_CF_EST                       NUMERIC(18,2) DEFAULT 0,
    RED_CF_EST                       NUMERIC(18,2) DEFAULT 0,
    ICMS_CF_FORA                     INTEGER,
    CFOP_VENDAS_CF_FORA              INTEGER,
    CST_CF_FORA                      VARCHAR(3),
    IPI_CF_FORA                      NUMERIC(18,2) DEFAULT 0,
    RED_CF_FORA                      NUMERIC(18,2) DEFAULT 0,
    SAIR_TABELA_PRECO                D_FLAG DEFAULT 'N',
    COD_NCM                          VARCHAR(10),
    CEST                             VARCHAR(10),
    COD_BENEF                        VARCHAR(10),
    CCLASSTRIB_PRO                   VARCHAR(10),
    QTD_TRIBUTAVEL                   NUMERIC(18,3),
    UND_TRIBUTAVEL                   VARCHAR(6),
    CST_IPI                          VARCHAR(2),
    CST_PIS                          VARCHAR(2),
    CST_COFINS                       VARCHAR(2),
    ISENTO_PIS_COFINS_PRO            D_FLAG DEFAULT 'N',
    ALIQUOTA_PIS                     NUMERIC(18,4) DEFAULT 0,
    ALIQUOTA_COFINS                  NUMERIC(18,4) DEFAULT 0,
    ALIQUOTA_IR                      NUMERIC(18,4) DEFAULT 0,
    ALIQUOTA_CSLL                    NUMERIC(18,4) DEFAULT 0,
    ALIQUOTA_OUTRAS                  NUMERIC(18,4) DEFAULT 0,
    CREDITO_ICMS                     NUMERIC(18,2) DEFAULT 0,
    COD_TRIBUTACAO                   INTEGER,
    TRIBUTACAOAUTOMATICO             D_FLAG DEFAULT 'S',
    COD_PRODUTO_ESTOQUE              INTEGER,
    TIPO_PRODUCAO                    VARCHAR(1),
    PERMITE_ALTERAR_PRECO_PDV        D_FLAG DEFAULT 'N',
    BLOQUEIA_VENDA_CUPOM             D_FLAG DEFAULT 'N',
    BLOQUEIA_VENDA_CARTAO_PAF        D_FLAG DEFAULT 'N',
    DESTAQUE_LOJA_VIRTUAL            D_FLAG DEFAULT 'N',
    DAV_EXIBIR_PC_QTD                D_FLAG DEFAULT 'N',
    SEM_GETIN                        D_FLAG DEFAULT 'N',
    CONTROLACORTAMANHO               D_FLAG DEFAULT 'N',
    HOL_REFERENCIA                   NUMERIC(18,2) DEFAULT 0,
    HOL_VENCIMENTOS                  NUMERIC(18,2) DEFAULT 0,
    HOL_DESCONTOS                    NUMERIC(18,2) DEFAULT 0,
    HOL_INSS                         D_FLAG DEFAULT 'N',
    HOL_SALARIO                      D_FLAG DEFAULT 'N',
    COD_ANP                          VARCHAR(10),
    DESC_ANP                         VARCHAR(100),
    COMB_GLP                         NUMERIC(18,4),
    COMB_GNN                         NUMERIC(18,4),
    COMB_GNI                         NUMERIC(18,4),
    COMB_VR_PARTIDA                  NUMERIC(18,2),
    DATA_CAD                         DATE,
    ALTERADO                         D_FLAG DEFAULT 'S',
    COD_USU_ALT                      INTEGER,
    DATA_HORA_ALT                    TIMESTAMP,
    CONSTRAINT PK_PRODUTO PRIMARY KEY (COD_PRO)
);

-- A package bar code sells QUANT units of the product.
CREATE TABLE PRODUTO_EMBALAGENS (
    COD_PRO                          INTEGER NOT NULL,
    CODIGO_BARRA                     VARCHAR(20) NOT NULL,
    QUANT                            NUMERIC(18,3) DEFAULT 1,
    DESCRICAO                        VARCHAR(60),
    COMPLEMENTO_DESCRICAO            VARCHAR(60),
    CONSTRAINT PK_PRODUTO_EMBALAGENS PRIMARY KEY (COD_PRO, CODIGO_BARRA)
);

-- Related products (add-ons, flavours) offered with a product.
CREATE TABLE PRODUTO_PRODUTOS (
    COD_PRO                          INTEGER NOT NULL,
    COD_PRO_REL                      INTEGER NOT NULL,
    EQUIVALENTE                      D_FLAG DEFAULT 'N',
    CONSTRAINT PK_PRODUTO_PRODUTOS PRIMARY KEY (COD_PRO, COD_PRO_REL)
);

CREATE TABLE PRODUTO_VALIDADES (
    COD_PRO                          INTEGER NOT NULL,
    ORDEM                            INTEGER NOT NULL,
    DATA_VALIDADE                    DATE,
    DATA_LANC                        DATE,
    ATIVO                            D_FLAG DEFAULT 'S',
    CONSTRAINT PK_PRODUTO_VALIDADES PRIMARY KEY (COD_PRO, ORDEM)
);

-- One row per product, stock location and company: InsertEstoque relies
-- on the key to refuse a second row.
CREATE TABLE ESTOQUE (
    COD_PRO                          INTEGER NOT NULL,
    CODIGO_LOCAL_ESTOQUE             INTEGER DEFAULT 1 NOT NULL,
    COD_EMP                          INTEGER NOT NULL,
    ESTOQUE                          NUMERIC(18,3) DEFAULT 0,
    DATA_ESTOQUE                     DATE,
    CONSTRAINT PK_ESTOQUE PRIMARY KEY (COD_PRO, CODIGO_LOCAL_ESTOQUE, COD_EMP)
);

-- Quantity promotions: price VR_VV_PP from QTD_MIN_VENDA_PP units.
CREATE TABLE PRODUTO_PROMOCAO_QTD (
    COD_PROMOCAO_PP                  INTEGER NOT NULL,
    COD_EMP_PP                       INTEGER,
    COD_PRO_PP                       INTEGER,
    DATA_INI_PP                      DATE,
    DATA_FIN_PP                      DATE,
    ATIVADO_PP                       D_FLAG DEFAULT 'S',
    VR_VV_PP                         NUMERIC(18,3),
    VR_MIN_VENDA_PP                  NUMERIC(18,2),
    QTD_MIN_VENDA_PP                 NUMERIC(18,3),
    QTD_MAX_VENDA_PP                 NUMERIC(18,3),
    COD_PRO_ESSENCIAL_PP             INTEGER,
    CONSTRAINT PK_PRODUTO_PROMOCAO_QTD PRIMARY KEY (COD_PROMOCAO_PP)
);

CREATE TABLE PROMOCOES (
    COD_PROMOCAO                     INTEGER NOT NULL,
    COD_PRO                          INTEGER,
    COD_EMP                          INTEGER,
    DATA_INICIO                      DATE,
    DATA_TERMINO                     DATE,
    VALOR_PROMOCAO                   NUMERIC(18,3),
    VALOR_PROMOCAO_ATACADO           NUMERIC(18,3),
    VALOR_PROMOCAO_PRAZO             NUMERIC(18,3),
    VALOR_PROMOCAO_PRAZO_ATACADO     NUMERIC(18,3),
    TIPO_PROMOCAO                    VARCHAR(1),
    CONSTRAINT PK_PROMOCOES PRIMARY KEY (COD_PROMOCAO)
);

-- Buttons of the tab screen: QUADRO 1 to 12, COR a colour name or number.
CREATE TABLE CONFIG_PRODUTOS_MESA (
    QUADRO                           INTEGER NOT NULL,
    ORDEM                            INTEGER NOT NULL,
    COD_PRO                          INTEGER NOT NULL,
    NOME                             VARCHAR(60),
    DESCRICAO                        VARCHAR(100),
    COR                              VARCHAR(20),
    QTD_INICIAL                      NUMERIC(18,2) DEFAULT 1,
    QTD_MULT                         NUMERIC(18,2) DEFAULT 1,
    CONSTRAINT PK_CONFIG_PRODUTOS_MESA PRIMARY KEY (QUADRO, ORDEM)
);

CREATE TABLE FORNECEDOR (
    COD_FOR                          INTEGER NOT NULL,
    RAZAO_FOR                        VARCHAR(100),
    FANTASIA                         VARCHAR(100),
    CNPJ_FOR                         VARCHAR(18),
    CONSTRAINT PK_FORNECEDOR PRIMARY KEY (COD_FOR)
);

CREATE TABLE ITENS_ENTRADA (
    COD_ENT                          INTEGER NOT NULL,
    ORDEM                            INTEGER NOT NULL,
    COD_PRO                          INTEGER,
    QUANT                            NUMERIC(18,3),
    VALOR                            NUMERIC(18,3),
    PERC_ICMS                        NUMERIC(18,2),
    CST                              VARCHAR(3),
    CONSTRAINT PK_ITENS_ENTRADA PRIMARY KEY (COD_ENT, ORDEM)
);

-- Kinds of stock movement (sale, return...), with their CFOP.
CREATE TABLE TIPO_ES (
    COD_ES                           INTEGER NOT NULL,
    NOME_ES                          VARCHAR(60),
    CFOP_PRINCIPAL                   INTEGER,
    CFOP_ESTADO_TRIBUTADO            INTEGER,
    COD_BENEF_ES                     VARCHAR(10),
    CCLASSTRIB_ES                    VARCHAR(10),
    CONSTRAINT PK_TIPO_ES PRIMARY KEY (COD_ES)
);

CREATE TABLE TRANSFERENCIA_LOCAL_ESTOQUE (
    CODIGO                           INTEGER NOT NULL,
    COD_EMP                          INTEGER,
    COD_EMP_ENTRADA                  INTEGER,
    COD_USU                          INTEGER,
    DATA                             DATE,
    OBSERVACAO                       BLOB SUB_TYPE TEXT,
    CONSTRAINT PK_TRANSFERENCIA_LOCAL_ESTOQUE PRIMARY KEY (CODIGO)
);

CREATE TABLE ITENS_TRANSF_LOCAIS_ESTOQUE (
    CODIGO                           INTEGER NOT NULL,
    ORDEM                            INTEGER NOT NULL,
    COD_PRO                          INTEGER,
    QUANT                            NUMERIC(18,3),
    CONSTRAINT PK_ITENS_TRANSF_LOCAIS_ESTOQUE PRIMARY KEY (CODIGO, ORDEM)
);

-- Hot paths of item entry: bar code, package bar code, name search.
CREATE INDEX IX_PRODUTO_CODIGO_BARRA ON PRODUTO (CODIGO_BARRA_PRO);
-- The checkout compares bar codes upper-cased.
CREATE INDEX IX_PRODUTO_CODIGO_BARRA_UP ON PRODUTO COMPUTED BY (UPPER(CODIGO_BARRA_PRO));
CREATE INDEX IX_PRODUTO_NOME ON PRODUTO (NOME_PRO);
CREATE INDEX IX_PRODUTO_EMBALAGENS_BARRA ON PRODUTO_EMBALAGENS (CODIGO_BARRA);
CREATE INDEX IX_ESTOQUE_EMP ON ESTOQUE (COD_EMP, COD_PRO);
CREATE INDEX IX_PROMOCAO_QTD_PRO ON PRODUTO_PROMOCAO_QTD (COD_PRO_PP, COD_EMP_PP);
CREATE INDEX IX_PROMOCOES_PRO ON PROMOCOES (COD_PRO, COD_EMP);
