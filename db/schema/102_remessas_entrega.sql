-- A remittance's delivery is begun before its file can be seen in a
-- folder: the whole file written beside its name, then this record (the
-- station, the folder and its identity, and when), then the file named,
-- then ENTREGUE_EM. Once begun, the number goes into that folder only, and
-- the account's later numbers wait for it. A remittance an earlier version
-- stored without a row gets one with its delivery begun by the station
-- that made it, its folder not known.
ALTER TABLE REMESSAS_BANCO ADD ENTREGA_INICIO TIMESTAMP;
ALTER TABLE REMESSAS_BANCO ADD ENTREGUE_PASTA_ID VARCHAR(40);
-- The copies of ARQUIVOS that no row holds: an earlier version's.
CREATE INDEX IX_REMESSAS_BANCO_ARQUIVO ON REMESSAS_BANCO (COD_ARQUIVO);
