// The emission of a recorded sale's NFC-e: authorized, in contingency,
// refused, and the answers that leave the authority's verdict open.
#include "apoio_venda.h"

#include "sale/data/GerenciaNFCe.h"

using namespace venda_teste;

class EmissaoNFCe : public VendaNFCe {
protected:
    VendaGravada Le(int venda) { return LeVendaGravada(*base, venda); }
    void Forma(const char *forma)
    {
        Executa(QStringLiteral("UPDATE PARAMETROS SET NFCE_FORMA_ENVIO = '%1'").arg(QLatin1String(forma)));
    }
    QStringList Atencoes() const { return prompt.textos(PromptKind::Atencao); }
};

TEST_F(EmissaoNFCe, VendaAutorizadaGuardaProtocoloXmlEQRCodeEImprime)
{
    int reconstrucoes = 0;
    ReconstroiFormasPagamento = [&] { ++reconstrucoes; };
    const int venda = VendaTresItens();
    EXPECT_FALSE(FechaCupomFiscal(MODELO_NFCE)) << Atencoes().join("\n").toStdString();
    ReconstroiFormasPagamento = nullptr;

    const VendaGravada v = Le(venda);
    ASSERT_EQ(v.chave.size(), 44);
    EXPECT_EQ(v.protocolo, "152260000000001");
    EXPECT_EQ(v.statusFiscal, 0);
    EXPECT_EQ(v.etapa, "F");
    EXPECT_TRUE(v.qrcode.contains(v.chave));
    // The authorized document as kept: the signed NFe and the protocol as received.
    EXPECT_TRUE(v.xml.contains("<nfeProc")) << v.xml.left(200).toStdString();
    EXPECT_TRUE(v.xml.contains(AutoridadeTeste::ProtNFe(v.chave, "152260000000001", AutoridadeTeste::Digest(v.xml))));
    EXPECT_EQ(impressora->impressos, QStringList{v.chave + "|152260000000001|1"});
    EXPECT_EQ(reconstrucoes, 0);
    EXPECT_TRUE(Atencoes().isEmpty()) << Atencoes().join("\n").toStdString();
    ASSERT_EQ(autoridade->recebidas().size(), 1);
    EXPECT_TRUE(DocumentoValido("autorizada", lerArquivo(autoridade->recebidas().first()), false));

    // Sending it again sends nothing: the sale has its receipt.
    autoridade->chamadas.clear();
    EXPECT_TRUE(EmiteNFCe(venda));
    EXPECT_TRUE(autoridade->chamadas.isEmpty());
    EXPECT_EQ(Le(venda).xml, v.xml);
}

TEST_F(EmissaoNFCe, AutorizadaComCelularDoCupomEnfileiraOsDoisSms)
{
    CriaModulosPadrao();
    ChamadasModulos().chamadas.clear();
    Executa("UPDATE PARAMETROS SET EVENTO_SMS_FECHA_VENDA = 'S'");
    sNomeFantasia = QStringLiteral("Mercadinho");
    sTelefoneEmpresa = QStringLiteral("(62) 3333-4444");
    const int venda = VendaTresItens();
    Executa(QStringLiteral("UPDATE VENDAS SET R04_NOME_CLIENTE = 'ANA', R04_CNPJ_CLIENTE = '529.982.247-25', "
                           "R04_CELULAR_CLIENTE = ' (62) 98111-2222 ' WHERE COD_VEN = %1")
                .arg(venda));
    ASSERT_TRUE(EmiteNFCe(venda));
    const QStringList sms = ChamadasModulos().chamadas.filter("InsereSmsMysql(");
    ASSERT_EQ(sms.size(), 2) << ChamadasModulos().chamadas.join("\n").toStdString();
    const QString chave = Le(venda).chave;
    EXPECT_TRUE(sms[0].startsWith("InsereSmsMysql(||(62) 98111-2222|ANA#####COMPRA REALIZADA#####em Mercadinho#####"
                                  "Fone: (62) 3333-4444#####Vend: 1: LOJA#####Operador: 1: ADMIN#####"
                                  "Valor RS 59,00: #####Desconto de RS 1,00: #####em "))
        << sms[0].toStdString();
    EXPECT_TRUE(sms[1].startsWith("InsereSmsMysql(||(62) 98111-2222||"));
    EXPECT_TRUE(sms[1].contains(chave + "-nfe.pdf|S)")) << sms[1].toStdString();
    // The consumer of the receipt is the document's recipient.
    const QString xml = lerArquivo(autoridade->recebidas().first());
    EXPECT_TRUE(xml.contains("<dest><CPF>52998224725</CPF><xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR "
                             "FISCAL</xNome><indIEDest>9</indIEDest></dest>"))
        << xml.toStdString();
    LiberaModulosPadrao();
}

