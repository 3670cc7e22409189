#pragma once
// What the NFC-e set-up checks besides configuring the component: the
// settings the component starts with, what keeps the company from issuing
// (told before a sale is numbered), and the series two registers would
// share.
#include <QString>
#include <QStringList>

class TVUZoNFe;

// The settings the central data module's NF-e component starts with:
// web-service time-out 30 s, receipt queries every 2 s after 30 ms, no
// digest check of the protocols, CSC id 000001, state GO, "|" as line break
// of the printed texts, SSL libraries custom (OpenSSL underneath).
void AplicaPadroesNFCe(TVUZoNFe &nfe);

// What keeps the company from issuing an NFC-e with the settings the last
// TDM::ConfiguraNFCe read, one Portuguese sentence each naming the setting
// to mend: the company's NFC-e switch, the CSC of the environment, the
// certificate (missing, not found, unreadable, expired) and the schema
// folder. Empty when nothing is missing.
QStringList ProblemasConfiguracaoNFCe();

// At start-up, for a register that issues NFC-e: records on its row of the
// server database (CAIXA.NFCE_SERIE, NFCE_AMBIENTE) the series its own
// counter draws in, and returns the warning to show when another register
// of the company draws the same series from another counter (its own
// database, or the server's): their receipts would repeat numbers. Empty
// when there is nothing to say.
QString AvisoSerieNFCe();
