/*
 * Shows two modal dialogs for one B-scan: a notes box and a properties dialog. The notes dialog
 * writes the box's text back into bscan->notes whenever the dialog returns, however it was closed.
 * The properties dialog copies the B-scan into the file-scope gCopy, lets its callbacks edit the
 * name and notes there, and writes the copy back to *bscan only when the dialog ends Accepted.
 * cbBScanPropertiesControls therefore relies on BScanProperties_DisplayPanel having filled gCopy
 * before the dialog runs.
 */
#include "workspace/BScanDialogs.h"

#include "data/StringUtils.h"
#include "data/TextStrings.h"
#include "data/convert.h"
#include "panels/BScanUI.h"
#include "platform/CalTime.h"
#include "platform/Dialogs.h"
#include "workspace/SurveyEditors.h"

#include <QApplication>
#include <QLabel>
#include <QTableWidget>

#include <cstdio>
#include <cstring>

namespace {

// Working copy shared by BScanProperties_DisplayPanel and its control callback. It is overwritten
// from the B-scan each time the dialog opens.
SurveyBScan gCopy{};

// Output is cut at 255 characters and is always null-terminated, because snprintf writes at most
// sizeof buf bytes including the terminator.
std::string fmt(const char *format, auto... args)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

// Reads a fixed char field that may fill its whole size without a terminator, stopping at the
// first NUL or after n characters.
std::string bounded(const char *f, std::size_t n) { return std::string(f, strnlen(f, n)); }

} // namespace

std::vector<std::pair<std::string, std::string>> BScanProperties_Rows(const SurveyBScan &b)
{
    ThicknessValueObj t;
    // The minimum thickness is stored as a time, so it is turned into thickness text using the
    // B-scan's own velocity and units, at medium resolution.
    CONVERT_TimeToThicknessValueObj(b.minThicknessTime, b.units, b.velocity, RESOLUTION_MED, &t);
    const char *units = TEXT_Get(apcTEXT_Units, b.units);
    // Row formats: gauge ID 7 shows as "07", a scan time of 2500 ms as "2.5 s", and temperature
    // compensation 0 as "Off". Scan length gets two decimals in imperial units (1.5 gives "1.50")
    // and none otherwise (250.4 gives "250").
    return {
        {"Gauge Type", TEXT_Get(apcTEXT_GaugeType, b.gaugeInfo.gaugeType)},
        {"Gauge ID", fmt("%02d", b.gaugeInfo.gaugeId)},
        {"Serial No", fmt("%06u", b.gaugeInfo.serialNumber)},
        {"Units", units},
        {"Probe", bounded(b.probeName, sizeof b.probeName)},
        {"Measurement Mode", TEXT_Get(apcTEXT_MeasureMode, b.mode)},
        {"Minimum Thickness", fmt("%s %s", bounded(t.acText, sizeof t.acText).c_str(), units)},
        {"Velocity", CONVERT_VelocityToString(b.velocity, b.units)},
        {"Temp Comp.", b.tempComp == 0 ? std::string("Off") : fmt("%d C", b.tempComp)},
        {"Scan Points", fmt("%d", b.nPoints)},
        {"Scan Time", fmt("%3.1f s", b.scanTime / 1000.0)},
        {"Scan Interval", fmt("%d ms", b.scanInterval)},
        {"Scan Length", fmt("%3.*f", b.units == UNITS_IMPERIAL ? 2 : 0, b.scanLength)},
        {"Date", platform::CALTIME_Format(b.createTime, "%d-%b-%y %H:%M")},
    };
}

int cbBScanNotesControls(BScanNotesUI &panel, int control, int event)
{
    // Only a committed Close accepts the dialog; every other control is ignored.
    if (control == BScanNotesUI::CTRL_CLOSE && event == EditorPanelUI::EVENT_COMMIT) panel.done(QDialog::Accepted);
    return 0;
}

int cbBScanNotesPanel(BScanNotesUI &panel, int event)
{
    // Closing the window rejects, but the caller saves the notes anyway.
    if (event == EditorPanelUI::EVENT_CLOSE) panel.done(QDialog::Rejected);
    return 0;
}

