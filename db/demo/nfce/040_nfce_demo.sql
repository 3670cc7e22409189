-- The demo shop issues NFC-e, in the homologation environment (no fiscal
-- value), Goiás, and goes to offline contingency whenever the authority
-- cannot be reached. pdv.sh applies this after db/demo, together with what
-- it makes for it in the data folder: the demo certificate
-- Certificado/demonstracao-sem-valor-fiscal.pfx (OpenSSL, self-signed,
-- password "demo") and VUZoNFeServicos.ini, whose authority addresses point
-- at a closed local port, so the demo never reaches a real authority.
UPDATE EMPRESA SET NFCE = 'S', CRT_EMP = 1 WHERE COD_EMP = 1;
UPDATE PARAMETROS SET ESTADO_NFE = 'GO', NFCE_AMBIENTE = 1, NFCE_FORMA_ENVIO = 'A', NFCE_ID_CSC_HOMOLOG = '000001', NFCE_CSC_HOMOLOG = 'CSC-DEMONSTRACAO-SEM-VALOR-FISCAL-01', NFCE_ID_CSC = NULL, NFCE_CSC = NULL, CAMINHO_CERTIFICADO = 'demonstracao-sem-valor-fiscal.pfx', SENHA_CERTIFICADO = 'demo', NUMERO_SERIE_CERTIFICADO = NULL, NFCE_PASTA_TRANSMITIDAS = 'c:\ZelkorPaf\NFCe' WHERE COD_EMP = 1;
-- Every sale of register 1 is an NFC-e (ST 1: the cashier cannot turn it
-- into a non-fiscal receipt), printed on the PDF printer of derereririv.ini.
UPDATE CAIXA SET R01_MARCA_ECF = 'NFC-E', ST = 1, NFCE_MODELO = 0, NFCE_QTD_IMPRESSAO = 1, NFCE_IMPRESSORA = 'IMPRESSORA PDF' WHERE COD_CAI = 1 AND COD_EMP = 1;

-- Simples Nacional (CRT 1): the products carry a CSOSN, never a CST.
-- 102: taxed by the Simples without credit; 500: ICMS charged before by tax
-- substitution (drinks); 400: not taxed (fresh fruit and vegetables).
UPDATE TRIBUTACOES SET CST_CONT_EST = '102', CST_CF_EST = '102', CST_CONT_FORA = '102', CST_CF_FORA = '102' WHERE CODIGO = 1;
UPDATE TRIBUTACOES SET CST_CONT_EST = '500', CST_CF_EST = '500', CST_CONT_FORA = '500', CST_CF_FORA = '500' WHERE CODIGO = 2;
INSERT INTO TRIBUTACOES (CODIGO, DESCRICAO, NCM, ICMS_CONT_EST, CFOP_VENDAS_CONT_EST, CST_CONT_EST, ICMS_CF_EST, CFOP_VENDAS_CF_EST, CST_CF_EST, ICMS_CONT_FORA, CFOP_VENDAS_CONT_FORA, CST_CONT_FORA, ICMS_CF_FORA, CFOP_VENDAS_CF_FORA, CST_CF_FORA) VALUES (3, 'NAO TRIBUTADO (HORTIFRUTI)', '0701
0702
0803
0808', 3, 5102, '400', 3, 5102, '400', 3, 6102, '400', 3, 6102, '400');
UPDATE PRODUTO SET CST_CF_EST = '102', CST_CONT_EST = '102' WHERE COD_TRIBUTACAO = 1;
UPDATE PRODUTO SET CST_CF_EST = '500', CST_CONT_EST = '500' WHERE COD_TRIBUTACAO = 2;
UPDATE PRODUTO SET COD_NCM = '07019000' WHERE COD_PRO = 43;
UPDATE PRODUTO SET COD_NCM = '07020000' WHERE COD_PRO = 42;
UPDATE PRODUTO SET COD_NCM = '08081000' WHERE COD_PRO = 48;
UPDATE PRODUTO SET COD_TRIBUTACAO = 3, ICMS_CF_EST = 3, ICMS_CONT_EST = 3, CFOP_VENDAS_CF_EST = 5102, CFOP_VENDAS_CONT_EST = 5102, CST_CF_EST = '400', CST_CONT_EST = '400' WHERE COD_PRO IN (41, 42, 43, 48);
