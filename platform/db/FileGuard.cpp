/*
 * Keeps a registry, per owner, of a database's file names, its journal names and names kept from
 * writes, asks veltora_guard_open_of to refuse opens of them, and answers whether a path is one of
 * them. GuardDatabaseFiles replaces an owner's entry, GuardWrittenName adds to an existing entry,
 * and UnguardDatabaseFiles drops it. All three, and IsDatabaseFile, hold one mutex over the
 * registry. A path matches by device and inode when it exists, or by its place, which is the
 * identity of the folder the system opens plus the last name, so files not yet created match too.
 */
#include "platform/db/FileGuard.h"

#include "platform/db/Connection.h"
#include "platform/db/OpenGuard.h"
#include "platform/log/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <vector>

namespace db {
namespace {

// A device and inode pair names one file whatever path reaches it, so hard links and other
// spellings compare equal.
struct Identity {
    dev_t device;
    ino_t inode;
    bool operator==(const Identity&) const = default;
};

// Uses stat, which follows links, so a link yields its target's identity; empty when nothing can
// be stat'ed there, for example before the file exists.
std::optional<Identity> IdentityOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return Identity{status.st_dev, status.st_ino};
}

// The name `path` finally stands for: symbolic links followed (also one that leads nowhere yet),
// its folder's name made canonical, so that two spellings of one place compare equal.
QString ResolvedName(const QString& path) {
    QString name = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        if (::lstat(QFile::encodeName(name).constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            break;
        const QString target = QFile::symLinkTarget(name);
        if (target.isEmpty())
            break;
        // QFile::symLinkTarget gives an absolute path, so each hop restarts from the root rather
        // than from the link's folder.
        name = QDir::cleanPath(target);
    }
    const QFileInfo info(name);
    // canonicalFilePath is empty when the folder does not exist; the name reached by the loop is
    // then returned as it is.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? name : QDir(folder).filePath(info.fileName());
}

struct Guarded {
    const void* owner;
    QStringList names;        // the database's names and its journals'
    QStringList writtenNames; // kept from writes only
    std::optional<Identity> database;
};

std::mutex& RegistryMutex() {
    static std::mutex mutex;
    return mutex;
}

// Shared by every call here; read or changed only while RegistryMutex is held.
std::vector<Guarded>& Registry() {
    static std::vector<Guarded> registry;
    return registry;
}

bool Matches(const QString& name, const QByteArray& place, const std::optional<Identity>& identity) {
    // Comparing places catches a name that does not exist yet, such as a journal; comparing
    // identities catches another path to an existing file.
    if (PlaceOf(name) == place)
        return true;
    return identity && IdentityOf(name) == identity;
}

// Every open of the process refuses the file under `name`, and where a link there leads (for a
// name kept from writes, every open that writes). False when that cannot be done.
bool GuardOpens(const void* owner, const QString& name, bool keepIdentity, bool writesOnly) {
    QStringList names{name};
    if (const QString resolved = ResolvedName(name); resolved != name)
        names << resolved;
    bool guarded = true;
    for (const QString& each : names)
        if (!veltora_guard_open_of(owner, QFile::encodeName(each).constData(), keepIdentity ? 1 : 0,
                                   writesOnly ? 1 : 0)) {
            qCWarning(vlog::db) << "cannot guard the opens of" << each;
            guarded = false;
        }
    return guarded;
}

} // namespace

// Walks `path` as the system would, also following a link in the last component. On success it
// returns 0 with *folder an O_PATH descriptor the caller must close, *name the last component and
// *status its lstat data, zeroed when it is missing. Otherwise it returns an errno value and
// leaves no descriptor open. For example, "a/b" opens "a" and names "b", "x" opens ".", "/x" opens
// "/", and "dir/" opens "dir" and names ".".
int OpenPlace(const QByteArray& path, int* folder, QByteArray* name, struct stat* status) {
    constexpr int kMaxLinks = 40;
    QByteArray text = path;
    int from = AT_FDCWD;
    int held = -1;
    // hops runs from 0 to 40, so 40 links are followed and a 41st gives ELOOP.
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        const qsizetype slash = text.lastIndexOf('/');
        const QByteArray folderText = slash < 0    ? QByteArray(".")
                                      : slash == 0 ? QByteArray("/")
                                                   : text.left(slash);
        QByteArray last = text.mid(slash + 1);
        if (last.isEmpty())
            last = "."; // a name that ends in a slash names a folder
        // A relative folderText is taken from `from`, the folder of the link last read; an
        // absolute one ignores it.
        const int next = ::openat(from, folderText.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0) {
            const int error = errno;
            if (held >= 0)
                ::close(held);
            return error;
        }
        // The previous folder is closed only after the next one is open, because openat may still
        // need it as `from`.
        if (held >= 0)
            ::close(held);
        held = next;
        *status = {};
        if (::fstatat(held, last.constData(), status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                const int error = errno;
                ::close(held);
                return error;
            }
            *status = {};
        } else if (S_ISLNK(status->st_mode)) {
            QByteArray link(PATH_MAX, '\0');
            const ssize_t length = ::readlinkat(held, last.constData(), link.data(), size_t(link.size()));
            // A length equal to the buffer size means the target may have been cut off.
            if (length < 0 || length >= link.size()) {
                const int error = length < 0 ? errno : ENAMETOOLONG;
                ::close(held);
                return error;
            }
            text = link.left(length);
            from = held; // a relative link leads on from its own folder
            continue;
        }
        *folder = held;
        *name = last;
        return 0;
    }
    ::close(held);
    return ELOOP;
}

