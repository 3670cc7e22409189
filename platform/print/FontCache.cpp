/*
 * Builds Qt fonts from the report's font description and keeps one metrics object per distinct
 * font and thread, measured against a tiny image that stands for the reference resolution.
 */
#include "platform/print/FontCache.h"

#include <QHash>
#include <QImage>
#include <memory>

namespace pdv::print::detail {

QFont qfont(const Font &font)
{
    QFont f(font.family);
    f.setPointSizeF(font.sizePt > 0 ? font.sizePt : 8);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    if (font.stretch > 0 && font.stretch != 100)
        f.setStretch(font.stretch);
    // Unhinted outlines scale linearly, so widths measured at the reference
    // resolution hold on every device.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

const QFontMetricsF &metricsFor(const Font &font)
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        // 1200 dpi is 47244.09 dots per metre, rounded to 47244.
        const int dpm = int(kRefDpi / 0.0254 + 0.5);
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
        return image;
    }();
    // The metrics sit behind shared_ptr so that a returned reference stays valid when the hash
    // grows and moves its entries. It must not be passed to a thread that outlives this one.
    thread_local QHash<QString, std::shared_ptr<QFontMetricsF>> cache;
    const QString key = font.family + QLatin1Char('|') + QString::number(font.sizePt)
                        + (font.bold ? QLatin1String("|b") : QLatin1String("|"))
                        + (font.italic ? QLatin1String("i") : QLatin1String("")) + QString::number(font.stretch);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, std::make_shared<QFontMetricsF>(qfont(font), &device));
    return **it;
}

}
