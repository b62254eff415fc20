#include "mainwindow/MainPanel.h"

#include "panels/MainPanelUI.h"
#include "platform/EventLoop.h"

#include <QAction>

#include <cstdio>

MainPanelUI *ghMainPanel = nullptr;
CompactPanelUI *ghCompactPanel = nullptr;
std::atomic<int> giExitApp{0};

namespace {

void cbMainPanel(PanelEvent event)
{
    if (event == EVENT_CLOSE) MAINPANEL_ExitApp();
}

void cbCompactPanel(PanelEvent event)
{
    if (event == EVENT_CLOSE && ghCompactPanel) ghCompactPanel->hide();
}

void applyRect(QWidget *w, const WindowRect &r)
{
    if (!w) return;
    w->setGeometry(r.lLeft, r.lTop, r.lWidth, r.lHeight);
}

bool readRect(const QWidget *w, WindowRect &r)
{
    if (!w) return false;
    const QRect g = w->geometry();
    r = {g.width(), g.height(), g.x(), g.y()};
    return true;
}

} // namespace

bool MAINPANEL_LoadPanels()
{
    ghMainPanel = new MainPanelUI();
    ghCompactPanel = new CompactPanelUI();
    ghMainPanel->callback = cbMainPanel;
    ghCompactPanel->callback = cbCompactPanel;
    QObject::connect(ghMainPanel->menuFileExit, &QAction::triggered, [] { MAINPANEL_ExitApp(); });
    ghCompactPanel->hide();
    return true;
}

void MAINPANEL_DiscardPanels()
{
    delete ghCompactPanel;
    ghCompactPanel = nullptr;
    delete ghMainPanel;
    ghMainPanel = nullptr;
}

void MAINPANEL_SetTitleBarText(const char *surveyName)
{
    char title[200];
    if (surveyName)
        std::snprintf(title, sizeof title, "Tessara v5 - %s", surveyName);
    else
        std::snprintf(title, sizeof title, "Tessara v5");
    if (ghMainPanel) ghMainPanel->setWindowTitle(QString::fromLocal8Bit(title));
}

void MAINPANEL_Resize(const WindowRect &rect) { applyRect(ghMainPanel, rect); }
void COMPACTVIEW_ResizePanel(const WindowRect &rect) { applyRect(ghCompactPanel, rect); }
bool MAINPANEL_GetWindowRect(WindowRect &rect) { return readRect(ghMainPanel, rect); }
bool COMPACTVIEW_GetWindowRect(WindowRect &rect) { return readRect(ghCompactPanel, rect); }

void MAINPANEL_Display()
{
    if (ghMainPanel) ghMainPanel->show();
}

void MAINPANEL_ExitApp()
{
    giExitApp = 1;
    platform::PLATFORM_WakeMainLoop();
}