TEST_F(EmissaoNFCe, SemRedeNoModoAutomaticoEmiteEmContingencia)
{
    Forma("A");
    autoridade->modo = AutoridadeTeste::Modo::Inalcancavel;
    const int venda = VendaTresItens();
    EXPECT_FALSE(FechaCupomFiscal(MODELO_NFCE));

    const VendaGravada v = Le(venda);
    EXPECT_EQ(v.statusFiscal, 1);
    EXPECT_TRUE(v.contingencia);
    EXPECT_TRUE(v.protocolo.isEmpty());
    EXPECT_EQ(v.etapa, "F");
    EXPECT_EQ(v.chave.mid(34, 1), "9") << v.chave.toStdString(); // tpEmis of the key
    EXPECT_EQ(impressora->impressos, QStringList{v.chave + "||1"});
    // The cashier reads which receipt to hand over; the transport's words go
    // to the log only.
    EXPECT_EQ(Atencoes(), QStringList{QString::fromUtf8("CUPOM FISCAL EMITIDO EM CONTIGÊNCIA\rVenda %1: entregue ao "
                                                         "cliente o cupom que acabou de sair, o da NFC-e %2.\rSem "
                                                         "conexão com a SEFAZ: a NFC-e será enviada em Gerenciar NFC-e "
                                                         "(F6) quando a conexão voltar.")
                                           .arg(venda)
                                           .arg(v.numero)});
    EXPECT_EQ(LogNFCe(venda), QStringList{"NFCE Erro no Envio:\r" + autoridade->erroRede});
    EXPECT_TRUE(v.xml.contains("<tpEmis>9</tpEmis>"));
    EXPECT_TRUE(v.xml.contains("<xJust>Problema na conexao com a internet no estabelecimento.</xJust>"));
    EXPECT_TRUE(DocumentoValido("contingencia", v.xml, false));
    // Kept compressed in the row, the plain column left empty.
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE COD_VEN = %1 AND NFCE_XML IS NULL AND "
                                   "OCTET_LENGTH(NFCE_XML_GZ) < %2")
                        .arg(venda)
                        .arg(v.xml.toUtf8().size() / 2))
                  .toInt(),
              1);

    // The contingency document is the sale's receipt: never made again.
    autoridade->modo = AutoridadeTeste::Modo::Autoriza;
    autoridade->chamadas.clear();
    EXPECT_TRUE(EmiteNFCe(venda));
    EXPECT_TRUE(autoridade->chamadas.isEmpty());
    EXPECT_EQ(Le(venda).statusFiscal, 1);
    EXPECT_EQ(Le(venda).xml, v.xml);
}

// A stored document cut short (a value half written) is refused, and the
// sale's log says why in plain words: nothing sent, nothing made again.
TEST_F(EmissaoNFCe, DocumentoGuardadoCortadoRecusadoDizendoPorQue)
{
    Forma("A");
    autoridade->modo = AutoridadeTeste::Modo::Inalcancavel;
    const int venda = VendaTresItens();
    EXPECT_FALSE(FechaCupomFiscal(MODELO_NFCE));
    Executa(QStringLiteral("UPDATE VENDAS SET NFCE_XML_GZ = SUBSTRING(NFCE_XML_GZ FROM 1 FOR 40) WHERE COD_VEN = %1")
                .arg(venda));
    autoridade->modo = AutoridadeTeste::Modo::Autoriza;
    autoridade->chamadas.clear();
    EXPECT_FALSE(EmiteNFCe(venda));
    EXPECT_TRUE(autoridade->chamadas.isEmpty());
    EXPECT_EQ(LogNFCe(venda).value(1),
              QString::fromUtf8("Erro ao Enviar NFCE:\rO XML guardado da NFC-e desta venda está danificado (Dados "
                                "compactados inválidos (fim inesperado)); nada foi feito com ele."))
        << LogNFCe(venda).join("|").toStdString();
}

