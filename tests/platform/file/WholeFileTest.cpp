// The writer of every file the program writes for the user: a disk that fills at any point of
// the write leaves the earlier file as it was and nothing beside it; devices and pipes are
// refused without being opened; the reason the user reads follows the writer's error.
#include "platform/file/WholeFile.h"
#include "platform/db/Connection.h"
#include "platform/db/FileGuard.h"
#include "platform/ui/FileDialog.h"

#include "tests/common/Fifo.h"
#include "tests/common/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace {

QByteArray Pattern(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

QStringList Entries(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

TEST(WholeFile, ADiskFillingAtAnyPointLeavesTheEarlierFileAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath("结果.txt");
    const QByteArray earlier = "the list saved before\n";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(earlier);
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);

    const QByteArray bytes = Pattern(300000);
    for (const rlim_t limit : {rlim_t(0), rlim_t(1), rlim_t(4096), rlim_t(65536), rlim_t(bytes.size() - 1)}) {
        SCOPED_TRACE(limit);
        const QByteArray answer = other_process::WithFileSizeLimit(limit, [&] {
            int error = 0;
            const bool written = fsio::WriteWholeFile(path, bytes, &error);
            return QByteArray::number(written) + ' ' + QByteArray::number(error);
        });
        EXPECT_EQ(answer, "0 " + QByteArray::number(EFBIG));
        EXPECT_EQ(other_process::Bytes(path), earlier);
        EXPECT_EQ(Entries(dir), QStringList{"结果.txt"}); // no part-written file left beside it
    }
    // Room for the whole file: it replaces the earlier one and keeps its permissions.
    EXPECT_EQ(other_process::WithFileSizeLimit(
                  bytes.size(), [&] { return QByteArray::number(fsio::WriteWholeFile(path, bytes)); }),
              "1");
    EXPECT_EQ(other_process::Bytes(path), bytes);
    EXPECT_EQ(Entries(dir), QStringList{"结果.txt"});
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A disk that fills, or a size limit, on a file the user may write reads as such to the user.
    EXPECT_EQ(ui::WriteFailureReason(path, ENOSPC), QStringLiteral("磁盘已满。"));
    EXPECT_EQ(ui::WriteFailureReason(path, EFBIG), QStringLiteral("文件超出了允许写入的大小。"));

    // A file marked read-only is kept (root may write it anyway).
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0440), 0);
    if (::geteuid() != 0) {
        int error = 0;
        EXPECT_FALSE(fsio::WriteWholeFile(path, earlier, &error));
        EXPECT_EQ(error, EACCES);
        EXPECT_EQ(ui::WriteFailureReason(path, error), QStringLiteral("文件是只读的。"));
        EXPECT_EQ(other_process::Bytes(path), bytes);
    }
}

