/*
 * Gives Reader its default Read and Stream, each built on the other, so a reader must override at
 * least one of them. Also holds the helpers every reader shares: the unreadable-file error, the
 * refusal of database files, the size text, number parsing and formatting, and date text.
 */
#include "platform/import/Reader.h"

#include "platform/import/Source.h"

#include "platform/db/FileGuard.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTime>

#include <cmath>

namespace importsrc {

// Collects the streamed columns and rows into one SourceTable through a local sink, moving each
// row in, while Stream writes the error cells straight into the result.
SourceTable Reader::Read(const QString& table) const {
    struct Collect : TableSink {
        SourceTable* out = nullptr;
        void Columns(const QStringList& names, const QStringList& types) override {
            out->names = names;
            out->types = types;
        }
        void Row(std::vector<db::Variant>& values) override { out->rows.push_back(std::move(values)); }
    };
    SourceTable out;
    Collect collect;
    collect.out = &out;
    Stream(table, collect, &out.errorCells);
    return out;
}

// Reads the whole table first and only then hands it on, so nothing is streamed early; `errors`
// must not be null.
void Reader::Stream(const QString& table, TableSink& sink, ErrorCells* errors) const {
    SourceTable read = Read(table);
    sink.Columns(read.names, read.types);
    for (std::vector<db::Variant>& row : read.rows)
        sink.Row(row);
    *errors = std::move(read.errorCells);
}

QString ShownPath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

db::DbError UnreadableSource(const QString& path, const QString& kindName, const QString& reason) {
    return db::DbError(kUnreadableSource,
                       QStringLiteral("无法读取%1“%2”：%3").arg(kindName, ShownPath(path), reason));
}

void RefuseDatabaseFile(const QString& path) {
    if (db::IsDatabaseFile(path, db::FileUse::kRead))
        throw db::DbError(kUnreadableSource, db::DatabaseFileRefusal());
}

void CheckReadable(const QString& path, const QString& kindName) {
    const QFileInfo info(path);
    if (!info.exists())
        throw UnreadableSource(path, kindName, QStringLiteral("文件不存在。"));
    if (!info.isFile() || !info.isReadable())
        throw UnreadableSource(path, kindName, QStringLiteral("文件不能打开。"));
}

QString FileSizeText(const QString& path) {
    const qint64 bytes = QFileInfo(path).size();
    // Sizes from 1 MiB up get one decimal, so 29779558 bytes gives "28.4 MB". Smaller sizes round
    // up to whole KB, so 655000 bytes gives (655000+1023)/1024 = 640 KB, and 0 bytes gives "0 KB".
    if (bytes >= 1024 * 1024)
        return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1) +
               QStringLiteral(" MB");
    return QString::number((bytes + 1023) / 1024) + QStringLiteral(" KB");
}

QString NumberText(double value) {
    return db::Variant(value).ToString();
}

bool ParseNumber(const QString& text, double* value) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok); // C locale: '.' is the decimal point
    if (ok)
        *value = v;
    return ok;
}

bool IsNumbersOwnText(const QString& text, double* value) {
    double number = 0;
    // The text must survive the round trip: "85.50" parses to 85.5, but NumberText gives "85.5",
    // so it is refused and `value` stays untouched.
    if (!ParseNumber(text, &number) || !std::isfinite(number) || NumberText(number) != text)
        return false;
    *value = number;
    return true;
}

QString DateTimeText(int year, int month, int day, long long msOfDay) {
    const QDate date(year, month, day);
    // An impossible date, such as month 13, gives an empty string.
    if (!date.isValid())
        return {};
    QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
    // Zero or negative times leave the date alone. The remainder folds a day or more back into one
    // day: 90000000 ms becomes 3600000, which gives "01:00:00".
    if (msOfDay > 0)
        text += QLatin1Char(' ') + QTime::fromMSecsSinceStartOfDay(static_cast<int>(msOfDay % 86400000LL))
                                       .toString(QStringLiteral("HH:mm:ss"));
    return text;
}

} // namespace importsrc
