/* The program's own open, open64, openat and openat64 (see OpenGuard.h). Written in C so that the
 * definitions are the plain symbols the system's library exports; they may run in any thread and
 * in a signal handler, so they take no lock and allocate nothing: the table of guarded files is
 * read under a sequence count and written only by the connections, signals blocked. */

#define _GNU_SOURCE
#undef _FORTIFY_SOURCE
#undef _FILE_OFFSET_BITS

#include "platform/db/OpenGuard.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

enum { kFirstEntries = 128, kMaxHops = 40 };

struct Entry {
    const void* owner;
    int folder; /* O_PATH descriptor of the file's folder */
    dev_t folderDevice;
    ino_t folderInode;
    int hasIdentity; /* the database file itself: its identity while it is open */
    int writesOnly;  /* a name kept from writes only: read as any file */
    dev_t device;
    ino_t inode;
    char name[NAME_MAX + 1];
};

/* The table grows by doubling; an outgrown one is never freed, so that a reader still walking it
 * reads memory that stays. The count is published after the table it counts. */
static struct Entry g_firstEntries[kFirstEntries];
static _Atomic(struct Entry*) g_entries = g_firstEntries;
static int g_capacity = kFirstEntries; /* written under g_writers */
static atomic_int g_count;
static atomic_uint g_sequence;
static pthread_mutex_t g_writers = PTHREAD_MUTEX_INITIALIZER;
static pthread_mutex_t g_grow =
    PTHREAD_MUTEX_INITIALIZER; /* held around a whole change, allocation included */

typedef int (*OpenAtCall)(int, const char*, int, ...);
static _Atomic(OpenAtCall) g_systemOpenAt;

/* The system's openat: the next definition after the program's own. */
static int SystemOpenAt(int folder, const char* path, int flags, mode_t mode) {
    OpenAtCall call = atomic_load_explicit(&g_systemOpenAt, memory_order_acquire);
    if (!call) {
        call = (OpenAtCall)dlsym(RTLD_NEXT, "openat64");
        if (!call)
            call = (OpenAtCall)dlsym(RTLD_NEXT, "openat");
        if (!call)
            return (int)syscall(SYS_openat, folder, path, flags, mode);
        atomic_store_explicit(&g_systemOpenAt, call, memory_order_release);
    }
    return call(folder, path, flags, mode);
}

static void CloseKeepingErrno(int fd) {
    const int saved = errno;
    close(fd);
    errno = saved;
}

/* Whether an open with `flags` changes or may make the file. */
static int Writes(int flags) {
    return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC));
}

/* Whether an existing file (`file`), or a name not there yet (`name` in the folder `folder`), is
 * one of the guarded files for an open that `writes` or only reads. */
static int Guarded(const struct stat* file, const struct stat* folder, const char* name, int writes) {
    for (;;) {
        const unsigned sequence = atomic_load_explicit(&g_sequence, memory_order_acquire);
        if (sequence & 1u)
            continue; /* a writer is at it, signals blocked: a moment */
        int hit = 0;
        const int count = atomic_load_explicit(&g_count, memory_order_acquire);
        const struct Entry* entries = atomic_load_explicit(&g_entries, memory_order_acquire);
        for (int i = 0; i < count && !hit; ++i) {
            const struct Entry* entry = &entries[i];
            if (entry->writesOnly && !writes)
                continue;
            if (file) {
                struct stat now;
                if (entry->hasIdentity && entry->device == file->st_dev && entry->inode == file->st_ino)
                    hit = 1;
                else if (fstatat(entry->folder, entry->name, &now, 0) == 0 && now.st_dev == file->st_dev &&
                         now.st_ino == file->st_ino)
                    hit = 1;
            } else if (entry->folderDevice == folder->st_dev && entry->folderInode == folder->st_ino &&
                       strncmp(entry->name, name, sizeof entry->name) == 0) {
                hit = 1;
            }
        }
        atomic_thread_fence(memory_order_acquire);
        if (atomic_load_explicit(&g_sequence, memory_order_relaxed) == sequence)
            return hit;
    }
}

