#include "platform/report/PreviewDialog.h"
#include "platform/db/Connection.h"
#include "platform/report/Document.h"
#include "platform/report/Output.h"
#include "platform/report/PageSelection.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRunner.h"

#include "tests/common/Warnings.h"
#include "tests/platform/report/PdfText.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPageLayout>
#include <QPageRanges>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace report;

namespace {

// Rows of three columns under a page header, page numbers in the footer: five A4 pages within the
// margins, one row on the last (laid out on the whole paper they would take four).
constexpr int kRows = 4 * 41 + 1; // 41 rows a page

Document MakeDocument(const QColor& header = Qt::black, int rows = kRows) {
    ReportDefinition def;
    def.title = QStringLiteral("预览");
    def.pageHeader.height = 1.0;
    TextBox& title = def.pageHeader.AddTextBox(ItemStaticBox);
    title.text = QStringLiteral("预览表");
    title.color = header;
    def.pageFooter.height = 0.8;
    def.pageFooter.AddTextBox(ItemMemoBox).text = QStringLiteral("第[#SystemVar(PageNumber)#]页");
    Recordset records;
    for (int c = 0; c < 3; ++c) {
        records.AddField(QStringLiteral("f%1").arg(c), FieldString);
        def.detail.AddColumn(QStringLiteral("f%1").arg(c), QStringLiteral("列%1").arg(c),
                             QStringLiteral("f%1").arg(c), 10);
    }
    for (int r = 1; r <= rows; ++r) {
        records.Append();
        for (int c = 0; c < 3; ++c)
            records.FindField(QStringLiteral("f%1").arg(c))
                ->SetAsString(QStringLiteral("行%1-%2").arg(r).arg(c));
        records.Post();
    }
    return Document(def, records);
}

// A PDF printer (nothing asks the machine's printers) and the dialog on it, 800 x 600.
struct Fixture {
    QTemporaryDir dir;
    Document document = MakeDocument();
    QPrinter printer{QPrinter::HighResolution};
    std::unique_ptr<PreviewDialog> dialog;

    explicit Fixture(bool fitWidth = true) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("print.pdf")));
        document.SetupPrinter(printer);
        dialog = std::make_unique<PreviewDialog>(document, printer, fitWidth);
        dialog->resize(800, 600);
    }
    QAction* Tool(const QString& text) const {
        for (QAction* a : dialog->findChildren<QAction*>())
            if (a->text() == text)
                return a;
        ADD_FAILURE() << "no tool " << text.toStdString();
        return nullptr;
    }
    QAbstractScrollArea& View() const { return *dialog->findChild<QAbstractScrollArea*>(); }
    // Shows and paints the dialog; answers the pages drawn for it.
    std::vector<int> Paint() const {
        const std::size_t before = dialog->DrawnPages().size();
        dialog->show();
        QApplication::processEvents();
        dialog->grab();
        return std::vector<int>(dialog->DrawnPages().begin() + long(before), dialog->DrawnPages().end());
    }
};

} // namespace

