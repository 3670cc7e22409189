-- The largest quantity of one sale line (units or kilograms): a bar code
-- scanned into the quantity field is refused instead of ringing up
-- millions.
UPDATE PARAMETROS SET QUANT_MAXIMA_VENDAS = 999 WHERE COD_EMP = 1;
