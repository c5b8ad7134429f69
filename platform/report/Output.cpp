#include "platform/report/Output.h"

#include "platform/db/FileGuard.h"
#include "platform/file/WholeFile.h"
#include "platform/report/Document.h"
#include "platform/report/PageSelection.h"
#include "platform/report/PreviewDialog.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRunner.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QChildEvent>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolBar>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <sys/resource.h>

namespace report {

namespace {

bool Headless() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// The preview with its page, zoom and print tools (PreviewDialog); its print button prints the
// same document on the printer chosen there.
class ScreenOutput : public OutputService {
public:
    void Preview(Document& document, bool fitWidth) override {
        if (auto* pdf = Fallback())
            return pdf->Preview(document, fitWidth);
        ShowPreview(document, fitWidth);
        // The pages the preview drew are freed with it; that memory goes back to the system
        // now, not when the heap happens to shrink.
        ReturnFreedMemory();
    }

    void ShowPreview(Document& document, bool fitWidth) {
        QPrinter printer(QPrinter::HighResolution);
        document.SetupPrinter(printer);
        PreviewDialog dialog(document, printer, fitWidth, QApplication::activeWindow());
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            dialog.resize(screen->availableGeometry().size() * 0.85);
        dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
        ui::ExecDialog(dialog);
    }

    bool Print(Document& document, bool showPrintDialog) override {
        if (auto* pdf = Fallback())
            return pdf->Print(document, showPrintDialog);
        QPrinter printer(QPrinter::HighResolution);
        document.SetupPrinter(printer);
        if (showPrintDialog) {
            QPrintDialog dialog(&printer, QApplication::activeWindow());
            dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
            // Its pages from and to go as far as the report's pages on the printer's paper.
            const double dpc = printer.resolution() / 2.54;
            const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
            dialog.setMinMax(1, std::max(1, document.Layout(area.width() / dpc, area.height() / dpc)));
            const int chosen = ExecPrintDialog(dialog);
            if (chosen == kSavePdf)
                return SaveAsPdf(QApplication::activeWindow(), document, printer) != PdfSaved::kFailed;
            if (chosen != QDialog::Accepted)
                return true;
        }
        if (document.Print(printer))
            return true;
        SayPrintFailed(QApplication::activeWindow(), printer, document.LastWriteError());
        return false;
    }

private:
    // Without a display nothing may open: the report goes to a PDF file.
    PdfOutput* Fallback() {
        const QString env = qEnvironmentVariable("VELTORA_REPORT_PDF");
        if (env.isEmpty() && !Headless())
            return nullptr;
        const QString target =
            env.isEmpty() ? QDir::temp().filePath(
                                QStringLiteral("veltora-report-%1").arg(QCoreApplication::applicationPid()))
                          : env;
        if (!m_pdf || m_target != target) {
            m_pdf = std::make_unique<PdfOutput>(target, false);
            m_target = target;
        }
        return m_pdf.get();
    }

    std::unique_ptr<PdfOutput> m_pdf;
    QString m_target;
};

OutputService* g_service = nullptr;

std::function<bool()>& PrinterInstalledQuery() {
    static std::function<bool()> query;
    return query;
}
PageProgress* g_progress = nullptr;

// Turns printing to a file off in the print dialog a print preview makes of its own, as a child,
// when its print button is pressed: the dialog is met while it builds its widgets, before it shows.
class PrintToFileOff : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded) {
            if (auto* dialog = qobject_cast<QPrintDialog*>(watched)) {
                dialog->setOption(QAbstractPrintDialog::PrintToFile, false);
            } else if (watched == parent()) {
                // Not yet a print dialog: its own children are added once it is one.
                QObject* child = static_cast<QChildEvent*>(event)->child();
                if (child->isWidgetType())
                    child->installEventFilter(this);
            }
        }
        return false;
    }
};

} // namespace

QString NoPrinterText() {
    return QStringLiteral("本机没有安装打印机，无法打印。按“保存为PDF…”可以把这些页保存为 PDF 文件。");
}

