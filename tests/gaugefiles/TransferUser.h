#pragma once
// The user in front of the transfer dialogs, for the end-to-end tests of the gauge families.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>

#include "data/AppSettings.h"
#include "link/PanelData.h"
#include "mainwindow/MainMenu.h"
#include "panels/MainPanelUI.h"
#include "tests/emulator/GaugeEmulator.h"

#include <QAction>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace transferuser {

inline bool processUntil(const std::function<bool()> &done, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The emulated gauge, playing `family`, started on a pseudo-terminal that COM `comPort` names.
inline bool plugIn(emu::GaugeEmulator &gauge, std::unique_ptr<emu::Family> family, int comPort)
{
    if (!gauge.open()) return false;
    gauge.setFamily(std::move(family));
    gauge.start();
    setenv(("TESSARA_COM" + std::to_string(comPort)).c_str(), gauge.devicePath().c_str(), 1);
    return true;
}

// The started program connects to it through the Connect menu: true once connected.
inline bool connectThroughMenu(int comPort, int baud, int gaugeType, int ms = 15000)
{
    APPSETTINGS_SetConnectionSettings(comPort, baud, gaugeType);
    MAINMENU_Connect_UpdateMenuItemsByGaugeType(gaugeType);
    ghMainPanel->menuItem(23)->trigger();
    return processUntil([] { return PANELDATA_GetConnected() == CONNSTATE_CONNECTED; }, ms);
}

// When set, the user aborts once this holds: with the Abort button, Escape or the close box.
inline std::function<bool()> gAbortWhen;
enum class AbortBy { Button, Escape, CloseBox };
inline AbortBy gAbortBy = AbortBy::Button;

inline void abortTransfer(QDialog &dlg)
{
    switch (gAbortBy) {
    case AbortBy::Button:
        if (auto *b = dlg.findChild<QPushButton *>(QStringLiteral("AbortButton"))) b->click();
        break;
    case AbortBy::Escape: {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dlg.focusWidget() ? dlg.focusWidget() : &dlg, &press);
        break;
    }
    case AbortBy::CloseBox:
        dlg.close();
        break;
    }
}

// Plays the user: in a file list, tick everything and press Transfer; a transfer panel is
// watched until it closes by itself (or aborted, when asked). Install it as the dialog hook.
inline int user(QDialog &dlg)
{
    if (dlg.objectName() == QStringLiteral("RecordFileList") || dlg.objectName() == QStringLiteral("BScanFileList")) {
        auto *tree = dlg.findChild<QTreeWidget *>(QStringLiteral("FileTree"));
        EXPECT_TRUE(processUntil([&] { return tree && tree->topLevelItemCount() > 0; }));
        for (int i = 0; tree && i < tree->topLevelItemCount(); ++i) emit tree->itemClicked(tree->topLevelItem(i), 1);
        if (auto *b = dlg.findChild<QPushButton *>(QStringLiteral("TransferButton"))) b->click();
        return dlg.result();
    }
    bool finished = false;
    QObject::connect(&dlg, &QDialog::finished, &dlg, [&] { finished = true; });
    if (gAbortWhen) {
        EXPECT_TRUE(processUntil([&] { return finished || gAbortWhen(); }));
        if (!finished) abortTransfer(dlg);
    }
    EXPECT_TRUE(processUntil([&] { return finished; }, 30000)) << dlg.objectName().toStdString();
    return dlg.result();
}

} // namespace transferuser