TEST(PreviewDialog, DrawsOnlyThePagesInViewAndMovesBetweenThem) {
    Fixture f;
    PreviewDialog& dialog = *f.dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("预览"));
    EXPECT_EQ(dialog.PageCount(), 5); // as printed: laid out on the printable area
    EXPECT_TRUE(dialog.DrawnPages().empty());
    // At the page's width only the top of the first page is in view.
    EXPECT_EQ(f.Paint(), std::vector<int>{0});
    auto* box = dialog.findChild<QSpinBox*>();
    EXPECT_EQ(box->text(), QStringLiteral("第 1 页，共 5 页"));
    EXPECT_FALSE(f.Tool("上一页")->isEnabled() || f.Tool("首页")->isEnabled());

    const std::vector<std::pair<std::function<void()>, int>> steps{
        {[&] { f.Tool("下一页")->trigger(); }, 1},
        {[&] { f.Tool("末页")->trigger(); }, 4},
        {[&] { box->setValue(3); }, 2}, // typed into the page box
        {[&] { f.Tool("上一页")->trigger(); }, 1},
        {[&] { f.Tool("首页")->trigger(); }, 0},
    };
    for (const auto& [step, page] : steps) {
        step();
        EXPECT_EQ(dialog.CurrentPage(), page);
        EXPECT_EQ(box->value(), page + 1);
        const std::vector<int> drawn = f.Paint();
        EXPECT_TRUE(drawn.empty() || drawn == std::vector<int>{page}) << page; // kept, or drawn now
    }
    EXPECT_EQ(box->text(), QStringLiteral("第 1 页，共 5 页"));

    // Scrolled by hand (the wheel) down to the next page, the page box follows.
    const QPointF at(100, 100);
    for (int turn = 0; turn < 40 && dialog.CurrentPage() == 0; ++turn) {
        QWheelEvent down(at, at, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                         false);
        QApplication::sendEvent(f.View().viewport(), &down);
    }
    EXPECT_EQ(dialog.CurrentPage(), 1);
    EXPECT_EQ(box->value(), 2);
    // ... once the second page is across the middle of the view.
    EXPECT_GE(f.View().verticalScrollBar()->value() + f.View().viewport()->height() / 2,
              dialog.PageSize().height() + 12);
}

TEST(PreviewDialog, DrawsEachPageOnItsPaperInsideTheMargins) {
    Fixture f;
    f.Paint();
    const QImage first = f.dialog->PageImage(0);
    ASSERT_EQ(first.size(), f.dialog->PageSize());
    EXPECT_NE(first, f.dialog->PageImage(1)); // other rows, another page number

    // The table's left edge is the printable area's, the header at its top: the margins stay blank.
    const QRectF printable = f.printer.pageLayout().paintRect(QPageLayout::Millimeter);
    const double pixelsPerMm = f.dialog->Zoom() / 10;
    int left = first.width(), top = first.height();
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            if (qGray(first.pixel(x, y)) < 128) {
                left = std::min(left, x);
                top = std::min(top, y);
            }
    EXPECT_NEAR(left, printable.left() * pixelsPerMm, 2);
    EXPECT_GE(top, printable.top() * pixelsPerMm - 1);
    EXPECT_LT(top, (printable.top() + 10) * pixelsPerMm);
}

TEST(PreviewDialog, ZoomsByTheToolsAndTheControlWheel) {
    Fixture f;
    PreviewDialog& dialog = *f.dialog;
    f.Paint();
    const QSize room = f.View().viewport()->size();
    const QSize wide = dialog.PageSize();
    EXPECT_TRUE(wide.width() <= room.width() && wide.width() > room.width() - 40);
    f.Tool("整页")->trigger();
    EXPECT_LE(dialog.PageSize().height(), room.height());
    f.Tool("适合宽度")->trigger();
    EXPECT_EQ(dialog.PageSize(), wide);

    const std::size_t drawn = dialog.DrawnPages().size();
    f.Tool("放大")->trigger();
    EXPECT_NEAR(dialog.PageSize().width(), wide.width() * 1.25, 1);
    EXPECT_EQ(f.Paint(), std::vector<int>{0}); // drawn again at the new zoom
    EXPECT_EQ(dialog.PageImage(0).size(), dialog.PageSize());
    f.Tool("缩小")->trigger();
    EXPECT_EQ(dialog.PageSize(), wide);

    // A touchpad's half steps with Ctrl held make one step of the zoom together.
    const double zoom = dialog.Zoom();
    for (int k = 0; k < 2; ++k) {
        QWheelEvent half(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 60), Qt::NoButton,
                         Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.View().viewport(), &half);
        EXPECT_NEAR(dialog.Zoom(), k == 0 ? zoom : zoom * 1.25, 1e-9);
    }
    EXPECT_EQ(dialog.DrawnPages().size(), drawn + 1);
}

