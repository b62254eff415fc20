/*
 * Builds three modal survey editors on a base that keeps a map from control number to widget. Each
 * add helper creates an input, names it, connects its signal to report(number, EVENT_COMMIT) and
 * files it in the map; the subclass constructors only arrange what the helpers return. Values are
 * then read and written by number through text, value and setValue, and commits, focus loss and
 * the close box arrive through controlCallback and panelCallback. Notes boxes cap their content in
 * stored bytes, not characters.
 */
#include "panels/SurveyPanelUI.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

EditorPanelUI::EditorPanelUI(QWidget *parent) : QDialog(parent) { setModal(true); }

// Every accessor below goes through this lookup, and qobject_cast of null gives null, so an
// unknown number, or a widget of another kind, reads as empty text or 0 and ignores writes.
QWidget *EditorPanelUI::control(int number) const
{
    auto it = m_controls.find(number);
    return it == m_controls.end() ? nullptr : it->second;
}

QString EditorPanelUI::text(int number) const
{
    QWidget *w = control(number);
    if (auto *l = qobject_cast<QLineEdit *>(w)) return l->text();
    if (auto *t = qobject_cast<QPlainTextEdit *>(w)) return t->toPlainText();
    return {};
}

void EditorPanelUI::setText(int number, const QString &text)
{
    QWidget *w = control(number);
    if (auto *l = qobject_cast<QLineEdit *>(w)) l->setText(text);
    else if (auto *t = qobject_cast<QPlainTextEdit *>(w)) t->setPlainText(text);
}

double EditorPanelUI::value(int number) const
{
    QWidget *w = control(number);
    if (auto *s = qobject_cast<QDoubleSpinBox *>(w)) return s->value();
    if (auto *c = qobject_cast<QCheckBox *>(w)) return c->isChecked() ? 1 : 0;
    return 0;
}

// Any nonzero value ticks a check box, so 0.5 ticks it; a spin box clamps to its range and rounds
// to its decimals, so 123456 becomes 99999.
void EditorPanelUI::setValue(int number, double value)
{
    QWidget *w = control(number);
    if (auto *s = qobject_cast<QDoubleSpinBox *>(w)) s->setValue(value);
    else if (auto *c = qobject_cast<QCheckBox *>(w)) c->setChecked(value != 0);
}

// Buttons, the check box and tables have no read-only mode, so they are disabled instead.
void EditorPanelUI::setReadOnly(int number, bool readOnly)
{
    QWidget *w = control(number);
    if (auto *l = qobject_cast<QLineEdit *>(w)) l->setReadOnly(readOnly);
    else if (auto *t = qobject_cast<QPlainTextEdit *>(w)) t->setReadOnly(readOnly);
    else if (auto *s = qobject_cast<QDoubleSpinBox *>(w)) s->setReadOnly(readOnly);
    else if (w) w->setEnabled(!readOnly);
}

// Assumes two columns. The row count is set to the list's size first, dropping surplus rows, and
// setItem replaces any item already in a cell.
void EditorPanelUI::fillTable(QTableWidget *table, const std::vector<std::pair<QString, QString>> &rows)
{
    table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        table->setItem(r, 0, new QTableWidgetItem(rows[static_cast<std::size_t>(r)].first));
        table->setItem(r, 1, new QTableWidgetItem(rows[static_cast<std::size_t>(r)].second));
    }
    // The columns keep their widths unless a label or value needs more; the table grows with
    // them, so nothing is cut and no sideways scrolling is needed.
    int width = 2 * table->frameWidth() + table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table) + 2;
    const int standard[2] = {120, 150};
    for (int c = 0; c < 2; ++c) {
        table->resizeColumnToContents(c);
        // Fitting to contents can shrink a column, so the larger of the fitted and standard widths
        // is kept; 290 below matches what addTable sets.
        table->setColumnWidth(c, std::max(table->columnWidth(c), standard[c]));
        width += table->columnWidth(c);
    }
    table->setMinimumWidth(std::max(width, 290));
}

