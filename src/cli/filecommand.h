#pragma once

#include "command.h"
#include "optionset.h"

#include "document/configdocument.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>
#include <string>

namespace kestrova::cli {

// --json, which every command that has results takes.
const QCommandLineOption& JsonOption();
// One line of compact JSON.
QString JsonLine(const QJsonObject& object);
QString JsonLine(const QJsonArray& array);
// A path with its links and "..", for telling whether two name one file;
// a file that does not exist yet by its folder's.
QString ResolvedPath(const QString& path);

// The page messages of a command: errors go to stderr, one a line, and
// are counted; the rest is dropped.
class PageMessages
{
public:
    explicit PageMessages(QTextStream& err)
        : m_err(err)
    {
    }
    MessageOwner Owner();
    int Errors() const { return m_errors; }

private:
    QTextStream& m_err;
    int m_errors = 0;
};

// A command on one configuration file: --file and --json.
class CFileCommand : public CCommand
{
public:
    using CCommand::CCommand;
    QList<QCommandLineOption> Options() const override;

protected:
    // The file of --file, else cc_config.xml in the local client's data
    // folder; empty, with the reason on stderr, when neither is known.
    QString FilePath(const QCommandLineParser& parser) const;
    static bool Json(const QCommandLineParser& parser);
    // Loads `path` into the pages; on failure the load message is on
    // stderr. What a save would change in what the client reads goes to
    // `changes`, or without it to stderr, a note a line.
    bool Load(const QString& path, COptionSet& options, std::vector<ReadingChange>* changes = nullptr) const;
    // The same for the file as a read found it.
    bool Load(const QString& path, const FileContent& content, COptionSet& options,
              std::vector<ReadingChange>* changes = nullptr) const;
    // Whether `content` was read; if not, says why on stderr.
    bool Readable(const QString& path, const FileContent& content) const;
    // Loads bytes into the pages, the load message on stderr; for a file
    // that does not parse, also where a recovery copy of it is.
    bool Parse(const QString& path, const QByteArray& content, COptionSet& options,
               std::vector<ReadingChange>* changes) const;
    // The file at `path` as the editor would save it, with the pages'
    // refusals on stderr and counted; nothing when the load fails.
    struct Rendered
    {
        std::string text;
        int refusals = 0;
        // A page refused to be saved at all (a GPU row the client would
        // misread): the window and set write nothing then.
        bool stopped = false;
        std::vector<ReadingChange> changes;   // what the save changes, as Load tells it
    };
    std::optional<Rendered> Render(const QString& path, bool noteChanges = true) const;
    // The options of `names`, in order; false when a name is unknown, with
    // every unknown name reported on stderr.
    bool Resolve(const COptionSet& options, const QStringList& names,
                 std::vector<const COptionSet::Option*>& resolved) const;
    void PrintJson(const QJsonObject& object) const;
};

} // namespace kestrova::cli
