#pragma once
// Checks of what a user sees in a window, for any window: texts wider or taller than the widget
// that shows them, captions and values covering each other, disabled texts that cannot be read.
// Each returns one line per fault ("<window>/<widget>: <what>"), empty when all is well.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QTextDocument>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

inline std::string WidgetPath(const QWidget *w)
{
    const QWidget *win = w->window();
    QString name = w->objectName();
    if (name.isEmpty()) name = QString::fromLatin1(w->metaObject()->className());
    return (win->objectName().isEmpty() ? QString::fromLatin1(win->metaObject()->className()) : win->objectName())
               .toStdString() +
           "/" + name.toStdString();
}

inline int TextWidth(const QFontMetrics &fm, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

inline QString Caption(const QAbstractButton *b)
{
    QString t = b->text();
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return t;
}

// Shown to the user: visible with the window, and not inside a collapsed or zero-sized parent.
inline bool Shown(const QWidget *w, const QWidget *root)
{
    return w->isVisibleTo(root) && w->width() > 0 && w->height() > 0;
}

// The one-line cells of an item view that do not fit their column.
inline void ItemViewFaults(QAbstractItemView *view, std::vector<std::string> &out)
{
    const QFontMetrics fm(view->font());
    QHeaderView *header = nullptr;
    if (auto *t = qobject_cast<QTreeView *>(view)) header = t->header();
    if (auto *t = qobject_cast<QTableView *>(view)) header = t->horizontalHeader();
    if (!header || header->isHidden()) header = nullptr;
    QAbstractItemModel *model = view->model();
    if (!model) return;
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    for (int col = 0; col < model->columnCount(); ++col) {
        if (header && header->isSectionHidden(col)) continue;
        const int section = header ? header->sectionSize(col) : view->viewport()->width();
        if (header) {
            const QString title = model->headerData(col, Qt::Horizontal).toString();
            const int hm = view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            if (!title.isEmpty() && QFontMetrics(header->font()).horizontalAdvance(title) + 2 * hm > section)
                out.push_back(WidgetPath(view) + ": heading \"" + title.toStdString() + "\" cut");
        }
        if (qobject_cast<QTreeView *>(view) && col == 0) continue;  // the tree column indents by depth
        for (int row = 0; row < std::min(model->rowCount(), 40); ++row) {
            const QModelIndex idx = model->index(row, col);
            const QString text = idx.data(Qt::DisplayRole).toString();
            if (text.isEmpty() || text.contains(QLatin1Char('\n'))) continue;
            const QRect cell = view->visualRect(idx);
            const int room = (cell.isValid() ? cell.width() : section) - 2 * margin;
            if (fm.horizontalAdvance(text) > room)
                out.push_back(WidgetPath(view) + ": cell \"" + text.toStdString() + "\" cut in column " +
                              std::to_string(col));
        }
    }
}

// Texts that do not fit the widget that shows them, and texts that overlap a sibling's.
inline std::vector<std::string> TextFitFaults(QWidget &root)
{
    std::vector<std::string> out;
    std::vector<std::pair<QWidget *, QRect>> texts;  // widgets showing text, in root coordinates
    for (QWidget *w : root.findChildren<QWidget *>()) {
        if (!Shown(w, &root)) continue;
        const QFontMetrics fm(w->font());
        if (auto *l = qobject_cast<QLabel *>(w)) {
            if (l->text().isEmpty() || !l->pixmap().isNull()) continue;
            const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
            if (Qt::mightBeRichText(l->text()) || l->textFormat() == Qt::RichText) {
                QTextDocument doc;
                doc.setDefaultFont(l->font());
                doc.setHtml(l->text());
                doc.setDocumentMargin(0);
                if (l->wordWrap()) doc.setTextWidth(room.width());
                if (std::ceil(doc.idealWidth()) > room.width() + 1 || std::ceil(doc.size().height()) > room.height() + 2)
                    out.push_back(WidgetPath(l) + ": text does not fit");
            } else if (l->wordWrap()) {
                const QRect need = fm.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, l->text());
                if (need.height() > room.height() + 2) out.push_back(WidgetPath(l) + ": wrapped text cut at the bottom");
            } else {
                const int lines = static_cast<int>(l->text().count(QLatin1Char('\n'))) + 1;
                if (TextWidth(fm, l->text()) > room.width())
                    out.push_back(WidgetPath(l) + ": \"" + l->text().toStdString() + "\" wider than its " +
                                  std::to_string(room.width()) + " px");
                if (lines * fm.height() > room.height() + 2)
                    out.push_back(WidgetPath(l) + ": \"" + l->text().toStdString() + "\" taller than its " +
                                  std::to_string(room.height()) + " px");
            }
            texts.emplace_back(l, QRect(l->mapTo(&root, QPoint(0, 0)), l->size()));
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            const QString caption = Caption(b);
            if (caption.isEmpty()) continue;
            int need = fm.horizontalAdvance(caption);
            if (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b)) {
                const bool check = qobject_cast<QCheckBox *>(b) != nullptr;
                need += b->style()->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, nullptr, b) +
                        b->style()->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing, nullptr, b);
            } else {
                need += 6;  // the button's frame and a little air
            }
            if (!b->icon().isNull()) need += b->iconSize().width() + 4;
            if (need > b->width())
                out.push_back(WidgetPath(b) + ": caption \"" + caption.toStdString() + "\" needs " + std::to_string(need) +
                              " px, has " + std::to_string(b->width()));
            if (fm.height() > b->height())
                out.push_back(WidgetPath(b) + ": caption \"" + caption.toStdString() + "\" taller than the button");
            texts.emplace_back(b, QRect(b->mapTo(&root, QPoint(0, 0)), b->size()));
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            QStyleOptionComboBox opt;
            opt.initFrom(c);
            opt.editable = c->isEditable();
            const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
            if (!c->currentText().isEmpty() && fm.horizontalAdvance(c->currentText()) > field.width())
                out.push_back(WidgetPath(c) + ": choice \"" + c->currentText().toStdString() + "\" cut");
            texts.emplace_back(c, QRect(c->mapTo(&root, QPoint(0, 0)), c->size()));
        } else if (auto *s = qobject_cast<QAbstractSpinBox *>(w)) {
            if (auto *e = s->findChild<QLineEdit *>()) {
                if (QFontMetrics(e->font()).horizontalAdvance(e->text()) > e->contentsRect().width() - 4)
                    out.push_back(WidgetPath(s) + ": value \"" + e->text().toStdString() + "\" cut");
            }
            texts.emplace_back(s, QRect(s->mapTo(&root, QPoint(0, 0)), s->size()));
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            if (qobject_cast<QAbstractSpinBox *>(e->parentWidget()) || qobject_cast<QComboBox *>(e->parentWidget())) continue;
            if (e->isReadOnly() && QFontMetrics(e->font()).horizontalAdvance(e->text()) > e->contentsRect().width() - 4)
                out.push_back(WidgetPath(e) + ": read-only text \"" + e->text().toStdString() + "\" cut");
            texts.emplace_back(e, QRect(e->mapTo(&root, QPoint(0, 0)), e->size()));
        } else if (auto *v = qobject_cast<QAbstractItemView *>(w); v && !qobject_cast<QHeaderView *>(w)) {
            ItemViewFaults(v, out);
        }
    }
    // Two texts covering each other (touching edges are fine).
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            if (texts[i].first->parentWidget() != texts[j].first->parentWidget()) continue;
            const QRect both = texts[i].second.intersected(texts[j].second);
            if (both.width() > 1 && both.height() > 1)
                out.push_back(WidgetPath(texts[i].first) + " overlaps " + texts[j].first->objectName().toStdString());
        }
    return out;
}

