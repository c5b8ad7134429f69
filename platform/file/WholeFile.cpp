#include "platform/file/WholeFile.h"

#include "platform/db/FileGuard.h"
#include "platform/db/OpenGuard.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <vector>

namespace fsio {

namespace {

// Bytes gathered before they are written: a few large writes, not one per piece of a PDF.
constexpr qsizetype kPiece = 1 << 16;
// MakeNewFile's answer for a new file that could not be made the same as the target.
constexpr int kWriteInPlace = -1;
// A hidden file older than this, of the same target and locked by nobody, was left by a crash.
constexpr time_t kStaleSeconds = 60;

// The mode a new file is made with: the system takes off the umask, or a folder's default access
// control list decides, exactly as for any file a program makes there with open().
constexpr mode_t kNewFileMode = 0666;

// The folder held by `folder` flushed, so that the rename survives a power cut. A file system
// that cannot flush a folder is no failure of the write.
void SyncFolder(int folder) {
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// ".~" and eight letters taken from the target's name: short whatever the name's length, and the
// same for every save of one target, so that one left by a crash is found at the next.
QByteArray HiddenPrefixFor(const QByteArray& name) {
    quint32 hash = 2166136261u;
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return ".~" + QByteArray::number(hash, 16).rightJustified(8, '0') + '.';
}

QByteArray RandomLetters() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray letters(6, 'x');
    for (char& c : letters)
        c = kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
    return letters;
}

// Hidden files of this target that a save killed midway left: the user's own, not locked by a
// save in progress (the lock goes with its process) and not just made.
void RemoveLeftOvers(int folder, const QByteArray& prefix) {
    const int folderFd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return;
    DIR* dir = ::fdopendir(folderFd);
    if (!dir) {
        ::close(folderFd);
        return;
    }
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(prefix) || name.size() != prefix.size() + 6)
            continue;
        const int fd =
            ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            now - st.st_ctime > kStaleSeconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folderFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

std::vector<QByteArray> AttributeNames(const QByteArray& list) {
    std::vector<QByteArray> names;
    for (const QByteArray& name : list.split('\0'))
        if (!name.isEmpty())
            names.push_back(name);
    return names;
}

// The extended attributes of the file held by `held` (its access control list among them) given
// to `fd`, and the new file's own ones that the target lacks (a folder's default list) taken off.
// False when that cannot be done.
bool CopyAttributes(int held, int fd) {
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(held);
    QByteArray list;
    for (;;) {
        const ssize_t size = ::listxattr(path.constData(), nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP || errno == ENOSYS;
        list.resize(size);
        const ssize_t got = size ? ::listxattr(path.constData(), list.data(), size_t(size)) : 0;
        if (got >= 0) {
            list.resize(got);
            break;
        }
        if (errno != ERANGE)
            return false;
    }
    const std::vector<QByteArray> names = AttributeNames(list);
    for (const QByteArray& name : names) {
        QByteArray value;
        ssize_t size = ::getxattr(path.constData(), name.constData(), nullptr, 0);
        if (size < 0)
            return false;
        value.resize(size);
        size = size ? ::getxattr(path.constData(), name.constData(), value.data(), size_t(size)) : 0;
        if (size < 0 || ::fsetxattr(fd, name.constData(), value.constData(), size_t(size), 0) != 0)
            return false;
    }
    QByteArray own(4096, '\0');
    const ssize_t ownSize = ::flistxattr(fd, own.data(), size_t(own.size()));
    if (ownSize < 0)
        return errno == ENOTSUP || errno == ENOSYS;
    own.resize(ownSize);
    for (const QByteArray& name : AttributeNames(own))
        if (std::find(names.begin(), names.end(), name) == names.end() &&
            ::fremovexattr(fd, name.constData()) != 0)
            return false;
    return true;
}

// Writes all of `bytes` at `offset` (-1: at the file's position). errno of the failure, or 0;
// `*written` tells whether any byte reached the file.
int WriteAll(int fd, const char* bytes, qsizetype size, off_t offset, bool* written) {
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = offset < 0 ? ::write(fd, bytes + done, size_t(size - done))
                                     : ::pwrite(fd, bytes + done, size_t(size - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC; // a write that takes nothing and says nothing: no room
        done += n;
        if (written)
            *written = true;
    }
    return 0;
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

QString WholeFile::NameForOtherWriters() const {
    if (m_fd < 0 || m_inPlace)
        return {};
    return QStringLiteral("/proc/self/fd/%1").arg(m_fd);
}

bool WholeFile::open(OpenMode mode) {
    if (isOpen() || (mode & ReadOnly) || !(mode & WriteOnly) || m_target.isEmpty()) {
        Fail(EINVAL);
        return false;
    }
    m_error = 0;
    m_damaged = false;
    m_inPlace = false;
    m_buffer.clear();
    // Asked here, whatever the caller asked: a save must not put these bytes in the place of the
    // open database, its journal or its twin under any name.
    if (db::IsDatabaseFile(m_target, db::FileUse::kWrite)) {
        Fail(EACCES);
        return false;
    }
    // From here on the folder is held and the name is only ever used relative to it: a link
    // repointed meanwhile cannot lead the save elsewhere than where it was checked.
    struct stat st {};
    if (const int error = db::OpenPlace(QFile::encodeName(m_target), &m_folder, &m_name, &st)) {
        Fail(error);
        return false;
    }
    if (veltora_guard_refuses_write_at(m_folder, m_name.constData())) {
        Fail(EACCES);
        Discard();
        return false;
    }
    // Only looked at, never opened: a pipe's open would wait for a reader, a device's would
    // write to the device.
    const bool exists = st.st_mode != 0;
    if (exists) {
        if (!S_ISREG(st.st_mode)) {
            Fail(S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile);
            Discard();
            return false;
        }
        // A file the user may not write (marked read-only to keep it) is not replaced either.
        if (::faccessat(m_folder, m_name.constData(), W_OK, 0) != 0) {
            Fail(errno);
            Discard();
            return false;
        }
    }
    // A file with another name stays one file: a new file would leave the other name the old bytes.
    if (exists && st.st_nlink > 1)
        m_inPlace = true;
    else if (const int made = MakeNewFile(exists, st); made != 0) {
        if (made != kWriteInPlace && !(exists && (made == EACCES || made == EPERM))) {
            Fail(made);
            Discard();
            return false;
        }
        m_inPlace = true;
    }
    if (m_inPlace) {
        // Opened now, so that a refusal (the program's own open refuses the database's files under
        // any name) is told before anything is made; written only at Commit.
        m_fd = OpenInPlace();
        struct stat opened {};
        if (m_fd >= 0 && (::fstat(m_fd, &opened) != 0 || !S_ISREG(opened.st_mode)))
            Fail(kNotRegularFile);
        else if (m_fd < 0)
            Fail(errno);
        if (m_error != 0) {
            Discard();
            return false;
        }
    }
    return QIODevice::open(mode | Unbuffered);
}

int WholeFile::OpenInPlace() const {
    return ::openat(m_folder, m_name.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
}

int WholeFile::MakeNewFile(bool targetExists, const struct stat& target) {
    const QByteArray prefix = HiddenPrefixFor(m_name);
    RemoveLeftOvers(m_folder, prefix);
    // Unnamed until Commit links it in: a crash leaves nothing behind.
    int fd = ::openat(m_folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, kNewFileMode);
    QByteArray name;
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        for (int tries = 0; tries < 100; ++tries) {
            name = prefix + RandomLetters();
            fd = ::openat(m_folder, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          kNewFileMode);
            if (fd >= 0 || errno != EEXIST)
                break;
        }
    }
    if (fd < 0)
        return errno;
    m_fd = fd;
    m_temporary = name;
    // Held for the file's life, so that the next save's clean-up knows it is in use.
    ::flock(m_fd, LOCK_EX | LOCK_NB);
    struct stat made {};
    if (::fstat(m_fd, &made) != 0) {
        const int error = errno;
        CloseNewFile();
        return error;
    }
    // A new name: the file is as the system made it (a shared folder's default list gives the
    // group what it gives every file made there).
    if (!targetExists)
        return 0;
    // The owner and group first (a change of owner clears set-id bits), then the mode, then the
    // extended attributes. What this user may not give the new file leaves the target in place.
    // The attributes are read through a descriptor of the file checked, never by its name again.
    const int held = ::openat(m_folder, m_name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat now {};
    const bool same =
        held >= 0 && ::fstat(held, &now) == 0 && now.st_dev == target.st_dev && now.st_ino == target.st_ino;
    const bool sameOwner = made.st_uid == target.st_uid && made.st_gid == target.st_gid;
    const bool copied = same && (sameOwner || ::fchown(m_fd, target.st_uid, target.st_gid) == 0) &&
                        ::fchmod(m_fd, target.st_mode & 07777) == 0 && CopyAttributes(held, m_fd);
    if (held >= 0)
        ::close(held);
    if (!copied) {
        CloseNewFile();
        return kWriteInPlace;
    }
    return 0;
}

void WholeFile::CloseNewFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlinkat(m_folder, m_temporary.constData(), 0);
        m_temporary.clear();
    }
}

bool WholeFile::Flush() {
    if (m_buffer.isEmpty())
        return true;
    if (const int error = WriteAll(m_fd, m_buffer.constData(), m_buffer.size(), -1, nullptr)) {
        Fail(error);
        return false;
    }
    m_buffer.clear();
    return true;
}

qint64 WholeFile::writeData(const char* data, qint64 size) {
    if (m_fd < 0 || m_error != 0)
        return -1;
    m_buffer.append(data, qsizetype(size));
    if (!m_inPlace && m_buffer.size() >= kPiece && !Flush())
        return -1;
    return size;
}

bool WholeFile::Commit() {
    if (m_fd < 0 || !isOpen()) {
        Fail(EBADF);
        Discard();
        return false;
    }
    QIODevice::close();
    if (m_error == 0) {
        if (m_inPlace)
            WriteInPlace(m_buffer);
        else if (Flush() && ::fsync(m_fd) != 0)
            Fail(errno);
        else if (m_error == 0)
            PutInPlace();
    }
    const bool written = m_error == 0;
    Discard();
    return written;
}

bool WholeFile::PutInPlace() {
    // Looked at again at the last moment: what became a device, a pipe or a link meanwhile stays.
    struct stat st {};
    if (::fstatat(m_folder, m_name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        Fail(kNotRegularFile);
        return false;
    }
    int error = 0;
    if (m_temporary.isEmpty()) {
        const QByteArray proc = "/proc/self/fd/" + QByteArray::number(m_fd);
        // A name not there: linked straight in.
        if (::linkat(AT_FDCWD, proc.constData(), m_folder, m_name.constData(), AT_SYMLINK_FOLLOW) == 0) {
            SyncFolder(m_folder);
            return true;
        }
        error = errno;
        if (error == EEXIST) {
            const QByteArray prefix = HiddenPrefixFor(m_name);
            for (int tries = 0; tries < 100; ++tries) {
                const QByteArray name = prefix + RandomLetters();
                if (::linkat(AT_FDCWD, proc.constData(), m_folder, name.constData(), AT_SYMLINK_FOLLOW) ==
                    0) {
                    m_temporary = name;
                    break;
                }
                if (errno != EEXIST)
                    break;
            }
            error = m_temporary.isEmpty() ? errno : 0;
        }
    }
    if (!m_temporary.isEmpty()) {
        if (::renameat(m_folder, m_temporary.constData(), m_folder, m_name.constData()) == 0) {
            m_temporary.clear();
            SyncFolder(m_folder);
            return true;
        }
        error = errno;
    }
    // A folder that lets the user write the file but not replace it (a sticky shared folder):
    // the file is written in place, from the new file's bytes.
    if ((error == EPERM || error == EACCES) &&
        ::fstatat(m_folder, m_name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        ::faccessat(m_folder, m_name.constData(), W_OK, 0) == 0) {
        QByteArray bytes;
        const off_t size = ::lseek(m_fd, 0, SEEK_END);
        if (size >= 0) {
            bytes.resize(qsizetype(size));
            qsizetype done = 0;
            while (done < bytes.size()) {
                const ssize_t n = ::pread(m_fd, bytes.data() + done, size_t(bytes.size() - done), done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                done += n;
            }
            if (done == bytes.size()) {
                CloseNewFile();
                m_fd = OpenInPlace();
                if (m_fd < 0) {
                    Fail(errno);
                    return false;
                }
                return WriteInPlace(bytes);
            }
        }
    }
    Fail(error);
    return false;
}

bool WholeFile::WriteInPlace(const QByteArray& bytes) {
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Fail(kNotRegularFile);
        return false;
    }
    // The room the bytes need is checked before the first is written: the file size limit, and
    // the disk's blocks reserved where the file system can.
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        rlim_t(bytes.size()) > limit.rlim_cur) {
        Fail(EFBIG);
        return false;
    }
    if (bytes.size() > 0 && ::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size())) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
        Fail(errno);
        return false;
    }
    bool written = false;
    int error = WriteAll(m_fd, bytes.constData(), bytes.size(), 0, &written);
    if (error == 0 && ::ftruncate(m_fd, off_t(bytes.size())) != 0)
        error = errno, written = true;
    if (error == 0 && ::fsync(m_fd) != 0)
        error = errno, written = true;
    if (error != 0) {
        m_damaged = written;
        Fail(error);
        return false;
    }
    return true;
}

void WholeFile::Discard() {
    if (isOpen())
        QIODevice::close();
    CloseNewFile();
    if (m_folder >= 0) {
        ::close(m_folder);
        m_folder = -1;
    }
    m_buffer.clear();
    m_buffer.squeeze();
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