TEST(PreviewDialog, PrintsEveryPageThroughThePrintDialogAndCloses) {
    struct Progress final : PageProgress {
        int pages = -1, made = 0, ends = 0;
        void Begin(int n) override { pages = n; }
        void PageMade(int n) override { made = n; }
        void End() override { ++ends; }
    } progress;
    SetPageProgress(&progress);
    int asked = 0;
    ui::SetQtDialogRunner([&](QDialog& d) {
        asked += qobject_cast<QPrintDialog*>(&d) != nullptr;
        return int(QDialog::Accepted);
    });
    Fixture f(false);
    f.dialog->show();
    f.Tool("打印…")->trigger();
    ui::SetQtDialogRunner({});
    SetPageProgress(nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(f.dialog->result(), int(QDialog::Accepted));
    EXPECT_FALSE(f.dialog->isVisible());
    EXPECT_TRUE(progress.pages == 5 && progress.made == 5 && progress.ends == 1);
    if (!testing_pdf::HavePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    EXPECT_EQ(testing_pdf::PdfPageCount(f.printer.outputFileName()), 5);
    EXPECT_TRUE(
        testing_pdf::PdfText(f.printer.outputFileName(), 5).contains(QStringLiteral("行%1-2").arg(kRows)));
}

TEST(PreviewDialog, ThePrintDialogPrintsToPrintersOnlyAndSavesAPdfThroughTheProgramsOwnDialog) {
    ui::ScriptedFileDialogs files;
    ui::ScriptedMessageBoxes boxes;
    bool printToFile = true;
    QStringList buttons;
    ui::SetQtDialogRunner([&](QDialog& d) {
        auto* print = qobject_cast<QPrintDialog*>(&d);
        if (!print)
            return int(QDialog::Rejected);
        printToFile = print->testOption(QAbstractPrintDialog::PrintToFile);
        for (QPushButton* b : print->findChild<QDialogButtonBox*>()->findChildren<QPushButton*>())
            buttons << b->text();
        return kSavePdf;
    });
    Fixture f;
    f.dialog->show();
    // Cancelled in the save dialog: nothing written, the preview stays.
    f.Tool("打印…")->trigger();
    EXPECT_FALSE(printToFile);
    EXPECT_TRUE(buttons.contains(QStringLiteral("保存为PDF…")));
    EXPECT_EQ(files.ProposedNames(), QStringList{QStringLiteral("预览.pdf")});
    EXPECT_TRUE(f.dialog->isVisible());
    // A file that cannot be written says why; the preview stays, its pages as they were.
    files.SetNextSaveAnswer(f.dir.filePath(QStringLiteral("无此文件夹/保存.pdf")));
    f.Tool("打印…")->trigger();
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(boxes.Texts()[0].startsWith(QStringLiteral("打印没有完成：无法写入文件")));
    EXPECT_TRUE(f.dialog->isVisible());
    EXPECT_EQ(f.dialog->PageCount(), 5);
    boxes.Clear();
    const QString pdf = f.dir.filePath(QStringLiteral("保存.pdf"));
    files.SetNextSaveAnswer(pdf);
    f.Tool("打印…")->trigger();
    ui::SetQtDialogRunner({});
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_FALSE(f.dialog->isVisible());
    EXPECT_FALSE(QFileInfo::exists(f.printer.outputFileName())); // not printed
    ASSERT_TRUE(QFileInfo::exists(pdf));
    if (testing_pdf::HavePdfToText())
        EXPECT_EQ(testing_pdf::PdfPageCount(pdf), 5);

    // The print dialog a print preview opens of its own is met before it shows.
    QPrinter printer;
    QPrintPreviewDialog preview(&printer);
    int saves = 0;
    KeepPrintToFileOff(preview, [&saves] { ++saves; });
    auto* own = new QPrintDialog(&printer, &preview);
    EXPECT_FALSE(own->testOption(QAbstractPrintDialog::PrintToFile));
    for (QAction* a : preview.findChildren<QAction*>())
        if (a->text() == QStringLiteral("保存为PDF…"))
            a->trigger();
    EXPECT_EQ(saves, 1);
}

TEST(PreviewDialog, PrintingToTheOpenDatabaseShowsTheRefusalAlone) {
    ui::SetQtDialogRunner([](QDialog&) { return int(QDialog::Accepted); });
    ui::ScriptedMessageBoxes boxes;
    Fixture f;
    db::Connection connection;
    const QString database = f.dir.filePath(QStringLiteral("veltora.mdb"));
    connection.OpenFile(database, {}, true);
    connection.Execute(QStringLiteral("CREATE TABLE t (x INTEGER)"));
    const QString link = f.dir.filePath(QStringLiteral("print-link.pdf"));
    ASSERT_TRUE(QFile::link(database, link));
    f.dialog->show();
    for (const QString& target : {database, link}) {
        boxes.Clear();
        f.printer.setOutputFileName(target);
        f.Tool("打印…")->trigger();
        EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("不能选用程序正在使用的数据库文件。")});
        EXPECT_TRUE(f.dialog->isVisible());
    }
    boxes.Clear();
    PdfOutput pdf(link);
    EXPECT_FALSE(CurrentOutput().Print(f.document, false));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("不能选用程序正在使用的数据库文件。")});
    // The writer under every PDF puts nothing in the database's place, whoever calls it.
    for (const QString& target : {database, link})
        EXPECT_EQ(WritePdfFile(target, f.printer, [](QPainter&, QPagedPaintDevice&) { return true; }),
                  EACCES);
    ui::SetQtDialogRunner({});
    EXPECT_EQ(connection.Execute(QStringLiteral("SELECT count(*) FROM t")).Field(0).ToInt(), 0);
}

