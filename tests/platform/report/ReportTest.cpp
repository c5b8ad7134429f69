/*
 * Tests a COM-style report component and the layout and PDF output behind it. The areas covered
 * are creation by class id and interface identity, and event delivery through a connection point,
 * where the sink feeds records on the fetch event. They also cover recordset rules, column-width
 * fitting, font shrinking, the turn to landscape with column bands, and file output that refuses
 * database files, devices and pipes and replaces a target only with a whole file. Sink records
 * dispatch ids, Connect advises it, Define builds a titled table with a page-number footer, and
 * Feed appends rows from inside the sink's callback. WideTable and ExpectEveryValue build
 * equal-weight tables and check the PDF text through pdftotext; tests that need that tool skip
 * when it is absent.
 */
#include "platform/report/Report.h"
#include "platform/com/ComError.h"
#include "platform/com/Registry.h"
#include "platform/db/Connection.h"
#include "platform/db/FileGuard.h"
#include "platform/file/WholeFile.h"
#include "platform/report/Document.h"
#include "platform/report/LabelTemplate.h"
#include "platform/report/Output.h"
#include "platform/text/Gbk.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

#include "tests/common/Fifo.h"
#include "tests/common/FileSizeLimit.h"
#include "tests/common/OtherProcess.h"
#include "tests/common/Warnings.h"
#include "tests/platform/report/PdfText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <vector>

using namespace report;
using testing_pdf::HavePdfToText;
using testing_pdf::PdfText;

namespace {

// An event sink that records the events and runs `fetch` on the record-fetch event.
class Sink final : public com::IDispatch {
public:
    // Answers IUnknown, IDispatch and the report's event interface with the same pointer and adds
    // a reference. For anything else it nulls the out pointer and returns E_NOINTERFACE, the usual
    // contract a connection point checks before accepting a sink.
    com::HRESULT QueryInterface(const com::Guid& iid, void** out) override {
        if (iid == com::IID_IUnknown || iid == com::IID_IDispatch || iid == DIID_IReportEvents) {
            *out = static_cast<com::IDispatch*>(this);
            AddRef();
            return com::S_OK;
        }
        *out = nullptr;
        return com::E_NOINTERFACE;
    }
    // AddRef and Release only count and never delete, since the sink lives on the test's stack.
    // The count lets tests see the report's hold: 1 after Advise, 0 after Unadvise.
    std::uint32_t AddRef() override { return ++refs; }
    std::uint32_t Release() override { return --refs; }
    // Type information and name lookup are left unimplemented; the tests exercise only Invoke,
    // which is reached by dispatch id.
    com::HRESULT GetTypeInfoCount(std::uint32_t*) override { return com::E_NOTIMPL; }
    com::HRESULT GetTypeInfo(std::uint32_t, std::uint32_t, com::TypeInfo**) override {
        return com::E_NOTIMPL;
    }
    com::HRESULT GetIDsOfNames(const com::Guid&, const QString*, std::uint32_t, std::uint32_t,
                               com::DispId*) override {
        return com::E_NOTIMPL;
    }
    // Records every event id in the order it arrives. On the fetch event it also checks that the
    // event carries exactly one by-reference bool before running fetch, which is where the tests
    // feed their rows.
    com::HRESULT Invoke(com::DispId id, const com::Guid&, std::uint32_t, std::uint16_t,
                        com::DispParams* params, com::Variant*, com::ExcepInfo*, std::uint32_t*) override {
        events.push_back(id);
        if (id == event::FetchRecord) {
            EXPECT_EQ(params->args.size(), 1u);
            EXPECT_EQ(params->args[0].Type(), com::VT_BYREF | com::VT_BOOL);
            if (fetch)
                fetch();
        }
        return com::S_OK;
    }

