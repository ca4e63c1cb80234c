#include "loggerimportdialog.h"

#include "rigmodels.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
const QString NoKey = QStringLiteral("(none)");
const QString ClearMemory = QStringLiteral("(clear the memory)");
const QString Unchanged = QStringLiteral("(stays as it is)");
const QString Empty = QStringLiteral("(empty)");
}  // namespace

LoggerImportDialog::LoggerImportDialog(const QString &path, loggerkeys::Format format,
                                       const loggerkeys::LoggerFile &file, const RigModel &model, int triggerMemory,
                                       const QString &myCall, const QString &callSource,
                                       const loggerkeys::QlogProfiles &profiles, const QString &profile,
                                       QWidget *parent)
    : QDialog(parent), m_path(path), m_format(format), m_keys(file.keys), m_model(model), m_triggerMemory(triggerMemory)
{
    setObjectName(QStringLiteral("loggerImportDialog"));
    setWindowTitle(QStringLiteral("Load logger function keys"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(
        QStringLiteral("%1 holds %2 function key messages. Choose the key for each memory; the texts below go into "
                       "the memory fields of the %3. Nothing is written to the rig until you store.")
            .arg(QFileInfo(path).fileName(), loggerkeys::loggerName(format), model.nameText()),
        this);
    intro->setObjectName(QStringLiteral("introLabel"));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto *form = new QFormLayout;
    if (profiles.names.size() > 1) {
        m_profileChoice = new QComboBox(this);
        m_profileChoice->setObjectName(QStringLiteral("profileChoice"));
        m_profileChoice->setAccessibleName(QStringLiteral("QLog profile"));
        m_profileChoice->addItems(profiles.names);
        m_profileChoice->setCurrentText(profile);
        auto *profileLabel = new QLabel(QStringLiteral("&Profile:"), this);
        profileLabel->setBuddy(m_profileChoice);
        form->addRow(profileLabel, m_profileChoice);
        connect(m_profileChoice, &QComboBox::currentTextChanged, this, &LoggerImportDialog::chooseProfile);
    }
    m_callEdit = new QLineEdit(myCall, this);
    m_callEdit->setObjectName(QStringLiteral("myCallEdit"));
    m_callEdit->setAccessibleName(QStringLiteral("Your call"));
    m_callEdit->setAccessibleDescription(QStringLiteral("Put in place of the logger's own-call macro; kept for next time") +
                                         (callSource.isEmpty() ? QString() : QStringLiteral("; ") + callSource));
    m_callEdit->setToolTip(callSource);
    auto *callLabel = new QLabel(QStringLiteral("Your &call:"), this);
    callLabel->setBuddy(m_callEdit);
    form->addRow(callLabel, m_callEdit);
    layout->addLayout(form);

    // One row a memory: its key, and the text that key gives it.
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Memory"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Key"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Goes into the field"), this), 0, 2);
    for (int memory = 1; memory <= model.memoryCount; ++memory) {
        auto *label = new QLabel(QStringLiteral("M&%1").arg(memory), this);
        auto *choice = new QComboBox(this);
        choice->setObjectName(QStringLiteral("keyChoice%1").arg(memory));
        choice->setAccessibleName(QStringLiteral("Key for M%1").arg(memory));
        // F1..Fn into M1..Mn, where the file has them (filled below).
        label->setBuddy(choice);
        auto *preview = new QLabel(this);
        preview->setObjectName(QStringLiteral("previewText%1").arg(memory));
        preview->setTextFormat(Qt::PlainText);
        preview->setMinimumWidth(preview->fontMetrics().horizontalAdvance(QString(model.memoryLength, QLatin1Char('W'))) / 2);
        grid->addWidget(label, memory, 0);
        grid->addWidget(choice, memory, 1);
        grid->addWidget(preview, memory, 2);
        connect(choice, &QComboBox::currentIndexChanged, this, [this] {
            updateTriggerChoice();
            update();
        });
        m_keyChoices << choice;
        m_previews << preview;
    }
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    fillKeyChoices();

    // Several keys that send the serial number: which memory counts it up.
    auto *triggerForm = new QFormLayout;
    m_triggerChoice = new QComboBox(this);
    m_triggerChoice->setObjectName(QStringLiteral("triggerChoice"));
    m_triggerChoice->setAccessibleName(QStringLiteral("Memory that counts the serial number up"));
    m_triggerLabel = new QLabel(QStringLiteral("Count &up in:"), this);
    m_triggerLabel->setBuddy(m_triggerChoice);
    triggerForm->addRow(m_triggerLabel, m_triggerChoice);
    layout->addLayout(triggerForm);
    connect(m_triggerChoice, &QComboBox::currentIndexChanged, this, &LoggerImportDialog::update);
    connect(m_triggerChoice, &QComboBox::activated, this, [this] { m_triggerChosen = true; });

    auto *leftOutLabel = new QLabel(QStringLiteral("&Left out:"), this);
    m_leftOut = new QListWidget(this);
    m_leftOut->setObjectName(QStringLiteral("leftOutList"));
    m_leftOut->setAccessibleName(QStringLiteral("Left out"));
    m_leftOut->setMaximumHeight(m_leftOut->fontMetrics().height() * 7);
    // A long note wraps rather than running off to the right.
    m_leftOut->setWordWrap(true);
    m_leftOut->setResizeMode(QListView::Adjust);
    m_leftOut->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    leftOutLabel->setBuddy(m_leftOut);
    layout->addWidget(leftOutLabel);
    layout->addWidget(m_leftOut);

    m_problems = new QLabel(this);
    m_problems->setObjectName(QStringLiteral("problemLabel"));
    m_problems->setTextFormat(Qt::PlainText);
    m_problems->setWordWrap(true);
    QPalette red = m_problems->palette();
    red.setColor(QPalette::WindowText, QColor(Qt::red));
    m_problems->setPalette(red);
    layout->addWidget(m_problems);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    m_buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Fill the fields"));
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, [this] {
        if (m_set)
            accept();
    });
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_callEdit, &QLineEdit::textChanged, this, &LoggerImportDialog::update);
    updateTriggerChoice();
    update();
}

