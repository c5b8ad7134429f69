// The files of an open database that nothing outside SQLite may open or write.

#include "platform/db/FileGuard.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "tests/common/BindMount.h"
#include "tests/common/OtherProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <sys/syscall.h>
#include <thread>
#include <utility>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/db/OpenGuard.h"

namespace {

using db::FileUse;
using db::IsDatabaseFile;

class FileGuard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir("other"));
        path = dir.filePath("veltora.mdb");
        connection.OpenFile(path, {}, true);
        connection.Execute("CREATE TABLE t (x INTEGER)");
    }
    bool Refused(const QString& name, FileUse use = FileUse::kRead) const {
        return IsDatabaseFile(name, use);
    }

    QTemporaryDir dir;
    QString path;
    db::Connection connection;
};

TEST_F(FileGuard, TheDatabaseItsJournalAndItsIndexAreToldByIdentityAndByName) {
    ASSERT_TRUE(QFile::exists(path + "-wal"));
    for (const QString& name : {path, path + "-wal", path + "-shm", dir.path() + "/other/../veltora.mdb"}) {
        EXPECT_TRUE(Refused(name)) << name.toStdString();
        EXPECT_TRUE(Refused(name, FileUse::kWrite)) << name.toStdString();
    }
    // Any other name of the same file: a symbolic link, a link to the link, a hard link elsewhere.
    ASSERT_TRUE(QFile::link(path, dir.filePath("other/picture.jpg")));
    ASSERT_TRUE(QFile::link(dir.filePath("other/picture.jpg"), dir.filePath("chain.bmp")));
    ASSERT_EQ(::link(QFile::encodeName(path + "-wal").constData(),
                     QFile::encodeName(dir.filePath("other/hard.txt")).constData()),
              0);
    EXPECT_TRUE(Refused(dir.filePath("other/picture.jpg")));
    EXPECT_TRUE(Refused(dir.filePath("chain.bmp"), FileUse::kWrite));
    EXPECT_TRUE(Refused(dir.filePath("other/hard.txt")));
    // A rollback journal that does not exist now would be met by the next start: a save under
    // its name, or through a link that leads there, is refused too.
    ASSERT_FALSE(QFile::exists(path + "-journal"));
    ASSERT_TRUE(QFile::link(path + "-journal", dir.filePath("other/export.xls")));
    EXPECT_TRUE(Refused(path + "-journal", FileUse::kWrite));
    EXPECT_TRUE(Refused(dir.filePath("other/export.xls"), FileUse::kWrite));

    // Files that only look alike are the user's.
    QFile same(dir.filePath("other/veltora.mdb"));
    ASSERT_TRUE(same.open(QIODevice::WriteOnly));
    same.close();
    for (const QString& name :
         {dir.filePath("other/veltora.mdb"), dir.filePath("veltora.md_"),
          dir.filePath("veltora.mdb-wal.orphan"), QString(), QStringLiteral(":/veltora/x")})
        EXPECT_FALSE(Refused(name, FileUse::kWrite)) << name.toStdString();

    // Closed, the files are the user's again.
    connection.Close();
    EXPECT_FALSE(Refused(path, FileUse::kWrite));
    EXPECT_FALSE(Refused(dir.filePath("other/picture.jpg")));
}

TEST_F(FileGuard, ANameKeptFromWritesIsRefusedForWritesOnly) {
    const QString twin = dir.filePath("veltora.md_");
    connection.KeepFromWrites(twin);
    EXPECT_TRUE(Refused(twin, FileUse::kWrite));
    EXPECT_FALSE(Refused(twin, FileUse::kRead));
    // A link to where the twin would be is the twin.
    ASSERT_TRUE(QFile::link(twin, dir.filePath("other/save.bmp")));
    EXPECT_TRUE(Refused(dir.filePath("other/save.bmp"), FileUse::kWrite));
    // Reopening forgets it with the rest of the old connection's files.
    connection.OpenFile(path);
    EXPECT_FALSE(Refused(twin, FileUse::kWrite));
    EXPECT_TRUE(Refused(path));
}

