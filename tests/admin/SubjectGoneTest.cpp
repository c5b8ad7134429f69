// A subject deleted by another program on the same school, and a subject added there again under
// its number: score entry, the score import and 加权系数, opened before, write neither of them and
// store nothing; listed again, they write the new subject. 加权系数 leaves a deleted subject's kept
// weights out.
#include "AdminBSupport.h"

#include "admin/ExamSetup.h"
#include "admin/ScoreEntryDlg.h"
#include "admin/ScoreImport.h"
#include "admin/SettingsTables.h"
#include "admin/SubjectSetDlg.h"
#include "admin/WeightCoefDlg.h"
#include "data/Schema.h"

#include <QComboBox>
#include <QSpinBox>

namespace adminb {
namespace {

const QString kGone = QStringLiteral("所选的科目已经不存在（可能已在另一个窗口中删除），请重新选择！");

class SubjectGone : public AdminBTest {
protected:
    void SetUp() override {
        AdminBTest::SetUp();
        for (const fixtures::ExamInfo& e : school.exams)
            if (!e.grade.startsWith(u'1') && e.yjcd.isEmpty())
                exam = &e;
        ASSERT_NE(exam, nullptr);
        last = &school.subjects.back();
        // Full marks that every mark typed below fits.
        Db().Execute("UPDATE tavrinKMWGT SET t1=100, t2=50, t1w=1, t2w=1 WHERE kmfld=?", last->field);
        cls = GradeOf(*exam).classes[0];
        other.OpenFile(school.path, fixtures::DatabasePassword());
    }
    // The other program's 删除 of the last subject, answered 是.
    void DeleteLast() {
        const long long key =
            other.Execute("SELECT rowid FROM tavrinKMK WHERE fldname=?", last->field).Field(0).ToInt64();
        settings::DeleteSubjectInPlace(other, key, last->no);
    }
    // Its 增加 (answered 是: the old marks and weights cleared), named as the deleted one, and the
    // exam's weights made for it by 加权系数.
    void AddAgain() {
        settings::AddSubjectInPlace(other, cipher, last->no, true);
        other.Execute("UPDATE tavrinKMK SET mydesc=? WHERE fldname=?", Encode(last->name), last->field);
        examsetup::InitWeights(other, exam->id);
    }
    std::unique_ptr<CScoreEntryDlg> Entry() {
        auto dlg = std::make_unique<CScoreEntryDlg>();
        Open(*dlg);
        EXPECT_TRUE(Choose(dlg->GetDlgItem<QComboBox>(CScoreEntryDlg::IDC_EXAM), EntryOf(*exam)));
        EXPECT_TRUE(Choose(dlg->GetDlgItem<QComboBox>(CScoreEntryDlg::IDC_SUBJECT), last->name));
        dlg->GetDlgItem<QSpinBox>(CScoreEntryDlg::IDC_NUMBER)->setValue(cls);
        EXPECT_EQ(dlg->OnLoadScores(), 1);
        return dlg;
    }
    const fixtures::ExamInfo* exam = nullptr;
    const fixtures::SubjectInfo* last = nullptr;
    int cls = 0;
    db::Connection other; // the other program's connection
};

TEST_F(SubjectGone, ScoreEntryWritesNeitherTheDeletedSubjectNorTheOneAddedUnderItsNumber) {
    auto dlg = Entry();
    CGridCtrl& grid = dlg->GetGrid();
    ASSERT_GE(grid.GetRowCount(), 3);
    const QString student = grid.GetItemText(1, 0);
    ASSERT_TRUE(EditCell(grid, 1, 5, "60")); // still there: written
    ASSERT_EQ(Scalar(QStringLiteral("SELECT %11 FROM tavrinKSK WHERE id=? AND studentid=?").arg(last->field),
                     {exam->id, student}),
              "60");

    DeleteLast();
    std::string before = TableDigests();
    boxes->Clear();
    ASSERT_TRUE(EditCell(grid, 1, 5, "70"));
    ASSERT_TRUE(EditCell(grid, 2, 6, "20"));
    EXPECT_EQ(BoxTexts(), QStringList(2, kGone));
    EXPECT_EQ(TableDigests(), before);
    EXPECT_EQ(grid.GetItemText(1, 5), " 60.00");

    // Added again under its number with the same name and its weights: still not this grid's.
    AddAgain();
    before = TableDigests();
    boxes->Clear();
    ASSERT_TRUE(EditCell(grid, 1, 5, "75"));
    EXPECT_EQ(BoxTexts(), QStringList{kGone});
    EXPECT_EQ(TableDigests(), before);

    // Listed again, the new subject is written.
    boxes->Clear();
    ASSERT_EQ(dlg->OnLoadScores(), 1);
    EXPECT_EQ(grid.GetItemText(1, 5), "");
    ASSERT_TRUE(EditCell(grid, 1, 5, "75"));
    EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join('|').toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT %11 FROM tavrinKSK WHERE id=? AND studentid=?").arg(last->field),
                     {exam->id, student}),
              "75");
}

