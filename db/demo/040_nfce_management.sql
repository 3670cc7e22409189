-- The NFC-e management screen: cancelling an authorized receipt asks for the
-- password of a user who holds this release (the administrator).
INSERT INTO AUTORIZACOES (COD_AUTORIZACAO, APELIDO_AUTORIZACAO, DESCRICAO, OBRIGA_OBS, AUTORIZADO, EXISTIR_AUTORIZADO) VALUES (36113, 'J13633', 'Cancelar NFC-e', 'N', 'N', 'N');
INSERT INTO USUARIO_AUTORIZACOES (COD_USU, COD_AUTORIZACAO) VALUES (1, 36113);
