#include "filecommand.h"

#include "document/visibletext.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include <memory>

namespace kestrova::cli {

namespace {

const QCommandLineOption kFileOption(QStringLiteral("file"),
                                     QStringLiteral("The configuration file (default: cc_config.xml in the local "
                                                    "client's data folder)."),
                                     QStringLiteral("FILE"));
const QCommandLineOption kJsonOption(QStringLiteral("json"), QStringLiteral("Print the result as JSON."));

const QString kFileName = QStringLiteral("cc_config.xml");

} // namespace

const QCommandLineOption& JsonOption()
{
    return kJsonOption;
}

QString JsonLine(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + u'\n';
}

QString JsonLine(const QJsonArray& array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)) + u'\n';
}

QString ResolvedPath(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + u'/' + info.fileName();
}

MessageOwner PageMessages::Owner()
{
    return [this](const QString& text, const QString& caption, MessageKind kind) {
        if (kind != MessageKind::Error)
            return;
        // The load's message is lines (what failed, then why); the pages
        // quote the values they refuse: one line, whatever they hold.
        const QStringList lines = caption == kLoadCaption ? text.split(u'\n') : QStringList{text};
        for (const QString& line : lines)
            m_err << VisibleText(line) << u'\n';
        ++m_errors;
    };
}

QList<QCommandLineOption> CFileCommand::Options() const
{
    return {kFileOption, kJsonOption};
}

QString CFileCommand::FilePath(const QCommandLineParser& parser) const
{
    if (parser.isSet(kFileOption)) {
        const QString path = parser.value(kFileOption);
        if (path.isEmpty())
            Err() << QStringLiteral("--file names no file.\n");
        return path;
    }
    const QString folder = Context().dataDirectory ? Context().dataDirectory() : QString();
    if (folder.isEmpty())
        Err() << QStringLiteral("The local client's data folder is not known; name the file with --file.\n");
    return folder.isEmpty() ? QString() : folder + kFileName;
}

bool CFileCommand::Json(const QCommandLineParser& parser)
{
    return parser.isSet(kJsonOption);
}

bool CFileCommand::Load(const QString& path, COptionSet& options, std::vector<ReadingChange>* changes) const
{
    return Load(path, ReadConfigFile(path), options, changes);
}

bool CFileCommand::Readable(const QString& path, const FileContent& content) const
{
    if (content.IsRead())
        return true;
    Err() << QStringLiteral("Failed to load ") << path << QStringLiteral("!\n")
          << (content.IsMissing() ? QStringLiteral("There is no such file.") : content.error) << u'\n';
    return false;
}

bool CFileCommand::Parse(const QString& path, const QByteArray& content, COptionSet& options,
                         std::vector<ReadingChange>* changes) const
{
    PageMessages messages(Err());
    if (ParseDocument(content, path, options.Pages(), options.Kept(), messages.Owner(), changes))
        return true;
    // A file cut short by a save that was killed: its old content may be
    // in the recovery copy.
    if (const std::optional<RecoveryCopy> copy = RecoveryCopyOf(path))
        Err() << QStringLiteral("note: a save of %1 that was cut short kept a copy of what it held before at %2 (%3)\n")
                     .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(copy->path), copy->made);
    return false;
}

bool CFileCommand::Load(const QString& path, const FileContent& content, COptionSet& options,
                        std::vector<ReadingChange>* changes) const
{
    std::vector<ReadingChange> found;
    if (!Readable(path, content) || !Parse(path, content.bytes, options, &found))
        return false;
    for (const CKeptContent::Moved& moved : options.Kept().MovedMarkup())
        Err() << QStringLiteral("note: ") << VisibleText(DescribeMoved(moved)) << u'\n';
    if (changes) {
        *changes = std::move(found);
    } else {
        for (const ReadingChange& change : found)
            Err() << QStringLiteral("note: ") << DescribeChange(change) << u'\n';
    }
    return true;
}

std::optional<CFileCommand::Rendered> CFileCommand::Render(const QString& path, bool noteChanges) const
{
    PageMessages messages(Err());
    auto options = std::make_unique<COptionSet>(messages.Owner());
    const FileContent content = ReadConfigFile(path);
    if (!Readable(path, content))
        return std::nullopt;
    // The same comparison as a load's, on the text rendered here: the
    // client's reading of the file begun while it is parsed, that of the
    // rendered text while the loaded pages and tree are let go.
    std::future<std::vector<ReadOption>> original =
        StartReadingAsClient(std::string_view(content.bytes.constData(), std::size_t(content.bytes.size())));
    if (!Parse(path, content.bytes, *options, nullptr)) {
        original.wait();
        return std::nullopt;
    }
    if (noteChanges) {
        for (const CKeptContent::Moved& moved : options->Kept().MovedMarkup())
            Err() << QStringLiteral("note: ") << VisibleText(DescribeMoved(moved)) << u'\n';
    }
    Rendered rendered;
    rendered.text = RenderDocument(options->Pages(), options->Kept());
    rendered.refusals = messages.Errors();
    for (const COptionPage* page : options->Pages())
        rendered.stopped = rendered.stopped || page->Stop().has_value();
    std::future<std::vector<ReadOption>> saved = StartReadingAsClient(rendered.text);
    options.reset();
    rendered.changes = CompareReadings(original.get(), saved.get());
    if (noteChanges) {
        for (const ReadingChange& change : rendered.changes)
            Err() << QStringLiteral("note: ") << DescribeChange(change) << u'\n';
    }
    return rendered;
}

bool CFileCommand::Resolve(const COptionSet& options, const QStringList& names,
                           std::vector<const COptionSet::Option*>& resolved) const
{
    bool known = true;
    for (const QString& name : names) {
        const COptionSet::Option* option = options.Find(name);
        if (!option) {
            Err() << options.UnknownName(name) << u'\n';
            known = false;
        }
        resolved.push_back(option);
    }
    if (!known)
        Err() << QStringLiteral("'%1 get' with no name lists every option.\n").arg(kProgramName);
    return known;
}

void CFileCommand::PrintJson(const QJsonObject& object) const
{
    Out() << JsonLine(object);
}

} // namespace kestrova::cli
