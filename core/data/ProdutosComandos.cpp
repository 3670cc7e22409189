#include "core/data/ProdutosComandos.h"

#include "platform/db/DbError.h"

#include <map>
#include <memory>
#include <string>

namespace pdv::core {

namespace {

struct ComandosModulo {
    // Expires with the module's register connection: a new module at the
    // same address must not get statements of the old one.
    std::weak_ptr<const void> vida;
    std::map<std::string, std::unique_ptr<pdv::db::Query>> comandos;
};

std::map<const TDM *, ComandosModulo> &Registro()
{
    // Never destroyed: statements are not freed during the program's exit.
    static auto *r = new std::map<const TDM *, ComandosModulo>;
    return *r;
}

bool MesmoDono(const std::weak_ptr<const void> &a, const std::weak_ptr<const void> &b)
{
    return !a.owner_before(b) && !b.owner_before(a);
}

} // namespace

pdv::db::Query &Comando(TDM &dm, const char *chave, pdv::db::Database &banco, pdv::db::Transaction &tr,
                        const QString &sql)
{
    auto &registro = Registro();
    const std::weak_ptr<const void> vida = dm.IBDatabase.lifeToken();
    auto it = registro.find(&dm);
    if (it == registro.end() || it->second.vida.expired() || !MesmoDono(it->second.vida, vida)) {
        // Modules that are gone leave their statements behind: drop them.
        for (auto j = registro.begin(); j != registro.end();)
            j = j->second.vida.expired() ? registro.erase(j) : std::next(j);
        ComandosModulo &novo = registro[&dm];
        novo.comandos.clear();
        novo.vida = vida;
        it = registro.find(&dm);
    }
    ComandosModulo &m = it->second;
    std::unique_ptr<pdv::db::Query> &q = m.comandos[chave];
    if (!q)
        q = std::make_unique<pdv::db::Query>(&banco, &tr);
    q->close();
    q->setDatabase(&banco);
    q->setTransaction(&tr);
    q->setSQL(sql);
    return *q;
}

void DesfazTransacao(pdv::db::Transaction &tr) noexcept
{
    tr.rollbackQuietly();
}

QString TextoErro(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const pdv::db::DbError *>(&e))
        return db->message();
    return QString::fromUtf8(e.what());
}

} // namespace pdv::core
