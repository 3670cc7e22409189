#pragma once
// The quick registration of a table's or delivery's customer (CLIENTE) on
// the register's database. A new customer gets the defaults of the
// company (agreement, credit type); an existing one has only the columns
// the quick form shows changed, so its credit, documents and phones stay.
#include "platform/db/Transaction.h"

#include <QDate>
#include <QString>

struct ClienteRapido {
    int codigo = 0;          // 0: a new customer (the code is drawn and set here)
    QString nome;
    QString endereco, numero, bairro, referencia;
    QString cidade;          // first 30 characters kept
    QString estado;          // "" none
    QString cep;             // as typed ("     -   " counts as empty)
    QString telefone;
    QString ibge;            // 7 digits, "" none
    QString email;
    QDate nascimento;        // invalid: none
    QString cpf, cnpj;       // as typed; "" leaves the column as it was
};

// Inserts or updates the customer in `tr` (not committed) and returns its code.
int GravaClienteRapido(pdv::db::Transaction &tr, ClienteRapido &c, int codEmpresa);

// CLIENTE.COD_CLI of the customer with that CPF (masked as stored); 0 when none.
int ClientePorCpf(pdv::db::Transaction &tr, const QString &cpf);
// True when the code exists in CLIENTE.
bool ClienteExiste(pdv::db::Transaction &tr, int codigo);
