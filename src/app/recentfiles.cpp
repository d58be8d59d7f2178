#include "recentfiles.h"

#include "cliententry.h"

#include <QAction>
#include <QMenu>
#include <QSettings>

namespace kestrova {

namespace {
const QString kGroup = QStringLiteral("Recent File List");
QString Key(int number)
{
    return QStringLiteral("File%1").arg(number);
}
} // namespace

QString CRecentFiles::Normal(const QString& entry) const
{
    // A client's entry is no path: its slashes stay as they are.
    return IsClientEntry(entry) ? entry : NativePath(entry, m_style);
}

CRecentFiles::CRecentFiles(QMenu& menu, std::function<void(int index)> onChosen, PathStyle style)
    : m_menu(menu)
    , m_style(style)
{
    // The actions live as long as the menu and are only taken out and put
    // back, so rebuilding the menu from an entry's own command is safe. A
    // menu cuts every connection to itself from an action taken out of it,
    // so the connections are made to the action itself.
    for (int i = 0; i < kShown; ++i) {
        QAction* action = m_actions[i] = new QAction(&m_menu);
        QObject::connect(action, &QAction::triggered, action, [onChosen, i] { onChosen(i); });
    }
}

void CRecentFiles::Add(const QString& path)
{
    const QString native = Normal(path);
    m_entries.removeAll(native);
    m_entries.prepend(native);
    RebuildMenu();
}

void CRecentFiles::Remove(const QString& path)
{
    m_entries.removeAll(Normal(path));
    RebuildMenu();
}

void CRecentFiles::Load(QSettings& settings)
{
    settings.beginGroup(kGroup);
    for (int number = 1; number <= kShown; ++number) {
        const QString path = Normal(settings.value(Key(number)).toString());
        if (path.isEmpty())
            break;
        // Stored by hand or by an older build, one file may be there twice.
        if (!m_entries.contains(path))
            m_entries.append(path);
    }
    settings.endGroup();
    RebuildMenu();
}

void CRecentFiles::Save(QSettings& settings) const
{
    settings.beginGroup(kGroup);
    const int count = int(qMin<qsizetype>(m_entries.size(), kShown));
    for (int i = 0; i < count; ++i)
        settings.setValue(Key(i + 1), m_entries.at(i));
    for (int number = count + 1; number <= kShown; ++number)
        settings.remove(Key(number));
    settings.endGroup();
    settings.sync();
}

void CRecentFiles::RebuildMenu()
{
    for (QAction* action : m_actions)
        m_menu.removeAction(action);
    for (int i = 0; i < kShown && i < m_entries.size(); ++i) {
        // The number, a blank and the path; an ampersand in the path is shown
        // as itself, not taken as a shortcut mark.
        QString text = EntryText(m_entries.at(i));
        // The number is the entry's letter.
        m_actions[i]->setText(QStringLiteral("&%1 ").arg(i + 1) + text.replace(u'&', QStringLiteral("&&")));
        m_menu.addAction(m_actions[i]);
    }
}

} // namespace kestrova
