-- An NFC-e sent without any answer (its query unanswered too) that the sale
-- replaced by a contingency document under a new number, so the customer
-- left with a receipt. The attempt may be authorized: it is kept here until
-- the authority says what became of it, and then cancelled (by
-- substitution, naming the document that replaced it) or its number voided.
-- SITUACAO: 'Q' to be asked for; 'A' authorized, to be cancelled; 'V' not
-- at the authority, its number to be voided; 'C' cancelled, 'I' voided,
-- 'N' nothing left to do (found cancelled or denied); 'R' authorized and
-- its cancellation refused for good (CSTAT_RESOLUCAO, MOTIVO_RESOLUCAO):
-- it stays valid beside the document that replaced it, nothing is sent
-- again, and the shop is told until a manager acknowledges it
-- (CIENTE_USU, CIENTE_DATA_HORA). PROT_RESOLUCAO and XML_RESOLUCAO: the
-- cancellation event's or the voiding's, as received.
-- The attempt's document as the sale kept it: NFCE_XML_GZ (compressed) or,
-- for a sale stored by an earlier version, NFCE_XML.
CREATE TABLE NFCE_SUBSTITUIDAS (
    NFCE_CHAVE                       VARCHAR(44) NOT NULL,
    COD_VEN                          INTEGER NOT NULL,
    COD_EMP                          INTEGER NOT NULL,
    COD_CAI                          INTEGER,
    NFCE_AMBIENTE                    CHAR(1) NOT NULL,
    NFCE_SERIE                       INTEGER NOT NULL,
    NFCE_NUM                         INTEGER NOT NULL,
    NFCE_XML                         BLOB SUB_TYPE TEXT CHARACTER SET UTF8,
    DATA_HORA                        TIMESTAMP,
    SITUACAO                         CHAR(1) NOT NULL,
    PROTOCOLO                        VARCHAR(20),
    PROT_RESOLUCAO                   VARCHAR(20),
    XML_RESOLUCAO                    BLOB SUB_TYPE TEXT CHARACTER SET UTF8,
    DATA_HORA_RESOLUCAO              TIMESTAMP,
    NFCE_XML_GZ                      BLOB SUB_TYPE BINARY,
    CSTAT_RESOLUCAO                  INTEGER,
    MOTIVO_RESOLUCAO                 VARCHAR(255) CHARACTER SET UTF8,
    CIENTE_USU                       INTEGER,
    CIENTE_DATA_HORA                 TIMESTAMP,
    CONSTRAINT PK_NFCE_SUBSTITUIDAS PRIMARY KEY (NFCE_CHAVE)
);

CREATE INDEX IX_NFCE_SUBSTITUIDAS_VENDA ON NFCE_SUBSTITUIDAS (COD_VEN);
CREATE INDEX IX_NFCE_SUBSTITUIDAS_SITUACAO ON NFCE_SUBSTITUIDAS (SITUACAO);
