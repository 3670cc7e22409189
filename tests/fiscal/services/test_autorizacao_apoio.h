#pragma once
// The road of a sale's NFC-e against the loopback authority: a component
// configured as the checkout configures it (São Paulo, homologation, CSC,
// folders of notes, voidings and events), a signed sale, the authority's
// answers built for that very note, and the check of a saved document by
// the official tools (xmlsec1 and xmllint).

#include "fiscal/document/ChaveAcessoDFe.h"
#include "fiscal/document/EventoNFe.h"
#include "fiscal/services/NFeServicosAutorizacao.h"
#include "fiscal/services/NFeWebServices.h"
#include "tests/fiscal/services/test_notas_apoio.h"
#include "tests/fiscal/services/test_sefaz_apoio.h"


inline const QString kNS = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
inline const QString kRecebido = QStringLiteral("2026-03-15T10:30:05-03:00");

// The message of what the call raised; empty when it raised nothing.
template <typename F>
QString Falha(F &&f)
{
    try {
        f();
    } catch (const EVUZoException &e) {
        return e.message();
    }
    return QString();
}

// The sale's authorization protocol as the authority writes it.
inline QString ProtNFe(const QString &chave, const QString &digVal, int cStat = 100,
                       const QString &xMotivo = QStringLiteral("Autorizado o uso da NF-e"),
                       const QString &nProt = QStringLiteral("135260000012345"))
{
    return QStringLiteral("<protNFe versao=\"4.00\"><infProt Id=\"ID%5\"><tpAmb>2</tpAmb>"
                          "<verAplic>SP_NFCE_PL_009_V400</verAplic><chNFe>%1</chNFe><dhRecbto>%6</dhRecbto>"
                          "<nProt>%5</nProt><digVal>%2</digVal><cStat>%3</cStat><xMotivo>%4</xMotivo></infProt>"
                          "</protNFe>")
        .arg(chave, digVal)
        .arg(cStat)
        .arg(xMotivo, nProt, kRecebido);
}

// The same shop's receipt with the next number: another document.
inline QString OutraChave(const QString &chave)
{
    const QString base = chave.left(25) + QStringLiteral("%1").arg(chave.mid(25, 9).toInt() + 1, 9, 10, QLatin1Char('0'))
        + chave.mid(34, 9);
    int dv = 0;
    CalcularDigitoChave(base, dv);
    return base + QString::number(dv);
}

// Answer to enviNFe: the protocol of a processed batch, or the receipt of
// one still in processing.
inline QString RetEnviNFe(int cStat, const QString &xMotivo, const QString &prot = {}, const QString &nRec = {})
{
    const QString recibo =
        nRec.isEmpty() ? QString() : QStringLiteral("<infRec><nRec>%1</nRec><tMed>1</tMed></infRec>").arg(nRec);
    return QStringLiteral("<retEnviNFe versao=\"4.00\" xmlns=\"%1\"><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic>"
                          "<cStat>%2</cStat><xMotivo>%3</xMotivo><cUF>35</cUF><dhRecbto>%4</dhRecbto>%5%6</retEnviNFe>")
        .arg(kNS)
        .arg(cStat)
        .arg(xMotivo, kRecebido, recibo, prot);
}

inline QString RetConsReciNFe(int cStat, const QString &xMotivo, const QString &nRec, const QString &prot = {})
{
    return QStringLiteral("<retConsReciNFe versao=\"4.00\" xmlns=\"%1\"><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic>"
                          "<nRec>%2</nRec><cStat>%3</cStat><xMotivo>%4</xMotivo><cUF>35</cUF><dhRecbto>%5</dhRecbto>%6"
                          "</retConsReciNFe>")
        .arg(kNS, nRec)
        .arg(cStat)
        .arg(xMotivo, kRecebido, prot);
}

// A registered cancellation event of the key as a consultation lists it:
// the event signed with the shop's certificate, and its answer.
inline QString ProcEventoCancelamento(const QString &chave, const QString &nProtEvento, const QString &dhRegEvento)
{
    const QString evento =
        QStringLiteral("<evento versao=\"1.00\" xmlns=\"%1\"><infEvento Id=\"%3\">"
                       "<cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>12345678000195</CNPJ><chNFe>%2</chNFe>"
                       "<dhEvento>2026-03-15T11:00:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
                       "<verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento>"
                       "<nProt>135260000012345</nProt><xJust>venda desfeita pelo cliente</xJust></detEvento></infEvento>"
                       "</evento>")
            .arg(kNS, chave, QStringLiteral("ID110111") + chave + QStringLiteral("01"));
    xml::SignOptions op;
    op.signedElement = QStringLiteral("infEvento");
    op.documentElement = QStringLiteral("evento");
    return QStringLiteral("<procEventoNFe versao=\"1.00\" xmlns=\"%1\">").arg(kNS)
        + xml::signXml(evento, escritor_teste::certificado().chave, op)
        + QStringLiteral("<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic>"
                         "<cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo>"
                         "<chNFe>%1</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
                         "<dhRegEvento>%3</dhRegEvento><nProt>%2</nProt></infEvento></retEvento></procEventoNFe>")
              .arg(chave, nProtEvento, dhRegEvento);
}

