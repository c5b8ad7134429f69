#include "data/Upgrade.h"

#include "data/Schema.h"
#include "data/TotalsState.h"
#include "platform/db/Transaction.h"
#include "platform/log/Log.h"
#include "platform/text/Gbk.h"

#include <QByteArray>
#include <QSet>

#include <sqlite3.h>

#include <cstring>

namespace data {
namespace {

QSet<QString> ColumnNames(db::Connection& connection, const QString& table) {
    db::Recordset rs = connection.Execute(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(table));
    QSet<QString> names;
    for (int i = 0; i < rs.FieldCount(); ++i)
        names.insert(rs.FieldName(i).toLower());
    return names;
}

// Adds each column to the table unless the table has it already.
void AddMissingColumns(db::Connection& connection, const QString& table,
                       const QList<std::pair<QString, QString>>& columns) {
    const QSet<QString> present = ColumnNames(connection, table);
    for (const auto& [name, type] : columns) {
        if (!present.contains(name.toLower()))
            connection.Execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, name, type));
    }
}

// The tables and columns the upgrade looks after, with the columns it adds.
const QList<std::pair<QString, QString>>& AddedColumns() {
    static const QList<std::pair<QString, QString>> columns{
        {QStringLiteral("kh"), QStringLiteral("char(4)")},
        {QStringLiteral("grade"), QStringLiteral("char(5)")},
        {QStringLiteral("xjType"), QStringLiteral("char(2)")},
        {QStringLiteral("AB"), QStringLiteral("char(1)")}};
    return columns;
}

const QStringList& UpgradedTables() {
    static const QStringList tables{QStringLiteral("tavrinName"), QStringLiteral("tavrinKSK")};
    return tables;
}

bool MarkDue(db::Connection& connection) {
    return HoldsProgramTables(connection) &&
           connection.Execute(QStringLiteral("PRAGMA application_id")).Field(0).ToInt64() != kApplicationId;
}

// Whether the upgrade would write anything: a column or table to add, a grade code to fill, the
// program's mark to set. Read only, so that a file another window has upgraded already (perhaps
// while it writes for a long time) needs no write lock at all. Notes the missing tables.
bool HasWork(db::Connection& connection, UpgradeOutcome& outcome) {
    bool work = false;
    for (const QString& table : UpgradedTables()) {
        if (!HasTable(connection, table)) {
            outcome.missingTables << table;
            continue;
        }
        const QSet<QString> present = ColumnNames(connection, table);
        for (const auto& column : AddedColumns())
            work = work || !present.contains(column.first.toLower());
        // Asked only while nothing else is due, so only of a table that has the column.
        work = work ||
               !connection.Execute(QStringLiteral("SELECT 1 FROM %1 WHERE grade IS NULL LIMIT 1").arg(table))
                    .IsEOF();
    }
    if (outcome.missingTables.isEmpty())
        work = work || !HasTable(connection, QStringLiteral("tavrinSumState")) ||
               !HasTable(connection, QStringLiteral("tavrinSumKM"));
    return work || MarkDue(connection);
}

} // namespace

bool IsBusy(const UpgradeOutcome& outcome) {
    const int primary = outcome.error ? outcome.error->Code() & 0xFF : 0;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool NeedsUpgrade(const QString& storedVersion) {
    const QByteArray stored = text::ToGbk(storedVersion);
    return std::strcmp(kDataVersion, stored.constData()) > 0;
}

UpgradeOutcome RunUpgrade(db::Connection& connection) {
    UpgradeOutcome outcome;
    try {
        {
            const db::Transaction look(connection, db::Transaction::Kind::kRead);
            if (!HasWork(connection, outcome)) {
                outcome.complete = outcome.missingTables.isEmpty();
                return outcome;
            }
            outcome.missingTables.clear();
        }
        // Another window started at the same moment may be upgrading the same file: this one
        // waits for that write, then reads the columns as it left them and finds its work done.
        db::Transaction transaction(connection);
        for (const QString& table : UpgradedTables()) {
            if (!HasTable(connection, table)) {
                outcome.missingTables << table;
                continue;
            }
            // Exam numbers and grade codes, then student category and A/B group.
            AddMissingColumns(connection, table, AddedColumns());
            connection.Execute(
                QStringLiteral("UPDATE %1 SET grade=substr(studentid,1,5) WHERE grade IS NULL").arg(table));
        }
        // The record of out-of-date totals, and of the subjects of each total, came after the
        // first files were made.
        if (outcome.missingTables.isEmpty())
            AddTotalsStateTable(connection);
        if (MarkDue(connection))
            MarkDatabase(connection);
        transaction.Commit();
        outcome.complete = outcome.missingTables.isEmpty();
        if (!outcome.complete)
            qCInfo(vlog::db) << "upgrade: the database lacks" << outcome.missingTables;
    } catch (const db::DbError& e) {
        outcome.error = e;
        qCInfo(vlog::db) << "upgrade failed and was rolled back:" << e.Message();
    }
    return outcome;
}

bool UpgradeDatabase(db::Connection& connection) {
    return RunUpgrade(connection).complete;
}

} // namespace data