TEST(PreviewDialog, APrintThatCannotBeWrittenSaysWhyAndTheDialogStaysOpen) {
    ui::SetQtDialogRunner([](QDialog&) { return int(QDialog::Accepted); });
    ui::ScriptedMessageBoxes boxes;
    Fixture f;
    f.dialog->show();
    const QString missing = f.dir.filePath(QStringLiteral("无此文件夹"));
    const std::vector<std::pair<QString, QString>> unwritable{
        {missing + QStringLiteral("/print.pdf"),
         QStringLiteral("文件夹“%1”不存在。").arg(QDir::toNativeSeparators(missing))},
        {f.dir.path(), QStringLiteral("这是一个文件夹的名字。")},
        {QStringLiteral("/dev/full"), ui::NotRegularFileReason()},
    };
    for (const auto& [path, reason] : unwritable) {
        boxes.Clear();
        f.printer.setOutputFileName(path);
        f.Tool("打印…")->trigger();
        EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("打印没有完成：无法写入文件“%1”：%2")
                                                 .arg(QDir::toNativeSeparators(path), reason)});
        EXPECT_TRUE(f.dialog->isVisible());
        EXPECT_EQ(f.dialog->PageCount(), 5);
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
    // Another file prints, and the preview closes.
    boxes.Clear();
    f.printer.setOutputFileName(f.dir.filePath(QStringLiteral("print.pdf")));
    f.Tool("打印…")->trigger();
    ui::SetQtDialogRunner({});
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_FALSE(f.dialog->isVisible());
    EXPECT_TRUE(QFileInfo::exists(f.printer.outputFileName()));

    // A printer that cannot print says so; the PDF output (the headless print) says as much for
    // its file and writes nothing.
    QPrinter printer;
    EXPECT_EQ(PrintFailureText(printer), QStringLiteral("打印机无法打印。"));
    boxes.Clear();
    PdfOutput pdf(missing + QStringLiteral("/report.pdf"));
    EXPECT_FALSE(CurrentOutput().Print(f.document, false));
    EXPECT_TRUE(pdf.Written().isEmpty());
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(boxes.Texts()[0].startsWith(
        QStringLiteral("打印没有完成：无法写入文件“%1")
            .arg(QDir::toNativeSeparators(missing + QStringLiteral("/report.pdf")))));
}