// Each memory's list: no key, an empty memory, or one of the file's keys;
// a choice made stays where the key is still there.
void LoggerImportDialog::fillKeyChoices()
{
    for (int i = 0; i < m_keyChoices.size(); ++i) {
        QComboBox *choice = m_keyChoices.at(i);
        // At first F1..Fn, up to the keys on the logger's page (QLog's seven):
        // the memories past them stay as they are.
        const QString before = choice->count() ? choice->currentData().toString()
                               : i < loggerkeys::keysPerPage(m_format) ? QStringLiteral("F%1").arg(i + 1)
                                                                       : QString();
        const QSignalBlocker block(choice);
        choice->clear();
        choice->addItem(NoKey, QString());
        choice->addItem(ClearMemory, loggerkeys::ClearKey);
        for (const loggerkeys::LoggerKey &key : m_keys) {
            const QString shown = key.caption.isEmpty() ? QStringLiteral("%1: %2").arg(key.key, key.text)
                                                        : QStringLiteral("%1 (%2): %3").arg(key.key, key.caption, key.text);
            choice->addItem(shown, key.key);
        }
        choice->setCurrentIndex(qMax(0, choice->findData(before)));
    }
}

void LoggerImportDialog::updateTriggerChoice()
{
    QStringList chosen;
    for (QComboBox *choice : m_keyChoices)
        chosen << choice->currentData().toString();
    const QStringList keys = loggerkeys::serialKeys(m_keys, m_format, chosen);
    const QString before = m_triggerChoice->currentText();
    const QSignalBlocker block(m_triggerChoice);
    m_triggerChoice->clear();
    m_triggerChoice->addItems(keys);
    // The operator's choice while it still sends the number; else the
    // memory the window counts up in, where its key sends it; else the first.
    QString preferred = keys.value(0);
    if (m_triggerChosen && keys.contains(before))
        preferred = before;
    else if (m_triggerMemory > 0 && keys.contains(chosen.value(m_triggerMemory - 1)))
        preferred = chosen.value(m_triggerMemory - 1);
    m_triggerChoice->setCurrentText(preferred);
    // Only a rig with one trigger memory needs the choice.
    const bool shown = keys.size() > 1 && m_model.setting(civ::SettingKind::CountUpTrigger);
    m_triggerChoice->setVisible(shown);
    m_triggerLabel->setVisible(shown);
}

