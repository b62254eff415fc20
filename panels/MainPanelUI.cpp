#include "panels/MainPanelUI.h"

#include "panels/NumberLabel.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QMenu>

#include <vector>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {

template <typename Label = QLabel>
Label *label(QWidget *parent, const char *name, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *l = new Label(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(align);
    // What the gauge and the survey give (a probe code, a reading) is shown as it is, never read
    // as markup; nor is each new text searched for markup, ten times a second.
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

SplitterBar::SplitterBar(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Splitter"));
    setCursor(Qt::SplitHCursor);
    setFixedWidth(5);
}

void SplitterBar::mousePressEvent(QMouseEvent *e) { m_pressOffset = e->position().toPoint().x(); }

void SplitterBar::mouseReleaseEvent(QMouseEvent *e)
{
    const int newX = mapToParent(e->position().toPoint()).x() - m_pressOffset;
    if (dropRequested) dropRequested(newX);
}

// The menu bar: each item has its number; a number missing from the sequence is a separator.
struct MenuItemRow {
    int number;
    const char *caption;
};
struct MenuRow {
    const char *title;
    std::vector<MenuItemRow> items;
};
const std::vector<MenuRow> &menuTable()
{
    static const std::vector<MenuRow> table = {
        {"&File",
         {{3, "&New Survey"}, {4, "&Open Survey..."}, {5, "&Save Survey"}, {6, "Save Survey &As..."},
          {8, "Survey &Information..."}, {10, "&PDF Report..."}, {11, "&CSV Report..."}, {12, "&Excel Report..."},
          {14, "New &Record..."}, {16, "&Material Velocity List..."}, {17, "Comment &List..."},
          {19, "Import &B-Scan Files..."}, {21, "E&xit"}}},
        {"&Connect",
         {{23, "&Connect to Gauge"}, {24, "&Auto-Detect Gauge..."}, {25, "&Disconnect"}, {27, "Connection &Settings..."}}},
        {"&Setup",
         {{29, "&Measurement Settings..."}, {30, "&Probe Settings..."}, {31, "Probe &Gain..."}, {33, "&Calibration..."},
          {35, "Create &Template..."}, {36, "T&emplates..."}, {38, "&File Locations..."}, {40, "&Results Output..."}}},
        {"&Gauge",
         {{42, "&Transfer Records..."}, {43, "Delete All &Records"}, {45, "&B-Scan Files..."},
          {46, "Delete All B-Scan &Files"}, {48, "&Send Templates..."}, {49, "Delete All T&emplates"},
          {51, "Send &Material Velocity List"}, {52, "Send &Comment List"}, {54, "&Probe Zero"},
          {56, "Set &Date and Time"}, {57, "&Gauge Settings..."}, {59, "Gauge St&atus..."}}},
        {"&View", {{61, "&Refresh Survey Views"}, {62, "&Compact View"}}},
        {"&Help", {{64, "Application &Log"}, {65, "&About Tessara v5..."}}},
    };
    return table;
}

MainPanelUI::MainPanelUI(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainPanel"));
    for (const MenuRow &row : menuTable()) {
        QMenu *menu = menuBar()->addMenu(tr(row.title));
        int previous = -1;
        for (const MenuItemRow &item : row.items) {
            if (previous >= 0 && item.number > previous + 1) menu->addSeparator();
            QAction *a = menu->addAction(tr(item.caption));
            a->setObjectName(QStringLiteral("MenuItem%1").arg(item.number));
            m_menuItems[item.number] = a;
            previous = item.number;
        }
    }
    menuFileExit = menuItem(21);
    menuFileExit->setShortcut(QKeySequence::Quit);
    menuItem(23)->setCheckable(true);

    content = new QWidget(this);
    content->setObjectName(QStringLiteral("MainPanelContent"));
    content->setMinimumSize(900, 600);  // the window is never smaller
    setCentralWidget(content);
    content->installEventFilter(this);

    splitter = new SplitterBar(content);
    readingHeading = label(content, "ReadingHeading", Qt::AlignCenter);
    reading = label<NumberLabel>(content, "Reading", Qt::AlignCenter);
    QFont big = reading->font();
    big.setPointSize(60);
    big.setBold(true);
    reading->setFont(big);
    unitsLabel = label(content, "UnitsLabel");
    modeLabel = label(content, "ModeLabel");
    layerpassLabel = label(content, "LayerpassLabel");
    velocityLabel = label(content, "VelocityLabel");
    gainLabel = label(content, "GainLabel");
    // Five labels share the reading's width: a small font keeps each inside its fifth.
    for (QLabel *l : {unitsLabel, modeLabel, layerpassLabel, velocityLabel, gainLabel}) {
        QFont f = l->font();
        f.setPointSize(7);
        l->setFont(f);
    }
    logButton = new QPushButton(tr("Log"), content);
    logButton->setObjectName(QStringLiteral("LogButton"));
    logToLabel = label(content, "LogToLabel", Qt::AlignRight | Qt::AlignVCenter);
    logToLabel->setText(QStringLiteral("Log to: "));

    graphTabs = new QTabWidget(content);
    graphTabs->setObjectName(QStringLiteral("GraphTabs"));

    treeHeading = label(content, "TreeHeading", Qt::AlignCenter);
    treeHeading->setText(tr("Records"));
    recordTree = new QTreeWidget(content);
    recordTree->setObjectName(QStringLiteral("RecordTree"));
    surveyTabs = new QTabWidget(content);
    surveyTabs->setObjectName(QStringLiteral("SurveyTabs"));
    for (const char *page : {"Points", "Grid", "B-Scans"}) {
        auto *w = new QWidget(surveyTabs);
        w->setObjectName(QStringLiteral("SurveyPage") + QString::fromLatin1(page));
        surveyTabs->addTab(w, tr(page));
    }
    pointTree = new QTreeWidget(surveyTabs->widget(0));
    pointTree->setObjectName(QStringLiteral("PointTree"));
    bscanTree = new QTreeWidget(surveyTabs->widget(2));
    bscanTree->setObjectName(QStringLiteral("BScanTree"));

    // The count changes with every status the gauge sends: a label that draws its digits from the
    // font's glyphs shows it without laying out text ten times a second.
    statusCount = label<NumberLabel>(content, "StatusCount");
    statusModel = label(content, "StatusModel");
    statusSerial = label(content, "StatusSerial");
    statusProbe = label(content, "StatusProbe");
    statusMode = label(content, "StatusMode");
    statusText = label(content, "StatusText");
    statusBattery = label(content, "StatusBattery");
    // The status fields are 40 to 100 pixels wide: a message count or serial number of seven
    // digits fits only in a small font, the same as the labels under the reading.
    for (QLabel *l : {statusCount, statusModel, statusSerial, statusProbe, statusMode, statusText, statusBattery}) {
        QFont f = l->font();
        f.setPointSize(7);
        l->setFont(f);
    }

    flashTimer = new QTimer(this);
    flashTimer->setObjectName(QStringLiteral("FlashTimer"));
    flashTimer->setInterval(300);
}

QMenuBar *MainPanelUI::menus() const { return menuBar(); }

QAction *MainPanelUI::menuItem(int number) const
{
    auto it = m_menuItems.find(number);
    return it == m_menuItems.end() ? nullptr : it->second;
}

void MainPanelUI::closeEvent(QCloseEvent *event)
{
    // The exit command decides whether and when the program ends.
    event->ignore();
    if (callback) callback(EVENT_CLOSE);
}

void MainPanelUI::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (callback) callback(EVENT_PANEL_MOVE);
}

bool MainPanelUI::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == content && event->type() == QEvent::Resize && callback) callback(EVENT_PANEL_SIZE);
    return QMainWindow::eventFilter(watched, event);
}

