#include "mainwindow/ResultsOutputSetup.h"

#include "data/AppSettings.h"
#include "data/TextStrings.h"
#include "link/ResultsOutput.h"
#include "mainwindow/MainPanel.h"
#include "panels/MainPanelUI.h"
#include "panels/ResultsOutputUI.h"
#include "platform/Popups.h"

#include <QPointer>

#include <cstdio>
#include <cstring>

namespace {

QPointer<ResultsOutputUI> gPanel;
ResultsOutputSetup gCopy{};

using C = ResultsOutputUI;

// A stored depth of 0 (settings that never went through Defaults) would keep the output from
// ever starting: such settings get the default depth when the dialog stores them.
void ensureQueueDepth(ResultsOutputSetup &s)
{
    if (s.lQueueDepth <= 0) {
        ResultsOutputSetup d{};
        RESULTSOUTPUT_SetDefaults(&d);
        s.lQueueDepth = d.lQueueDepth;
    }
}

// Settings that were never set up (a fresh or reset settings file) hold no baud rate, separator
// or terminator: the dialog offers the defaults instead, keeping only the on/off switch.
void offerDefaultsWhenNeverSetUp(ResultsOutputSetup &s)
{
    if (s.lBaudRate > 0) return;
    const std::int32_t enabled = s.lEnabled;
    RESULTSOUTPUT_SetDefaults(&s);
    s.lEnabled = enabled;
}

void readControls()
{
    ResultsOutputUI &p = *gPanel;
    gCopy.lEnabled = p.value(C::CTRL_ENABLE);
    gCopy.lComPort = p.value(C::CTRL_COM_PORT);
    gCopy.lBaudRate = p.value(C::CTRL_BAUD_RATE);
    gCopy.lHardwareHandshake = p.value(C::CTRL_HANDSHAKE) & 1;
    gCopy.cStartChar = static_cast<char>(p.value(C::CTRL_START_CHAR));
    gCopy.cTerminatorChar = static_cast<char>(p.value(C::CTRL_TERMINATOR));
    gCopy.cSeparatorChar = static_cast<char>(p.value(C::CTRL_SEPARATOR));
    gCopy.lIncludeValidity = p.value(C::CTRL_INCLUDE_VALIDITY);
    gCopy.lIncludeThickness = p.value(C::CTRL_INCLUDE_THICKNESS);
    gCopy.lIncludeUnits = p.value(C::CTRL_INCLUDE_UNITS);
    gCopy.lIncludeVelocity = p.value(C::CTRL_INCLUDE_VELOCITY);
    gCopy.lIncludeMode = p.value(C::CTRL_INCLUDE_MODE);
    gCopy.lLineLength = 255;
    ensureQueueDepth(gCopy);
}

void cbResultsOutputControlCallback(int control)
{
    if (!gPanel) return;
    switch (control) {
    case C::CTRL_ENABLE:
        gCopy.lEnabled = gPanel->value(C::CTRL_ENABLE);
        ResultsOutputSetup_RefreshControls();
        break;
    case C::CTRL_TEST_PORT:
        ResultsOutputSetup_TestPort();
        break;
    case C::CTRL_TEST_LINE:
        if (gCopy.lEnabled) {
            ResultsOutputSetup test = gCopy;
            ensureQueueDepth(test);
            if (test.lLineLength <= 0) test.lLineLength = 255;
            ResultsOutputSetup_StartOutput(test);
            ResultsOutputRecord r{};
            std::strcpy(r.thickness, "12.34");
            std::strcpy(r.units, "mm");
            std::strcpy(r.velocity, "5920");
            std::strcpy(r.mode, "SE");
            r.flags = 1;
            RESULTSOUTPUT_SendResults(&r);
        }
        break;
    case C::CTRL_OK:
        readControls();
        gAppSettings.sResultsOutput = gCopy;
        APPSETTINGS_SaveApplicationSettings();
        ResultsOutputSetup_StartOutput(gCopy);
        ResultsOutputSetup_ClosePanel();
        break;
    case C::CTRL_CANCEL:
        ResultsOutputSetup_ClosePanel();
        break;
    case C::CTRL_DEFAULTS:
        if (platform::ConfirmPopup(TEXT_GetAppName(), "Set default values?") == 1) {
            RESULTSOUTPUT_SetDefaults(&gCopy);
            ResultsOutputSetup_RefreshControls();
        }
        break;
    default:
        break;
    }
}

void cbResultsOutputPanelCallback() { ResultsOutputSetup_ClosePanel(); }

} // namespace

