#include "panels/MainPanelUI.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>

MainPanelUI::MainPanelUI(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainPanel"));
    QMenu *file = menuBar()->addMenu(tr("&File"));
    menuFileExit = file->addAction(tr("E&xit"));
    menuFileExit->setObjectName(QStringLiteral("MenuFileExit"));
    menuFileExit->setShortcut(QKeySequence::Quit);

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("MainPanelCentral"));
    setCentralWidget(central);

    statusText = new QLabel(this);
    statusText->setObjectName(QStringLiteral("StatusText"));
    statusBar()->addWidget(statusText, 1);
}

void MainPanelUI::closeEvent(QCloseEvent *event)
{
    // The exit command decides whether and when the program ends.
    event->ignore();
    if (callback) callback(EVENT_CLOSE);
}

void MainPanelUI::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (callback) callback(EVENT_PANEL_SIZE);
}

void MainPanelUI::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (callback) callback(EVENT_PANEL_MOVE);
}

CompactPanelUI::CompactPanelUI(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("CompactPanel"));
}

void CompactPanelUI::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (callback) callback(EVENT_CLOSE);
    else hide();
}
