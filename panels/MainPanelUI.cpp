#include "panels/MainPanelUI.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {

QLabel *label(QWidget *parent, const char *name, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(align);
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

MainPanelUI::MainPanelUI(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainPanel"));
    fileMenu = menuBar()->addMenu(tr("&File"));
    fileMenu->setObjectName(QStringLiteral("MenuFile"));
    menuFileExit = fileMenu->addAction(tr("E&xit"));
    menuFileExit->setObjectName(QStringLiteral("MenuFileExit"));

    content = new QWidget(this);
    content->setObjectName(QStringLiteral("MainPanelContent"));
    content->setMinimumSize(900, 600);  // the window is never smaller
    setCentralWidget(content);
    content->installEventFilter(this);

    splitter = new SplitterBar(content);
    readingHeading = label(content, "ReadingHeading", Qt::AlignCenter);
    reading = label(content, "Reading", Qt::AlignCenter);
    QFont big = reading->font();
    big.setPointSize(60);
    big.setBold(true);
    reading->setFont(big);
    unitsLabel = label(content, "UnitsLabel");
    modeLabel = label(content, "ModeLabel");
    layerpassLabel = label(content, "LayerpassLabel");
    velocityLabel = label(content, "VelocityLabel");
    gainLabel = label(content, "GainLabel");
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

    statusCount = label(content, "StatusCount");
    statusModel = label(content, "StatusModel");
    statusSerial = label(content, "StatusSerial");
    statusProbe = label(content, "StatusProbe");
    statusMode = label(content, "StatusMode");
    statusText = label(content, "StatusText");
    statusBattery = label(content, "StatusBattery");

    flashTimer = new QTimer(this);
    flashTimer->setObjectName(QStringLiteral("FlashTimer"));
    flashTimer->setInterval(300);
}

QMenuBar *MainPanelUI::menus() const { return menuBar(); }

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
    reading = label(this, "CompactReading", Qt::AlignCenter);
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