void EditorPanelUI::closeEvent(QCloseEvent *event)
{
    if (!panelCallback) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    panelCallback(EVENT_CLOSE);
}

void EditorPanelUI::reject()
{
    if (panelCallback)
        panelCallback(EVENT_CLOSE);
    else
        QDialog::reject();
}

// Only notes boxes install this filter, so EVENT_LOST_FOCUS comes only from them; a widget filed
// under two numbers would report for each.
bool EditorPanelUI::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut)
        for (const auto &[number, w] : m_controls)
            if (w == watched) report(number, EVENT_LOST_FOCUS);
    return QDialog::eventFilter(watched, event);
}

void EditorPanelUI::report(int control, int event)
{
    if (controlCallback) controlCallback(control, event);
}

// maxLength counts characters of the text, unlike a notes box, which counts stored bytes.
QLineEdit *EditorPanelUI::addLine(int number, const char *name, int maxLength)
{
    auto *l = new QLineEdit(this);
    l->setObjectName(QString::fromLatin1(name));
    l->setMaxLength(maxLength);
    connect(l, &QLineEdit::editingFinished, this, [this, number] { report(number, EVENT_COMMIT); });
    m_controls[number] = l;
    return l;
}

// CR LF is reduced to LF first so it is not doubled; a lone CR then becomes LF, and last every LF
// becomes CR LF. For example a CR LF b CR c LF becomes a CR LF b CR LF c CR LF. A character
// outside ASCII may take more than one byte.
QByteArray EditorPanelUI::storedNotes(const QString &text)
{
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return s.toLocal8Bit();
}

QPlainTextEdit *EditorPanelUI::addText(int number, const char *name, int maxBytes)
{
    auto *t = new QPlainTextEdit(this);
    t->setObjectName(QString::fromLatin1(name));
    t->setTabChangesFocus(true);
    t->setMaximumHeight(80);
    // A text box has no limit of its own. The field counts bytes, and a line break takes two of
    // them, so the box counts the same way: of what is typed or pasted it keeps what still fits
    // and refuses the rest, where it was inserted. The rest of the text is never touched, and
    // what the box shows is what OK stores.
    auto accepted = std::make_shared<QString>();
    connect(t, &QPlainTextEdit::textChanged, this, [t, maxBytes, accepted] {
        const QString now = t->toPlainText();
        if (storedNotes(now).size() <= maxBytes) {
            *accepted = now;
            return;
        }
        // The insertion is what lies between the longest common start and the longest common end
        // that do not overlap. Before abcd, now abXYZcd: head is 2, the end loop may run up to
        // common - head = 2, so tail is 2 and inserted is 7 - 2 - 2 = 3, the XYZ.
        const QString &before = *accepted;
        const qsizetype common = std::min(before.size(), now.size());
        qsizetype head = 0;
        while (head < common && before[head] == now[head]) ++head;
        qsizetype tail = 0;
        while (tail < common - head && before[before.size() - 1 - tail] == now[now.size() - 1 - tail]) ++tail;
        const qsizetype inserted = now.size() - head - tail;
        // The longest start of the insertion that fits.
        auto fits = [&](qsizetype k) { return storedNotes(now.left(head + k) + now.right(tail)).size() <= maxBytes; };
        // Binary search for the largest k from 0 to inserted that fits; rounding mid up keeps lo
        // moving when hi is lo + 1. With maxBytes 5 and the ASCII insertion above, mid 2 gives
        // abXYcd, 6 bytes, so hi is 1; mid 1 gives abXcd, 5 bytes, so lo is 1 and only X is kept.
        // If nothing fits, lo stays 0 and the whole insertion is refused.
        qsizetype lo = 0, hi = inserted;
        while (lo < hi) {
            const qsizetype mid = (lo + hi + 1) / 2;
            if (fits(mid)) lo = mid;
            else hi = mid - 1;
        }
        // A kept high surrogate without its low half is dropped as well, so no character is split.
        if (lo > 0 && now[head + lo - 1].isHighSurrogate()) --lo;
        // The selection covers just the refused part, from head + lo to the end of the insertion,
        // and the caret is left at that cut.
        QTextCursor cursor(t->document());
        cursor.setPosition(static_cast<int>(head + lo));
        cursor.setPosition(static_cast<int>(head + inserted), QTextCursor::KeepAnchor);
        {
            // Blocked so the removal does not run this handler again; accepted is updated by hand
            // below instead.
            const QSignalBlocker block(t);
            cursor.removeSelectedText();
        }
        t->setTextCursor(cursor);
        *accepted = t->toPlainText();
    });
    // A text box has no editingFinished, so its focus loss reaches the callback through
    // eventFilter instead.
    t->installEventFilter(this);
    m_controls[number] = t;
    return t;
}

