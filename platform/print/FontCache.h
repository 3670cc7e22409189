#pragma once
// Font metrics for the layout, taken at one fixed reference resolution so
// that line breaks and heights do not depend on the screen or printer.

#include "platform/print/ReportModel.h"

#include <QFont>
#include <QFontMetricsF>

namespace pdv::print::detail {

constexpr double kRefDpi = 1200.0;
constexpr double kMmPerRefPixel = 25.4 / kRefDpi;

QFont qfont(const Font &font);
const QFontMetricsF &metricsFor(const Font &font);

}
