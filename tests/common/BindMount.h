#pragma once
// One folder reached under a second path, as a bind mount makes it. Only for a forked child
// (other_process::Ask): the child takes a mount namespace of its own, so that nobody else sees the
// mount and nothing stays mounted once it ends.

#include <QFile>
#include <QString>

#include <sched.h>
#include <sys/mount.h>

namespace bind_mount {

// What a child answers when the system lets it make no mount (no privilege for it): the test
// is skipped.
inline constexpr const char* kCannotMount = "cannot mount";

// Mounts `folder` again at `at` (an empty folder) for this child alone; false when the system
// refuses.
inline bool MountAgain(const QString& folder, const QString& at) {
    if (::unshare(CLONE_NEWNS) != 0)
        return false;
    // The mount must not reach the namespace the child came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    return ::mount(QFile::encodeName(folder).constData(), QFile::encodeName(at).constData(), nullptr, MS_BIND,
                   nullptr) == 0;
}

} // namespace bind_mount
