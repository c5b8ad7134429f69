#pragma once
// The bytes of a file of a connection the test has open, as a kill would leave them: read past
// the program's guard on the database's files, as only a test may (closing the descriptor drops
// the process's locks on the file, which a killed session has lost anyway).

#include "platform/db/OpenGuard.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

namespace past_guard {

inline QByteArray ReadFile(const QString& path) {
    const int fd = veltora_open_past_guard(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return {};
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    return f.readAll();
}

} // namespace past_guard