TEST_F(EmissaoNFCe, ModoContingenciaNaoChamaAAutoridade)
{
    Forma("C");
    const int venda = VendaTresItens();
    EXPECT_FALSE(FechaCupomFiscal(MODELO_NFCE));
    EXPECT_TRUE(autoridade->chamadas.isEmpty());
    const VendaGravada v = Le(venda);
    EXPECT_EQ(v.statusFiscal, 1);
    EXPECT_EQ(v.chave.mid(34, 1), "9");
    EXPECT_TRUE(LogNFCe(venda).isEmpty());
    EXPECT_EQ(impressora->impressos.size(), 1);
    EXPECT_TRUE(DocumentoValido("modo-contingencia", v.xml, false));
}

TEST_F(EmissaoNFCe, RecusaGuardaLogEONumeroQueASegundaTentativaReusa)
{
    struct Caso {
        const char *forma;
        int cStat;
        const char *motivo;
        const char *log;
    };
    const Caso casos[] = {
        {"N", 213, "Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital",
         "NFCE Rejeitada:\r213: Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"},
        // A refusal never falls back to contingency, even in mode "A".
        {"A", 213, "Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital",
         "NFCE Rejeitada:\r213: Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"},
        {"A", 778, "Rejeição: Informado NCM inexistente", "Erro ao Enviar NFCE:\r778 - Rejeição: Informado NCM inexistente"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.log);
        Forma(c.forma);
        autoridade->modo = AutoridadeTeste::Modo::Recusa;
        autoridade->cStatRecusa = c.cStat;
        autoridade->motivoRecusa = QString::fromUtf8(c.motivo);
        int reconstrucoes = 0;
        ReconstroiFormasPagamento = [&] { ++reconstrucoes; };
        const int venda = VendaTresItens();
        iCodVendaAtual = venda;
        EXPECT_TRUE(FechaCupomFiscal(MODELO_NFCE));
        ReconstroiFormasPagamento = nullptr;
        EXPECT_EQ(reconstrucoes, 1);
        EXPECT_EQ(LogNFCe(venda), QStringList{QString::fromUtf8(c.log)});
        const VendaGravada recusada = Le(venda);
        EXPECT_GT(recusada.numero, 0);
        EXPECT_TRUE(recusada.protocolo.isEmpty());
        EXPECT_EQ(recusada.statusFiscal, 0);
        EXPECT_EQ(recusada.etapa, "F");
        EXPECT_TRUE(impressora->impressos.isEmpty());

        // Sent again (the management screen's resend): same number, authorized.
        autoridade->modo = AutoridadeTeste::Modo::Autoriza;
        EXPECT_TRUE(EmiteNFCe(venda));
        const VendaGravada autorizada = Le(venda);
        EXPECT_EQ(autorizada.numero, recusada.numero);
        EXPECT_EQ(autorizada.chave, recusada.chave);
        EXPECT_FALSE(autorizada.protocolo.isEmpty());
        impressora->impressos.clear();
        prompt.limpa();
    }
}

TEST_F(EmissaoNFCe, FalhaDeConexaoSemContingencia)
{
    struct Caso {
        const char *forma;
        const char *erro;
    };
    // Mode "N" never falls back; a text with one of the words that rule it
    // out does not either in mode "A".
    const Caso casos[] = {{"N", "Não foi possível conectar ao servidor da SEFAZ"},
                          {"A", "Falha na conexão com o servidor da SEFAZ"}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.erro);
        Forma(c.forma);
        autoridade->modo = AutoridadeTeste::Modo::Inalcancavel;
        autoridade->erroRede = QString::fromUtf8(c.erro);
        const int venda = VendaTresItens();
        EXPECT_FALSE(EmiteNFCe(venda));
        EXPECT_EQ(LogNFCe(venda), QStringList{"Erro ao Enviar NFCE:\r" + QString::fromUtf8(c.erro)});
        const VendaGravada v = Le(venda);
        EXPECT_EQ(v.statusFiscal, 0);
        EXPECT_FALSE(v.contingencia);
        EXPECT_EQ(v.etapa, "F"); // it never got there: a resend may build it again
        EXPECT_TRUE(impressora->impressos.isEmpty());
    }
}

