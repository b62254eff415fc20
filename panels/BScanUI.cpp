#include "panels/BScanUI.h"

BScanFileListUI::BScanFileListUI(QWidget *parent)
    : GaugeFileListUI({0, CTRL_REFRESH, CTRL_TRANSFER, CTRL_CLOSE, CTRL_TREE, CTRL_COUNT, CTRL_TIMER,
                       CTRL_DELETE},
                      QStringLiteral("BScanFileList"), tr("B-Scan File List"),
                      tr("Delete from the gauge after transfer"), parent)
{
}

BScanTransferUI::BScanTransferUI(QWidget *parent)
    : GaugeTransferUI(QStringLiteral("BScanTransfer"), tr("B-Scan Transfer"), parent)
{
}
