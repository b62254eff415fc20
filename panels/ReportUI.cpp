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

ReportCSVOptionsUI::ReportCSVOptionsUI(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReportCSVOptions"));
    setWindowTitle(tr("CSV Report Options"));
    setModal(true);

    oneFilePerRecord = new QCheckBox(tr("One file per Record"), this);
    oneFilePerRecord->setObjectName(QStringLiteral("OneFilePerRecord"));

    auto *layoutBox = new QGroupBox(tr("Measurements"), this);
    layoutBox->setObjectName(QStringLiteral("LayoutBox"));
    listLayout = new QRadioButton(tr("List of measurements"), layoutBox);
    listLayout->setObjectName(QStringLiteral("ListLayout"));
    tableLayout = new QRadioButton(tr("Tables for Grid 2D and Multipoint records"), layoutBox);
    tableLayout->setObjectName(QStringLiteral("TableLayout"));
    // The pair is kept exclusive by the report module's callback, which also sees changes
    // made by the program; Qt's own exclusivity would hide some of them from it.
    listLayout->setAutoExclusive(false);
    tableLayout->setAutoExclusive(false);
    auto *choices = new QVBoxLayout(layoutBox);
    choices->addWidget(listLayout);
    choices->addWidget(tableLayout);

    okButton = new QPushButton(tr("OK"), this);
    okButton->setObjectName(QStringLiteral("OkButton"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("CancelButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto *main = new QVBoxLayout(this);
    main->addWidget(oneFilePerRecord);
    main->addWidget(layoutBox);
    main->addLayout(buttons);

    connect(okButton, &QPushButton::clicked, this, [this] { report(CTRL_OK, EVENT_COMMIT); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { report(CTRL_CANCEL, EVENT_COMMIT); });
    connect(oneFilePerRecord, &QCheckBox::toggled, this,
            [this] { report(CTRL_ONE_FILE_PER_RECORD, EVENT_VALUE_CHANGED); });
    connect(tableLayout, &QRadioButton::toggled, this,
            [this] { report(CTRL_TABLE_LAYOUT, EVENT_VALUE_CHANGED); });
    connect(listLayout, &QRadioButton::toggled, this,
            [this] { report(CTRL_LIST_LAYOUT, EVENT_VALUE_CHANGED); });
}

void ReportCSVOptionsUI::report(int control, int event)
{
    if (controlCallback) controlCallback(control, event);
}

int ReportCSVOptionsUI::value(int control) const
{
    switch (control) {
    case CTRL_ONE_FILE_PER_RECORD: return oneFilePerRecord->isChecked() ? 1 : 0;
    case CTRL_TABLE_LAYOUT: return tableLayout->isChecked() ? 1 : 0;
    case CTRL_LIST_LAYOUT: return listLayout->isChecked() ? 1 : 0;
    default: return 0;
    }
}

void ReportCSVOptionsUI::setValue(int control, int value)
{
    switch (control) {
    case CTRL_ONE_FILE_PER_RECORD: oneFilePerRecord->setChecked(value != 0); break;
    case CTRL_TABLE_LAYOUT: tableLayout->setChecked(value != 0); break;
    case CTRL_LIST_LAYOUT: listLayout->setChecked(value != 0); break;
    default: break;
    }
}

void ReportCSVOptionsUI::closeEvent(QCloseEvent *event)
{
    if (!panelCallback) {
        QDialog::closeEvent(event);
        return;
    }
    // The callback decides how the dialog ends.
    event->ignore();
    panelCallback(EVENT_CLOSE);
}

void ReportCSVOptionsUI::reject()
{
    if (panelCallback)
        panelCallback(EVENT_CLOSE);
    else
        QDialog::reject();
}

ReportPDFOptionsUI::ReportPDFOptionsUI(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReportPDFOptions"));
    setWindowTitle(tr("PDF Report Options"));
    setModal(true);

    ascanGraphs = new QCheckBox(tr("Add A-Scan Graphs"), this);
    ascanGraphs->setObjectName(QStringLiteral("AScanGraphs"));
    bscanGraphs = new QCheckBox(tr("Add B-Scan Graphs"), this);
    bscanGraphs->setObjectName(QStringLiteral("BScanGraphs"));

    okButton = new QPushButton(tr("OK"), this);
    okButton->setObjectName(QStringLiteral("OkButton"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("CancelButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto *main = new QVBoxLayout(this);
    main->addWidget(ascanGraphs);
    main->addWidget(bscanGraphs);
    main->addLayout(buttons);

    connect(okButton, &QPushButton::clicked, this, [this] { report(CTRL_OK, EVENT_COMMIT); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { report(CTRL_CANCEL, EVENT_COMMIT); });
    connect(ascanGraphs, &QCheckBox::toggled, this,
            [this] { report(CTRL_ASCAN_GRAPHS, EVENT_VALUE_CHANGED); });
    connect(bscanGraphs, &QCheckBox::toggled, this,
            [this] { report(CTRL_BSCAN_GRAPHS, EVENT_VALUE_CHANGED); });
}

void ReportPDFOptionsUI::report(int control, int event)
{
    if (controlCallback) controlCallback(control, event);
}

int ReportPDFOptionsUI::value(int control) const
{
    switch (control) {
    case CTRL_ASCAN_GRAPHS: return ascanGraphs->isChecked() ? 1 : 0;
    case CTRL_BSCAN_GRAPHS: return bscanGraphs->isChecked() ? 1 : 0;
    default: return 0;
    }
}

void ReportPDFOptionsUI::setValue(int control, int value)
{
    switch (control) {
    case CTRL_ASCAN_GRAPHS: ascanGraphs->setChecked(value != 0); break;
    case CTRL_BSCAN_GRAPHS: bscanGraphs->setChecked(value != 0); break;
    default: break;
    }
}

void ReportPDFOptionsUI::closeEvent(QCloseEvent *event)
{
    if (!panelCallback) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    panelCallback(EVENT_CLOSE);
}

void ReportPDFOptionsUI::reject()
{
    if (panelCallback)
        panelCallback(EVENT_CLOSE);
    else
        QDialog::reject();
}

ReportProgressUI::ReportProgressUI(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReportProgress"));
    setWindowTitle(tr("Creating Report"));

    stage = new QLabel(this);
    stage->setObjectName(QStringLiteral("ProgressStage"));
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("ProgressBar"));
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

    connect(cancelButton, &QPushButton::clicked, this, [this] {
        if (controlCallback) controlCallback(CTRL_CANCEL, EVENT_COMMIT);
    });
}

void ReportProgressUI::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (panelCallback) panelCallback(EVENT_CLOSE);
}

void ReportProgressUI::reject()
{
    if (panelCallback) panelCallback(EVENT_CLOSE);
}