    std::uint32_t refs = 0;
    // Compared whole against the expected event sequence, so any extra or reordered event fails
    // the Show test.
    std::vector<com::DispId> events;
    // Empty means the fetch event feeds nothing; tests set it after Connect so the lambda can
    // capture the report.
    std::function<void()> fetch;
};

// Connects a sink through the component's connection point, as a dialog does.
std::uint32_t Connect(IReport& report, Sink& sink) {
    // The report must expose IConnectionPointContainer and a point for the event interface. Advise
    // takes one reference on the sink and returns the cookie needed later by Unadvise.
    com::ComPtr<com::IConnectionPointContainer> cpc;
    EXPECT_EQ(report.QueryInterface(com::IID_IConnectionPointContainer, cpc.ReleaseAndGetVoidAddressOf()),
              com::S_OK);
    com::ComPtr<com::IConnectionPoint> cp;
    EXPECT_EQ(cpc->FindConnectionPoint(DIID_IReportEvents, cp.ReleaseAndGetAddressOf()), com::S_OK);
    std::uint32_t cookie = 0;
    EXPECT_EQ(cp->Advise(&sink, &cookie), com::S_OK);
    return cookie;
}

// A table report: title box, n columns "fldNN" captioned "列N", the page footer with page numbers.
void Define(IReport& r, const QStringList& captions) {
    r.Reset();
    r.SetTitle("各班成绩报表");
    Section& header = r.PageHeader();
    header.height = 1.58;
    TextBox& title = header.AddTextBox(ItemStaticBox);
    title.text = "各班成绩报表(1)";
    title.fontSize = 12;
    title.bold = true;
    title.dock = DockFill;
    title.textAlign = AlignCenter | AlignMiddle;
    // Field and column names come from "fld%02d", so column 0 is fld00 and column 11 is fld11.
    // Each detail column is bound to the field of the same name with weight 20, and Feed relies on
    // the same names.
    for (int c = 0; c < captions.size(); ++c) {
        const QString name = QString::asprintf("fld%02d", c);
        r.Records().AddField(name, FieldString);
        r.Detail().AddColumn(name, captions[c], name, 20);
    }
    Section& footer = r.PageFooter();
    footer.height = 0.8;
    TextBox& pages = footer.AddTextBox(ItemMemoBox);
    // The placeholders expand per page, so a three-page export shows "第1页 共3页" through "第3页 共3页",
    // which the PDF tests search for.
    pages.text = "第[#SystemVar(PageNumber)#]页 共[#SystemVar(PageCount)#]页";
    pages.textAlign = AlignCenter | AlignTop;
}

// Each row goes Append, set every field, then Post. Values are "r<row>c<column>" with rows from 1
// and columns from 0: the first cell is r1c0, and the last of 100 rows by 3 columns is r100c2.
void Feed(IReport& r, int rows, int columns) {
    for (int i = 0; i < rows; ++i) {
        r.Records().Append();
        for (int c = 0; c < columns; ++c)
            r.FieldByName(QString::asprintf("fld%02d", c))
                .SetAsString(QStringLiteral("r%1c%2").arg(i + 1).arg(c));
        r.Records().Post();
    }
}

} // namespace

TEST(ReportComponent, IsCreatedByClassIdAndAnswersItsInterfaces) {
    // Registration must precede CoCreateInstance so the class id resolves to the component.
    RegisterComponent();
    // Baseline module lock count: a live object adds one lock, and it must be gone once the last
    // pointer leaves the inner scope.
    const long locks = com::ModuleLockCount();
    {
        com::ComPtr<com::IUnknown> unknown;
        ASSERT_EQ(com::CoCreateInstance(CLSID_Report, nullptr, 7, com::IID_IUnknown,
                                        unknown.ReleaseAndGetVoidAddressOf()),
                  com::S_OK);
        EXPECT_EQ(com::ModuleLockCount(), locks + 1);
        auto report = unknown.As<IReport>(IID_IReport);
        ASSERT_TRUE(report);
        auto cpc = unknown.As<com::IConnectionPointContainer>(com::IID_IConnectionPointContainer);
        ASSERT_TRUE(cpc);
        // One identity whichever interface it is reached through.
        EXPECT_EQ(cpc.As<com::IUnknown>(com::IID_IUnknown).Get(), unknown.Get());
        // The out pointer is preset to a non-null value, so the next check proves the refusal
        // clears it.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(unknown->QueryInterface(com::IID_IDispatch, &out), com::E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
        com::ComPtr<com::IConnectionPoint> cp;
        // Only the event interface has a connection point; asking for IDispatch gets
        // CONNECT_E_NOCONNECTION.
        EXPECT_EQ(cpc->FindConnectionPoint(com::IID_IDispatch, cp.ReleaseAndGetAddressOf()),
                  com::CONNECT_E_NOCONNECTION);
    }
    EXPECT_EQ(com::ModuleLockCount(), locks);
}

