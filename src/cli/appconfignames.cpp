/*
 * Turns the names typed on the command line into places in the document and back. An edit finds
 * the end of the name, parses it into table, key and field, and checks the value, all before the
 * document is touched, so a refused operand leaves it as it was. Rows are matched by a key
 * computed from their own values, never by position. Listing writes names in the form that parsing
 * accepts, quoting the keys that need it, so a printed name can be given back to get, set or
 * unset.
 */
#include "appconfignames.h"

#include <QRegularExpression>

#include <algorithm>

namespace kestrova::cli {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// A row's key: an app by its name, a version by "APP/PLAN_CLASS".
QString RowKey(std::string_view table, const AppConfigRow& row)
{
    // A value the row lacks reads as empty, so a version without a plan class gets the key "APP/",
    // slash included.
    const auto value = [&](const char* field) {
        const auto it = row.values.find(field);
        return it == row.values.end() ? QString() : Q(it->second);
    };
    if (table == kAppTable)
        return value("name");
    return value("app_name") + u'/' + value("plan_class");
}

// The row `name` names, in a document or a const one.
template <typename Document>
auto FindRow(Document& document, const AppConfigName& name) -> decltype(&document.Rows(name.table).front())
{
    // The first match wins: of several rows with the same key, the later ones are not reached by
    // name. The pointer goes straight into the document's rows, so adding or erasing a row makes
    // it invalid.
    for (auto& row : document.Rows(name.table)) {
        if (RowKey(name.table, row) == name.key)
            return &row;
    }
    return nullptr;
}

// A row's key as a name writes it: in double quotes, with '\\' before '"'
// and '\\', where it holds a character that would end the name or the
// brackets early ('=', ']', '"', '\\') or has blanks at an end.
QString WrittenKey(const QString& key)
{
    static const QRegularExpression kPlain(QStringLiteral("^[^\\]=\"\\\\]*$"));
    if (kPlain.match(key).hasMatch() && key.trimmed() == key)
        return key;
    QString quoted = key;
    // Backslashes are doubled first. In the other order, those put before the quotes would be
    // doubled too: a"b\c has to become "a\"b\\c".
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + quoted + u'"';
}

// The key inside the brackets as written: quoted (WrittenKey) or plain.
QString ReadKey(const QString& written)
{
    if (!written.startsWith(u'"'))
        return written;
    QString key;
    // Stops short of the closing quote. A backslash counts as an escape only if a character other
    // than that quote follows it. In "a\"b" (six characters) the backslash at 2 is skipped, the
    // quote at 3 is kept as text and the loop ends after b, which gives a"b.
    for (qsizetype i = 1; i + 1 < written.size(); ++i) {
        if (written[i] == u'\\' && i + 2 < written.size())
            ++i;
        key += written[i];
    }
    return key;
}

} // namespace

qsizetype AppConfigNameEnd(const QString& operand)
{
    // In app["a=b"].max_concurrent=2 the '=' at 6 is inside quotes and is passed over; the one at
    // 25 is the first at depth 0 and is returned.
    bool quoted = false;
    int depth = 0;
    for (qsizetype i = 0; i < operand.size(); ++i) {
        const QChar c = operand[i];
        if (quoted) {
            // Steps over the escaped character, so that \" does not end the quoted part.
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                quoted = false;
        } else if (c == u'"' && depth > 0) {
            // Only a quote inside brackets opens a quoted part; elsewhere it is an ordinary
            // character.
            quoted = true;
        } else if (c == u'[') {
            ++depth;
        } else if (c == u']') {
            // Held at 0, since a stray ']' would otherwise make the depth negative and hide the
            // '=' after it.
            depth = std::max(0, depth - 1);
        } else if (c == u'=' && depth == 0) {
            return i;
        }
    }
    return -1;
}

std::optional<AppConfigName> ParseAppConfigName(const QString& text, QString& error)
{
    // Captures the table, the key with its quotes, and the field, which may be absent. The quoted
    // form is tried first, so a ']' inside quotes does not end the key.
    static const QRegularExpression kRow(
        QStringLiteral("^(app|app_version)\\[(\"(?:[^\"\\\\]|\\\\.)*\"|[^\\]]*)\\](?:\\.(.+))?$"));
    AppConfigName name;
    if (const auto match = kRow.match(text); match.hasMatch()) {
        name.table = match.captured(1).toStdString();
        name.key = ReadKey(match.captured(2));
        name.field = match.captured(3).toStdString();
        // app_version[NAME] is short for the version without a plan class: the slash makes the key
        // equal to what RowKey gives such a row.
        if (name.table == kAppVersionTable && !name.key.contains(u'/'))
            name.key += u'/';
        if (!name.field.empty() && !FindAppConfigField(name.table, name.field)) {
            error = QStringLiteral("Unknown field of %1: %2").arg(Q(name.table), Q(name.field));
            return std::nullopt;
        }
        return name;
    }
    // Without brackets the name has to be one of the project's own fields; table and key then stay
    // empty.
    if (!FindAppConfigField("", text.toStdString())) {
        error = QStringLiteral("Unknown option: %1 (project_max_concurrent, report_results_immediately, "
                               "app[NAME].FIELD, app_version[APP/PLAN_CLASS].FIELD)")
                    .arg(text);
        return std::nullopt;
    }
    name.field = text.toStdString();
    return name;
}

