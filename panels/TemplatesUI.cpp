/*
 * Builds the widgets of the template dialogs: the create form, the list of a user field's items,
 * the four-tab edit dialog, the template manager's tree and the transfer progress dialog. The
 * classes hold no behaviour of their own. Each user action is passed on through a std::function
 * member as a control number and an event code, with a page number added in the edit dialog, and
 * the owner reads and sets the public widget pointers directly. The close box and Escape in the
 * edit, manager and transfer dialogs are routed to that callback, so the owner decides when the
 * window goes. Without a callback they simply reject. Text cells in the tables are capped in
 * length by CellLimitDelegate.
 */
#include "panels/TemplatesUI.h"
#include "panels/ColumnFit.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <vector>

namespace {
// Text cells hold at most their field's characters: the widths by column, 0 for no limit.
class CellLimitDelegate : public QStyledItemDelegate {
public:
    // Widths are indexed by column number. Columns past the end of the vector, and columns whose
    // width is 0, get no limit.
    CellLimitDelegate(std::vector<int> widths, QObject *parent) : QStyledItemDelegate(parent), m_widths(std::move(widths)) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *w = QStyledItemDelegate::createEditor(parent, option, index);
        const auto column = static_cast<std::size_t>(index.column());
        // The base delegate may return an editor that is not a QLineEdit, for example a spin box
        // for numeric data. The cast then yields null and the editor is returned unchanged. With
        // widths {20, 0, 0, 6}, a column 3 editor takes at most 6 characters and a column 1 editor
        // takes any number.
        if (auto *e = qobject_cast<QLineEdit *>(w); e && column < m_widths.size() && m_widths[column] > 0)
            e->setMaxLength(m_widths[column]);
        return w;
    }

private:
    std::vector<int> m_widths;
};
} // namespace

// --- Create Template ----------------------------------------------------------------------------

TemplateCreateUI::TemplateCreateUI(QWidget *parent) : NumberedPanel(parent)
{
    setObjectName(QStringLiteral("TemplateCreatePanel"));
    setWindowTitle(tr("Create Template"));
    setModal(true);
    // The grid has four columns: labels in column 0 and the fields in columns 1 to 3.
    auto *form = new QGridLayout(this);
    int row = 0;
    // Captures `row` by reference and advances it after each field, so the order of the calls is
    // the order of the rows. Each widget is registered with add under its control number, and what
    // add returns is what gets laid out.
    auto line = [&](int n, const QString &label) {
        form->addWidget(new QLabel(label, this), row, 0);
        auto *e = add(n, new QLineEdit(this));
        form->addWidget(e, row++, 1, 1, 3);
        return e;
    };
    line(CTRL_NAME, tr("Template Name"));
    line(CTRL_DESCRIPTION, tr("Description"));

    // Each radio is its own commit; the program ticks and unticks them itself.
    auto radio = [&](int n, const QString &text) {
        auto *r = add(n, new QRadioButton(text, this));
        // All five radios share this parent, so Qt's auto-exclusivity would treat them as one
        // group and allow only one tick across both Layout and Units. Turning it off lets a layout
        // and a unit be ticked at the same time.
        r->setAutoExclusive(false);
        return r;
    };
    form->addWidget(new QLabel(tr("Layout"), this), row, 0);
    form->addWidget(radio(CTRL_NO_POINTS, tr("No Points")), row, 1);
    form->addWidget(radio(CTRL_LINEAR, tr("Linear")), row, 2);
    form->addWidget(radio(CTRL_GRID, tr("Grid 2D")), row++, 3);
    form->addWidget(new QLabel(tr("Units"), this), row, 0);
    form->addWidget(radio(CTRL_METRIC, tr("Metric")), row, 1);
    form->addWidget(radio(CTRL_IMPERIAL, tr("Imperial")), row++, 2);

    // One row per call: a count spin box from 0 to 5000 in column 1, then its prefix label and
    // prefix line edit in columns 2 and 3.
    auto count = [&](int n, const QString &label, int prefix, const QString &prefixLabel) {
        form->addWidget(new QLabel(label, this), row, 0);
        auto *s = add(n, new QSpinBox(this));
        s->setRange(0, 5000);
        form->addWidget(s, row, 1);
        form->addWidget(new QLabel(prefixLabel, this), row, 2);
        form->addWidget(add(prefix, new QLineEdit(this)), row++, 3);
    };
    count(CTRL_LINEAR_COUNT, tr("Points"), CTRL_LINEAR_PREFIX, tr("Name Prefix"));
    count(CTRL_ROWS, tr("Rows"), CTRL_ROW_PREFIX, tr("Row Prefix"));
    count(CTRL_COLUMNS, tr("Columns"), CTRL_COLUMN_PREFIX, tr("Column Prefix"));
    form->addWidget(new QLabel(tr("Grid Pattern"), this), row, 0);
    form->addWidget(add(CTRL_PATTERN, new QComboBox(this)), row++, 1, 1, 3);

    // Does not advance `row`, so two calls can share one row. Minimum fills columns 0–1 and
    // Reference fills columns 2–3, and the explicit ++row below ends that row.
    auto real = [&](int n, const QString &label, int column) {
        form->addWidget(new QLabel(label, this), row, column);
        auto *s = add(n, new QDoubleSpinBox(this));
        s->setRange(0.0, 1000.0);
        form->addWidget(s, row, column + 1);
    };
    real(CTRL_MINIMUM, tr("Minimum"), 0);
    real(CTRL_REFERENCE, tr("Reference"), 2);
    ++row;
    line(CTRL_FIRST_CELL, tr("First Cell"));

    auto *buttons = new QHBoxLayout;
    auto *ok = add(CTRL_OK, new QPushButton(tr("OK"), this));
    auto *cancel = add(CTRL_CANCEL, new QPushButton(tr("Cancel"), this));
    // Without auto-default, pressing Enter in a field does not press OK or Cancel.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    // The button row spans all four grid columns below the last field.
    form->addLayout(buttons, row, 0, 1, 4);
}

