-- The draw campaign keeps the customer's mobile number (its digits, 8 to 11)
-- on the sale, not a flag.
ALTER TABLE VENDAS ALTER COLUMN CAMPANHA_SORTEIO TYPE VARCHAR(20) CHARACTER SET WIN1252;
