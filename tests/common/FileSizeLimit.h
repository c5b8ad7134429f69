#pragma once
// A disk that fills while a file is written: `write` runs in a forked child whose files may not
// grow beyond `limit` bytes. SIGXFSZ is ignored there, so a write past the limit fails with EFBIG
// after a short write, as on a full disk. Answers what `write` answered ("failed" when the child
// did not finish).

#include "tests/common/OtherProcess.h"

#include <csignal>
#include <sys/resource.h>

namespace other_process {

template <typename Write> QByteArray WithFileSizeLimit(rlim_t limit, Write write) {
    return Ask([&write, limit] {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit r { limit, limit };
        if (::setrlimit(RLIMIT_FSIZE, &r) != 0)
            return QByteArray("no limit");
        return QByteArray(write());
    });
}

} // namespace other_process