TEST(ReportComponent, ShowFetchesTheRecordsThroughTheSink) {
    QTemporaryDir dir;
    // Collects what Show previews and writes, inside the temporary folder, so the test can count
    // previews and written files.
    PdfOutput output(dir.path());
    auto report = CreateReport();
    Define(*report, {"班级", "人数"});
    Sink sink;
    const std::uint32_t cookie = Connect(*report, sink);
    // Advise holds exactly one reference on the sink.
    EXPECT_EQ(sink.refs, 1u);
    // Feeding happens only inside the fetch event, so the records exist only because the report
    // raised it.
    sink.fetch = [&] { Feed(*report, 3, 2); };

    // Expected order: Initialize, then FetchRecord (which appends 3 rows), then PreviewOpen and
    // PreviewClose.
    report->Show(true);
    EXPECT_EQ(sink.events, (std::vector<com::DispId>{event::Initialize, event::FetchRecord,
                                                     event::PreviewOpen, event::PreviewClose}));
    EXPECT_EQ(report->Records().RecordCount(), 3);
    EXPECT_EQ(output.PreviewCount(), 1);
    EXPECT_TRUE(output.LastFitWidth());
    ASSERT_EQ(output.Written().size(), 1);

    // Each show fetches afresh instead of adding to the last records.
    report->Show(false);
    // Had the second show kept the old rows, the count would be 6 instead of 3.
    EXPECT_EQ(report->Records().RecordCount(), 3);

    com::ComPtr<com::IConnectionPoint> cp;
    report.As<com::IConnectionPointContainer>(com::IID_IConnectionPointContainer)
        ->FindConnectionPoint(DIID_IReportEvents, cp.ReleaseAndGetAddressOf());
    // Unadvise releases the one reference taken by Advise, bringing refs back to 0.
    EXPECT_EQ(cp->Unadvise(cookie), com::S_OK);
    EXPECT_EQ(sink.refs, 0u);
}

TEST(ReportComponent, AFailingSinkLeavesTheReportUsable) {
    QTemporaryDir dir;
    PdfOutput output(dir.path());
    Sink sink; // outlives the report, which holds it until the report goes
    auto report = CreateReport();
    Define(*report, {"班级"});
    Connect(*report, sink);
    sink.fetch = [&] {
        Feed(*report, 2, 1);
        // The undeclared name raises a ComError inside the sink's callback. Show lets it propagate
        // with DISP_E_UNKNOWNNAME and the report's interface id, after the two rows were already
        // appended.
        report->FieldByName("fld07"); // not declared
    };
    try {
        report->Show(false);
        FAIL() << "no error";
    } catch (const com::ComError& e) {
        EXPECT_EQ(e.Error(), com::DISP_E_UNKNOWNNAME);
        EXPECT_EQ(e.Interface(), IID_IReport);
    }
    // Nothing is previewed, and the two appended rows are dropped rather than kept.
    EXPECT_EQ(output.PreviewCount(), 0);
    EXPECT_EQ(report->Records().RecordCount(), 0); // no half-fed record set

    // The sink stays connected; only its callback changes, showing that the same report recovers
    // on the next Show.
    sink.fetch = [&] { Feed(*report, 2, 1); };
    report->Show(false);
    EXPECT_EQ(output.PreviewCount(), 1);
    EXPECT_EQ(report->Records().RecordCount(), 2);
}

TEST(Recordset, KeepsTextsUntrimmedAndRefusesValuesWithoutARecord) {
    Recordset rs;
    Field& a = rs.AddField("fld00", FieldString);
    Field& b = rs.AddField("fld01", FieldString);
    // Adding "FLD00" returns the existing fld00 field instead of a second one, whatever type is
    // passed.
    EXPECT_EQ(&rs.AddField("FLD00", FieldInteger), &a); // names match case-insensitively
    // Setting a value or posting before any Append throws, because there is no current record to
    // write to.
    EXPECT_THROW(a.SetAsString("x"), com::ComError);
    EXPECT_THROW(rs.Post(), com::ComError);

    rs.Append();
    a.SetAsString("  一班  ");
    // Append while a record is pending posts it first, so only one explicit Post is needed for two
    // rows.
    rs.Append(); // posts the first
    b.SetAsString("\t2 ");
    rs.Post();
    ASSERT_EQ(rs.RecordCount(), 2);
    // Leading and trailing spaces and tabs are kept as set; a cell never set reads as "", as does
    // a row past the end such as row 5 of 2.
    EXPECT_EQ(rs.Value(0, 0), "  一班  ");
    EXPECT_EQ(rs.Value(0, 1), "");
    EXPECT_EQ(rs.Value(1, 1), "\t2 ");
    EXPECT_EQ(rs.Value(5, 0), "");
}

