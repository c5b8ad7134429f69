// A file size limit (ulimit -f) met while the program saves: the write fails with EFBIG and the
// save says the file is too large, instead of the program being killed.

#include "app/ExitSignals.h"
#include "platform/file/WholeFile.h"
#include "platform/ui/FileDialog.h"

#include "tests/common/OtherProcess.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>

namespace {

TEST(ExitSignals, AWritePastTheFileSizeLimitFailsWithEfbigInsteadOfKillingTheProgram) {
    QTemporaryDir dir;
    const QString path = dir.filePath("成绩.xls");
    const QByteArray answer = other_process::Ask([&] {
        std::signal(SIGXFSZ, SIG_DFL);
        const CExitSignals exitSignals([] {});
        const struct rlimit limit { 4096, 4096 };
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return QByteArray("no limit");
        int error = 0;
        const bool written = fsio::WriteWholeFile(path, QByteArray(100000, 'x'), &error);
        return QByteArray::number(written) + ' ' + ui::WriteFailureReason(path, error).toUtf8();
    });
    EXPECT_EQ(answer, "0 " + QStringLiteral("文件超出了允许写入的大小。").toUtf8());
    EXPECT_EQ(other_process::Bytes(path), "missing");
}

} // namespace