/* Writes `number` (not negative) after the text in `text`, as a signal handler may. */
static void AppendNumber(char* text, int number) {
    char digits[16];
    int count = 0;
    do {
        digits[count++] = (char)('0' + number % 10);
        number /= 10;
    } while (number > 0 && count < (int)sizeof digits);
    char* end = text + strlen(text);
    while (count > 0)
        *end++ = digits[--count];
    *end = '\0';
}

/* What the system answers to O_CREAT | O_DIRECTORY on an existing folder (EINVAL on current
 * systems), asked once of the root folder, which is no database. */
static int CreateDirectoryAnswer(void) {
    static atomic_int answer;
    int known = atomic_load_explicit(&answer, memory_order_relaxed);
    if (known == 0) {
        const int fd = SystemOpenAt(AT_FDCWD, "/", O_RDONLY | O_CREAT | O_DIRECTORY | O_CLOEXEC, 0);
        known = fd >= 0 ? EISDIR : errno;
        if (fd >= 0)
            close(fd);
        atomic_store_explicit(&answer, known, memory_order_relaxed);
    }
    return known;
}

/* A setting of the kernel's (fs.protected_regular, fs.protected_fifos): 0, 1 or 2, read once. */
static int ProtectedSetting(const char* path, atomic_int* cache) {
    int value = atomic_load_explicit(cache, memory_order_relaxed);
    if (value < 0) {
        value = 0;
        const int fd = SystemOpenAt(AT_FDCWD, path, O_RDONLY | O_CLOEXEC, 0);
        if (fd >= 0) {
            char digit = '0';
            if (read(fd, &digit, 1) == 1 && digit >= '0' && digit <= '9')
                value = digit - '0';
            close(fd);
        }
        atomic_store_explicit(cache, value, memory_order_relaxed);
    }
    return value;
}

/* Splits a path into its folder (".", "/" or the part before the last slash) and its last name.
 * False when the path ends in a slash or its folder is too long. */
static int SplitPath(const char* path, char parent[PATH_MAX], const char** name) {
    const char* slash = strrchr(path, '/');
    const size_t parentLength = slash ? (size_t)(slash - path) : 0;
    *name = slash ? slash + 1 : path;
    if (!**name || parentLength >= PATH_MAX)
        return 0;
    if (!slash)
        strcpy(parent, ".");
    else if (parentLength == 0)
        strcpy(parent, "/");
    else {
        memcpy(parent, path, parentLength);
        parent[parentLength] = '\0';
    }
    return 1;
}

/* Follows the link `name` in the folder `parentFd` one step: the link's text goes to `target`,
 * and the folder becomes the one that link is read from (kept open in *ownedFolder, which closes
 * the one kept before). False, with errno set and `parentFd` still open, when the link cannot be
 * read. */
static int StepIntoLink(int parentFd, const char* name, char* target, int* ownedFolder, int* folder,
                        const char** path) {
    const ssize_t length = readlinkat(parentFd, name, target, PATH_MAX - 1);
    if (length < 0)
        return 0;
    target[length] = '\0';
    if (*ownedFolder >= 0)
        close(*ownedFolder);
    *ownedFolder = parentFd;
    *folder = parentFd;
    *path = target;
    return 1;
}

/* The kernel's rule for O_CREAT on an existing file in a sticky folder (protected_regular,
 * protected_fifos), applied as the kernel applies it: the folder is the one the name's last link
 * leads into. False when the open is to be refused. */