TEST(Document, FitsColumnWeightsToThePrintableWidth) {
    ReportDefinition def;
    def.detail.AddColumn("a", "A", "a", 10);
    def.detail.AddColumn("b", "B", "b", 0);
    def.detail.AddColumn("c", "C", "c", 20);
    def.detail.AddColumn("d", "D", "d", 30);
    Document doc(def, Recordset{});
    // 18 by 26.7 is A4 (21 by 29.7 cm) less 1.5 cm margins on each side. Weights 10, 0, 20, 30
    // total 60, so each unit is 0.3 cm: edges 0, 3, 3 (zero width), 9 and 18.
    doc.Layout(18, 26.7);
    const std::vector<double> expected{0, 3, 3, 9, 18};
    ASSERT_EQ(doc.ColumnEdges().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(doc.ColumnEdges()[i], expected[i], 1e-9);

    // With every weight zero the four columns share the width equally: 18 / 4 = 4.5.
    for (Column& c : def.detail.columns)
        c.width = 0;
    Document equal(def, Recordset{});
    equal.Layout(18, 26.7);
    EXPECT_NEAR(equal.ColumnEdges()[1], 4.5, 1e-9);
}

namespace {

// A table of `columns` columns of equal weight: column 0 "行N", the others distinct numbers.
ReportDefinition WideTable(int columns, int rows, Recordset& records) {
    ReportDefinition def;
    def.pageHeader.height = 1.0;
    def.pageHeader.AddTextBox(ItemStaticBox).text = "宽表";
    def.pageFooter.height = 0.8;
    def.pageFooter.AddTextBox(ItemMemoBox).text =
        "第[#SystemVar(PageNumber)#]页 共[#SystemVar(PageCount)#]页";
    for (int c = 0; c < columns; ++c) {
        const QString name = QString::asprintf("fld%02d", c);
        records.AddField(name, FieldString);
        def.detail.AddColumn(name, c == 0 ? QStringLiteral("班级") : QStringLiteral("列%1").arg(c), name, 10);
    }
    // Lets the all-number columns align right; the font-shrink test checks this through
    // ContentAlign.
    def.detail.alignNumbersRight = true;
    for (int r = 1; r <= rows; ++r) {
        records.Append();
        for (int c = 0; c < columns; ++c)
            records.FindField(QString::asprintf("fld%02d", c))
                ->SetAsString(c == 0 ? QStringLiteral("行%1").arg(r)
                                     : QString::number(1000 + r * 100 + c, 'f', 2));
        records.Post();
    }
    return def;
}

// Every value of the table is in the PDF as a word of its own, and nothing is cut.
void ExpectEveryValue(const QString& pdf, const Recordset& records) {
    // Counts words in the PDF text. Every cell must appear at least once as a whole word, and an
    // ellipsis anywhere would mean some text was shortened to fit.
    const QMap<QString, int> words = testing_pdf::PdfWords(pdf);
    for (int r = 0; r < records.RecordCount(); ++r)
        for (int c = 0; c < records.FieldCount(); ++c)
            EXPECT_GE(words.value(records.Value(r, c)), 1) << records.Value(r, c).toStdString();
    EXPECT_FALSE(PdfText(pdf).contains(QStringLiteral("…")));
}

} // namespace

TEST(Document, ColumnsTooNarrowForTheirTextsTakeTheWidthTheyNeed) {
    Recordset records;
    ReportDefinition def = WideTable(3, 2, records);
    // Weights 1, 1, 28 of 30 give 18 / 30 = 0.6 cm to each of the first two columns, too narrow
    // for their text. They widen to what they need, and the third column still takes whatever
    // remains up to 18.
    def.detail.columns[0].width = 1; // 0.6 cm of 18 by weight: too narrow for "行1"
    def.detail.columns[1].width = 1;
    def.detail.columns[2].width = 28;
    Document doc(def, records);
    doc.Layout(18, 26.7);
    ASSERT_EQ(doc.ColumnBands().size(), 1u);
    EXPECT_EQ(doc.TableFontSize(), 9); // room enough: the font keeps its size
    const std::vector<double>& edges = doc.ColumnEdges();
    // Strictly wider than the 0.6 cm their weight alone would give.
    EXPECT_GT(edges[1] - edges[0], 18.0 / 30);
    EXPECT_GT(edges[2] - edges[1], 18.0 / 30);
    EXPECT_NEAR(edges[3], 18, 1e-9);
    EXPECT_GT(edges[3] - edges[2], edges[1] - edges[0]); // the rest still goes by weight
    EXPECT_FALSE(doc.EffectivePage().landscape);
}

// A column group's title wider than its columns by weight widens them (the rest still by weight)
// and prints whole; a title that fits changes nothing.
TEST(Document, AColumnGroupsTitlePrintsWhole) {
    if (!HavePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    Recordset records;
    ReportDefinition def = WideTable(4, 2, records);
    // Weights 10, 1, 1, 40 total 52, so columns 1 and 2 get 18 / 52, about 0.35 cm each, far too
    // little for the long group title.
    def.detail.columns[1].width = 1;
    def.detail.columns[2].width = 1;
    def.detail.columns[3].width = 40;
    Document plain(def, records);
    plain.Layout(18, 26.7);
    const std::vector<double> plainEdges = plain.ColumnEdges();

    ColumnGroup& short_ = def.detail.AddColumnGroup("g", "人数");
    short_.columns = QStringList{"fld01", "fld02"};
    Document fits(def, records);
    fits.Layout(18, 26.7);
    // A title that fits its columns leaves every edge exactly as it was without the group.
    EXPECT_EQ(fits.ColumnEdges(), plainEdges);

    def.detail.columnGroups.back().title = QStringLiteral("第一次考试ABCDE人数");
    Document doc(def, records);
    doc.Layout(18, 26.7);
    EXPECT_EQ(doc.TableFontSize(), 9);
    const std::vector<double>& edges = doc.ColumnEdges();
    // Columns 1 and 2 together gain more than 0.3 cm, split between them within 0.05, while the
    // last edge stays at 18.
    EXPECT_GT(edges[3] - edges[1], plainEdges[3] - plainEdges[1] + 0.3);
    EXPECT_NEAR(edges[2] - edges[1], edges[3] - edges[2], 0.05); // the title's room shared alike
    EXPECT_NEAR(edges[4], 18, 1e-9);
    QTemporaryDir dir;
    const QString path = dir.filePath("group.pdf");
    ASSERT_TRUE(doc.WritePdf(path));
    EXPECT_TRUE(PdfText(path).contains(QStringLiteral("第一次考试ABCDE人数")));
    ExpectEveryValue(path, records);
}

TEST(Document, AWideTableShrinksItsFontBeforeAnythingElse) {
    if (!HavePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    Recordset records;
    const ReportDefinition def = WideTable(16, 3, records);
    Document doc(def, records);
    // Portrait before layout, and it stays so: shrinking the font is tried before turning the
    // page.
    EXPECT_FALSE(doc.EffectivePage().landscape);
    doc.Layout(18, 26.7);
    // 16 columns of weight 10 in 18 cm get 1.125 cm each, so the font drops below 9 but never
    // below kMinTableFontSize.
    EXPECT_LT(doc.TableFontSize(), 9);
    EXPECT_GE(doc.TableFontSize(), Document::kMinTableFontSize);
    EXPECT_EQ(doc.ColumnBands().size(), 1u);
    // Column 1 holds only numbers and alignNumbersRight is set, so it aligns right; column 0 holds
    // text and stays left.
    EXPECT_EQ(doc.ContentAlign(1), AlignRight | AlignMiddle); // numbers line up on the right
    EXPECT_EQ(doc.ContentAlign(0), AlignLeft | AlignMiddle);

    QTemporaryDir dir;
    const QString path = dir.filePath("wide.pdf");
    ASSERT_TRUE(doc.WritePdf(path));
    EXPECT_EQ(testing_pdf::PdfPageCount(path), 1);
    ExpectEveryValue(path, records);
}

TEST(Document, NothingIsPrintedOverNorTemplatedFromTheOpenDatabase) {
    QTemporaryDir dir;
    const QString database = dir.filePath("veltora.mdb");
    db::Connection connection;
    connection.OpenFile(database, {}, true);
    connection.Execute("CREATE TABLE t (x INTEGER)");
    // Snapshot of the database file, compared at the end to prove no write reached it.
    const QByteArray before = other_process::Bytes(database);
    // report.pdf is a symbolic link to the open database, so writing or loading by that name would
    // touch the database itself.
    ASSERT_TRUE(QFile::link(database, dir.filePath("report.pdf")));
    ui::ScriptedMessageBoxes boxes;
    Recordset records;
    Document doc(WideTable(2, 1, records), records);
    // A print to a file, as the print dialog may name one: the database by a link, the journal.
    EXPECT_FALSE(doc.WritePdf(dir.filePath("report.pdf")));
    EXPECT_FALSE(doc.WritePdf(database + "-journal"));
    QString error;
    EXPECT_FALSE(LoadTemplate(dir.filePath("report.pdf"), &error));
    EXPECT_EQ(error, db::DatabaseFileRefusal());
    // Two message boxes with the refusal text; the template load also returns the same text
    // through its error argument.
    EXPECT_EQ(boxes.Texts(), QStringList(2, db::DatabaseFileRefusal()));
    EXPECT_EQ(other_process::Bytes(database), before);
    EXPECT_FALSE(QFile::exists(database + "-journal"));
    // The refused attempts leave the database open, still holding its session read lock, with no
    // journal file created.
    EXPECT_TRUE(other_process::SessionReadLockHeld(database));
}

TEST(Document, APdfCutShortByAFillingDiskIsReportedAndTheEarlierFileKept) {
    QTemporaryDir dir;
    Recordset records;
    const ReportDefinition def = WideTable(4, 180, records);
    Document doc(def, records);
    const QString whole = dir.filePath("whole.pdf");
    ASSERT_TRUE(doc.WritePdf(whole));
    // 180 rows fill five or more pages, giving a file large enough to cut at several points.
    ASSERT_GE(doc.PageCount(), 5);
    const qint64 size = QFileInfo(whole).size();
    const QString path = dir.filePath("report.pdf");
    Recordset fewer;
    const ReportDefinition short_ = WideTable(4, 3, fewer);
    Document earlier(short_, fewer);
    ASSERT_TRUE(earlier.WritePdf(path));
    const QByteArray before = other_process::Bytes(path);
    // The earlier file differs in size from the whole one, so a partial or full replacement would
    // show in the byte comparison.
    ASSERT_NE(before.size(), size);

    for (const rlim_t limit :
         {rlim_t(0), rlim_t(1000), rlim_t(size / 4), rlim_t(size / 2), rlim_t(size - 1)}) {
        SCOPED_TRACE(limit);
        // As VELTORA_REPORT_PDF prints: the output lists what it wrote and tells what it did not.
        const QByteArray answer = other_process::WithFileSizeLimit(limit, [&] {
            ui::ScriptedMessageBoxes boxes;
            PdfOutput output(path);
            const bool printed = output.Print(doc, false);
            return (QString::number(printed) + u'|' + QString::number(output.Written().size()) + u'|' +
                    boxes.Texts().join(u'|'))
                .toUtf8();
        });
        EXPECT_EQ(QString::fromUtf8(answer),
                  "0|0|打印没有完成：无法写入文件“" + path + "”：文件超出了允许写入的大小。");
        EXPECT_EQ(other_process::Bytes(path), before);
        // Hidden files are listed too, so no leftover partial or temporary file may sit beside the
        // two PDFs.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"report.pdf", "whole.pdf"}));
    }
    // With room for it the whole file takes the earlier one's place.
    ui::ScriptedMessageBoxes boxes;
    PdfOutput output(path);
    EXPECT_TRUE(output.Print(doc, false));
    EXPECT_EQ(output.Written(), QStringList{path});
    // The new file has exactly the size of the unlimited write.
    EXPECT_EQ(QFileInfo(path).size(), size);
    EXPECT_TRUE(boxes.Texts().isEmpty());
}

// A print in grey goes through the printer's own PDF file, made aside and taken only whole.
TEST(Document, AGreyPdfIsWrittenWholeOrNotAtAll) {
    QTemporaryDir dir;
    Recordset records;
    const ReportDefinition def = WideTable(4, 180, records);
    Document doc(def, records);
    const QString path = dir.filePath("grey.pdf");
    const QByteArray before("an earlier list");
    ASSERT_TRUE(fsio::WriteWholeFile(path, before));
    // A HighResolution grey print to a PDF file goes through Document::Print rather than WritePdf.
    // After the print the printer must still name the target path.
    const auto printGrey = [&] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setColorMode(QPrinter::GrayScale);
        const bool printed = doc.Print(printer);
        EXPECT_EQ(printer.outputFileName(), path);
        return printed;
    };
    // 8000 bytes is less than the whole grey PDF, which the last check proves by requiring more
    // than 8000.
    const QByteArray answer = other_process::WithFileSizeLimit(8000, [&] {
        const bool printed = printGrey();
        return QByteArray::number(printed) + '|' + QByteArray::number(doc.LastWriteError() != 0);
    });
    // "0|1" means the print reported failure and a nonzero LastWriteError.
    EXPECT_EQ(answer, "0|1");
    EXPECT_EQ(other_process::Bytes(path), before);
    // The earlier content is kept, and no aside file is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"grey.pdf"});
    ASSERT_TRUE(printGrey());
    EXPECT_TRUE(other_process::Bytes(path).trimmed().endsWith("%%EOF"));
    EXPECT_GT(QFileInfo(path).size(), 8000);
}

// The grey PDF is made beside the target: a system temporary folder that cannot take it is no
// matter.
TEST(Document, AGreyPdfNeedsNoRoomInTheTemporaryFolder) {
    QTemporaryDir dir;
    Recordset records;
    const ReportDefinition def = WideTable(4, 60, records);
    Document doc(def, records);
    const QString path = dir.filePath("grey.pdf");
    const QByteArray answer = other_process::Ask([&] {
        // TMPDIR names a folder that does not exist. Success below shows the aside file is made in
        // the target's own folder, not the system temporary folder.
        qputenv("TMPDIR", QFile::encodeName(dir.filePath("no such folder")));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setColorMode(QPrinter::GrayScale);
        return QByteArray::number(doc.Print(printer)) + '|' + QByteArray::number(doc.LastWriteError());
    });
    // "1|0" means the print succeeded with no write error.
    EXPECT_EQ(answer, "1|0");
    EXPECT_TRUE(other_process::Bytes(path).trimmed().endsWith("%%EOF"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"grey.pdf"});
}

TEST(Document, APdfPrintToADeviceOrAPipeIsRefusedWithoutWaiting) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.pdf");
    // Makes a named pipe at pipe.pdf; opening it for writing would wait for a reader, so a passing
    // test shows it was refused before any open.
    FifoGuard guard(fifo);
    ASSERT_TRUE(guard.Made());
    Recordset records;
    const ReportDefinition def = WideTable(2, 3, records);
    Document doc(def, records);
    for (const QString& device : {QStringLiteral("/dev/full"), QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(device.toStdString());
        // Both devices are refused with kNotRegularFile, even /dev/null, which would accept any
        // write.
        EXPECT_FALSE(doc.WritePdf(device));
        EXPECT_EQ(doc.LastWriteError(), fsio::kNotRegularFile);
        // The message is the standard failure prefix, the quoted path, and the not-regular-file
        // reason.
        EXPECT_EQ(WriteFailureText(device, doc.LastWriteError()),
                  "打印没有完成：无法写入文件“" + device + "”：" + ui::NotRegularFileReason());
    }
    // As VELTORA_REPORT_PDF prints to a pipe of that name.
    ui::ScriptedMessageBoxes boxes;
    PdfOutput output(fifo);
    EXPECT_FALSE(output.Print(doc, false));
    EXPECT_TRUE(output.Written().isEmpty());
    EXPECT_EQ(boxes.Texts(),
              QStringList{"打印没有完成：无法写入文件“" + fifo + "”：" + ui::NotRegularFileReason()});
    EXPECT_FALSE(guard.Released());
    // System entries are listed too, so the pipe must still be the only entry, with no temporary
    // file beside it.
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"pipe.pdf"});
}

