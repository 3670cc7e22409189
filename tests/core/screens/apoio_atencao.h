#pragma once
// The attention window as the program makes it, for a test: the program's
// folder a temporary one (the window reads its settings there), the station
// `id`; the window and the folder go at the end.
#include "core/routines/untFuncoes.h"
#include "core/screens/FrmAtencao.h"

#include <QByteArray>
#include <QTemporaryDir>

class AtencaoDeTeste {
public:
    explicit AtencaoDeTeste(const IdentificacaoEstacao &id = {}) : m_homeAntes(qgetenv("PDV_HOME"))
    {
        qputenv("PDV_HOME", m_pasta.path().toLocal8Bit());
        ReiniciaPastaProgramaIni();
        TfrmAtencao::setFonteIdentificacao([id] { return id; });
        janela = CriaFrmAtencao();
    }
    ~AtencaoDeTeste()
    {
        DestroiFrmAtencao();
        TfrmAtencao::setFonteIdentificacao({});
        if (m_homeAntes.isNull())
            qunsetenv("PDV_HOME");
        else
            qputenv("PDV_HOME", m_homeAntes);
        ReiniciaPastaProgramaIni();
    }
    AtencaoDeTeste(const AtencaoDeTeste &) = delete;
    AtencaoDeTeste &operator=(const AtencaoDeTeste &) = delete;

    TfrmAtencao *janela = nullptr;

private:
    QTemporaryDir m_pasta;
    QByteArray m_homeAntes;
};
