// The shared corpus of real files and written books (its README says what it holds): every file
// is read as the import reads it, each table or sheet of its FILE.expect.tsv loaded and compared
// cell by cell, and every file DAMAGED.tsv names is refused. Where the program and the reference
// differ on purpose, KNOWN.tsv says so by file, table and rule; the test knows no file of its own.
// The corpus lies beside the source tree, not in it; a checkout without it skips these tests and
// says so.

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/import/Reader.h"
#include "platform/import/Source.h"
#include "tests/platform/import/SourceFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace {

QString CorpusDir() {
    return QStringLiteral(VELTORA_CORPUS_DIR);
}

bool CorpusPresent() {
    return QFileInfo(CorpusDir() + QStringLiteral("/README.md")).isFile();
}

// The corpus files by their path below the corpus folder, in a stable order: the real Access files,
// FoxPro tables and workbooks, the real books and the written ones.
std::vector<std::string> CorpusFiles() {
    std::vector<std::string> files;
    if (!CorpusPresent())
        return files;
    const std::vector<std::pair<QString, QString>> folders{
        {QStringLiteral("mdb"), QStringLiteral("*.mdb")},
        {QStringLiteral("dbf"), QStringLiteral("*.dbf")},
        {QStringLiteral("xls"), QStringLiteral("*.xls")},
        {QStringLiteral("xls-books"), QStringLiteral("*.xls")},
        {QStringLiteral("valid-books"), QStringLiteral("*.xls")}};
    for (const auto& [folder, pattern] : folders) {
        const QDir dir(CorpusDir() + QLatin1Char('/') + folder);
        for (const QString& name : dir.entryList({pattern}, QDir::Files, QDir::Name))
            files.push_back((folder + QLatin1Char('/') + name).toStdString());
    }
    return files;
}

// The lines of one of the corpus's lists, each split at its tabs; comment lines ("#…") left out.
std::vector<QStringList> ListLines(const QString& name) {
    std::vector<QStringList> lines;
    QFile f(CorpusDir() + QLatin1Char('/') + name);
    if (!f.open(QIODevice::ReadOnly))
        return lines;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        QStringList fields = line.split(u'\t');
        for (QString& field : fields)
            field = field.trimmed();
        lines.push_back(fields);
    }
    return lines;
}

// The files DAMAGED.tsv names (by file name), each damaged as written.
const QSet<QString>& DamagedFiles() {
    static const QSet<QString> names = [] {
        QSet<QString> read;
        for (const QStringList& line : ListLines(QStringLiteral("DAMAGED.tsv")))
            read << line.front();
        return read;
    }();
    return names;
}

// Where the program and the reference differ on purpose: KNOWN.tsv's rows, by file, table ("*"
// for every table of the file) and rule.
struct Known {
    QString file, table, rule;
};

const std::vector<Known>& KnownDifferences() {
    static const std::vector<Known> known = [] {
        std::vector<Known> read;
        for (const QStringList& line : ListLines(QStringLiteral("KNOWN.tsv")))
            if (line.size() >= 3 && line[0] != QLatin1String("file")) // the header row
                read.push_back({line[0], line[1], line[2]});
        return read;
    }();
    return known;
}

const QStringList& KnownRules() {
    static const QStringList rules{QStringLiteral("date-only"), QStringLiteral("upto-nul"),
                                   QStringLiteral("stars"), QStringLiteral("must-differ")};
    return rules;
}

// A text as the expectation writes it: a line break "\n", a carriage return "\r"; in the Access
// and FoxPro expectations a tab "\t" and a backslash "\\" too. A workbook's backslash stands as it
// is, so that its texts are compared written so (a "\n" it holds reads as a line break written).
QString Escaped(const QString& text, bool workbook) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (!workbook && c == u'\t')
            out += QLatin1String("\\t");
        else if (!workbook && c == u'\\')
            out += QLatin1String("\\\\");
        else
            out += c;
    }
    return out;
}