TEST(Document, ATooWideTableTurnsToLandscapeAndSplitsRepeatingTheFirstColumn) {
    if (!HavePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    Recordset records;
    const ReportDefinition def = WideTable(60, 3, records);
    Document doc(def, records);
    // 60 columns do not fit even at the smallest font, so the page turns landscape before layout.
    EXPECT_TRUE(doc.EffectivePage().landscape);

    QTemporaryDir dir;
    const QString path = dir.filePath("split.pdf");
    ASSERT_TRUE(doc.WritePdf(path));
    EXPECT_EQ(doc.TableFontSize(), Document::kMinTableFontSize);
    const auto& bands = doc.ColumnBands();
    ASSERT_GT(bands.size(), 1u);
    std::vector<int> covered;
    for (const Document::ColumnBand& band : bands) {
        ASSERT_GE(band.columns.size(), 2u);
        // Each band repeats column 0 and carries at least one more column.
        EXPECT_EQ(band.columns.front(), 0); // the first column on every band
        covered.insert(covered.end(), band.columns.begin() + 1, band.columns.end());
        // In landscape the printable width is the portrait height, so each band's right edge must
        // stay within 26.7.
        EXPECT_LE(band.edges.back(), 26.7 + 1e-9);
    }
    std::vector<int> all(59);
    std::iota(all.begin(), all.end(), 1);
    // The other columns, 1 through 59, must each appear exactly once across the bands, in order.
    EXPECT_EQ(covered, all);

    const QSizeF size = testing_pdf::PdfPageSize(path);
    EXPECT_GT(size.width(), size.height());
    const int pages = testing_pdf::PdfPageCount(path);
    // Three rows fit on one page, so each band takes one page and the page count equals the band
    // count.
    EXPECT_EQ(pages, int(bands.size()));
    for (int page = 1; page <= pages; ++page) {
        const QString text = PdfText(path, page);
        EXPECT_TRUE(text.contains("行3") && text.contains("班级")) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("第%1页 共%2页").arg(page).arg(pages))) << page;
    }
    ExpectEveryValue(path, records);
}

