#include "kestrovadlg.h"

#include "aboutdlg.h"
#include "appicon.h"
#include "checkdialog.h"
#include "applydialog.h"
#include "cleartextwarning.h"
#include "dialogs.h"
#include "dialogunits.h"
#include "filecommands.h"
#include "pagewidget.h"
#include "projectsdlg.h"
#include "rpcactivity.h"
#include "systemmenu.h"
#include "tabsheet.h"
#include "xbuttonxp.h"
#include "document/configdocument.h"

#include <QAction>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QStyle>

namespace kestrova {

const QString CKestrovaDlg::kCaption = QStringLiteral("Kestrova");

namespace {

constexpr unsigned kAboutCommand = 16;
const QString kAboutText = QStringLiteral("&About Kestrova...");
const QString kNoFile = QStringLiteral("No file is loaded!");

// Button places in dialog units: Help stands apart at the left, Delete,
// Save and Open form a group, Exit stands at the right.
constexpr int kButtonWidth = 50;
constexpr int kHelpToDeleteGap = 30;
constexpr int kGroupGap = 4;

} // namespace

CKestrovaDlg::CKestrovaDlg(IDialogs& dialogs, ClientServices services, QSettings& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_dialogs(dialogs)
    , m_services(std::move(services))
    , m_settings(settings)
{
    setWindowTitle(kCaption);
    setWindowIcon(AppIcon());
    BuildWindow();
    AddPages();
    BuildMenus();

    m_commands = std::make_unique<CFileCommands>(*this, m_pageList, m_dialogs, m_services, *m_parts.openMenu,
                                                 *m_parts.activity, m_settings);
    connect(m_commands.get(), &CFileCommands::loadedPathChanged, this, &CKestrovaDlg::ShowLoadedPath);
    connect(m_parts.activity, &CRpcActivity::busyChanged, this, &CKestrovaDlg::UpdateCommands);
    m_commands->Recent().Load(m_settings);

    connect(m_parts.help, &QPushButton::clicked, this, [this] { OpenLink(Link::EnglishDoc); });
    connect(m_parts.remove, &QPushButton::clicked, m_commands.get(), &CFileCommands::OnDelete);
    connect(m_parts.save, &QPushButton::clicked, m_commands.get(), &CFileCommands::OnSave);
    connect(m_parts.open, &QPushButton::clicked, m_commands.get(), &CFileCommands::OnOpenLocal);
    connect(m_parts.exit, &QPushButton::clicked, this, &QDialog::reject);

    m_parts.help->setToolTip(QStringLiteral("Browse online documentation for all those options."));
    m_parts.remove->setToolTip(QStringLiteral("Delete currently loaded cc_config.xml."));
    m_parts.save->setToolTip(QStringLiteral("Save and apply currently loaded cc_config.xml."));
    m_parts.open->setToolTip(QStringLiteral("Open the local in-use cc_config.xml."));

    // The client's own file, with its message, before the window appears.
    ShowLoadedPath(QString());
    m_commands->OnOpenLocal();
    FocusFirstControl();
}

CKestrovaDlg::~CKestrovaDlg()
{
    m_commands->Recent().Save(m_settings);
}

void CKestrovaDlg::BuildWindow()
{
    // The GUI RPC progress line comes first in the focus chain, so that its
    // Cancel button, shown while an operation runs, is the stop after the
    // path line and before Help.
    m_parts.activity = new CRpcActivity(this);
    // Made in tab order: the buttons, the pages, the path line.
    m_parts.help = new CXButtonXP(QStringLiteral("&Help"), this);
    m_parts.remove = new QPushButton(QStringLiteral("&Delete"), this);
    m_parts.save = new CXButtonXP(QStringLiteral("&Save"), this);
    m_parts.open = new CXButtonXP(QStringLiteral("&Open"), this);
    m_parts.exit = new QPushButton(QStringLiteral("E&xit"), this);
    m_parts.sheet = new CTabSheet(this);
    m_parts.path = new QLineEdit(this);
    m_parts.path->setReadOnly(true);
    m_parts.path->setFrame(false);

    const QFontMetrics metrics = fontMetrics();
    for (QPushButton* button : std::initializer_list<QPushButton*>{m_parts.help, m_parts.remove, m_parts.save,
                                                                     m_parts.open, m_parts.exit}) {
        // Enter clicks no button: only the mouse, the space bar and the
        // shortcut letters do.
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setMinimumWidth(DialogUnitsX(metrics, kButtonWidth));
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(DialogUnitsX(metrics, kGroupGap));
    buttons->addWidget(m_parts.help);
    buttons->addSpacing(DialogUnitsX(metrics, kHelpToDeleteGap));
    buttons->addWidget(m_parts.remove);
    buttons->addWidget(m_parts.save);
    buttons->addWidget(m_parts.open);
    buttons->addSpacing(DialogUnitsX(metrics, kGroupGap));
    buttons->addWidget(m_parts.activity, 1);
    buttons->addWidget(m_parts.exit);

    auto* column = new QVBoxLayout(this);
    column->addWidget(m_parts.path);
    column->addWidget(m_parts.sheet, 1);
    column->addLayout(buttons);
}

void CKestrovaDlg::AddPages()
{
    for (COptionPage* page : m_pageList) {
        const PageTemplate& pageTemplate = page->Template();
        auto* widget = new CPageWidget(pageTemplate, m_dialogs, this);
        page->Create(*widget);
        if (!m_parts.sheet->AddPage(QString::fromUtf8(pageTemplate.title), widget, pageTemplate.templateId))
            widget->hide();
    }
    m_parts.sheet->setCurrentIndex(0);
    // The window opens as large as its largest page needs, within the
    // screen; it may be made larger, and smaller, where pages then scroll.
    QSize room = screen()->availableGeometry().size();
    room.rheight() -= style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    resize(sizeHint().boundedTo(room));
    QWidget::setTabOrder(m_parts.exit, m_parts.sheet);
    QWidget::setTabOrder(m_parts.sheet, m_parts.path);
}

void CKestrovaDlg::FocusFirstControl()
{
    // The first control of the first page, as a dialog starts: the first
    // widget of the page in the focus chain that takes the focus by Tab.
    QWidget* page = m_parts.sheet->Page(0);
    if (!page)
        return;
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w))
            break;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) {
            w->setFocus();
            return;
        }
    }
}