TEST(WholeFile, DevicesPipesAndFoldersAreRefusedWithoutBeingOpened) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.txt");
    FifoGuard guard(fifo);
    ASSERT_TRUE(guard.Made());
    for (const QString& target : {QStringLiteral("/dev/full"), QStringLiteral("/dev/null"), fifo}) {
        SCOPED_TRACE(target.toStdString());
        int error = 0;
        EXPECT_FALSE(fsio::WriteWholeFile(target, "bytes", &error));
        EXPECT_EQ(error, fsio::kNotRegularFile);
        EXPECT_TRUE(fsio::IsNonRegularFile(target));
        EXPECT_EQ(ui::WriteFailureReason(target, error), ui::NotRegularFileReason());
        EXPECT_EQ(ui::WriteFailureReason(target), ui::NotRegularFileReason());
    }
    EXPECT_FALSE(guard.Released()); // nobody waited on the pipe
    EXPECT_EQ(Entries(dir), QStringList{"pipe.txt"});
    EXPECT_FALSE(QFileInfo(fifo).isFile());

    int error = 0;
    EXPECT_FALSE(fsio::WriteWholeFile(dir.path(), "bytes", &error));
    EXPECT_EQ(error, EISDIR);
    EXPECT_EQ(ui::WriteFailureReason(dir.path(), error), QStringLiteral("这是一个文件夹的名字。"));
    EXPECT_FALSE(fsio::WriteWholeFile(dir.filePath("missing/a.txt"), "bytes", &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_TRUE(ui::WriteFailureReason(dir.filePath("missing/a.txt"), error).contains("不存在"));
}

TEST(WholeFile, ALinkKeepsPointingAtTheFileItNames) {
    QTemporaryDir dir;
    const QString real = dir.filePath("real.txt");
    const QString link = dir.filePath("link.txt");
    QFile file(real);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(fsio::WriteWholeFile(link, "new"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(other_process::Bytes(real), "new");

    // Nothing is written without Commit.
    {
        fsio::WholeFile dropped(real);
        ASSERT_TRUE(dropped.open(QIODevice::WriteOnly));
        EXPECT_EQ(dropped.write("lost"), 4);
    }
    EXPECT_EQ(other_process::Bytes(real), "new");
    EXPECT_EQ(Entries(dir), (QStringList{"link.txt", "real.txt"}));
}

struct stat StatOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

void Put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(WholeFile, AFileWithASecondNameStaysOneFile) {
    QTemporaryDir dir;
    const QString first = dir.filePath("名单.xls"), second = dir.filePath("copy.xls");
    Put(first, "last week's list");
    ASSERT_EQ(::link(QFile::encodeName(first).constData(), QFile::encodeName(second).constData()), 0);
    const ino_t inode = StatOf(first).st_ino;
    fsio::WholeFile file(first);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_TRUE(file.InPlace());
    EXPECT_EQ(file.write("this week"), 9);
    // Nothing reaches the file before Commit.
    EXPECT_EQ(other_process::Bytes(first), "last week's list");
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(other_process::Bytes(second), "this week");
    EXPECT_EQ(StatOf(first).st_ino, inode);
    EXPECT_EQ(StatOf(first).st_nlink, 2u);
    EXPECT_EQ(Entries(dir), (QStringList{"copy.xls", "名单.xls"}));
    // A size limit the bytes would pass is told before the file is touched.
    EXPECT_EQ(other_process::WithFileSizeLimit(
                  4,
                  [&] {
                      int error = 0;
                      const bool written = fsio::WriteWholeFile(first, "longer than four", &error);
                      return QByteArray::number(written) + ' ' + QByteArray::number(error);
                  }),
              "0 " + QByteArray::number(EFBIG));
    EXPECT_EQ(other_process::Bytes(second), "this week");
}

TEST(WholeFile, ALinkToAFileNotThereYetMakesTheFileWhereItLeads) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("exports"));
    const QString link = dir.filePath("latest.xls");
    ASSERT_EQ(::symlink("exports/2024.xls", QFile::encodeName(link).constData()), 0);
    ASSERT_TRUE(fsio::WriteWholeFile(link, "rows"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(other_process::Bytes(dir.filePath("exports/2024.xls")), "rows");
    ASSERT_TRUE(fsio::WriteWholeFile(link, "more rows"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(other_process::Bytes(dir.filePath("exports/2024.xls")), "more rows");
    EXPECT_EQ(QDir(dir.filePath("exports")).entryList(QDir::Files | QDir::Hidden), QStringList{"2024.xls"});
}

TEST(WholeFile, ANameNearTheSystemsLimitIsSavedAndOnePastItIsToldInChinese) {
    QTemporaryDir dir;
    const QString name = QString(83, QChar(0x6210)) + QStringLiteral(".txt"); // 253 bytes
    ASSERT_EQ(QFile::encodeName(name).size(), 253);
    ASSERT_TRUE(fsio::WriteWholeFile(dir.filePath(name), "first"));
    ASSERT_TRUE(fsio::WriteWholeFile(dir.filePath(name), "second"));
    EXPECT_EQ(other_process::Bytes(dir.filePath(name)), "second");
    EXPECT_EQ(Entries(dir), QStringList{name});
    const QString tooLong = dir.filePath(QString(86, QChar(0x6210)));
    int error = 0;
    EXPECT_FALSE(fsio::WriteWholeFile(tooLong, "x", &error));
    EXPECT_EQ(error, ENAMETOOLONG);
    EXPECT_TRUE(ui::WriteFailureReason(tooLong, error).startsWith(QStringLiteral("文件名太长")));
}

TEST(WholeFile, AFailureWhileWritingInPlaceSaysTheEarlierFileMayBeDamaged) {
    QTemporaryDir dir;
    const QString path = dir.filePath("list.xls");
    Put(path, "earlier");
    const QString reason = ui::WriteFailureReason(path, ENOSPC | fsio::kEarlierFileDamaged);
    EXPECT_TRUE(reason.startsWith(QStringLiteral("磁盘已满。"))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("原来的文件可能已经损坏"))) << reason.toStdString();
    EXPECT_EQ(fsio::ErrorCode(ENOSPC | fsio::kEarlierFileDamaged), ENOSPC);
    EXPECT_FALSE(ui::WriteFailureReason(path, ENOSPC).contains(QStringLiteral("损坏")));
}

TEST(WholeFile, AFileKeepsItsExtendedAttributes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("list.xls");
    Put(path, "earlier");
    const QByteArray name = QFile::encodeName(path);
    if (::setxattr(name.constData(), "user.note", "keep", 4, 0) != 0)
        GTEST_SKIP() << "the temporary folder's file system keeps no extended attributes";
    ASSERT_TRUE(fsio::WriteWholeFile(path, "this week"));
    char value[16] = {};
    EXPECT_EQ(::getxattr(name.constData(), "user.note", value, sizeof value), 4);
    EXPECT_STREQ(value, "keep");
    EXPECT_EQ(other_process::Bytes(path), "this week");
}

TEST(WholeFile, AFolderThatTakesNoNewFilesStillTakesTheSave) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("class"));
    const QString folder = dir.filePath("class"), path = dir.filePath("class/3班.xls");
    Put(path, "prepared by the administrator");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    const ino_t inode = StatOf(path).st_ino;
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    int error = 0;
    const bool written = fsio::WriteWholeFile(path, "the teacher's marks", &error);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_TRUE(written) << error;
    EXPECT_EQ(other_process::Bytes(path), "the teacher's marks");
    if (::geteuid() != 0) // root may make files there and does
        EXPECT_EQ(StatOf(path).st_ino, inode);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"3班.xls"});
}

