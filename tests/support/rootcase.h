#pragma once

// What the suites that run as root share: another effective user for a
// block, a private tmpfs for root's own saves, the account that plays
// boinc, files planted with an owner, snapshots of a folder tree, and a
// child process that keeps pointing a link elsewhere. POSIX only.

#include "support/files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::test {

// Runs the enclosing block with another effective user and group (and no
// other groups); root comes back at the end, as the saved user stays root.
class CEffectiveUser
{
public:
    CEffectiveUser(uid_t uid, gid_t gid)
    {
        if (uid == 0)
            return;
        m_groups.resize(std::size_t(getgroups(0, nullptr)));
        if (getgroups(int(m_groups.size()), m_groups.data()) < 0 || setgroups(1, &gid) != 0 || setegid(gid) != 0 ||
            seteuid(uid) != 0)
            m_ok = false;
        m_switched = true;
    }
    ~CEffectiveUser()
    {
        if (!m_switched)
            return;
        // Nothing sensible is left to do when root cannot be had back.
        if (seteuid(0) != 0 || setegid(0) != 0 || setgroups(m_groups.size(), m_groups.data()) != 0)
            std::abort();
    }
    CEffectiveUser(const CEffectiveUser&) = delete;
    CEffectiveUser& operator=(const CEffectiveUser&) = delete;

    bool Ok() const { return m_ok; }

private:
    std::vector<gid_t> m_groups;
    bool m_switched = false;
    bool m_ok = true;
};

// Root's cases run in a mount namespace of this process's own, on a tmpfs
// that nothing else sees: the decoys an attacker aims at (a root-only file,
// /etc/nologin) are stand-ins there, never the machine's own. Empty, with
// `why` set, when the system does not allow it.
inline QString PrivateTmpfs(QString& why)
{
    static QString mounted;
    static QString failure;
    if (!mounted.isEmpty() || !failure.isEmpty()) {
        why = failure;
        return mounted;
    }
    // The mount point itself is made in the machine's /tmp; it goes at exit.
    static char folder[] = "/tmp/kestrova-rootsave-XXXXXX";
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        failure = QStringLiteral("no private mount namespace: ") + qt_error_string(errno);
    } else if (!mkdtemp(folder)) {
        failure = QStringLiteral("no mount point: ") + qt_error_string(errno);
    } else if (mount("kestrova", folder, "tmpfs", 0, "mode=0755") != 0) {
        failure = QStringLiteral("no tmpfs: ") + qt_error_string(errno);
        rmdir(folder);
    } else {
        mounted = QString::fromLatin1(folder);
        std::atexit([] {
            umount2(folder, MNT_DETACH);
            rmdir(folder);
        });
    }
    why = failure;
    return mounted;
}

// The unprivileged account that owns the client's data folder, as boinc
// does on Debian.
struct Account
{
    uid_t uid = 0;
    gid_t gid = 0;
};

inline std::optional<Account> Nobody()
{
    const passwd* entry = getpwnam("nobody");
    if (!entry || entry->pw_uid == 0)
        return std::nullopt;
    return Account{entry->pw_uid, entry->pw_gid};
}

inline bool Own(const QString& path, uid_t uid, gid_t gid, int mode)
{
    const QByteArray name = QFile::encodeName(path);
    return lchown(name.constData(), uid, gid) == 0 && (QFileInfo(path).isSymLink() || chmod(name.constData(), mode_t(mode)) == 0);
}

inline bool Folder(const QString& path, uid_t uid, gid_t gid, int mode)
{
    return QDir().mkpath(path) && Own(path, uid, gid, mode);
}

inline bool Plant(const QString& path, const QByteArray& content, uid_t uid, gid_t gid, int mode)
{
    return WriteAll(path, content) && Own(path, uid, gid, mode);
}

// Everything under `root`, one line per entry: kind, owner, mode and
// content or link target. FIFOs and devices are listed, never opened.
inline QMap<QString, QString> Tree(const QString& root)
{
    QMap<QString, QString> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        lstat(QFile::encodeName(path).constData(), &info);
        QString line = QStringLiteral("%1:%2 %3 ").arg(info.st_uid).arg(info.st_gid).arg(info.st_mode, 0, 8);
        if (S_ISLNK(info.st_mode))
            line += "-> " + QFileInfo(path).symLinkTarget();
        else if (S_ISREG(info.st_mode))
            line += QString::fromUtf8(ReadAll(path));
        out.insert(path.mid(root.size()), line);
    }
    return out;
}

// What changed from `before` to `after`, one line each.
inline QStringList Changes(const QMap<QString, QString>& before, const QMap<QString, QString>& after)
{
    QStringList out;
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!after.contains(it.key()))
            out << it.key() + " removed";
        else if (after.value(it.key()) != it.value())
            out << it.key() + ": " + it.value() + " -> " + after.value(it.key());
    }
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key()))
            out << it.key() + " made: " + it.value();
    }
    return out;
}

// Makes a forked child run as `uid`:`gid` for good (and no other groups),
// and end with its parent; false when it could not become that user.
inline bool BecomeForGood(uid_t uid, gid_t gid)
{
    if (uid != 0 && (setgroups(1, &gid) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
        return false;
    // Set after the change of user, which clears it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    return true;
}

// A child process, as `account`, that points `link` at each of `targets`
// in turn as fast as it can until it is ended: the attacker of a save.
inline pid_t StartFlipping(const QString& link, const QStringList& targets, const Account& account)
{
    std::vector<QByteArray> names;
    for (const QString& target : targets)
        names.push_back(QFile::encodeName(target));
    const QByteArray linkName = QFile::encodeName(link);
    const QByteArray spare = linkName + ".new";
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child != 0)
        return child;
    if (!BecomeForGood(account.uid, account.gid) || getppid() != parent)
        _exit(1);
    for (std::size_t i = 0;; i = (i + 1) % names.size()) {
        unlink(spare.constData());
        if (symlink(names[i].constData(), spare.constData()) != 0 || rename(spare.constData(), linkName.constData()) != 0)
            _exit(2);
    }
}

} // namespace kestrova::test