namespace {

// The viewport as painted now.
QImage Shown(const Fixture& f) {
    return f.View().viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(PreviewDialog, ZoomedInDrawsThePartInViewAsThePageDrawnWholeAndKeepsWithinItsBound) {
    Fixture f;
    PreviewDialog& dialog = *f.dialog;
    f.Paint();
    // Pieces at a zoom where a page drawn whole would be over 32 MB; scrolled into the page both
    // ways, the view shows what the page drawn whole shows there.
    dialog.SetZoom(120);
    dialog.GoToPage(1);
    QScrollBar* v = f.View().verticalScrollBar();
    QScrollBar* h = f.View().horizontalScrollBar();
    v->setValue(v->value() + 1337);
    h->setValue(777);
    f.Paint();
    const QImage shown = Shown(f);
    const QImage whole = dialog.PageImage(1);
    ASSERT_EQ(whole.size(), dialog.PageSize());
    const QPoint page(12 - h->value(), dialog.PageSize().height() + 2 * 12 - v->value());
    int differ = 0, dark = 0;
    const QRect inView = QRect(page, whole.size()) & shown.rect();
    ASSERT_EQ(inView, shown.rect()); // the page fills the view
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb pixel = shown.pixel(x, y);
            differ += pixel != whole.pixel(x - page.x(), y - page.y());
            dark += qGray(pixel) < 128;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(dark, 100); // rows of the table are in view

    // At the largest zoom, scrolled down every page: the kept images stay within their bound
    // while each step draws only what comes into view.
    dialog.SetZoom(1e9);
    h->setValue(0);
    std::size_t drawn = dialog.DrawnPages().size();
    qint64 most = 0;
    for (int index = 0; index < dialog.PageCount(); ++index) {
        dialog.GoToPage(index);
        for (int step = 0; step * f.View().viewport()->height() < dialog.PageSize().height(); ++step) {
            v->setValue(v->value() + (step ? f.View().viewport()->height() : 0));
            f.Paint();
            most = std::max(most, dialog.KeptBytes());
            EXPECT_LE(dialog.KeptBytes(), PreviewDialog::kKeptBytesBound);
        }
        EXPECT_GT(dialog.DrawnPages().size(), drawn);
        drawn = dialog.DrawnPages().size();
    }
    EXPECT_GT(most, PreviewDialog::kKeptBytesBound / 2); // the bound was reached, not just approached
    EXPECT_EQ(dialog.CurrentPage(), dialog.PageCount() - 1);
}

TEST(PreviewDialog, APageWhoseImageCannotBeMadeSaysSoOnThePaper) {
    Fixture f;
    PreviewDialog& dialog = *f.dialog;
    dialog.SetImageMaker([](const QSize&, QImage::Format) { return QImage(); });
    EXPECT_TRUE(f.Paint().empty());
    const QImage shown = Shown(f);
    const QSize page = dialog.PageSize();
    const QRect paper(QPoint((shown.width() - page.width()) / 2, 12), page);
    int white = 0, dark = 0, ground = 0;
    for (int y = paper.top(); y < std::min(shown.height(), paper.bottom()); ++y)
        for (int x = paper.left(); x < paper.right(); ++x) {
            const int gray = qGray(shown.pixel(x, y));
            white += gray == 255;
            dark += gray < 100;
            ground += gray == 128;
        }
    EXPECT_GT(white, paper.width() * 100); // the paper, not the grey ground
    EXPECT_GT(dark, 20);                   // and the words on it
    EXPECT_LT(ground, paper.width());      // none shows through but for a stray pixel of the words

    // With memory again the page is drawn.
    dialog.SetImageMaker({});
    dialog.update();
    EXPECT_EQ(f.Paint(), std::vector<int>{0});
    EXPECT_FALSE(dialog.PageImage(0).isNull());
}

namespace {

// Whether page 1 of the PDF, drawn by pdftoppm (poppler-utils), has a pixel of colour.
bool FirstPageHasColour(const QString& pdf) {
    const QString stem = pdf + QStringLiteral("-page");
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-f"),
                                         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                         QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, stem});
    p.waitForFinished(30000);
    const QImage page(stem + QStringLiteral(".png"));
    EXPECT_FALSE(page.isNull());
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (std::abs(c.red() - c.green()) > 30)
                return true;
        }
    return false;
}

