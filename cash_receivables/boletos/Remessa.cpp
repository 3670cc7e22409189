/*
 * Checks a remittance batch and hands it to the builder of its CNAB 240 or 400 layout.
 * LinhasRemessa is the way in, because the builders dereference the bank without testing it and
 * the 240 builder reads the first title. The other functions derive the file name and the codes
 * and protest days that both builders write.
 */
#include "cash_receivables/boletos/Remessa.h"

namespace boletos {

QStringList LinhasRemessa(const DadosRemessa &d)
{
    if (!d.banco)
        throw ErroBoleto(QStringLiteral("Banco não configurado na conta para gerar remessa"));
    if (d.titulos.isEmpty())
        throw ErroBoleto(QStringLiteral("Nenhum boleto na remessa"));
    if (!d.banco->LayoutsRemessa().contains(d.layout))
        throw ErroBoleto(QStringLiteral("Layout de remessa %1 não disponível para o banco %2")
                             .arg(d.layout == LayoutRemessa::C240 ? QStringLiteral("CNAB 240") : QStringLiteral("CNAB 400"),
                                  d.banco->NumeroComDigito()));
    return d.layout == LayoutRemessa::C240 ? LinhasRemessa240(d) : LinhasRemessa400(d);
}

QString NomeArquivoRemessa(const DadosRemessa &d)
{
    return QStringLiteral("CB") + d.geracao.date().toString(QStringLiteral("ddMM"))
           + QString::number(d.numeroRemessa).rightJustified(6, QLatin1Char('0')) + QStringLiteral(".REM");
}

QString CodigoOcorrencia(TipoOcorrencia o)
{
    return o == TipoOcorrencia::RemessaBaixar ? QStringLiteral("02") : QStringLiteral("01");
}

int DiasProtesto(const Titulo &t)
{
    if (!t.DataProtesto.isValid() || !t.Vencimento.isValid())
        return 0;
    // A protest date before the due date is clamped to 0, which callers read as no protest. Due on
    // 10 March with protest on 15 March gives 5.
    return int(qMax<qint64>(0, t.Vencimento.daysTo(t.DataProtesto)));
}

QString TipoInscricaoSacado(const Titulo &t)
{
    return t.Sacado.Pessoa() == TipoPessoa::Juridica ? QStringLiteral("02") : QStringLiteral("01");
}

QString TipoInscricaoCedente(const Cedente &c)
{
    return c.TipoInscricao == TipoPessoa::Juridica ? QStringLiteral("02") : QStringLiteral("01");
}

} // namespace boletos
