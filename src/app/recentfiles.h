#pragma once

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
// the group "Recent File List").
class CRecentFiles
{
public:
    static constexpr int kShown = 9;

    // Entries go at the end of `menu`; choosing entry i calls onChosen(i).
    CRecentFiles(QMenu& menu, std::function<void(int index)> onChosen);

    const QStringList& Entries() const { return m_entries; }

    // Puts `path` in front, taking out an entry exactly equal to it.
    void Add(const QString& path);
    // Takes out the first entry exactly equal to `path`.
    void Remove(const QString& path);

    // Appends the stored values up to the first missing or empty one.
    void Load(QSettings& settings);
    // Stores the first kShown entries and removes the values after them, so
    // that an entry taken out does not return with the next start.
    void Save(QSettings& settings) const;

private:
    void RebuildMenu();

    QMenu& m_menu;
    QStringList m_entries;
    std::array<QAction*, kShown> m_actions{};   // owned by the menu, reused
};

} // namespace kestrova
