#include "reports/TextWrap.h"

#include <algorithm>
#include <cmath>

namespace textwrap {

namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// The longest start of `word` that fits `width`, at least one character.
qsizetype fittingPrefix(const QString &word, double width, const Measure &measure)
{
    qsizetype lo = 1, hi = word.size();  // measure(word.left(lo)) may not fit: one goes anyway
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (measure(word.left(mid)) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

void wrapParagraph(const QString &paragraph, double width, const Measure &measure, QStringList &out)
{
    // Most texts fit as they stand (one blank between words, none at the ends).
    if (!paragraph.isEmpty() && !isBlank(paragraph.front()) && !isBlank(paragraph.back()) &&
        !paragraph.contains(QLatin1String("  ")) && !paragraph.contains(QLatin1Char('\t')) &&
        measure(paragraph) <= width) {
        out << paragraph;
        return;
    }
    QString line;
    qsizetype i = 0;
    const qsizetype n = paragraph.size();
    bool any = false;
    while (i < n) {
        while (i < n && isBlank(paragraph[i])) ++i;
        const qsizetype start = i;
        while (i < n && !isBlank(paragraph[i])) ++i;
        if (i == start) break;
        QString word = paragraph.mid(start, i - start);
        any = true;
        if (!line.isEmpty()) {
            const QString longer = line + QLatin1Char(' ') + word;
            if (measure(longer) <= width) {
                line = longer;
                continue;
            }
            out << line;
            line.clear();
        }
        while (word.size() > 1 && measure(word) > width) {
            const qsizetype cut = fittingPrefix(word, width, measure);
            out << word.left(cut);
            word.remove(0, cut);
        }
        line = word;
    }
    if (!line.isEmpty() || !any) out << line;
}

} // namespace

QStringList Wrap(const QString &text, double width, const Measure &measure)
{
    QStringList out;
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) {
        wrapParagraph(text, width, measure, out);
        return out;
    }
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &paragraph : plain.split(QLatin1Char('\n'))) wrapParagraph(paragraph, width, measure, out);
    return out;
}

std::vector<double> ColumnWidths(const std::vector<double> &least, const std::vector<double> &weights,
                                 double total)
{
    const std::size_t n = std::min(least.size(), weights.size());
    std::vector<double> out(n, 0.0);
    double weightSum = 0, leastSum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        weightSum += std::max(weights[i], 0.0);
        leastSum += std::max(least[i], 0.0);
    }
    if (n == 0 || !(total > 0)) return out;
    if (leastSum >= total) {
        for (std::size_t i = 0; i < n; ++i) out[i] = std::max(least[i], 0.0) * total / leastSum;
        return out;
    }
    double deficit = 0, spare = 0;
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = weightSum > 0 ? total * std::max(weights[i], 0.0) / weightSum : total / static_cast<double>(n);
        const double diff = out[i] - std::max(least[i], 0.0);
        (diff < 0 ? deficit : spare) += std::abs(diff);
    }
    if (deficit == 0) return out;
    // spare - deficit = total - leastSum > 0, so the spare room covers the deficit.
    for (std::size_t i = 0; i < n; ++i) {
        const double lo = std::max(least[i], 0.0);
        out[i] = out[i] < lo ? lo : out[i] - deficit * (out[i] - lo) / spare;
    }
    return out;
}

} // namespace textwrap
