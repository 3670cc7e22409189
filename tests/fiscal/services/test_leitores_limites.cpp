// The five readers of the authority's answers (the consultation, the
// synchronous authorization, the receipt query, the event batch and the
// distribution) given their real answer swollen in one shape: 10^3 to 10^6
// attributes on the message's root, on one element or spread over many,
// and 10^5 namespace declarations. Each is read, or refused as soon as it
// passes its row of the bounds (LimitesRespostas.h), saying which bound;
// a refusal is a refused answer (not one misread), named after the reader.
// The answers at the very edge of every bound pass them all. How long each
// took is told, not judged: bench_leitura_respostas measures time and
// memory against their budgets.

#include "tests/fiscal/services/RespostasInfladas.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

namespace {

using respostas_infladas::Forma;
using respostas_infladas::Leitor;

const LimitesDaResposta &LinhaDo(Leitor l)
{
    switch (l) {
    case Leitor::Consulta: return limites_resposta::Consulta;
    case Leitor::Sincrona: return limites_resposta::Autorizacao;
    case Leitor::Recibo: return limites_resposta::Recibo;
    case Leitor::Evento: return limites_resposta::Evento;
    case Leitor::Distribuicao: return limites_resposta::Distribuicao;
    }
    return limites_resposta::Outras;
}

qsizetype Conta(const QString &texto, const QString &oque) { return texto.count(oque); }

// The bound that refuses the answer, as the refusal says it; empty when it
// passes them all. The text is looked at in order: its bytes first, then
// each start tag.
QString BoundQueRecusa(Leitor l, Forma f, qsizetype n, const QString &texto)
{
    const LimitesDaResposta &b = LinhaDo(l);
    if (texto.toUtf8().size() > b.bytes)
        return QStringLiteral("tem mais de %1 MB; nenhum documento fiscal desse tipo é tão grande")
            .arg(b.bytes / limites_resposta::MB);
    if (f != Forma::AtributosEspalhados)
        return QStringLiteral("tem mais de %1 atributos; nenhum elemento de um documento fiscal tem tantos")
            .arg(b.atributosPorElemento);
    const qsizetype atributos = Conta(respostas_infladas::Real(l), QStringLiteral("=\"")) + n;
    if (atributos > b.atributos)
        return QStringLiteral("tem mais de %1 atributos (passou deles na linha 1); nenhum documento fiscal tem tantos")
            .arg(b.atributos);
    return {};
}

} // namespace

TEST(LeitoresLimites, InflatedAnswersAreReadOrRefusedNamingTheirBound)
{
    using namespace respostas_infladas;
    const Leitor leitores[] = {Leitor::Consulta, Leitor::Sincrona, Leitor::Recibo, Leitor::Evento,
                               Leitor::Distribuicao};
    const qsizetype quantos[] = {1000, 10000, 100000, 1000000};
    for (Leitor l : leitores) {
        const LimitesDaResposta &b = LinhaDo(l);
        struct Caso {
            Forma forma;
            qsizetype n;
        };
        QList<Caso> casos;
        for (Forma f : {Forma::AtributosNaRaiz, Forma::AtributosNumElemento, Forma::AtributosEspalhados})
            for (qsizetype n : quantos)
                casos.append({f, n});
        casos.append({Forma::Namespaces, 100000});
        for (const Caso &c : casos) {
            const std::string nome = std::string(NomeDoLeitor(l)) + "/" + NomeDaForma(c.forma) + "/" + std::to_string(c.n);
            SCOPED_TRACE(nome);
            const QString texto = Inflada(l, c.forma, c.n);
            const QString motivo = BoundQueRecusa(l, c.forma, c.n, texto);
            QElapsedTimer relogio;
            relogio.start();
            const Leitura lida = Le(l, texto);
            RecordProperty(nome + ": ms", int(relogio.elapsed()));
            if (motivo.isEmpty()) {
                EXPECT_TRUE(lida.lida) << lida.mensagem.toStdString();
                continue;
            }
            EXPECT_FALSE(lida.lida);
            EXPECT_TRUE(lida.recusada) << lida.mensagem.toStdString();
            EXPECT_TRUE(lida.mensagem.startsWith(QString::fromUtf8(b.oque) + QStringLiteral(": ")))
                << lida.mensagem.toStdString();
            EXPECT_TRUE(lida.mensagem.contains(motivo)) << lida.mensagem.toStdString() << "\nesperado: " << motivo.toStdString();
        }
    }
}

// At the very edge of every bound (the most elements, attributes and
// nested namespace declarations, text up to the bytes, in runs as long as
// one may be), an answer passes them all: what the reader then says of it
// is about its content, never a bound. A distribution of 50 documents that
// take together all the elements, attributes and unpacked bytes allowed is
// read, and so is one whose envelope is as large as it may be.
TEST(LeitoresLimites, AnswersAtTheEdgeOfEveryBoundPassThem)
{
    using namespace respostas_infladas;
    const Leitor leitores[] = {Leitor::Consulta, Leitor::Sincrona, Leitor::Recibo, Leitor::Evento,
                               Leitor::Distribuicao};
    for (Leitor l : leitores) {
        SCOPED_TRACE(NomeDoLeitor(l));
        const Leitura lida = Le(l, PiorQuePassa(l, LinhaDo(l)));
        EXPECT_FALSE(lida.recusada) << lida.mensagem.toStdString();
        EXPECT_FALSE(lida.mensagem.contains(QStringLiteral("tem mais de"))) << lida.mensagem.toStdString();
        EXPECT_FALSE(lida.mensagem.contains(QStringLiteral("passa de"))) << lida.mensagem.toStdString();
    }
    for (const auto &[nome, texto] : {std::pair{"documentos no limite", DistribuicaoNoLimite()},
                                      std::pair{"envelope no limite", DistribuicaoEnvelopeNoLimite()}}) {
        SCOPED_TRACE(nome);
        QElapsedTimer relogio;
        relogio.start();
        TRetDistDFeInt r(nullptr, QStringLiteral("NFe"));
        r.XmlRetorno = texto;
        EXPECT_TRUE(r.LerXml()) << r.MsgErro.toStdString();
        RecordProperty(std::string(nome) + ": ms", int(relogio.elapsed()));
        EXPECT_GT(r.docZip.Count(), 0);
    }
}

// One element, one attribute or one document past the distribution's
// bounds in all refuses it, naming the document that passed them.
TEST(LeitoresLimites, DistributionDocumentsShareTheirBoundsInAll)
{
    using namespace respostas_infladas;
    TRetDistDFeInt r(nullptr, QStringLiteral("NFe"));
    r.XmlRetorno = DistribuicaoGrande(50, 99980 - 13);
    EXPECT_FALSE(r.LerXml());
    EXPECT_TRUE(r.Recusada);
    EXPECT_EQ(r.MsgErro, QStringLiteral("o documento 11 (NSU 000000000000011) da distribuição: com os documentos lidos "
                                        "antes dele, passa de 1000000 elementos (na linha 1); nenhuma resposta tem "
                                        "tantos."));
    r.XmlRetorno = DistribuicaoGrande(6, 0, qsizetype(3.9 * 1024 * 1024));
    EXPECT_FALSE(r.LerXml());
    EXPECT_TRUE(r.Recusada);
    EXPECT_TRUE(r.MsgErro.startsWith(QStringLiteral("o documento 1 (NSU 000000000000001) da distribuição: o texto do "
                                                    "elemento xNome (linha 1, coluna 159) tem mais de 65536 caracteres")))
        << r.MsgErro.toStdString();
}
