#include "pagegrid.h"

#include <algorithm>
#include <climits>
#include <numeric>

namespace kestrova {

namespace {

constexpr int kRowTolerance = 4;      // tops this close share a row
constexpr int kColumnTolerance = 6;   // anchors this close share a column
constexpr int kLeadingGap = 20;       // a label this close to the field on its right names it

// The indices 0 to count - 1 sorted by a key of the index.
template <typename Key>
std::vector<std::size_t> SortedBy(std::size_t count, Key key)
{
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return key(a) < key(b); });
    return order;
}

} // namespace

GridPlan PlanGrid(const PageTemplate& pageTemplate)
{
    const std::vector<ControlSpec>& controls = pageTemplate.controls;
    GridPlan plan;
    plan.cells.resize(controls.size());

    // Rows, top to bottom.
    std::vector<int> rowTops;
    for (std::size_t i : SortedBy(controls.size(), [&](std::size_t k) { return controls[k].y; })) {
        if (rowTops.empty() || controls[i].y > rowTops.back() + kRowTolerance)
            rowTops.push_back(controls[i].y);
        plan.cells[i].row = int(rowTops.size()) - 1;
    }
    plan.rowCount = int(rowTops.size());
    int step = INT_MAX;
    for (std::size_t r = 1; r < rowTops.size(); ++r)
        step = std::min(step, rowTops[r] - rowTops[r - 1]);
    // A table fills the space down to its bottom itself: only what lies
    // below it is a gap. (Other controls' heights say nothing about the
    // space they take on screen: a list's is that of its open drop-down.)
    std::vector<int> tableBottom(rowTops.size(), INT_MIN);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].kind == ControlKind::Table) {
            int& bottom = tableBottom[std::size_t(plan.cells[i].row)];
            bottom = std::max(bottom, controls[i].y + controls[i].height);
        }
    }
    plan.gapAbove.assign(rowTops.size(), 0);
    int coveredTo = INT_MIN;
    for (std::size_t r = 1; r < rowTops.size(); ++r) {
        coveredTo = std::max(coveredTo, tableBottom[r - 1]);
        const int extra = rowTops[r] - std::max(rowTops[r - 1] + step, coveredTo);
        plan.gapAbove[r] = extra > 2 ? extra : 0;
    }

    // A label leads its field when the nearest control to its right on the
    // same row is a field that starts just after the label ends.
    std::vector<int> anchors(controls.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const ControlSpec& c = controls[i];
        anchors[i] = c.x;
        if (c.kind != ControlKind::Label)
            continue;
        const ControlSpec* next = nullptr;
        for (std::size_t j = 0; j < controls.size(); ++j) {
            const ControlSpec& o = controls[j];
            if (j != i && plan.cells[j].row == plan.cells[i].row && o.x > c.x && (!next || o.x < next->x))
                next = &o;
        }
        if (next && next->kind != ControlKind::Label && next->x - (c.x + c.width) < kLeadingGap
            && next->x + kColumnTolerance >= c.x + c.width) {
            anchors[i] = c.x + c.width;
            plan.cells[i].alignRight = true;
        }
    }

    // Columns, left to right.
    std::vector<int> columnAnchors;
    for (std::size_t i : SortedBy(controls.size(), [&](std::size_t k) { return anchors[k]; })) {
        if (columnAnchors.empty() || anchors[i] > columnAnchors.back() + kColumnTolerance)
            columnAnchors.push_back(anchors[i]);
        plan.cells[i].column = int(columnAnchors.size()) - 1;
    }
    plan.columnCount = int(columnAnchors.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        GridCell& cell = plan.cells[i];
        if (cell.alignRight)
            continue;
        const int end = controls[i].x + controls[i].width;
        while (cell.column + cell.columnSpan < plan.columnCount && columnAnchors[cell.column + cell.columnSpan] < end)
            ++cell.columnSpan;
        if (controls[i].kind != ControlKind::Table)
            continue;
        const int bottom = controls[i].y + controls[i].height;
        while (cell.row + cell.rowSpan < plan.rowCount && rowTops[std::size_t(cell.row + cell.rowSpan)] < bottom)
            ++cell.rowSpan;
    }
    return plan;
}

} // namespace kestrova
