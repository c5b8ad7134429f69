// The writer of every file the program writes for the user: a disk that fills at any point of
// the write leaves the earlier file as it was and nothing beside it; devices and pipes are
// refused without being opened; the reason the user reads follows the writer's error.
#include "platform/file/WholeFile.h"
#include "platform/ui/FileDialog.h"

#include "tests/common/Fifo.h"
#include "tests/common/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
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

} // namespace