QByteArray PlaceOf(const QString& path) {
    // Where the system takes the name: the folder it opens, told by its identity.
    int held = -1;
    QByteArray name;
    struct stat status {};
    // Example: a folder with device 2049 and inode 131 and the last name app.db give
    // "2049:131/app.db".
    if (OpenPlace(QFile::encodeName(path), &held, &name, &status) == 0) {
        struct stat folderStatus {};
        const bool known = ::fstat(held, &folderStatus) == 0;
        ::close(held);
        if (known)
            return QByteArray::number(static_cast<qulonglong>(folderStatus.st_dev)) + ':' +
                   QByteArray::number(static_cast<qulonglong>(folderStatus.st_ino)) + '/' + name;
    }
    // When the walk fails, the place falls back to the resolved name's folder identity, or to the
    // resolved name itself when that folder cannot be stat'ed.
    const QString resolved = ResolvedName(path);
    const QFileInfo info(resolved);
    const std::optional<Identity> folder = IdentityOf(info.absolutePath());
    if (!folder)
        return resolved.toUtf8();
    return QByteArray::number(static_cast<qulonglong>(folder->device)) + ':' +
           QByteArray::number(static_cast<qulonglong>(folder->inode)) + '/' + info.fileName().toUtf8();
}

QString DatabaseFileRefusal() {
    // The text says, in Chinese, that the database file the program is using cannot be chosen.
    return QStringLiteral("不能选用程序正在使用的数据库文件。");
}

bool IsDatabaseFile(const QString& path, FileUse use) {
    // Resources compiled into the program are no files.
    if (path.isEmpty() || path.startsWith(u':'))
        return false;
    const std::lock_guard lock(RegistryMutex());
    // An empty registry answers at once, without touching the file system.
    if (Registry().empty())
        return false;
    const std::optional<Identity> identity = IdentityOf(path);
    const QByteArray place = PlaceOf(path);
    for (const Guarded& guarded : Registry()) {
        // A path that is the database itself, under any name, matches before any names are
        // compared.
        if (identity && identity == guarded.database)
            return true;
        for (const QString& name : guarded.names)
            if (Matches(name, place, identity))
                return true;
        // Names kept from writes count only when the caller means to write.
        if (use == FileUse::kWrite)
            for (const QString& name : guarded.writtenNames)
                if (Matches(name, place, identity))
                    return true;
    }
    return false;
}

bool GuardDatabaseFiles(const void* owner, const QString& databasePath, const QString& sqlitePath) {
    Guarded guarded{owner, {}, {}, IdentityOf(sqlitePath.isEmpty() ? databasePath : sqlitePath)};
    for (const QString& base : {databasePath, sqlitePath}) {
        // Skips an empty base, and one equal to databasePath, so the same suffixes are not added
        // twice.
        if (base.isEmpty() || guarded.names.contains(base))
            continue;
        guarded.names << base;
        for (const char* suffix : kJournalSuffixes)
            guarded.names << base + QLatin1String(suffix);
    }
    const std::lock_guard lock(RegistryMutex());
    // The owner's earlier entry and guards are dropped first, so a second call replaces rather
    // than adds.
    std::erase_if(Registry(), [owner](const Guarded& g) { return g.owner == owner; });
    veltora_unguard_opens_of(owner);
    bool all = true;
    for (const QString& name : guarded.names)
        all = GuardOpens(owner, name, name == databasePath || name == sqlitePath, false) && all;
    // The entry is stored even when some guards failed, so IsDatabaseFile still reports those
    // names.
    Registry().push_back(std::move(guarded));
    return all;
}

// Does nothing for an owner without an entry from GuardDatabaseFiles, and adds each path only
// once.
void GuardWrittenName(const void* owner, const QString& path) {
    const std::lock_guard lock(RegistryMutex());
    for (Guarded& guarded : Registry())
        if (guarded.owner == owner && !guarded.writtenNames.contains(path)) {
            guarded.writtenNames << path;
            GuardOpens(owner, path, false, true);
        }
}

void UnguardDatabaseFiles(const void* owner) {
    const std::lock_guard lock(RegistryMutex());
    std::erase_if(Registry(), [owner](const Guarded& g) { return g.owner == owner; });
    veltora_unguard_opens_of(owner);
}

} // namespace db
