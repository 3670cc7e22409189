#pragma once
// The program started against a fresh demo database, as main() starts it
// (tests/support/ProgramaFixture.h), with a helper that points VidOdo.ini at
// another database or register/server layout.
#include "core/Logs.h"
#include "core/USelEmp.h"
#include "core/untFuncoes.h"
#include "platform/db/Query.h"
#include "tests/support/ProgramaFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTimer>

class InicioDemo : public ProgramaFixture {
protected:
    // OFFLINE and the database of register and server (default: the copy).
    void EscreveIni(const QString &offline, const QString &caminho = QString())
    {
        const QString db = caminho.isEmpty() ? base->path() : caminho;
        const QString secao = QStringLiteral("ConfiguracaoLocal");
        GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("CaminhoBancoPAF"), db);
        GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("CaminhoBancoServer"), db);
        GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("OFFLINE"), offline);
    }
};
