/*
 * Runs the dialog side of an import and turns its failures into messages. RunImportRoad asks for a
 * file, then has the user pick a table unless the file is itself the table. It refuses a score
 * import at the first column of no class, then fills and shows the field map and indexes the key
 * columns that the map names. It reports how it ended through ImportRoadEnd: rows are read only on
 * Mapped, with the source still open on the chosen table. The remaining functions word
 * database-full, file-size and memory failures for the user and log them.
 */
#include "admin/ImportRoad.h"

#include "admin/TablePickDlg.h"
#include "data/DataFiles.h"
#include "platform/import/Reader.h"
#include "platform/log/Log.h"
#include "platform/res/StringTable.h"
#include "platform/ui/FileDialog.h"

namespace admin {
ImportRoadEnd RunImportRoad(QWidget* parent, int mode, CImportSource& source, CImportFieldMapDlg& map) {
    const QString path = ui::GetOpenFileName(parent, ImportFileFilter(), ImportFileTitle());
    if (path.isEmpty())
        return ImportRoadEnd::NoFile;
    // Open closes whatever the source held before, so a source passed in twice starts clean.
    source.Open(path);

    QString table;
    // PicksTable is false only for SourceKind::FoxPro, where the table is the file itself and is
    // named by its file name with extension.
    if (source.PicksTable()) {
        CTablePickDlg pick;
        for (const QString& name : source.Tables())
            pick.AddTable(name);
        // Cancelling the pick closes the source so no connection or loaded file outlives the road.
        if (pick.DoModal() != ui::IDOK) {
            source.Close();
            return ImportRoadEnd::TableCancelled;
        }
        table = pick.GetSelection();
    } else {
        table = source.FileTable();
    }
    // SelectTable loads the table into the source's in-memory connection; an empty or unknown name
    // throws db::DbError, which reaches the caller of RunImportRoad.
    source.SelectTable(table);

    QString refused, kind;
    // In a score mode one unclassed column refuses the whole source, mapped or not; refused and
    // kind then name that column for the message.
    const std::optional<QStringList> offers = ImportOffers(source.Records(), mode, &refused, &kind);
    if (!offers) {
        // The column is named with what it holds: the user can drop or convert it in the file.
        ui::MessageBox(
            parent,
            QStringLiteral(
                "数据导入时不支持该种数据类型！（字段“%1”中是%2，成绩导入只能使用数字或普通文字的字段）")
                .arg(refused, kind),
            InfoCaption(), ui::MB_ICONERROR);
        source.Close();
        return ImportRoadEnd::Unsupported;
    }
    // The offers join the map in field order, with their [N]/[C] suffixes in the score modes.
    for (const QString& offer : *offers)
        map.JoinFieldNames(offer);
    map.SetImportMode(mode);
    if (map.DoModal() != ui::IDOK)
        return ImportRoadEnd::MapCancelled;
    // The key columns are known only from the accepted mapping, so indexing waits until the map
    // returns IDOK.
    source.IndexKeyColumns(mode, map.GetMappedTexts());
    return ImportRoadEnd::Mapped;
}

// A full disk gets a short text of its own; any other failure is followed by the reason
// data::DatabaseFailureReason gives.
QString ImportNotDoneText(const db::DbError& error) {
    if (data::IsDiskFull(error))
        return QStringLiteral("磁盘已满，导入没有完成，数据库没有改变。");
    return QStringLiteral("导入没有完成，数据库没有改变。\n") + data::DatabaseFailureReason(error);
}

void ShowImportError(QWidget* parent, const db::DbError& error) {
    // A source is loaded into a temporary file before anything is written: a full disk or the
    // file size limit stops it there, in SQLite's words unless told here.
    const QString text = data::IsDiskFull(error) || data::IsFileSizeLimit(error)
                             ? ImportNotDoneText(error)
                             : FormatText(QStringLiteral("错误信息:%s"), error.Message());
    ui::MessageBox(parent, text, res::LoadString(IDS_INFO_CAPTION), ui::MB_OK);
}

void ShowImportNotDone(QWidget* parent, const char* what, const db::DbError& error) {
    qCWarning(vlog::db) << what << "not done, rolled back:" << error.Message();
    ShowMessage(parent, ImportNotDoneText(error), ui::MB_ICONERROR);
}

QString ImportTooLargeText(const QString& path) {
    return QStringLiteral("文件太大，无法导入：") + importsrc::ShownPath(path);
}

// Close runs before the message box, so the loaded file and the in-memory connection are released
// while the user reads the message.
void ShowImportTooLarge(QWidget* parent, const char* what, CImportSource& source) {
    const QString path = source.Path();
    source.Close();
    qCWarning(vlog::io) << what << "ran out of memory on" << path;
    ShowMessage(parent, ImportTooLargeText(path), ui::MB_ICONERROR);
}

} // namespace admin