// --- User-field list items ------------------------------------------------------------------------

UserFieldListUI::UserFieldListUI(QWidget *parent)
    : ListTableDialog(QStringLiteral("UserFieldListPanel"), tr("User Field List"), parent)
{
    auto *add = new QAction(tr("New"), table);
    add->setObjectName(QStringLiteral("NewEntry"));
    // Puts New ahead of any existing actions. On an empty list value(0) gives nullptr, and
    // insertAction then appends.
    table->insertAction(table->actions().value(0), add);
    connect(add, &QAction::triggered, this, [this] {
        if (controlCallback) controlCallback(CTRL_TABLE, EVENT_NEW_ENTRY);
    });
    // itemChanged also fires for changes made in code. Making the edited cell current lets the
    // owner find its row and column from the table's current cell.
    connect(table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        table->setCurrentItem(item);
        if (controlCallback) controlCallback(CTRL_TABLE, EVENT_CELL_EDITED);
    });
    addButton(CTRL_DELETE, tr("Delete"), QStringLiteral("DeleteButton"));
    addButton(CTRL_NEW, tr("New"), QStringLiteral("NewButton"));
    addButton(CTRL_UP, tr("Move Up"), QStringLiteral("UpButton"));
    addButton(CTRL_DOWN, tr("Move Down"), QStringLiteral("DownButton"));
    addButton(CTRL_CLOSE, tr("Close"), QStringLiteral("CloseButton"));
    // Only column 0, the item text, is limited, to 16 characters.
    table->setItemDelegate(new CellLimitDelegate({16}, table));
    pollTimer = new QTimer(this);
    pollTimer->setInterval(100);
    // Reports a tick as control 0 every 100 ms once the timer is started in showEvent.
    connect(pollTimer, &QTimer::timeout, this, [this] {
        if (controlCallback) controlCallback(0, EVENT_TICK);
    });
}

