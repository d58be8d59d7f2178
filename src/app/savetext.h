#pragma once

#include "document/configdocument.h"

#include <QStringList>

#include <string>
#include <vector>

class QWidget;

namespace kestrova {

class IDialogs;

// The configuration as the window's save writes it, and what the pages
// refused on the way. The pages render quietly; the window shows their
// refusals itself, once it knows whether anything is written at all.
struct SaveText
{
    std::string text;
    struct Refused
    {
        COptionPage* page;
        COptionPage::Refusal refusal;
    };
    std::vector<Refused> refused;              // every page's, in page order
    COptionPage* stopped = nullptr;            // the page that refuses to be saved, if one does
    COptionPage::SaveStop stop;

    // The refused values' messages, one line each: what a save left out.
    QStringList NotWritten() const;
};

SaveText RenderSaveText(PageList pages, const CKeptContent& kept);

// " Not written: <first>; <second>" after a save's one-line account; empty
// when nothing was left out.
QString NotWrittenText(const QStringList& notWritten);

// Before a save writes `save` from the window `owner`. When a page stopped
// the save: one message that nothing was saved and why, then that page
// comes to the front with the refused cell in its editor; false. Otherwise
// each refused value's message, owned by its page as the page gives it;
// true: the text is to be written.
bool ShowSaveRefusals(const SaveText& save, IDialogs& dialogs, QWidget& owner);

// The pages' widget of `page` in the window `owner`, brought to the front;
// null when the window does not show it.
QWidget* ShowPage(QWidget& owner, const COptionPage& page);

} // namespace kestrova
