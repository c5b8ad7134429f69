// Sizes of rows and columns, the mapping between cells and client pixels, scrolling, and the
// auto-size and expand-to-fit family.

#include "controls/grid/GridCtrl.h"

#include "platform/gdi/System.h"
#include "platform/text/NumberText.h"
#include "platform/ui/ScrollInfo.h"

#include <QHash>
#include <QScrollBar>

#include <map>
#include <numeric>
#include <tuple>
#include <typeindex>
#include <typeinfo>

using namespace gdi;
using namespace ui;

// ---- sizes -------------------------------------------------------------------------------------

int CGridCtrl::GetRowHeight(int nRow) const {
    // Returns -1 for a row outside the grid or beyond the stored heights, so callers that add up
    // heights must pass only rows in range.
    if (nRow < 0 || nRow >= m_nRows || nRow >= static_cast<int>(m_arRowHeights.size()))
        return -1;
    return m_arRowHeights[static_cast<std::size_t>(nRow)];
}

// Same bounds rule as GetRowHeight: -1 for a column out of range.
int CGridCtrl::GetColumnWidth(int nCol) const {
    if (nCol < 0 || nCol >= m_nCols || nCol >= static_cast<int>(m_arColWidths.size()))
        return -1;
    return m_arColWidths[static_cast<std::size_t>(nCol)];
}

// A height of zero is accepted and hides the row, since the scroll, hit-test and auto-size code
// skip lines smaller than one pixel. Each change re-derives the scroll ranges and drops the cached
// top-left cell.
bool CGridCtrl::SetRowHeight(int nRow, int height) {
    if (nRow < 0 || nRow >= m_nRows || height < 0)
        return false;
    m_arRowHeights[static_cast<std::size_t>(nRow)] = height;
    ResetScrollBars();
    return true;
}

// As SetRowHeight; a zero width hides the column.
bool CGridCtrl::SetColumnWidth(int nCol, int width) {
    if (nCol < 0 || nCol >= m_nCols || width < 0)
        return false;
    m_arColWidths[static_cast<std::size_t>(nCol)] = width;
    ResetScrollBars();
    return true;
}

// Fixed rows are the first m_nFixedRows rows, so their total is the top band that does not scroll.
int CGridCtrl::GetFixedRowHeight() const {
    int nHeight = 0;
    for (int i = 0; i < m_nFixedRows; ++i)
        nHeight += GetRowHeight(i);
    return nHeight;
}

int CGridCtrl::GetFixedColumnWidth() const {
    int nWidth = 0;
    for (int i = 0; i < m_nFixedCols; ++i)
        nWidth += GetColumnWidth(i);
    return nWidth;
}

// Adds every column, fixed ones included, in long arithmetic.
long CGridCtrl::GetVirtualWidth() const {
    return std::accumulate(m_arColWidths.begin(), m_arColWidths.end(), 0L);
}

long CGridCtrl::GetVirtualHeight() const {
    return std::accumulate(m_arRowHeights.begin(), m_arRowHeights.end(), 0L);
}

// Gives a zero size when there is no cell at that place.
Size CGridCtrl::GetTextExtent(int nRow, int nCol, const QString& str) {
    CGridCellBase* pCell = GetCell(nRow, nCol);
    if (!pCell)
        return Size(0, 0);
    return pCell->GetTextExtent(str);
}

// ---- geometry ----------------------------------------------------------------------------------

CGridCellId CGridCtrl::GetTopleftNonFixedCell(bool bForceRecalculation) const {
    // The result is cached in m_idTopLeftCell. SetScrollPos32 and ResetScrollBars set its column
    // to -1, and the cache is reused only while it is valid and recalculation is not forced.
    if (m_idTopLeftCell.IsValid() && !bForceRecalculation)
        return m_idTopLeftCell;

    const int nVertScroll = GetScrollPos32(SB_VERT);
    const int nHorzScroll = GetScrollPos32(SB_HORZ);

    // Walks whole columns from the first non-fixed one until their widths reach the scroll
    // position, so the top-left is the first column that starts at or past it. Example: one fixed
    // column, widths 50, 30, 40, 60 and position 35 add columns 1 and 2 (30, then 70) and stop at
    // column 3. The walk never passes the last column.
    m_idTopLeftCell.col = m_nFixedCols;
    int nRight = 0;
    while (nRight < nHorzScroll && m_idTopLeftCell.col < GetColumnCount() - 1)
        nRight += GetColumnWidth(m_idTopLeftCell.col++);

    m_idTopLeftCell.row = m_nFixedRows;
    int nTop = 0;
    while (nTop < nVertScroll && m_idTopLeftCell.row < GetRowCount() - 1)
        nTop += GetRowHeight(m_idTopLeftCell.row++);

    return m_idTopLeftCell;
}

CGridCellRange CGridCtrl::GetVisibleNonFixedCellRange(Rect* pRect, bool bForceRecalculation) const {
    Rect rect;
    GetClientRect(&rect);
    const CGridCellId idTopLeft = GetTopleftNonFixedCell(bForceRecalculation);

    // Starts below the fixed rows and adds rows from the top-left one until the client bottom is
    // reached. The row that crosses the edge counts as visible, and the bottom is clipped to the
    // client edge.
    int bottom = GetFixedRowHeight();
    int i = idTopLeft.row;
    for (; i < GetRowCount(); ++i) {
        bottom += GetRowHeight(i);
        if (bottom >= rect.bottom) {
            bottom = rect.bottom;
            break;
        }
    }
    // When the rows run out before the edge, i equals the row count and is pulled back to the last
    // row.
    const int maxVisibleRow = std::min(i, GetRowCount() - 1);

    int right = GetFixedColumnWidth();
    i = idTopLeft.col;
    for (; i < GetColumnCount(); ++i) {
        right += GetColumnWidth(i);
        if (right >= rect.right) {
            right = rect.right;
            break;
        }
    }
    const int maxVisibleCol = std::min(i, GetColumnCount() - 1);

    // The rectangle reaches from the client origin, fixed band included, to the clipped right and
    // bottom.
    if (pRect)
        *pRect = Rect(0, 0, right, bottom);
    return CGridCellRange(idTopLeft.row, idTopLeft.col, maxVisibleRow, maxVisibleCol);
}