TEST_F(FileGuard, NamesNotThereYetAreToldThroughAnotherPathToTheirFolder) {
    const QString twin = dir.filePath("veltora.md_");
    connection.KeepFromWrites(twin);
    // The same folder under a second path: through a linked parent folder, and mounted again.
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath("other/again")));
    const QString linked = dir.filePath("other/again");
    QTemporaryDir mountPoint;
    const QByteArray answer = other_process::Ask([&] {
        QByteArray refused;
        for (const QString& folder : {linked, mountPoint.path()}) {
            if (folder == mountPoint.path() && !bind_mount::MountAgain(dir.path(), folder))
                return refused + bind_mount::kCannotMount;
            for (const char* name : {"veltora.md_", "veltora.mdb-journal", "veltora.mdb", "scores.xls"})
                refused += (Refused(folder + u'/' + QLatin1String(name), FileUse::kWrite) ? '1' : '0');
            refused += ' ';
        }
        return refused;
    });
    if (answer.endsWith(bind_mount::kCannotMount)) {
        EXPECT_EQ(answer, QByteArray("1110 ") + bind_mount::kCannotMount);
        GTEST_SKIP() << "no bind mount without the privilege for it";
    }
    EXPECT_EQ(answer, "1110 1110 ");
}

TEST_F(FileGuard, EveryOpenConnectionIsGuardedAndAMemoryDatabaseHasNoFiles) {
    db::Connection second;
    const QString other = dir.filePath("other/second.db");
    second.OpenFile(other, {}, true);
    db::Connection memory;
    memory.OpenFile(":memory:");
    EXPECT_TRUE(Refused(path));
    EXPECT_TRUE(Refused(other + "-wal"));
    second.Close();
    EXPECT_FALSE(Refused(other));
    EXPECT_TRUE(Refused(path));
    EXPECT_FALSE(Refused(":memory:", FileUse::kWrite));
}

