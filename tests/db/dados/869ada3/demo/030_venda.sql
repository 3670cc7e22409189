-- Releases of the sale screen: cancelling an item (F9) and the whole sale
-- (F10, with its reason) when the company keeps no cancellation password.
-- The administrator holds them; a cashier asks for the administrator's
-- password.
INSERT INTO AUTORIZACOES (COD_AUTORIZACAO, APELIDO_AUTORIZACAO, DESCRICAO, OBRIGA_OBS, AUTORIZADO, EXISTIR_AUTORIZADO) VALUES (361, 'L27289', 'Cancelar item da venda', 'N', 'N', 'N');
INSERT INTO AUTORIZACOES (COD_AUTORIZACAO, APELIDO_AUTORIZACAO, DESCRICAO, OBRIGA_OBS, AUTORIZADO, EXISTIR_AUTORIZADO) VALUES (362, 'M29360', 'Cancelar venda', 'S', 'N', 'N');
INSERT INTO USUARIO_AUTORIZACOES (COD_USU, COD_AUTORIZACAO) VALUES (1, 361);
INSERT INTO USUARIO_AUTORIZACOES (COD_USU, COD_AUTORIZACAO) VALUES (1, 362);
