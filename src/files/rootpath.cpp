/*
 * Walks a path from "/" name by name and works out who besides root could have changed where it
 * leads. ResolveRootPath keeps the names still to come in a queue and the open folders in a stack:
 * a link's target goes to the front of the queue, and ".." drops the top folder. Each folder
 * carries the controllers of those above it on the stack, so the final entry's controllers cover
 * the whole way down to it, while those of followed links are gathered apart. Controllers can then
 * tell, from a file's mode and the system's user and group databases, whether these users and
 * groups have access to that file anyway.
 */
#include "rootpath.h"

#ifndef _WIN32

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace kestrova {

namespace {

// As many links as the kernel follows in one path before it gives up.
constexpr int kMaxLinks = 40;

// A folder on the way is opened only to look up names in it: where the
// system allows, without the right to list it, which a user passing
// through another's folder does not have.
#ifdef O_PATH
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
// Without O_PATH the open asks for the right to read the folder, so for an ordinary user a folder
// with search permission alone ends the walk with an error.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Keeps the order in which values were first added, which is the order Describe names them in.
template <typename T>
void AddUnique(std::vector<T>& list, T value)
{
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(value);
}

// The user's name, with their primary group; none when the system does not
// know the user.
struct Account
{
    std::string name;
    gid_t group = 0;
};

std::optional<Account> AccountOf(uid_t uid)
{
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    // For an unknown user getpwuid_r may return 0 and leave `found` null, so both are tested. The
    // strings of `entry` lie in `buffer`, which is why the name is copied into the Account before
    // the buffer goes.
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return Account{found->pw_name, found->pw_gid};
}

// A user the system does not know counts as being in no group, which makes MayAll answer no for
// them.
bool InGroup(uid_t uid, gid_t gid)
{
    const std::optional<Account> account = AccountOf(uid);
    if (!account)
        return false;
    if (account->group == gid)
        return true;
    int count = 64;
    std::vector<gid_t> groups;
    // getgrouplist fails when the array is too small, and not every system then reports the size
    // it needs. Taking at least double each time works for both: with `count` left alone the sizes
    // tried are 64, 128, 256 and 512. After the fourth failure the user counts as not in the
    // group.
    for (int attempt = 0; attempt < 4; ++attempt) {
        groups.resize(std::size_t(count));
#ifdef __APPLE__
        const int found = getgrouplist(account->name.c_str(), int(account->group),
                                       reinterpret_cast<int*>(groups.data()), &count);
#else
        const int found = getgrouplist(account->name.c_str(), account->group, groups.data(), &count);
#endif
        if (found >= 0) {
            groups.resize(std::size_t(count));
            return std::find(groups.begin(), groups.end(), gid) != groups.end();
        }
        count = std::max(count, int(groups.size()) * 2);
    }
    return false;
}

QString UserName(uid_t uid)
{
    const std::optional<Account> account = AccountOf(uid);
    return account ? QStringLiteral("user ") + QString::fromLocal8Bit(account->name.c_str())
                   : QStringLiteral("user %1").arg(uid);
}

QString GroupName(gid_t gid)
{
    std::vector<char> buffer(16384);
    group entry {};
    group* found = nullptr;
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QStringLiteral("group ") + QString::fromLocal8Bit(found->gr_name);
    return QStringLiteral("group %1").arg(gid);
}

// Who may change the entry described by `entry` in the folder described
// by `folder`. With the sticky bit only the folder's owner and the entry's
// own may remove or rename it; without it, whoever may write the folder.
Controllers ControllersOf(const struct stat& folder, const struct stat& entry)
{
    Controllers controllers;
    // The owner counts even without the write bit, since an owner can change the folder's mode.
    // Root is left out here and below, so an entry that root alone can change gives empty
    // Controllers.
    if (folder.st_uid != 0)
        controllers.users.push_back(folder.st_uid);
    const bool groupWrites = folder.st_mode & S_IWGRP;
    const bool othersWrite = folder.st_mode & S_IWOTH;
    if (folder.st_mode & S_ISVTX) {
        // In a root-owned folder of mode 1777, an entry of user 1000 gives users {1000}. The same
        // folder with mode 0777 sets `everyone`, and with mode 0775 and group 50 it gives groups
        // {50}.
        if ((groupWrites || othersWrite) && entry.st_uid != 0)
            AddUnique(controllers.users, entry.st_uid);
    } else {
        if (groupWrites)
            controllers.groups.push_back(folder.st_gid);
        controllers.everyone = othersWrite;
    }
    return controllers;
}

// Drops empty pieces and "." but keeps "..", which can be resolved only once the links before it
// have been followed: "/a//./b/../c/" gives a, b, "..", c. Whether the path began with a slash is
// lost, so callers look at the text for that.
std::deque<std::string> SplitPath(const std::string& path)
{
    std::deque<std::string> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start && path.compare(start, slash - start, ".") != 0)
            names.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return names;
}

QString Decoded(const std::string& text)
{
    return QFile::decodeName(QByteArray::fromStdString(text));
}

std::string Joined(const std::string& folder, const std::string& name)
{
    return folder == "/" ? folder + name : folder + '/' + name;
}

// A folder reached on the way, open, with who may change it.
struct Step
{
    CDescriptor fd;
    struct stat info {};
    Controllers controllers;
    std::string path;
};

RootPath Failed(const std::string& where, int error)
{
    RootPath out;
    out.error = Decoded(where) + QStringLiteral(": ") + qt_error_string(error);
    return out;
}

} // namespace

