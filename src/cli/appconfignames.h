#pragma once

// The names kestrova-cli gives the values of an app_config.xml, and edits
// by them: project_max_concurrent, report_results_immediately,
// app[NAME].FIELD and app_version[APP/PLAN_CLASS].FIELD; app[NAME] and
// app_version[APP/PLAN_CLASS] alone name a whole row. A name that holds
// '=', ']', '"' or '\\' (or blanks at an end) is written in double quotes
// inside the brackets, '\\' before '"' and '\\': app["a=b"].max_concurrent.

#include "appconfig/appconfigdocument.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>
#include <string>

namespace kestrova::cli {

struct AppConfigName
{
    std::string table;     // "" for the project's values
    QString key;           // the row, for a table: its name, or "APP/PLAN_CLASS"
    std::string field;     // empty: the whole row (unset only)
};

// Where NAME ends in NAME=VALUE: the first '=' outside the brackets and
// their quotes; -1 for none.
qsizetype AppConfigNameEnd(const QString& operand);

// The name `text`; none with `error` set for a name no field has.
std::optional<AppConfigName> ParseAppConfigName(const QString& text, QString& error);

// The value of a field's name: as the file has it, else its default.
QString AppConfigValue(const CAppConfigDocument& document, const AppConfigName& name);

// Every value the file sets, NAME and VALUE, in the file's row order.
QList<QPair<QString, QString>> AllAppConfigValues(const CAppConfigDocument& document);

// set NAME=VALUE (adding a row it does not find) or unset NAME (a field,
// or a whole row); false with `error` set for a name or value refused.
bool EditAppConfig(CAppConfigDocument& document, const QString& operand, bool set, QString& error);

} // namespace kestrova::cli