TEST_F(SubjectGone, TheScoreImportOfAGoneSubjectStoresNothing) {
    std::vector<scoresheet::EntryRow> rows;
    scoresheet::LoadEntryRows(Db(), exam->id, last->field, scoresheet::kByClass, cls, rows);
    ASSERT_FALSE(rows.empty());
    scoreimport::Target target;
    target.examId = exam->id;
    target.field = last->field;
    target.papers = *scoresheet::LoadPapers(Db(), exam->id, last->field);
    target.cls = cls;
    target.subject = data::StampOfSubject(Db(), last->field);
    ASSERT_TRUE(target.subject);
    for (const scoresheet::EntryRow& r : rows)
        target.students.push_back({r.key, r.studentId, r.name, QString::number(r.cls.value_or(0))});
    const auto import = [&] {
        db::Recordset source({"XH", "P1"}, {"TEXT", "TEXT"},
                             {{db::Variant(rows[0].studentId), db::Variant("33")}});
        return scoreimport::ImportScores(Db(), source, 1, {"XH[C]", "P1[C]", {}}, target);
    };
    for (const bool addedAgain : {false, true}) {
        if (addedAgain)
            AddAgain();
        else
            DeleteLast();
        const std::string before = TableDigests();
        EXPECT_THROW(import(), scoreimport::SubjectGone) << addedAgain;
        EXPECT_EQ(TableDigests(), before) << addedAgain;
    }
    // With the subject as it is now, the mark goes in.
    target.subject = data::StampOfSubject(Db(), last->field);
    EXPECT_EQ(import().written, 1);
}

TEST_F(SubjectGone, WeightsLeaveADeletedSubjectOutAndWriteNoneOfItsColumn) {
    auto dlg = std::make_unique<CWeightCoefDlg>();
    Open(*dlg);
    ASSERT_TRUE(Choose(dlg->GetDlgItem<QComboBox>(CWeightCoefDlg::IDC_EXAM), EntryOf(*exam)));
    Click(*dlg, ui::IDOK);
    CGridCtrl& grid = dlg->Grid();
    const int row = FindRow(grid, 0, last->name);
    ASSERT_GT(row, 0);
    const QString weights = QStringLiteral("SELECT group_concat(t1 || ' ' || t1w || ' ' || t2 || ' ' || t2w) "
                                           "FROM tavrinKMWGT WHERE kmfld=?");
    const QString kept = Scalar(weights, {last->field});

    DeleteLast();
    boxes->Clear();
    ASSERT_TRUE(EditCell(grid, row, 1, "90"));
    EXPECT_EQ(BoxTexts(), QStringList{kGone});
    EXPECT_EQ(Scalar(weights, {last->field}), kept);
    // Listed again: not there, its weights kept in the database.
    Click(*dlg, ui::IDOK);
    EXPECT_EQ(FindRow(grid, 0, last->name), -1);
    EXPECT_FALSE(GridColumn(grid, 0).contains(last->field));
    EXPECT_EQ(grid.GetRowCount(), static_cast<int>(school.subjects.size()));
    EXPECT_EQ(Scalar(weights, {last->field}), kept);

    // A subject added under its number has its own weights, listed and written.
    AddAgain();
    Click(*dlg, ui::IDOK);
    const int added = FindRow(grid, 0, last->name);
    ASSERT_GT(added, 0);
    EXPECT_EQ(GridRow(grid, added).mid(1), QStringList({"100", "  1.00", " 50", "  1.00"}));
    boxes->Clear();
    ASSERT_TRUE(EditCell(grid, added, 1, "90"));
    EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join('|').toStdString();
    EXPECT_EQ(Scalar("SELECT t1 FROM tavrinKMWGT WHERE id=? AND kmfld=?", {exam->id, last->field}), "90");
}

TEST_F(SubjectGone, ADeleteInAnotherWindowIsWholeOrNothing) {
    auto entry = Entry();
    CGridCtrl& grid = entry->GetGrid();
    CSubjectSetDlg subjects;
    Open(subjects);
    for (const WriteFailure failure : kWriteFailures) {
        FailWrites(failure, "INSERT", "tavrinKMGen");
        const std::string before = TableDigests();
        boxes->Clear();
        boxes->SetNextAnswer(ui::IDYES);
        Click(subjects, CSubjectSetDlg::IDC_DELETE);
        ASSERT_FALSE(BoxTexts().isEmpty());
        EXPECT_EQ(BoxTexts().last(), "对不起，数据库操作失败！\n" + ReasonOf(failure));
        EndWriteFailure();
        EXPECT_EQ(TableDigests(), before);
    }
    // The subject is still there: the grid writes it.
    boxes->Clear();
    ASSERT_TRUE(EditCell(grid, 1, 5, "61"));
    EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join('|').toStdString();
    // Deleted in this program's other window, it is written no more.
    boxes->SetNextAnswer(ui::IDYES);
    Click(subjects, CSubjectSetDlg::IDC_DELETE);
    const std::string before = TableDigests();
    boxes->Clear();
    ASSERT_TRUE(EditCell(grid, 1, 5, "62"));
    EXPECT_EQ(BoxTexts(), QStringList{kGone});
    EXPECT_EQ(TableDigests(), before);
}

} // namespace
} // namespace adminb
