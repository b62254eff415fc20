#pragma once
// Line breaking for the texts the PDF report lays out in boxes and table cells.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace textwrap {

// The width a piece of text takes when drawn.
using Measure = std::function<double(const QString &)>;

// The lines of `text` no wider than `width`. A line feed (or a carriage return) ends a line;
// otherwise lines break only between words, at blanks, which the break swallows. A word wider
// than a whole line is cut where the line is full and the rest of it starts the next line. Each
// line holds at least one character, so even a width too small for any still ends. An empty
// text is one empty line.
QStringList Wrap(const QString &text, double width, const Measure &measure);

// Widths of table columns filling `total`: each column takes its share by `weights`, but never
// less than its `least` (its heading with its padding); the columns with room to spare give up
// what that costs, in proportion to their spare room. When even the least widths do not fit,
// each gets its least width scaled down to fit.
std::vector<double> ColumnWidths(const std::vector<double> &least, const std::vector<double> &weights,
                                 double total);

} // namespace textwrap
