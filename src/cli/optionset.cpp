/*
 * Maps dotted option names to the controls of in-memory pages and turns each control's state into
 * text and back. The constructor walks the pages' element lists once and builds m_options, which
 * the name lookups then search. Value and Set switch on the control kind and work on m_pages, so a
 * value that was set is what a later read sees. A second page set, made on demand and never
 * loaded, supplies the start state that IsSet compares with and Unset copies back. A label holds
 * no value, so reading or setting one throws.
 */
#include "optionset.h"

#include "document/visibletext.h"

#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>
#include <variant>
#include <vector>

namespace kestrova::cli {

namespace {

// The message names the element only, without section or wrapper, so options that share their last
// part are worded alike.
QString Refusal(const COptionSet::Option& option, const QString& value, const QString& hint)
{
    return QStringLiteral("Invalid <") + QString::fromStdString(option.element.name) + QStringLiteral("> value: ")
         + value + QStringLiteral(" (") + hint + QStringLiteral(")");
}

// A page's element list and its template must agree: an id without a control throws while the
// option set is being built. The caller keeps the address of the result, so the controls must
// outlive the option set.
const ControlSpec& ControlOf(const PageTemplate& pageTemplate, int id)
{
    for (const ControlSpec& control : pageTemplate.controls) {
        if (control.id == id)
            return control;
    }
    throw std::logic_error("a page element without a control");
}

// Whether a cell sets anything: it is neither empty nor its column's initial text.
bool Sets(const TableColumn& column, const QString& cell)
{
    return !cell.isEmpty() && cell != column.initial;
}

// With columns name and type, where type starts as "all", the row (x, all) becomes name=x. A row
// that sets nothing becomes an empty line.
QString TableText(const QList<QStringList>& rows, std::span<const TableColumn> columns)
{
    QStringList lines;
    for (const QStringList& row : rows) {
        QStringList cells;
        // Stops at the shorter of row and columns, so neither index runs past its end.
        for (qsizetype c = 0; c < row.size() && c < qsizetype(columns.size()); ++c) {
            if (Sets(columns[std::size_t(c)], row[c]))
                cells << columns[std::size_t(c)].name + u'=' + VisibleText(row[c]);
        }
        lines << cells.join(u'\t');
    }
    return lines.join(u'\n');
}

QString ColumnNames(std::span<const TableColumn> columns)
{
    QStringList names;
    for (const TableColumn& column : columns)
        names << column.name;
    return names.join(QStringLiteral(", "));
}

// The rows of a table's value; a refusal's hint when it is not one.
std::variant<QList<QStringList>, QString> TableRows(const QString& value, std::span<const TableColumn> columns)
{
    QList<QStringList> rows;
    for (const QStringView line : QStringView(value).split(u'\n', Qt::SkipEmptyParts)) {
        QStringList row;
        for (const TableColumn& column : columns)
            row << column.initial;
        // The flags are new for each line: a name may come once in a row, and again in the next
        // one.
        std::vector<bool> given(columns.size());
        for (const QStringView cell : line.split(u'\t')) {
            const qsizetype eq = cell.indexOf(u'=');
            std::size_t c = 0;
            // A cell without an equals sign (eq is -1) or without a name (eq is 0) skips the
            // search and is refused below; c equal to the number of columns means that no name
            // matched.
            while (eq > 0 && c < columns.size() && cell.left(eq) != columns[c].name)
                ++c;
            if (eq <= 0 || c == columns.size())
                return QStringLiteral("cells are NAME=VALUE separated by tabs, rows lines; names: ") + ColumnNames(columns);
            if (given[c])
                return QStringLiteral("%1 twice in a row").arg(columns[c].name);
            given[c] = true;
            // Only the first equals sign divides the cell, so path=a=b gives path the text a=b.
            // Escapes are undone after the splitting, so an escaped tab or line feed stays inside
            // its value.
            row[qsizetype(c)] = FromVisibleText(cell.mid(eq + 1));
        }
        rows << row;
    }
    return rows;
}

} // namespace

const MemoryPageSet& COptionSet::Defaults() const
{
    if (!m_defaults)
        m_defaults = std::make_unique<MemoryPageSet>(MessageOwner());
    // Handed out as const, since a change to these pages would shift what IsSet compares with and
    // what Unset restores.
    return *m_defaults;
}

COptionSet::COptionSet(const MessageOwner& pageMessages)
    : m_pages(pageMessages)
{
    const PageList pages = m_pages.List();
    // The index is stored in Option::page and later picks an entry of m_pages.controls, so List
    // and controls must keep the same order.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const COptionPage& page = *pages[i];
        for (const PageElement& element : page.Elements()) {
            QString name = QString::fromUtf8(page.SectionName()) + u'.';
            if (element.wrapper)
                name += QString::fromUtf8(element.wrapper) + u'.';
            name += QString::fromStdString(element.name);
            // Find returns the first match, so a second option of the same name could never be
            // reached; construction stops instead.
            if (Find(name))
                throw std::logic_error("two pages edit " + name.toStdString());
            m_options.push_back({name, i, element, &ControlOf(page.Template(), element.id)});
        }
    }
}

