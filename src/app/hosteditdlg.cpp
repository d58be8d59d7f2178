/*
 * Builds the form for one host and turns its fields into a checked result. The constructor fills
 * the widgets from the host being changed, if there is one, and connects the signals last. From
 * then on ShowSource follows the chosen password source and Browse fills in the file path. On OK,
 * accept has Check read the fields: a refusal is shown as a message, a pass leaves the host and
 * password for the caller to fetch.
 */
#include "hosteditdlg.h"

#include "dialogs.h"
#include "secrets/secretstore.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>

namespace kestrova {

namespace {

const QString kCaption = QStringLiteral("Apply to Clients");

} // namespace

CHostEditDlg::CHostEditDlg(IDialogs& dialogs, Setup setup, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs), m_setup(std::move(setup))
{
    setWindowTitle(m_setup.existing ? QStringLiteral("Edit Host") : QStringLiteral("Add Host"));

    m_parts.host = new QLineEdit(this);
    m_parts.host->setPlaceholderText(QStringLiteral("name or address"));
    m_parts.port = new QSpinBox(this);
    // The range comes before the value: a spin box starts with a maximum of 99 and would cut a
    // larger port down to that.
    m_parts.port->setRange(1, 65535);
    m_parts.port->setValue(kDefaultGuiRpcPort);
    m_parts.source = new QComboBox(this);
    // The index is cast straight to PasswordSource in ShowSource and Check, so a new or moved item
    // needs the same change in the enum.
    m_parts.source->addItem(QStringLiteral("Typed for this session"));
    m_parts.source->addItem(QStringLiteral("Read from a password file"));
    m_parts.source->addItem(QStringLiteral("Remembered in the secret store"));
    m_parts.source->addItem(QStringLiteral("No password"));
    // The item is disabled, not removed, so that the items after it keep their index. An existing
    // host that uses it can still be shown with it selected, which is why Check tests canRemember
    // again.
    if (!m_setup.canRemember) {
        if (auto* items = qobject_cast<QStandardItemModel*>(m_parts.source->model()))
            items->item(int(PasswordSource::Remembered))->setEnabled(false);
        m_parts.source->setItemData(int(PasswordSource::Remembered),
                                    QStringLiteral("No secret store is available on this system."), Qt::ToolTipRole);
    }
    m_parts.password = new QLineEdit(this);
    m_parts.password->setEchoMode(QLineEdit::Password);
    m_parts.file = new QLineEdit(this);
    m_parts.browse = new QPushButton(QStringLiteral("&Browse..."), this);
    m_parts.buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_parts.file, 1);
    fileRow->addWidget(m_parts.browse);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("&Host:"), m_parts.host);
    form->addRow(QStringLiteral("P&ort:"), m_parts.port);
    form->addRow(QStringLiteral("Pass&word from:"), m_parts.source);
    form->addRow(QStringLiteral("&Password:"), m_parts.password);
    // addRow makes a label the buddy of a widget, but not of a layout, so this label is made by
    // hand for Alt+F to reach the file field.
    auto* fileLabel = new QLabel(QStringLiteral("Password &file:"), this);
    fileLabel->setBuddy(m_parts.file);
    form->addRow(fileLabel, fileRow);
    form->addRow(m_parts.buttons);

    if (m_setup.existing) {
        const ApplyHost& host = *m_setup.existing;
        m_parts.host->setText(host.endpoint.host);
        m_parts.port->setValue(host.endpoint.port);
        m_parts.source->setCurrentIndex(int(host.source));
        m_parts.file->setText(host.passwordFile);
    } else {
        m_parts.source->setCurrentIndex(int(PasswordSource::Typed));
    }

    connect(m_parts.source, &QComboBox::currentIndexChanged, this, &CHostEditDlg::ShowSource);
    connect(m_parts.browse, &QPushButton::clicked, this, &CHostEditDlg::Browse);
    connect(m_parts.buttons, &QDialogButtonBox::accepted, this, &CHostEditDlg::accept);
    connect(m_parts.buttons, &QDialogButtonBox::rejected, this, &CHostEditDlg::reject);
    // The index was set before the signal was connected, so the first state has to be set by a
    // direct call.
    ShowSource();
}