void LoggerImportDialog::chooseTrigger(const QString &key)
{
    m_triggerChosen = true;
    m_triggerChoice->setCurrentText(key);
}

QStringList LoggerImportDialog::triggerKeys() const
{
    QStringList keys;
    for (int i = 0; i < m_triggerChoice->count(); ++i)
        keys << m_triggerChoice->itemText(i);
    return keys;
}

void LoggerImportDialog::chooseProfile(const QString &name)
{
    if (m_profileChoice && m_profileChoice->currentText() != name) {
        m_profileChoice->setCurrentText(name);  // comes back here through the signal
        return;
    }
    QStringList errors;
    if (const std::optional<loggerkeys::LoggerFile> file = loggerkeys::readQlog(m_path, name, &errors)) {
        m_keys = file->keys;
    } else {
        m_keys.clear();
        m_problems->setText(errors.join(QLatin1Char('\n')));
    }
    fillKeyChoices();
    updateTriggerChoice();
    update();
}

QString LoggerImportDialog::myCall() const
{
    return m_callEdit->text().trimmed();
}

QString LoggerImportDialog::previewText(int memory) const
{
    return m_previews.value(memory - 1) ? m_previews.at(memory - 1)->text() : QString();
}

QStringList LoggerImportDialog::leftOut() const
{
    QStringList lines;
    for (int i = 0; i < m_leftOut->count(); ++i)
        lines << m_leftOut->item(i)->text();
    return lines;
}

QString LoggerImportDialog::problems() const
{
    return m_problems->text();
}

void LoggerImportDialog::setMyCall(const QString &call)
{
    m_callEdit->setText(call);
}

void LoggerImportDialog::chooseKey(int memory, const QString &key)
{
    if (QComboBox *choice = m_keyChoices.value(memory - 1))
        choice->setCurrentIndex(choice->findData(key));
}

// The set the choices make, shown row by row; what stops it, in red and on
// the button a screen reader finds unavailable.
void LoggerImportDialog::update()
{
    loggerkeys::ImportChoices choices;
    choices.model = &m_model;
    choices.myCall = myCall();
    choices.callPrompt = QStringLiteral("type it under Your call");
    choices.triggerPrompt = QStringLiteral("Count up in chooses another");
    for (QComboBox *choice : m_keyChoices)
        choices.keys << choice->currentData().toString();
    if (m_triggerChoice->isVisibleTo(this))
        choices.triggerKey = m_triggerChoice->currentText();
    QStringList notes, errors;
    m_set = loggerkeys::toMessageSet(m_keys, m_format, choices, &notes, &errors);

    for (int i = 0; i < m_previews.size(); ++i) {
        const int memory = i + 1;
        QString text = Unchanged;
        if (m_set && m_set->memories.contains(memory))
            text = m_set->memories.value(memory).isEmpty() ? Empty : m_set->memories.value(memory);
        else if (!m_set && !choices.keys.at(i).isEmpty())
            text = QString();
        m_previews.at(i)->setText(text);
        m_keyChoices.at(i)->setAccessibleDescription(
            text.isEmpty() ? QString() : QStringLiteral("M%1 gets: %2").arg(memory).arg(text));
    }
    m_leftOut->clear();
    m_leftOut->addItems(notes.isEmpty() && m_set ? QStringList{QStringLiteral("Nothing")} : notes);
    const QString problems = errors.join(QLatin1Char('\n'));
    m_problems->setText(problems);
    m_problems->setVisible(!problems.isEmpty());
    QPushButton *ok = m_buttons->button(QDialogButtonBox::Ok);
    ok->setEnabled(m_set.has_value());
    ok->setAccessibleDescription(problems);
}
