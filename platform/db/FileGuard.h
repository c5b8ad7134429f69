#pragma once
// The files of the program's open databases, kept from everything the program reads or writes
// outside SQLite. Opening and closing any descriptor of a database file drops every record lock
// the process holds on it, SQLite's own among them, and another session could then take the
// journal for an orphan; a save over one of those files replaces the database or its journal.
// So every file the program opens or writes on its own (pictures, tips, help, templates, import
// sources, exports, saves) is first asked about here.

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

namespace db {

enum class FileUse { kRead, kWrite };

// "不能选用程序正在使用的数据库文件。": what the user is told of a refused file.
QString DatabaseFileRefusal();

// True when `path` is one of the files of a connection open in this process: its database file,
// its journal or index file (-wal, -shm, -journal), and for a write also the names its owner
// keeps from writes (Connection::KeepFromWrites). A file is told by its identity (device and
// inode, so that a symbolic link, a hard link or another spelling of the name is caught) and, for
// one that does not exist (yet), by its place (PlaceOf).
bool IsDatabaseFile(const QString& path, FileUse use);

// Where `path` finally leads, as a key that two spellings of one place share: symbolic links
// followed (also one that leads nowhere yet), the folder told by its identity (device and inode)
// so that one folder reached under two paths (a bind mount, a linked parent folder) is one, and
// the file's name in it. A folder that is not there is told by its resolved name.
QByteArray PlaceOf(const QString& path);

// Where `path` leads as the system finds it: its folder opened once (O_PATH; links in it followed
// by the system, a ".." taken after them, no text cleaned first), then a link at the last name
// followed the same way from the link's own folder, until the name is no link. On success (0)
// `*folder` is that folder's descriptor, which the caller closes, `*name` the last name and
// `*status` what is there (st_mode 0: nothing); else the errno of the failure.
int OpenPlace(const QByteArray& path, int* folder, QByteArray* name, struct stat* status);

// The connections' side of the rule (Connection.cpp): `owner` has `databasePath` open, which
// SQLite itself knows as `sqlitePath` (symbolic links followed); written names add to it; the
// close forgets them all. The program's own open (OpenGuard.h) follows the same rule: the
// database's files are refused to every open, a name kept from writes to every open that writes
// or may create it. GuardDatabaseFiles is false when the opens of a file could not be guarded;
// the connection is then not opened.
bool GuardDatabaseFiles(const void* owner, const QString& databasePath, const QString& sqlitePath);
void GuardWrittenName(const void* owner, const QString& path);
void UnguardDatabaseFiles(const void* owner);

} // namespace db