void UserFieldListUI::showEvent(QShowEvent *event)
{
    ListTableDialog::showEvent(event);
    // The timer starts only after the dialog is shown, so no ticks arrive while it is hidden
    // before the first show.
    pollTimer->start();
}

// --- Edit Template --------------------------------------------------------------------------------

namespace {
// The lower bound of 0 keeps negative values out of every box made here.
QDoubleSpinBox *realBox(QWidget *parent, double max)
{
    auto *s = new QDoubleSpinBox(parent);
    s->setRange(0.0, max);
    return s;
}
} // namespace

TemplateEditUI::TemplateEditUI(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TemplateEditPanel"));
    setWindowTitle(tr("Edit Template"));
    setModal(true);
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("Tabs"));

    // details
    auto *details = new QWidget(tabs);
    auto *df = new QFormLayout(details);
    name = new QLabel(details);
    // Velocity allows up to 100000, while minimum and reference stop at 1000.
    velocity = realBox(details, 100000.0);
    material = new QComboBox(details);
    minimum = realBox(details, 1000.0);
    reference = realBox(details, 1000.0);
    applyRef = new QPushButton(tr("Apply Ref."), details);
    applyMin = new QPushButton(tr("Apply Min."), details);
    units = new QComboBox(details);
    // The item data, 0 for metric and 1 for imperial, is the value the owner reads back from the
    // units switch.
    units->addItem(tr("Metric"), 0);
    units->addItem(tr("Imperial"), 1);
    materialText = new QLabel(details);
    df->addRow(tr("Name"), name);
    df->addRow(tr("Units"), units);
    df->addRow(tr("Velocity"), velocity);
    df->addRow(tr("Material"), material);
    df->addRow(tr("Template Material"), materialText);
    df->addRow(tr("Minimum"), minimum);
    df->addRow(tr("Reference"), reference);
    auto *applyRow = new QHBoxLayout;
    applyRow->addWidget(applyRef);
    applyRow->addWidget(applyMin);
    df->addRow(applyRow);
    // editingFinished fires on Enter or on loss of focus. A commit is therefore reported once per
    // edit rather than once per keystroke.
    connect(velocity, &QAbstractSpinBox::editingFinished, this, [this] { emitCallback(PAGE_DETAILS, DET_VELOCITY, EVENT_COMMIT); });
    connect(minimum, &QAbstractSpinBox::editingFinished, this, [this] { emitCallback(PAGE_DETAILS, DET_MINIMUM, EVENT_COMMIT); });
    connect(reference, &QAbstractSpinBox::editingFinished, this, [this] { emitCallback(PAGE_DETAILS, DET_REFERENCE, EVENT_COMMIT); });
    // activated fires only for a choice made by the user. Filling the combo or setting its index
    // in code reports nothing.
    connect(material, &QComboBox::activated, this, [this] { emitCallback(PAGE_DETAILS, DET_MATERIAL, EVENT_COMMIT); });
    connect(units, &QComboBox::activated, this, [this] { emitCallback(PAGE_DETAILS, DET_UNITS, EVENT_COMMIT); });
    connect(applyRef, &QPushButton::clicked, this, [this] { emitCallback(PAGE_DETAILS, DET_APPLY_REF, EVENT_COMMIT); });
    connect(applyMin, &QPushButton::clicked, this, [this] { emitCallback(PAGE_DETAILS, DET_APPLY_MIN, EVENT_COMMIT); });
    tabs->addTab(details, tr("Details"));

    // Excel
    auto *excel = new QWidget(tabs);
    auto *xf = new QFormLayout(excel);
    workbook = new QLineEdit(excel);
    browse = new QPushButton(tr("Browse..."), excel);
    excelText = new QLineEdit(excel);
    auto *wbRow = new QHBoxLayout;
    wbRow->addWidget(workbook);
    wbRow->addWidget(browse);
    xf->addRow(tr("Excel Template"), wbRow);
    xf->addRow(tr("Excel Text"), excelText);
    connect(workbook, &QLineEdit::editingFinished, this, [this] { emitCallback(PAGE_EXCEL, XL_WORKBOOK, EVENT_COMMIT); });
    connect(excelText, &QLineEdit::editingFinished, this, [this] { emitCallback(PAGE_EXCEL, XL_TEXT, EVENT_COMMIT); });
    connect(browse, &QPushButton::clicked, this, [this] { emitCallback(PAGE_EXCEL, XL_BROWSE, EVENT_COMMIT); });
    // Cell reference i is reported as control XL_CELL1 + i, so the four fields are controls 4 to
    // 7. `i` is captured by copy for each connection.
    for (int i = 0; i < 4; ++i) {
        cellRefs[static_cast<std::size_t>(i)] = new QLineEdit(excel);
        xf->addRow(tr("Cell Ref. %1").arg(i + 1), cellRefs[static_cast<std::size_t>(i)]);
        connect(cellRefs[static_cast<std::size_t>(i)], &QLineEdit::editingFinished, this,
                [this, i] { emitCallback(PAGE_EXCEL, XL_CELL1 + i, EVENT_COMMIT); });
    }
    tabs->addTab(excel, tr("Excel"));

    tabs->addTab(makeListPage(PAGE_POINTS), tr("Measurement Points"));
    tabs->addTab(makeListPage(PAGE_FIELDS), tr("User Fields"));

    ok = new QPushButton(tr("OK"), this);
    cancel = new QPushButton(tr("Cancel"), this);
    ok->setObjectName(QStringLiteral("OkButton"));
    cancel->setObjectName(QStringLiteral("CancelButton"));
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { emitCallback(PAGE_PANEL, CTRL_OK, EVENT_COMMIT); });
    connect(cancel, &QPushButton::clicked, this, [this] { emitCallback(PAGE_PANEL, CTRL_CANCEL, EVENT_COMMIT); });
    auto *main = new QVBoxLayout(this);
    main->addWidget(tabs);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    main->addLayout(buttons);
}