void Controllers::Add(const Controllers& other)
{
    for (const uid_t uid : other.users)
        AddUnique(users, uid);
    for (const gid_t gid : other.groups)
        AddUnique(groups, gid);
    everyone = everyone || other.everyone;
}

QString Controllers::Describe() const
{
    if (everyone)
        return QStringLiteral("every user");
    QStringList names;
    for (const uid_t uid : users)
        names << UserName(uid);
    for (const gid_t gid : groups)
        names << GroupName(gid);
    return names.join(QStringLiteral(" and "));
}

bool Controllers::MayAllWrite(const struct stat& info) const
{
    return MayAll(info, S_IWGRP, S_IWOTH);
}

bool Controllers::MayAllRead(const struct stat& info) const
{
    return MayAll(info, S_IRGRP, S_IROTH);
}

// True when there are no controllers at all. For a file of mode 0664 with owner 1000 and group 50,
// user 1000 passes as owner, user 1001 passes if in group 50, and group 60 fails.
bool Controllers::MayAll(const struct stat& info, mode_t groupBit, mode_t othersBit) const
{
    const bool groupMay = info.st_mode & groupBit;
    if (info.st_mode & othersBit)
        return true;
    if (everyone)
        return false;
    // A group passes as a whole or not at all: its members are not looked up, so it has to be the
    // file's own group.
    for (const gid_t gid : groups) {
        if (!groupMay || info.st_gid != gid)
            return false;
    }
    for (const uid_t uid : users) {
        // The databases are asked last, for a user who is not the owner and where the group bit is
        // set.
        if (info.st_uid != uid && !(groupMay && InGroup(uid, info.st_gid)))
            return false;
    }
    return true;
}