inline double Luminance(QRgb c)
{
    auto ch = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * ch(qRed(c)) + 0.7152 * ch(qGreen(c)) + 0.0722 * ch(qBlue(c));
}

inline double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How far the most distinct pixel of a widget's picture stands from its most common colour:
// for a caption on a plain ground, the contrast of the text against its background.
inline double TextContrast(QWidget &w)
{
    const QImage img = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) ++counts[img.pixel(x, y) & 0xFFFFFF];
    if (counts.empty()) return 0;
    const QRgb ground = std::max_element(counts.begin(), counts.end(), [](auto &a, auto &b) { return a.second < b.second; })->first;
    // The inner part only, so frames and focus rings do not count as text.
    const QRect inner = img.rect().adjusted(4, 3, -4, -3);
    double best = 1;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x) best = std::max(best, Contrast(img.pixel(x, y), ground));
    return best;
}

// Disabled captions that can hardly be read (contrast below 2.5 against their own ground).
inline std::vector<std::string> DisabledContrastFaults(QWidget &root)
{
    std::vector<std::string> out;
    for (QWidget *w : root.findChildren<QWidget *>()) {
        if (!Shown(w, &root) || w->isEnabled()) continue;
        QString text;
        if (auto *l = qobject_cast<QLabel *>(w)) text = l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w)) text = Caption(b);
        else if (auto *c = qobject_cast<QComboBox *>(w)) text = c->currentText();
        if (text.trimmed().isEmpty()) continue;
        const double contrast = TextContrast(*w);
        if (contrast < 2.5)
            out.push_back(WidgetPath(w) + ": disabled text \"" + text.toStdString() + "\" at contrast " +
                          std::to_string(contrast).substr(0, 4));
    }
    return out;
}

} // namespace testsupport
