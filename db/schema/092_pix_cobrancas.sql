-- Whether a PIX charge may still be paid at its provider, on the charge's
-- creation row: 'N' while it may (a payment that arrives after its screen
-- closed is then still found and recorded); 'D' while it may, the cashier
-- having received its sale another way (such a payment is given back to
-- its payer); 'S' once its payment was recorded (or given back) or the
-- provider removed it.
ALTER TABLE PIX ADD ENCERRADA D_FLAG DEFAULT 'N';

CREATE INDEX IX_PIX_TXID ON PIX (PIX_ID_TRANSACAO);
CREATE INDEX IX_PIX_E2E ON PIX (PIX_ID_E2E);
