// The wait for a database or data folder another program holds: whatever
// its clock says, it looks at the file once more before it gives up, so a
// station held still past its time (a busy machine, a stopped process)
// takes the folder the other program left free meanwhile.
#include "core/screens/FrmEsperaBanco.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <chrono>
#include <thread>

TEST(EsperaBanco, OlhaDeNovoAntesDeDesistirPeloRelogio)
{
    const struct {
        const char *nome;
        bool livreDepois; // the holder let go while this one was held still
        bool abre;
    } casos[] = {{"liberado_enquanto_parado", true, true}, {"ainda_em_uso", false, false}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        int tentativas = 0;
        // The first look runs past the whole limit, as a process stopped in
        // it does; the holder is gone by the next one, or not. The limit
        // leaves a busy machine the time to show the window first.
        constexpr int limiteMs = 3000;
        QElapsedTimer relogio;
        const auto abre = [&] {
            if (++tentativas == 1) {
                while (relogio.elapsed() < limiteMs + 300)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return false;
            }
            return c.livreDepois;
        };
        relogio.start();
        EXPECT_EQ(TfrmEsperaBanco::Espera(QStringLiteral("/tmp/pdv.fdb"), limiteMs, abre,
                                          [] { return QStringLiteral("pdv-dbtool (processo 1)"); }, QString(), 50),
                  c.abre);
        EXPECT_EQ(tentativas, 2);
    }
}
