-- The cancellation of an NFC-e asked for at the management screen, written
-- before its request leaves the station and kept until the station knows
-- whether the authority registered it: the answer written on the sale (the
-- cancellation, or its refusal) takes it away. A request whose answer never
-- came, or whose station stopped while waiting, is still here at the next
-- start, which asks the authority for the key and completes it.
CREATE TABLE NFCE_CANCELAMENTOS_ENVIADOS (
    COD_VEN                          INTEGER NOT NULL,
    COD_EMP                          INTEGER NOT NULL,
    NFCE_CHAVE                       VARCHAR(44) NOT NULL,
    JUSTIFICATIVA                    VARCHAR(255),
    DATA_HORA                        TIMESTAMP,
    COD_USU                          INTEGER,
    CONSTRAINT PK_NFCE_CANCELAMENTOS_ENVIADOS PRIMARY KEY (COD_VEN)
);