CGridCellRange CGridCtrl::GetUnobstructedNonFixedCellRange(bool bForceRecalculation) const {
    Rect rect;
    GetClientRect(&rect);
    const CGridCellId idTopLeft = GetTopleftNonFixedCell(bForceRecalculation);

    // Like GetVisibleNonFixedCellRange, except that a row or column cut off by the edge is left
    // out. Example: with client bottom 100, fixed rows 20 high and rows of 30, the bottoms are 50,
    // 80, 110; 110 passes 100, so the third row is dropped. A row ending exactly on the edge
    // stays.
    int bottom = GetFixedRowHeight();
    int i = idTopLeft.row;
    for (; i < GetRowCount(); ++i) {
        bottom += GetRowHeight(i);
        if (bottom >= rect.bottom)
            break;
    }
    int maxVisibleRow = std::min(i, GetRowCount() - 1);
    if (maxVisibleRow > 0 && bottom > rect.bottom)
        --maxVisibleRow;

    int right = GetFixedColumnWidth();
    i = idTopLeft.col;
    for (; i < GetColumnCount(); ++i) {
        right += GetColumnWidth(i);
        if (right >= rect.right)
            break;
    }
    int maxVisibleCol = std::min(i, GetColumnCount() - 1);
    if (maxVisibleCol > 0 && right > rect.right)
        --maxVisibleCol;

    return CGridCellRange(idTopLeft.row, idTopLeft.col, maxVisibleRow, maxVisibleCol);
}

bool CGridCtrl::GetCellOrigin(int nRow, int nCol, Point* p) const {
    if (!p || !IsValid(nRow, nCol))
        return false;

    // Only a non-fixed row or column needs the scroll state; a cell that is fixed on both axes
    // leaves idTopLeft unset.
    CGridCellId idTopLeft;
    if (nCol >= m_nFixedCols || nRow >= m_nFixedRows)
        idTopLeft = GetTopleftNonFixedCell();
    // A non-fixed cell scrolled out before the top-left has no origin. One past the right or
    // bottom edge still gets an origin, lying beyond the client area.
    if ((nRow >= m_nFixedRows && nRow < idTopLeft.row) || (nCol >= m_nFixedCols && nCol < idTopLeft.col))
        return false;

    // Fixed columns are measured from zero; a non-fixed one from the fixed band plus the widths of
    // the columns from the top-left up to it.
    p->x = 0;
    if (nCol < m_nFixedCols) {
        for (int i = 0; i < nCol; ++i)
            p->x += GetColumnWidth(i);
    } else {
        for (int i = 0; i < m_nFixedCols; ++i)
            p->x += GetColumnWidth(i);
        for (int i = idTopLeft.col; i < nCol; ++i)
            p->x += GetColumnWidth(i);
    }

    p->y = 0;
    if (nRow < m_nFixedRows) {
        for (int i = 0; i < nRow; ++i)
            p->y += GetRowHeight(i);
    } else {
        for (int i = 0; i < m_nFixedRows; ++i)
            p->y += GetRowHeight(i);
        for (int i = idTopLeft.row; i < nRow; ++i)
            p->y += GetRowHeight(i);
    }
    return true;
}

bool CGridCtrl::GetCellRect(int nRow, int nCol, Rect* pRect) const {
    Point origin;
    // Right and bottom are inclusive, hence the -1: a 40-pixel column at x 10 spans 10 to 49.
    if (!pRect || !GetCellOrigin(nRow, nCol, &origin))
        return false;
    *pRect = Rect(origin.x, origin.y, origin.x + GetColumnWidth(nCol) - 1, origin.y + GetRowHeight(nRow) - 1);
    return true;
}

bool CGridCtrl::GetCellRangeRect(const CGridCellRange& cellRange, Rect* lpRect) const {
    Point minOrigin, maxOrigin;
    // Both corner cells need an origin, so a range whose first cell is scrolled out before the
    // top-left gives false.
    if (!lpRect || !GetCellOrigin(cellRange.minRow, cellRange.minCol, &minOrigin))
        return false;
    if (!GetCellOrigin(cellRange.maxRow, cellRange.maxCol, &maxOrigin))
        return false;
    *lpRect = Rect(minOrigin.x, minOrigin.y, maxOrigin.x + GetColumnWidth(cellRange.maxCol) - 1,
                   maxOrigin.y + GetRowHeight(cellRange.maxRow) - 1);
    return true;
}

bool CGridCtrl::GetTextRect(int nRow, int nCol, Rect* pRect) {
    CGridCellBase* pCell = GetCell(nRow, nCol);
    // Starts from the cell rectangle and lets the cell shrink it to its text area.
    if (!pCell || !GetCellRect(nRow, nCol, pRect))
        return false;
    return pCell->GetTextRect(pRect);
}

