#pragma once

#include "document/pagetemplate.h"

#include <vector>

namespace kestrova {

// Where a template control goes in a grid layout.
struct GridCell
{
    int row = 0;
    int column = 0;
    int columnSpan = 1;
    int rowSpan = 1;           // more than one only for a table
    bool alignRight = false;   // a name label that leads its field
};

struct GridPlan
{
    std::vector<GridCell> cells;   // one per template control, in template order
    std::vector<int> gapAbove;     // per row: dialog units of extra space above it
    int rowCount = 0;
    int columnCount = 0;
};

// Turns a template's coordinates into rows and columns. Controls whose tops
// lie within a few units share a row; rows further apart than the page's
// usual step keep the extra space as a gap. Columns are the distinct left
// edges, except that a label standing just left of its field is placed by
// its right edge, as the templates line those labels up; a control as wide
// as several columns spans them. A table also spans the rows that start
// within its height (other controls' heights are their drop-down lists or
// a second line of text, not rows they cover).
GridPlan PlanGrid(const PageTemplate& pageTemplate);

} // namespace kestrova