namespace {
// The dialog is not modal, so nothing hands it the keyboard by itself: without a window manager
// that focuses new windows, Escape and every key went on to the main window.
void bringToFront()
{
    gPanel->raise();
    gPanel->activateWindow();
}
} // namespace

void ResultsOutputSetup_LoadPanel()
{
    if (gPanel) {
        bringToFront();
        return;
    }
    gPanel = new ResultsOutputUI(ghMainPanel);
    gPanel->commitCallback = cbResultsOutputControlCallback;
    gPanel->closeCallback = cbResultsOutputPanelCallback;
    // Escape ends the dialog like Cancel; a dialog merely hidden would never open again.
    QObject::connect(gPanel, &QDialog::rejected, gPanel, [] { ResultsOutputSetup_ClosePanel(); });
    gCopy = gAppSettings.sResultsOutput;
    offerDefaultsWhenNeverSetUp(gCopy);
    ResultsOutputSetup_RefreshControls();
    gPanel->show();
    bringToFront();
}

void ResultsOutputSetup_RefreshControls()
{
    if (!gPanel) return;
    ResultsOutputUI &p = *gPanel;
    p.setValue(C::CTRL_ENABLE, gCopy.lEnabled);
    p.setValue(C::CTRL_COM_PORT, gCopy.lComPort);
    p.setValue(C::CTRL_BAUD_RATE, gCopy.lBaudRate);
    p.setValue(C::CTRL_HANDSHAKE, gCopy.lHardwareHandshake);
    p.setValue(C::CTRL_START_CHAR, static_cast<unsigned char>(gCopy.cStartChar));
    p.setValue(C::CTRL_SEPARATOR, static_cast<unsigned char>(gCopy.cSeparatorChar));
    p.setValue(C::CTRL_TERMINATOR, static_cast<unsigned char>(gCopy.cTerminatorChar));
    p.setValue(C::CTRL_INCLUDE_VALIDITY, gCopy.lIncludeValidity);
    p.setValue(C::CTRL_INCLUDE_THICKNESS, gCopy.lIncludeThickness);
    p.setValue(C::CTRL_INCLUDE_UNITS, gCopy.lIncludeUnits);
    p.setValue(C::CTRL_INCLUDE_VELOCITY, gCopy.lIncludeVelocity);
    p.setValue(C::CTRL_INCLUDE_MODE, gCopy.lIncludeMode);
    const bool dimmed = !gCopy.lEnabled;
    for (int n = C::CTRL_COM_PORT; n <= C::CTRL_TEST_LINE; ++n) p.setDimmed(n, dimmed);
    p.setDimmed(C::CTRL_SETTINGS_GROUP, dimmed);
    p.setDimmed(C::CTRL_INCLUDE_GROUP, dimmed);
}

void ResultsOutputSetup_ClosePanel()
{
    if (!gPanel) return;
    ResultsOutputUI *p = gPanel;
    gPanel = nullptr;
    p->hide();
    p->deleteLater();
}

void ResultsOutputSetup_TestPort()
{
    if (!gPanel) return;
    const std::string text =
        RESULTSOUTPUT_TestPort(gPanel->value(C::CTRL_COM_PORT), gCopy.lBaudRate);
    gPanel->setText(C::CTRL_TEST_RESULT, QString::fromStdString(text));
}

ResultsOutputUI *ResultsOutputSetup_Panel() { return gPanel; }

int ResultsOutputSetup_StartOutput(const ResultsOutputSetup &setup)
{
    RESULTSOUTPUT_Shutdown();
    if (!setup.lEnabled) return 0;
    const int result = RESULTSOUTPUT_Initialise(&setup);
    if (result == 0 && RESULTSOUTPUT_GetErrorState() != 2) return 0;
    // The output runs unseen: a port it cannot use is told, or the user would wait for lines
    // that never come.
    char text[400];
    if (result != 0)
        std::snprintf(text, sizeof text, "The results output could not be started (error %d).\r\r"
                      "No readings will be sent.", result);
    else
        std::snprintf(text, sizeof text, "The results output could not open COM%d (%s).\r\r"
                      "No readings will be sent. Check the port in Setup > Results Output.",
                      static_cast<int>(setup.lComPort), RESULTSOUTPUT_GetOpenErrorText().c_str());
    platform::MessagePopup("Results Output", text);
    return result != 0 ? result : 2;
}