QWidget *TemplateEditUI::makeListPage(int page)
{
    // The points page uses index 0 of the arrays. Any other page uses index 1.
    const std::size_t k = page == PAGE_POINTS ? 0 : 1;
    auto *w = new QWidget(tabs);
    auto *v = new QVBoxLayout(w);
    auto *label = new QLabel(w);
    auto *table = new QTableWidget(w);
    table->setObjectName(page == PAGE_POINTS ? QStringLiteral("PointTable") : QStringLiteral("FieldTable"));
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setColumnCount(4);
    if (page == PAGE_POINTS)
        table->setHorizontalHeaderLabels({tr("Name"), tr("Ref."), tr("Min."), tr("Cell Ref.")});
    else
        table->setHorizontalHeaderLabels({tr("Name"), tr("Type"), tr("Cell Ref."), tr("List")});
    for (int c = 0; c < 4; ++c) table->setColumnWidth(c, 100);
    // On the points page the name is capped at 20 and the cell ref (column 3) at 6. On the
    // user-fields page the name is capped at 16 and the cell ref (column 2) at 6.
    table->setItemDelegate(new CellLimitDelegate(page == PAGE_POINTS ? std::vector<int>{20, 0, 0, 6} : std::vector<int>{16, 0, 6, 0}, table));
    // A right click shows the table's own actions, which are the New and Delete entries added
    // below.
    table->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *add = new QAction(tr("New"), table);
    auto *del = new QAction(tr("Delete"), table);
    table->addAction(add);
    table->addAction(del);
    connect(add, &QAction::triggered, this, [this, page] { emitCallback(page, LIST_TABLE, EVENT_NEW_ENTRY); });
    connect(del, &QAction::triggered, this, [this, page] { emitCallback(page, LIST_TABLE, EVENT_DELETE_ENTRY); });
    // Only the user-fields page keeps its context entries, as {New, Delete}, for the owner to
    // reach.
    if (page == PAGE_FIELDS) fieldEntries = {add, del};
    connect(table, &QTableWidget::itemChanged, this, [this, page, table](QTableWidgetItem *item) {
        table->setCurrentItem(item);
        emitCallback(page, LIST_TABLE, EVENT_CELL_EDITED);
    });
    v->addWidget(label);
    v->addWidget(table);
    auto *row = new QHBoxLayout;
    // This order is both the left-to-right layout and the index order in listButtons that
    // listButton maps back from.
    const int controls[4] = {LIST_DOWN, LIST_DELETE, LIST_NEW, LIST_UP};
    const QString captions[4] = {tr("Move Down"), tr("Delete"), tr("New"), tr("Move Up")};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QPushButton(captions[i], w);
        b->setAutoDefault(false);
        listButtons[k][static_cast<std::size_t>(i)] = b;
        row->addWidget(b);
        const int control = controls[i];
        connect(b, &QPushButton::clicked, this, [this, page, control] { emitCallback(page, control, EVENT_COMMIT); });
    }
    v->addLayout(row);
    // Stored under the same index k as the buttons, so all parts of a page are found by k.
    tables[k] = table;
    labels[k] = label;
    return w;
}