CGridCellId CGridCtrl::GetCellFromPt(Point point, bool bAllowFixedCellCheck) const {
    CGridCellId cellID;
    const CGridCellId idTopLeft = GetTopleftNonFixedCell();
    // Without fixed-cell checks, an invalid top-left yields the default id.
    if (!bAllowFixedCellCheck && !IsValid(idTopLeft))
        return cellID;

    const int fixedColWidth = GetFixedColumnWidth();
    // A negative x always gives column -1, and so does a point over the fixed columns unless fixed
    // cells are allowed.
    if (point.x < 0 || (!bAllowFixedCellCheck && point.x < fixedColWidth)) {
        cellID.col = -1;
    } else if (point.x < fixedColWidth) {
        // Within the fixed band, the first column whose right edge lies past the point is taken.
        int xpos = 0;
        int col = 0;
        for (; col < m_nFixedCols; ++col) {
            xpos += GetColumnWidth(col);
            if (xpos > point.x)
                break;
        }
        cellID.col = col;
    } else {
        // Columns right of the fixed band are counted from the top-left one, and a point past the
        // last column gives -1. Example: fixed width 50 and top-left column 3 with widths 60 and
        // 40: x 120 gives 110, then 150, so column 4.
        int xpos = fixedColWidth;
        int col = idTopLeft.col;
        for (; col < GetColumnCount(); ++col) {
            xpos += GetColumnWidth(col);
            if (xpos > point.x)
                break;
        }
        cellID.col = col >= GetColumnCount() ? -1 : col;
    }

    const int fixedRowHeight = GetFixedRowHeight();
    // Rows follow the same rules as the columns above.
    if (point.y < 0 || (!bAllowFixedCellCheck && point.y < fixedRowHeight)) {
        cellID.row = -1;
    } else if (point.y < fixedRowHeight) {
        int ypos = 0;
        int row = 0;
        for (; row < m_nFixedRows; ++row) {
            ypos += GetRowHeight(row);
            if (ypos > point.y)
                break;
        }
        cellID.row = row;
    } else {
        int ypos = fixedRowHeight;
        int row = idTopLeft.row;
        for (; row < GetRowCount(); ++row) {
            ypos += GetRowHeight(row);
            if (ypos > point.y)
                break;
        }
        cellID.row = row >= GetRowCount() ? -1 : row;
    }
    return cellID;
}

bool CGridCtrl::MouseOverRowResizeArea(Point point) const {
    // Row resizing is offered only over the fixed columns.
    if (point.x >= GetFixedColumnWidth())
        return false;
    const CGridCellId idCurrentCell = GetCellFromPt(point);
    Point start;
    if (!GetCellOrigin(idCurrentCell, &start))
        return false;
    const int endy = start.y + GetRowHeight(idCurrentCell.row);
    // True near the top edge of any row but the first, or near its bottom edge, within
    // m_nResizeCaptureRange pixels.
    return (point.y - start.y < m_nResizeCaptureRange && idCurrentCell.row != 0) ||
           endy - point.y < m_nResizeCaptureRange;
}

bool CGridCtrl::MouseOverColumnResizeArea(Point point) const {
    // Column resizing is offered only over the fixed rows, at a left edge other than column 0's or
    // at a right edge, within m_nResizeCaptureRange pixels.
    if (point.y >= GetFixedRowHeight())
        return false;
    const CGridCellId idCurrentCell = GetCellFromPt(point);
    Point start;
    if (!GetCellOrigin(idCurrentCell, &start))
        return false;
    const int endx = start.x + GetColumnWidth(idCurrentCell.col);
    return (point.x - start.x < m_nResizeCaptureRange && idCurrentCell.col != 0) ||
           endx - point.x < m_nResizeCaptureRange;
}

bool CGridCtrl::IsCellVisible(int nRow, int nCol) const {
    if (!HasWindow())
        return false;

    CGridCellId TopLeft;
    // A non-fixed line before the top-left is scrolled out.
    if (nCol >= m_nFixedCols || nRow >= m_nFixedRows) {
        TopLeft = GetTopleftNonFixedCell();
        if (nCol >= m_nFixedCols && nCol < TopLeft.col)
            return false;
        if (nRow >= m_nFixedRows && nRow < TopLeft.row)
            return false;
    }

    Rect rect;
    GetClientRect(&rect);
    // Each loop tests the start of a line before adding its width, so the last test falls on the
    // start of nCol itself. A cell counts as visible when it begins inside the client area, even
    // if it is cut off.
    if (nCol < m_nFixedCols) {
        int x = 0;
        for (int i = 0; i <= nCol; ++i) {
            if (x >= rect.right)
                return false;
            x += GetColumnWidth(i);
        }
    } else {
        int x = GetFixedColumnWidth();
        for (int i = TopLeft.col; i <= nCol; ++i) {
            if (x >= rect.right)
                return false;
            x += GetColumnWidth(i);
        }
    }
    if (nRow < m_nFixedRows) {
        int y = 0;
        for (int i = 0; i <= nRow; ++i) {
            if (y >= rect.bottom)
                return false;
            y += GetRowHeight(i);
        }
    } else {
        int y = GetFixedRowHeight();
        for (int i = TopLeft.row; i <= nRow; ++i) {
            if (y >= rect.bottom)
                return false;
            y += GetRowHeight(i);
        }
    }
    return true;
}

// ---- scrolling ---------------------------------------------------------------------------------

int CGridCtrl::GetScrollPos32(int nBar, bool bGetTrackPos) const {
    // Without a bar link the position reads as 0. bGetTrackPos is passed on to the link; OnScroll
    // sets it for thumb moves.
    const ScrollBarLink* link = nBar == SB_HORZ ? m_HScroll.get() : m_VScroll.get();
    return link ? link->GetScrollPos(bGetTrackPos) : 0;
}

bool CGridCtrl::SetScrollPos32(int nBar, int nPos, bool bRedraw) {
    // Drops the cached top-left cell first, even when there is no bar to move.
    m_idTopLeftCell.col = -1;
    ScrollBarLink* link = nBar == SB_HORZ ? m_HScroll.get() : m_VScroll.get();
    if (!link)
        return false;
    link->SetScrollPos(nPos);
    (void)bRedraw;
    return true;
}

