// The POSIX side of savelock.h and processguard.h.
#include "processguard.h"
#include "savelock.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace kestrova {

namespace {

std::string Narrow(const std::u16string& text)
{
    return QFile::encodeName(QString::fromStdU16String(text)).toStdString();
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// What a lock is taken on: the file, or its folder while there is no file.
struct LockTarget
{
    int fd = -1;
    bool folder = false;
    struct stat info {};
};

LockTarget OpenLockTarget(const std::string& path)
{
    LockTarget target;
    // Only a regular file is opened: some devices act when they are opened
    // (a tape rewinds). Read-only and without waiting: flock() needs no
    // more, and neither a FIFO nor a device that took the file's place
    // since the look can hold the program up.
    struct stat seen {};
    if (stat(path.c_str(), &seen) == 0 && !S_ISREG(seen.st_mode))
        return target;
    target.fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (target.fd < 0 && errno == ENOENT) {
        target.folder = true;
        target.fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (target.fd < 0)
        return target;
    if (fstat(target.fd, &target.info) != 0 || (!target.folder && !S_ISREG(target.info.st_mode))) {
        close(target.fd);
        target.fd = -1;
    }
    return target;
}

// Whether `path` still leads to what `target` locked: the same file, or
// still no file.
bool StillNamed(const std::string& path, const LockTarget& target)
{
    struct stat now {};
    if (stat(path.c_str(), &now) != 0)
        return target.folder && errno == ENOENT;
    return !target.folder && now.st_dev == target.info.st_dev && now.st_ino == target.info.st_ino;
}

} // namespace

CSaveLock CSaveLock::Acquire(const std::u16string& path, int waitMs)
{
    using Clock = std::chrono::steady_clock;
    const std::string name = Narrow(path);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        LockTarget target = OpenLockTarget(name);
        if (target.fd < 0)
            return {};
        // Polled rather than blocking, so that the wait has an end: a save
        // takes milliseconds, and one that holds the lock for seconds is
        // stuck.
        std::chrono::milliseconds pause(1);
        int result;
        while ((result = flock(target.fd, LOCK_EX | LOCK_NB)) != 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
            if (Clock::now() >= deadline) {
                close(target.fd);
                return {State::Busy, -1};
            }
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(16));
        }
        if (result != 0) {
            close(target.fd);
            return {};
        }
        if (StillNamed(name, target))
            return {State::Held, target.fd};
        // The save that held the lock replaced the file (or made it): lock
        // what the name leads to now.
        close(target.fd);
        if (Clock::now() >= deadline)
            return {State::Busy, -1};
    }
}

void CSaveLock::Release()
{
    // Closing the only descriptor of the open file lets go of the lock.
    if (m_handle >= 0)
        close(int(m_handle));
    m_handle = -1;
    if (m_state == State::Held)
        m_state = State::Unavailable;
}

void DisableCoreDumps()
{
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
#ifdef __linux__
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

bool CoreDumpsEnabled()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_CORE, &limit) != 0 || limit.rlim_cur != 0)
        return true;
#ifdef __linux__
    return prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0;
#else
    return false;
#endif
}

} // namespace kestrova
