#pragma once
// Product services of the central data module (TDM::BuscaCodigoProduto,
// TabelaPreco, BuscaEstoqueProduto, AnalizaNCM...): the hooks they need
// from screens that live in other subsystems.
#include <QString>

#include <functional>

// Opens the product look-up on one product in its editing mode (look-up by
// "Código", every situation, first classification, search, and capture
// when exactly one product came back). Set by the products subsystem;
// unset, AbreCadastroProdutoSimplificado does nothing.
void DefineAberturaCadastroProduto(std::function<void(int iCodPro)> abre);

// Opens a local file with the desktop's default application (tests replace
// it). Empty: the desktop's program (xdg-open).
void DefineAbridorArquivos(std::function<bool(const QString &caminho)> abre);

// Folder of the CEST table: c:\ZelkorPaf for this brand, c:\TavondPaf for
// the other, as mapped on this machine.
QString PastaTabelaCEST();