void CGridCtrl::EnableScrollBars(int nBar, bool bEnable) {
    bool changed = false;
    if (bEnable) {
        // m_nBarState keeps bit 1 for the horizontal bar and bit 2 for the vertical one. A bar is
        // touched only when its shown state must change.
        if (!IsVisibleHScroll() && (nBar == SB_HORZ || nBar == SB_BOTH)) {
            m_nBarState |= 1;
            m_HScroll->ShowScrollBar(true);
            changed = true;
        }
        if (!IsVisibleVScroll() && (nBar == SB_VERT || nBar == SB_BOTH)) {
            m_nBarState |= 2;
            m_VScroll->ShowScrollBar(true);
            changed = true;
        }
    } else {
        if (IsVisibleHScroll() && (nBar == SB_HORZ || nBar == SB_BOTH)) {
            m_nBarState &= ~1;
            m_HScroll->ShowScrollBar(false);
            changed = true;
        }
        if (IsVisibleVScroll() && (nBar == SB_VERT || nBar == SB_BOTH)) {
            m_nBarState &= ~2;
            m_VScroll->ShowScrollBar(false);
            changed = true;
        }
    }
    // The layout and repaint run only when some bar was shown or hidden.
    if (changed) {
        LayoutScrollBars();
        update();
    }
}

void CGridCtrl::ResetScrollBars() {
    m_idTopLeftCell.col = -1;
    // Nothing is laid out until drawing is allowed, a window exists and both bar links are made;
    // an empty client area is skipped too.
    if (!m_bAllowDraw || !HasWindow() || !m_HScroll || !m_VScroll)
        return;

    Rect rect;
    GetClientRect(&rect);
    if (rect.left == rect.right || rect.top == rect.bottom)
        return;

    // The client area as it would be without bars.
    if (IsVisibleVScroll())
        rect.right += GetSystemMetrics(SM_CXVSCROLL) + GetSystemMetrics(SM_CXBORDER);
    if (IsVisibleHScroll())
        rect.bottom += GetSystemMetrics(SM_CYHSCROLL) + GetSystemMetrics(SM_CYBORDER);

    const int fixedWidth = GetFixedColumnWidth();
    const int fixedHeight = GetFixedRowHeight();
    // When the fixed band alone fills the width or height, there is nothing to scroll to, so both
    // bars are hidden.
    if (fixedWidth >= rect.Width() || fixedHeight >= rect.Height()) {
        EnableScrollBars(SB_BOTH, false);
        return;
    }

    const long nonFixedWidth = GetVirtualWidth() - fixedWidth;
    const long nonFixedHeight = GetVirtualHeight() - fixedHeight;

    // Each bar's need depends on the space the other leaves. The vertical need is judged on the
    // full height, the width is cut for that bar, and the horizontal need is judged on that width.
    // Example: 300 by 200 without bars, fixed 50 by 20 and content 450 by 130 beyond them: 180 >=
    // 130 keeps the width at 250, which is below 450, so the height loses the bar's height.
    int visibleWidth = rect.Width() - fixedWidth;
    if (rect.Height() - fixedHeight < nonFixedHeight)
        visibleWidth -= GetSystemMetrics(SM_CXVSCROLL);
    int visibleHeight = rect.Height() - fixedHeight;
    if (visibleWidth < nonFixedWidth)
        visibleHeight -= GetSystemMetrics(SM_CYHSCROLL);

    // A needed bar's range runs from 0 to the non-fixed size less one, with the visible size as
    // its page. A bar that is not needed gets range and page 0.
    if (visibleHeight >= nonFixedHeight) {
        EnableScrollBars(SB_VERT, false);
        m_nVScrollMax = 0;
    } else {
        EnableScrollBars(SB_VERT, true);
        m_nVScrollMax = static_cast<int>(nonFixedHeight - 1);
    }
    if (visibleWidth >= nonFixedWidth) {
        EnableScrollBars(SB_HORZ, false);
        m_nHScrollMax = 0;
    } else {
        EnableScrollBars(SB_HORZ, true);
        m_nHScrollMax = static_cast<int>(nonFixedWidth - 1);
    }

    SCROLLINFO si;
    si.fMask = SIF_PAGE | SIF_RANGE;
    si.nMin = 0;
    si.nMax = m_nHScrollMax;
    si.nPage = m_nHScrollMax > 0 ? static_cast<unsigned>(visibleWidth) : 0;
    m_HScroll->SetScrollInfo(si);

    // Only the vertical bar gets SIF_DISABLENOSCROLL on top of page and range.
    si.fMask |= SIF_DISABLENOSCROLL;
    si.nMax = m_nVScrollMax;
    si.nPage = m_nVScrollMax > 0 ? static_cast<unsigned>(visibleHeight) : 0;
    m_VScroll->SetScrollInfo(si);

    // The bar state is rebuilt from what the links report as shown, not from the calls above.
    m_nBarState = (m_HScroll->IsShown() ? 1 : 0) | (m_VScroll->IsShown() ? 2 : 0);
    LayoutScrollBars();
}

void CGridCtrl::OnVScroll(int nSBCode) {
    OnScroll(SB_VERT, nSBCode);
}

void CGridCtrl::OnHScroll(int nSBCode) {
    OnScroll(SB_HORZ, nSBCode);
}

