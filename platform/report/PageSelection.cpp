#include "platform/report/PageSelection.h"

#include "platform/ui/ModalRunner.h"

#include <QComboBox>
#include <QPageRanges>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QStringList>

#include <algorithm>

namespace report {

namespace {

// The options a printer passes to the print server with its job, as name and value pairs; the
// print dialog puts its page list and page set there. A printer that writes a PDF file has none.
const auto kServerOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
const QString kPageSetOption = QStringLiteral("page-set");
const QString kPageRangesOption = QStringLiteral("page-ranges");

QStringList ServerOptions(const QPrinter& printer) {
    const QPrintEngine* engine = printer.printEngine();
    return engine ? engine->property(kServerOptions).toStringList() : QStringList();
}

QString ServerOption(const QPrinter& printer, const QString& name) {
    const QStringList options = ServerOptions(printer);
    for (qsizetype i = 0; i + 1 < options.size(); i += 2)
        if (options.at(i) == name)
            return options.at(i + 1);
    return {};
}

// Sets (or with an empty value removes) one server option.
void SetServerOption(QPrinter& printer, const QString& name, const QString& value) {
    QPrintEngine* engine = printer.printEngine();
    if (!engine)
        return;
    const QStringList options = ServerOptions(printer);
    QStringList kept;
    for (qsizetype i = 0; i + 1 < options.size(); i += 2)
        if (options.at(i) != name)
            kept << options.at(i) << options.at(i + 1);
    if (!value.isEmpty())
        kept << name << value;
    if (kept != options)
        engine->setProperty(kServerOptions, kept);
}

// The dialog's page list or from/to: on the printer as its page ranges, or, when the dialog had
// the server select the pages, among the server's options.
QPageRanges NamedPages(const QPrinter& printer) {
    if (printer.printRange() == QPrinter::PageRange && !printer.pageRanges().isEmpty())
        return printer.pageRanges();
    const QString serverPages = ServerOption(printer, kPageRangesOption);
    return serverPages.isEmpty() ? QPageRanges() : QPageRanges::fromString(serverPages);
}

} // namespace

std::vector<int> SelectPages(int pageCount, const QPageRanges& named, PageSet set, bool lastFirst) {
    std::vector<int> pages;
    for (int page = 1; page <= pageCount; ++page) {
        if (!named.isEmpty() && !named.contains(page))
            continue;
        if ((set == PageSet::kOdd && page % 2 == 0) || (set == PageSet::kEven && page % 2 == 1))
            continue;
        pages.push_back(page);
    }
    if (lastFirst)
        std::reverse(pages.begin(), pages.end());
    return pages;
}

std::vector<int> ChosenPages(const QPrinter& printer, int pageCount) {
    return SelectPages(pageCount, NamedPages(printer), ChosenPageSet(printer),
                       printer.pageOrder() == QPrinter::LastPageFirst);
}

PageSet ChosenPageSet(const QPrinter& printer) {
    const QString set = ServerOption(printer, kPageSetOption);
    if (set == QLatin1String("odd"))
        return PageSet::kOdd;
    if (set == QLatin1String("even"))
        return PageSet::kEven;
    return PageSet::kAll;
}

void SetChosenPageSet(QPrinter& printer, PageSet set) {
    SetServerOption(printer, kPageSetOption,
                    set == PageSet::kOdd    ? QStringLiteral("odd")
                    : set == PageSet::kEven ? QStringLiteral("even")
                                            : QString());
}

int ExecPageDialog(QPrintDialog& dialog) {
    QPrinter* printer = dialog.printer();
    if (printer && printer->pageRanges().isEmpty())
        printer->setFromTo(1, 1);
    const int chosen = ui::ExecDialog(dialog);
    if (chosen != QDialog::Accepted || !printer)
        return chosen;
    // The dialog's 全部页/奇数页/偶数页 list, in that order; disabled where it does not apply
    // (a selection, the current page, a printer that writes a file).
    const auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("pageSetCombo"));
    PageSet set = PageSet::kAll;
    if (combo && combo->isEnabled())
        set = combo->currentIndex() == 1   ? PageSet::kOdd
              : combo->currentIndex() == 2 ? PageSet::kEven
                                           : PageSet::kAll;
    SetChosenPageSet(*printer, set);
    return chosen;
}

void LeavePageChoiceToProgram(QPrinter& printer) {
    SetServerOption(printer, kPageSetOption, QString());
    SetServerOption(printer, kPageRangesOption, QString());
}

QString NoPageChosenText() {
    return QStringLiteral("按所选的页码和奇数页、偶数页的选择，没有一页可以打印：什么也没有打印，"
                          "也没有写入文件。请重新选择页码。");
}

} // namespace report
