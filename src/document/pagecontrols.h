#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kestrova {

enum class MessageKind { Information, Error };

// The few control operations an option page needs. The Qt page widgets
// implement it over real widgets; MemoryControls holds them in memory.
// Controls are addressed by their numeric identifiers.
class IPageControls
{
public:
    virtual ~IPageControls() = default;

    virtual bool IsChecked(int id) const = 0;
    virtual void SetChecked(int id, bool checked) = 0;

    virtual QString Text(int id) const = 0;
    virtual void SetText(int id, const QString& text) = 0;

    virtual void ComboAppend(int id, const QString& item) = 0;
    virtual void ComboSetSelection(int id, int index) = 0;
    // -1 when nothing is selected.
    virtual int ComboSelection(int id) const = 0;
    virtual int ComboCount(int id) const = 0;
    virtual QString ComboItemText(int id, int index) const = 0;
    // Selects the first item, in list order, whose text begins with
    // `prefix` without regard to case and returns its index; returns -1
    // and leaves the selection alone when no item matches.
    virtual int ComboSelectPrefix(int id, const QString& prefix) = 0;

    // A table's rows, top to bottom, each with one text per column of
    // the table (hidden columns included). The user adds, removes and
    // edits rows; the page reads and sets them all at once.
    virtual QList<QStringList> TableRows(int id) const = 0;
    virtual void SetTableRows(int id, const QList<QStringList>& rows) = 0;

    // A modal message box owned by the page, with a single OK button.
    virtual void MessageBox(const QString& text, const QString& caption, MessageKind kind) = 0;

    // Whether the user can change a control; a control that cannot be
    // changed still shows its value. Every control starts enabled.
    virtual void SetEnabled(int id, bool enabled) = 0;

    // Called with an edit field's id each time the user changes its text;
    // the page's own SetText calls do not count. Controls that no user
    // edits directly (in memory) never call it.
    using EditHandler = std::function<void(int id)>;
    virtual void SetEditHandler(EditHandler handler) = 0;
};

} // namespace kestrova