// Both bars scroll alike, rows for the vertical one and columns for the horizontal one: a line is
// the first line of non-zero size from the top-left non-fixed cell on (before it, going back), a
// page is the client area beside the fixed lines. Only the non-fixed part is redrawn, the whole
// grid after a jump to either end.
void CGridCtrl::OnScroll(int nBar, int nSBCode) {
    // An open editor and the title tip are closed before the grid moves under them.
    EndEditing();
    HideTitleTip();

    const bool vertical = nBar == SB_VERT;
    const auto lineSize = [this, vertical](int line) {
        return vertical ? GetRowHeight(line) : GetColumnWidth(line);
    };
    const int scrollPos = GetScrollPos32(nBar);
    const int scrollMax = vertical ? m_nVScrollMax : m_nHScrollMax;
    const int lineCount = vertical ? m_nRows : m_nCols;
    const int fixedCount = vertical ? GetFixedRowCount() : GetFixedColumnCount();
    const int fixedSize = vertical ? GetFixedRowHeight() : GetFixedColumnWidth();
    // Taken before the move, both to compare against after a thumb move and to find the line next
    // to the top-left.
    const CGridCellId idTopLeft = GetTopleftNonFixedCell();
    const int firstLine = vertical ? idTopLeft.row : idTopLeft.col;
    Rect rect;
    GetClientRect(&rect);
    Rect scrolled = rect;
    (vertical ? scrolled.top : scrolled.left) = fixedSize;
    const int page = (vertical ? rect.Height() : rect.Width()) - fixedSize;

    switch (nSBCode) {
    case SB_LINEDOWN: // and SB_LINERIGHT
        if (scrollPos < scrollMax) {
            int line = firstLine;
            // Zero-size lines are skipped so that a step moves by a shown line; a negative size
            // counts as nothing.
            while (line < lineCount - 1 && lineSize(line) < 1)
                ++line;
            SetScrollPos32(nBar, scrollPos + std::max(0, lineSize(line)));
            // The link may hold the position at its end, so the non-fixed area is redrawn only
            // when the position moved.
            if (GetScrollPos32(nBar) != scrollPos)
                InvalidateRect(&scrolled);
        }
        break;
    case SB_LINEUP: // and SB_LINELEFT
        // There is no line up once the first non-fixed line is at the top.
        if (scrollPos > 0 && firstLine > fixedCount) {
            int line = firstLine - 1;
            while (line > fixedCount && lineSize(line) < 1)
                --line;
            SetScrollPos32(nBar, std::max(0, scrollPos - std::max(0, lineSize(line))));
            InvalidateRect(&scrolled);
        }
        break;
    case SB_PAGEDOWN: // and SB_PAGERIGHT
        if (scrollPos < scrollMax) {
            SetScrollPos32(nBar, std::min(scrollMax, scrollPos + page));
            InvalidateRect(&scrolled);
        }
        break;
    case SB_PAGEUP: // and SB_PAGELEFT
        if (scrollPos > 0) {
            SetScrollPos32(nBar, std::max(0, scrollPos - page));
            InvalidateRect(&scrolled);
        }
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The tracked position becomes the position. The top-left is recomputed, and the non-fixed
        // area is redrawn only when the first visible line changed.
        SetScrollPos32(nBar, GetScrollPos32(nBar, true));
        m_idTopLeftCell.col = -1;
        if (GetTopleftNonFixedCell() != idTopLeft)
            InvalidateRect(&scrolled);
        break;
    case SB_TOP: // and SB_LEFT
        if (scrollPos > 0) {
            SetScrollPos32(nBar, 0);
            InvalidateRect(nullptr);
        }
        break;
    case SB_BOTTOM: // and SB_RIGHT
        if (scrollPos < scrollMax) {
            SetScrollPos32(nBar, scrollMax);
            InvalidateRect(nullptr);
        }
        break;
    default:
        break;
    }
}

void CGridCtrl::EnsureVisible(int nRow, int nCol) {
    if (!m_bAllowDraw)
        return;

    const CGridCellRange VisibleCells = GetVisibleNonFixedCellRange();
    // These are distances in lines past each edge of the visible range; a negative one means the
    // cell already lies within that edge. Example: visible columns 2 to 6 and nCol 9 give right 3,
    // so three line steps right, starting at column 7.
    int right = nCol - VisibleCells.GetMaxCol();
    int left = VisibleCells.GetMinCol() - nCol;
    int down = nRow - VisibleCells.GetMaxRow();
    int up = VisibleCells.GetMinRow() - nRow;

    int iColumnStart = VisibleCells.GetMaxCol() + 1;
    while (right > 0) {
        // A hidden column uses up a step without scrolling, since a line scroll skips it anyway.
        if (GetColumnWidth(iColumnStart) > 0)
            OnHScroll(SB_LINERIGHT);
        --right;
        ++iColumnStart;
    }
    iColumnStart = VisibleCells.GetMinCol() - 1;
    while (left > 0) {
        if (GetColumnWidth(iColumnStart) > 0)
            OnHScroll(SB_LINELEFT);
        --left;
        --iColumnStart;
    }
    int iRowStart = VisibleCells.GetMaxRow() + 1;
    while (down > 0) {
        if (GetRowHeight(iRowStart) > 0)
            OnVScroll(SB_LINEDOWN);
        --down;
        ++iRowStart;
    }
    iRowStart = VisibleCells.GetMinRow() - 1;
    while (up > 0) {
        if (GetRowHeight(iRowStart) > 0)
            OnVScroll(SB_LINEUP);
        --up;
        --iRowStart;
    }

    // A cell cut off by the right or bottom edge: one more line at a time, as long as scrolling
    // still moves it (at the end of the range it cannot, and the loop must stop).
    Rect rectCell;
    if (!GetCellRect(nRow, nCol, &rectCell))
        return;
    Rect rectWindow;
    GetClientRect(&rectWindow);
    // The left-edge test stops once the cell reaches the fixed band, so a cell wider than the
    // client area ends with its start in view.
    while (rectCell.right > rectWindow.right && rectCell.left > GetFixedColumnWidth()) {
        const Rect before = rectCell;
        OnHScroll(SB_LINERIGHT);
        if (!GetCellRect(nRow, nCol, &rectCell) || rectCell == before)
            break;
    }
    while (rectCell.bottom > rectWindow.bottom && rectCell.top > GetFixedRowHeight()) {
        const Rect before = rectCell;
        OnVScroll(SB_LINEDOWN);
        if (!GetCellRect(nRow, nCol, &rectCell) || rectCell == before)
            break;
    }
}

