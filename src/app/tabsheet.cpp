#include "tabsheet.h"

namespace kestrova {

CTabSheet::CTabSheet(QWidget* parent)
    : QTabWidget(parent)
{
}

bool CTabSheet::AddPage(const QString& title, QWidget* page, int templateId)
{
    if (count() >= kMaxPages)
        return false;
    m_templateIds[count()] = templateId;
    m_largest = m_largest.expandedTo(page->sizeHint());
    addTab(page, title);
    return true;
}

void CTabSheet::FitToLargestPage()
{
    for (int i = 0; i < count(); ++i)
        widget(i)->setMinimumSize(m_largest);
}

int CTabSheet::TemplateId(int index) const
{
    return index >= 0 && index < count() ? m_templateIds[index] : 0;
}

} // namespace kestrova