void CKestrovaDlg::reject()
{
    // Exit, Esc, the close box and Alt+F4 all end here: edits not saved
    // are asked about first.
    if (!m_commands->ConfirmDiscard())
        return;
    QDialog::reject();
}

void CKestrovaDlg::BuildMenus()
{
    // Actions with a shortcut are the window's own as well as the menu's
    // shortcut, so that the shortcut works while the menu is closed.
    m_parts.openMenu = new QMenu(this);
    addAction(m_parts.openMenu->addAction(QStringLiteral("&Open..."), QKeySequence::Open, this,
                                          [this] { m_commands->OnOpenFile(); }));
    m_parts.openMenu->addAction(QStringLiteral("From a &client..."), this, [this] { m_commands->OnOpenClient(); });
    m_parts.openMenu->addAction(QStringLiteral("&Projects (app_config.xml)..."), this, [this] {
        // The projects of the client the window shows: one opened over GUI
        // RPC is asked over GUI RPC, the local one through its data folder.
        if (const std::optional<RpcEndpoint> client = m_commands->LoadedClient()) {
            CProjectsDlg(m_dialogs, *client, [this] { return m_commands->LoadedClientPassword(); }, this).exec();
            return;
        }
        CProjectsDlg(m_dialogs, m_services.dataDirectory ? m_services.dataDirectory() : QString(), m_services.rpcPassword, this)
            .exec();
    });
    m_parts.openMenu->addSeparator();
    // The recent files follow.

    m_parts.saveMenu = new QMenu(this);
    addAction(m_parts.saveMenu->addAction(QStringLiteral("Save &As..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                                          this, [this] { m_commands->OnSaveAs(); }));
    // Ctrl+S does what the Save button does; it has no menu item.
    auto* save = new QAction(this);
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, [this] {
        // Not while a GUI RPC operation runs, as the button.
        if (m_parts.save->isEnabled())
            m_commands->OnSave();
    });
    addAction(save);
    m_parts.applyToClients = m_parts.saveMenu->addAction(QStringLiteral("Apply to C&lients..."), this,
                                                         &CKestrovaDlg::ApplyToClients);
    m_parts.applyToClients->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    addAction(m_parts.applyToClients);
    m_parts.saveMenu->addSeparator();
    // Also the window's own, so that its shortcut works while the menu is closed.
    addAction(m_parts.saveMenu->addAction(QStringLiteral("&Check..."), QKeySequence(Qt::Key_F7), this,
                                          &CKestrovaDlg::ShowCheck));

    m_parts.helpMenu = new QMenu(this);
    m_parts.helpMenu->addAction(QStringLiteral("&English"), this, [this] { OpenLink(Link::EnglishDoc); });
    m_parts.helpMenu->addAction(QStringLiteral("C&hinese"), this, [this] { OpenLink(Link::ChineseDoc); });
    m_parts.helpMenu->addSeparator();
    m_parts.helpMenu->addAction(QStringLiteral("Project &Website"), this, [this] { OpenLink(Link::ProjectSite); });
    m_parts.helpMenu->addAction(QStringLiteral("Email to Au&thor"), this, [this] { OpenLink(Link::MailAuthor); });
    // The About item belongs in the window's own menu; where the window
    // manager's menu cannot take it, it ends the Help menu.
    if (!AppendSystemMenuItem(*this, kAboutCommand, kAboutText)) {
        m_parts.helpMenu->addSeparator();
        m_parts.helpMenu->addAction(kAboutText, this, &CKestrovaDlg::ShowAbout);
    }

    m_parts.open->SetDropDownMenu(m_parts.openMenu);
    m_parts.save->SetDropDownMenu(m_parts.saveMenu);
    m_parts.help->SetDropDownMenu(m_parts.helpMenu);
}

void CKestrovaDlg::ShowLoadedPath(const QString& path)
{
    m_parts.path->setText(path.isEmpty() ? kNoFile : path);
    m_parts.path->setCursorPosition(0);
    UpdateCommands();
}

void CKestrovaDlg::UpdateCommands()
{
    const bool idle = !m_parts.activity->IsBusy();
    m_parts.open->setEnabled(idle);
    m_parts.save->setEnabled(idle);
    // A client's configuration is no file to delete.
    m_parts.remove->setEnabled(idle && !m_commands->LoadedPath().isEmpty() && !m_commands->LoadedClient());
}

void CKestrovaDlg::OpenLink(Link link)
{
    m_services.openUrl(LinkTarget(link));
}

void CKestrovaDlg::ShowAbout()
{
    CAboutDlg about(this);
    m_dialogs.Run(about);
}

void CKestrovaDlg::ShowCheck()
{
    if (!m_check) {
        m_check = new CCheckDlg([this] { return RenderDocument(m_pageList, m_commands->Kept()); },
                                m_services.installedClientVersion, this);
        m_check->SetFile([this] { return m_commands->LoadedText().toStdString(); },
                         [this] { return m_commands->IsModified(); });
        m_check->SetLoadFindings([this] {
            std::vector<Finding> findings;
            for (const ReadingChange& change : m_commands->LoadChanges())
                findings.push_back(SaveChangeFinding(change));
            return findings;
        });
    }
    m_check->Refresh();
    m_dialogs.Run(*m_check);
}

void CKestrovaDlg::ApplyToClients()
{
    if (!m_applyDialog) {
        ApplyDialogHooks hooks;
        hooks.configText = [this] { return QByteArray::fromStdString(RenderDocument(m_pageList, m_commands->Kept())); };
        hooks.confirmCleartextSend = [this](QWidget* owner, const QList<RpcEndpoint>& hosts, const QByteArray& text) {
            return CCleartextWarning(m_dialogs, m_settings).Confirm(owner, hosts, text);
        };
        std::unique_ptr<ISecretStore> store = m_services.secretStore ? m_services.secretStore() : nullptr;
        m_applyDialog = new CApplyDialog(m_dialogs, m_settings, std::move(store), std::move(hooks), {}, this);
    }
    m_dialogs.Run(*m_applyDialog);
}

void CKestrovaDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter never closes the window; Esc does, through the dialog's own handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

#ifdef _WIN32
bool CKestrovaDlg::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    if (IsSystemMenuCommand(message, kAboutCommand)) {
        ShowAbout();
        *result = 0;
        return true;
    }
    return QDialog::nativeEvent(eventType, message, result);
}
#endif

} // namespace kestrova
