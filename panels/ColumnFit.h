#pragma once
// Item views whose columns have standard widths: a column keeps its width unless its heading or
// an entry (a date with its time) needs more, so nothing in it is cut. Free texts stop growing
// at a limit and scroll sideways instead.

#include <vector>

class QTreeView;

// Fits the columns now and again whenever the view's rows change.
void COLUMNFIT_Keep(QTreeView *view, std::vector<int> standardWidths, int limit = 250);
// Fits the columns once.
void COLUMNFIT_Apply(QTreeView *view, const std::vector<int> &standardWidths, int limit = 250);