bool PrinterInstalled() {
    return PrinterInstalledQuery() ? PrinterInstalledQuery()()
                                   : !QPrinterInfo::availablePrinterNames().isEmpty();
}

void SetPrinterInstalledQuery(std::function<bool()> query) {
    PrinterInstalledQuery() = std::move(query);
}

int ExecPrintDialog(QPrintDialog& dialog) {
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    bool savePdf = false;
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        QPushButton* pdf = buttons->addButton(QStringLiteral("保存为PDF…"), QDialogButtonBox::ActionRole);
        // Accepted as 打印 accepts it, the dialog puts its choices on its printer, where the PDF
        // takes them from.
        QObject::connect(pdf, &QPushButton::clicked, &dialog, [&dialog, &savePdf] {
            savePdf = true;
            dialog.accept();
        });
        if (!PrinterInstalled()) {
            if (QPushButton* print = buttons->button(QDialogButtonBox::Ok))
                print->setEnabled(false);
            pdf->setDefault(true);
            if (auto* layout = qobject_cast<QBoxLayout*>(dialog.layout())) {
                auto* said = new QLabel(NoPrinterText(), &dialog);
                said->setWordWrap(true);
                layout->insertWidget(layout->indexOf(buttons), said);
            }
            // Colour or grey is offered for a PDF file; without a printer the dialog hides it as
            // it shows itself.
            QMetaObject::invokeMethod(
                &dialog,
                [&dialog] {
                    if (auto* colour = dialog.findChild<QWidget*>(QStringLiteral("colorMode")))
                        colour->setVisible(true);
                },
                Qt::QueuedConnection);
        }
    }
    const int chosen = ExecPageDialog(dialog);
    return savePdf && chosen == QDialog::Accepted ? kSavePdf : chosen;
}

void KeepPrintToFileOff(QPrintPreviewDialog& preview, const std::function<void()>& savePdf) {
    preview.installEventFilter(new PrintToFileOff(&preview));
    if (auto* tools = preview.findChild<QToolBar*>()) {
        QAction* pdf = tools->addAction(QStringLiteral("保存为PDF…"));
        QObject::connect(pdf, &QAction::triggered, &preview, [savePdf] { savePdf(); });
    }
}

QString ChoosePdfFile(QWidget* parent, const QString& proposedName) {
    const QString name = proposedName.isEmpty() ? QStringLiteral("报表") : proposedName;
    return ui::GetSaveFileName(
        parent, QStringLiteral("PDF 文件 (*.pdf)|*.pdf||"),
        name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? name : name + QLatin1String(".pdf"));
}

PdfSaved SaveAsPdf(QWidget* parent, Document& document, const QPrinter& chosen) {
    const QString path = ChoosePdfFile(parent, chosen.docName());
    if (path.isEmpty())
        return PdfSaved::kCancelled;
    if (document.WritePdf(path, &chosen))
        return PdfSaved::kWritten;
    SayPrintFailed(parent, WriteFailureText(path, document.LastWriteError()));
    return PdfSaved::kFailed;
}