QDoubleSpinBox *EditorPanelUI::addNumber(int number, const char *name)
{
    auto *s = new QDoubleSpinBox(this);
    s->setObjectName(QString::fromLatin1(name));
    s->setDecimals(3);
    s->setRange(0.0, 99999.0);
    connect(s, &QDoubleSpinBox::editingFinished, this, [this, number] { report(number, EVENT_COMMIT); });
    m_controls[number] = s;
    return s;
}

QPushButton *EditorPanelUI::addButton(int number, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    // Not auto-default, so Enter in an input presses no button; with buttonRow setting no default,
    // Enter only commits the input.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, number] { report(number, EVENT_COMMIT); });
    m_controls[number] = b;
    return b;
}

QTableWidget *EditorPanelUI::addTable(int number, const char *name)
{
    // Starts with no rows until fillTable adds them; cells cannot be edited, and rows are 20
    // pixels high without row numbers.
    auto *t = new QTableWidget(0, 2, this);
    t->setObjectName(QString::fromLatin1(name));
    t->setColumnWidth(0, 120);
    t->setColumnWidth(1, 150);
    t->setHorizontalHeaderLabels({tr("Property"), tr("Value")});
    t->verticalHeader()->setVisible(false);
    t->verticalHeader()->setDefaultSectionSize(20);
    t->setWordWrap(false);
    t->setMinimumHeight(300);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setMinimumWidth(290);
    m_controls[number] = t;
    return t;
}

// Only files the box under its number; the caller connects its signal, as the record properties
// editor does.
void EditorPanelUI::registerCheckBox(int number, QCheckBox *box) { m_controls[number] = box; }

namespace {

// No default button: Enter in an input commits that input and leaves the dialog open, so the
// user sees what will be stored before pressing OK.
QHBoxLayout *buttonRow(QPushButton *ok, QPushButton *cancel)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

} // namespace

SurveyGroupEditUI::SurveyGroupEditUI(QWidget *parent) : EditorPanelUI(parent)
{
    setObjectName(QStringLiteral("SurveyGroupEdit"));
    setWindowTitle(tr("Record Properties"));
    auto *form = new QFormLayout;
    form->addRow(tr("Name"), addLine(CTRL_NAME, "Name", 64));
    form->addRow(tr("Title"), addLine(CTRL_TITLE, "Title", 64));
    form->addRow(tr("Text"), addLine(CTRL_EXTRA_TEXT, "ExtraText", 64));
    form->addRow(tr("Location"), addLine(CTRL_LOCATION, "Location", 64));
    form->addRow(tr("Surveyor"), addLine(CTRL_SURVEYOR, "Surveyor", 64));
    // Text fields hold at most 64 characters, notes at most 254 stored bytes.
    form->addRow(tr("Notes"), addText(CTRL_NOTES, "Notes", 254));
    auto *ref = new QHBoxLayout;
    ref->addWidget(addNumber(CTRL_REF, "Reference"));
    ref->addWidget(addButton(CTRL_APPLY_REF, "ApplyRef", tr("Apply Ref.")));
    form->addRow(tr("Reference"), ref);
    auto *min = new QHBoxLayout;
    min->addWidget(addNumber(CTRL_MIN, "Minimum"));
    min->addWidget(addButton(CTRL_APPLY_MIN, "ApplyMin", tr("Apply Min.")));
    form->addRow(tr("Minimum"), min);
    protectedBox = new QCheckBox(tr("Protected"), this);
    protectedBox->setObjectName(QStringLiteral("Protected"));
    // toggled fires for setValue as well as for clicks, so a change made by the program also
    // reports a commit.
    connect(protectedBox, &QCheckBox::toggled, this, [this] { report(CTRL_PROTECTED, EVENT_COMMIT); });
    form->addRow(QString(), protectedBox);
    table = addTable(CTRL_TABLE, "Properties");
    auto *columns = new QHBoxLayout;
    columns->addLayout(form, 1);
    columns->addWidget(table);
    auto *main = new QVBoxLayout(this);
    main->addLayout(columns);
    // OK and Cancel come from addButton, so they only report; the dialog stays open until it is
    // ended from outside.
    main->addLayout(buttonRow(addButton(CTRL_OK, "OkButton", tr("OK")), addButton(CTRL_CANCEL, "CancelButton", tr("Cancel"))));
    // The check box is addressed by number like the other controls.
    registerCheckBox(CTRL_PROTECTED, protectedBox);
}

