#pragma once

#include "app/dialogs.h"
#include "app/nativepath.h"
#include "app/services.h"

#include <QDialog>
#include <QFile>
#include <QList>
#include <QQueue>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <atomic>
#include <functional>
#include <optional>

namespace kestrova::test {

// Answers the window's dialogs from queues and records every request as
// "kind|caption|text" (file dialogs: "open|filter" and
// "save|initial path|filter"), so that a test compares the whole
// conversation, unexpected dialogs included. An empty queue answers No or
// Cancel.
class FakeDialogs : public IDialogs
{
public:
    QStringList asked;
    QList<QWidget*> owners;
    QQueue<bool> yesNo;
    QQueue<QString> openPaths;
    QQueue<QString> savePaths;
    // Looks at a dialog of the program's own while it runs.
    std::function<void(QDialog&)> onRun;

    void Message(QWidget* owner, const QString& text, const QString& caption, MessageKind kind) override
    {
        Record(owner, (kind == MessageKind::Error ? QStringLiteral("error|") : QStringLiteral("info|")) + caption
                          + "|" + text);
    }
    bool AskYesNo(QWidget* owner, const QString& text, const QString& caption) override
    {
        Record(owner, "question|" + caption + "|" + text);
        return !yesNo.isEmpty() && yesNo.dequeue();
    }
    QString OpenFile(QWidget* owner, const QString& filter) override
    {
        Record(owner, "open|" + filter);
        return openPaths.isEmpty() ? QString() : openPaths.dequeue();
    }
    QString SaveFile(QWidget* owner, const QString& initialPath, const QString& filter) override
    {
        Record(owner, "save|" + initialPath + "|" + filter);
        return savePaths.isEmpty() ? QString() : savePaths.dequeue();
    }
    void Run(QDialog& dialog) override
    {
        Record(dialog.parentWidget(), "run|" + dialog.windowTitle());
        if (onRun)
            onRun(dialog);
    }

    // The requests since the last call.
    QStringList Take()
    {
        QStringList out;
        out.swap(asked);
        owners.clear();
        return out;
    }

private:
    void Record(QWidget* owner, const QString& entry)
    {
        asked << entry;
        owners << owner;
    }
};

// The machine as the window sees it: a data folder chosen by the test, the
// apply step recorded with what the file was at that moment ("path", or
// "path (gone)" when there was no file, and its bytes), the links opened,
// how paths are written (Windows' way can be played anywhere), and the
// installed client's version with how often it was asked for (from
// another thread).
struct FakeClient
{
    QString dataDirectory;
    QStringList applied;
    QList<QByteArray> appliedBytes;
    QList<QUrl> opened;
    PathStyle pathStyle = kNativePathStyle;
    std::optional<ClientVersion> installedVersion;
    std::atomic<int> versionLookups = 0;

    ClientServices Services()
    {
        ClientServices services{
            [this] { return dataDirectory; },
            [this](const QString& path, const MessageOwner&) {
                QFile file(path);
                const bool exists = file.open(QIODevice::ReadOnly);
                applied << (exists ? path : path + " (gone)");
                appliedBytes << file.readAll();
            },
            [this](const QUrl& url) { opened << url; },
            pathStyle,
        };
        services.installedClientVersion = [this] {
            ++versionLookups;
            return installedVersion;
        };
        return services;
    }
};

} // namespace kestrova::test