// ---- auto-size and expand ----------------------------------------------------------------------

bool CGridCtrl::AutoSizeColumn(int nCol, unsigned nAutoSizeStyle, bool bResetScroll) {
    // Out-of-range or hidden columns are left alone and give false.
    if (nCol < 0 || nCol >= m_nCols)
        return false;
    if (GetColumnWidth(nCol) < 1)
        return false;

    Dc dc;
    // GVS_DEFAULT stands for the grid's own auto-size style. GVS_HEADER takes in the fixed rows
    // and GVS_DATA the rest; with neither flag the row range is empty.
    const unsigned style = nAutoSizeStyle == GVS_DEFAULT ? GetAutoSizeStyle() : nAutoSizeStyle;
    const int nStartRow = (style & GVS_HEADER) ? 0 : GetFixedRowCount();
    const int nEndRow = (style & GVS_DATA) ? GetRowCount() - 1 : GetFixedRowCount() - 1;

    // In virtual mode the parent is told which cells will be read, and a range of -1 ends the hint
    // after measuring.
    if (m_bVirtualMode)
        SendCacheHintToParent(CGridCellRange(nStartRow, nCol, nEndRow, nCol));

    int width = 0;
    for (int nRow = nStartRow; nRow <= nEndRow; ++nRow)
        width = std::max(width, FittedCellWidth(nRow, nCol, dc));

    if (m_bVirtualMode)
        SendCacheHintToParent(CGridCellRange(-1, -1, -1, -1));

    // A column whose cells are all empty falls back to the default width.
    m_arColWidths[static_cast<std::size_t>(nCol)] = FittedColumnWidth(nCol, width);
    if (bResetScroll)
        ResetScrollBars();
    return true;
}

int CGridCtrl::FittedCellWidth(int nRow, int nCol, Dc& dc, const Size* extent) {
    CGridCellBase* pCell = GetCell(nRow, nCol);
    // Empty text counts as zero width, whatever else the cell shows.
    if (!pCell || pCell->GetText().isEmpty())
        return 0;
    int width = extent ? extent->cx : pCell->GetCellExtent(&dc).cx;
    // Leaves room for the sort arrow on the first row when clicking sorts or this is the sorted
    // column. Example: a capital 16 high and a margin of 2 add 16 - 4 - 4 = 8 pixels.
    if (nRow == 0 && (GetSortOnClick() || GetSortColumn() == nCol)) {
        // The arrow is drawn as high as a capital letter less four pixels, at the text's right.
        const int margin = static_cast<int>(pCell->GetMargin());
        width += std::max(0, pCell->GetTextExtent(QStringLiteral("M"), &dc).cy - 2 * margin - 4);
    }
    return width;
}

int CGridCtrl::FittedColumnWidth(int nCol, int width) const {
    if (width > 0)
        return width;
    // Picks the default cell for fixed or non-fixed columns from nCol; without one, the width
    // passed in is returned.
    const CGridDefaultCell* pDefCell = GetDefaultCell(false, nCol < GetFixedColumnCount());
    return pDefCell ? pDefCell->GetWidth() : width;
}

bool CGridCtrl::WidenColumnToCell(int nRow, int nCol, bool bResetScroll) {
    // Uses the same guards as AutoSizeColumn, but only one cell is measured and the column can
    // only grow.
    if (nRow < 0 || nRow >= m_nRows || nCol < 0 || nCol >= m_nCols || GetColumnWidth(nCol) < 1)
        return false;
    Dc dc;
    return WidenColumnTo(nCol, FittedCellWidth(nRow, nCol, dc), bResetScroll);
}

bool CGridCtrl::WidenColumnTo(int nCol, int width, bool bResetScroll) {
    // There is no bounds check here, and the callers in this file check nCol first. Returns false
    // when the column is already at least that wide.
    int& current = m_arColWidths[static_cast<std::size_t>(nCol)];
    if (width <= current)
        return false;
    current = width;
    if (bResetScroll)
        ResetScrollBars();
    return true;
}

bool CGridCtrl::WidenColumnToNumber(int nCol, const QString& widest, bool bResetScroll) {
    const int nRow = GetFixedRowCount();
    // Measured with the cell of the first non-fixed row, so its font and margins stand for the
    // column; widest is a sample form of the longest number.
    if (nRow >= m_nRows || nCol < 0 || nCol >= m_nCols || GetColumnWidth(nCol) < 1 || widest.isEmpty())
        return false;
    CGridCellBase* pCell = GetCell(nRow, nCol);
    if (!pCell)
        return false;
    Dc dc;
    // Digits need not be equally wide: the form is measured with each digit in every place.
    int width = 0;
    // Each pass puts one digit in every digit place, so "12.5" is tried as "00.0", "11.1" and so
    // on up to "99.9"; the widest wins.
    for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
        QString text = widest;
        for (QChar& c : text)
            if (c.isDigit())
                c = QChar(digit);
        width = std::max(width, pCell->GetTextExtent(text, &dc).cx);
    }
    return WidenColumnTo(nCol, width, bResetScroll);
}