bool SameNumber(double a, double b) {
    return a == b || std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b));
}

// How a table's cells are compared besides the rules of the format: a workbook's, and the rules
// KNOWN.tsv names for the table.
struct Leniency {
    bool workbook = false;
    bool uptoNul = false;    // texts compared up to their first NUL (binary memos)
    bool dateOnly = false;   // a date with a time expected, its date read (a format that shows the date)
    bool stars = false;      // an empty cell expected, a number field's asterisks read (an error cell)
    bool mustDiffer = false; // read all the same, and must still differ

    void Take(const QString& rule) {
        uptoNul = uptoNul || rule == QLatin1String("upto-nul");
        dateOnly = dateOnly || rule == QLatin1String("date-only");
        stars = stars || rule == QLatin1String("stars");
        mustDiffer = mustDiffer || rule == QLatin1String("must-differ");
    }
};

Leniency LeniencyOf(const QString& file, const QString& table) {
    Leniency how;
    how.workbook = file.endsWith(QLatin1String(".xls"));
    for (const Known& known : KnownDifferences())
        if (known.file == file && (known.table == QLatin1String("*") || known.table == table))
            how.Take(known.rule);
    return how;
}

bool AllStars(const QString& text) {
    return !text.isEmpty() && text.count(u'*') == text.size();
}

// Why the loaded value is not the expected cell; empty when it is.
QString Mismatch(const QString& expected, const db::Variant& actual, const QString& type, bool errorCell,
                 const Leniency& how) {
    const bool number = actual.Type() == db::VariantType::Integer || actual.Type() == db::VariantType::Real;
    const bool text = actual.Type() == db::VariantType::Text;
    if (expected.isEmpty()) {
        if (actual.IsNull() || (text && actual.ToString().isEmpty()))
            return {};
        return how.stars && text && errorCell && AllStars(actual.ToString()) ? QString()
                                                                             : QStringLiteral("not empty");
    }
    const QString kind = expected.left(2);
    const QString value = expected.mid(2);
    if (kind == QLatin1String("?:"))
        return {};
    if (kind == QLatin1String("e:"))
        return actual.IsNull() && errorCell ? QString() : QStringLiteral("no error cell");
    if (kind == QLatin1String("s:")) {
        QString want = value;
        QString got = Escaped(actual.ToString(), how.workbook);
        if (how.uptoNul) {
            want = want.section(QChar(u'\0'), 0, 0);
            got = got.section(QChar(u'\0'), 0, 0);
        }
        if (text && got == want)
            return {};
        // A workbook's column of numbers takes a text that its number gives back for that number
        // ("85.5", not "02466"); the reference gives a FoxPro table's money as the text of its
        // decimal.
        double parsed = 0;
        if (number && how.workbook && importsrc::ClassOfType(type) == importsrc::ColumnClass::Numeric &&
            importsrc::IsNumbersOwnText(value, &parsed) && SameNumber(parsed, actual.ToDouble()))
            return {};
        if (number && type == QLatin1String(importsrc::kCurrency) && importsrc::ParseNumber(value, &parsed) &&
            SameNumber(parsed, actual.ToDouble()))
            return {};
        return QStringLiteral("not the text");
    }
    if (kind == QLatin1String("n:")) {
        if (number && SameNumber(actual.ToDouble(), value.toDouble()))
            return {};
        return QStringLiteral("not the number");
    }
    if (kind == QLatin1String("d:")) {
        if (text && actual.ToString() == value)
            return {};
        // "YYYY-MM-DD HH:MM:SS" read as its date
        if (how.dateOnly && text && value.size() > 10 && value.at(10) == u' ' &&
            actual.ToString() == value.left(10))
            return {};
        return QStringLiteral("not the date");
    }
    return QStringLiteral("unknown expectation");
}

// What a written book holds otherwise than its expectation, by its writer's doing (the corpus's
// valid-books/README.md): a cell of a column that reads a value where the expectation is empty,
// and a sheet that the writer renamed.
struct Difference {
    QStringList books;
    QString sheet;
    int column; // counted from 1
};

