/*
 * Builds the report popups: two option dialogs on a shared base that maps control numbers to their
 * tick boxes and choices, and a progress dialog with a stage label, a bar and Cancel. Presses,
 * toggles, the close box and Escape become calls to controlCallback or panelCallback, and no
 * button here closes its dialog. A subclass registers its choices with addChoice, then places the
 * row from makeButtons last.
 */
#include "panels/ReportUI.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

ReportOptionsUI::ReportOptionsUI(const QString &objectName, const QString &title, QWidget *parent) : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setModal(true);
}

// Registering a number twice replaces its map entry, but the earlier button stays connected and
// still reports under that number. toggled fires for setChecked as well as for clicks, which is
// how setValue's changes reach the callback.
void ReportOptionsUI::registerChoice(int control, QAbstractButton *button)
{
    m_choices[control] = button;
    connect(button, &QAbstractButton::toggled, this, [this, control] { report(control, EVENT_VALUE_CHANGED); });
}

QHBoxLayout *ReportOptionsUI::makeButtons()
{
    // As the default button, OK is what Enter presses from a tick box; like Cancel it only reports
    // EVENT_COMMIT and leaves closing to the callback.
    okButton = new QPushButton(tr("OK"), this);
    okButton->setObjectName(QStringLiteral("OkButton"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("CancelButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    connect(okButton, &QPushButton::clicked, this, [this] { report(CTRL_OK, EVENT_COMMIT); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { report(CTRL_CANCEL, EVENT_COMMIT); });
    return buttons;
}

void ReportOptionsUI::report(int control, int event)
{
    if (controlCallback) controlCallback(control, event);
}

// An unregistered number reads 0, the same as an unticked box.
int ReportOptionsUI::value(int control) const
{
    const auto it = m_choices.find(control);
    return it != m_choices.end() && it->second->isChecked() ? 1 : 0;
}

// An unknown number is ignored, and setting the state a box already has emits no toggled, so
// nothing is reported.
void ReportOptionsUI::setValue(int control, int value)
{
    const auto it = m_choices.find(control);
    if (it != m_choices.end()) it->second->setChecked(value != 0);
}

// Ignoring the event keeps the window open, so with a panel callback the window closes only if the
// callback closes it.
void ReportOptionsUI::closeEvent(QCloseEvent *event)
{
    if (!panelCallback) {
        QDialog::closeEvent(event);
        return;
    }
    // The callback decides how the dialog ends.
    event->ignore();
    panelCallback(EVENT_CLOSE);
}

// Any reject() call, not only Escape, ends here, so with a panel callback reject never hides the
// dialog by itself.
void ReportOptionsUI::reject()
{
    if (panelCallback)
        panelCallback(EVENT_CLOSE);
    else
        QDialog::reject();
}

ReportCSVOptionsUI::ReportCSVOptionsUI(QWidget *parent)
    : ReportOptionsUI(QStringLiteral("ReportCSVOptions"), tr("CSV Report Options"), parent)
{
    oneFilePerRecord = addChoice(CTRL_ONE_FILE_PER_RECORD, new QCheckBox(tr("One file per Record"), this));
    oneFilePerRecord->setObjectName(QStringLiteral("OneFilePerRecord"));

    auto *layoutBox = new QGroupBox(tr("Measurements"), this);
    layoutBox->setObjectName(QStringLiteral("LayoutBox"));
    listLayout = addChoice(CTRL_LIST_LAYOUT, new QRadioButton(tr("List of measurements"), layoutBox));
    listLayout->setObjectName(QStringLiteral("ListLayout"));
    tableLayout = addChoice(CTRL_TABLE_LAYOUT, new QRadioButton(tr("Tables for Grid 2D and Multipoint records"), layoutBox));
    tableLayout->setObjectName(QStringLiteral("TableLayout"));
    // The pair is kept exclusive by the report module's callback, which also sees changes
    // made by the program; Qt's own exclusivity would hide some of them from it.
    listLayout->setAutoExclusive(false);
    tableLayout->setAutoExclusive(false);
    auto *choices = new QVBoxLayout(layoutBox);
    choices->addWidget(listLayout);
    choices->addWidget(tableLayout);

    auto *main = new QVBoxLayout(this);
    main->addWidget(oneFilePerRecord);
    main->addWidget(layoutBox);
    main->addLayout(makeButtons());
}

ReportPDFOptionsUI::ReportPDFOptionsUI(QWidget *parent)
    : ReportOptionsUI(QStringLiteral("ReportPDFOptions"), tr("PDF Report Options"), parent)
{
    ascanGraphs = addChoice(CTRL_ASCAN_GRAPHS, new QCheckBox(tr("Add A-Scan Graphs"), this));
    ascanGraphs->setObjectName(QStringLiteral("AScanGraphs"));
    bscanGraphs = addChoice(CTRL_BSCAN_GRAPHS, new QCheckBox(tr("Add B-Scan Graphs"), this));
    bscanGraphs->setObjectName(QStringLiteral("BScanGraphs"));

    auto *main = new QVBoxLayout(this);
    main->addWidget(ascanGraphs);
    main->addWidget(bscanGraphs);
    main->addLayout(makeButtons());
}

ReportProgressUI::ReportProgressUI(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReportProgress"));
    setWindowTitle(tr("Creating Report"));

    stage = new QLabel(this);
    stage->setObjectName(QStringLiteral("ProgressStage"));
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("ProgressBar"));
    // A 0 to 0 range shows a busy indicator until a real range is set.
    progress->setRange(0, 0);
    progress->setValue(0);
    cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("CancelButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);

    auto *main = new QVBoxLayout(this);
    main->addWidget(stage);
    main->addWidget(progress);
    main->addLayout(buttons);
    setMinimumWidth(360);

    // Cancel only reports; the dialog stays up until it is hidden from outside, and with no
    // callback the press does nothing.
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        if (controlCallback) controlCallback(CTRL_CANCEL, EVENT_COMMIT);
    });
}

// Unlike the option popups, the close box never closes this dialog, with or without a callback.
void ReportProgressUI::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (panelCallback) panelCallback(EVENT_CLOSE);
}

// QDialog::reject is never called, so Escape neither hides the dialog nor emits rejected; without
// a panel callback it does nothing.
void ReportProgressUI::reject()
{
    if (panelCallback) panelCallback(EVENT_CLOSE);
}