// What an open of `name` by code outside SQLite answers: 0, or the error.
int OpenError(const QString& name, int flags, int folder = AT_FDCWD) {
    const int fd = ::openat(folder, QFile::encodeName(name).constData(), flags | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    return errno;
}

TEST_F(FileGuard, NoOpenInTheProcessButSQLitesReachesTheFilesAndTheLocksStayHeld) {
    const QString twin = dir.filePath("veltora.md_");
    connection.KeepFromWrites(twin);
    db::Transaction t(connection);
    connection.Execute("INSERT INTO t VALUES (1)");
    ASSERT_TRUE(other_process::SessionReadLockHeld(path));
    ASSERT_TRUE(other_process::WriteTransactionLockHeld(path));

    ASSERT_TRUE(QFile::link(path, dir.filePath("other/picture.jpg")));
    ASSERT_TRUE(QFile::link(path + "-journal", dir.filePath("other/export.xls"))); // leads nowhere yet
    ASSERT_TRUE(QFile::link(twin, dir.filePath("other/save.bmp")));
    ASSERT_EQ(::link(QFile::encodeName(path + "-shm").constData(),
                     QFile::encodeName(dir.filePath("other/hard.txt")).constData()),
              0);
    const int folder = ::open(QFile::encodeName(dir.filePath("other")).constData(), O_PATH | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    for (const QString& name : {path, path + "-wal", path + "-shm", dir.path() + "/other/../veltora.mdb",
                                dir.filePath("other/picture.jpg"), dir.filePath("other/hard.txt")}) {
        EXPECT_EQ(OpenError(name, O_RDONLY), EACCES) << name.toStdString();
        EXPECT_EQ(OpenError(name, O_RDWR | O_CREAT | O_TRUNC), EACCES) << name.toStdString();
    }
    EXPECT_EQ(OpenError("picture.jpg", O_RDONLY, folder), EACCES);
    // Files that are not there yet: made under their name or through a link, they are refused too.
    for (const QString& name :
         {path + "-journal", dir.filePath("other/export.xls"), twin, dir.filePath("other/save.bmp")})
        EXPECT_EQ(OpenError(name, O_WRONLY | O_CREAT), EACCES) << name.toStdString();
    EXPECT_EQ(OpenError("save.bmp", O_WRONLY | O_CREAT, folder), EACCES);
    // The standard library's streams too.
    errno = 0;
    EXPECT_EQ(std::fopen(QFile::encodeName(dir.filePath("other/picture.jpg")).constData(), "rb"), nullptr);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(std::fopen(QFile::encodeName(twin).constData(), "a+"), nullptr);
    EXPECT_FALSE(QFile::exists(path + "-journal"));
    EXPECT_FALSE(QFile::exists(twin));
    // Qt's own readers meet the same door: a file dialog guessing the type of what it lists.
    QFile file(dir.filePath("other/picture.jpg"));
    EXPECT_FALSE(file.open(QIODevice::ReadOnly));
    for (const QString& name : {path, path + "-wal", path + "-shm"})
        QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchContent);

    // All that while, SQLite writes and the locks are held.
    connection.Execute("INSERT INTO t VALUES (2)");
    EXPECT_TRUE(other_process::SessionReadLockHeld(path));
    EXPECT_TRUE(other_process::WriteTransactionLockHeld(path));
    t.Commit();
    EXPECT_EQ(connection.Execute("SELECT count(*) FROM t").Field(0).ToInt(), 2);
    EXPECT_TRUE(other_process::SessionReadLockHeld(path));

    // Every other file opens as the system opens it.
    EXPECT_EQ(OpenError(dir.filePath("other/new.txt"), O_WRONLY | O_CREAT | O_EXCL), 0);
    EXPECT_EQ(OpenError(dir.filePath("other/new.txt"), O_WRONLY | O_CREAT | O_EXCL), EEXIST);
    EXPECT_EQ(OpenError(dir.filePath("other/new.txt"), O_RDWR | O_TRUNC), 0);
    const QByteArray newName = QFile::encodeName(dir.filePath("other/new.txt"));
    for (const auto& [mode, text] : {std::pair{"w", "one"}, std::pair{"a", "two"}}) {
        FILE* stream = std::fopen(newName.constData(), mode);
        ASSERT_NE(stream, nullptr) << mode;
        EXPECT_GE(std::fputs(text, stream), 0);
        EXPECT_EQ(std::fclose(stream), 0);
    }
    FILE* stream = std::fopen(newName.constData(), "r+e");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(std::fgetc(stream), 'o');
    std::fclose(stream);
    EXPECT_EQ(other_process::Bytes(dir.filePath("other/new.txt")), "onetwo");
    EXPECT_EQ(OpenError(dir.filePath("other/none.txt"), O_RDONLY), ENOENT);
    EXPECT_EQ(OpenError(dir.filePath("other/picture.jpg"), O_RDONLY | O_NOFOLLOW), ELOOP);
    EXPECT_EQ(OpenError(dir.filePath("other"), O_RDONLY | O_DIRECTORY), 0);
    ASSERT_TRUE(QFile::link(dir.filePath("other/made.txt"), dir.filePath("dangling.txt")));
    QFile made(dir.filePath("dangling.txt"));
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    EXPECT_EQ(made.write("made"), 4);
    made.close();
    EXPECT_EQ(other_process::Bytes(dir.filePath("other/made.txt")), "made");

    // Closed, the files are the user's again.
    connection.Close();
    EXPECT_EQ(OpenError(path, O_RDONLY), 0);
    EXPECT_EQ(OpenError(twin, O_WRONLY | O_CREAT), 0);
    ::close(folder);
}

TEST_F(FileGuard, OpensInOtherThreadsMeetTheGuardWhileConnectionsComeAndGo) {
    QFile plain(dir.filePath("other/plain.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    std::atomic<bool> stop{false};
    std::atomic<int> failed{0}, reached{0};
    std::vector<std::thread> openers;
    for (int i = 0; i < 4; ++i)
        openers.emplace_back([&] {
            while (!stop) {
                if (OpenError(dir.filePath("other/plain.txt"), O_RDONLY) != 0)
                    ++failed;
                if (OpenError(dir.filePath("veltora.mdb-wal"), O_RDONLY) != EACCES)
                    ++reached;
            }
        });
    const QString other = dir.filePath("other/second.db");
    for (int i = 0; i < 100; ++i) {
        db::Connection second;
        second.OpenFile(other, {}, true);
    }
    stop = true;
    for (std::thread& t : openers)
        t.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(reached, 0);
    EXPECT_TRUE(other_process::SessionReadLockHeld(path));
}

TEST_F(FileGuard, TheTwinIsReadLikeAnyFileAndKeptFromWritesAsTheCheckSays) {
    const QString twin = dir.filePath("veltora.md_");
    QFile file(twin);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("twin");
    file.close();
    connection.KeepFromWrites(twin);
    // The program's open and IsDatabaseFile answer alike.
    EXPECT_FALSE(Refused(twin, FileUse::kRead));
    EXPECT_EQ(OpenError(twin, O_RDONLY), 0);
    EXPECT_TRUE(Refused(twin, FileUse::kWrite));
    for (const int flags : {O_WRONLY, O_RDWR, O_RDONLY | O_TRUNC, O_WRONLY | O_CREAT, O_RDONLY | O_CREAT})
        EXPECT_EQ(OpenError(twin, flags), EACCES) << flags;
    EXPECT_EQ(other_process::Bytes(twin), "twin");
}

TEST_F(FileGuard, EveryFileOfManyConnectionsIsGuarded) {
    // More connections than the first table holds names for (five names and links each).
    std::vector<std::unique_ptr<db::Connection>> connections;
    for (int i = 0; i < 40; ++i) {
        connections.push_back(std::make_unique<db::Connection>());
        connections.back()->OpenFile(dir.filePath(QStringLiteral("other/%1.db").arg(i)), {}, true);
        connections.back()->KeepFromWrites(dir.filePath(QStringLiteral("other/%1.d_").arg(i)));
    }
    for (int i = 0; i < 40; i += 13) {
        EXPECT_EQ(OpenError(dir.filePath(QStringLiteral("other/%1.db-wal").arg(i)), O_RDONLY), EACCES) << i;
        EXPECT_EQ(OpenError(dir.filePath(QStringLiteral("other/%1.d_").arg(i)), O_WRONLY | O_CREAT), EACCES)
            << i;
    }
    EXPECT_EQ(OpenError(path, O_RDONLY), EACCES);
    connections.clear();
    EXPECT_EQ(OpenError(dir.filePath("other/39.db"), O_RDONLY), 0);
    EXPECT_EQ(OpenError(path + "-wal", O_RDONLY), EACCES);
}

// A child of its own mount namespace with /proc covered, as in a chroot without it. Answers what
// it saw, or "no namespace" when the system lets it make none.
TEST_F(FileGuard, WithoutProcNoOpenReachesTheDatabaseThroughALinkFlippedMeanwhile) {
    const QString other = dir.filePath("other/plain.txt");
    QFile plain(other);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("plain");
    plain.close();
    const QString link = dir.filePath("flip.txt");
    struct stat database {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &database), 0);
    const QByteArray answer = other_process::Ask([&]() -> QByteArray {
        if (::unshare(::geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            return "no namespace";
        if (veltora_guard_can_reopen())
            return "proc still there";
        const QByteArray linkName = QFile::encodeName(link);
        const QByteArray flipName = linkName + ".new";
        std::atomic<bool> stop{false};
        std::thread flipper([&] {
            for (bool toDatabase = false; !stop; toDatabase = !toDatabase) {
                ::unlink(flipName.constData());
                if (::symlink(QFile::encodeName(toDatabase ? path : other).constData(),
                              flipName.constData()) == 0)
                    ::rename(flipName.constData(), linkName.constData());
            }
        });
        int reached = 0, opened = 0;
        for (int i = 0; i < 20000; ++i) {
            const int fd = ::open(linkName.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            ++opened;
            struct stat st {};
            if (::fstat(fd, &st) == 0 && st.st_dev == database.st_dev && st.st_ino == database.st_ino)
                ++reached;
            ::close(fd);
        }
        stop = true;
        flipper.join();
        return "reached " + QByteArray::number(reached) + " opened " + QByteArray::number(opened);
    });
    if (answer == "no namespace")
        GTEST_SKIP() << "no mount namespace without the privilege for it";
    // Without /proc a checked file cannot be opened but by its name again: nothing is opened.
    EXPECT_EQ(answer, "reached 0 opened 0");
    EXPECT_TRUE(veltora_guard_can_reopen());
    EXPECT_TRUE(other_process::SessionReadLockHeld(path));
}

// The program's open answers as the system's own for every other file: each kind of name opened
// with each set of flags, once through the program's open and once past it, on fresh copies.
TEST_F(FileGuard, EveryOtherOpenAnswersAsTheSystemsOwn) {
    const bool root = ::geteuid() == 0;
    const QStringList kinds{"file",     "folder",  "fifo",         "link",
                            "dangling", "missing", "linkToFolder", "stickyOther"};
    const auto make = [&](const QString& place, const QString& kind) {
        QDir().mkpath(place);
        const QByteArray name = QFile::encodeName(place + "/x");
        const QByteArray file = QFile::encodeName(place + "/file");
        QFile plain(place + "/file");
        if (plain.open(QIODevice::WriteOnly))
            plain.write("bytes");
        plain.close();
        if (kind == "file")
            ::link(file.constData(), name.constData());
        else if (kind == "folder")
            ::mkdir(name.constData(), 0755);
        else if (kind == "fifo")
            ::mkfifo(name.constData(), 0644);
        else if (kind == "link")
            ::symlink("file", name.constData());
        else if (kind == "dangling")
            ::symlink("nothing", name.constData());
        else if (kind == "linkToFolder")
            ::symlink(".", name.constData());
        else if (kind == "stickyOther") {
            // Another's file in a sticky folder open to all (the kernel's protected_regular).
            ::chmod(QFile::encodeName(place).constData(), 01777);
            ::link(file.constData(), name.constData());
            if (root)
                ::chown(name.constData(), 54321, 54321);
        }
        return name;
    };
    // What is left at the name afterwards: its kind and what a link leads to.
    const auto after = [](const QString& place) {
        struct stat st {};
        const QByteArray name = QFile::encodeName(place + "/x");
        QByteArray seen = ::lstat(name.constData(), &st) != 0 ? "none" : QByteArray::number(st.st_mode >> 12);
        if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) // a pipe's reader would wait
            seen += ' ' + other_process::Bytes(place + "/x") + ' ' + other_process::Bytes(place + "/nothing");
        return seen;
    };
    const int accesses[] = {O_RDONLY, O_WRONLY, O_RDWR};
    const int extras[] = {0,           O_CREAT,    O_CREAT | O_EXCL,      O_TRUNC,
                          O_DIRECTORY, O_NOFOLLOW, O_CREAT | O_DIRECTORY, O_CREAT | O_NOFOLLOW,
                          O_APPEND};
    int compared = 0;
    for (const QString& kind : kinds)
        for (const int access : accesses)
            for (const int extra : extras) {
                const int flags = access | extra | O_NONBLOCK | O_CLOEXEC;
                const QString ours = dir.filePath(QStringLiteral("m/%1").arg(compared * 2));
                const QString system = dir.filePath(QStringLiteral("m/%1").arg(compared * 2 + 1));
                ++compared;
                int fd = ::open(make(ours, kind).constData(), flags, 0644);
                const int ourAnswer = fd >= 0 ? 0 : errno;
                if (fd >= 0)
                    ::close(fd);
                fd = int(::syscall(SYS_openat, AT_FDCWD, make(system, kind).constData(), flags, 0644));
                const int systemAnswer = fd >= 0 ? 0 : errno;
                if (fd >= 0)
                    ::close(fd);
                EXPECT_EQ(ourAnswer, systemAnswer) << kind.toStdString() << " flags " << std::oct << flags;
                EXPECT_EQ(after(ours), after(system)) << kind.toStdString() << " flags " << std::oct << flags;
            }
    // The standard library's streams.
    using Fopen = FILE* (*)(const char*, const char*);
    const auto systemFopen = reinterpret_cast<Fopen>(::dlsym(RTLD_NEXT, "fopen64"));
    ASSERT_NE(systemFopen, nullptr);
    for (const QString& kind : kinds)
        for (const char* mode : {"r", "w", "a", "r+", "w+", "a+", "wx", "re"}) {
            if (kind == "fifo")
                continue; // a stream on a pipe with no other end waits
            const QString ours = dir.filePath(QStringLiteral("m/%1").arg(compared * 2));
            const QString system = dir.filePath(QStringLiteral("m/%1").arg(compared * 2 + 1));
            ++compared;
            FILE* stream = std::fopen(make(ours, kind).constData(), mode);
            const int ourAnswer = stream ? 0 : errno;
            if (stream)
                std::fclose(stream);
            stream = systemFopen(make(system, kind).constData(), mode);
            const int systemAnswer = stream ? 0 : errno;
            if (stream)
                std::fclose(stream);
            EXPECT_EQ(ourAnswer, systemAnswer) << kind.toStdString() << " mode " << mode;
            EXPECT_EQ(after(ours), after(system)) << kind.toStdString() << " mode " << mode;
        }
    EXPECT_TRUE(other_process::SessionReadLockHeld(path));
}

} // namespace
