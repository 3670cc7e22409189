-- Objects every database of the program has. The tables of each area follow
-- in the numbered files after this one.

CREATE DOMAIN D_FLAG AS CHAR(1) CHARACTER SET WIN1252;

-- Raised by the stored procedures with a Portuguese message for the user.
CREATE EXCEPTION E_PDV 'Erro';