// A page other than PAGE_POINTS is treated as the user-fields page, and an unknown control gives
// nullptr. For example, listButton(PAGE_FIELDS, LIST_NEW) returns listButtons[1][2].
QPushButton *TemplateEditUI::listButton(int page, int control) const
{
    const std::size_t k = page == PAGE_POINTS ? 0 : 1;
    switch (control) {
    case LIST_DOWN: return listButtons[k][0];
    case LIST_DELETE: return listButtons[k][1];
    case LIST_NEW: return listButtons[k][2];
    case LIST_UP: return listButtons[k][3];
    default: return nullptr;
    }
}

// Does nothing when no callback is set, so signals that arrive before the owner connects are
// dropped.
void TemplateEditUI::emitCallback(int page, int control, int event)
{
    if (callback) callback(page, control, event);
}

void TemplateEditUI::closeEvent(QCloseEvent *event)
{
    // The close is refused here. With a callback set, the owner receives EVENT_CLOSE and closes
    // the window itself. Without one, the dialog rejects.
    event->ignore();
    if (callback) callback(PAGE_PANEL, 0, EVENT_CLOSE);
    else reject();
}

// Escape calls reject. Sending the same EVENT_CLOSE makes Escape and the close box act alike.
void TemplateEditUI::reject()
{
    if (callback)
        callback(PAGE_PANEL, 0, EVENT_CLOSE);
    else
        QDialog::reject();
}

// --- Template manager -----------------------------------------------------------------------------

#include <QProgressBar>
#include <QTreeWidget>

TemplateManagerUI::TemplateManagerUI(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TemplateManagerPanel"));
    setWindowTitle(tr("Template Manager"));
    setModal(true);
    tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("TemplateTree"));
    tree->setColumnCount(7);
    tree->setHeaderLabels({tr("No"), tr("Select"), tr("Name"), tr("Title"), tr("XLT File"), tr("Type"), tr("Points")});
    const int widths[7] = {40, 40, 100, 150, 100, 50, 50};
    for (int c = 0; c < 7; ++c) tree->setColumnWidth(c, widths[c]);
    COLUMNFIT_Keep(tree, std::vector<int>(widths, widths + 7));
    // Items are top-level only, so no branch-indicator space is drawn.
    tree->setRootIsDecorated(false);
    tree->setToolTip(tr("Right Click for Menu"));
    tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    const std::pair<int, QString> entries[] = {{CTRL_MENU_EDIT, tr("Edit Template")},
                                               {CTRL_MENU_DELETE, tr("Delete Template")},
                                               {CTRL_MENU_DELETE_SELECTED, tr("Delete Selected Templates")}};
    for (const auto &[control, text] : entries) {
        auto *a = new QAction(text, tree);
        tree->addAction(a);
        // Copies the structured binding into an init-capture, because capturing a structured
        // binding directly is not allowed before C++20.
        connect(a, &QAction::triggered, this, [this, control = control] {
            if (controlCallback) controlCallback(control, EVENT_COMMIT);
        });
    }
    // Reports the row counted from 0 with the clicked column, after making that row current.
    connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item, int column) {
        tree->setCurrentItem(item);
        if (clicked) clicked(tree->indexOfTopLevelItem(item), column);
    });
    count = new QLabel(this);
    count->setObjectName(QStringLiteral("CountLabel"));
    auto *buttons = new QHBoxLayout;
    const std::pair<int, QString> defs[] = {{CTRL_SEND, tr("Send Selected")}, {CTRL_DELETE_SELECTED, tr("Delete Selected")},
                                            {CTRL_EDIT, tr("Edit")}, {CTRL_CLOSE, tr("Close")}};
    // m_buttons[i] holds controls 2 to 5 in order, which button() relies on when it subtracts
    // CTRL_SEND.
    for (std::size_t i = 0; i < 4; ++i) {
        auto *b = new QPushButton(defs[i].second, this);
        b->setAutoDefault(false);
        // Object names come out as "Control2" through "Control5".
        b->setObjectName(QStringLiteral("Control%1").arg(defs[i].first));
        m_buttons[i] = b;
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, control = defs[i].first] {
            if (controlCallback) controlCallback(control, EVENT_COMMIT);
        });
    }
    auto *main = new QVBoxLayout(this);
    main->addWidget(count);
    main->addWidget(tree);
    main->addLayout(buttons);
}

