#pragma once

#include "app/filecommands.h"
#include "app/kestrovadlg.h"
#include "app/nativepath.h"
#include "app/pagewidget.h"
#include "app/tabsheet.h"
#include "app/xbuttonxp.h"
#include "fakes.h"
#include "support/files.h"
#include "support/lineend.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace kestrova::test {

constexpr int kTask = 1003;        // on by default
constexpr int kCpuSched = 1011;    // off by default

// A file with one log flag changed each way.
inline const QByteArray kChangedFlags = WithSavedLineEnds("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                                                          "<cc_config>\n"
                                                          "    <log_flags>\n"
                                                          "        <cpu_sched>1</cpu_sched>\n"
                                                          "        <task>0</task>\n"
                                                          "    </log_flags>\n"
                                                          "    <options />\n"
                                                          "</cc_config>\n");

// What the window writes with every page at its defaults.
inline const QByteArray kDefaults = WithSavedLineEnds("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                                                      "<cc_config>\n"
                                                      "    <log_flags />\n"
                                                      "    <options />\n"
                                                      "</cc_config>\n");

// The file dialogs' filter.
inline const QString kConfigFilter = QStringLiteral("BOINC client configuration (cc_config.xml);;All files (*)");

// Where the recent entries begin in the Open menu: after "&Open...",
// "From a &client...", "&Projects (app_config.xml)..." and a separator.
constexpr int kRecentStart = 4;

inline QString Loaded(const QString& path)
{
    return "info|Load cc_config.xml|" + path + " has been loaded successfully.";
}

// The main window on a temporary profile and data folder, its dialogs
// answered by FakeDialogs and the machine played by FakeClient.
struct WindowFixture
{
    QTemporaryDir dir;
    // Paths as the window shows them: in the platform's form, as the data
    // folder comes from the registry on Windows (C:\...\data\).
    const QString data = NativePath(dir.filePath("data") + "/");
    const QString local = data + "cc_config.xml";
    const QString profile = dir.filePath("profile.ini");
    std::unique_ptr<QSettings> settings = std::make_unique<QSettings>(profile, QSettings::IniFormat);
    FakeDialogs dialogs;
    FakeClient client;
    std::unique_ptr<CKestrovaDlg> window;
    mutable QAction noItem;   // what MenuItem gives for an item that is missing

    // Where saves keep recovery copies and backups: the fixture's own.
    const QString state = dir.filePath("state");

    explicit WindowFixture(bool withLocalFile = true)
    {
        qputenv("XDG_STATE_HOME", QFile::encodeName(state));
        QDir().mkpath(data);
        client.dataDirectory = data;
        if (withLocalFile)
            WriteAll(local, kChangedFlags);
    }

    // Builds the window, which loads the local file on the way.
    void Start() { window = std::make_unique<CKestrovaDlg>(dialogs, client.Services(), *settings); }
    bool Show()
    {
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    // Ends the window as the program does, then reads the stored profile.
    std::unique_ptr<QSettings> Close()
    {
        window.reset();
        settings.reset();
        return std::make_unique<QSettings>(profile, QSettings::IniFormat);
    }

    const CKestrovaDlg::Parts& W() const { return window->Widgets(); }
    CFileCommands& Commands() const { return window->Commands(); }
    CPageWidget& Page(int index) const { return *qobject_cast<CPageWidget*>(W().sheet->Page(index)); }
    bool Checked(int id) const { return Page(0).IsChecked(id); }
    QString PathLine() const { return W().path->text(); }

    QStringList MenuTexts(QMenu* menu) const
    {
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }
    // The item of that text. A missing one fails the test, naming the items
    // there, and stands in as an item that does nothing, so that the test
    // goes on to its comparisons rather than crash.
    QAction* MenuItem(QMenu* menu, const QString& text) const
    {
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
        QTest::qFail(qPrintable("no item \"" + text + "\" in the menu: " + MenuTexts(menu).join(" | ")), __FILE__,
                     __LINE__);
        return &noItem;
    }
    // A name in the temporary folder, in the platform's form.
    QString Path(const QString& name) const { return NativePath(dir.filePath(name)); }
    // A file of its own in the temporary folder.
    QString File(const QString& name, const QByteArray& bytes = kChangedFlags) const
    {
        const QString path = Path(name);
        WriteAll(path, bytes);
        return path;
    }
};

} // namespace kestrova::test
