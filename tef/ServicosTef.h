#pragma once
// What the card screens share with the rest of the program: the exchange's
// environment (message label, pauses, management print, boxes, operation
// log), the card brand look-up and trace, the card receivables, and the
// resolution of a closing left open by an earlier run.

#include "tef/PagamentoCartao.h"
#include "tef/discado/DiarioTef.h"
#include "tef/discado/untTef.h"

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>

// The folder of the exchange's local files: the program folder.
QString PastaLocalTef();

// The environment of the exchange on screen: messages in the label (in the
// status window when there is none), pauses that keep the window painted,
// receipts through the management print (asking to try again when the
// printer fails), boxes through the shared message routines, traces to the
// daily operation log.
class AmbienteTefTela : public tef::IAmbienteTef {
public:
    explicit AmbienteTefTela(QLabel *rotulo = nullptr) : m_rotulo(rotulo) {}
    ~AmbienteTefTela() override;
    void Mensagem(const QString &texto) override;
    void Espera(int ms) override;
    void Imprime(const QStringList &linhas) override;
    void Informa(const QString &texto) override;
    void Registra(const QString &linha) override;
    QDateTime Agora() override;
    bool PararEspera() override;
    bool AceitaParar() const override { return true; }
    QString UltimaMensagem() const { return m_ultima; }

private:
    QPointer<QLabel> m_rotulo;
    QString m_ultima;
    bool m_statusAberto = false;
    bool m_parar = false;
};

// Brand, rate and days of the card (by the network and transaction type the
// manager answered), and the TefLog.txt line of the approval.
void BuscaBandeiraCartao(CartaoTef &cartao, Currency &cTaxa, int &iDias);
void RegistraTefLog(const CartaoTef &cartao);

// A card of the closing from a transaction of the exchange.
CartaoTef CartaoDaTransacao(const tef::TransacaoTef &t);

// CONTAS_RECEBER_ADM_CARTAO rows of the sale's cards: one per card (sale and
// NSU), so a repeated call writes nothing twice. A card whose brand is not
// registered is written without a brand. Returns what the cashier must be
// told (brand missing, a row that could not be written).
QStringList GravaRecebiveisCartao(int iCodVenda, int iCodCliente, qint64 iNumeroPreVenda,
                                  const QList<CartaoTef> &cartoes);

// Whether the sale's closing was recorded: its NFC-e was asked for.
bool VendaFechadaTef(int iCodVenda);

// Resolves a closing left open by an earlier run (see DiarioTef.h), telling
// the cashier what could not be resolved. True when nothing is left open.
bool ResolveTefPendente(tef::TTefDiscado &tef);
