-- The NFC-e management list reads one date window by sale date or by
-- emission time: with both indexed the engine reads only the window's
-- sales, whatever the shop's history.

CREATE INDEX IX_VENDAS_NFCE_EMISSAO ON VENDAS (NFCE_EMISSAO);