QPushButton* DialogButton(QDialog& dialog, const QString& text) {
    for (QPushButton* b : dialog.findChild<QDialogButtonBox*>()->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

// In the print dialog itself: pages 2 to 3, in grey, then 保存为PDF…: the file holds those two
// pages, without colour.
TEST(PreviewDialog, SaveAsPdfInThePrintDialogTakesItsPageRangeAndGrey) {
    if (!testing_pdf::HavePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    testwarnings::AllowWarning sizeHints(QStringLiteral("propagateSizeHints"));
    ui::ScriptedFileDialogs files;
    ui::ScriptedMessageBoxes boxes;
    QTemporaryDir dir;
    const auto saveFromTheDialog = [&](const QString& pdf, bool grey) {
        files.SetNextSaveAnswer(pdf);
        ui::SetQtDialogRunner([&](QDialog& d) {
            if (!qobject_cast<QPrintDialog*>(&d))
                return int(QDialog::Rejected);
            QTimer::singleShot(0, &d, [&d, grey] {
                d.findChild<QRadioButton*>(QStringLiteral("printRange"))->click();
                d.findChild<QSpinBox*>(QStringLiteral("from"))->setValue(2);
                d.findChild<QSpinBox*>(QStringLiteral("to"))->setValue(3);
                d.findChild<QRadioButton*>(grey ? QStringLiteral("grayscale") : QStringLiteral("color"))
                    ->click();
                DialogButton(d, QStringLiteral("保存为PDF…"))->click();
            });
            return d.exec();
        });
        QTemporaryDir printed;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed.filePath(QStringLiteral("print.pdf")));
        Document document = MakeDocument(Qt::red);
        document.SetupPrinter(printer);
        PreviewDialog preview(document, printer, true);
        preview.show();
        for (QAction* a : preview.findChildren<QAction*>())
            if (a->text() == QStringLiteral("打印…"))
                a->trigger();
        ui::SetQtDialogRunner({});
        EXPECT_FALSE(preview.isVisible()); // saved: done
        EXPECT_FALSE(QFileInfo::exists(printer.outputFileName()));
    };
    const QString grey = dir.filePath(QStringLiteral("灰度.pdf"));
    saveFromTheDialog(grey, true);
    EXPECT_TRUE(boxes.Texts().isEmpty());
    ASSERT_TRUE(QFileInfo::exists(grey));
    EXPECT_EQ(testing_pdf::PdfPageCount(grey), 2);
    EXPECT_TRUE(testing_pdf::PdfText(grey, 1).contains(QStringLiteral("行42-0"))); // page 2's first row
    EXPECT_FALSE(testing_pdf::PdfText(grey).contains(QStringLiteral("行41-0")));
    EXPECT_TRUE(testing_pdf::PdfText(grey, 2).contains(QStringLiteral("行123-0")));
    const QString colour = dir.filePath(QStringLiteral("彩色.pdf"));
    saveFromTheDialog(colour, false);
    EXPECT_EQ(testing_pdf::PdfPageCount(colour), 2);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    EXPECT_TRUE(FirstPageHasColour(colour)); // the red title
    EXPECT_FALSE(FirstPageHasColour(grey));
}

// The choices the dialog leaves on its printer that it shows on other pages (paper and
// orientation in its properties, the order of the pages) reach the file too.
TEST(Document, APdfWrittenWithAPrintersChoicesTakesItsPaperOrientationRangeAndOrder) {
    if (!testing_pdf::HavePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    Document document = MakeDocument();
    QPrinter chosen(QPrinter::HighResolution);
    document.SetupPrinter(chosen);
    chosen.setPageOrientation(QPageLayout::Landscape);
    chosen.setPrintRange(QPrinter::PageRange);
    chosen.setFromTo(2, 3);
    chosen.setPageOrder(QPrinter::LastPageFirst);
    chosen.setCopyCount(3);
    const QString pdf = dir.filePath(QStringLiteral("横向.pdf"));
    ASSERT_TRUE(document.WritePdf(pdf, &chosen));
    EXPECT_EQ(testing_pdf::PdfPageCount(pdf), 2); // once, however many copies the printer makes
    const QSizeF size = testing_pdf::PdfPageSize(pdf);
    EXPECT_GT(size.width(), size.height());
    // Laid out across the page, pages 3 then 2 of the landscape layout.
    const QString last = testing_pdf::PdfText(pdf, 1), before = testing_pdf::PdfText(pdf, 2);
    EXPECT_TRUE(last.contains(QStringLiteral("第3页")));
    EXPECT_TRUE(before.contains(QStringLiteral("第2页")));
    // Without a printer's choices: every page, as the report is set up.
    ASSERT_TRUE(document.WritePdf(pdf));
    EXPECT_EQ(testing_pdf::PdfPageCount(pdf), 5);
}

// A page list as typed in the print dialog's 页码 (Qt's dialog leaves it on its printer as page
// ranges): the file holds exactly those pages of a four-page report, in order or reversed; a list
// beyond the report writes nothing and says why.
TEST(Document, APdfWrittenWithAPageListHoldsExactlyThosePages) {
    if (!testing_pdf::HavePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    Document document = MakeDocument(Qt::black, 4 * 41);
    const QString pdf = dir.filePath(QStringLiteral("页码.pdf"));
    const auto written = [&](const QString& list, bool reversed) {
        QPrinter chosen(QPrinter::HighResolution);
        document.SetupPrinter(chosen);
        chosen.setPrintRange(QPrinter::PageRange);
        chosen.setPageRanges(QPageRanges::fromString(list));
        chosen.setPageOrder(reversed ? QPrinter::LastPageFirst : QPrinter::FirstPageFirst);
        QStringList pages;
        if (!document.WritePdf(pdf, &chosen))
            return pages;
        static const QRegularExpression number(QStringLiteral("第(\\d+)页"));
        for (int page = 1; page <= testing_pdf::PdfPageCount(pdf); ++page)
            pages << number.match(testing_pdf::PdfText(pdf, page)).captured(1);
        return pages;
    };
    ASSERT_TRUE(document.WritePdf(pdf));
    ASSERT_EQ(testing_pdf::PdfPageCount(pdf), 4);
    EXPECT_EQ(written(QStringLiteral("1,3"), false), QStringList({"1", "3"}));
    EXPECT_EQ(written(QStringLiteral("2,4"), false), QStringList({"2", "4"}));
    EXPECT_EQ(written(QStringLiteral("1-2,4"), false), QStringList({"1", "2", "4"}));
    EXPECT_EQ(written(QStringLiteral("3"), false), QStringList({"3"}));
    EXPECT_EQ(written(QStringLiteral("1-2,4"), true), QStringList({"4", "2", "1"}));
    EXPECT_EQ(written(QStringLiteral("3-9"), false), QStringList({"3", "4"}));
    // Nothing of the report named: the file is not written, and the user is told so.
    QFile::remove(pdf);
    EXPECT_TRUE(written(QStringLiteral("5-9"), false).isEmpty());
    EXPECT_EQ(document.LastWriteError(), kNoPageChosen);
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_EQ(WriteFailureText(pdf, document.LastWriteError()), NoPageChosenText());
}

// 奇数页/偶数页 keep the pages by their number in the report, also of a page list; the order
// applies last.
TEST(PageSelection, OddOrEvenPagesAreCountedInTheReport) {
    using Pages = std::vector<int>;
    const QPageRanges none;
    EXPECT_EQ(SelectPages(4, none, PageSet::kAll, false), (Pages{1, 2, 3, 4}));
    EXPECT_EQ(SelectPages(4, none, PageSet::kOdd, false), (Pages{1, 3}));
    EXPECT_EQ(SelectPages(4, none, PageSet::kEven, true), (Pages{4, 2}));
    const QPageRanges list = QPageRanges::fromString(QStringLiteral("1-2,4"));
    EXPECT_EQ(SelectPages(4, list, PageSet::kOdd, false), (Pages{1}));
    EXPECT_EQ(SelectPages(4, list, PageSet::kEven, false), (Pages{2, 4}));
    EXPECT_EQ(SelectPages(4, QPageRanges::fromString(QStringLiteral("2-3")), PageSet::kOdd, true),
              (Pages{3}));
    EXPECT_TRUE(SelectPages(4, QPageRanges::fromString(QStringLiteral("2,4")), PageSet::kOdd, false).empty());
    // A printer that writes a PDF file keeps no page set: its pages are all there.
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    SetChosenPageSet(pdf, PageSet::kOdd);
    EXPECT_EQ(ChosenPages(pdf, 3), (Pages{1, 2, 3}));
}

// Where no printer is installed the print dialog says so and points to 保存为PDF…, which works;
// 打印 is not offered. With a printer the dialog is as it was.
TEST(PreviewDialog, WithoutAPrinterThePrintDialogSaysSoAndOffersSaveAsPdf) {
    testwarnings::AllowWarning sizeHints(QStringLiteral("propagateSizeHints"));
    bool installed = false;
    SetPrinterInstalledQuery([&installed] { return installed; });
    struct Seen {
        QString said;
        bool printEnabled = false, pdfEnabled = false, colourShown = false;
    } seen;
    ui::SetQtDialogRunner([&](QDialog& d) {
        QTimer::singleShot(0, &d, [&d, &seen] {
            seen = {};
            for (QLabel* label : d.findChildren<QLabel*>())
                if (label->text() == NoPrinterText())
                    seen.said = label->text();
            seen.printEnabled = d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
            seen.pdfEnabled = DialogButton(d, QStringLiteral("保存为PDF…"))->isEnabled();
            // On the options page, which the dialog shows when asked.
            seen.colourShown = !d.findChild<QWidget*>(QStringLiteral("colorMode"))->isHidden();
            d.reject();
        });
        return d.exec();
    });
    Fixture f;
    f.dialog->show();
    f.Tool("打印…")->trigger();
    EXPECT_EQ(seen.said, NoPrinterText());
    EXPECT_TRUE(seen.said.contains(QStringLiteral("没有安装打印机")));
    EXPECT_TRUE(seen.said.contains(QStringLiteral("保存为PDF…")));
    EXPECT_FALSE(seen.printEnabled);
    EXPECT_TRUE(seen.pdfEnabled);
    EXPECT_TRUE(seen.colourShown);
    EXPECT_TRUE(f.dialog->isVisible()); // cancelled: the preview stays
    installed = true;
    f.Tool("打印…")->trigger();
    ui::SetQtDialogRunner({});
    SetPrinterInstalledQuery({});
    EXPECT_TRUE(seen.said.isEmpty());
    EXPECT_TRUE(seen.printEnabled);
    EXPECT_TRUE(seen.pdfEnabled);
}

// 保存为PDF… cancelled after the paper was turned in the print dialog: the preview stays, its pages
// laid out on the paper now chosen, as they would print.
TEST(PreviewDialog, ACancelledSaveShowsThePagesOnThePaperChosenInTheDialog) {
    ui::ScriptedFileDialogs files; // no name: cancelled
    Fixture f;
    ui::SetQtDialogRunner([&f](QDialog&) {
        f.printer.setPageOrientation(QPageLayout::Landscape);
        return kSavePdf;
    });
    f.dialog->show();
    f.Tool("打印…")->trigger();
    ui::SetQtDialogRunner({});
    EXPECT_TRUE(f.dialog->isVisible());
    EXPECT_GT(f.dialog->PageCount(), 5); // fewer rows a page across the paper
    EXPECT_GT(f.dialog->PageSize().width(), f.dialog->PageSize().height());
}
