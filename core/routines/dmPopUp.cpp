/*
 * Stores pop-up notices in the first free row and points the global at the latest instance built.
 */
#include "core/routines/dmPopUp.h"

TdmPopUp *dmPopUp = nullptr;

TdmPopUp::TdmPopUp(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmPopUp"));
    m_linhas.resize(5); // five free rows to start with
    dmPopUp = this;
}

TdmPopUp::~TdmPopUp()
{
    // A newer instance may have taken the pointer, so only its current holder clears it.
    if (dmPopUp == this)
        dmPopUp = nullptr;
}

void TdmPopUp::AdicionaMensagem(const QString &sModulo, const QString &sTitulo, const QString &sMensagen)
{
    for (LinhaPopUp &linha : m_linhas) {
        if (linha.sModulo.isEmpty()) {
            linha = {sModulo, sTitulo, sMensagen};
            return;
        }
    }
    m_linhas.append({sModulo, sTitulo, sMensagen});
}