// A registered event of the key as a consultation lists it, of any type:
// the event (its detail `detalhe`, the content of detEvento) signed with the
// shop's certificate, and the authority's answer with that status (and its
// protocol, when one is given).
inline QString ProcEventoDoTipo(const QString &chave, const QString &codigo, const QString &detalhe,
                                const QString &nProtEvento, int cStat = 135,
                                const QString &xMotivo = QStringLiteral("Evento registrado e vinculado a NF-e"))
{
    const QString evento =
        QStringLiteral("<evento versao=\"1.00\" xmlns=\"%1\"><infEvento Id=\"%3\">"
                       "<cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>12345678000195</CNPJ><chNFe>%2</chNFe>"
                       "<dhEvento>2026-03-15T11:00:00-03:00</dhEvento><tpEvento>%4</tpEvento><nSeqEvento>1</nSeqEvento>"
                       "<verEvento>1.00</verEvento><detEvento versao=\"1.00\">%5</detEvento></infEvento></evento>")
            .arg(kNS, chave, QStringLiteral("ID") + codigo + chave + QStringLiteral("01"), codigo, detalhe);
    xml::SignOptions op;
    op.signedElement = QStringLiteral("infEvento");
    op.documentElement = QStringLiteral("evento");
    return QStringLiteral("<procEventoNFe versao=\"1.00\" xmlns=\"%1\">").arg(kNS)
        + xml::signXml(evento, escritor_teste::certificado().chave, op)
        + QStringLiteral("<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic>"
                         "<cOrgao>35</cOrgao><cStat>%3</cStat><xMotivo>%4</xMotivo>"
                         "<chNFe>%1</chNFe><tpEvento>%5</tpEvento><nSeqEvento>1</nSeqEvento>"
                         "<dhRegEvento>2026-03-15T11:00:05-03:00</dhRegEvento>%2</infEvento></retEvento>"
                         "</procEventoNFe>")
              .arg(chave, nProtEvento.isEmpty() ? QString() : QStringLiteral("<nProt>%1</nProt>").arg(nProtEvento),
                   QString::number(cStat), xMotivo, codigo);
}

using notas_teste::AssinadoPelaSefaz;

// The same text with the layout's namespace declared only where the
// answer's root declares it: every part inside takes it from there.
inline QString NamespaceSoNaRaiz(const QString &resposta)
{
    const QString declaracao = QStringLiteral(" xmlns=\"%1\"").arg(kNS);
    const qsizetype primeira = resposta.indexOf(declaracao);
    return resposta.left(primeira + declaracao.size()) + QString(resposta.mid(primeira + declaracao.size())).remove(declaracao);
}

inline QString RetConsSitNFe(int cStat, const QString &xMotivo, const QString &chave, const QString &resto = {})
{
    return QStringLiteral("<retConsSitNFe versao=\"4.00\" xmlns=\"%1\"><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic>"
                          "<cStat>%2</cStat><xMotivo>%3</xMotivo><cUF>35</cUF><dhRecbto>2026-03-16T09:00:00-03:00</dhRecbto>"
                          "<chNFe>%4</chNFe>%5</retConsSitNFe>")
        .arg(kNS)
        .arg(cStat)
        .arg(xMotivo, chave, resto);
}

// Answer to envEvento (batch `idLote`) with one answer per (key, cStat).
inline QString RetEnvEvento(int cStat, const QList<QPair<QString, int>> &eventos,
                            const QString &nProt = QStringLiteral("135260000099999"), int idLote = 1)
{
    QString rets;
    for (const auto &[chave, cStatEvento] : eventos)
        rets += QStringLiteral("<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic>"
                               "<cOrgao>35</cOrgao><cStat>%1</cStat><xMotivo>%2</xMotivo><chNFe>%3</chNFe>"
                               "<tpEvento>110111</tpEvento><xEvento>Cancelamento registrado</xEvento><nSeqEvento>1</nSeqEvento>"
                               "<dhRegEvento>2026-03-15T11:00:05-03:00</dhRegEvento><nProt>%4</nProt></infEvento></retEvento>")
                    .arg(cStatEvento)
                    .arg(cStatEvento == 135 ? QStringLiteral("Evento registrado e vinculado a NF-e")
                                            : QStringLiteral("Rejeicao: Prazo de Cancelamento Superior ao Previsto na Legislacao"),
                         chave, nProt);
    return QStringLiteral("<retEnvEvento versao=\"1.00\" xmlns=\"%1\"><idLote>%4</idLote><tpAmb>2</tpAmb>"
                          "<verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>%2</cStat>"
                          "<xMotivo>Lote de evento processado</xMotivo>%3</retEnvEvento>")
        .arg(kNS)
        .arg(cStat)
        .arg(rets)
        .arg(idLote);
}

