#pragma once
// Files kept in the shop's database (table ARQUIVOS: certificate, pictures,
// logos) with a local copy per station.
#include <QString>

// Local path of the stored file of that role and company (0 = the session's
// company), written under c:\Temp\ (certificates under Certificados\) the
// first time and again after a new upload; empty when there is no usable
// stored file. Nothing is shown to the user.
QString RetornaArquivoBanco(const QString &sTipo, const QString &sPrefixo = QString(), int iCodEmpresa = 0);
