/*
 * Prints the configuration after a pass through the pages: it finds the path, renders the file and
 * writes the text bare or wrapped in JSON. Without a path or a rendered text, or when a page stops
 * every save, it ends with the bad-input status instead.
 */
#include "showcommand.h"

#include <QCommandLineParser>

namespace kestrova::cli {

QString CShowCommand::Description() const
{
    return QStringLiteral("Print the configuration as the editor would save it.");
}

QString CShowCommand::Details() const
{
    return QStringLiteral("A value the pages refuse is left out, with the page's message on stderr.\n"
                          "Where a refusal stops every save (a GPU row), nothing is printed and the\n"
                          "status is 2, as set would end.\n"
                          "With --json: {\"file\": FILE, \"content\": TEXT}.\n");
}

int CShowCommand::Run(const QCommandLineParser& parser)
{
    const QString path = FilePath(parser);
    if (path.isEmpty())
        return kExitBadInput;
    const std::optional<Rendered> rendered = Render(path);
    // What a save would write: nothing, where a page stops every save.
    if (!rendered || rendered->stopped)
        return kExitBadInput;
    // Values refused one by one do not change the status: unlike push, show does not look at the
    // refusals count.
    if (Json(parser))
        PrintJson({{QStringLiteral("file"), path}, {QStringLiteral("content"), QString::fromStdString(rendered->text)}});
    else
        OutBytes(rendered->text);
    return kExitDone;
}

} // namespace kestrova::cli