// Answer to inutNFe. Given the request message, the answer is about it:
// its environment, state, year, CNPJ, model, series and range.
inline QString RetInutNFe(int cStat, const QString &xMotivo, const QString &pedido = {})
{
    const auto campo = [&pedido](const char *nome, const char *padrao) {
        const QString v = ConteudoElemento(pedido, QLatin1String(nome));
        return v.isEmpty() ? QLatin1String(padrao) : v;
    };
    return QStringLiteral("<retInutNFe versao=\"4.00\" xmlns=\"%1\"><infInut><tpAmb>%4</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic>"
                          "<cStat>%2</cStat><xMotivo>%3</xMotivo><cUF>%5</cUF><ano>%6</ano><CNPJ>%7</CNPJ>"
                          "<mod>%8</mod><serie>%9</serie><nNFIni>%10</nNFIni><nNFFin>%11</nNFFin>"
                          "<dhRecbto>2026-03-15T12:00:00-03:00</dhRecbto><nProt>135260000077777</nProt></infInut></retInutNFe>")
        .arg(kNS)
        .arg(cStat)
        .arg(xMotivo, campo("tpAmb", "2"), campo("cUF", "35"), campo("ano", "26"), campo("CNPJ", "12345678000195"),
             campo("mod", "65"), campo("serie", "1"))
        .arg(campo("nNFIni", "10"), campo("nNFFin", "12"));
}

// The component as the checkout configures it, pointed at the loopback
// authority (which serves every state).
class AutorizacaoTeste : public SefazTeste {
protected:
    void SetUp() override
    {
        SefazTeste::SetUp();
        ConfigurarParaTestSefaz(*nfe, sefaz, pasta.path(), QStringLiteral("SP"));
        TConfiguracoesNFe &c = nfe->Configuracoes();
        c.Geral().SetIdCSC(QStringLiteral("000001"));
        c.Geral().SetCSC(notas_teste::kCSC);
        c.Arquivos().SetPathNFe(pasta.filePath(QStringLiteral("NFCe")));
        c.Arquivos().SetPathInu(pasta.filePath(QStringLiteral("Inu")));
        c.Arquivos().SetPathEvento(pasta.filePath(QStringLiteral("Evento")));
    }

    // A signed and validated sale, as the checkout leaves it before sending.
    NotaFiscal &Venda()
    {
        NotaFiscal &n = nfe->NotasFiscais().Add();
        notas_teste::vendaSimples(n.NFe());
        n.Assinar();
        n.Validar();
        return n;
    }
    static QString Digest(const NotaFiscal &n) { return n.NFe().signature.DigestValue; }

    // A sale authorized by the authority, still loaded as after its sending.
    NotaFiscal &VendaAutorizada()
    {
        NotaFiscal &n = Venda();
        sefaz.responder(QStringLiteral("NFeAutorizacao4"),
                        RetEnviNFe(104, QStringLiteral("Lote processado"), ProtNFe(n.NumID(), Digest(n))));
        EXPECT_TRUE(ws().Envia(QStringLiteral("1"), true, false));
        return n;
    }

    // The cancellation the management screen fills (no protocol: the
    // loaded note's is used).
    void PedirCancelamento(const QString &chave)
    {
        TEventoNFe &lote = nfe->EventoNFe();
        lote.Evento.Clear();
        TInfEvento &e = lote.Evento.New().InfEvento;
        e.tpEvento = TVUZoTipoEvento::teCancelamento;
        e.chNFe = chave;
        e.CNPJ = QStringLiteral("12345678000195");
        e.dhEvento = escritor_teste::Data(2026, 3, 15, 11, 0, 0);
        e.detEvento.xJust = QStringLiteral("venda desfeita pelo cliente no caixa");
    }

    TWebServices &ws() const { return nfe->WebServices(); }

    // Writes the text to test-output/nfe/<nome>.xml and checks it with the
    // official tools: the signature of the element and the schema.
    static void ConferirDocumento(const QString &nome, const QString &xml, const QString &elementoAssinado,
                                  const QString &schema)
    {
        using namespace escritor_teste;
        const QString arq = pastaSaida() + nome + QStringLiteral(".xml");
        gravarArquivo(arq, xml.toUtf8());
        if (!ferramentasPresentes())
            GTEST_SKIP() << "xmlsec1/xmllint não instalados";
        QString saida;
        EXPECT_TRUE(executar(QStringLiteral("xmlsec1"),
                             {"--verify", "--insecure", "--enabled-key-data", "x509", "--id-attr:Id",
                              QStringLiteral("http://www.portalfiscal.inf.br/nfe:") + elementoAssinado, arq},
                             saida))
            << nome.toStdString() << ": " << saida.toStdString();
        EXPECT_TRUE(executar(QStringLiteral("xmllint"),
                             {"--noout", "--schema", notas_teste::pastaSchemas() + schema, arq}, saida))
            << nome.toStdString() << ": " << saida.toStdString();
    }
};
