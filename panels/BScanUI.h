#pragma once
// Panels of the B-scan transfer: widgets only; the behaviour lives in gaugefiles/.
//
// Panel 1, the B-Scan File List, and panel 2, the B-scan transfer progress, laid out as the
// record panels (RecordXferUI) but without Select All, so the list's controls are numbered one
// lower. The transfer panel's controls have the same numbers as the record one.

#include "panels/RecordXferUI.h"

class BScanFileListUI : public GaugeFileListUI {
    Q_OBJECT
public:
    enum Control {
        CTRL_REFRESH = 2,
        CTRL_TRANSFER = 3,
        CTRL_CLOSE = 4,
        CTRL_TREE = 5,
        CTRL_COUNT = 6,
        CTRL_TIMER = 7,
        CTRL_DELETE = 8,
    };
    explicit BScanFileListUI(QWidget *parent = nullptr);
};

class BScanTransferUI : public GaugeTransferUI {
    Q_OBJECT
public:
    explicit BScanTransferUI(QWidget *parent = nullptr);
};

#include "panels/SurveyPanelUI.h"

class QLabel;

// Panel 3: the notes of one B-scan, closed by its one button or the close box.
class BScanNotesUI : public EditorPanelUI {
    Q_OBJECT
public:
    enum Control {
        CTRL_NOTES = 2,
        CTRL_CLOSE = 3,
    };
    explicit BScanNotesUI(QWidget *parent = nullptr);
    QLabel *notesLabel = nullptr;
};

// Panel 4: the name, notes and recording settings of one B-scan.
class BScanPropertiesUI : public EditorPanelUI {
    Q_OBJECT
public:
    enum Control {
        CTRL_NAME = 2,
        CTRL_NOTES = 3,
        CTRL_TABLE = 4,
        CTRL_OK = 5,
        CTRL_CANCEL = 6,
    };
    explicit BScanPropertiesUI(QWidget *parent = nullptr);
    QTableWidget *table = nullptr;
};
