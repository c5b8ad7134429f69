/*
 * Reads and edits the student roster table tavrinName, and imports rows into it from an outside
 * record source. Listing, counting and clearing pick a grade by a prefix of its grade column
 * (GradeCondition), and can narrow to one class. Edits name a row by its rowid together with the
 * 学号 it was listed with, so a row that another window changed or deleted raises RowChanged instead
 * of being overwritten. A new number is checked against the roster and against the score table
 * tavrinKSK, whose rows for a number block its reuse. ImportRoster maps source fields onto a fixed
 * list of roster columns, checks and trims each cell, writes the accepted rows in one transaction,
 * and notes each refused or altered row.
 */
#include "admin/StudentRoster.h"

#include "admin/ImportSource.h"
#include "platform/db/Functions.h"
#include "platform/db/Transaction.h"
#include "platform/import/Reader.h"
#include "platform/import/Source.h"
#include "platform/text/Gbk.h"
#include "platform/text/TextHash.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <map>
#include <unordered_set>

namespace roster {

namespace {

// A NULL column gives no value, so a missing class or number stays distinct from 0.
std::optional<int> OptionalInt(const db::Variant& v) {
    return v.IsNull() ? std::nullopt : std::optional<int>(v.ToInt());
}

QString Text(const db::Variant& v) {
    return v.IsNull() ? QString() : v.ToString();
}

// True only for a non-empty run of ASCII digits; signs, spaces and full-width digits fail, so
// callers normalize with TypedText first.
bool AllDigits(const QString& s) {
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The stored columns of the grid's editable columns; only these reach a statement.
QString ColumnName(int col) {
    switch (col) {
    case kColClass:
        return QStringLiteral("class");
    case kColNo:
        return QStringLiteral("id");
    case kColName:
        return QStringLiteral("name");
    case kColGender:
        return QStringLiteral("gender");
    case kColActive:
        return QStringLiteral("active");
    case kColAb:
        return QStringLiteral("ab");
    case kColType:
        return QStringLiteral("xjtype");
    case kColStream:
        return QStringLiteral("worl");
    // kColStudentId and any other column map to an empty name, which UpdateCell takes as a
    // refusal, so the 学号 can't be changed cell by cell.
    default:
        return {};
    }
}

// The listed row, found by its rowid and the 学号 it was listed with (a NULL number lists as "").
const QString kListedRow = QStringLiteral(" WHERE rowid=? AND coalesce(studentid,'')=?");

// Throws RowChanged unless the statement touched exactly one row; zero means the rowid is gone or
// now holds another 学号.
void ExpectListedRow(const db::Recordset& rs, const RowKey& row) {
    if (rs.RowsAffected() != 1)
        throw RowChanged(row);
}

} // namespace

QString RosterRow::Text(int col) const {
    // A missing class or number shows as an empty cell rather than as 0.
    const auto number = [](std::optional<int> v) { return v ? QString::asprintf("%1d", *v) : QString(); };
    switch (col) {
    case kColStudentId:
        return studentId;
    case kColClass:
        return number(cls);
    case kColNo:
        return number(no);
    case kColName:
        return name;
    case kColGender:
        return gender;
    case kColActive:
        return active;
    case kColAb:
        return ab;
    case kColType:
        return type;
    case kColStream:
        return stream;
    default:
        return {};
    }
}

bool IsSeniorGrade(const QString& gradeCode) {
    // Only the first character of the code is tested, so an empty code is not senior.
    return gradeCode.startsWith(u'1');
}

std::vector<RosterRow> ListStudents(db::Connection& connection, const QString& gradeCode, int cls) {
    // GradeCondition takes the code's length and then the code, so every grade value that starts
    // with gradeCode matches; a cls of 0 or less lists every class.
    QString sql = QStringLiteral("SELECT rowid, studentid, class, id, name, gender, active, ab, xjType, worl "
                                 "FROM tavrinName WHERE ") +
                  GradeCondition();
    std::vector<db::Variant> params{db::Variant(static_cast<int>(gradeCode.size())), db::Variant(gradeCode)};
    if (cls > 0) {
        sql += QStringLiteral(" AND class=?");
        params.emplace_back(cls);
    }
    sql += QStringLiteral(" ORDER BY rowid");
    std::vector<RosterRow> rows;
    for (db::Recordset rs = connection.Execute(sql, params); !rs.IsEOF(); rs.MoveNext()) {
        RosterRow row;
        row.rowid = rs.Field(0).ToInt64();
        row.studentId = Text(rs.Field(1));
        row.cls = OptionalInt(rs.Field(2));
        row.no = OptionalInt(rs.Field(3));
        row.name = Text(rs.Field(4));
        row.gender = Text(rs.Field(5));
        row.active = Text(rs.Field(6));
        row.ab = Text(rs.Field(7));
        row.type = Text(rs.Field(8));
        row.stream = Text(rs.Field(9));
        rows.push_back(std::move(row));
    }
    return rows;
}

QStringList StudentTypeCodes(db::Connection& connection) {
    // Always two entries: a slot stays empty when tavrinXJLB has fewer rows, and each code that is
    // read is cut to its first two characters.
    QStringList codes{QString(), QString()};
    db::Recordset rs =
        connection.Execute(QStringLiteral("SELECT xjtype FROM tavrinXJLB ORDER BY rowid LIMIT 2"));
    for (int i = 0; i < 2 && !rs.IsEOF(); ++i, rs.MoveNext())
        codes[i] = Text(rs.Field(0)).left(2);
    return codes;
}

QString ProposeStudentId(db::Connection& connection, const QString& gradeCode, int cls) {
    // The prefix is the grade code followed by the class as at least two digits; grade "23" and
    // class 5 give "2305".
    const QString prefix = gradeCode + QString::asprintf("%02d", cls);
    int highest = 0;
    for (db::Recordset rs = connection.Execute(
             QStringLiteral("SELECT studentid FROM tavrinName WHERE substr(studentid,1,?)=?"),
             static_cast<int>(prefix.size()), prefix);
         !rs.IsEOF(); rs.MoveNext()) {
        const QString seat = Text(rs.Field(0)).mid(prefix.size());
        // Remainders longer than six digits, or with other characters, are ignored, so toInt can't
        // overflow and odd numbers don't push the seat up.
        if (AllDigits(seat) && seat.size() <= 6)
            highest = std::max(highest, seat.toInt());
    }
    // Numbers that already have score rows in this grade are skipped even though no roster row
    // holds them, because AddStudent would refuse them.
    std::unordered_set<QString> marked;
    for (db::Recordset rs = connection.Execute(
             QStringLiteral(
                 "SELECT DISTINCT studentid FROM tavrinKSK WHERE grade=? AND substr(studentid,1,?)=?"),
             gradeCode, static_cast<int>(prefix.size()), prefix);
         !rs.IsEOF(); rs.MoveNext())
        marked.insert(Text(rs.Field(0)));
    QString proposal;
    // Counts up from the highest seat: with 230507 and 230512 listed it tries 230513, then 230514
    // if 230513 has scores. The set is finite, so the loop ends.
    for (int seat = highest + 1;; ++seat) {
        proposal = prefix + QString::asprintf("%02d", seat);
        if (marked.count(proposal) == 0)
            return proposal;
    }
}

NumberScoreRows ScoreRowsOfNumber(db::Connection& connection, const QString& gradeCode,
                                  const QString& studentId) {
    NumberScoreRows rows;
    // Counts distinct exam ids; each name is kept once, in the order of its first row, ordered by
    // exam.
    QSet<int> exams;
    for (db::Recordset rs = connection.Execute(
             QStringLiteral(
                 "SELECT id, name FROM tavrinKSK WHERE grade=? AND studentid=? ORDER BY id, rowid"),
             gradeCode, studentId);
         !rs.IsEOF(); rs.MoveNext()) {
        exams.insert(rs.Field(0).ToInt());
        const QString name = Text(rs.Field(1));
        if (!name.isEmpty() && !rows.names.contains(name))
            rows.names << name;
    }
    rows.exams = static_cast<int>(exams.size());
    return rows;
}

QString ScoreRowsRefusal(const QString& studentId, const NumberScoreRows& rows) {
    // Fills the number, the exam count and the names joined by 、 into the refusal message.
    return QStringLiteral("学号%1在%2个考试中已有学生[%3]的成绩")
        .arg(studentId)
        .arg(rows.exams)
        .arg(rows.names.join(QStringLiteral("、")));
}

QString TypedText(const QString& text) {
    // Full-width digits U+FF10..U+FF19 become ASCII digits, so "１２ " gives "12"; other characters
    // are kept, and outer whitespace is then trimmed.
    QString plain = text;
    for (QChar& c : plain)
        if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
            c = QChar(u'0' + (c.unicode() - 0xFF10));
    return plain.trimmed();
}

bool StudentIdTaken(db::Connection& connection, const QString& studentId) {
    return !connection
                .Execute(QStringLiteral("SELECT 1 FROM tavrinName WHERE studentid=? LIMIT 1"), studentId)
                .IsEOF();
}

std::optional<long long> AddStudent(db::Connection& connection, const QString& gradeCode, int cls,
                                    const QString& studentId) {
    const QString number = TypedText(studentId);
    // Refuses a number that is empty, has characters outside GBK, is already in the roster, or has
    // score rows in this grade; nullopt means nothing was written.
    if (number.isEmpty() || !text::CharactersOutsideGbk(number).isEmpty() ||
        StudentIdTaken(connection, number) || ScoreRowsOfNumber(connection, gradeCode, number).exams > 0)
        return std::nullopt;
    // Sets only grade, number, class and active; the other columns are left to the table.
    connection.Execute(
        QStringLiteral("INSERT INTO tavrinName(grade,studentid,class,active) VALUES(?,?,?,'是')"), gradeCode,
        number, cls);
    // Returns what the connection reports as the id of the inserted row.
    return connection.LastInsertId();
}

// Carries kNoCurrentRecord together with the rowid and 学号 that no longer match.
RowChanged::RowChanged(const RowKey& row)
    : db::DbError(kNoCurrentRecord,
                  QStringLiteral("roster row %1 no longer holds %2").arg(row.rowid).arg(row.studentId)) {}

QString RowChangedMessage() {
    return QStringLiteral("该学生的记录已被另一个窗口修改或删除，请重新列出。");
}

// Returns false and writes nothing for a column that can't be edited or text that doesn't fit it;
// a row that changed since it was listed throws RowChanged instead.
bool UpdateCell(db::Connection& connection, const RowKey& row, int col, const QString& text) {
    const QString column = ColumnName(col);
    if (column.isEmpty())
        return false;
    db::Variant value;
    if (col == kColClass || col == kColNo) {
        const QString t = TypedText(text);
        // Class and number must be digits after TypedText, at most nine of them so toInt fits an
        // int; empty text fails here, so these two columns can't be cleared. A class above 99 is
        // refused.
        if (!AllDigits(t) || t.size() > 9)
            return false;
        const int n = t.toInt();
        if (col == kColClass && n > 99)
            return false;
        value = db::Variant(n);
    } else if (const QString t = TypedText(text); !t.isEmpty()) {
        if (!text::CharactersOutsideGbk(t).isEmpty())
            return false;
        value = db::Variant(t);
    }
    // The column name comes only from ColumnName, never from the caller's text, before it is
    // spliced into the statement.
    ExpectListedRow(connection.Execute(QStringLiteral("UPDATE tavrinName SET %1=?").arg(column) + kListedRow,
                                       value, row.rowid, row.studentId),
                    row);
    return true;
}

int CountStudents(db::Connection& connection, const QString& gradeCode, int cls) {
    QString sql = QStringLiteral("SELECT count(*) FROM tavrinName WHERE ") + GradeCondition();
    std::vector<db::Variant> params{db::Variant(static_cast<int>(gradeCode.size())), db::Variant(gradeCode)};
    // A cls of 0 counts the whole grade.
    if (cls != 0) {
        sql += QStringLiteral(" AND class=?");
        params.emplace_back(cls);
    }
    db::Recordset rs = connection.Execute(sql, params);
    return rs.IsEOF() ? 0 : static_cast<int>(rs.Field(0).ToInt64());
}

void ClearStudents(db::Connection& connection, const QString& gradeCode, int cls) {
    QString sql = QStringLiteral("DELETE FROM tavrinName WHERE ") + GradeCondition();
    std::vector<db::Variant> params{db::Variant(static_cast<int>(gradeCode.size())), db::Variant(gradeCode)};
    // A cls of 0 deletes every roster row of the grade.
    if (cls != 0) {
        sql += QStringLiteral(" AND class=?");
        params.emplace_back(cls);
    }
    connection.Execute(sql, params);
}

bool ClassFromStudentId(db::Connection& connection, const QString& gradeCode, int start, int count) {
    // Refuses a slice that starts before 1 or is empty.
    if (start < 1 || count < 1)
        return false;
    // The rows are read and written in one transaction: a rowid read here is the same row when
    // it is written, whatever another window does meanwhile.
    db::Transaction transaction(connection);
    // Every row is read and checked before any is written, so one number without a digit slice
    // returns false and leaves the roster unchanged.
    std::vector<std::pair<long long, int>> classes;
    for (db::Recordset rs = connection.Execute(
             QStringLiteral("SELECT rowid, studentid FROM tavrinName WHERE ") + GradeCondition(),
             static_cast<int>(gradeCode.size()), gradeCode);
         !rs.IsEOF(); rs.MoveNext()) {
        // A row whose slice is empty or holds any non-digit aborts the whole call.
        const QString slice = db::JetMid(Text(rs.Field(1)), start, count);
        if (!AllDigits(slice))
            return false;
        classes.emplace_back(rs.Field(0).ToInt64(), slice.toInt());
    }
    for (const auto& [rowid, cls] : classes)
        connection.Execute(QStringLiteral("UPDATE tavrinName SET class=? WHERE rowid=?"), cls, rowid);
    transaction.Commit();
    return true;
}

// Numbers the given rows 1, 2, 3 and on, in the order given. If any row no longer holds its listed
// 学号, RowChanged leaves before Commit, and none of the numbers are kept.
void NumberStudents(db::Connection& connection, const std::vector<RowKey>& rows) {
    db::Transaction transaction(connection);
    int no = 1;
    for (const RowKey& row : rows)
        ExpectListedRow(connection.Execute(QStringLiteral("UPDATE tavrinName SET id=?") + kListedRow, no++,
                                           row.rowid, row.studentId),
                        row);
    transaction.Commit();
}

// ---- the roster import

namespace {

bool IsNumberCell(const db::Variant& v) {
    return v.Type() == db::VariantType::Integer || v.Type() == db::VariantType::Real;
}

} // namespace

// Picks the most common length among numbers that start with the grade code. Ties go to the
// shorter length, because the map runs in ascending order and only a larger count replaces the
// choice; lengths 9, 9, 10, 10 give 9. With no such number, or an empty code, the length is 9.
StudentIdForm StudentIdFormOf(const QString& gradeCode, const QStringList& studentIds) {
    std::map<int, int> lengths;
    for (const QString& id : studentIds)
        if (!gradeCode.isEmpty() && id.startsWith(gradeCode))
            ++lengths[static_cast<int>(id.size())];
    StudentIdForm form{gradeCode, 9};
    int most = 0;
    for (const auto& [length, count] : lengths)
        if (count > most) {
            most = count;
            form.length = length;
        }
    return form;
}

StudentIdForm GradeStudentIdForm(db::Connection& connection, const QString& gradeCode) {
    QStringList ids;
    // Numbers are chosen by their own prefix, not by the grade column.
    for (db::Recordset rs = connection.Execute(
             QStringLiteral("SELECT studentid FROM tavrinName WHERE substr(studentid,1,?)=?"),
             static_cast<int>(gradeCode.size()), gradeCode);
         !rs.IsEOF(); rs.MoveNext())
        ids << Text(rs.Field(0));
    return StudentIdFormOf(gradeCode, ids);
}

CellStudentId StudentIdOfCell(const db::Variant& value, const StudentIdForm& form) {
    // Only a whole, non-negative number below 1e15 is rewritten as digits; text, fractions and
    // other values keep their own text.
    if (IsNumberCell(value)) {
        const double d = value.ToDouble();
        if (d >= 0 && d < 1e15 && std::floor(d) == d) {
            const QString digits = QString::number(static_cast<long long>(d));
            // A number cell loses its leading zeros, so the digits are left-padded to the grade's
            // usual length. The padding is kept only when it added zeros and the result starts
            // with the grade code. With code "02" and length 9, 20130501 gives "020130501", marked
            // padded; 21305 gives "000021305", which doesn't start with "02", so "21305" is used.
            const QString padded = digits.rightJustified(form.length, u'0');
            if (padded.size() > digits.size() && !form.gradeCode.isEmpty() &&
                padded.startsWith(form.gradeCode))
                return {padded, true};
            return {digits, false};
        }
    }
    return {Text(value), false};
}

db::Variant NumberTargetCell(const db::Variant& value, bool numericColumn) {
    // Only for a numeric source column does a text cell that importsrc::ParseNumber reads become a
    // double; anything else passes through unchanged.
    double number = 0;
    if (numericColumn && value.Type() == db::VariantType::Text &&
        importsrc::ParseNumber(value.ToString(), &number))
        return number;
    return value;
}

db::Variant StudentIdCell(const db::Variant& value, bool numericColumn) {
    // Works like NumberTargetCell, but uses importsrc::IsNumbersOwnText on the trimmed text; it
    // serves the 学号 column.
    double number = 0;
    if (numericColumn && value.Type() == db::VariantType::Text &&
        importsrc::IsNumbersOwnText(value.ToString().trimmed(), &number))
        return number;
    return value;
}

QString CellReason(const QString& field, const QString& reason) {
    return field + QStringLiteral("：") + reason;
}

QString NotANumber(const QString& text) {
    return text + QStringLiteral(" 不是数");
}

bool IsErrorCell(const importsrc::ErrorCells& errorCells, int row, int field) {
    // An unmapped field (a negative index) is never an error cell.
    return field >= 0 && !errorCells.empty() && errorCells.count({row, field}) != 0;
}

bool KeepsItsText(const db::Variant& errorCell) {
    // An error cell whose value is still text is reported with that text as not being a number.
    return errorCell.Type() == db::VariantType::Text;
}

QString ErrorCellReason(const QString& field, const db::Variant& value) {
    return CellReason(field,
                      KeepsItsText(value) ? NotANumber(value.ToString().trimmed()) : kReasonErrorValue);
}

bool IsEmptyCell(const db::Variant& value) {
    // NULL and whitespace-only text count as empty; a zero number does not.
    return value.IsNull() || (value.Type() == db::VariantType::Text && value.ToString().trimmed().isEmpty());
}

QString GradeCondition() {
    // Takes two parameters in order: the code's length, then the code.
    return QStringLiteral("substr(grade,1,?)=?");
}

bool IsBlankRow(const db::Recordset& record, int row, const std::vector<int>& fields,
                const importsrc::ErrorCells& errorCells) {
    // A row is blank only if every mapped field is empty and none is an error cell. Unmapped
    // targets (index -1) are skipped, so with nothing mapped every row is blank.
    for (const int field : fields)
        if (field >= 0 && (!IsEmptyCell(record.Field(field)) || IsErrorCell(errorCells, row, field)))
            return false;
    return true;
}

QString ImportResultText(const ImportCount& count) {
    return QString::asprintf("成功倒入%1d条，有%1d条因失败未导入！", count.written, count.failed);
}

// Reads the leading one or two digits: "7" gives 7, "123" gives 12 and "3a" gives 3, while "",
// "a1" and " 5" give nullopt.
std::optional<int> TwoDigitNumber(const QString& text) {
    if (text.isEmpty() || !AllDigits(text.left(1)))
        return std::nullopt;
    if (text.size() > 1 && !AllDigits(text.mid(1, 1)))
        return std::nullopt;
    return text.left(2).toInt();
}

namespace {

// The roster columns the map's rows fill, row 1 first, with the byte limit of each text.
struct Target {
    const char* column;
    int maxBytes; // 0: no cut
    bool number;
};
// The order matches mapTexts and the import's target labels; the import also tests index 0 (学号), 1
// (name) and 3 (class) directly.
constexpr Target kTargets[] = {
    {"studentid", 0, false}, {"name", 8, false}, {"gender", 2, false}, {"class", 0, true},   {"id", 0, true},
    {"active", 2, false},    {"worl", 2, false}, {"ab", 1, false},     {"xjType", 2, false},
};
constexpr int kTargetCount = static_cast<int>(std::size(kTargets));

} // namespace

ImportCount ImportRoster(db::Connection& connection, db::Recordset& source, const QStringList& mapTexts,
                         const QString& gradeCode, const importsrc::ErrorCells& errorCells, int firstRow) {
    // Every mapped source field is looked up first, so a name the source lacks throws before any
    // transaction or write, outside the ImportNotDone wrapping.
    std::vector<int> fields(kTargetCount, -1);
    QString columns = QStringLiteral("grade");
    QString marks = QStringLiteral("?");
    for (int t = 0; t < kTargetCount; ++t) {
        const QString name = mapTexts.value(t).trimmed();
        if (name.isEmpty())
            continue;
        fields[t] = admin::ImportFieldIndex(source, name);
        if (fields[t] < 0)
            throw db::DbError(db::DbError::kNoSuchField,
                              QStringLiteral("数据来源中没有名为“%1”的字段。").arg(name));
        // Columns and markers grow only for mapped targets, in target order; each row's values
        // must follow that same order after the leading grade.
        columns += u',' + QString::fromLatin1(kTargets[t].column);
        marks += QStringLiteral(",?");
    }
    // The mapped columns that are numeric, whose texts that read as numbers stand for them.
    std::vector<bool> numeric(kTargetCount, false);
    for (int t = 0; t < kTargetCount; ++t)
        numeric[t] = fields[t] >= 0 &&
                     importsrc::ClassOfType(source.FieldType(fields[t])) == importsrc::ColumnClass::Numeric;
    const QString sql = QStringLiteral("INSERT INTO tavrinName(%1) VALUES(%2)").arg(columns, marks);
    // Read before the transaction opens, so the usual length reflects the roster as it stood
    // before the import.
    const StudentIdForm form = GradeStudentIdForm(connection, gradeCode);
    // The map's target names without their notes, "学号[字符型,9位]" as 学号, for the reasons.
    QStringList labels;
    for (const QString& target : admin::ImportTargetFields(admin::IMPORT_ROSTER))
        labels << target.section(u'[', 0, 0);

    ImportCount count;
    const auto note = [&count](int row, const QString& id, const QString& name, const QString& reason) {
        count.notes.push_back({row, id, name, reason});
    };
    try {
        db::Transaction transaction(connection);
        std::unordered_set<QString, text::TextHash> imported; // the numbers this import has added
        // The numbers the roster held before, read once rather than asked for row by row (a
        // TEXT column holds its numbers as texts; only a text equals the text of a row).
        std::unordered_set<QString, text::TextHash> taken;
        for (db::Recordset rs = connection.Execute(
                 QStringLiteral("SELECT studentid FROM tavrinName WHERE typeof(studentid)='text'"));
             !rs.IsEOF(); rs.MoveNext())
            taken.insert(rs.Field(0).ToString());
        int sourceRow = 0;
        for (source.MoveFirst(); !source.IsEOF(); source.MoveNext()) {
            ++sourceRow;
            // sourceRow counts records from 1, and shownRow shifts it so the first record shows as
            // firstRow; with firstRow 2, record 1 is shown as row 2.
            const int shownRow = sourceRow - 1 + firstRow;
            const auto isError = [&](int t) { return IsErrorCell(errorCells, sourceRow, fields[t]); };
            if (IsBlankRow(source, sourceRow, fields, errorCells)) {
                ++count.blank;
                continue;
            }
            std::vector<db::Variant> values{db::Variant(gradeCode)};
            const CellStudentId cell =
                fields[0] >= 0 ? StudentIdOfCell(StudentIdCell(source.Field(fields[0]), numeric[0]), form)
                               : CellStudentId{};
            const QString shownName = fields[1] >= 0 ? Text(source.Field(fields[1])) : QString();
            QString number;
            // Reasons are taken in this order: an unmapped or error 学号, then unreadable number
            // texts, then the first column that fails its checks. Later checks run only while no
            // reason is set.
            QString reason = fields[0] < 0 ? kReasonNoNumber : QString();
            if (isError(0))
                reason = ErrorCellReason(labels.value(0), source.Field(fields[0]));
            bool nameCut = false;         // the name lost characters to its byte limit
            bool noClass = fields[3] < 0; // the row is stored without a class
            QStringList errorsLeftEmpty;  // mapped cells other than the 学号 that hold an error value
            QStringList unreadable;       // mapped cells that hold a number field's text that is no number
            // Error cells other than the 学号 fall into two groups: text ones refuse the row, and
            // the others are only noted after the row is written.
            for (int t = 1; t < kTargetCount; ++t) {
                if (!isError(t))
                    continue;
                if (!KeepsItsText(source.Field(fields[t])))
                    errorsLeftEmpty << labels.value(t);
                else
                    unreadable << ErrorCellReason(labels.value(t), source.Field(fields[t]));
            }
            if (reason.isEmpty() && !unreadable.isEmpty())
                reason = unreadable.join(QStringLiteral("；"));
            // Stops at the first failing column; a refused row's values are then incomplete, but
            // they are never executed.
            for (int t = 0; t < kTargetCount && reason.isEmpty(); ++t) {
                if (fields[t] < 0)
                    continue;
                const db::Variant field = kTargets[t].number
                                              ? NumberTargetCell(source.Field(fields[t]), numeric[t])
                                              : source.Field(fields[t]);
                // The 学号 is taken as StudentIdOfCell made it. The control check below covers text
                // targets and the class, but not the number column.
                QString text = t == 0 ? cell.id : Text(field);
                // Every text is looked at whole, before any cut: a NUL a damaged file gave a 学号
                // or a 性别 must not go into the roster with it, as the editors refuse it there.
                if ((t == 3 || !kTargets[t].number) && text::HasControlCharacter(text)) {
                    reason = CellReason(labels.value(t), kReasonControl);
                    break;
                }
                if (!text::CharactersOutsideGbk(text).isEmpty()) {
                    reason = CellReason(labels.value(t), kReasonOutsideGbk);
                    break;
                }
                db::Variant value;
                if (kTargets[t].number) {
                    // A number target keeps at most its first two digits. Text that doesn't start
                    // with a digit leaves the default Variant, and for the class this also marks
                    // the row as stored without one.
                    if (const std::optional<int> n = TwoDigitNumber(text))
                        value = db::Variant(*n);
                    if (t == 3)
                        noClass = value.IsNull();
                } else if (!field.IsNull() && text != QLatin1String("NULL")) {
                    // Reached only for a non-NULL cell whose text isn't "NULL"; otherwise the
                    // default Variant stands. A 学号 over 9 GBK bytes is only trimmed, never cut.
                    if (t == 0 && text::GbkLength(text) > 9)
                        text = text.trimmed();
                    if (t == 1) {
                        const QString whole = text;
                        text = text::CutToGbkBytes(text, 8);
                        // Only a cut that dropped more than spaces sets nameCut; a 10-byte name
                        // ending in two spaces is cut without a note.
                        nameCut = text != whole && !whole.mid(text.size()).trimmed().isEmpty();
                        while (text.endsWith(u' '))
                            text.chop(1);
                    }
                    // The t > 1 test keeps the name from being cut twice; for the remaining text
                    // targets, the byte limit is applied without a note.
                    if (kTargets[t].maxBytes > 0 && t > 1)
                        text = text::CutToGbkBytes(text, kTargets[t].maxBytes);
                    value = db::Variant(text);
                }
                if (t == 0) {
                    // Duplicates within this import are found before numbers the roster already
                    // held. The 学号 text as trimmed is what is compared and stored.
                    number = value.IsNull() ? QString() : text;
                    if (number.trimmed().isEmpty())
                        reason = kReasonNoNumber;
                    else if (imported.count(number) != 0)
                        reason = kReasonDuplicate;
                    else if (taken.count(number) != 0)
                        reason = kReasonTaken;
                }
                values.push_back(value);
            }
            if (reason.isEmpty()) {
                try {
                    connection.Execute(sql, values);
                } catch (const db::DbError& e) {
                    // A statement error that the transaction classes as a refusal of this row
                    // fails only that row; any other error leaves the loop and undoes the whole
                    // import.
                    if (!transaction.IsRowRefusal(e))
                        throw;
                    reason = kReasonRefused;
                }
            }
            if (!reason.isEmpty()) {
                ++count.failed;
                // A row that failed before its 学号 was read is noted with the cell's own text.
                note(shownRow, number.isEmpty() ? cell.id : number, shownName, reason);
                continue;
            }
            ++count.written;
            // Added only after a successful insert, so a refused row doesn't make a later row with
            // the same number a duplicate.
            imported.insert(number);
            // A written row can still get notes: for padding, a cut name, error cells stored
            // empty, and a missing class.
            if (cell.padded) {
                ++count.padded;
                note(shownRow, number, shownName, kReasonPadded);
            }
            if (nameCut)
                note(shownRow, number, shownName, kReasonNameCut);
            for (const QString& label : errorsLeftEmpty)
                note(shownRow, number, shownName, CellReason(label, kReasonErrorLeftEmpty));
            if (noClass)
                note(shownRow, number, shownName, kReasonNoClass);
        }
        // The counts are returned only after this commit; any DbError, including one from Commit,
        // becomes ImportNotDone.
        transaction.Commit();
    } catch (const db::DbError& e) {
        // Leaving the block has rolled back everything written.
        throw ImportNotDone(e);
    }
    return count;
}

} // namespace roster
