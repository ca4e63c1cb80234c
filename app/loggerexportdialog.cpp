#include "loggerexportdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

LoggerExportDialog::LoggerExportDialog(const KeyerContents &set, int memoryCount, QWidget *parent)
    : QDialog(parent), m_set(set)
{
    setObjectName(QStringLiteral("loggerExportDialog"));
    setWindowTitle(QStringLiteral("Save messages for a logger"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("The memory fields as a logger's function keys, M1 as F1 and so on. Into a "
                                            "logger's file that is already there only the key lines are written; "
                                            "every other line stays."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto *form = new QFormLayout;
    m_formatChoice = new QComboBox(this);
    m_formatChoice->setObjectName(QStringLiteral("formatChoice"));
    m_formatChoice->setAccessibleName(QStringLiteral("Logger"));
    for (const loggerkeys::Format f :
         {loggerkeys::Format::N1mm, loggerkeys::Format::Tlf, loggerkeys::Format::Cqrlog, loggerkeys::Format::Not1mm})
        m_formatChoice->addItem(loggerkeys::loggerName(f), loggerkeys::formatName(f));
    auto *formatLabel = new QLabel(QStringLiteral("&Logger:"), this);
    formatLabel->setBuddy(m_formatChoice);
    form->addRow(formatLabel, m_formatChoice);
    m_pageChoice = new QComboBox(this);
    m_pageChoice->setObjectName(QStringLiteral("pageChoice"));
    m_pageChoice->setAccessibleName(QStringLiteral("Keys"));
    m_pageChoice->addItems({QStringLiteral("Run"), QStringLiteral("Search and Pounce")});
    auto *pageLabel = new QLabel(QStringLiteral("&Keys:"), this);
    pageLabel->setBuddy(m_pageChoice);
    form->addRow(pageLabel, m_pageChoice);
    layout->addLayout(form);

    // A caption for each key, where the logger keeps one.
    auto *grid = new QGridLayout;
    for (int memory = 1; memory <= memoryCount; ++memory) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("captionEdit%1").arg(memory));
        edit->setAccessibleName(QStringLiteral("Caption of F%1").arg(memory));
        edit->setPlaceholderText(QStringLiteral("M%1").arg(memory));
        auto *label = new QLabel(QStringLiteral("F&%1 caption:").arg(memory), this);
        label->setBuddy(edit);
        grid->addWidget(label, (memory - 1) / 2, ((memory - 1) % 2) * 2);
        grid->addWidget(edit, (memory - 1) / 2, ((memory - 1) % 2) * 2 + 1);
        connect(edit, &QLineEdit::textChanged, this, &LoggerExportDialog::update);
        m_captions << edit;
    }
    layout->addLayout(grid);

    auto *previewLabel = new QLabel(QStringLiteral("&Written as:"), this);
    m_preview = new QPlainTextEdit(this);
    m_preview->setObjectName(QStringLiteral("exportPreview"));
    m_preview->setAccessibleName(QStringLiteral("Written as"));
    m_preview->setReadOnly(true);
    m_preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    previewLabel->setBuddy(m_preview);
    layout->addWidget(previewLabel);
    layout->addWidget(m_preview);

    auto *leftOutLabel = new QLabel(QStringLiteral("Left &out:"), this);
    m_leftOut = new QListWidget(this);
    m_leftOut->setObjectName(QStringLiteral("exportLeftOutList"));
    m_leftOut->setAccessibleName(QStringLiteral("Left out"));
    m_leftOut->setWordWrap(true);
    m_leftOut->setMaximumHeight(m_leftOut->fontMetrics().height() * 6);
    leftOutLabel->setBuddy(m_leftOut);
    layout->addWidget(leftOutLabel);
    layout->addWidget(m_leftOut);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Save..."));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_formatChoice, &QComboBox::currentIndexChanged, this, &LoggerExportDialog::update);
    connect(m_pageChoice, &QComboBox::currentIndexChanged, this, &LoggerExportDialog::update);
    update();
}

loggerkeys::Format LoggerExportDialog::format() const
{
    return *loggerkeys::formatForName(m_formatChoice->currentData().toString());
}

loggerkeys::ExportChoices LoggerExportDialog::choices() const
{
    loggerkeys::ExportChoices choices;
    choices.searchAndPounce = m_pageChoice->isEnabled() && m_pageChoice->currentIndex() == 1;
    // TLF keeps no captions.
    if (format() != loggerkeys::Format::Tlf)
        for (int i = 0; i < m_captions.size(); ++i)
            if (const QString caption = m_captions.at(i)->text().trimmed(); !caption.isEmpty())
                choices.captions.insert(i + 1, caption);
    return choices;
}

QString LoggerExportDialog::preview() const
{
    return m_preview->toPlainText();
}

QStringList LoggerExportDialog::leftOut() const
{
    QStringList lines;
    for (int i = 0; i < m_leftOut->count(); ++i)
        lines << m_leftOut->item(i)->text();
    return lines;
}

void LoggerExportDialog::chooseFormat(loggerkeys::Format format)
{
    m_formatChoice->setCurrentIndex(m_formatChoice->findData(loggerkeys::formatName(format)));
}

void LoggerExportDialog::setCaption(int memory, const QString &caption)
{
    if (QLineEdit *edit = m_captions.value(memory - 1))
        edit->setText(caption);
}

void LoggerExportDialog::chooseSearchAndPounce(bool on)
{
    m_pageChoice->setCurrentIndex(on ? 1 : 0);
}

void LoggerExportDialog::update()
{
    // The loggers whose keys have a Run and a Search-and-Pounce page.
    m_pageChoice->setEnabled(format() == loggerkeys::Format::Not1mm || format() == loggerkeys::Format::N1mm);
    for (QLineEdit *edit : m_captions)
        edit->setEnabled(format() != loggerkeys::Format::Tlf);
    QStringList notes, errors;
    const std::optional<QByteArray> bytes = loggerkeys::exportSet(m_set, format(), QByteArray(), choices(), &notes, &errors);
    m_preview->setPlainText(bytes ? QString::fromUtf8(*bytes) : errors.join(QLatin1Char('\n')));
    m_leftOut->clear();
    m_leftOut->addItems(notes.isEmpty() ? QStringList{QStringLiteral("Nothing")} : notes);
}
