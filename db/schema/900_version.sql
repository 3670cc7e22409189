-- The single settings row. A new database already has what the login
-- upgrade list adds: its counter starts after the list's first two entries
-- (index 1 is CONTA_CLIENTE.QTD_PESSOA, which fails on a column already
-- there); the entries after them find their objects here and are skipped
-- at the first login, which moves the counter to the end of the list.
INSERT INTO CONFIGGERAL (ID, COMANDOSQL_PAF, UNIFICAR_CREDITOS_CLI, COD_RECEBIMENTO) VALUES (1, 2, 'S', 0);