TEST_F(EmissaoNFCe, EnvioSemRespostaEResolvidoPelaConsultaSemReenviar)
{
    // The authority authorized it, the answer was lost: the query finds it.
    autoridade->modo = AutoridadeTeste::Modo::AutorizaSemResponder;
    const int venda = VendaTresItens();
    ASSERT_TRUE(EmiteNFCe(venda));
    const VendaGravada v = Le(venda);
    EXPECT_EQ(autoridade->chamadas, QStringList({"Autoriza(" + v.chave + ")", "Consulta(" + v.chave + ")"}));
    EXPECT_EQ(v.protocolo, "152260000000001");
    EXPECT_EQ(autoridade->recebidas().size(), 1);
    EXPECT_EQ(impressora->impressos.size(), 1);
}

TEST_F(EmissaoNFCe, EnvioSemRespostaEConsultaInalcancavelAguardaAConsultaSeguinte)
{
    struct Caso {
        const char *nome;
        AutoridadeTeste::Modo modo; // what really happened to the first send
        QStringList seguinte;       // the calls of the next attempt
    };
    const Caso casos[] = {
        {"autorizada no primeiro envio", AutoridadeTeste::Modo::AutorizaSemResponder, {"Consulta"}},
        {"perdida no caminho", AutoridadeTeste::Modo::SemResposta, {"Consulta", "Autoriza"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Forma("N");
        autoridade->modo = c.modo;
        autoridade->consultaAlcancavel = false;
        autoridade->chamadas.clear();
        const int venda = VendaTresItens();
        EXPECT_FALSE(EmiteNFCe(venda));
        const VendaGravada pendente = Le(venda);
        EXPECT_EQ(pendente.etapa, "E"); // may be at the authority: asked first next time
        EXPECT_TRUE(pendente.protocolo.isEmpty());

        autoridade->modo = AutoridadeTeste::Modo::Autoriza;
        autoridade->consultaAlcancavel = true;
        autoridade->chamadas.clear();
        ASSERT_TRUE(EmiteNFCe(venda));
        QStringList chamadas;
        for (const QString &ch : autoridade->chamadas)
            chamadas << ch.section(QLatin1Char('('), 0, 0);
        EXPECT_EQ(chamadas, c.seguinte);
        const VendaGravada final = Le(venda);
        EXPECT_EQ(final.numero, pendente.numero);
        EXPECT_EQ(final.chave, pendente.chave);
        EXPECT_FALSE(final.protocolo.isEmpty());
        EXPECT_EQ(final.etapa, "F");
        impressora->impressos.clear();
        prompt.limpa();
    }
    // One document per number at the authority.
    EXPECT_EQ(autoridade->autorizadas().size(), 2);
}

TEST_F(EmissaoNFCe, ContingenciaQueNaoSeAssinaNaoImprimeNemContaComoEmitida)
{
    Forma("A");
    autoridade->modo = AutoridadeTeste::Modo::Inalcancavel;
    // The certificate goes away between the normal attempt and the contingency.
    autoridade->aoReceber = [] { DM->NFCe().Configuracoes().Certificados().SetArquivoPFX("/nao/existe.pfx"); };
    const int venda = VendaTresItens();
    EXPECT_FALSE(EmiteNFCe(venda));
    const VendaGravada v = Le(venda);
    EXPECT_EQ(v.statusFiscal, 0);
    EXPECT_FALSE(v.contingencia);
    EXPECT_TRUE(impressora->impressos.isEmpty());
    const QStringList log = LogNFCe(venda);
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[1].startsWith("Erro ao Enviar NFCE:\r")) << log[1].toStdString();
    EXPECT_FALSE(Atencoes().join("\n").contains(QString::fromUtf8("CUPOM FISCAL EMITIDO EM CONTIGÊNCIA")));
}

// A printer that fails is no sending error: told once, the receipt stays
// authorized and waits for its reprint from the management screen; the
// next starts list it in one message and never print it by themselves.
TEST_F(EmissaoNFCe, ImpressoraQueFalhaDepoisDaAutorizacaoDeixaAReimpressaoParaAGerencia)
{
    impressora->falha = true;
    const int venda = VendaTresItens();
    EXPECT_TRUE(EmiteNFCe(venda));
    const VendaGravada v = Le(venda);
    EXPECT_FALSE(v.protocolo.isEmpty());
    EXPECT_EQ(v.statusFiscal, 0);
    EXPECT_EQ(v.etapa, "R");
    const QString aviso = QString::fromUtf8("NFC-e autorizada; a impressão falhou: Impressora não encontrada: "
                                            "EPSON TM-T20\rReimprima pela gerência de NFC-e (Ctrl+G).");
    EXPECT_EQ(LogNFCe(venda), QStringList{aviso});
    EXPECT_EQ(Atencoes(), QStringList{aviso});

    // Two starts without a printer: nothing printed, nothing sent, one message each.
    for (int inicio = 0; inicio < 2; ++inicio) {
        prompt.limpa();
        autoridade->chamadas.clear();
        EXPECT_EQ(ConcluiVendasPendentes(), 0);
        EXPECT_TRUE(impressora->impressos.isEmpty());
        EXPECT_TRUE(autoridade->chamadas.isEmpty());
        ASSERT_EQ(Atencoes().size(), 1);
        EXPECT_EQ(Atencoes()[0], QString::fromUtf8("NFC-e sem impressão, a reimprimir pela gerência de NFC-e "
                                                   "(Ctrl+G):\rVenda %1, NFC-e 1 (autorizada)")
                                     .arg(venda));
    }
    EXPECT_EQ(LogNFCe(venda).size(), 1);

    // Reprinted from the management screen: done, no longer listed.
    impressora->falha = false;
    const std::optional<NFCeDaVenda> nv = LeVendaNFCe(venda);
    ASSERT_TRUE(nv.has_value());
    ImprimeNFCe(*nv);
    EXPECT_EQ(impressora->impressos, QStringList{v.chave + "|152260000000001|1"});
    EXPECT_EQ(Le(venda).etapa, "F");
    prompt.limpa();
    EXPECT_EQ(ConcluiVendasPendentes(), 0);
    EXPECT_TRUE(Atencoes().isEmpty()) << Atencoes().join("\n").toStdString();
}

// A receipt stored before a kill and not printed yet is printed at the next
// start; when that print fails too, one message tells it, not one per sale.
TEST_F(EmissaoNFCe, ReinicioComImpressoraFalhandoDizTudoNumaMensagem)
{
    QList<int> vendas;
    for (int i = 0; i < 2; ++i) {
        vendas << VendaTresItens();
        ASSERT_TRUE(EmiteNFCe(vendas.last()));
    }
    Executa(QStringLiteral("UPDATE VENDAS SET NFCE_ETAPA = 'I' WHERE COD_VEN IN (%1, %2)").arg(vendas[0]).arg(vendas[1]));
    impressora->falha = true;
    impressora->impressos.clear();
    autoridade->chamadas.clear();
    prompt.limpa();
    EXPECT_EQ(ConcluiVendasPendentes(), 2);
    ASSERT_EQ(Atencoes().size(), 1) << Atencoes().join("\n").toStdString();
    const QString texto = Atencoes()[0];
    for (int v : vendas) {
        EXPECT_TRUE(texto.contains(QString::fromUtf8("Venda %1: NFC-e autorizada; a impressão falhou: Impressora não "
                                                     "encontrada: EPSON TM-T20 Reimprima")
                                       .arg(v)))
            << texto.toStdString();
        EXPECT_EQ(Le(v).etapa, "R");
    }
    EXPECT_TRUE(texto.contains(QString::fromUtf8("Venda %1, NFC-e 2 (autorizada)").arg(vendas[1]))) << texto.toStdString();
    EXPECT_TRUE(autoridade->chamadas.isEmpty()) << autoridade->chamadas.join("\n").toStdString();
}

TEST_F(EmissaoNFCe, FalhasAntesDoEnvioFicamNoLog)
{
    // A product without a valid NCM stops the emission before anything is sent.
    Executa("UPDATE PRODUTO SET COD_NCM = '1905909' WHERE COD_PRO = 2");
    const int semNcm = VendaTresItens();
    EXPECT_FALSE(EmiteNFCe(semNcm));
    EXPECT_EQ(LogNFCe(semNcm),
              QStringList{QString::fromUtf8("Existem produtos SEM ou COM [NCM inválidos]:\rProduto: 2 - FEIJAO CARIOCA 1KG\r")});
    EXPECT_TRUE(autoridade->chamadas.isEmpty());
    Executa("UPDATE PRODUTO SET COD_NCM = '19059090' WHERE COD_PRO = 2");

    // A sale without payments cannot complete its payment group.
    const int semPagamento = VendaTresItens();
    Executa(QStringLiteral("DELETE FROM VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = %1").arg(semPagamento));
    EXPECT_FALSE(EmiteNFCe(semPagamento));
    EXPECT_EQ(LogNFCe(semPagamento), QStringList{QString::fromUtf8("Erro ao Enviar NFCE:\rA venda não tem formas de pagamento gravadas")});

    // A code outside its table names the product and the field, and numbers nothing.
    Executa("UPDATE PRODUTO SET CST_CF_EST = '095', NOME_PRO = 'ACUCAR CRISTAL 1KG' WHERE COD_PRO = 3");
    const int cstInvalido = VendaTresItens();
    EXPECT_FALSE(EmiteNFCe(cstInvalido));
    EXPECT_EQ(LogNFCe(cstInvalido),
              QStringList{QString::fromUtf8("Produto 3 ACUCAR CRISTAL 1KG: CST 095 inválido para empresa do Regime "
                                            "Normal (CRT 3); informe a origem e o CST, como 000 (PRODUTO.CST_CF_EST)")});
    EXPECT_TRUE(Le(cstInvalido).numero == 0);
    EXPECT_TRUE(autoridade->chamadas.isEmpty());
    EXPECT_TRUE(impressora->impressos.isEmpty());
}

TEST_F(EmissaoNFCe, ContingenciaNaoImpressaSeReimprimePelaGerencia)
{
    Forma("C");
    impressora->falha = true;
    const int venda = VendaTresItens();
    EXPECT_TRUE(EmiteNFCe(venda)); // emitted; the printer's failure is told
    const VendaGravada v = Le(venda);
    EXPECT_EQ(v.statusFiscal, 1);
    EXPECT_EQ(v.etapa, "R");
    EXPECT_EQ(LogNFCe(venda), QStringList{QString::fromUtf8("NFC-e emitida em contingência; a impressão falhou: "
                                                            "Impressora não encontrada: EPSON TM-T20\rReimprima pela "
                                                            "gerência de NFC-e (Ctrl+G).")});

    impressora->falha = false;
    EXPECT_EQ(ConcluiVendasPendentes(), 0);
    EXPECT_TRUE(impressora->impressos.isEmpty());
    // The contingency receipt the customer is owed prints from the management screen.
    const std::optional<NFCeDaVenda> nv = LeVendaNFCe(venda);
    ASSERT_TRUE(nv.has_value());
    ImprimeNFCe(*nv);
    EXPECT_EQ(impressora->impressos, QStringList{v.chave + "||1"});
    const VendaGravada depois = Le(venda);
    EXPECT_EQ(depois.etapa, "F");
    EXPECT_EQ(depois.statusFiscal, 1); // printed again, not emitted again
    EXPECT_EQ(depois.xml, v.xml);
    // Once printed, it is a contingency receipt like any other.
    prompt.limpa();
    ImprimeNFCe(*LeVendaNFCe(venda));
    EXPECT_EQ(Atencoes(), QStringList{QString::fromUtf8("NFCe em CONTINGENCIA\rNão pode ser impressa!")});
}
