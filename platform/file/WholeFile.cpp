#include "platform/file/WholeFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fsio {

namespace {

// The process's umask, read once: the mode a file made by open() would get.
mode_t NewFileMode() {
    static const mode_t mode = [] {
        const mode_t mask = ::umask(022);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

// The folder of `path` flushed, so that the rename survives a power cut. A file system that
// cannot flush a folder is no failure of the write.
void SyncFolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool IsNonRegularFile(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

WholeFile::WholeFile(QString target) : m_target(std::move(target)) {}

WholeFile::~WholeFile() {
    Discard();
}

void WholeFile::Fail(int error) {
    if (m_error == 0)
        m_error = error ? error : EIO;
    setErrorString(m_error == kNotRegularFile ? QStringLiteral("not a regular file")
                                              : QString::fromLocal8Bit(::strerror(m_error)));
}

bool WholeFile::open(OpenMode mode) {
    if (isOpen() || (mode & ReadOnly) || !(mode & WriteOnly) || m_target.isEmpty()) {
        Fail(EINVAL);
        return false;
    }
    m_error = 0;
    // Only looked at, never opened: a pipe's open would wait for a reader, a device's would
    // write to the device.
    struct stat st {};
    const QByteArray named = QFile::encodeName(m_target);
    mode_t fileMode = NewFileMode();
    if (::stat(named.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            Fail(S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile);
            return false;
        }
        // A file the user may not write (marked read-only to keep it) is not replaced either.
        if (::access(named.constData(), W_OK) != 0) {
            Fail(errno);
            return false;
        }
        // Asked of the program's own open, which refuses the open database's files under any
        // name: the rename below would otherwise put these bytes in the database's place.
        const int probe = ::open(named.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (probe < 0) {
            Fail(errno);
            return false;
        }
        ::close(probe);
        fileMode = st.st_mode & 07777;
        // A link keeps pointing at the file it names; the new bytes replace that file.
        struct stat link {};
        if (::lstat(named.constData(), &link) == 0 && S_ISLNK(link.st_mode))
            m_target = QFileInfo(m_target).canonicalFilePath();
    } else if (errno != ENOENT) {
        Fail(errno);
        return false;
    }
    const QFileInfo info(m_target);
    QByteArray pattern = QFile::encodeName(info.absolutePath() + u'/' + u'.' + info.fileName()) + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        Fail(errno);
        return false;
    }
    m_fd = fd;
    m_temporary = pattern;
    if (::fchmod(m_fd, fileMode) != 0) {
        Fail(errno);
        Discard();
        return false;
    }
    return QIODevice::open(mode | Unbuffered);
}

qint64 WholeFile::writeData(const char* data, qint64 size) {
    if (m_fd < 0 || m_error != 0)
        return -1;
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing and says nothing: the disk has no room.
            Fail(n < 0 ? errno : ENOSPC);
            return -1;
        }
        done += n;
    }
    return done;
}

bool WholeFile::Commit() {
    if (m_fd < 0) {
        Fail(EBADF);
        return false;
    }
    QIODevice::close();
    if (m_error == 0 && ::fsync(m_fd) != 0)
        Fail(errno);
    if (::close(m_fd) != 0)
        Fail(errno);
    m_fd = -1;
    if (m_error == 0) {
        // Looked at again at the last moment: what became a device or a pipe meanwhile stays.
        const QByteArray named = QFile::encodeName(m_target);
        if (IsNonRegularFile(m_target))
            Fail(kNotRegularFile);
        else if (::rename(m_temporary.constData(), named.constData()) != 0)
            Fail(errno);
        else {
            m_temporary.clear();
            SyncFolderOf(named);
            return true;
        }
    }
    Discard();
    return false;
}

void WholeFile::Discard() {
    if (isOpen())
        QIODevice::close();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
        m_temporary.clear();
    }
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes, int* error) {
    WholeFile file(path);
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.Commit();
    if (error)
        *error = written ? 0 : file.Error();
    return written;
}

} // namespace fsio
