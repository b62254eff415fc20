#include "reports/ReportProgressPanel.h"

#include "panels/ReportUI.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>

#include <memory>

namespace {

std::unique_ptr<ReportProgressUI> gPanel;
std::int32_t gCancelled = 0;
std::int32_t gTotal = 0;

} // namespace

int cbReportProgressControls(ReportProgressUI &, int control, int event)
{
    if (control == ReportProgressUI::CTRL_CANCEL && event == ReportProgressUI::EVENT_COMMIT)
        gCancelled = 1;
    return 0;
}

int cbReportProgressPanel(ReportProgressUI &, int) { return 0; }

ReportProgressUI *ReportProgress_DisplayPanel()
{
    gPanel.reset();
    gCancelled = 0;
    gTotal = 0;
    gPanel = std::make_unique<ReportProgressUI>(QApplication::activeWindow());
    ReportProgressUI *panel = gPanel.get();
    panel->controlCallback = [panel](int control, int event) {
        cbReportProgressControls(*panel, control, event);
    };
    panel->panelCallback = [panel](int event) { cbReportProgressPanel(*panel, event); };
    panel->setWindowModality(Qt::ApplicationModal);
    panel->show();
    QElapsedTimer shown;
    shown.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (shown.elapsed() < 100);
    return panel;
}

void ReportProgress_SetMaximum(std::int32_t maximum)
{
    if (!gPanel) return;
    gPanel->progress->setRange(0, maximum < 0 ? 0 : maximum);
    gPanel->progress->setValue(gTotal);
}

void ReportProgress_UpdateProgress(std::int32_t increment, const char *stage)
{
    gTotal += increment;
    if (gPanel) {
        gPanel->progress->setValue(gTotal);
        if (stage) gPanel->stage->setText(QString::fromLatin1(stage));
    }
    QCoreApplication::processEvents();
}

std::int32_t ReportProgress_GetUserCancelled() { return gCancelled; }

void ReportProgress_RemovePanel() { gPanel.reset(); }
