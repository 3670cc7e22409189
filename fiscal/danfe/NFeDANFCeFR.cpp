/*
 * Routes each print and PDF call of the receipt, the event and the voiding to the engine the
 * printer owns, and holds the receipt settings that need logic. The engine gets a pointer back to
 * the printer, reads its settings while filling the datasets and asks it for the payment text. An
 * export to a file has a second step: the path the engine reports is recorded on the printer. An
 * export to a stream records no path.
 */
#include "fiscal/danfe/NFeDANFCeFR.h"

#include "fiscal/document/NFeModelo.h"

// ------------------------------------------------------ TVUZoNFeDANFCEClass

void TVUZoNFeDANFCEClass::SetImprimeEmUmaLinha(bool v)
{
    // Setting false leaves the other flag alone, so both may be off but never both on.
    m_umaLinha = v;
    if (v)
        m_duasLinhas = false;
}

void TVUZoNFeDANFCEClass::SetImprimeEmDuasLinhas(bool v)
{
    m_duasLinhas = v;
    if (v)
        m_umaLinha = false;
}

QString TVUZoNFeDANFCEClass::ManterDescricaoPagamentos(const TpagCollectionItem &aPagto) const
{
    const QString bandeira = BandeiraCartaoToDescStr(aPagto.tBand);
    const QString autorizacao = aPagto.cAut.isEmpty() ? QString() : QStringLiteral("- Aut: ") + aPagto.cAut;
    QString r;
    // Type and brand each bring a trailing blank, even when the brand has no text, while the
    // authorization brings none. Type plus authorization "123" gives "Cartão de Crédito - Aut:
    // 123".
    if (DescricaoPagamentos & icaTipo)
        r = FormaPagamentoToDescricao(aPagto.tPag, aPagto.xPag) + u' ';
    if (DescricaoPagamentos & icaBandeira)
        r += bandeira + u' ';
    if (DescricaoPagamentos & icaAutorizacao)
        r += autorizacao;
    return r;
}

// --------------------------------------------------------- TVUZoNFeDANFCEFR

TVUZoNFeDANFCEFR::TVUZoNFeDANFCEFR() : m_motor(std::make_unique<TVUZoNFeFRClass>(this)) {}

TVUZoNFeDANFCEFR::~TVUZoNFeDANFCEFR() = default;

void TVUZoNFeDANFCEFR::ImprimirDANFE(TNFe *NFE) { m_motor->ImprimirDANFE(NFE); }

void TVUZoNFeDANFCEFR::ImprimirDANFEResumido(TNFe *NFE) { m_motor->ImprimirDANFEResumido(NFE); }

void TVUZoNFeDANFCEFR::ImprimirDANFEPDF(TNFe *NFE)
{
    m_motor->ImprimirDANFEPDF(NFE);
    DefinirArquivoPDF(m_motor->ArquivoExportado());
}

void TVUZoNFeDANFCEFR::ImprimirDANFEPDF(QIODevice *AStream, TNFe *ANFe) { m_motor->ImprimirDANFEPDF(ANFe, AStream); }

void TVUZoNFeDANFCEFR::ImprimirEVENTO(TNFe *NFE) { m_motor->ImprimirEVENTO(NFE); }

void TVUZoNFeDANFCEFR::ImprimirEVENTOPDF(TNFe *NFE)
{
    m_motor->ImprimirEVENTOPDF(NFE);
    DefinirArquivoPDF(m_motor->ArquivoExportado());
}

void TVUZoNFeDANFCEFR::ImprimirEVENTOPDF(QIODevice *AStream, TNFe *ANFe) { m_motor->ImprimirEVENTOPDF(ANFe, AStream); }

void TVUZoNFeDANFCEFR::ImprimirINUTILIZACAO(TNFe *NFE) { m_motor->ImprimirINUTILIZACAO(NFE); }

void TVUZoNFeDANFCEFR::ImprimirINUTILIZACAOPDF(TNFe *NFE)
{
    m_motor->ImprimirINUTILIZACAOPDF(NFE);
    DefinirArquivoPDF(m_motor->ArquivoExportado());
}

void TVUZoNFeDANFCEFR::ImprimirINUTILIZACAOPDF(QIODevice *AStream, TNFe *ANFe)
{
    m_motor->ImprimirINUTILIZACAOPDF(ANFe, AStream);
}
