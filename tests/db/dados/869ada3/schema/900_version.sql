-- The single settings row. A new database already has what the login
-- upgrade list adds (its last entry is index 1, CONTA_CLIENTE.QTD_PESSOA), so
-- its counter starts after it: 2, the index of the list's empty last entry.
INSERT INTO CONFIGGERAL (ID, COMANDOSQL_PAF, UNIFICAR_CREDITOS_CLI, COD_RECEBIMENTO) VALUES (1, 2, 'S', 0);
