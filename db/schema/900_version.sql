-- The single settings row. A new database already has what the login
-- upgrade list adds (its last entry is index 3, SP_PROXIMO_COD_PRODUTO), so
-- its counter starts after it: 4, the index of the list's empty last entry.
INSERT INTO CONFIGGERAL (ID, COMANDOSQL_PAF, UNIFICAR_CREDITOS_CLI, COD_RECEBIMENTO) VALUES (1, 4, 'S', 0);
