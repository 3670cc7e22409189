#pragma once
// The sale screen's product search as you type: the company's product view
// read once into memory and filtered there, active products whose name
// holds the typed words in their order (a blank stands for anything).
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "platform/db/ResultSet.h"
#endif

#include <QAbstractTableModel>

#include <vector>

// True when the words of `busca` (split at blanks) occur in `nome` in
// that order; letters compared without regard to case.
bool NomeContemPalavras(const QString &nome, const QString &busca);

class ModeloConsultaProduto : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ModeloConsultaProduto(QObject *parent = nullptr);

    // The view's rows; the first column shows COD_PRO when `porCodigo`,
    // else CODIGO_BARRA_PRO.
    void Carrega(pdv::db::ResultSetPtr produtos, bool porCodigo);
    bool Aberta() const { return m_produtos != nullptr; }
    void Filtra(const QString &nome);

    pdv::db::Value Valor(int linha, const QString &campo) const;
    bool PorCodigo() const { return m_porCodigo; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    pdv::db::ResultSetPtr m_produtos;
    std::vector<int> m_linhas;
    bool m_porCodigo = false;
};
