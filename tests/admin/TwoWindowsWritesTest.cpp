// Two windows on one school write at once: a typist saves marks in one, the other adds and deletes
// subjects, imports marks and students and writes weights. Every write waits for the other
// window's write and is done; none fails because the other window wrote in between.
#include "AdminBSupport.h"

#include "admin/ExamSetup.h"
#include "admin/ImportSource.h"
#include "admin/ScoreImport.h"
#include "admin/ScoreSheet.h"
#include "admin/SettingsTables.h"
#include "admin/StudentRoster.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace adminb {
namespace {

class TwoWindowsWrites : public AdminBTest {
protected:
    void SetUp() override {
        AdminBTest::SetUp();
        exam = FirstSeniorExam();
        ASSERT_NE(exam, nullptr);
        target.examId = exam->id;
        target.field = "s03";
        target.papers = *scoresheet::LoadPapers(Db(), exam->id, "s03");
        target.cls = GradeOf(*exam).classes[0];
        target.subject = data::StampOfSubject(Db(), "s03");
        scoresheet::LoadEntryRows(Db(), exam->id, "s03", scoresheet::kByClass, target.cls, rows);
        ASSERT_GE(rows.size(), 3u);
        for (const scoresheet::EntryRow& r : rows)
            target.students.push_back({r.key, r.studentId, r.name, QString::number(*r.cls)});
        for (const examsetup::WeightRow& w : examsetup::LoadWeights(Db(), cipher, exam->id))
            if (w.field == "s03")
                weightKey = w.key;
        ASSERT_NE(weightKey, 0);
        source.OpenFile(":memory:");
    }

    // The other window's marks of the class's first students, as a table of records.
    db::Recordset Marks(int round) {
        source.Execute("DROP TABLE IF EXISTS marks");
        source.Execute("CREATE TABLE marks (XH TEXT, P1 REAL, P2 REAL)");
        for (int i = 0; i < 3; ++i)
            source.Execute("INSERT INTO marks VALUES (?, ?, ?)", rows[i].studentId, 40 + round % 30, 20);
        return source.Execute("SELECT * FROM marks");
    }
    // Two new students of the exam's grade.
    db::Recordset Students(int round) {
        source.Execute("DROP TABLE IF EXISTS students");
        source.Execute("CREATE TABLE students (XH TEXT, XM TEXT, BJ INTEGER)");
        for (int i = 0; i < 2; ++i)
            source.Execute("INSERT INTO students VALUES (?, ?, ?)",
                           exam->grade + QString::asprintf("9%03d%d", round, i), QStringLiteral("新生"),
                           target.cls);
        return source.Execute("SELECT * FROM students");
    }

    const fixtures::ExamInfo* exam = nullptr;
    scoreimport::Target target;
    std::vector<scoresheet::EntryRow> rows;
    long long weightKey = 0;
    db::Connection source;
};

TEST_F(TwoWindowsWrites, EveryWriteWaitsForTheOtherWindowsWriteAndIsDone) {
    std::atomic<bool> stop{false};
    std::atomic<int> typed{0};
    std::atomic<int> typingFailures{0};
    std::atomic<bool> typing{false};
    // The typist's window: marks of 语文 saved one after another, a few milliseconds apart.
    std::thread typist([&] {
        db::Connection window;
        window.OpenFile(school.path, fixtures::DatabasePassword());
        typing = true;
        for (int n = 0; !stop; ++n) {
            try {
                scoresheet::WriteMarks(window, rows[n % rows.size()].key, exam->id, "s01", 50 + n % 40, 30,
                                       80 + n % 40);
                ++typed;
            } catch (const db::DbError&) {
                ++typingFailures;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    int tries = 0;
    QStringList failures;
    const auto attempt = [&](const char* what, const auto& work) {
        ++tries;
        try {
            work();
        } catch (const db::DbError& e) {
            failures << QStringLiteral("%1: %2").arg(what, e.Message());
        } catch (const scoreimport::SubjectGone&) {
            failures << QStringLiteral("%1: subject gone").arg(what);
        }
    };
    while (!typing)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto started = std::chrono::steady_clock::now();
    for (int round = 0; round < 60; ++round) {
        int no = 0;
        settings::RowKey key = 0;
        attempt("add subject", [&] {
            no = settings::NextSubjectNo(Db());
            key = settings::AddSubjectInPlace(Db(), cipher, no, true);
        });
        attempt("delete subject", [&] { settings::DeleteSubjectInPlace(Db(), key, no); });
        attempt("weights", [&] {
            examsetup::WriteWeights(Db(), weightKey, {100, round % 2 ? 1.0 : 0.5, 60, 1}, target.subject);
        });
        attempt("import marks", [&] {
            db::Recordset marks = Marks(round);
            scoreimport::ImportScores(Db(), marks, admin::IMPORT_SCORES_BY_NUMBER,
                                      {"XH[C]", "P1[N]", "P2[N]"}, target);
        });
        attempt("import roster", [&] {
            db::Recordset students = Students(round);
            roster::ImportRoster(Db(), students, {"XH", "XM", "", "BJ"}, exam->grade);
        });
    }
    const auto took = std::chrono::steady_clock::now() - started;
    stop = true;
    typist.join();

    EXPECT_EQ(tries, 300);
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " of " << tries << " failed:\n"
                                    << failures.join(u'\n').toStdString();
    EXPECT_EQ(typingFailures, 0);
    EXPECT_GT(typed, 0);
    // Every round's students are there, and the last import's marks.
    EXPECT_EQ(Count("SELECT count(*) FROM tavrinName WHERE studentid LIKE ?", {exam->grade + "9%"}), 120);
    EXPECT_EQ(Scalar("SELECT s031 FROM tavrinKSK WHERE rowid=?", {rows[0].key}), "69");
    RecordProperty("seconds", std::to_string(std::chrono::duration<double>(took).count()));
}

} // namespace
} // namespace adminb
