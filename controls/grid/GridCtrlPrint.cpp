// Printing, print preview and text-file save and load of the grid.

#include "controls/grid/GridCtrl.h"
#include "controls/grid/ViewPrintPreview.h"
#include "platform/db/FileGuard.h"
#include "platform/file/WholeFile.h"
#include "platform/report/Output.h"
#include "platform/report/PageChoice.h"
#include "platform/report/PageSelection.h"
#include "platform/res/StringTable.h"
#include "platform/text/Gbk.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRunner.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

using gdi::Dc;
using gdi::Rect;

namespace {

// Prints the grid page by page onto a printer or any paged device, shows a modal print preview,
// and saves or loads the grid as separator-delimited text in code page 936. Print drives a job: it
// sets up the device context, calls the begin, page and end hooks, and reports progress.
// BeginPrintJob measures the printer font and sets the page width, page height and body height,
// which PrintPage, GetPrintPageStarts and the cell printers then read as shared member state.
// BeginPrintJob must therefore run before any page is drawn, and PrintPage draws nothing once
// EndPrintJob has dropped the font. Save and Load both refuse the program's database file.
constexpr int kAppTitleId = 0xE000;
const char* const kPublisherAddress = "http://www.tavrin.com";

// Falls back to the application display name when the string table gives no title for the id.
QString AppTitle() {
    const QString title = res::LoadString(kAppTitleId);
    return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

// Computes a*b/c with a 64-bit product so that, e.g., 30000*5000/100 gives 1500000 instead of
// overflowing int; the quotient truncates toward zero, and a zero divisor gives 0.
int MulDiv(int a, int b, int c) {
    return c == 0 ? 0 : static_cast<int>(static_cast<long long>(a) * b / c);
}

// Moves the window origin back by (dx, dy), so later drawing at logical (0,0) lands dx,dy further
// right and down: an origin of (-10, 0) moved by (0, 50) becomes (-10, -50).
void MoveOrigin(Dc* pDC, int dx, int dy) {
    const gdi::Point org = pDC->GetWindowOrg();
    pDC->SetWindowOrg(org.x - dx, org.y - dy);
}

// Same font as given, with only the weight raised to bold, for the header and footer text.
gdi::Font BoldCopy(const gdi::Font& font) {
    gdi::LOGFONT lf = font.GetLogFont();
    lf.lfWeight = 700;
    return gdi::Font(lf);
}

} // namespace

// Returns the title of the nearest ancestor whose title is non-empty, or empty when none has one.
QString CGridCtrl::PrintWindowTitle() const {
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (!w->windowTitle().isEmpty())
            return w->windowTitle();
    return {};
}

// ---- printing

bool CGridCtrl::Print(QPagedPaintDevice* pDevice) {
    // With no device, the user picks a printer in a dialog that offers neither file output,
    // selection nor page range; cancelling returns false, and accepting prints through a recursive
    // call on that printer.
    if (!pDevice) {
        QPrinter printer(QPrinter::HighResolution);
        report::ApplyChosenPage(printer);
        QPrintDialog dialog(&printer, nullptr);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        dialog.setPrintRange(QAbstractPrintDialog::AllPages);
        if (report::ExecPageDialog(dialog) != QDialog::Accepted)
            return false;
        return Print(&printer);
    }

    QString docName = AppTitle();
    if (docName.isEmpty())
        docName = PrintWindowTitle();
    auto* pPrinter = dynamic_cast<QPrinter*>(pDevice);
    // Printing to a file that is the program's database would overwrite it, so the job is refused
    // before anything is drawn.
    if (pPrinter && db::IsDatabaseFile(pPrinter->outputFileName(), db::FileUse::kWrite)) {
        ui::MessageBox(this, db::DatabaseFileRefusal(), AppTitle(), ui::MB_ICONERROR);
        return false;
    }
    if (pPrinter)
        pPrinter->setDocName(docName);
    // Cleared per job so a caller sees only this job's error; kNoPageChosen below is the one value
    // set here.
    m_nPrintError = 0;
    // A printer receives exactly the pages the program makes: the print server selects none.
    if (pPrinter && pPrinter->outputFormat() == QPrinter::NativeFormat)
        report::LeavePageChoiceToProgram(*pPrinter);

    QPainter painter;
    if (!painter.begin(pDevice))
        return false;
    Dc dc(&painter);
    dc.SetPrinting(true);

    CPrintInfo info;
    // The draw rectangle starts as the device's whole printable area in device units.
    info.rectDraw = Rect(0, 0, dc.GetDeviceCaps(gdi::HORZRES), dc.GetDeviceCaps(gdi::VERTRES));
    OnBeginPrinting(&dc, &info);
    // The pages the print dialog chose (page list or from/to, odd or even pages, order); a device
    // that is no printer takes them all.
    std::vector<int> pages;
    if (pPrinter) {
        // The hook above has set nMaxPage, so the chosen pages can be matched against the grid's
        // real page count.
        pages = report::ChosenPages(*pPrinter, info.nMaxPage);
    } else {
        for (int page = info.nFromPage; page <= info.nMaxPage; ++page)
            pages.push_back(page);
    }
    // Only a grid that has pages but none chosen is aborted; a grid with no pages falls through,
    // prints nothing and ends normally.
    if (pages.empty() && pPrinter && info.nMaxPage >= info.nFromPage) {
        // Pages named beyond the grid: nothing goes to the printer.
        OnEndPrinting(&dc, &info);
        m_nPrintError = report::kNoPageChosen;
        pPrinter->abort();
        painter.end();
        return false;
    }
    // A long grid takes a while to print: the program's progress (when one is shown) counts the
    // pages as they are made, and hears of the end on every way out.
    struct Told {
        report::PageProgress* progress = report::CurrentPageProgress();
        ~Told() {
            if (progress)
                progress->End();
        }
    } told;
    if (told.progress)
        told.progress->Begin(static_cast<int>(pages.size()));
    bool ok = true;
    // Pages after the first begin with newPage; once it fails the loop stops, the end hook still
    // runs and the printer job is aborted.
    for (std::size_t n = 0; n < pages.size() && ok; ++n) {
        if (n > 0)
            ok = pDevice->newPage();
        if (!ok)
            break;
        // nCurPage is the chosen page number, not the loop index: a choice of {2, 4} prints page
        // 2, then page 4.
        info.nCurPage = pages[n];
        OnPrint(&dc, &info);
        if (told.progress)
            told.progress->PageMade(static_cast<int>(n) + 1);
    }
    OnEndPrinting(&dc, &info);
    if (!ok && pPrinter)
        pPrinter->abort();
    // The printer or the file takes the last of the pages at the end: that can fail too.
    const bool ended = painter.end();
    return ok && ended;
}

// Builds the printer font, then derives the page layout in logical units: a page is as wide as the
// whole grid plus margins, and its height keeps the paper's aspect ratio.
void CGridCtrl::BeginPrintJob(Dc* pDC, CPrintInfo* pInfo) {
    if (!pDC || !pInfo)
        return;
    gdi::LOGFONT lf;
    lf.lfHeight = -10;
    lf.lfWeight = 400;
    lf.lfCharSet = 1;
    lf.lfOutPrecision = 2;
    lf.lfClipPrecision = 1;
    lf.lfFaceName = QStringLiteral("Arial");
    m_PrinterFont = gdi::Font(lf);

    const gdi::Font oldFont = pDC->SelectFont(*m_PrinterFont);
    const gdi::Size extent =
        pDC->GetTextExtent(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXYZ").left(52));
    // A zero character size would collapse the layout (and divide by zero below).
    m_CharSize = gdi::Size(std::max(1, extent.cx / 52), std::max(1, extent.cy));
    pDC->SelectFont(oldFont);

    m_PaperSize = gdi::Size(pDC->GetDeviceCaps(gdi::HORZRES), pDC->GetDeviceCaps(gdi::VERTRES));
    m_nPageWidth = static_cast<int>(GetVirtualWidth()) + (m_nLeftMargin + m_nRightMargin) * m_CharSize.cx;
    // E.g. page width 1200 on paper 4800 wide and 6000 high gives page height 1200*6000/4800 =
    // 1500.
    m_nPageHeight = MulDiv(m_nPageWidth, m_PaperSize.cy, m_PaperSize.cx);
    // Body height is what remains after header and footer lines, two gaps and the fixed-row band;
    // GetPrintPageStarts below reads it, so it must be set first.
    m_nBodyHeight = m_nPageHeight - (m_nHeaderHeight + m_nFooterHeight + 2 * m_nGap) * m_CharSize.cy -
                    GetFixedRowHeight();

    m_nPageCount = static_cast<int>(GetPrintPageStarts().size());
    // The body width excludes fixed columns and both margins; PrintRowCells stops at the first
    // column past it.
    m_nBodyWidth = m_nPageWidth - GetFixedColumnWidth() - (m_nLeftMargin + m_nRightMargin) * m_CharSize.cx;
    pInfo->nMaxPage = m_nPageCount;
    pInfo->nCurPage = 1;
}

// Each call draws one page and restores the saved DC state at the end, so the mapping and origin
// changes do not leak into the next page.
void CGridCtrl::PrintPage(Dc* pDC, CPrintInfo* pInfo) {
    if (!pDC || !pInfo || !m_PrinterFont)
        return;
    const int saved = pDC->SaveDC();
    pDC->SelectFont(*m_PrinterFont);
    // Scales the logical page onto the whole paper: a 1200 by 1500 page on 4800 by 6000 paper
    // makes each logical unit 4 device units.
    pDC->SetMapMode(gdi::MM_ANISOTROPIC);
    pDC->SetWindowExt(m_nPageWidth, m_nPageHeight);
    pDC->SetViewportExt(m_PaperSize.cx, m_PaperSize.cy);
    pDC->SetWindowOrg(-m_nLeftMargin * m_CharSize.cx, 0);

    const int textWidth = m_nPageWidth - (m_nLeftMargin + m_nRightMargin) * m_CharSize.cx;
    pInfo->rectDraw = Rect(0, 0, textWidth, m_nHeaderHeight * m_CharSize.cy);
    PrintHeader(pDC, pInfo);
    // Shifts the origin below the header, the gap and the fixed-row band, where the fixed columns
    // of this page's rows begin.
    MoveOrigin(pDC, 0, m_nHeaderHeight * m_CharSize.cy + m_nGap * m_CharSize.cy + GetFixedRowHeight());

    const std::vector<int> starts = GetPrintPageStarts();
    // nCurPage is 1-based and below 1 counts as 1; a page past the last start begins at the row
    // count, so no body rows print.
    const auto page = static_cast<std::size_t>(std::max(1, pInfo->nCurPage) - 1);
    m_nCurrPrintRow = page < starts.size() ? starts[page] : GetRowCount();
    m_nCurrPrintCol = GetFixedColumnCount();

    PrintRowHeadings(pDC, pInfo);

    // The column headings go in the fixed-row band just above; the body width is widened by the
    // fixed-column width only while they print.
    pInfo->rectDraw.bottom = GetFixedRowHeight();
    MoveOrigin(pDC, 0, -GetFixedRowHeight());
    m_nBodyWidth += GetFixedColumnWidth();
    PrintColumnHeadings(pDC, pInfo);
    m_nBodyWidth -= GetFixedColumnWidth();

    // Moves the origin to the body's top-left corner, past the fixed columns.
    MoveOrigin(pDC, GetFixedColumnWidth(), GetFixedRowHeight());
    int top = 0;
    for (int row = m_nCurrPrintRow; row < GetRowCount(); ++row) {
        const int bottom = top + GetRowHeight(row);
        // A row that overflows the body ends the page, except the page's first row, which is drawn
        // clipped so that a row taller than the body still appears.
        if (bottom > m_nBodyHeight && row != m_nCurrPrintRow)
            break;
        const int level = pDC->SaveDC();
        if (bottom > m_nBodyHeight)
            ClipToPrintBody(pDC);
        PrintRowCells(pDC, row, m_nCurrPrintCol, GetColumnCount(), top, row == m_nCurrPrintRow);
        pDC->RestoreDC(level);
        top = bottom;
    }

    pInfo->rectDraw = Rect(0, 0, textWidth, m_nFooterHeight * m_CharSize.cy);
    // Places the footer at the page bottom: with origin y = footer height - page height, logical 0
    // maps to page height minus footer height.
    pDC->SetWindowOrg(-m_nLeftMargin * m_CharSize.cx, m_nFooterHeight * m_CharSize.cy - m_nPageHeight);
    PrintFooter(pDC, pInfo);
    pDC->SetWindowOrg(0, 0);
    pDC->RestoreDC(saved);
}

// Returns the first row of each page, always starting with the first non-fixed row; a page breaks
// when the next row would exceed the body height and the page already holds a row. Body 100 with
// rows 60, 50, 30 gives starts {f, f+1}.
std::vector<int> CGridCtrl::GetPrintPageStarts() const {
    std::vector<int> starts{GetFixedRowCount()};
    int total = 0;
    for (int row = GetFixedRowCount(); row < GetRowCount(); ++row) {
        const int height = GetRowHeight(row);
        if (total > 0 && total + height > m_nBodyHeight) {
            starts.push_back(row);
            total = 0;
        }
        total += height;
    }
    return starts;
}

void CGridCtrl::ClipToPrintBody(Dc* pDC) const {
    // The body starts at the origin; the edges beyond the page are clipped by the paper anyway.
    pDC->IntersectClipRect(Rect(-m_nPageWidth, 0, 2 * m_nPageWidth, m_nBodyHeight));
}

void CGridCtrl::EndPrintJob(Dc*, CPrintInfo*) {
    m_PrinterFont.reset();
}

// Every cell draws its bottom and right edges and only the first row or column adds the top or
// left edge, so shared edges are drawn once.
void CGridCtrl::PrintGridLines(Dc* pDC, const Rect& rect, bool bFirstRow, bool bFirstCol) {
    if (m_nGridLines == GVL_HORZ || m_nGridLines == GVL_BOTH) {
        pDC->MoveTo(rect.left, rect.bottom);
        pDC->LineTo(rect.right + 1, rect.bottom);
        if (bFirstRow) {
            pDC->MoveTo(rect.left, rect.top);
            pDC->LineTo(rect.right + 1, rect.top);
        }
    }
    if (m_nGridLines == GVL_VERT || m_nGridLines == GVL_BOTH) {
        pDC->MoveTo(rect.right, rect.top);
        pDC->LineTo(rect.right, rect.bottom + 1);
        if (bFirstCol) {
            pDC->MoveTo(rect.left, rect.top);
            pDC->LineTo(rect.left, rect.bottom + 1);
        }
    }
}

// Cells run left to right from x = 0 and stop at the first column that would cross the body width;
// columns of zero width are skipped, and the rectangle stops one unit short of the next cell.
void CGridCtrl::PrintRowCells(Dc* pDC, int nRow, int nFirstCol, int nEndCol, int nTop, bool bFirstRow) {
    const int bottom = nTop + GetRowHeight(nRow);
    int left = 0;
    for (int col = nFirstCol; col < nEndCol; ++col) {
        const int right = left + GetColumnWidth(col);
        if (right > m_nBodyWidth)
            break;
        if (right > left) {
            const Rect rect(left, nTop, right - 1, bottom - 1);
            if (CGridCellBase* pCell = GetCell(nRow, col))
                pCell->PrintCell(pDC, nRow, col, rect);
            PrintGridLines(pDC, rect, bFirstRow, col == nFirstCol);
        }
        left = right;
    }
}

// Fixed columns go down the page with the same row-stopping and clipping rule as the body in
// PrintPage, starting at m_nCurrPrintRow.
void CGridCtrl::PrintFixedColumns(Dc* pDC, CPrintInfo*) {
    int left = 0;
    for (int col = 0; col < GetFixedColumnCount(); ++col) {
        const int right = left + GetColumnWidth(col);
        int top = 0;
        for (int row = m_nCurrPrintRow; row < GetRowCount(); ++row) {
            const int bottom = top + GetRowHeight(row);
            if (bottom > m_nBodyHeight && row != m_nCurrPrintRow)
                break;
            const int level = pDC->SaveDC();
            if (bottom > m_nBodyHeight)
                ClipToPrintBody(pDC);
            const Rect rect(left, top, right - 1, bottom - 1);
            if (CGridCellBase* pCell = GetCell(row, col))
                pCell->PrintCell(pDC, row, col, rect);
            PrintGridLines(pDC, rect, row == m_nCurrPrintRow, col == 0);
            pDC->RestoreDC(level);
            top = bottom;
        }
        left = right;
    }
}

// Fixed rows span all columns from x = 0; only row 0 draws the top edge.
void CGridCtrl::PrintFixedRows(Dc* pDC, CPrintInfo*) {
    int top = 0;
    for (int row = 0; row < GetFixedRowCount(); ++row) {
        PrintRowCells(pDC, row, 0, GetColumnCount(), top, row == 0);
        top += GetRowHeight(row);
    }
}

// Draws the window title and the application title in bold over a transparent background, each
// only when non-empty, then a rule along the bottom of the draw rectangle.
void CGridCtrl::PrintPageHeader(Dc* pDC, CPrintInfo* pInfo) {
    const QString appTitle = AppTitle();
    const QString windowTitle = PrintWindowTitle();
    const gdi::Font oldFont = pDC->SelectFont(BoldCopy(*m_PrinterFont));
    pDC->SetBkMode(gdi::TRANSPARENT);
    Rect rect = pInfo->rectDraw;
    if (!windowTitle.isEmpty())
        pDC->DrawText(windowTitle, rect, 0x825);
    if (!appTitle.isEmpty())
        pDC->DrawText(appTitle, rect, 0x826);
    const gdi::Pen oldPen = pDC->SelectPen(gdi::Pen{gdi::PS_SOLID, 1, 0});
    pDC->MoveTo(rect.left, rect.bottom);
    pDC->LineTo(rect.right, rect.bottom);
    pDC->SelectPen(oldPen);
    pDC->SelectFont(oldFont);
}

// Draws a rule along the top of the draw rectangle, then the fixed publisher text and "Page n of
// m" from nCurPage and nMaxPage.
void CGridCtrl::PrintPageFooter(Dc* pDC, CPrintInfo* pInfo) {
    Rect rect = pInfo->rectDraw;
    const gdi::Pen oldPen = pDC->SelectPen(gdi::Pen{gdi::PS_SOLID, 1, 0});
    pDC->MoveTo(rect.left, rect.top);
    pDC->LineTo(rect.right, rect.top);
    pDC->SelectPen(oldPen);
    const gdi::Font oldFont = pDC->SelectFont(BoldCopy(*m_PrinterFont));
    pDC->SetBkMode(gdi::TRANSPARENT);
    pDC->SetTextColor(0);
    pDC->DrawText(QString::fromLatin1(kPublisherAddress), rect, 0x824);
    pDC->DrawText(QStringLiteral("Page %1 of %2").arg(pInfo->nCurPage).arg(pInfo->nMaxPage), rect, 0x826);
    pDC->SelectFont(oldFont);
}

// ---- print preview

void CGridCtrl::PrintPreview() {
    // Only one preview at a time: a second call brings the running one forward.
    if (m_pPreviewWnd) {
        m_pPreviewWnd->activateWindow();
        m_pPreviewWnd->setFocus();
        return;
    }
    QWidget* pMainWnd = nullptr;
    // Prefers a top-level main window that is also a command target, else the grid's own window.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && dynamic_cast<ui::CommandTarget*>(w)) {
            pMainWnd = w;
            break;
        }
    if (!pMainWnd)
        pMainWnd = window();

    // The modal loop may destroy the grid; the QPointer check stops any member access afterwards.
    QPointer<CGridCtrl> self(this);
    CViewPrintPreview preview(this, pMainWnd);
    m_pPreviewWnd = &preview;
    m_bPrintPreviewRunning = true;
    ui::ExecDialog(preview);
    if (!self)
        return;
    m_pPreviewWnd = nullptr;
    m_bPrintPreviewRunning = false;
    if (pMainWnd)
        pMainWnd->show();
    // A print asked for from the preview is sent as the print command to its main window once the
    // preview has closed.
    if (preview.PrintRequested())
        ForwardPreviewPrint(preview.GetMainWnd());
}

void CGridCtrl::ForwardPreviewPrint(QWidget* pMainWnd) {
    if (auto* target = dynamic_cast<ui::CommandTarget*>(pMainWnd))
        target->OnCmdMsg(ui::ID_FILE_PRINT);
}

// ---- text files

bool CGridCtrl::Save(const QString& strFileName, QChar chSeparator) {
    // The database file is never overwritten with grid text.
    if (db::IsDatabaseFile(strFileName, db::FileUse::kWrite)) {
        ui::MessageBox(this, db::DatabaseFileRefusal(), AppTitle(), ui::MB_ICONERROR);
        return false;
    }
    // The program's text files are in code page 936.
    QByteArray bytes;
    // Each row becomes one line of fields joined by the separator and ended by a newline: three
    // columns give "a,b,c\n".
    for (int row = 0; row < GetRowCount(); ++row) {
        QString line;
        for (int col = 0; col < GetColumnCount(); ++col) {
            line += GetItemText(row, col);
            line += col + 1 < GetColumnCount() ? chSeparator : QChar('\n');
        }
        bytes += text::ToGbk(line);
    }
    // Whole or not at all: a file of that name stays as it was when the save fails.
    int error = 0;
    // The whole file is written at once; the message adds the write failure's reason when one is
    // known.
    if (!fsio::WriteWholeFile(strFileName, bytes, &error)) {
        const QString reason = ui::WriteFailureReason(strFileName, error);
        ui::MessageBox(this,
                       QStringLiteral("Unable to save grid list") +
                           (reason.isEmpty() ? QString() : u'\n' + reason),
                       AppTitle(), ui::MB_ICONERROR);
        return false;
    }
    return true;
}

bool CGridCtrl::Load(const QString& strFileName, QChar chSeparator) {
    if (GetVirtualMode())
        return false;
    if (db::IsDatabaseFile(strFileName, db::FileUse::kRead)) {
        ui::MessageBox(this, db::DatabaseFileRefusal(), AppTitle(), ui::MB_ICONERROR);
        return false;
    }
    QFile file(strFileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ui::MessageBox(this, file.errorString(), AppTitle(), ui::MB_ICONERROR);
        return false;
    }
    // The grid is cleared only after the file opens, so a file that cannot be opened leaves the
    // grid unchanged.
    DeleteAllItems();
    bool first = true;
    // Whole lines: cutting long lines into pieces would turn one row into several. A trailing
    // empty field is kept, else an empty last heading would lose its whole column.
    while (!file.atEnd()) {
        QByteArray bytes = file.readLine();
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        const QStringList fields = text::FromGbk(bytes).split(chSeparator);
        // The first line supplies the column headings, one column per field.
        if (first) {
            for (const QString& field : fields)
                InsertColumn(field, 0x25, -1);
            first = false;
            continue;
        }
        // The first field becomes the row heading and the rest fill columns 1 onward; a failed row
        // insert skips its fields.
        const int row = InsertRow(fields.first(), -1);
        for (int col = 1; col < fields.size() && row >= 0; ++col)
            SetItemText(row, col, fields[col]);
    }
    // A read error is checked after the loop; the columns are auto-sized either way, so rows
    // loaded before the error still fit.
    const bool failed = file.error() != QFileDevice::NoError;
    AutoSizeColumns(GetAutoSizeStyle());
    if (failed) {
        ui::MessageBox(this, QStringLiteral("Unable to load grid data"), AppTitle(), ui::MB_ICONERROR);
        return false;
    }
    return true;
}