static int MayCreateInSticky(int folder, const char* path, int flags, const struct stat* file) {
    static atomic_int regular = -1, fifos = -1;
    /* The common cases first, without a look at the folder: the user's own file, or a rule that
     * is off. */
    if (file->st_uid == geteuid() ||
        (S_ISREG(file->st_mode) && ProtectedSetting("/proc/sys/fs/protected_regular", &regular) == 0) ||
        (S_ISFIFO(file->st_mode) && ProtectedSetting("/proc/sys/fs/protected_fifos", &fifos) == 0))
        return 1;
    char targets[2][PATH_MAX];
    int ownedFolder = -1, allowed = 1;
    struct stat parentStatus;
    for (int hops = 0; hops <= kMaxHops; ++hops) {
        const char* name;
        char parent[PATH_MAX];
        if (!SplitPath(path, parent, &name))
            break;
        const int parentFd = SystemOpenAt(folder, parent, O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
        if (parentFd < 0)
            break;
        struct stat entry;
        if (!(flags & O_NOFOLLOW) && fstatat(parentFd, name, &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(entry.st_mode)) {
            if (!StepIntoLink(parentFd, name, targets[hops & 1], &ownedFolder, &folder, &path)) {
                close(parentFd);
                break;
            }
            continue;
        }
        if (fstat(parentFd, &parentStatus) == 0 && (parentStatus.st_mode & S_ISVTX) &&
            !(S_ISREG(file->st_mode) && ProtectedSetting("/proc/sys/fs/protected_regular", &regular) == 0) &&
            !(S_ISFIFO(file->st_mode) && ProtectedSetting("/proc/sys/fs/protected_fifos", &fifos) == 0) &&
            file->st_uid != parentStatus.st_uid && file->st_uid != geteuid()) {
            if (parentStatus.st_mode & S_IWOTH)
                allowed = 0;
            else if ((parentStatus.st_mode & S_IWGRP) &&
                     ((S_ISFIFO(file->st_mode) &&
                       ProtectedSetting("/proc/sys/fs/protected_fifos", &fifos) >= 2) ||
                      (S_ISREG(file->st_mode) &&
                       ProtectedSetting("/proc/sys/fs/protected_regular", &regular) >= 2)))
                allowed = 0;
        }
        close(parentFd);
        break;
    }
    if (ownedFolder >= 0)
        close(ownedFolder);
    return allowed;
}

/* An existing file, held by `held` (O_PATH): refused, or opened through that very descriptor so
 * that a name repointed meanwhile cannot lead elsewhere. */
static int OpenHeld(int held, int folder, const char* path, int flags, mode_t mode) {
    struct stat status;
    if (fstat(held, &status) != 0) {
        CloseKeepingErrno(held);
        return -1;
    }
    if (Guarded(&status, NULL, NULL, Writes(flags))) {
        close(held);
        errno = EACCES;
        return -1;
    }
    if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) {
        close(held);
        errno = EEXIST;
        return -1;
    }
    if (S_ISLNK(status.st_mode)) {
        /* O_NOFOLLOW on a link, as the system answers it; the name is not opened again. */
        close(held);
        errno = ELOOP;
        return -1;
    }
    /* The reopen below goes without O_CREAT: what the system says of O_CREAT on an existing
     * file is said here, as the system says it. */
    if ((flags & O_CREAT) && S_ISDIR(status.st_mode)) {
        close(held);
        errno = (flags & O_DIRECTORY) ? CreateDirectoryAnswer() : EISDIR;
        return -1;
    }
    if ((flags & O_CREAT) && !MayCreateInSticky(folder, path, flags, &status)) {
        close(held);
        errno = EACCES;
        return -1;
    }
    char proc[48] = "/proc/self/fd/";
    AppendNumber(proc, held);
    int fd = SystemOpenAt(AT_FDCWD, proc, flags & ~(O_CREAT | O_EXCL | O_NOFOLLOW), mode);
    /* Without /proc the checked file cannot be reached but by its name, which may lead elsewhere
     * by now: the open is refused rather than made unchecked (the program does not start
     * without /proc; see veltora_guard_can_reopen). */
    if (fd < 0 && errno == ENOENT && faccessat(AT_FDCWD, "/proc/self/fd", X_OK, 0) != 0)
        errno = EACCES;
    CloseKeepingErrno(held);
    return fd;
}

static int GuardedOpenAt(int folder, const char* path, int flags, mode_t mode) {
    if (atomic_load_explicit(&g_count, memory_order_acquire) == 0 || !path || (flags & O_PATH) ||
        (flags & O_TMPFILE) == O_TMPFILE)
        return SystemOpenAt(folder, path, flags, mode);
    /* A system that refuses these flags together refuses them before it looks at the name. */
    if ((flags & (O_CREAT | O_DIRECTORY)) == (O_CREAT | O_DIRECTORY) && CreateDirectoryAnswer() == EINVAL) {
        errno = EINVAL;
        return -1;
    }
    int ownedFolder = -1; /* the folder of a dangling link followed */
    char targets[2][PATH_MAX];
    int result = -1;
    for (int hops = 0;; ++hops) {
        if (hops > kMaxHops) {
            errno = ELOOP;
            result = -1;
            break;
        }
        const int held =
            SystemOpenAt(folder, path, O_PATH | O_CLOEXEC | (flags & (O_NOFOLLOW | O_DIRECTORY)), 0);
        if (held >= 0) {
            result = OpenHeld(held, folder, path, flags, mode);
            break;
        }
        /* Any other failure is the system's answer to the open as well. */
        if (errno != ENOENT || !(flags & O_CREAT)) {
            result = -1;
            break;
        }
        /* A file to create: its folder and name decide. */
        char parent[PATH_MAX];
        char base[NAME_MAX + 1];
        const char* name;
        const int split = SplitPath(path, parent, &name);
        if (!*name) {
            result = SystemOpenAt(folder, path, flags, mode);
            break;
        }
        if (!split || strlen(name) > NAME_MAX) {
            errno = ENAMETOOLONG;
            result = -1;
            break;
        }
        strcpy(base, name);
        const int parentFd = SystemOpenAt(folder, parent, O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
        if (parentFd < 0) {
            result = -1;
            break;
        }
        struct stat parentStatus, entry;
        if (fstat(parentFd, &parentStatus) != 0) {
            CloseKeepingErrno(parentFd);
            result = -1;
            break;
        }
        if (fstatat(parentFd, base, &entry, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!S_ISLNK(entry.st_mode)) { /* made meanwhile: judged as an existing file */
                close(parentFd);
                continue;
            }
            if (flags & (O_EXCL | O_NOFOLLOW)) {
                close(parentFd);
                errno = (flags & O_EXCL) ? EEXIST : ELOOP;
                result = -1;
                break;
            }
            /* A link that leads nowhere yet: the file is made where it leads. */
            if (!StepIntoLink(parentFd, base, targets[hops & 1], &ownedFolder, &folder, &path)) {
                CloseKeepingErrno(parentFd);
                result = -1;
                break;
            }
            continue;
        }
        if (errno != ENOENT) {
            CloseKeepingErrno(parentFd);
            result = -1;
            break;
        }
        if (Guarded(NULL, &parentStatus, base, 1)) {
            close(parentFd);
            errno = EACCES;
            result = -1;
            break;
        }
        result = SystemOpenAt(parentFd, base, flags | O_CREAT | O_EXCL, mode);
        if (result < 0 && errno == EEXIST && !(flags & O_EXCL)) {
            close(parentFd);
            continue; /* made meanwhile */
        }
        CloseKeepingErrno(parentFd);
        break;
    }
    if (ownedFolder >= 0)
        CloseKeepingErrno(ownedFolder);
    return result;
}

static mode_t ModeOf(int flags, va_list arguments) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(arguments, int) : 0;
}

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return GuardedOpenAt(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return GuardedOpenAt(AT_FDCWD, path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return GuardedOpenAt(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return GuardedOpenAt(folder, path, flags, mode);
}

/* The checked forms a fortified build calls. */
int __open_2(const char* path, int flags) {
    return GuardedOpenAt(AT_FDCWD, path, flags, 0);
}
int __open64_2(const char* path, int flags) {
    return GuardedOpenAt(AT_FDCWD, path, flags, 0);
}
int __openat_2(int folder, const char* path, int flags) {
    return GuardedOpenAt(folder, path, flags, 0);
}
int __openat64_2(int folder, const char* path, int flags) {
    return GuardedOpenAt(folder, path, flags, 0);
}

int creat(const char* path, mode_t mode) {
    return GuardedOpenAt(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}
int creat64(const char* path, mode_t mode) {
    return GuardedOpenAt(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

/* The standard library's own fopen opens without the calls above: the same door, then a stream on
 * the descriptor it gave. */
typedef FILE* (*FopenCall)(const char*, const char*);
static _Atomic(FopenCall) g_systemFopen;

static FILE* GuardedFopen(const char* path, const char* mode) {
    if (atomic_load_explicit(&g_count, memory_order_acquire) == 0 || !path || !mode) {
        FopenCall call = atomic_load_explicit(&g_systemFopen, memory_order_acquire);
        if (!call) {
            call = (FopenCall)dlsym(RTLD_NEXT, "fopen64");
            if (!call)
                call = (FopenCall)dlsym(RTLD_NEXT, "fopen");
            if (!call) {
                errno = ENOSYS;
                return NULL;
            }
            atomic_store_explicit(&g_systemFopen, call, memory_order_release);
        }
        return call(path, mode);
    }
    int flags;
    switch (mode[0]) {
    case 'r':
        flags = O_RDONLY;
        break;
    case 'w':
        flags = O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = O_WRONLY | O_CREAT | O_APPEND;
        break;
    default:
        errno = EINVAL;
        return NULL;
    }
    for (const char* c = mode + 1; *c && *c != ','; ++c) {
        if (*c == '+')
            flags = (flags & ~(O_RDONLY | O_WRONLY)) | O_RDWR;
        else if (*c == 'e')
            flags |= O_CLOEXEC;
        else if (*c == 'x')
            flags |= O_EXCL;
    }
    const int fd = GuardedOpenAt(AT_FDCWD, path, flags, 0666);
    if (fd < 0)
        return NULL;
    FILE* stream = fdopen(fd, mode);
    if (!stream)
        CloseKeepingErrno(fd);
    return stream;
}

FILE* fopen(const char* path, const char* mode) {
    return GuardedFopen(path, mode);
}
FILE* fopen64(const char* path, const char* mode) {
    return GuardedFopen(path, mode);
}

int veltora_guard_can_reopen(void) {
    const int held = SystemOpenAt(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    if (held < 0)
        return 0;
    char proc[48] = "/proc/self/fd/";
    AppendNumber(proc, held);
    const int fd = SystemOpenAt(AT_FDCWD, proc, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    struct stat root, reopened;
    const int same = fd >= 0 && fstat(held, &root) == 0 && fstat(fd, &reopened) == 0 &&
                     root.st_dev == reopened.st_dev && root.st_ino == reopened.st_ino;
    if (fd >= 0)
        close(fd);
    close(held);
    return same;
}

int veltora_guard_refuses_write_at(int folder, const char* name) {
    if (atomic_load_explicit(&g_count, memory_order_acquire) == 0)
        return 0;
    struct stat folderStatus, file;
    if (fstat(folder, &folderStatus) != 0)
        return 1; /* a folder that cannot be told is no place to write while a database is open */
    if (Guarded(NULL, &folderStatus, name, 1))
        return 1;
    return fstatat(folder, name, &file, AT_SYMLINK_NOFOLLOW) == 0 && Guarded(&file, NULL, NULL, 1);
}

int veltora_open_past_guard(const char* path, int flags, mode_t mode) {
    return SystemOpenAt(AT_FDCWD, path, flags, mode);
}

/* The table is changed with signals blocked, so that no open in a signal handler of this thread
 * waits for the change it interrupted. */
static void BeginChange(sigset_t* saved) {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, saved);
    pthread_mutex_lock(&g_writers);
    atomic_fetch_add_explicit(&g_sequence, 1u, memory_order_acq_rel);
}

static void EndChange(const sigset_t* saved) {
    atomic_fetch_add_explicit(&g_sequence, 1u, memory_order_acq_rel);
    pthread_mutex_unlock(&g_writers);
    pthread_sigmask(SIG_SETMASK, saved, NULL);
}

int veltora_guard_open_of(const void* owner, const char* path, int keepIdentity, int writesOnly) {
    char parent[PATH_MAX];
    const char* name;
    if (!SplitPath(path, parent, &name) || strlen(name) > NAME_MAX)
        return 0;
    const int folder = SystemOpenAt(AT_FDCWD, parent, O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    if (folder < 0)
        return 0;
    struct stat folderStatus, fileStatus;
    if (fstat(folder, &folderStatus) != 0) {
        close(folder);
        return 0;
    }
    const int hasIdentity = keepIdentity && fstatat(folder, name, &fileStatus, 0) == 0;

    sigset_t saved;
    pthread_mutex_lock(&g_grow);
    const int count = atomic_load_explicit(&g_count, memory_order_relaxed);
    struct Entry* entries = atomic_load_explicit(&g_entries, memory_order_relaxed);
    struct Entry* grown = NULL;
    if (count >= g_capacity) {
        /* Made before the change begins: a reader in a signal handler never waits for malloc. */
        grown = malloc(sizeof(struct Entry) * (size_t)g_capacity * 2);
        if (grown)
            memcpy(grown, entries, sizeof(struct Entry) * (size_t)count);
    }
    BeginChange(&saved);
    if (grown) {
        atomic_store_explicit(&g_entries, grown, memory_order_release);
        g_capacity *= 2;
        entries = grown;
    }
    int added = 0;
    if (count < g_capacity) {
        struct Entry* entry = &entries[count];
        entry->owner = owner;
        entry->folder = folder;
        entry->folderDevice = folderStatus.st_dev;
        entry->folderInode = folderStatus.st_ino;
        entry->hasIdentity = hasIdentity;
        entry->writesOnly = writesOnly;
        entry->device = hasIdentity ? fileStatus.st_dev : 0;
        entry->inode = hasIdentity ? fileStatus.st_ino : 0;
        memset(entry->name, 0, sizeof entry->name);
        memcpy(entry->name, name, strlen(name));
        atomic_store_explicit(&g_count, count + 1, memory_order_release);
        added = 1;
    }
    EndChange(&saved);
    pthread_mutex_unlock(&g_grow);
    if (!added)
        close(folder);
    return added;
}

void veltora_unguard_opens_of(const void* owner) {
    pthread_mutex_lock(&g_grow);
    const int count = atomic_load_explicit(&g_count, memory_order_relaxed);
    struct Entry* entries = atomic_load_explicit(&g_entries, memory_order_relaxed);
    int* closing = malloc(sizeof(int) * (size_t)(count > 0 ? count : 1));
    int closed = 0;
    sigset_t saved;
    BeginChange(&saved);
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (entries[i].owner != owner)
            entries[kept++] = entries[i];
        else if (closing)
            closing[closed++] = entries[i].folder;
        else
            close(entries[i].folder); /* no memory: closed at once, the table still forgets it */
    }
    atomic_store_explicit(&g_count, kept, memory_order_release);
    EndChange(&saved);
    pthread_mutex_unlock(&g_grow);
    /* Only now: a reader that still held an old descriptor's number sees the count change. */
    for (int i = 0; i < closed; ++i)
        close(closing[i]);
    free(closing);
}

static int SqliteOpen(const char* path, int flags, int mode) {
    return SystemOpenAt(AT_FDCWD, path, flags, (mode_t)mode);
}

void veltora_route_sqlite_opens_past_guard(void) {
    sqlite3_vfs* const vfses[] = {sqlite3_vfs_find("unix"), sqlite3_vfs_find(NULL)};
    for (size_t i = 0; i < sizeof vfses / sizeof vfses[0]; ++i) {
        sqlite3_vfs* vfs = vfses[i];
        if (vfs && vfs->iVersion >= 3 && vfs->xSetSystemCall)
            vfs->xSetSystemCall(vfs, "open", (sqlite3_syscall_ptr)SqliteOpen);
    }
}