int WritePdfFile(const QString& path, QPrinter& like, const PdfPainter& paint) {
    fsio::WholeFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.Error();
    if (like.colorMode() == QPrinter::GrayScale) {
        // Only the printer's own PDF file knows grey; it writes to a name only and takes no
        // notice of failed writes. It writes the writer's new file beside the target, under the
        // name the writer gives for it, so that the target's disk is the one that needs the room;
        // the file is taken only when it ends as a PDF ends. A file written in place has no such
        // name: the PDF is then made in a folder of its own and written through the writer.
        const QString beside = file.NameForOtherWriters();
        QTemporaryDir folder;
        if (beside.isEmpty() && !folder.isValid())
            return EIO;
        const QString made = beside.isEmpty() ? folder.filePath(QStringLiteral("pages.pdf")) : beside;
        const QString target = like.outputFileName();
        const QPrinter::OutputFormat format = like.outputFormat();
        like.setOutputFileName(made);
        like.setOutputFormat(QPrinter::PdfFormat);
        QPainter painter;
        const bool painted = painter.begin(&like) && paint(painter, like) && painter.end();
        like.setOutputFileName(target);
        like.setOutputFormat(format);
        if (!painted)
            return EIO;
        QFile back(made);
        if (!back.open(QIODevice::ReadOnly))
            return EIO;
        const QByteArray bytes = back.readAll();
        if (!bytes.trimmed().endsWith("%%EOF")) {
            // Cut short: past the file size limit, or the disk is full.
            struct rlimit limit {};
            return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
                           rlim_t(bytes.size()) >= limit.rlim_cur
                       ? EFBIG
                       : ENOSPC;
        }
        if (beside.isEmpty() && file.write(bytes) != bytes.size())
            return file.Error() ? file.Error() : EIO;
    } else {
        QPdfWriter pdf(&file);
        pdf.setResolution(like.resolution());
        pdf.setPageLayout(like.pageLayout());
        pdf.setTitle(like.docName());
        pdf.setCreator(like.creator());
        QPainter painter;
        if (!painter.begin(&pdf) || !paint(painter, pdf) || !painter.end())
            return file.Error() ? file.Error() : EIO;
    }
    return file.Commit() ? 0 : file.Error();
}

QString WriteFailureText(const QString& path, int error) {
    if (error == kNoPageChosen)
        return NoPageChosenText();
    const QString reason = ui::WriteFailureReason(path, error);
    return QStringLiteral("打印没有完成：无法写入文件“%1”%2")
        .arg(QDir::toNativeSeparators(path), reason.isEmpty() ? QStringLiteral("。") : u'：' + reason);
}

QString PrintFailureText(const QPrinter& printer, int error) {
    if (error == kNoPageChosen)
        return NoPageChosenText();
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return WriteFailureText(printer.outputFileName(), error);
    return QStringLiteral("打印机无法打印。");
}

void SayPrintFailed(QWidget* parent, const QString& text) {
    ui::MessageBox(parent, text, QStringLiteral("信息提示"), ui::MB_OK | ui::MB_ICONERROR);
}

void SayPrintFailed(QWidget* parent, const QPrinter& printer, int error) {
    // A file of the open database is refused before anything is printed, and the refusal is
    // the one box the user sees.
    if (db::IsDatabaseFile(printer.outputFileName(), db::FileUse::kWrite))
        return;
    SayPrintFailed(parent, PrintFailureText(printer, error));
}

PageProgress* CurrentPageProgress() {
    return g_progress;
}

void SetPageProgress(PageProgress* progress) {
    g_progress = progress;
}

OutputService& CurrentOutput() {
    static ScreenOutput screen;
    return g_service ? *g_service : screen;
}

void SetOutputService(OutputService* service) {
    g_service = service;
}

PdfOutput::PdfOutput(QString target, bool install) : m_target(std::move(target)), m_installed(install) {
    if (m_installed)
        SetOutputService(this);
}

PdfOutput::~PdfOutput() {
    if (m_installed && g_service == this)
        SetOutputService(nullptr);
}

void PdfOutput::Preview(Document& document, bool fitWidth) {
    ++m_previews;
    m_lastFitWidth = fitWidth;
    Write(document);
}

bool PdfOutput::Print(Document& document, bool) {
    ++m_prints;
    return Write(document);
}

bool PdfOutput::Write(Document& document) {
    QString path = m_target;
    if (!m_target.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        QDir().mkpath(m_target);
        path = QDir(m_target).filePath(QStringLiteral("report-%1.pdf").arg(m_written.size() + 1));
    }
    if (!document.WritePdf(path)) {
        if (!db::IsDatabaseFile(path, db::FileUse::kWrite)) // refused: said already
            SayPrintFailed(QApplication::activeWindow(), WriteFailureText(path, document.LastWriteError()));
        return false;
    }
    m_written << path;
    m_lastPages = document.PageCount();
    return true;
}

} // namespace report