void CGridCtrl::RightAlignNumberColumns() {
    for (int nCol = 0; nCol < m_nCols; ++nCol) {
        text::NumberColumn column;
        // Reads texts down the data rows only until the NumberColumn has decided. If it holds
        // numbers, every data row is right-aligned, while fixed rows keep their format.
        for (int nRow = GetFixedRowCount(); nRow < m_nRows && !column.Decided(); ++nRow)
            column.Add(GetItemText(nRow, nCol));
        if (!column.HoldsNumbers())
            continue;
        for (int nRow = GetFixedRowCount(); nRow < m_nRows; ++nRow) {
            const unsigned format = GetItemFormat(nRow, nCol);
            // Clears centre and right before setting right, keeping the other format bits.
            SetItemFormat(nRow, nCol, (format & ~(DT_CENTER | DT_RIGHT)) | DT_RIGHT);
        }
    }
}

// Gives the window width that shows every column, with room kept for a vertical bar.
int CGridCtrl::WidthShowingAllColumns() const {
    // The client edge takes two pixels on each side.
    return static_cast<int>(GetVirtualWidth()) + 4 + GetSystemMetrics(SM_CXVSCROLL);
}

bool CGridCtrl::NarrowColumnToFit(int nCol, int minWidth) {
    if (nCol < 0 || nCol >= m_nCols)
        return false;
    Rect rect;
    GetClientRect(&rect);
    // The excess is how far all columns together overrun the client width. Example: client 400,
    // columns 460, this column 120 and minimum 50 give 60; at 80 it would stop at 50. Nothing
    // changes when the columns fit or the column is already at or below minWidth.
    const long excess = GetVirtualWidth() - rect.Width();
    int& width = m_arColWidths[static_cast<std::size_t>(nCol)];
    if (excess <= 0 || width <= minWidth)
        return false;
    width = static_cast<int>(std::max<long>(minWidth, width - excess));
    ResetScrollBars();
    return true;
}

bool CGridCtrl::AutoSizeRow(int nRow, bool bResetScroll) {
    if (nRow < 0 || nRow >= m_nRows)
        return false;
    // Hidden rows are not sized.
    if (GetRowHeight(nRow) < 1)
        return false;

    Dc dc;
    if (m_bVirtualMode)
        SendCacheHintToParent(CGridCellRange(nRow, 0, nRow, m_nCols - 1));

    // The row takes the tallest cell extent across all columns; when no cell exists it ends up 0
    // high.
    int height = 0;
    for (int nCol = 0; nCol < m_nCols; ++nCol)
        if (CGridCellBase* pCell = GetCell(nRow, nCol))
            height = std::max(height, pCell->GetCellExtent(&dc).cy);

    if (m_bVirtualMode)
        SendCacheHintToParent(CGridCellRange(-1, -1, -1, -1));

    m_arRowHeights[static_cast<std::size_t>(nRow)] = height;
    if (bResetScroll)
        ResetScrollBars();
    return true;
}

void CGridCtrl::AutoSizeColumns(unsigned nAutoSizeStyle) {
    // Hidden columns stay hidden, and the scroll bars are reset once after all columns rather than
    // per column.
    for (int nCol = 0; nCol < GetColumnCount(); ++nCol)
        if (GetColumnWidth(nCol) > 0)
            AutoSizeColumn(nCol, nAutoSizeStyle, false);
    ResetScrollBars();
}

void CGridCtrl::AutoSizeRows() {
    // As AutoSizeColumns, for rows.
    for (int nRow = 0; nRow < GetRowCount(); ++nRow)
        if (GetRowHeight(nRow) > 0)
            AutoSizeRow(nRow, false);
    ResetScrollBars();
}

void CGridCtrl::AutoSize(unsigned nAutoSizeStyle) {
    // Sizes rows and columns in one pass over the chosen rows, measuring each cell once.
    Dc dc;
    const unsigned style = nAutoSizeStyle == GVS_DEFAULT ? GetAutoSizeStyle() : nAutoSizeStyle;
    const int nStartRow = (style & GVS_HEADER) ? 0 : GetFixedRowCount();
    const int nEndRow = (style & GVS_DATA) ? GetRowCount() - 1 : GetFixedRowCount() - 1;

    if (m_bVirtualMode)
        SendCacheHintToParent(CGridCellRange(nStartRow, 0, nEndRow, GetColumnCount()));

    // Shown rows in range start at 1, not 0, so a row whose cells are missing or zero-high stays
    // shown. Hidden rows stay hidden, and rows outside the range keep their heights.
    for (int nRow = nStartRow; nRow <= nEndRow; ++nRow)
        if (GetRowHeight(nRow) > 0)
            m_arRowHeights[static_cast<std::size_t>(nRow)] = 1;

    // A long list repeats its texts (marks, ranks, classes) down its columns: a cell without a
    // picture is measured once for each text in the same kind of cell, font, format and margin.
    using Look = std::tuple<std::type_index, const gdi::Font*, unsigned, unsigned, CGridDefaultCell*>;
    // Keys are the cell's dynamic type, font object, format, margin and default cell; the inner
    // hash maps a text to its extent.
    std::map<Look, QHash<QString, Size>> measured;
    const auto extentOf = [&](CGridCellBase* pCell) {
        const QString text = pCell->GetText();
        // Empty cells and cells with a picture are measured every time.
        if (text.isEmpty() || pCell->GetImage() >= 0)
            return pCell->GetCellExtent(&dc);
        QHash<QString, Size>& extents =
            measured[Look(typeid(*pCell), pCell->GetFontObject(), pCell->GetFormat(), pCell->GetMargin(),
                          pCell->GetDefaultCell())];
        auto it = extents.constFind(text);
        // Measured on the first sight of a text, then reused.
        if (it == extents.cend())
            it = extents.insert(text, pCell->GetCellExtent(&dc));
        return *it;
    };

    for (int nCol = 0; nCol < GetColumnCount(); ++nCol) {
        if (GetColumnWidth(nCol) <= 0)
            continue;
        // Each shown column is rebuilt from zero as the widest extent. The same extent is handed
        // to FittedCellWidth, so the cell is not measured again.
        m_arColWidths[static_cast<std::size_t>(nCol)] = 0;
        for (int nRow = nStartRow; nRow <= nEndRow; ++nRow) {
            if (GetRowHeight(nRow) <= 0)
                continue;
            CGridCellBase* pCell = GetCell(nRow, nCol);
            if (!pCell)
                continue;
            const Size size = extentOf(pCell);
            int& width = m_arColWidths[static_cast<std::size_t>(nCol)];
            int& height = m_arRowHeights[static_cast<std::size_t>(nRow)];
            width = std::max(width, FittedCellWidth(nRow, nCol, dc, &size));
            height = std::max(height, size.cy);
        }
        int& width = m_arColWidths[static_cast<std::size_t>(nCol)];
        // A column left at 0 falls back to the default width.
        width = FittedColumnWidth(nCol, width);
    }

    if (m_bVirtualMode)
        SendCacheHintToParent(CGridCellRange(-1, -1, -1, -1));

    ResetScrollBars();
    Refresh();
}

