#pragma once
// A small text generator for the few documents written as text rather than
// through the DOM (the text form of the signature, the nfeProc envelope):
// an output buffer plus alert lines in the writers' format.

#include <QString>
#include <QStringList>

class TGerador {
public:
    QString ArquivoFormatoXML;
    QStringList ListaDeAlertas;
    QString FormatoAlerta = QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");

    void LimparArquivo() { ArquivoFormatoXML.clear(); }
    void LimparAlertas() { ListaDeAlertas.clear(); }
    // One alert line; nothing for a blank message.
    void wAlerta(const QString &ID, const QString &TAG, const QString &descricao, const QString &alerta);
    // Raw markup, as it stands.
    void wTexto(const QString &texto) { ArquivoFormatoXML += texto; }
    // <TAG>escaped value</TAG> with the size and presence checks of the
    // writers' text fields (a negative maximum means no maximum).
    void wCampoStr(const QString &ID, const QString &TAG, int minimo, int maximo, int ocorrencias,
                   const QString &valor, const QString &descricao);
};

// "&", "<", ">" and '"' as entities; characters XML cannot hold become blanks.
QString EscaparTextoXml(const QString &texto);
// The alert line of a format ("%TAGNIVEL%" stays as it is).
QString FormatarAlerta(const QString &formato, const QString &ID, const QString &TAG,
                       const QString &descricao, const QString &alerta);
