#pragma once

// The lock that keeps two saves of one configuration file from overlapping.
// Free of Qt, like the rest of the platform layer.

#include <cstdint>
#include <string>
#include <utility>

namespace kestrova {

// An advisory lock that every save of a file by this program (the window's,
// kestrova-cli's) holds from reading the file to replacing it, so that two
// saves at the same moment cannot both start from the same old content and
// the later one drop the other's edit. Programs that do not take it (an
// editor, the client) are not held back.
//
// POSIX: flock() on the file itself, taken through a read-only descriptor,
// so that a user who may write the file but not create files beside it is
// served as well as one who may; nothing is left behind. A save replaces the
// file by a rename, which leaves a waiting process with the lock of a file
// that no longer has the name: after taking the lock it checks that the
// name still leads to the file it locked, and starts over when not. A file
// that does not exist yet is locked through its folder until it does.
//
// Windows: a byte-range lock (LockFileEx) far past the end of a file of its
// own beside the target, NAME.lock. The target itself cannot hold it: a file
// that another handle has open cannot be replaced by a rename there. Where
// no file can be made beside the target, the save writes in place, and the
// target itself is locked.
class CSaveLock
{
public:
    enum class State {
        Held,
        // The system offers no lock for this file (a file system without
        // locks, a file that cannot be opened): the save goes on without.
        Unavailable,
        // Another save held it for longer than the wait.
        Busy,
    };

    static constexpr int kDefaultWaitMs = 10000;

    // Takes the lock of the file at `path` (a link: of its target), waiting
    // up to `waitMs` while another save holds it.
    static CSaveLock Acquire(const std::u16string& path, int waitMs = kDefaultWaitMs);

    CSaveLock() = default;
    CSaveLock(CSaveLock&& other) noexcept
        : m_state(std::exchange(other.m_state, State::Unavailable))
        , m_handle(std::exchange(other.m_handle, -1))
    {
    }
    CSaveLock& operator=(CSaveLock&& other) noexcept
    {
        if (this != &other) {
            Release();
            m_state = std::exchange(other.m_state, State::Unavailable);
            m_handle = std::exchange(other.m_handle, -1);
        }
        return *this;
    }
    CSaveLock(const CSaveLock&) = delete;
    CSaveLock& operator=(const CSaveLock&) = delete;
    ~CSaveLock() { Release(); }

    State Status() const { return m_state; }
    // Lets go of the lock before the end of the object's life.
    void Release();

private:
    CSaveLock(State state, std::intptr_t handle) : m_state(state), m_handle(handle) {}

    State m_state = State::Unavailable;
    std::intptr_t m_handle = -1;   // a descriptor, or a HANDLE on Windows
};

} // namespace kestrova
