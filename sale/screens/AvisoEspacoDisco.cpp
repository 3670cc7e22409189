/*
 * Drives a label that warns of low disk space. The constructor leaves it hidden and starts a
 * one-second timer; each tick runs Verifica, which turns the room read into a level from 0 to 2
 * and hides, words or colours the band to match. The last level is kept between ticks so that the
 * style changes only with it.
 */
#include "sale/screens/AvisoEspacoDisco.h"

#include "core/routines/Mensagens.h"
#include "platform/db/Engine.h"
#include "platform/os/EspacoEmDisco.h"
#include "sale/data/UECF.h"

#include <QDir>
#include <QTimer>

AvisoEspacoDisco::AvisoEspacoDisco(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("lblEspacoDisco"));
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setMargin(4);
    QFont f = font();
    f.setPointSize(12);
    f.setBold(true);
    setFont(f);
    hide();
    // Ticks use the default argument, so they update the band and never open a message.
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("TimerEspacoDisco"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] { Verifica(); });
    m_timer->start();
}

void AvisoEspacoDisco::Verifica(bool avisaNaTela)
{
    // The lock files the engine made or grew since the last look.
    pdv::os::reservaBlocosDasTravas(pdv::db::currentLockFolder());
    const pdv::os::EspacoLivre e = EspacoDaVenda();
    // The minimum is tested first, so room that is under both limits gives 2 and not 1.
    const int nivel = e.abaixoDoMinimo() ? 2 : e.naReserva() ? 1 : 0;
    if (nivel == 0) {
        hide();
    } else {
        const QString texto = pdv::os::avisoPoucoEspaco(e);
        if (texto != text())
            setText(texto);
        // m_nivel starts at -1, so the first warning gets its colours; a later step from 1 to 2
        // turns yellow to red.
        if (nivel != m_nivel)
            setStyleSheet(nivel == 2 ? QStringLiteral("background-color: #c00000; color: white;")
                                     : QStringLiteral("background-color: #ffd200; color: black;"));
        show();
    }
    // Stored before any message opens, so a tick that runs meanwhile compares with the current
    // level.
    m_nivel = nivel;
    if (!avisaNaTela || nivel == 0)
        return;
    const QString pasta = QDir::toNativeSeparators(e.pasta), livres = pdv::os::textoTamanho(e.livres),
                  minimo = pdv::os::textoTamanho(pdv::os::kEspacoMinimo);
    if (nivel == 2)
        MensagemAtencao(QStringLiteral("Não há espaço livre suficiente no disco:\r%1\rLivres: %2 (o mínimo é %3).\r"
                                       "Até que se libere espaço nesse disco, o PDV não grava itens nem fechamentos de "
                                       "venda.")
                            .arg(pasta, livres, minimo));
    else
        MensagemAtencao(QStringLiteral("Pouco espaço livre no disco:\r%1\rLivres: %2.\rLibere espaço nesse disco: "
                                       "com menos de %3 livres o PDV deixa de gravar itens e fechamentos de venda.")
                            .arg(pasta, livres, minimo));
}