QStringList COptionSet::Names() const
{
    QStringList out;
    for (const Option& option : m_options)
        out << option.name;
    return out;
}

namespace {

// Edits (insert, delete, replace) from a to b, ASCII case aside.
int EditDistance(const QString& a, const QString& b)
{
    // One row of the distance table is enough: row[j] is the distance from the part of a read so
    // far to the first j characters of b. Before any of a is read, that is j insertions.
    std::vector<int> row(std::size_t(b.size()) + 1);
    for (std::size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        // Holds the value up and to the left of the next cell, which the loop is about to
        // overwrite. From "cat" to "cut" that path adds one replacement, and the result is 1.
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[std::size_t(j)];
            const bool same = a[i - 1].toLower() == b[j - 1].toLower();
            row[std::size_t(j)] = std::min({above + 1, row[std::size_t(j - 1)] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

} // namespace

QString COptionSet::UnknownName(const QString& name) const
{
    QString text = QStringLiteral("Unknown option name: ") + name;
    // A slip of a few letters in a long name, fewer in a short one.
    const int limit = std::clamp(int(name.size()) / 5, 1, 3);
    int best = limit + 1;
    QStringList nearest;
    const QString last = name.section(u'.', -1);
    for (const Option& option : m_options) {
        // The same last part counts as distance 0, so a bare "ncpus" finds its full name ahead of
        // any near spelling.
        const int distance = option.name.section(u'.', -1) == last ? 0 : EditDistance(name, option.name);
        if (distance > best)
            continue;
        // A nearer name drops the farther ones found so far; equally near names are kept together
        // in page order.
        if (distance < best)
            nearest.clear();
        best = distance;
        nearest << option.name;
    }
    // With more than five equally near names the suggestion is left out whole, not cut short.
    if (!nearest.isEmpty() && nearest.size() <= 5)
        text += QStringLiteral("\nDid you mean ") + nearest.join(QStringLiteral(" or ")) + u'?';
    return text;
}

QStringList COptionSet::Choices(const Option& option) const
{
    const PageElement& element = option.element;
    if (element.kind == ControlKind::CheckBox)
        return {QStringLiteral("0"), QStringLiteral("1")};
    QStringList items;
    if (element.kind == ControlKind::ComboBox) {
        // The items come from the pages in their start state, so the choices do not depend on the
        // loaded file; Set checks against the items of m_pages.
        const MemoryControls& controls = *Defaults().controls[option.page];
        for (int i = 0; i < controls.ComboCount(element.id); ++i)
            items << controls.ComboItemText(element.id, i);
    }
    return items;
}

const COptionSet::Option* COptionSet::Find(const QString& name) const
{
    // The pointer leads into m_options, which grows only in the constructor, so it holds as long
    // as the option set does.
    for (const Option& option : m_options) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

// Takes the controls as an argument so that the loaded pages and the start state are read by the
// same rules and their texts can be compared.
QString COptionSet::Value(const MemoryControls& controls, const Option& option)
{
    const PageElement& element = option.element;
    switch (element.kind) {
    case ControlKind::CheckBox: return controls.IsChecked(element.id) ? QStringLiteral("1") : QStringLiteral("0");
    case ControlKind::Edit: return controls.Text(element.id);
    case ControlKind::ComboBox: return controls.ComboItemText(element.id, controls.ComboSelection(element.id));
    case ControlKind::Table: return TableText(controls.TableRows(element.id), option.control->columns);
    case ControlKind::Label: break;
    }
    throw std::logic_error("a label shows no option");
}

QString COptionSet::Value(const Option& option) const
{
    return Value(*m_pages.controls[option.page], option);
}

QJsonArray COptionSet::TableObjects(const Option& option) const
{
    QJsonArray out;
    // Cells go out as they are, without the escapes Value adds, because JSON has its own. A row
    // that sets nothing still appears, as an empty object.
    for (const QStringList& row : m_pages.controls[option.page]->TableRows(option.element.id)) {
        QJsonObject object;
        for (qsizetype c = 0; c < row.size() && c < qsizetype(option.control->columns.size()); ++c) {
            if (Sets(option.control->columns[std::size_t(c)], row[c]))
                object.insert(option.control->columns[std::size_t(c)].name, row[c]);
        }
        out.append(object);
    }
    return out;
}

bool COptionSet::IsSet(const Option& option) const
{
    return Value(option) != Value(*Defaults().controls[option.page], option);
}

QString COptionSet::Set(const Option& option, const QString& value)
{
    MemoryControls& controls = *m_pages.controls[option.page];
    const int id = option.element.id;
    switch (option.element.kind) {
    case ControlKind::CheckBox:
        if (value != u"0" && value != u"1")
            return Refusal(option, value, QStringLiteral("0 or 1"));
        controls.SetChecked(id, value == u"1");
        return {};
    case ControlKind::Edit: {
        // The window's field takes nothing but digits.
        static const QRegularExpression digits(QStringLiteral("\\A[0-9]*\\z"));
        // Empty text matches too, so a digits-only field can be cleared. The \z anchor also keeps
        // out a trailing line feed, which a dollar sign would let through.
        if (option.control->style == EditStyle::DigitsOnly && !digits.match(value).hasMatch())
            return Refusal(option, value, QStringLiteral("digits only"));
        controls.SetText(id, value);
        return {};
    }
    case ControlKind::ComboBox: {
        QStringList items;
        // The first item with exactly this text is selected. The items passed over are collected,
        // so the refusal after the loop can list them all.
        for (int i = 0; i < controls.ComboCount(id); ++i) {
            if (controls.ComboItemText(id, i) == value) {
                controls.ComboSetSelection(id, i);
                return {};
            }
            items << controls.ComboItemText(id, i);
        }
        return Refusal(option, value, items.join(QStringLiteral(", ")));
    }
    case ControlKind::Table: {
        // The page's save judges the cells.
        auto rows = TableRows(value, option.control->columns);
        // A text in place of rows means the value was malformed; the control has not been touched
        // yet and keeps its old rows.
        if (const QString* hint = std::get_if<QString>(&rows))
            return Refusal(option, value, *hint);
        controls.SetTableRows(id, std::get<QList<QStringList>>(rows));
        return {};
    }
    case ControlKind::Label: break;
    }
    throw std::logic_error("a label shows no option");
}

void COptionSet::Unset(const Option& option)
{
    // The start state goes back in through Set, as a typed value would, so the text Value gives
    // for it must be one that Set accepts. A refusal here means the two disagree, which is an
    // error in the program and not in the input.
    const QString value = Value(*Defaults().controls[option.page], option);
    if (!Set(option, value).isEmpty())
        throw std::logic_error("the start state of " + option.name.toStdString() + " is refused");
}

} // namespace kestrova::cli