TEST(WholeFile, ASaveKilledMidwayLeavesNothingBesideTheTarget) {
    QTemporaryDir dir;
    const QString path = dir.filePath("r.pdf");
    Put(path, "earlier");
    const QByteArray answer = other_process::Ask([&]() -> QByteArray {
        fsio::WholeFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return "not opened";
        file.write(Pattern(1 << 20));
        ::raise(SIGKILL);
        return "alive";
    });
    EXPECT_EQ(answer, "failed");
    EXPECT_EQ(other_process::Bytes(path), "earlier");
    EXPECT_EQ(Entries(dir), QStringList{"r.pdf"});
}

// Saves made by other users, as teachers sharing a folder: needs root to make the users' files
// (numeric ids that need no account) and to become them in a forked child.
constexpr uid_t kOwner = 54321, kSaver = 54323;
constexpr gid_t kTeachers = 54322;

QByteArray SaveAs(uid_t uid, gid_t gid, const QString& path, const QByteArray& bytes) {
    return other_process::Ask([&]() -> QByteArray {
        const gid_t groups[] = {kTeachers};
        if (::setgroups(1, groups) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            return "cannot become";
        int error = 0;
        fsio::WholeFile file(path);
        const bool written =
            file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.Commit();
        error = file.Error();
        return written ? QByteArray(file.InPlace() ? "in place" : "replaced")
                       : "failed " + QByteArray::number(error);
    });
}

TEST(WholeFile, AFileInASharedFolderKeepsItsOwnerGroupAndMode) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "making another user's files needs root";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString shared = dir.filePath("shared"), sticky = dir.filePath("sticky");
    ASSERT_TRUE(QDir(dir.path()).mkdir("shared"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("sticky"));
    ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), kOwner, kTeachers), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0775), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(sticky).constData(), 01777), 0);
    const auto made = [](const QString& path, mode_t mode) {
        Put(path, "last week");
        ::chown(QFile::encodeName(path).constData(), kOwner, kTeachers);
        ::chmod(QFile::encodeName(path).constData(), mode);
        return StatOf(path).st_ino;
    };
    const auto kept = [](const QString& path, mode_t mode) {
        const struct stat st = StatOf(path);
        EXPECT_EQ(st.st_uid, kOwner);
        EXPECT_EQ(st.st_gid, kTeachers);
        EXPECT_EQ(st.st_mode & 07777, mode);
    };
    // Another teacher of the group: the owner cannot be given to a new file, so the file is
    // written in place.
    const QString list = shared + "/list.xls";
    ino_t inode = made(list, 0664);
    EXPECT_EQ(SaveAs(kSaver, kSaver, list, "this week"), "in place");
    EXPECT_EQ(other_process::Bytes(list), "this week");
    kept(list, 0664);
    EXPECT_EQ(StatOf(list).st_ino, inode);
    // The owner, whose own group is another: the new file takes the group and replaces the file.
    inode = made(list, 0640);
    EXPECT_EQ(SaveAs(kOwner, kOwner, list, "owner's list"), "replaced");
    EXPECT_EQ(other_process::Bytes(list), "owner's list");
    kept(list, 0640);
    EXPECT_NE(StatOf(list).st_ino, inode);
    // A sticky folder open to all: another's file is written in place, not replaced.
    const QString open = sticky + "/list.xls";
    made(open, 0666);
    EXPECT_EQ(SaveAs(kSaver, kSaver, open, "in the sticky folder"), "in place");
    EXPECT_EQ(other_process::Bytes(open), "in the sticky folder");
    kept(open, 0666);
    EXPECT_EQ(QDir(shared).entryList(QDir::Files | QDir::Hidden), QStringList{"list.xls"});
    EXPECT_EQ(QDir(sticky).entryList(QDir::Files | QDir::Hidden), QStringList{"list.xls"});
}

