#pragma once

#include "document/pagecontrols.h"
#include "document/pagetemplate.h"

#include <QHash>
#include <QWidget>

#include <utility>

namespace kestrova {

class IDialogs;

// An option page on screen: the widgets of a page template, laid out in a
// grid that follows the template's rows and columns, in template order
// (which is the tab order). It is the control interface its page works on.
class CPageWidget : public QWidget, public IPageControls
{
    Q_OBJECT

public:
    CPageWidget(const PageTemplate& pageTemplate, IDialogs& dialogs, QWidget* parent = nullptr);

    int TemplateId() const { return m_templateId; }
    // The widget of control `id`, or null when the template has none.
    QWidget* Control(int id) const { return m_controls.value(id); }

    bool IsChecked(int id) const override;
    void SetChecked(int id, bool checked) override;
    QString Text(int id) const override;
    void SetText(int id, const QString& text) override;
    void ComboAppend(int id, const QString& item) override;
    void ComboSetSelection(int id, int index) override;
    int ComboSelection(int id) const override;
    int ComboCount(int id) const override;
    QString ComboItemText(int id, int index) const override;
    int ComboSelectPrefix(int id, const QString& prefix) override;
    QList<QStringList> TableRows(int id) const override;
    void SetTableRows(int id, const QList<QStringList>& rows) override;
    void MessageBox(const QString& text, const QString& caption, MessageKind kind) override;
    void SetEnabled(int id, bool enabled) override;
    void SetEditHandler(EditHandler handler) override { m_editHandler = std::move(handler); }

protected:
    // Enter and Esc pressed inside the page end here: neither closes the
    // window nor changes anything.
    void keyPressEvent(QKeyEvent* event) override;

private:
    template <typename Widget>
    Widget* Find(int id) const;

    int m_templateId;
    IDialogs& m_dialogs;
    QHash<int, QWidget*> m_controls;
    EditHandler m_editHandler;
};

} // namespace kestrova
