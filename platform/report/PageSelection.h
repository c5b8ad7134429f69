#pragma once
// Which pages of a document a print or a PDF file takes. The print dialog leaves its choices on
// its printer: all pages, from and to, or a page list ("1,3", "1-2,4"); odd or even pages only;
// last page first. The program makes exactly those pages itself, for a printer as for a PDF file,
// and leaves the print server no page choice of its own: what the printer receives is what the
// file would hold.

#include <QString>

#include <vector>

class QPageRanges;
class QPrintDialog;
class QPrinter;

namespace report {

enum class PageSet { kAll, kOdd, kEven };

// The pages (numbered from 1) of a document of `pageCount` pages that the choices keep, in the
// order they are made: those `named` (every page when it is empty; pages beyond the document
// dropped); of those the odd or even ones by their number in the document; reversed for last
// page first. Empty when the choices keep no page of the document.
std::vector<int> SelectPages(int pageCount, const QPageRanges& named, PageSet set, bool lastFirst);
// The same with `printer`'s choices: the dialog's page list or from/to, its page set and order.
std::vector<int> ChosenPages(const QPrinter& printer, int pageCount);

// The page set chosen in the print dialog, as kept on its printer (a printer that prints to a
// PDF file keeps none: all pages).
PageSet ChosenPageSet(const QPrinter& printer);
void SetChosenPageSet(QPrinter& printer, PageSet set);

// Runs a print dialog (ui::ExecDialog) and returns its result, its page choices made good:
// - before it shows, its printer is given page 1 when it holds no page range, since the dialog
//   refuses a page list typed in its 页码 otherwise; the dialog shows that as no range (from 1 to
//   1), and it counts only when the user chooses pages;
// - once it is accepted, the page set is kept on its printer as the user chose it (the dialog
//   itself may leave the opposite one there, for the print server's count of a page range that
//   starts on an even page).
int ExecPageDialog(QPrintDialog& dialog);

// Before the chosen pages go to a printer: the job the print server receives carries no page list
// and no page set, so that it prints every page it is given.
void LeavePageChoiceToProgram(QPrinter& printer);

// The error a print or a PDF file reports (Document::LastWriteError) when the choices keep no page.
inline constexpr int kNoPageChosen = 0x10001;
// What the user is told then.
QString NoPageChosenText();

} // namespace report