// The access control list a file has of its own ("" when it has none).
QByteArray AccessList(const QString& path) {
    QByteArray value(1024, '\0');
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), "system.posix_acl_access",
                                    value.data(), size_t(value.size()));
    return size < 0 ? QByteArray() : value.left(size);
}

// A class folder shared by a group (a default list giving it rwx): a file saved there anew is made
// exactly as open(O_CREAT, 0666) makes one, so that a colleague of the group can save over it.
TEST(WholeFile, ANewFileInAFolderWithADefaultListIsTheGroupsAsTheFolderSays) {
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath("class");
    ASSERT_TRUE(QDir(dir.path()).mkdir("class"));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0775), 0);
    if (QProcess::execute("setfacl", {"-d", "-m", QStringLiteral("g:%1:rwx").arg(kTeachers), folder}) != 0)
        GTEST_SKIP() << "no setfacl, or the temporary folder's file system keeps no access control lists";
    const struct UsualUmask {
        mode_t kept = ::umask(022);
        ~UsualUmask() { ::umask(kept); }
    } usual;
    const QString opened = folder + "/by-open.txt", saved = folder + "/成绩.xls";
    const int fd =
        ::open(QFile::encodeName(opened).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ::close(fd);
    ASSERT_TRUE(fsio::WriteWholeFile(saved, "marks"));
    EXPECT_EQ(StatOf(saved).st_mode, StatOf(opened).st_mode);
    EXPECT_EQ(StatOf(saved).st_mode & 0070, 0060u); // the list's mask: the group may write
    EXPECT_FALSE(AccessList(saved).isEmpty());
    EXPECT_EQ(AccessList(saved), AccessList(opened));

    // A colleague of the group saves over what another teacher saved anew.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kOwner, kTeachers), 0);
        const QString list = folder + "/list.xls";
        EXPECT_EQ(SaveAs(kOwner, kOwner, list, "the owner's list"), "replaced");
        EXPECT_EQ(SaveAs(kSaver, kSaver, list, "the colleague's marks"), "in place");
        EXPECT_EQ(other_process::Bytes(list), "the colleague's marks");
        EXPECT_EQ(StatOf(list).st_uid, kOwner);
    }
    // A file saved over keeps its own mode and list.
    ASSERT_EQ(::chmod(QFile::encodeName(saved).constData(), 0600), 0);
    const QByteArray own = AccessList(saved);
    ASSERT_TRUE(fsio::WriteWholeFile(saved, "more marks"));
    EXPECT_EQ(StatOf(saved).st_mode & 07777, 0600u);
    EXPECT_EQ(AccessList(saved), own);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), ::geteuid() == 0 ? 3 : 2);
    if (::geteuid() != 0)
        GTEST_SKIP() << "a colleague's save needs root to become another user";
}