int BScanNotes_DisplayPanel(SurveyBScan *bscan)
{
    if (!bscan) return 0;
    BScanNotesUI panel(QApplication::activeWindow());
    panel.setText(BScanNotesUI::CTRL_NOTES, SURVEYEDIT_NotesText(bscan->notes, sizeof bscan->notes));
    panel.notesLabel->setText(QStringLiteral("Notes for B-Scan '%1'").arg(SURVEYEDIT_FieldText(bscan->name, sizeof bscan->name)));
    // The lambdas hold the panel by reference, which stays valid because they only run inside
    // PLATFORM_ExecDialog below. The callback's return value is dropped.
    panel.controlCallback = [&panel](int control, int event) { cbBScanNotesControls(panel, control, event); };
    panel.panelCallback = [&panel](int event) { cbBScanNotesPanel(panel, event); };
    platform::PLATFORM_ExecDialog(panel);
    // There is no cancel: what the box holds is kept.
    SURVEYEDIT_SetNotes(bscan->notes, sizeof bscan->notes, panel.text(BScanNotesUI::CTRL_NOTES));
    return 0;
}

int cbBScanPropertiesControls(BScanPropertiesUI &panel, int control, int event)
{
    using UI = BScanPropertiesUI;
    // Leaving the notes box stores its text in gCopy, so notes are kept even if the box never
    // receives a commit event.
    if (event == UI::EVENT_LOST_FOCUS) {
        if (control == UI::CTRL_NOTES) SURVEYEDIT_SetNotes(gCopy.notes, sizeof gCopy.notes, panel.text(control));
        return 0;
    }
    if (event != UI::EVENT_COMMIT) return 0;
    switch (control) {
    case UI::CTRL_NAME:
        // The name is stored bounded to its field, stripped of characters not allowed in file
        // names, and written back so the box shows exactly what will be saved.
        SURVEYEDIT_SetField(gCopy.name, sizeof gCopy.name, panel.text(control));
        STRING_RemoveNonFilenameChars(gCopy.name, sizeof gCopy.name);
        panel.setText(control, SURVEYEDIT_FieldText(gCopy.name, sizeof gCopy.name));
        break;
    case UI::CTRL_NOTES: SURVEYEDIT_SetNotes(gCopy.notes, sizeof gCopy.notes, panel.text(control)); break;
    case UI::CTRL_OK:
        // What is still in an input the user never left counts as typed.
        cbBScanPropertiesControls(panel, UI::CTRL_NAME, UI::EVENT_COMMIT);
        cbBScanPropertiesControls(panel, UI::CTRL_NOTES, UI::EVENT_COMMIT);
        // Both re-entrant calls use controls other than CTRL_OK, so they cannot recurse further.
        panel.done(QDialog::Accepted);
        break;
    case UI::CTRL_CANCEL: panel.done(QDialog::Rejected); break;
    default: break;
    }
    return 0;
}

int cbBScanPropertiesPanel(BScanPropertiesUI &panel, int event)
{
    // Closing the window counts as Cancel, and gCopy is then not written back.
    if (event == EditorPanelUI::EVENT_CLOSE) panel.done(QDialog::Rejected);
    return 0;
}

int BScanProperties_DisplayPanel(SurveyBScan *bscan)
{
    using UI = BScanPropertiesUI;
    // A null B-scan returns 1, the same result as Cancel.
    if (!bscan) return 1;
    UI panel(QApplication::activeWindow());
    // Reset here so edits left over from an earlier dialog never carry into this one.
    gCopy = *bscan;
    panel.setText(UI::CTRL_NAME, SURVEYEDIT_FieldText(gCopy.name, sizeof gCopy.name));
    panel.setText(UI::CTRL_NOTES, SURVEYEDIT_NotesText(gCopy.notes, sizeof gCopy.notes));
    std::vector<std::pair<QString, QString>> rows;
    for (const auto &[l, v] : BScanProperties_Rows(gCopy)) rows.emplace_back(QString::fromLocal8Bit(l), QString::fromLocal8Bit(v));
    EditorPanelUI::fillTable(panel.table, rows);
    panel.controlCallback = [&panel](int control, int event) { cbBScanPropertiesControls(panel, control, event); };
    panel.panelCallback = [&panel](int event) { cbBScanPropertiesPanel(panel, event); };
    // On any result other than Accepted, *bscan is untouched. The callbacks shown change only
    // gCopy's name and notes, so those are the only fields that can differ when it is copied back.
    if (platform::PLATFORM_ExecDialog(panel) != QDialog::Accepted) return 1;
    *bscan = gCopy;
    return 0;
}
