#pragma once
// Building blocks of the DANFC-e layouts: bands filled top-down with
// stretching memos, label/value rows and separator lines, reading the
// engine's datasets when the page is laid out.

#include "fiscal/danfe/DanfeDataSet.h"
#include "fiscal/danfe/NFeFRClass.h"

#include <functional>

namespace danfe_layout {

using namespace pdv::print;
using Texto = std::function<QString(const RowContext &)>;
using Condicao = std::function<bool(const RowContext &)>;

struct Fontes {
    Font normal, negrito, pequeno, pequenoNegrito, titulo, destaque;
};

// Sizes for a printable width: the 58 mm roll gets smaller letters.
Fontes FontesPara(double largura);

class Construtor {
public:
    Construtor(const TVUZoNFeFRClass &AMotor, Report &ARelatorio, double AX, double ALargura);

    const TVUZoNFeFRClass &motor() const { return m_motor; }
    const TDanfeDataSet &ds(const QString &nome) const { return m_motor.DataSet(nome); }
    // A field of the first record of a dataset, as text.
    Texto campo(const QString &dataset, const QString &nome) const;
    // A field of the dataset row being printed (detail bands).
    static Texto linhaAtual(const QString &nome);
    const Fontes &f() const { return m_fontes; }
    double largura() const { return m_largura; }
    double x() const { return m_x; }

    // A new band; the condition, when given, decides its visibility. The
    // reference holds until the next band is added: build one at a time.
    Band &banda(BandKind tipo, const QString &nome, Condicao visivel = {});
    // The band's height from what was placed in it, plus a small gap.
    void fechar(Band &b, double folga = 0.6);

    // A memo at the band's cursor that grows with its text. Width -1: the
    // rest of the line.
    ReportObject &memo(Band &b, const QString &nome, Texto texto, const Font &fonte, Align alinhamento = Align::Left,
                       double dx = 0, double w = -1);
    // A label on the left and a value on the right on one line (the label
    // is the band's object before the value).
    void par(Band &b, const QString &nome, const QString &rotulo, Texto valor, const Font &fonte);
    void linha(Band &b, const QString &nome = QString());
    // Where the next object of the current band goes.
    double cursor() const { return m_cursor; }
    void avancar(double mm) { m_cursor += mm; }

private:
    const TVUZoNFeFRClass &m_motor;
    Report &m_relatorio;
    double m_x, m_largura;
    Fontes m_fontes;
    double m_cursor = 0;
};

// Values of the datasets the layouts test.
bool Sim(const QString &v);
QString Dinheiro(double v);
// Text with its HTML bold tags and trailing line breaks removed.
QString SemMarcacao(const QString &v);

// The blocks after the items that every receipt layout prints: totals,
// payments, fiscal message, consultation, consumer, identification,
// protocol, QR code, taxes, additional information and footer.
void MontarRodapeDANFCe(Construtor &c, Report &r, double ladoQrCode);

}