// Saves beside an open database, in a folder where another program repoints links meanwhile.
class WholeFileBesideTheDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(dir.path()).mkdir("shared"));
        database = dir.filePath("veltora.mdb");
        connection.OpenFile(database, {}, true);
        connection.Execute("CREATE TABLE t (x INTEGER)");
        connection.Execute("INSERT INTO t VALUES (1)");
        connection.KeepFromWrites(dir.filePath("veltora.md_"));
        ASSERT_TRUE(QFile::exists(database + "-wal"));
        ASSERT_TRUE(QFile::exists(database + "-shm"));
    }
    // The database's files are the same files, its other names not made, its locks held.
    void ExpectDatabaseUntouched(const struct stat& wal, const struct stat& shm) {
        EXPECT_EQ(StatOf(database + "-wal").st_ino, wal.st_ino);
        EXPECT_EQ(StatOf(database + "-shm").st_ino, shm.st_ino);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("veltora.md_")));
        EXPECT_FALSE(QFileInfo::exists(database + "-journal"));
        EXPECT_TRUE(other_process::SessionReadLockHeld(database));
        connection.Execute("INSERT INTO t VALUES (2)");
        EXPECT_EQ(connection.Execute("SELECT count(*) FROM t").Field(0).ToInt(), 2);
    }

    QTemporaryDir dir;
    QString database;
    db::Connection connection;
};

TEST_F(WholeFileBesideTheDatabase, ALinkRepointedWhileSavingNeverLeadsToTheDatabasesNames) {
    const struct stat wal = StatOf(database + "-wal"), shm = StatOf(database + "-shm");
    const QByteArray link = QFile::encodeName(dir.filePath("shared/latest.xls"));
    const QByteArray flipped = link + ".next";
    for (const char* guarded : {"veltora.md_", "veltora.mdb-journal", "veltora.mdb-wal", "veltora.mdb-shm"}) {
        SCOPED_TRACE(guarded);
        const QByteArray leadsTo = QByteArray("../") + guarded;
        std::atomic<bool> stop{false};
        std::thread flipper([&] {
            for (bool toDatabase = false; !stop; toDatabase = !toDatabase) {
                ::unlink(flipped.constData());
                if (::symlink(toDatabase ? leadsTo.constData() : "../list.xls", flipped.constData()) == 0)
                    ::rename(flipped.constData(), link.constData());
            }
        });
        // Refused, written to list.xls, or (a name the system briefly did not find while it was
        // being replaced) written in the link's place: never to the database's names.
        for (int i = 0; i < 100; ++i)
            fsio::WriteWholeFile(QFile::decodeName(link), "the week's list");
        stop = true;
        flipper.join();
    }
    ExpectDatabaseUntouched(wal, shm);
}

TEST_F(WholeFileBesideTheDatabase, ADotDotAfterALinkedFolderIsTakenWhereTheLinkLeads) {
    const struct stat wal = StatOf(database + "-wal"), shm = StatOf(database + "-shm");
    // shared/here leads to class/ in the database's folder: shared/here/.. is that folder.
    ASSERT_TRUE(QDir(dir.path()).mkdir("class"));
    ASSERT_EQ(::symlink("../class", QFile::encodeName(dir.filePath("shared/here")).constData()), 0);
    for (const char* guarded : {"veltora.md_", "veltora.mdb-journal", "veltora.mdb-wal"}) {
        int error = 0;
        const QString path = dir.filePath("shared/here/../") + guarded;
        EXPECT_FALSE(fsio::WriteWholeFile(path, "rows", &error)) << guarded;
        EXPECT_EQ(error, EACCES) << guarded;
        EXPECT_EQ(ui::WriteFailureReason(path, error), db::DatabaseFileRefusal()) << guarded;
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("shared/") + guarded)) << guarded;
    }
    // Any other name goes where the system takes it: beside the database, not into shared/.
    ASSERT_TRUE(fsio::WriteWholeFile(dir.filePath("shared/here/../list.xls"), "rows"));
    EXPECT_EQ(other_process::Bytes(dir.filePath("list.xls")), "rows");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("shared/list.xls")));
    ExpectDatabaseUntouched(wal, shm);
}

} // namespace
