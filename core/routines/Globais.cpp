/*
 * Defines the storage of the checkout's global state and the functions that bring it back to its
 * starting values. The fields that audit rows record are references into the object returned by
 * Auditoria(), so a write through either name is seen by both; the other variables own their
 * value. Binding them during static initialization works because Auditoria() builds its object on
 * the first call.
 */
#include "core/routines/Globais.h"

QString sSistema = QString::fromLatin1(SISTEMA_PADRAO);
QString &sVersao = Auditoria().sVersao;
QString sSoftwareHouse;
QString sArquivoLogConexao;

int &iCodEmpresa = Auditoria().iCodEmpresa;
int &iCodCaixa = Auditoria().iCodCaixa;
int &iCodUsuario = Auditoria().iCodUsuario;
QString sNomeUsuario;
bool bSuperUsuario = false;
bool bOnline = true;
int iStatusInternet = -1;

QString sNomeFantasia, sSlogan, sRazaoSocial, sCNPJEmpresa, sEmailEmpresa, sResponsavelEmpresa, sCidadeEmpresa,
    sEstadoEmpresa, sEnderecoEmpresa, sTelefoneEmpresa, sTelefone2Empresa, sTelefoneAtendimento, sSiteEmpresa,
    sSkypeEmpresa, sBairroEmpresa, sNumeroEmpresa, sCEPEmpresa, sCaminhoFotoEmpresa;

int iIdCaixa = 0;
int iCodUsuarioCaixa = 0;
QString sUsuarioCaixa;
int iModeloDocumentoCaixa = MODELO_NAO_FISCAL;
int iModeloDocumento = MODELO_NAO_FISCAL;
int iIndiceGaveta = 0;
bool bTruncar = false;
bool bTefCaixa = false;
int iTefModo = 0;
QString sOperadorasCartaoCaixa;
int iCodES = 0;
bool bAlterarPreco = false;
bool bTabelaPrecoPrazo = false;
double fFatorAcrescimoTPV = 0.0;
QString sFormaEnvioNFCe;
QString sFormatoImpressao;
QString sCaminhoImpressora;
int iModeloBalanca = 0;
QString sPortaBalanca;
int iBaudBalanca = 0;
bool bBalancaAtiva = false;

QDateTime dDataHoraAtual;
int wAnoAtual = 0, wMesAtual = 0, wDiaAtual = 0;

QDateTime DataHoraAtual()
{
    // A default QDateTime is invalid, which marks the time before the first tick. A clock
    // installed with DefineRelogioLogs must not call this function in that state, or the two would
    // call each other without end.
    return dDataHoraAtual.isValid() ? dDataHoraAtual : DataHoraAtualLogs();
}

int &iLibCodCliente = Auditoria().iLibCodCliente;
int &iLibCodFornecedor = Auditoria().iLibCodFornecedor;
int &iLibCodReceber = Auditoria().iLibCodReceber;
int &iLibCodPagar = Auditoria().iLibCodPagar;
int &iLibCodOrcamento = Auditoria().iLibCodOrcamento;
int &iLibCodVenda = Auditoria().iLibCodVenda;
int &iLibCodNF = Auditoria().iLibCodNF;
int &iLibCodProduto = Auditoria().iLibCodProduto;
int &iLibCodCredDeb = Auditoria().iLibCodCredDeb;
int &iLibCodVendedor = Auditoria().iLibCodVendedor;
int &iLibCodOS = Auditoria().iLibCodOS;
int &iLibUsuarioAutorizou = Auditoria().iLibUsuarioAutorizou;
QString sMotivoLiberacao;

void LimpaContextoLiberacao()
{
    // These assignments write straight into the audit context. RegistraLiberacao reads the codes
    // from there, so clear them only after it has run.
    iLibCodCliente = iLibCodFornecedor = iLibCodReceber = iLibCodPagar = iLibCodOrcamento = iLibCodVenda =
        iLibCodNF = iLibCodProduto = iLibCodCredDeb = iLibCodVendedor = iLibCodOS = 0;
    iLibUsuarioAutorizou = 0;
    sMotivoLiberacao.clear();
}

void ReiniciaGlobais()
{
    // Assigns into the existing object, so the references above stay bound. This also resets the
    // version, the session codes and both database pointers, which is why they do not appear
    // below; audit rows need the pointers set again.
    Auditoria() = ContextoAuditoria();
    sSistema = QString::fromLatin1(SISTEMA_PADRAO);
    sSoftwareHouse.clear();
    sArquivoLogConexao.clear();
    sNomeUsuario.clear();
    bSuperUsuario = false;
    bOnline = true;
    iStatusInternet = -1;
    // The list holds addresses so that clear() reaches the globals themselves. A new text global
    // has to be added here or it keeps its value across a reset.
    for (QString *s : {&sNomeFantasia, &sSlogan, &sRazaoSocial, &sCNPJEmpresa, &sEmailEmpresa, &sResponsavelEmpresa,
                       &sCidadeEmpresa, &sEstadoEmpresa, &sEnderecoEmpresa, &sTelefoneEmpresa, &sTelefone2Empresa,
                       &sTelefoneAtendimento, &sSiteEmpresa, &sSkypeEmpresa, &sBairroEmpresa, &sNumeroEmpresa,
                       &sCEPEmpresa, &sCaminhoFotoEmpresa, &sUsuarioCaixa, &sOperadorasCartaoCaixa,
                       &sFormaEnvioNFCe, &sFormatoImpressao, &sCaminhoImpressora, &sPortaBalanca})
        s->clear();
    iIdCaixa = iCodUsuarioCaixa = 0;
    iModeloDocumentoCaixa = iModeloDocumento = MODELO_NAO_FISCAL;
    iIndiceGaveta = iTefModo = iCodES = iModeloBalanca = iBaudBalanca = 0;
    bTruncar = bTefCaixa = bAlterarPreco = bTabelaPrecoPrazo = bBalancaAtiva = false;
    fFatorAcrescimoTPV = 0.0;
    dDataHoraAtual = QDateTime();
    wAnoAtual = wMesAtual = wDiaAtual = 0;
    // The codes are already zero from the assignment to Auditoria(); this call matters for
    // sMotivoLiberacao, which lives outside that context.
    LimpaContextoLiberacao();
}