SurveyMPointEditUI::SurveyMPointEditUI(QWidget *parent) : EditorPanelUI(parent)
{
    setObjectName(QStringLiteral("SurveyMPointEdit"));
    setWindowTitle(tr("Measurement Point"));
    auto *form = new QFormLayout;
    form->addRow(tr("Name"), addLine(CTRL_NAME, "Name", 64));
    auto *notes = new QVBoxLayout;
    notes->addWidget(addText(CTRL_NOTES, "Notes", 254));
    notes->addWidget(addButton(CTRL_PICK_COMMENT, "PickComment", tr("Comments...")));
    form->addRow(tr("Notes"), notes);
    form->addRow(tr("Reference"), addNumber(CTRL_REF, "Reference"));
    form->addRow(tr("Minimum"), addNumber(CTRL_MIN, "Minimum"));
    table = addTable(CTRL_TABLE, "Properties");
    auto *columns = new QHBoxLayout;
    columns->addLayout(form, 1);
    columns->addWidget(table);
    auto *main = new QVBoxLayout(this);
    main->addLayout(columns);
    main->addLayout(buttonRow(addButton(CTRL_OK, "OkButton", tr("OK")), addButton(CTRL_CANCEL, "CancelButton", tr("Cancel"))));
}

// Text fields take 254 characters except the report number and the dates, which take 63.
SurveyInfoEditUI::SurveyInfoEditUI(QWidget *parent) : EditorPanelUI(parent)
{
    setObjectName(QStringLiteral("SurveyInfoEdit"));
    setWindowTitle(tr("Survey Information"));
    auto *form = new QFormLayout;
    form->addRow(tr("Title"), addLine(CTRL_TITLE, "Title", 254));
    form->addRow(tr("Client"), addLine(CTRL_CLIENT, "Client", 254));
    form->addRow(tr("Location"), addLine(CTRL_LOCATION, "Location", 254));
    form->addRow(tr("Asset Reference"), addLine(CTRL_ASSET_REFERENCE, "AssetReference", 254));
    form->addRow(tr("Survey Company"), addLine(CTRL_SURVEY_COMPANY, "SurveyCompany", 254));
    form->addRow(tr("Text"), addLine(CTRL_EXTRA_TEXT, "ExtraText", 254));
    form->addRow(tr("Report Number"), addLine(CTRL_REPORT_NUMBER, "ReportNumber", 63));
    form->addRow(tr("Start Date"), addLine(CTRL_START_DATE, "StartDate", 63));
    form->addRow(tr("End Date"), addLine(CTRL_END_DATE, "EndDate", 63));
    form->addRow(tr("Notes"), addText(CTRL_NOTES, "Notes", 254));
    auto *main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttonRow(addButton(CTRL_OK, "OkButton", tr("OK")), addButton(CTRL_CANCEL, "CancelButton", tr("Cancel"))));
}
