#pragma once
// The file side of the remittances: names, whole writes, reads and the
// folder's entries made durable. ErroBoleto for what cannot be written.
#include "cash_receivables/boletos/CodigoBarras.h"

#include <QByteArray>
#include <QString>

namespace boletos {

// The copies of an account's remittance files in ARQUIVOS.
QString TipoArquivoRemessa(int conta);

// A station's name as file names carry it.
QString EstacaoNoArquivo(QString estacao);

// A name beside `arquivo` that no file has yet, ending in `sufixo`
// (".nao-registrada", then ".nao-registrada-2"...): a file set aside.
QString NomeAfastado(const QString &arquivo, const QString &sufixo);

// Written whole or not at all under `arquivo`: a half file must never
// reach the bank. The messages name the file as `nome`.
void GravaArquivo(const QString &arquivo, const QByteArray &conteudo, const QString &nome);

// The folder's entries on disk: after a power cut, a file named or set
// aside stays so.
void SincronizaPasta(const QString &pasta);

bool LeArquivo(const QString &arquivo, QByteArray &conteudo);
// A file that has `conteudo` under `arquivo`.
bool ArquivoIgual(const QString &arquivo, const QByteArray &conteudo);

} // namespace boletos
