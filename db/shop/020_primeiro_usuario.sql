-- The first user holds every special-password code the database has: those
-- `./pdv.sh new-shop` took from the demo before this file, so a code the
-- program starts asking for reaches new shops with it.
INSERT INTO USUARIO_AUTORIZACOES (COD_USU, COD_AUTORIZACAO) SELECT 1, COD_AUTORIZACAO FROM AUTORIZACOES;
