#pragma once
// The demo database with the product and customer screens' modules, and
// the special-password window answered with ADMIN's password.
#include "core/data/Modulos.h"
#include "core/screens/USenhaEspecial.h"
#include "tests/core/test_dm_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

class TelasProdutos : public DmDemo {
protected:
    void SetUp() override
    {
        DmDemo::SetUp();
        CriaModulosPadrao();
        sNomeUsuario = QStringLiteral("ADMIN");
        iCodUsuario = 1;
    }
    void TearDown() override
    {
        LiberaModulosPadrao();
        DmDemo::TearDown();
    }
    // Answers every special-password window that opens during the test
    // (ADMIN's password, or a cancel), recording the codes asked.
    void LiberaSenhas(bool conceder)
    {
        m_conceder = conceder;
        if (!m_vigia) {
            m_vigia = new QTimer;
            m_vigia->setInterval(5);
            QObject::connect(m_vigia, &QTimer::timeout, [this] { RespondeSenha(); });
            m_vigia->start();
        }
    }
    void RespondeSenha()
    {
        if (!FrmSenhaEspecial || !FrmSenhaEspecial->isVisible() || FrmSenhaEspecial->property("respondida").toBool())
            return;
        FrmSenhaEspecial->setProperty("respondida", true);
        pedidos << FrmSenhaEspecial->sCodigoAutorizacao;
        if (m_conceder) {
            FrmSenhaEspecial->meSenha->setText(QStringLiteral("1234"));
            FrmSenhaEspecial->btnConfirmarClick();
        } else {
            FrmSenhaEspecial->btnCancelar->click();
        }
    }
    ~TelasProdutos() override { delete m_vigia; }

    QStringList pedidos;
    QTimer *m_vigia = nullptr;
    bool m_conceder = true;
};