CompactPanelUI::CompactPanelUI(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("CompactPanel"));
    setWindowTitle(QStringLiteral("Tessara v5"));
    reading = label<NumberLabel>(this, "CompactReading", Qt::AlignCenter);
    graphHost = new QWidget(this);
    graphHost->setObjectName(QStringLiteral("CompactGraph"));
    setMinimumSize(100, 75);
    setMaximumSize(200, 150);
}

void CompactPanelUI::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (callback) callback(EVENT_CLOSE);
    else hide();
}

void CompactPanelUI::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (callback) callback(EVENT_PANEL_SIZE);
}

void CompactPanelUI::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (callback) callback(EVENT_PANEL_MOVE);
}

// --- record download ------------------------------------------------------------------------

RecordDownloadUI::RecordDownloadUI(QWidget *parent)
    : ProgressPanelUI(QStringLiteral("RecordDownload"), QStringLiteral("Record Transfer"), parent)
{
    startButton = addButton(CTRL_START, QStringLiteral("Start"), QStringLiteral("StartButton"));
    cancelButton = addButton(CTRL_CANCEL, QStringLiteral("Cancel"), QStringLiteral("CancelButton"));
    pointsProgress = addBar(CTRL_POINTS_PROGRESS, QStringLiteral("Readings"), QStringLiteral("PointsProgress"));
    recordsProgress = addBar(CTRL_RECORDS_PROGRESS, QStringLiteral("Records"), QStringLiteral("RecordsProgress"));
    inactivityTimer = addTimer(CTRL_INACTIVITY_TIMER, QStringLiteral("InactivityTimer"));
}

void RecordDownloadUI::reject()
{
    if (!controlCallback) {
        QDialog::reject();
        return;
    }
    // Escape is the Cancel button: while a download runs it asks the gauge to stop, while idle it
    // closes the panel; with Cancel dimmed (a gauge that cannot stop) it does nothing.
    if (cancelButton->isEnabled()) cancelButton->click();
}
