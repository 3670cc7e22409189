-- The station that numbered an instalment's boleto: another station's batch
-- that reaches the same instalment is told its number and prints no copy.
ALTER TABLE CONTAS_RECEBER ADD BOLETO_ESTACAO VARCHAR(100) CHARACTER SET WIN1252;