TEST(ReportPdf, HoldsTitleCaptionsAndPageFooters) {
    if (!HavePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    Sink sink; // outlives the report, which holds it until the report goes
    auto report = CreateReport();
    Define(*report, {"班级", "语文平均分", "数学平均分"});
    Connect(*report, sink);
    // At 40 rows a page, 100 rows give three pages: 40, 40 and 20.
    sink.fetch = [&] { Feed(*report, 100, 3); }; // A4 with 1.5 cm margins: 40 rows a page
    const QString path = dir.filePath("r.pdf");
    ASSERT_TRUE(report->ExportPdf(path));

    EXPECT_EQ(testing_pdf::PdfPageCount(path), 3);
    for (int page = 1; page <= 3; ++page) {
        const QString text = PdfText(path, page);
        EXPECT_TRUE(text.contains("各班成绩报表(1)")) << page;
        EXPECT_TRUE(text.contains("语文平均分")) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("第%1页 共3页").arg(page))) << text.toStdString();
    }
    EXPECT_TRUE(PdfText(path, 1).contains("r1c0"));
    EXPECT_TRUE(PdfText(path, 3).contains("r100c2"));
    // Exporting into a folder that does not exist fails and returns false.
    EXPECT_FALSE(report->ExportPdf(dir.filePath("missing/dir/r.pdf")));
}