const std::vector<Difference>& WritersDifferences() {
    static const std::vector<Difference> differences{
        // The hidden cell of a merged area keeps its text.
        {{QStringLiteral("lo6-merged.xls"), QStringLiteral("gn6-L6-merged.xls")}, QStringLiteral("名单"), 7},
        // The formulas were recalculated and hold their values.
        {{QStringLiteral("lo6-resaved-formulas.xls"), QStringLiteral("gn6-L6-resaved-formulas.xls")},
         QStringLiteral("公式"),
         4},
    };
    return differences;
}

QString SheetAsWritten(const QString& book, const QString& sheet) {
    if ((book == QLatin1String("lo6-resaved-sheets.xls") ||
         book == QLatin1String("gn6-L6-resaved-sheets.xls")) &&
        sheet == QLatin1String("Sheet 3 'x'"))
        return QStringLiteral("Sheet4");
    return sheet;
}

bool ReadsAValueWhereNoneIsExpected(const QString& book, const QString& sheet, int column) {
    for (const Difference& d : WritersDifferences())
        if (d.books.contains(book) && d.sheet == sheet && d.column == column)
            return true;
    return false;
}

// Compares the loaded table with its expectation; returns the first few differences.
QStringList Differences(db::Connection& conn, const QString& table, const importtest::ExpectedTable& sheet,
                        const importsrc::ErrorCells& errors, const QString& book, const Leniency& how) {
    QStringList found;
    const auto note = [&found](const QString& what) {
        if (found.size() < 8)
            found << what;
    };
    db::Recordset rs = conn.Execute(QStringLiteral("SELECT * FROM ") + importsrc::QuoteName(table));
    const int fields = rs.FieldCount();
    for (const QStringList& line : sheet.lines)
        for (qsizetype c = fields; c < line.size(); ++c)
            if (!line[c].isEmpty())
                note(QStringLiteral("column %1 not loaded").arg(c + 1));
    if (!sheet.lines.empty()) {
        const QStringList& header = sheet.lines.front();
        for (int c = 0; c < fields && c < header.size(); ++c) {
            const QString& cell = header[c];
            if (cell.isEmpty())
                continue; // an empty header cell leaves the name to the reader
            const QString name = cell.startsWith(QLatin1String("n:"))
                                     ? importsrc::NumberText(cell.mid(2).toDouble())
                                     : cell.mid(2);
            const QString read = cell.startsWith(QLatin1String("n:"))
                                     ? rs.FieldName(c)
                                     : Escaped(rs.FieldName(c), how.workbook);
            if (read != name)
                note(QStringLiteral("header column %1: expected \"%2\", read \"%3\"")
                         .arg(c + 1)
                         .arg(name, rs.FieldName(c)));
        }
    }
    int row = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        ++row;
        const QStringList line = static_cast<size_t>(row) < sheet.lines.size()
                                     ? sheet.lines[static_cast<size_t>(row)]
                                     : QStringList();
        for (int c = 0; c < fields; ++c) {
            const QString cell = line.value(c);
            const db::Variant value = rs.Field(c);
            if (cell.isEmpty() && ReadsAValueWhereNoneIsExpected(book, sheet.name, c + 1))
                continue;
            const QString wrong = Mismatch(cell, value, rs.FieldType(c), errors.count({row, c}) > 0, how);
            if (!wrong.isEmpty())
                note(QStringLiteral("row %1, column %2: %3: expected \"%4\", read \"%5\" of %6")
                         .arg(row)
                         .arg(c + 1)
                         .arg(wrong, cell, value.ToString(), rs.FieldType(c)));
        }
    }
    if (row != sheet.rows)
        note(QStringLiteral("%1 rows read, %2 expected").arg(row).arg(sheet.rows));
    return found;
}

