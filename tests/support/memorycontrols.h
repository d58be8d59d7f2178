#pragma once

#include "document/configdocument.h"
#include "document/optionpage.h"
#include "document/pagecontrols.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace kestrova::test {

struct Message
{
    QString text;
    QString caption;
    MessageKind kind;
    bool operator==(const Message&) const = default;
};

// In-memory page controls built from a page template: only the ids the
// template declares exist, each with the kind it declares, so a page that
// touches a control it does not have fails the test (std::logic_error).
class MemoryControls : public IPageControls
{
public:
    explicit MemoryControls(const PageTemplate& pageTemplate);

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
    void MessageBox(const QString& text, const QString& caption, MessageKind kind) override;

    // Every message box shown so far, oldest first.
    QList<Message> messages;

private:
    struct Combo { QStringList items; int selection = -1; };
    const ControlSpec& Find(int id, ControlKind kind) const;

    const PageTemplate& m_template;
    QMap<int, bool> m_checks;
    QMap<int, QString> m_texts;
    QMap<int, Combo> m_combos;
};

// A page created on memory controls.
template <typename Page>
struct Bound
{
    Page page;
    MemoryControls controls{page.Template()};
    Bound() { page.Create(controls); }
};

// A message owner that records what it is shown.
struct MessageLog
{
    QList<Message> messages;
    MessageOwner Owner()
    {
        return [this](const QString& text, const QString& caption, MessageKind kind) {
            messages.append({text, caption, kind});
        };
    }
};

} // namespace kestrova::test
