#pragma once

#include "nativepath.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QAction;
class QMenu;
class QSettings;

namespace kestrova {

// The recently used files, most recent first, with their entries at the end
// of a menu and their place in the user's settings ("File1" to "File9" in
// the group "Recent File List"). An entry is a file's path or a client
// reached over GUI RPC (cliententry.h).
class CRecentFiles
{
public:
    static constexpr int kShown = 9;

    // Entries go at the end of `menu`; choosing entry i calls onChosen(i).
    // Paths are kept in their native form for `style`.
    CRecentFiles(QMenu& menu, std::function<void(int index)> onChosen, PathStyle style = kNativePathStyle);

    const QStringList& Entries() const { return m_entries; }

    // Puts `path` in front, taking out the entry equal to it. Paths are
    // compared in their native form, exactly (letter case counts).
    void Add(const QString& path);
    // Takes out the entry equal to `path`.
    void Remove(const QString& path);

    // Appends the stored values up to the first missing or empty one, in
    // their native form, leaving out repeats.
    void Load(QSettings& settings);
    // Stores the first kShown entries and removes the values after them, so
    // that an entry taken out does not return with the next start.
    void Save(QSettings& settings) const;

private:
    void RebuildMenu();
    // A path in its native form; a client's entry as it is.
    QString Normal(const QString& entry) const;

    QMenu& m_menu;
    PathStyle m_style;
    QStringList m_entries;
    std::array<QAction*, kShown> m_actions{};   // owned by the menu, reused
};

} // namespace kestrova