// Reads the file as the import does and compares every table of its expectation; returns what
// differs (empty: the file read whole), or the refusal's message.
QStringList ReadAgainstExpectation(const QString& relative) {
    const QString path = CorpusDir() + QLatin1Char('/') + relative;
    const QString name = QFileInfo(path).fileName();
    const std::vector<importtest::ExpectedTable> expected =
        importtest::ReadExpected(path + QStringLiteral(".expect.tsv"));
    if (expected.empty())
        return {QStringLiteral("no expectation")};
    QStringList found;
    bool mustDiffer = false, differed = false; // tables that must differ were read; one of them differed
    try {
        importsrc::SourceFile file(path);
        const QStringList tables = file.Tables();
        db::Connection conn;
        conn.OpenFile(QStringLiteral(":memory:"));
        for (const importtest::ExpectedTable& sheet : expected) {
            const Leniency how = LeniencyOf(name, sheet.name);
            const QString table =
                how.workbook ? SheetAsWritten(name, sheet.name) + QLatin1Char('$') : sheet.name;
            if (!tables.contains(table)) {
                found << QStringLiteral("%1: not among the tables").arg(sheet.name);
                continue;
            }
            file.Load(table, conn);
            const QStringList differences =
                Differences(conn, table, sheet, file.LoadedErrorCells(), name, how);
            if (how.mustDiffer) {
                // Its differences are known; that it reads whole would be the news.
                mustDiffer = true;
                differed = differed || !differences.isEmpty();
                continue;
            }
            for (const QString& d : differences)
                found << sheet.name + QStringLiteral(": ") + d;
        }
        if (mustDiffer && !differed)
            found << QStringLiteral("reads whole, but KNOWN.tsv says it must differ: take it off there");
    } catch (const db::DbError& e) {
        found << QStringLiteral("refused: ") + e.Message();
    }
    return found;
}

// Whether the file is refused: at its opening, or at the loading of one of its tables.
bool Refused(const QString& relative, QString* message) {
    const QString path = CorpusDir() + QLatin1Char('/') + relative;
    try {
        importsrc::SourceFile file(path);
        db::Connection conn;
        conn.OpenFile(QStringLiteral(":memory:"));
        for (const QString& table : file.Tables())
            file.Load(table, conn);
    } catch (const db::DbError& e) {
        *message = e.Message();
        return e.Code() == importsrc::kUnreadableSource;
    }
    return false;
}

TEST(Corpus, IsThere) {
    if (!CorpusPresent())
        GTEST_SKIP() << "the corpus " << CorpusDir().toStdString()
                     << " is not there (a checkout without it): its files are not read";
    EXPECT_GT(CorpusFiles().size(), 300u);
    EXPECT_FALSE(DamagedFiles().isEmpty());
    // Every exception names a file of the corpus and a rule this test knows.
    EXPECT_FALSE(KnownDifferences().empty());
    QSet<QString> files;
    for (const std::string& file : CorpusFiles())
        files << QFileInfo(QString::fromStdString(file)).fileName();
    for (const Known& known : KnownDifferences()) {
        EXPECT_TRUE(files.contains(known.file)) << "KNOWN.tsv names " << known.file.toStdString();
        EXPECT_TRUE(KnownRules().contains(known.rule)) << "KNOWN.tsv's rule " << known.rule.toStdString();
    }
}

class CorpusFile : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusFile, ReadsAsExpectedOrIsRefusedAsDamaged) {
    const QString relative = QString::fromStdString(GetParam());
    const QString name = QFileInfo(relative).fileName();
    if (DamagedFiles().contains(name)) {
        QString message;
        EXPECT_TRUE(Refused(relative, &message)) << "a damaged file was read: " << relative.toStdString();
        EXPECT_FALSE(message.isEmpty());
        return;
    }
    const QStringList found = ReadAgainstExpectation(relative);
    EXPECT_TRUE(found.isEmpty()) << relative.toStdString() << "\n  "
                                 << found.join(QStringLiteral("\n  ")).toStdString();
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusFile);
INSTANTIATE_TEST_SUITE_P(Each, CorpusFile, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
