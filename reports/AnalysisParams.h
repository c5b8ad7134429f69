#pragma once
// What the analysis-parameter dialog lists and stores: the subject rows with their checks, and
// saving the choice into the analysis context. The exam box lists data::ExamEntries.

#include "data/AnalysisContext.h"
#include "data/Schema.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

class CTextCipher;

namespace reports {

struct SubjectRow {
    int number = 0; // 1-based row in subject order: score column "s%02d" of it
    QString name;
    // The context's flag for this row, when it was set for the subject the row lists now (a
    // subject added since the flag was saved is listed unticked).
    bool checked = false;
    // The subject of the row's score column as listed; nothing when no subject has that column.
    std::optional<data::SubjectStamp> subject;
};

// The subjects in id order, at most the context's 50, read at one moment; a database error ends
// the list (logged).
std::vector<SubjectRow> SubjectRows(db::Connection& connection, CTextCipher& cipher,
                                    const CAnalysisContext& context);

enum class SaveResult { NoExam, Saved };

// Writes the exam text, its id and the checks of the listed rows (checks[i] for subject i + 1, at
// most 50) into the context, each with the subject its row listed (subjects[i], SubjectRow::subject;
// a row past `subjects` has no subject known): a tick belongs to that subject, and SubjectRows
// lists a subject added since under its number unticked. The exam is the one of the box's entry (`entryData`,
// its id) or, for a typed text, the one the text names (data::ResolveExam). An empty exam text, or one that
// names no registered exam, is refused and changes nothing; so is a database failure (logged). Flags past the
// listed rows keep their values.
SaveResult SaveParams(db::Connection& connection, CTextCipher& cipher, const QString& examText,
                      const std::vector<bool>& checks, CAnalysisContext& context,
                      const QVariant& entryData = {},
                      const std::vector<std::optional<data::SubjectStamp>>& subjects = {});

// Drops from the context the flags of subjects that are no longer the subject ticked (deleted, or
// deleted and another added under the number, in another window since the parameters were
// saved), as a delete in this window drops them: no report counts a subject the user did not
// tick. Flags saved without their subject known stay. A database failure leaves the flags (logged).
void DropReplacedSubjects(db::Connection& connection, CAnalysisContext& context);

// Fixed texts of the dialog.
inline QString ParamCaption() {
    return QStringLiteral("成绩分析参数设定");
}
inline QString SubjectColumnTitle() {
    return QStringLiteral("科目");
}
inline QString ParticipationTitle() {
    return QStringLiteral("是否参与数据分析");
}
inline QString CheckCellText() {
    return QStringLiteral("是");
}
inline QString NoExamMessage() {
    return QStringLiteral("对不起，必须选择考试名称！");
}
inline QString SavedMessage() {
    return QStringLiteral("成绩分析参数已经设置完毕！");
}
inline QString AutoCloseSuffix() {
    return QStringLiteral("【1秒后自动关闭】");
}

} // namespace reports