// A copy the caller took from Password() keeps its text, as fill detaches from shared data first.
CHostEditDlg::~CHostEditDlg()
{
    m_password.fill(QChar(0));
}

// Only enables and disables: text typed for one source stays in its field while another is chosen,
// and Check reads just what the chosen source uses.
void CHostEditDlg::ShowSource()
{
    const auto source = PasswordSource(m_parts.source->currentIndex());
    const bool typed = source == PasswordSource::Typed || source == PasswordSource::Remembered;
    m_parts.password->setEnabled(typed);
    m_parts.file->setEnabled(source == PasswordSource::File);
    m_parts.browse->setEnabled(source == PasswordSource::File);
    // Editing a host whose password is known already: empty keeps it.
    const bool keeps = m_setup.existing && m_setup.existing->source == source
                       && (source == PasswordSource::Remembered
                           || (source == PasswordSource::Typed && m_setup.typedKnown));
    m_parts.password->setPlaceholderText(keeps ? QStringLiteral("(unchanged)") : QString());
}

void CHostEditDlg::Browse()
{
    const QString path = m_dialogs.OpenFile(this, QString(), QStringLiteral("Password files (*.cfg *.txt);;All files (*)"));
    if (!path.isEmpty())
        m_parts.file->setText(path);
}

// Sets m_host and m_password only at the end, so a refusal leaves both as they were.
QString CHostEditDlg::Check()
{
    // "host:port" in the host field sets the port too.
    const EndpointParse parsed = ParseEndpoint(m_parts.host->text(), quint16(m_parts.port->value()));
    // An empty return means a pass, so a parse that failed without a reason gets a text here.
    if (!parsed.endpoint)
        return parsed.error.isEmpty() ? QStringLiteral("Type the client's host name or address.") : parsed.error;
    ApplyHost host{*parsed.endpoint, PasswordSource(m_parts.source->currentIndex()), {}};
    // takenKeys leaves out the host being changed, so keeping its address is no duplicate.
    if (m_setup.takenKeys.contains(SecretKey(host.endpoint)))
        return host.endpoint.ToString() + QStringLiteral(" is in the list already.");

    const QString password = m_parts.password->text();
    // An empty password can stand for the known one only while host and source both stay the same.
    // Going from Typed to Remembered on the same host makes sameSource false, so the password must
    // be typed again.
    const bool sameHost = m_setup.existing && SecretKey(m_setup.existing->endpoint) == SecretKey(host.endpoint);
    const bool sameSource = sameHost && m_setup.existing->source == host.source;
    switch (host.source) {
    case PasswordSource::Typed:
        if (password.isEmpty() && !(sameSource && m_setup.typedKnown))
            return QStringLiteral("Type the client's password, or choose No password.");
        break;
    case PasswordSource::Remembered:
        if (!m_setup.canRemember)
            return QStringLiteral("Passwords cannot be remembered: no secret store is available.");
        if (password.isEmpty() && !sameSource)
            return QStringLiteral("Type the client's password to remember it.");
        break;
    case PasswordSource::File:
        host.passwordFile = m_parts.file->text().trimmed();
        if (host.passwordFile.isEmpty())
            return QStringLiteral("Name the file that holds the client's password.");
        break;
    case PasswordSource::None:
        break;
    }
    m_host = host;
    // Text left in the password field from an earlier choice is dropped for File and None.
    m_password = host.source == PasswordSource::Typed || host.source == PasswordSource::Remembered ? password
                                                                                                  : QString();
    return {};
}

void CHostEditDlg::accept()
{
    const QString why = Check();
    if (!why.isEmpty()) {
        m_dialogs.Message(this, why, kCaption, MessageKind::Error);
        return;
    }
    // The field no longer holds the password once it has been taken.
    m_parts.password->clear();
    QDialog::accept();
}

} // namespace kestrova
