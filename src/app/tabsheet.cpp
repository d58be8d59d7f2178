#include "tabsheet.h"

#include <QScrollArea>

namespace kestrova {

namespace {

// A page's scroll area. It asks for its page's whole size, where a scroll
// area otherwise asks for a few lines of text at most, so that the window
// opens with every page shown whole where the screen has room.
class CPageScroller : public QScrollArea
{
public:
    explicit CPageScroller(QWidget* page)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        // The page's controls take the focus, the scroll area follows it.
        setFocusPolicy(Qt::NoFocus);
        viewport()->setAutoFillBackground(false);
        setWidget(page);
        page->setAutoFillBackground(false);
    }

    QSize sizeHint() const override
    {
        const int frame = 2 * frameWidth();
        return widget()->sizeHint().expandedTo(widget()->minimumSizeHint()) + QSize(frame, frame);
    }
};

} // namespace

CTabSheet::CTabSheet(QWidget* parent)
    : QTabWidget(parent)
{
}

bool CTabSheet::AddPage(const QString& title, QWidget* page, int templateId)
{
    if (count() >= kMaxPages)
        return false;
    m_templateIds[count()] = templateId;
    addTab(new CPageScroller(page), title);
    return true;
}

QWidget* CTabSheet::Page(int index) const
{
    const auto* scroller = qobject_cast<QScrollArea*>(widget(index));
    return scroller ? scroller->widget() : nullptr;
}

int CTabSheet::TemplateId(int index) const
{
    return index >= 0 && index < count() ? m_templateIds[index] : 0;
}

QSize CTabSheet::LargestPage() const
{
    QSize largest;
    for (int i = 0; i < count(); ++i)
        largest = largest.expandedTo(Page(i)->sizeHint());
    return largest;
}

} // namespace kestrova
