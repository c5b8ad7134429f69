/*
 * Holds the window-free parts of the import road and the source it reads. Free functions describe
 * each mode: the file dialog's filter and title, the map's target rows and caption, and the offers
 * made from source columns, with [N] or [C] class suffixes in the score modes. Others match a
 * typed text back to an offer and judge whether a mapping fills the required rows. CImportSource
 * owns the opened file, an in-memory connection the chosen table is loaded into, and the record
 * set over it. Calls go Open, SelectTable, then IndexKeyColumns when wanted; Close releases all of
 * it except the path.
 */
#include "admin/ImportSource.h"

#include "platform/log/Log.h"

#include <QFileInfo>

namespace admin {
namespace {

// Whether the row's text (row 1 is entry 0) maps a source column.
bool Mapped(const QStringList& texts, int row) {
    // QStringList::value gives an empty string past the end, so a list shorter than the rows
    // counts the missing rows as unmapped; blanks alone also count as unmapped.
    return !texts.value(row - 1).trimmed().isEmpty();
}

} // namespace

QString ImportFileFilter() {
    // Description and pattern alternate, separated by '|'.
    return QStringLiteral("Microsoft Excel  文件 (*.xls)|*.xls|Microsoft Access 数据库 (*.mdb)|*.mdb|"
                          "Microsoft Foxpro 文件 (*.dbf)|*.dbf||");
}

QString ImportFileTitle() {
    return QStringLiteral("选择数据来源文件");
}

// Row order is relied on elsewhere: ImportMappingRefusal and IndexKeyColumns read rows by
// position, so the keys come first (student number, or name then class) and the two papers follow.
QStringList ImportTargetFields(int mode) {
    switch (mode) {
    case IMPORT_SCORES_BY_NUMBER:
        return {QStringLiteral("学号[字符型,9位]"), QStringLiteral("I卷"), QStringLiteral("II卷")};
    case IMPORT_SCORES_BY_NAME:
        return {QStringLiteral("姓名[字符型,8位]"), QStringLiteral("班级"), QStringLiteral("I卷"),
                QStringLiteral("II卷")};
    default:
        return {QStringLiteral("学号[字符型,9位]"), QStringLiteral("姓名[字符型,8位]"),
                QStringLiteral("性别[字符型,2位]"), QStringLiteral("班级[数值型]"),
                QStringLiteral("序号[数值型]"),     QStringLiteral("在读[字符型,2位]"),
                QStringLiteral("文理[字符型,2位]"), QStringLiteral("AB班[字符型,1位]"),
                QStringLiteral("类别[字符型,2位]")};
    }
}

QString ImportMapCaption(int mode) {
    switch (mode) {
    case IMPORT_SCORES_BY_NUMBER:
        return QStringLiteral("按学号导入考试成绩");
    case IMPORT_SCORES_BY_NAME:
        return QStringLiteral("按学生姓名导入考试成绩");
    default:
        return QStringLiteral("学生名单导入");
    }
}

bool SameImportName(const QString& a, const QString& b) {
    // Example: " Name" and "name " compare equal, while "Name1" does not.
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// The first match wins, so of two headers that differ only in case or blanks the earlier column is
// used.
int ImportFieldIndex(const db::Recordset& records, const QString& name) {
    for (int i = 0; i < records.FieldCount(); ++i)
        if (SameImportName(records.FieldName(i), name))
            return i;
    return -1;
}

std::optional<QStringList> ImportOffers(const db::Recordset& records, int mode, QString* refused,
                                        QString* refusedKind) {
    QStringList offers;
    for (int i = 0; i < records.FieldCount(); ++i) {
        const QString name = records.FieldName(i).trimmed();
        // The roster mode offers bare names and never refuses a column, whatever its type.
        if (mode != IMPORT_SCORES_BY_NUMBER && mode != IMPORT_SCORES_BY_NAME) {
            offers << name;
            continue;
        }
        switch (importsrc::ClassOfType(records.FieldType(i))) {
        case importsrc::ColumnClass::Numeric:
            offers << name + QStringLiteral("[N]");
            break;
        case importsrc::ColumnClass::Character:
            offers << name + QStringLiteral("[C]");
            break;
        case importsrc::ColumnClass::None:
            if (refused)
                *refused = name;
            if (refusedKind)
                *refusedKind = importsrc::KindOfType(records.FieldType(i));
            // Returning at the first unclassed column drops the offers built so far; the caller
            // gets only the refusal.
            return std::nullopt;
        }
    }
    return offers;
}

// Example: "成绩[N]" gives column "成绩", class 'N'; "成绩[" gives hasClass true with a null
// classLetter, since bracket + 1 equals the size; "成绩" gives no class.
ImportColumnRef SplitImportOffer(const QString& text) {
    ImportColumnRef ref;
    const qsizetype bracket = text.indexOf(QLatin1Char('['));
    if (bracket < 0) {
        ref.column = text;
        return ref;
    }
    ref.column = text.left(bracket);
    ref.hasClass = true;
    ref.classLetter = bracket + 1 < text.size() ? text.at(bracket + 1) : QChar();
    return ref;
}

// Exact offers and empty texts pass through unchanged. In a score mode a typed "分数" is compared
// with the column part of each offer and so becomes "分数[N]". The roster mode compares whole
// offers, which carry no suffix.
QString ImportChosenOffer(int mode, const QStringList& offers, const QString& text) {
    if (text.trimmed().isEmpty() || offers.contains(text))
        return text;
    const bool classed = mode == IMPORT_SCORES_BY_NUMBER || mode == IMPORT_SCORES_BY_NAME;
    for (const QString& offer : offers)
        if (SameImportName(classed ? SplitImportOffer(offer).column : offer, text))
            return offer;
    return text;
}

// Example, by number: texts {"学号[C]", "", "II卷[N]"} map rows 1 and 3, so the empty string
// (accepted) is returned; {"学号[C]"} alone lacks both papers and is refused.
QString ImportMappingRefusal(int mode, const QStringList& texts) {
    switch (mode) {
    case IMPORT_SCORES_BY_NUMBER:
        if (Mapped(texts, 1) && (Mapped(texts, 2) || Mapped(texts, 3)))
            return {};
        return QStringLiteral("对不起，除学号字段外，\n还必须至少选择I卷或II卷中的一项！");
    case IMPORT_SCORES_BY_NAME:
        if (Mapped(texts, 1) && Mapped(texts, 2) && (Mapped(texts, 3) || Mapped(texts, 4)))
            return {};
        return QStringLiteral("对不起，除姓名和班级字段外，\n还必须至少选择I卷或II卷中的一项！");
    default:
        if (Mapped(texts, 1) && Mapped(texts, 2))
            return {};
        return QStringLiteral("对不起，必须导入学号和姓名！");
    }
}

CImportSource::CImportSource() = default;

CImportSource::~CImportSource() = default;

// m_path is assigned before the file is constructed, so Path() still names the file if
// constructing it throws.
void CImportSource::Open(const QString& path) {
    Close();
    m_path = path;
    m_file = std::make_unique<importsrc::SourceFile>(path);
}

importsrc::SourceKind CImportSource::Kind() const {
    // Without a file Kind reports Access, so PicksTable is true and FirstRowNumber is 1.
    return m_file ? m_file->Kind() : importsrc::SourceKind::Access;
}

bool CImportSource::PicksTable() const {
    return Kind() != importsrc::SourceKind::FoxPro;
}

QStringList CImportSource::Tables() const {
    return m_file ? m_file->Tables() : QStringList();
}

QString CImportSource::FileTable() const {
    return m_file ? QFileInfo(m_file->Path()).fileName() : QString();
}

// The previous record set is closed before the reload; the in-memory connection is opened once and
// reused by later tables until Close.
void CImportSource::SelectTable(const QString& table) {
    if (!m_file)
        throw db::DbError(db::DbError::kNotOpen, QStringLiteral("没有打开数据来源文件。"));
    m_records.Close();
    if (!m_connection.IsOpen())
        m_connection.OpenFile(QStringLiteral(":memory:"));
    m_file->Load(table, m_connection);
    m_records = importsrc::SelectLoaded(m_connection, table);
    m_strTable = table;
}

const importsrc::ErrorCells& CImportSource::ErrorCells() const {
    static const importsrc::ErrorCells none;
    // Until a table is selected the static empty set is returned, so the reference stays valid
    // whatever the state of the source.
    return m_file && !m_strTable.isEmpty() ? m_file->LoadedErrorCells() : none;
}

int CImportSource::FirstRowNumber() const {
    return Kind() == importsrc::SourceKind::Workbook ? 2 : 1;
}

// keys stays 0 in the roster mode, so nothing is indexed. A key typed without a class, or naming
// no field, is skipped. Class 'N' indexes the column as numeric and any other letter as character.
// The field's own name is used, not the mapped text.
void CImportSource::IndexKeyColumns(int mode, const QStringList& texts) {
    int keys = 0;
    if (mode == IMPORT_SCORES_BY_NUMBER)
        keys = 1;
    else if (mode == IMPORT_SCORES_BY_NAME)
        keys = 2; // name and class
    for (int row = 1; row <= keys; ++row) {
        const ImportColumnRef key = SplitImportOffer(texts.value(row - 1).trimmed());
        const int field = ImportFieldIndex(m_records, key.column);
        if (!key.hasClass || field < 0)
            continue;
        try {
            importsrc::IndexColumn(m_connection, m_strTable, m_records.FieldName(field),
                                   key.classLetter == u'N' ? importsrc::ColumnClass::Numeric
                                                           : importsrc::ColumnClass::Character);
        } catch (const db::DbError& e) {
            // Lookups still work without the index, only slower.
            qCInfo(vlog::io) << "no index on the import key" << key.column << ":" << e.Message();
        }
    }
}

// The record set is closed before the connection it reads from, then the file is dropped; m_path
// is kept.
void CImportSource::Close() {
    m_records.Close();
    m_connection.Close();
    m_file.reset();
    m_strTable.clear();
}

} // namespace admin