QPushButton *TemplateManagerUI::button(int control) const
{
    // Only controls 2 to 5 have buttons. For example, button(CTRL_EDIT), which is 4, returns
    // m_buttons[2]. Anything else gives nullptr.
    if (control < CTRL_SEND || control > CTRL_CLOSE) return nullptr;
    return m_buttons[static_cast<std::size_t>(control - CTRL_SEND)];
}

void TemplateManagerUI::setTick(int row, bool on)
{
    // Column 1 is the "Select" column. For a row out of range topLevelItem returns null, and
    // nothing changes.
    if (QTreeWidgetItem *item = tree->topLevelItem(row)) item->setCheckState(1, on ? Qt::Checked : Qt::Unchecked);
}

bool TemplateManagerUI::tick(int row) const
{
    const QTreeWidgetItem *item = tree->topLevelItem(row);
    // A missing row and a partially checked box both read as false.
    return item && item->checkState(1) == Qt::Checked;
}

void TemplateManagerUI::closeEvent(QCloseEvent *event)
{
    // Refuses the close, as the edit dialog does: the owner receives EVENT_CLOSE on control 0, or
    // the dialog rejects when no callback is set.
    event->ignore();
    if (controlCallback) controlCallback(0, EVENT_CLOSE);
    else reject();
}

void TemplateManagerUI::reject()
{
    if (controlCallback)
        controlCallback(0, EVENT_CLOSE);
    else
        QDialog::reject();
}

TemplateTransferUI::TemplateTransferUI(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TemplateTransferPanel"));
    setWindowTitle(tr("Template Transfer"));
    setModal(true);
    blocks = new QProgressBar(this);
    blocks->setObjectName(QStringLiteral("BlocksProgress"));
    templates = new QProgressBar(this);
    templates->setObjectName(QStringLiteral("TemplatesProgress"));
    close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("CloseButton"));
    close->setAutoDefault(false);
    // The Close button and the close box both go to closeCallback, which takes no arguments.
    connect(close, &QPushButton::clicked, this, [this] {
        if (closeCallback) closeCallback();
    });
    auto *form = new QFormLayout(this);
    form->addRow(tr("Blocks"), blocks);
    form->addRow(tr("Templates"), templates);
    form->addRow(close);
}

void TemplateTransferUI::closeEvent(QCloseEvent *event)
{
    // The window stays open until the owner acts on closeCallback. With no callback set, it
    // rejects.
    event->ignore();
    if (closeCallback) closeCallback();
    else reject();
}

void TemplateTransferUI::reject()
{
    if (closeCallback)
        closeCallback();
    else
        QDialog::reject();
}