TEST(LabelTemplate, TheShippedTemplateIsTheDefaultLayout) {
    QFile f(QStringLiteral(VELTORA_SOURCE_DIR "/res/programdir/roomtt.grf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString error;
    const auto shipped = ParseTemplate(f.readAll(), &error);
    ASSERT_TRUE(shipped) << error.toStdString();
    const ReportTemplate def = DefaultLabelTemplate();
    QStringList names;
    for (const FieldDef& fd : shipped->fields)
        names << fd.name;
    // The shipped template declares exactly these five fields, in this order.
    EXPECT_EQ(names, (QStringList{"fld00", "fld01", "fld02", "fld05", "fld06"}));
    ASSERT_TRUE(shipped->definition.labels);
    // It must match the built-in default in label box count and label width.
    EXPECT_EQ(shipped->definition.labels->boxes.size(), def.definition.labels->boxes.size());
    EXPECT_EQ(shipped->definition.labels->width, def.definition.labels->width);
    EXPECT_EQ(shipped->definition.title, "桌面标签");
}

TEST(LabelTemplate, ReportsTheLineOfAnError) {
    QString error;
    EXPECT_FALSE(ParseTemplate("[Report]\nFormat = VeltoraReport 1\n[Label]\nWidth = wide\n", &error));
    EXPECT_TRUE(error.startsWith("第4行")) << error.toStdString();
    // These inputs must each be refused: an unknown section, a Box section with no label, no
    // format line, and a negative column count.
    EXPECT_FALSE(ParseTemplate("[Report]\nFormat = VeltoraReport 1\n[Labels]\n", &error));
    EXPECT_FALSE(ParseTemplate("[Report]\nFormat = VeltoraReport 1\n[Box]\nText = x\n", &error));
    EXPECT_FALSE(ParseTemplate("[Label]\nWidth = 5\n", &error)); // no format line
    EXPECT_FALSE(ParseTemplate("[Report]\nFormat = VeltoraReport 1\n[Label]\nColumns = -1\n", &error));
    // Code page 936 is read too.
    const auto gbk = ParseTemplate(
        text::ToGbk("[Report]\r\nFormat = VeltoraReport 1\r\nTitle = 桌面\r\n[Label]\r\n"), &error);
    ASSERT_TRUE(gbk) << error.toStdString();
    EXPECT_EQ(gbk->definition.title, "桌面");
}

TEST(LabelReport, LoadsTheTemplateOrFallsBackToTheDefault) {
    Sink sink; // outlives the report, which holds it until the report goes
    auto report = CreateReport();
    // A missing file returns false but leaves the default label definition, so fields such as
    // fld06 still resolve.
    EXPECT_FALSE(report->LoadFromFile("/nonexistent/roomtt.grf"));
    ASSERT_TRUE(report->Definition().labels);
    EXPECT_NO_THROW(report->FieldByName("fld06"));

    if (!HavePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    EXPECT_TRUE(report->LoadFromFile(QStringLiteral(VELTORA_SOURCE_DIR "/res/programdir/roomtt.grf")));
    report->SetTitle("桌面标签");
    Connect(*report, sink);
    sink.fetch = [&] {
        for (int i = 1; i <= 12; ++i) {
            report->Records().Append();
            report->FieldByName("fld00").SetAsString(QStringLiteral("1200801%1").arg(i, 2, 10, QChar('0')));
            report->FieldByName("fld01").SetAsString("3");
            report->FieldByName("fld02").SetAsString(QStringLiteral("学生%1").arg(i));
            report->FieldByName("fld05").SetAsString("01");
            // For label 1, fld06 is "0101" and fld05 is "01"; the first page is checked for "考号
            // 0101" and "第01考场".
            report->FieldByName("fld06").SetAsString(QStringLiteral("01%1").arg(i, 2, 10, QChar('0')));
            report->Records().Post();
        }
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("labels.pdf");
    ASSERT_TRUE(report->ExportPdf(path));
    // Ten labels a page puts 12 labels on two pages, with label 12 on the second.
    EXPECT_EQ(testing_pdf::PdfPageCount(path), 2); // ten labels a page
    const QString first = PdfText(path, 1);
    EXPECT_TRUE(first.contains("学生1")) << first.toStdString();
    EXPECT_TRUE(first.contains("考号 0101"));
    EXPECT_TRUE(first.contains("第01考场"));
    EXPECT_TRUE(PdfText(path, 2).contains("学生12"));
}