namespace {

// Spreads `difference` pixels (either sign) over the shown sizes of one axis from `first` on:
// each shown size takes an even share, then the first ones take the remainder a pixel each. The
// remainder counts every size from `first`, shown or not, so that a hidden one still uses up its
// place in the count. A shown size never goes below one pixel: it would otherwise vanish or, in
// unsigned arithmetic, wrap round to an enormous size. False when nothing is shown.
bool SpreadToFit(std::vector<int>& sizes, int first, int count, long difference) {
    // count is clamped to the vector size, so a larger count cannot index past it.
    count = std::min(count, static_cast<int>(sizes.size()));
    const auto shown = [&sizes](int i) { return sizes[static_cast<std::size_t>(i)] > 0; };
    int nAffected = 0;
    for (int i = first; i < count; ++i)
        if (shown(i))
            ++nAffected;
    if (nAffected <= 0)
        return false;

    const auto adjust = [&sizes](int i, int delta) {
        int& size = sizes[static_cast<std::size_t>(i)];
        size = std::max(1, size + delta);
    };
    // Integer division truncates toward zero for both signs. Example: 10 over three shown sizes
    // gives 3 each and a remainder of 1, so 4, 3, 3; -10 gives -3 each and one more pixel off the
    // first.
    const int share = static_cast<int>(difference / nAffected);
    for (int i = first; i < count; ++i)
        if (shown(i))
            adjust(i, share);

    const int step = difference > 0 ? 1 : -1;
    const int leftOver = static_cast<int>((difference > 0 ? difference : -difference) % nAffected);
    for (int nCount = 0, i = first; i < count && nCount < leftOver; ++i, ++nCount)
        if (shown(i))
            adjust(i, step);
    return true;
}

} // namespace

void CGridCtrl::ExpandColumnsToFit(bool bExpandFixed) {
    // Without bExpandFixed, the fixed columns keep their widths and the difference goes to the
    // others.
    const int nFirstColumn = bExpandFixed ? 0 : GetFixedColumnCount();
    if (GetColumnCount() <= nFirstColumn)
        return;

    // Scrolls to the start first. The difference is the client width less all columns, fixed ones
    // included, so the columns narrow when they overrun.
    SetScrollPos32(SB_HORZ, 0);
    Rect rect;
    GetClientRect(&rect);
    if (!SpreadToFit(m_arColWidths, nFirstColumn, GetColumnCount(), rect.Width() - GetVirtualWidth()))
        return;

    Refresh();
    ResetScrollBars();
}

void CGridCtrl::ExpandLastColumn() {
    // The last shown column takes the whole spare width. It only grows, and nothing happens when
    // no column or only column 0 is shown.
    int nLastColumn = GetColumnCount() - 1;
    while (nLastColumn >= 0 && GetColumnWidth(nLastColumn) <= 0)
        --nLastColumn;
    if (nLastColumn <= 0)
        return;

    SetScrollPos32(SB_HORZ, 0);
    Rect rect;
    GetClientRect(&rect);
    const long nDifference = rect.Width() - GetVirtualWidth();
    if (nDifference > 0) {
        m_arColWidths[static_cast<std::size_t>(nLastColumn)] += static_cast<int>(nDifference);
        Refresh();
    }
    // The scroll bars are reset even when the width was kept.
    ResetScrollBars();
}

void CGridCtrl::ExpandRowsToFit(bool bExpandFixed) {
    // As ExpandColumnsToFit, over the rows and the client height.
    const int nFirstRow = bExpandFixed ? 0 : GetFixedRowCount();
    if (GetRowCount() <= nFirstRow)
        return;

    SetScrollPos32(SB_VERT, 0);
    Rect rect;
    GetClientRect(&rect);
    if (!SpreadToFit(m_arRowHeights, nFirstRow, GetRowCount(), rect.Height() - GetVirtualHeight()))
        return;

    Refresh();
    ResetScrollBars();
}

void CGridCtrl::ExpandToFit(bool bExpandFixed) {
    // Rows are fitted between two column passes. The row pass resets the scroll bars, which can
    // show or hide the vertical bar and so change the client width the first column pass used.
    ExpandColumnsToFit(bExpandFixed);
    ExpandRowsToFit(bExpandFixed);
    ExpandColumnsToFit(bExpandFixed);
    Refresh();
}
