#pragma once

#include "document/configdocument.h"
#include "document/memorycontrols.h"

#include <QList>
#include <QString>

namespace kestrova::test {

using kestrova::MemoryControls;
using Message = PageMessage;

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
