#include "savetext.h"

#include "dialogs.h"
#include "pagewidget.h"
#include "tablecontrol.h"
#include "tabsheet.h"

namespace kestrova {

QStringList SaveText::NotWritten() const
{
    QStringList lines;
    for (const Refused& r : refused)
        lines << r.refusal.text;
    return lines;
}

QString NotWrittenText(const QStringList& notWritten)
{
    if (notWritten.isEmpty())
        return {};
    return QStringLiteral(" Not written: ") + notWritten.join(QStringLiteral("; "));
}

SaveText RenderSaveText(PageList pages, const CKeptContent& kept)
{
    for (COptionPage* page : pages) {
        page->BeginSave();
        page->SetQuiet(true);
    }
    SaveText save;
    save.text = RenderDocument(pages, kept);
    for (COptionPage* page : pages) {
        page->SetQuiet(false);
        for (const COptionPage::Refusal& refusal : page->Refusals())
            save.refused.push_back({page, refusal});
        if (page->Stop() && !save.stopped) {
            save.stopped = page;
            save.stop = *page->Stop();
        }
    }
    return save;
}

QWidget* ShowPage(QWidget& owner, const COptionPage& page)
{
    auto* sheet = owner.findChild<CTabSheet*>();
    for (int i = 0; sheet && i < sheet->count(); ++i) {
        if (sheet->TemplateId(i) == page.Template().templateId) {
            sheet->setCurrentIndex(i);
            return sheet->Page(i);
        }
    }
    return nullptr;
}

bool ShowSaveRefusals(const SaveText& save, IDialogs& dialogs, QWidget& owner)
{
    if (save.stopped) {
        QStringList lines{QStringLiteral("Nothing was saved.")};
        QString caption;
        for (const SaveText::Refused& r : save.refused) {
            if (r.page != save.stopped)
                continue;
            lines << r.refusal.text;
            caption = r.refusal.caption;
        }
        lines << QStringLiteral("A row left out would not be a smaller setting but another one: without its GPU "
                                "exclusion the project runs on that GPU. Correct the selected cell or remove the "
                                "row, then save again.");
        dialogs.Message(&owner, lines.join(u'\n'), caption, MessageKind::Error);
        auto* widget = qobject_cast<CPageWidget*>(ShowPage(owner, *save.stopped));
        if (auto* table = widget ? qobject_cast<CTableControl*>(widget->Control(save.stop.id)) : nullptr)
            table->EditCell(save.stop.row, save.stop.column);
        return false;
    }
    for (const SaveText::Refused& r : save.refused) {
        QWidget* page = owner.findChild<CPageWidget*>();
        for (CPageWidget* widget : owner.findChildren<CPageWidget*>()) {
            if (widget->TemplateId() == r.page->Template().templateId)
                page = widget;
        }
        dialogs.Message(page ? page : &owner, r.refusal.text, r.refusal.caption, MessageKind::Error);
    }
    return true;
}

} // namespace kestrova
