#pragma once
// The grid view (page 1 of the survey tabs): the points of a Grid 2D or Multipoint record as a
// table of cells, a Multipoint record one level at a time.

#include "data/Surveys.h"

#include <string>
#include <vector>

class QTableWidget;

// Row and column labels of the grid of a record, and of its level picker (Multipoint only).
struct GridViewLabels {
    std::vector<std::string> columns;
    std::vector<std::string> rows;
    std::string levelHeader;
    std::vector<std::string> levels;
};
GridViewLabels SURVEYVIEW_GridView_Labels(const SurveyGroup &record);

// Text size and row height that go with a column width the user dragged.
struct GridViewMetrics {
    int textSize;
    int rowHeight;
};
GridViewMetrics SURVEYVIEW_GridView_MetricsForColumnWidth(int width);

// The largest number of rows, columns or levels shown; a record that claims more (a damaged
// file) is shown cut to it.
constexpr int GRIDVIEW_MAX_DIMENSION = 1000;

// 0 tables built; 1 the selected record is not a grid record; else the status of reading it.
int SURVEYVIEW_GridView_Create();
// 0 filled; 1 not a grid record or no tables; else the status of reading the record.
int SURVEYVIEW_GridView_Populate();
int SURVEYVIEW_GridView_Layout();
// The point in the active cell; 1 when no record is selected or no grid is shown, else 0 (a
// cell without a point gives an all-zero point).
int SURVEYVIEW_GridView_GetSelectedMPoint(SurveyMPoint *out);
// Resets the grid state (at start-up).
void SURVEYVIEW_GridView_Reset();

// The grid's commands: the logged A-scan of the active cell, its point's properties (read-only),
// and the Multipoint level picked.
void SURVEYVIEW_GridView_ViewAScan();
void cbGridView_ContextMenu_Properties();
void SURVEYVIEW_GridView_SelectLevel(int level);
int SURVEYVIEW_GridView_CurrentLevel();

// The tables while a grid is shown, else null.
QTableWidget *SURVEYVIEW_GridView_Table();
QTableWidget *SURVEYVIEW_GridView_LevelTable();
