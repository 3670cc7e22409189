#pragma once
// What the recurrence, recurring-charge and webhook records share: parts
// created on first use, and date-times that travel without a zone.

#include "pix/VUZoPIXSchema.h"

#include <memory>

// Wall-clock time read from an API text, its zone dropped: these records
// keep none. An empty text and the zero date-time give an invalid (unset)
// value.
inline QDateTime PixLerDataHoraSemFuso(const QString &text)
{
    const QDateTime lido = PixLerDataHora(text);
    if (!lido.isValid() || (lido.date() == QDate(1899, 12, 30) && lido.time() == QTime(0, 0)))
        return QDateTime();
    return QDateTime(lido.date(), lido.time(), Qt::UTC);
}

// A date-time without zone that is always written: an unset one gives the
// zero date-time, 30/12/1899 00:00.
inline QString PixDataHoraSemFusoOuZero(const QDateTime &value)
{
    return PixDataHoraSemFuso(value.isValid() ? value : QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC));
}

// A nested record or list that a record creates the first time someone asks
// for it: a part nobody touched does not exist and is not written.
template <class T>
class TVUZoPIXParte {
public:
    // The member or array name the part is written under.
    explicit TVUZoPIXParte(const QString &nome) : fNome(nome) {}
    TVUZoPIXParte(const TVUZoPIXParte &o) : fNome(o.fNome)
    {
        if (o.fp)
            fp = std::make_unique<T>(*o.fp);
    }
    // Copies the content; the name stays the owner's.
    TVUZoPIXParte &operator=(const TVUZoPIXParte &o)
    {
        if (this != &o) {
            if (o.fp)
                operator()() = *o.fp;
            else
                fp.reset();
        }
        return *this;
    }

    // The part, created when it does not exist yet.
    T &operator()() const
    {
        if (!fp)
            fp = std::make_unique<T>(fNome);
        return *fp;
    }
    bool Existe() const { return bool(fp); }
    // Absent or empty.
    bool Vazia() const { return !fp || fp->IsEmpty(); }
    // Empties an existing part and leaves it in place.
    void Clear()
    {
        if (fp)
            fp->Clear();
    }
    // Written only when it exists and is not empty.
    void Escrever(TVUZoJSON &j) const
    {
        if (fp)
            fp->WriteToJSon(j);
    }
    // Reading creates the part.
    void Ler(const TVUZoJSON &j) { operator()().ReadFromJSon(j); }
    // Reads only into a part that already exists.
    void LerSeExistir(const TVUZoJSON &j)
    {
        if (fp)
            fp->ReadFromJSon(j);
    }

private:
    QString fNome;
    mutable std::unique_ptr<T> fp;
};

// The answer of a period query: the parameters the provider applied, then
// the list of what it found; both created on first use.
template <class TParametros, class TLista>
class TVUZoPIXResultadoConsulta : public TVUZoPIXSchema {
public:
    TVUZoPIXResultadoConsulta(const QString &ObjectName, const QString &nomeLista)
        : TVUZoPIXSchema(ObjectName), flista(nomeLista)
    {
    }
    void Clear() override
    {
        fparametros.Clear();
        flista.Clear();
    }
    bool IsEmpty() const override { return fparametros.Vazia() && flista.Vazia(); }
    TParametros &parametros() { return fparametros(); }

protected:
    TLista &lista() { return flista(); }
    void DoWriteToJSon(TVUZoJSON &j) const override
    {
        fparametros.Escrever(j);
        flista.Escrever(j);
    }
    void DoReadFromJSon(const TVUZoJSON &j) override
    {
        fparametros.Ler(j);
        flista.Ler(j);
    }

private:
    TVUZoPIXParte<TParametros> fparametros{QStringLiteral("parametros")};
    TVUZoPIXParte<TLista> flista;
};