// The name must carry a field that exists, as the default is looked up without a test.
// ParseAppConfigName also accepts a whole row, which has no field, so callers have to rule that
// out first.
QString AppConfigValue(const CAppConfigDocument& document, const AppConfigName& name)
{
    const FieldValues* values = &document.Project();
    if (!name.table.empty()) {
        const AppConfigRow* row = FindRow(document, name);
        // A row that is not there is treated like one without the field: both end at the default.
        values = row ? &row->values : nullptr;
    }
    if (values) {
        if (const auto it = values->find(name.field); it != values->end())
            return Q(it->second);
    }
    return Q(std::string(FindAppConfigField(name.table, name.field)->entry->defaultValue));
}

QList<QPair<QString, QString>> AllAppConfigValues(const CAppConfigDocument& document)
{
    QList<QPair<QString, QString>> values;
    // Defaults are left out here, unlike in AppConfigValue. Within a row the order is that of the
    // field table, not that of the file.
    for (const AppConfigField& field : AppConfigFields("")) {
        if (const auto it = document.Project().find(field.path); it != document.Project().end())
            values.append({Q(field.path), Q(it->second)});
    }
    for (const std::string_view table : {kAppTable, kAppVersionTable}) {
        for (const AppConfigRow& row : document.Rows(table)) {
            const QString prefix = Q(std::string(table)) + u'[' + WrittenKey(RowKey(table, row)) + QStringLiteral("].");
            for (const AppConfigField& field : AppConfigFields(table)) {
                if (const auto it = row.values.find(field.path); it != row.values.end())
                    values.append({prefix + Q(field.path), Q(it->second)});
            }
        }
    }
    return values;
}

bool EditAppConfig(CAppConfigDocument& document, const QString& operand, bool set, QString& error)
{
    // For unset the whole operand is the name, so no '=' is looked for.
    const qsizetype equals = set ? AppConfigNameEnd(operand) : -1;
    if (set && equals < 0) {
        error = QStringLiteral("set takes NAME=VALUE: %1").arg(operand);
        return false;
    }
    const auto name = ParseAppConfigName(set ? operand.left(equals) : operand, error);
    if (!name)
        return false;
    if (set && name->field.empty()) {
        error = QStringLiteral("set takes a field: %1.FIELD=VALUE").arg(operand.left(equals));
        return false;
    }
    // Null only when unset names a whole row; set without a field was refused above, so the
    // dereference below holds.
    const AppConfigField* field = name->field.empty() ? nullptr : FindAppConfigField(name->table, name->field);
    std::optional<std::string> value;
    if (set) {
        const TypedField typed = ReadTypedField(*field, QStringView(operand).mid(equals + 1));
        if (!typed.normal) {
            error = typed.error;
            return false;
        }
        // The normal form is stored, not the text as it was typed.
        value = typed.normal;
    }
    if (name->table.empty()) {
        if (value)
            document.Project()[name->field] = *value;
        else
            document.Project().erase(name->field);
        return true;
    }
    auto& rows = document.Rows(name->table);
    AppConfigRow* row = FindRow(document, *name);
    // Unsetting a row or field that is not there succeeds and changes nothing.
    if (!set) {
        if (row && name->field.empty())
            rows.erase(rows.begin() + (row - rows.data()));
        else if (row)
            row->values.erase(name->field);
        return true;
    }
    if (!row) {
        // A new row gets its key values first, so that the next lookup by the same name finds it.
        AppConfigRow added;
        if (name->table == kAppTable) {
            added.values["name"] = name->key.toStdString();
        } else {
            added.values["app_name"] = name->key.section(u'/', 0, 0).toStdString();
            // All that follows the first slash is the plan class: "a/b/c" gives app a and plan
            // class b/c. An empty one is not written.
            if (const QString plan = name->key.section(u'/', 1); !plan.isEmpty())
                added.values["plan_class"] = plan.toStdString();
        }
        rows.push_back(std::move(added));
        // Taken after the push, which may move the rows in memory.
        row = &rows.back();
    }
    row->values[name->field] = *value;
    return true;
}

} // namespace kestrova::cli