CDescriptor& CDescriptor::operator=(CDescriptor&& other) noexcept
{
    // Assigning an object to itself must not close the descriptor it is to keep. Setting the
    // other's to -1 leaves this object as the one that closes it.
    if (this != &other) {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

CDescriptor::~CDescriptor()
{
    if (m_fd >= 0)
        close(m_fd);
}

RootPath ResolveRootPath(const QString& path)
{
    std::string text = QFile::encodeName(path).toStdString();
    if (text.empty())
        return Failed(text, ENOENT);
    if (text.front() != '/') {
        // With a null buffer getcwd allocates the text itself, hence the free() after it is
        // copied.
        char* current = getcwd(nullptr, 0);
        if (!current)
            return Failed(".", errno);
        text = Joined(current, text);
        std::free(current);
    }

    // The root folder stays at index 0 for the whole walk: ".." pops only while there is more than
    // one, so "/.." is "/" and folders.back() is valid.
    std::vector<Step> folders(1);
    folders[0].path = "/";
    folders[0].fd = CDescriptor(open("/", kFolderFlags));
    if (!folders[0].fd || fstat(folders[0].fd.Get(), &folders[0].info) != 0)
        return Failed("/", errno);

    RootPath out;
    std::deque<std::string> names = SplitPath(text);
    int links = 0;
    while (!names.empty()) {
        const std::string name = names.front();
        names.pop_front();
        if (name == "..") {
            // The folder's parent as it was reached, which a link does not
            // change: ".." of a folder a link led to is that folder's parent.
            if (folders.size() > 1)
                folders.pop_back();
            continue;
        }
        // A reference into `folders`, good until the vector changes; the resize and push_back
        // below come after its last use.
        const Step& here = folders.back();
        const std::string entryPath = Joined(here.path, name);
        struct stat entry {};
        if (fstatat(here.fd.Get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            // Only the last name may be missing. The zeroed entry has owner 0 and no file type, so
            // it adds no controller of its own and is not taken for a link.
            if (errno != ENOENT || !names.empty())
                return Failed(entryPath, errno);
            entry = {};   // a file still to be made: root's own
        }
        Controllers controllers = here.controllers;
        controllers.Add(ControllersOf(here.info, entry));

        if (S_ISLNK(entry.st_mode)) {
            if (++links > kMaxLinks)
                return Failed(entryPath, ELOOP);
            // One byte more than the link's length, so that a full buffer means the target may be
            // cut off. A length of 7 gives 8 bytes, and a result of 7 ends the loop; a result of 8
            // doubles the buffer to 16. Where the size is reported as 0, it starts at 256.
            std::string target(std::size_t(entry.st_size > 0 ? entry.st_size : 255) + 1, '\0');
            ssize_t length;
            while ((length = readlinkat(here.fd.Get(), name.c_str(), target.data(), target.size())) ==
                   ssize_t(target.size()))
                target.resize(target.size() * 2);
            if (length < 0)
                return Failed(entryPath, errno);
            target.resize(std::size_t(length));
            // Controllers of all such links are joined, but `link` and `linkFolder` keep the first
            // one.
            if (!controllers.Empty()) {
                out.links.Add(controllers);
                if (out.link.isEmpty()) {
                    out.link = Decoded(entryPath);
                    out.linkFolder = here.info;
                }
            }
            const std::deque<std::string> inside = SplitPath(target);
            // The target's names come before those still left. For "/a/l/f" with l pointing to
            // "../b", the queue becomes "..", b, f; ".." drops a, and the walk ends at "/b/f". A
            // relative target goes on from the folder that holds the link, an absolute one from
            // "/" again.
            names.insert(names.begin(), inside.begin(), inside.end());
            if (target.starts_with('/'))
                folders.resize(1);
            continue;
        }

        // The last entry is returned whatever it is, a folder or nothing included; its type is
        // left to the caller.
        if (names.empty()) {
            out.name = name;
            out.filePath = Decoded(entryPath);
            out.entry = std::move(controllers);
            out.folder = std::move(folders.back().fd);
            return out;
        }
        if (!S_ISDIR(entry.st_mode))
            return Failed(entryPath, ENOTDIR);
        // Not through a link that took the folder's place since the look.
        Step next;
        next.fd = CDescriptor(openat(here.fd.Get(), name.c_str(), kFolderFlags | O_NOFOLLOW));
        // Owner and mode are taken from the open descriptor, not from `entry`, so they belong to
        // the folder actually opened even if it was exchanged after the look.
        if (!next.fd || fstat(next.fd.Get(), &next.info) != 0)
            return Failed(entryPath, errno);
        // Handed down because whoever can replace this folder can replace everything beneath it.
        next.controllers = std::move(controllers);
        next.path = entryPath;
        folders.push_back(std::move(next));
    }
    // Only folders were named ("/", "a/.."): no file.
    return Failed(text, EISDIR);
}

} // namespace kestrova

#endif
