#pragma once
// Base of the fiscal components and of the components they link to (mail,
// integrator, receipt printer). A component told about another through
// FreeNotification hears of its destruction in Notification, so links to
// components that are gone are cleared instead of left dangling.

#include <algorithm>
#include <vector>

class TVUZoComponente {
public:
    TVUZoComponente() = default;
    virtual ~TVUZoComponente()
    {
        auto observadores = m_observadores;
        m_observadores.clear();
        for (TVUZoComponente *o : observadores) {
            o->esquecer(this);
            o->Notification(this);
        }
        for (TVUZoComponente *v : m_vigiados)
            v->esquecerObservador(this);
    }
    TVUZoComponente(const TVUZoComponente &) = delete;
    TVUZoComponente &operator=(const TVUZoComponente &) = delete;

    // This component will be told when AComponent is destroyed.
    void FreeNotification(TVUZoComponente *AComponent)
    {
        if (!AComponent || AComponent == this)
            return;
        if (std::find(m_vigiados.begin(), m_vigiados.end(), AComponent) == m_vigiados.end()) {
            m_vigiados.push_back(AComponent);
            AComponent->m_observadores.push_back(this);
        }
    }
    void RemoveFreeNotification(TVUZoComponente *AComponent)
    {
        if (!AComponent)
            return;
        esquecer(AComponent);
        AComponent->esquecerObservador(this);
    }

protected:
    // AComponent is being destroyed.
    virtual void Notification(TVUZoComponente * /*AComponent*/) {}

private:
    void esquecer(TVUZoComponente *c) { m_vigiados.erase(std::remove(m_vigiados.begin(), m_vigiados.end(), c), m_vigiados.end()); }
    void esquecerObservador(TVUZoComponente *c) { m_observadores.erase(std::remove(m_observadores.begin(), m_observadores.end(), c), m_observadores.end()); }
    std::vector<TVUZoComponente *> m_observadores; // told when this one goes
    std::vector<TVUZoComponente *> m_vigiados;     // this one is told when they go
};
