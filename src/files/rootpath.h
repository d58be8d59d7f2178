#pragma once

// Resolving the path of a file one name at a time, and telling who besides
// root could have steered that path: the owner of a folder on the way, the
// members of a group that may write one, every user where everyone may.
// Root's reads and saves need the second; every save needs the folder the
// path ends in, open, so that the file is replaced there. POSIX only.

#ifndef _WIN32

#include <QString>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace kestrova {

// Who besides root may change an entry of a folder: remove or rename it,
// put another in its place, point a link elsewhere; directly, or by
// replacing a folder above it.
struct Controllers
{
    std::vector<uid_t> users;
    std::vector<gid_t> groups;   // any member of these
    bool everyone = false;

    bool Empty() const { return users.empty() && groups.empty() && !everyone; }
    void Add(const Controllers& other);
    // "user boinc", "group staff", "every user", joined by "and".
    QString Describe() const;
    // Whether each of them may write the file that `info` describes without
    // root's help: as its owner (who may give themselves the right), as a
    // member of its group where the group may write it, or because anyone may.
    bool MayAllWrite(const struct stat& info) const;
    // The same for reading it.
    bool MayAllRead(const struct stat& info) const;

private:
    bool MayAll(const struct stat& info, mode_t groupBit, mode_t othersBit) const;
};

// A file descriptor, closed with the object.
class CDescriptor
{
public:
    CDescriptor() = default;
    explicit CDescriptor(int fd) : m_fd(fd) {}
    CDescriptor(CDescriptor&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    CDescriptor& operator=(CDescriptor&& other) noexcept;
    CDescriptor(const CDescriptor&) = delete;
    CDescriptor& operator=(const CDescriptor&) = delete;
    ~CDescriptor();

    int Get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Where a path ends once every link on it has been followed, each name
// looked up in the folder open before it, so that nothing can redirect the
// walk between one step and the next.
struct RootPath
{
    CDescriptor folder;   // the folder that holds the final entry
    std::string name;     // the final entry, which need not exist
    QString filePath;     // the final entry as reached, for messages
    // Who may change the final entry in its folder.
    Controllers entry;
    // Who may change a link that was followed; empty when no one but root
    // can. `link` is the first such link, for messages.
    Controllers links;
    QString link;
    struct stat linkFolder {};   // the folder that holds `link`
    QString error;   // why the path cannot be resolved; nothing else is set then
};

// Resolves `path` (a relative one from the current folder).
RootPath ResolveRootPath(const QString& path);

} // namespace kestrova

#endif
