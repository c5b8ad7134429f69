#pragma once
// Where a shown or printed report goes: the on-screen preview and the printer by default, a PDF
// file in headless runs. Tests install PdfOutput; a run without a display (the offscreen
// platform) or with VELTORA_REPORT_PDF set writes PDF files instead of opening any window.

#include <QString>
#include <QStringList>

#include <functional>

class QPagedPaintDevice;
class QPainter;
class QPrintDialog;
class QPrintPreviewDialog;
class QPrinter;
class QWidget;

namespace report {

class Document;

class OutputService {
public:
    virtual ~OutputService() = default;
    virtual void Preview(Document& document, bool fitWidth) = 0;
    // False when the pages could not be made (the user has been told why); a print dialog
    // cancelled is no failure.
    virtual bool Print(Document& document, bool showPrintDialog) = 0;
};

// What the user is told when a print did not come about: the file at `path` that could not be
// written and why, or for a printer that it could not print (the file when it prints to one).
// `error` is the failed write's Document::LastWriteError() (0: only the path tells why).
QString WriteFailureText(const QString& path, int error = 0);
QString PrintFailureText(const QPrinter& printer, int error = 0);
// Shows such a text in a message box over `parent`.
void SayPrintFailed(QWidget* parent, const QString& text);
void SayPrintFailed(QWidget* parent, const QPrinter& printer, int error = 0);

// The system's print dialog without its printing to a file (the file chooser it opens is not the
// program's: it lists a folder by opening its files), with a 保存为PDF… button instead. Answers
// QDialog::Accepted (print), QDialog::Rejected, or kSavePdf. Both 打印 and 保存为PDF… leave the
// dialog's choices (pages, colour, paper and orientation, copies) on its printer. Where no printer
// is installed the dialog says so, points to 保存为PDF… and offers no 打印.
inline constexpr int kSavePdf = 2;
int ExecPrintDialog(QPrintDialog& dialog);
// What the print dialog says where no printer is installed.
QString NoPrinterText();
// Whether a printer is installed; tests may answer in the machine's place (an empty function
// asks the machine).
bool PrinterInstalled();
void SetPrinterInstalledQuery(std::function<bool()> query);
// The same for the print dialog a print preview opens from its print button, and 保存为PDF… on
// the preview's tool bar, which calls `savePdf`.
void KeepPrintToFileOff(QPrintPreviewDialog& preview, const std::function<void()>& savePdf);
// 保存为PDF: the PDF file's name, chosen in the program's own save dialog; empty when cancelled.
QString ChoosePdfFile(QWidget* parent, const QString& proposedName);
// Writes `document` to a PDF file chosen there, with the choices the print dialog left on
// `chosen` (see Document::WritePdf), proposing its document name; kFailed after saying why it
// cannot be written.
enum class PdfSaved { kWritten, kCancelled, kFailed };
PdfSaved SaveAsPdf(QWidget* parent, Document& document, const QPrinter& chosen);

// Writes the pages `paint` draws as the PDF file `path`, whole or not at all, with `like`'s page
// layout, resolution, title and colour mode; `paint` draws on the painter begun on the device and
// starts each later page itself. Answers 0, or why the file could not be written (an errno, or
// fsio::kNotRegularFile); the file at `path` then stays as it was.
using PdfPainter = std::function<bool(QPainter&, QPagedPaintDevice&)>;
int WritePdfFile(const QString& path, QPrinter& like, const PdfPainter& paint);

// Told while a document makes its pages for the preview, a printer or a PDF file: the number of
// pages, then each page made, then the end (also when the output fails). The program shows it.
class PageProgress {
public:
    virtual ~PageProgress() = default;
    virtual void Begin(int pages) = 0;
    virtual void PageMade(int made) = 0;
    virtual void End() = 0;
};

// The progress told, or null; the caller keeps ownership.
PageProgress* CurrentPageProgress();
void SetPageProgress(PageProgress* progress);

// The current service (never null).
OutputService& CurrentOutput();
// Replaces the service; nullptr restores the default. The caller keeps ownership.
void SetOutputService(OutputService* service);

// Headless output: every preview or print becomes a PDF file. `target` is a file path ending in
// ".pdf" (rewritten each time) or a directory that receives report-1.pdf, report-2.pdf, ...
class PdfOutput : public OutputService {
public:
    explicit PdfOutput(QString target, bool install = true);
    ~PdfOutput() override;

    void Preview(Document& document, bool fitWidth) override;
    bool Print(Document& document, bool showPrintDialog) override;

    const QStringList& Written() const { return m_written; }
    int LastPageCount() const { return m_lastPages; }
    bool LastFitWidth() const { return m_lastFitWidth; }
    int PreviewCount() const { return m_previews; }
    int PrintCount() const { return m_prints; }

private:
    // False, after telling the user, when the file cannot be written.
    bool Write(Document& document);

    QString m_target;
    bool m_installed;
    QStringList m_written;
    int m_lastPages = 0;
    bool m_lastFitWidth = false;
    int m_previews = 0;
    int m_prints = 0;
};

} // namespace report
