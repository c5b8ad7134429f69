// 算学生有效总分 and the stale totals when another program on the same school deletes a subject
// and adds one under its number: a total never counts the deleted subject nor the new one the user
// did not tick, and the question after a delete says that a subject was deleted. A tick belongs to
// the subject listed when it was ticked; a total that counted deleted subjects only is computed
// anew by the user, never emptied; a subject without a mark leaves the totals as they were.

#include "DialogSchool.h"

#include "admin/ScoreSheet.h"
#include "admin/SettingsTables.h"
#include "data/TotalsState.h"
#include "reports/AnalysisParamDlg.h"
#include "reports/AnalysisParams.h"
#include "reports/BasicStatDlg.h"
#include "reports/BasicStats.h"

#include <QComboBox>
#include <QRadioButton>

using namespace reports;

namespace {

class TotalsSubjectGone : public DialogSchool {
protected:
    void SetUp() override {
        DialogSchool::SetUp();
        SetContext({1, 2, 4});
    }
    db::Connection& Db() { return data::Database(); }
    // m_db is the other program's connection: its 删除 of 物理 (subject 4), answered 是.
    void OtherDeletes() {
        const long long key =
            m_db.Execute(QStringLiteral("SELECT rowid FROM tavrinKMK WHERE id=4")).Field(0).ToInt64();
        settings::DeleteSubjectInPlace(m_db, key, 4);
    }
    // Its 增加 under number 4 (the old marks cleared), and a mark 40 of the new subject for A.
    void OtherAddsAndMarks() {
        settings::AddSubjectInPlace(m_db, m_cipher, 4, true);
        m_db.Execute(QStringLiteral("INSERT INTO tavrinKMWGT (id, kmfld, t1, t2, t1w, t2w) "
                                    "VALUES (1, 's04', 100, 0, 1, 0)"));
        scoresheet::WriteMarks(m_db, Key("A"), 1, QStringLiteral("s04"), 40, std::nullopt, 40);
    }
    long long Key(const char* student) {
        return m_db.Execute(QStringLiteral("SELECT rowid FROM tavrinKSK WHERE id=1 AND studentid=?"), student)
            .Field(0)
            .ToInt64();
    }
    QString Sums() {
        return Db()
            .Execute(
                QStringLiteral("SELECT group_concat(quote(sum1) || ' ' || quote(sum2) || ' ' || quote(sum3), "
                               "'|') FROM (SELECT * FROM tavrinKSK WHERE id=1 ORDER BY studentid)"))
            .Field(0)
            .ToString();
    }
    std::unique_ptr<CAnalysisParamDlg> TotalsDialog() {
        auto dlg = std::make_unique<CAnalysisParamDlg>();
        dlg->SetParamMode(1);
        dlg->OnInitDialog();
        return dlg;
    }
};

TEST_F(TotalsSubjectGone, TotalsTickedBeforeADeleteCountNeitherTheDeletedNorTheNewSubject) {
    auto dlg = TotalsDialog(); // 总分 of 语文, 数学 and 物理 ticked
    ASSERT_EQ(dlg->m_nRows, 5);
    ASSERT_TRUE(dlg->GetSubjectCheck(4));
    const QString before = Sums();
    OtherDeletes();
    dlg->OnOK();
    EXPECT_EQ(boxes->Texts(), QStringList{TickedSubjectsGoneMessage({QStringLiteral("物理")})});
    EXPECT_EQ(Sums(), before);
    EXPECT_EQ(dlg->m_nRows, 4); // listed again as the subjects are now

    // Listed after the delete, and a subject added under its number with a mark before 计算: the
    // ticked subjects are counted, the new one is not.
    auto second = TotalsDialog();
    ASSERT_EQ(second->m_nRows, 4);
    second->SetSubjectCheck(3, true);
    OtherAddsAndMarks();
    boxes->Clear();
    second->OnOK();
    EXPECT_EQ(Total(3, "A"), 90 + 120 + 70);
    EXPECT_EQ(data::TotalSubjects(Db(), 1, 3), (std::vector<int>{1, 2, 3}));
    // It counts once it is listed and ticked.
    auto third = TotalsDialog();
    ASSERT_EQ(third->m_nRows, 5);
    third->SetSubjectCheck(3, false);
    third->SetSubjectCheck(4, true);
    third->OnOK();
    EXPECT_EQ(Total(3, "A"), 90 + 120 + 40);
}

TEST_F(TotalsSubjectGone, ANewSubjectLeavesTheTotalsThatNameItsNumber) {
    ComputeValidTotals(Db(), 1, 2, {1, 2, 4});
    OtherDeletes();
    // A total recorded with the number after the delete (by a program that did not take it out).
    data::RecordTotalSubjects(m_db, 1, 3, {1, 2, 4});
    data::MarkTotalsComputed(m_db, 1, 3);
    OtherAddsAndMarks();
    EXPECT_EQ(data::TotalSubjects(Db(), 1, 3), (std::vector<int>{1, 2}));
    EXPECT_EQ(data::StaleTotals(Db(), 1), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(data::TotalsLostSubject(Db(), 1), std::vector<int>{3});
    EXPECT_EQ(RecomputeStaleTotals(Db(), 1, {2}), std::vector<int>{});
    EXPECT_EQ(Total(3, "A"), 90 + 120); // not the new subject's 40
}

TEST_F(TotalsSubjectGone, TheQuestionAfterADeleteSaysASubjectWasDeleted) {
    ComputeValidTotals(Db(), 1, 0, {1, 4});
    ComputeValidTotals(Db(), 1, 1, {2});
    ComputeValidTotals(Db(), 1, 2, {1, 2, 4});
    OtherDeletes();
    scoresheet::WriteMarks(m_db, Key("B"), 1, QStringLiteral("s02"), 88, std::nullopt, 88);
    auto stats = std::make_unique<CBasicStatDlg>();
    stats->SetStatMode(kGradeStats);
    stats->OnInitDialog();
    boxes->SetNextAnswer(ui::IDYES);
    stats->OnOK();
    ASSERT_FALSE(boxes->Texts().isEmpty());
    EXPECT_EQ(
        boxes->Texts().front(),
        QStringLiteral("计算学生有效总分（文总、总分）时计入的科目已被删除，文总、总分已不是最新的。\n"
                       "本次考试的成绩在计算学生有效总分（理总）之后有过改动，总分已不是最新的。\n"
                       "是否现在重新计算有效总分？文总、总分不计已删除的科目，按上次计算时所选的其余科目"
                       "计算；理总按上次计算时所选的科目计算。\n选“否”则按原来的总分统计。"));
    EXPECT_EQ(Total(1, "A"), 90);
    EXPECT_EQ(Total(2, "B"), 88);
    EXPECT_EQ(Total(3, "A"), 90 + 120);
    EXPECT_TRUE(data::TotalsLostSubject(Db(), 1).empty());

    // Only a delete: the question names the totals to be recomputed without it.
    ComputeValidTotals(Db(), 1, 2, {1, 2, 3});
    const long long key =
        m_db.Execute(QStringLiteral("SELECT rowid FROM tavrinKMK WHERE id=3")).Field(0).ToInt64();
    settings::DeleteSubjectInPlace(m_db, key, 3);
    ASSERT_EQ(data::TotalsLostSubject(Db(), 1), std::vector<int>{3});
    EXPECT_EQ(StaleTotalsQuestion({2}, {2}),
              QStringLiteral("计算学生有效总分（总分）时计入的科目已被删除，总分已不是最新的。\n"
                             "是否现在不计已删除的科目，按总分上次计算时所选的其余科目重新计算？\n"
                             "选“否”则按原来的总分统计。"));
}

TEST_F(TotalsSubjectGone, ATickStaysWithItsSubjectAndANewSubjectOfItsNumberIsListedUnticked) {
    // 设定成绩分析参数 in this window: 全选 and 确定.
    auto params = std::make_unique<CAnalysisParamDlg>();
    params->SetParamMode(0);
    params->OnInitDialog();
    params->ExamBox()->setCurrentIndex(params->ExamBox()->findText(QStringLiteral("高2008级|期中考试")));
    params->OnSelectAll();
    params->OnOK();
    ASSERT_EQ(frame->ParticipatingSubjects(), (std::vector<int>{1, 2, 3, 4}));
    // The other window deletes 物理 and adds a subject that takes its number, with a mark.
    OtherDeletes();
    OtherAddsAndMarks();
    auto dlg = TotalsDialog();
    ASSERT_EQ(dlg->m_nRows, 5);
    for (int row = 1; row <= 3; ++row)
        EXPECT_TRUE(dlg->GetSubjectCheck(row)) << row;
    EXPECT_FALSE(dlg->GetSubjectCheck(4));
    boxes->Clear();
    dlg->OnOK();
    EXPECT_EQ(Total(3, "A"), 90 + 120 + 70); // not the new subject's 40
    EXPECT_EQ(data::TotalSubjects(Db(), 1, 3), (std::vector<int>{1, 2, 3}));
    // The subjects listed and saved again keep their ticks; the new one is ticked once ticked.
    auto again = std::make_unique<CAnalysisParamDlg>();
    again->SetParamMode(0);
    again->OnInitDialog();
    again->ExamBox()->setCurrentIndex(again->ExamBox()->findText(QStringLiteral("高2008级|期中考试")));
    again->SetSubjectCheck(4, true);
    again->OnOK();
    EXPECT_TRUE(TotalsDialog()->GetSubjectCheck(4));
}

TEST_F(TotalsSubjectGone, AReportNeverCountsASubjectReplacedInTheOtherWindow) {
    auto params = std::make_unique<CAnalysisParamDlg>();
    params->SetParamMode(0);
    params->OnInitDialog();
    params->ExamBox()->setCurrentIndex(params->ExamBox()->findText(QStringLiteral("高2008级|期中考试")));
    for (int row = 1; row <= 4; ++row)
        params->SetSubjectCheck(row, row == 1 || row == 4);
    params->OnOK();
    ASSERT_EQ(frame->ParticipatingSubjects(), (std::vector<int>{1, 4}));
    DropReplacedSubjects(Db(), *frame);
    EXPECT_EQ(frame->ParticipatingSubjects(), (std::vector<int>{1, 4})); // nothing changed yet
    OtherDeletes();
    OtherAddsAndMarks();
    DropReplacedSubjects(Db(), *frame);
    EXPECT_EQ(frame->ParticipatingSubjects(), std::vector<int>{1});
    EXPECT_EQ(frame->m_nSelectedSubjects, 1);
    // Only a delete: the same.
    SetContext({1, 3});
    frame->m_aSubjectGeneration[2] = data::StampOfSubject(Db(), QStringLiteral("s03"))->generation;
    const long long key =
        m_db.Execute(QStringLiteral("SELECT rowid FROM tavrinKMK WHERE id=3")).Field(0).ToInt64();
    settings::DeleteSubjectInPlace(m_db, key, 3);
    DropReplacedSubjects(Db(), *frame);
    EXPECT_EQ(frame->ParticipatingSubjects(), std::vector<int>{1});
}

TEST_F(TotalsSubjectGone, ATotalOfDeletedSubjectsOnlyIsToBeComputedAnewNotEmptied) {
    ComputeValidTotals(Db(), 1, 0, {4}); // 文总 of 物理 alone
    ComputeValidTotals(Db(), 1, 1, {2, 4});
    OtherDeletes();
    ASSERT_EQ(data::TotalsLostSubject(Db(), 1), (std::vector<int>{1, 2}));
    const ReportDataCheck check = CheckReportData(Db(), 1, {1, 2, 3}, {{0, 1}, false, false});
    EXPECT_EQ(check.state, ReportDataState::NotComputed);
    EXPECT_EQ(check.message,
              QStringLiteral("计算学生有效总分（文总）时计入的科目都已被删除，不能再按原来的科目重新计算，"
                             "需要重新勾选科目计算。\n请先运行“统计分析→算学生有效总分”，在“计算”框中选"
                             "“文总”，勾选计入的科目后计算！"));
    // Nothing recomputes it from no subject: it keeps its values and stays out of date.
    EXPECT_EQ(RecomputeStaleTotals(Db(), 1, {0, 1}), std::vector<int>{0});
    EXPECT_EQ(Total(1, "A"), 50);
    EXPECT_EQ(Total(2, "A"), 120);
    EXPECT_EQ(data::StaleTotals(Db(), 1), std::vector<int>{1});
    // Once computed anew from ticked subjects, the reports go on.
    ComputeValidTotals(Db(), 1, 0, {1});
    EXPECT_EQ(CheckReportData(Db(), 1, {1, 2, 3}, {{0, 1}, false, false}).state, ReportDataState::Ready);
}

TEST_F(TotalsSubjectGone, ASubjectWithoutAMarkLeavesTheTotalsAsTheyWere) {
    const settings::RowKey key = settings::AddSubjectInPlace(m_db, m_cipher, 5, false);
    // Exam 2's row holds a mark of it, exam 1's rows none.
    m_db.Execute(QStringLiteral("UPDATE tavrinKSK SET s051=7, s05=7 WHERE id=2"));
    ComputeValidTotals(Db(), 1, 2, {1, 2, 5});
    ComputeValidTotals(Db(), 2, 2, {1, 5});
    const QString before = Sums();
    settings::DeleteSubjectInPlace(m_db, key, 5);
    EXPECT_EQ(data::TotalSubjects(Db(), 1, 3), (std::vector<int>{1, 2}));
    EXPECT_TRUE(data::StaleTotals(Db(), 1).empty());
    EXPECT_TRUE(data::TotalsLostSubject(Db(), 1).empty());
    EXPECT_EQ(Sums(), before);
    EXPECT_EQ(CheckReportData(Db(), 1, {1, 2}, {{2}, false, false}).state, ReportDataState::Ready);
    // The exam whose row counted it is out of date, as before, with its totals of no record.
    EXPECT_EQ(data::StaleTotals(Db(), 2), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(data::TotalsLostSubject(Db(), 2), std::vector<int>{3});
}

} // namespace
