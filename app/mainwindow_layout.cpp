// The window's controls and their layout: the grid of memory rows, the
// groups of the model's settings, and the size that follows the model and
// the screen.
#include "mainwindow.h"

#include "addressedit.h"
#include "clientscrollarea.h"
#include "comparisonmarks.h"
#include "memoryrows.h"
#include "rigmodels.h"
#include "roundled.h"
#include "settingcontrols.h"
#include "storecontroller.h"
#include "windowsizes.h"

#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

using namespace windowsizes;

namespace {

QLabel *makeLabel(QWidget *parent, const QString &name, const QString &caption, QSize size)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setFixedSize(size);
    return label;
}

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption, int height)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setFixedSize(ClassicButtonWidth, height);
    return button;
}

// A memory row's widgets: caption, field, length, sending time, store button.
QList<QWidget *> rowWidgets(MemoryRows &rows, int n)
{
    return {rows.caption(n), rows.field(n), rows.lengthLabel(n), rows.timeLabel(n), rows.storeButton(n)};
}

// The sizes of a memory row's caption, length and time in a grid row.
void sizeRowLabels(MemoryRows &rows, int n)
{
    QLabel *caption = rows.caption(n);
    caption->setFixedSize(CaptionWidth, RowHeight);
    caption->setIndent(CaptionIndent);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    QLabel *length = rows.lengthLabel(n);
    length->setFixedSize(LengthWidth, RowHeight);
    length->setIndent(LengthIndent);
    length->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QLabel *time = rows.timeLabel(n);
    time->setFixedSize(TimeWidth, RowHeight);
    time->setIndent(TimeIndent);
    time->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// The later rigs' memories show whole in the system's fixed-pitch font:
// every character is as wide as the widest, and characters line up for
// counting. The classic rigs keep the window's font.
void setMemoryFonts(MemoryRows &rows, const QFont &windowFont, bool classic)
{
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(windowFont.pixelSize() > 0 ? windowFont.pixelSize() + 1 : 12);
    for (QComboBox *field : rows.fields())
        field->setFont(classic ? windowFont : fixed);
}

// Tab order: the store buttons first, then the fields and settings, the
// address field last. Hidden rows are passed over.
void orderTabStops(MemoryRows &rows, const QList<QPushButton *> &storeAll, const SettingControls &settings,
                   QWidget *address)
{
    QList<QWidget *> order;
    for (QPushButton *b : rows.storeButtons())
        order << b;
    for (QPushButton *b : storeAll)
        order << b;
    for (QComboBox *field : rows.fields())
        order << field;
    order << settings.focusOrder() << address;
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}
}  // namespace

void MainWindow::buildControls()
{
    // A grid without spacing: the label column, the fields, the counters,
    // the column beside the memories, a gap, the buttons, a border. Rows: the
    // top line, one or two per memory (placeRows), the settings under the
    // memories.
    // The client area sits in a frameless scroll area, which scrolls only
    // when the screen cannot show the whole window (fitToScreen).
    m_scroll = new ClientScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("clientScroll"));
    auto *client = new QWidget;
    client->setObjectName(QStringLiteral("client"));
    m_client = client;
    m_grid = new QGridLayout(client);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(0);
    m_grid->setSizeConstraint(QLayout::SetFixedSize);
    m_grid->setColumnMinimumWidth(ColumnLabels, CaptionWidth);
    m_grid->setColumnMinimumWidth(ColumnCounters, LengthWidth);
    m_grid->setColumnMinimumWidth(ColumnTimes, TimeWidth);
    m_grid->setColumnMinimumWidth(ColumnGap, GapWidth);
    m_grid->setColumnMinimumWidth(ColumnBorder, BorderWidth);
    m_grid->setRowMinimumHeight(0, RowHeight);
    m_scroll->setWidget(client);
    setCentralWidget(m_scroll);

    // The top line: port, model, address, lamp. Labels get room for their
    // longest text in the fallback font, which is wider than the classic one.
    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    top->setContentsMargins(TopLineIndent, 0, 0, 0);
    m_portLabel = makeLabel(client, QStringLiteral("portLabel"), QStringLiteral("COM1: 19200"), PortLabelSize);
    m_modelLabel = makeLabel(client, QStringLiteral("modelLabel"), civ::defaultRigModel().nameText(), ModelLabelSize);
    m_addressEdit = new AddressEdit(client);
    m_addressEdit->setObjectName(QStringLiteral("addressEdit"));
    m_addressEdit->setFixedSize(AddressEditSize);
    m_addressEdit->setAccessibleName(QStringLiteral("CI-V address"));
    connect(m_addressEdit, &AddressEdit::addressChanged, this, &MainWindow::addressEdited);
    QLabel *addressLabel = makeLabel(client, QStringLiteral("addressLabel"), QStringLiteral("CI-V Ad&dress"),
                                    {AddressLabelWidth, LineHeight});
    addressLabel->setBuddy(m_addressEdit);
    m_linkLamp = new RoundLed(client);
    m_linkLamp->setObjectName(QStringLiteral("linkLamp"));
    m_linkLamp->setFixedSize(LampSize, LampSize);
    m_linkLamp->setLit(true);
    top->addWidget(m_portLabel, 0, Qt::AlignTop);
    top->addSpacing(2);
    top->addWidget(m_modelLabel, 0, Qt::AlignTop);
    top->addSpacing(2);
    top->addWidget(m_addressEdit, 0, Qt::AlignTop);
    top->addWidget(addressLabel, 0, Qt::AlignTop);
    top->addSpacing(1);
    top->addWidget(m_linkLamp, 0, Qt::AlignTop);
    top->addStretch();
    m_grid->addLayout(top, 0, ColumnLabels, 1, 2);
    QLabel *lengthHeading = makeLabel(client, QStringLiteral("lengthHeading"), QStringLiteral("Len"), {LengthHeadingWidth, LineHeight});
    m_grid->addWidget(lengthHeading, 0, ColumnCounters, Qt::AlignLeft | Qt::AlignBottom);

    // The memory rows, placed in the grid by placeRows; what they hold and
    // say is their own.
    m_rows = std::make_unique<MemoryRows>(client);
    m_marks = std::make_unique<ComparisonMarks>(*m_rows);
    connect(m_rows.get(), &MemoryRows::storeRequested, this, [this](int number) { m_store->storeMemory(number); });
    for (int number = 1; number <= MaxMemories; ++number) {
        m_rows->field(number)->setFixedSize(ClassicFieldWidth, FieldHeight);
        sizeRowLabels(*m_rows, number);
        m_rows->storeButton(number)->setFixedSize(ClassicButtonWidth, RowHeight);
    }

    // Beside the memories (from the top line down), and under them: the
    // model's setting groups, filled in by applyModel.
    m_besideColumn = new QVBoxLayout;
    m_besideColumn->setSpacing(0);
    m_besideColumn->addSpacing(8);
    m_besideColumn->addStretch();
    m_underRow = new QHBoxLayout;
    m_underRow->setSpacing(0);
    m_underRow->addStretch();

    m_storeAllButton = makeButton(client, QStringLiteral("storeAllButton"), QStringLiteral("Store &all"), StoreAllHeight);
    connect(m_storeAllButton, &QPushButton::clicked, this, [this] { m_store->storeAll(); });
    m_storeExitButton = makeButton(client, QStringLiteral("storeExitButton"), QStringLiteral("Store all && E&xit"),
                                   StoreExitHeight);
    connect(m_storeExitButton, &QPushButton::clicked, this, [this] { m_store->storeAllAndExit(); });
    m_bottomButtons = new QVBoxLayout;
    m_bottomButtons->setSpacing(0);
    m_bottomButtons->addSpacing(16);
    m_bottomButtons->addWidget(m_storeAllButton);
    m_bottomButtons->addWidget(m_storeExitButton);
    m_bottomButtons->addStretch();

    // The status bar: progress, then write errors, reaching to
    // the right edge so that long texts can be read.
    QStatusBar *bar = statusBar();
    bar->setSizeGripEnabled(false);
    bar->setFixedHeight(StatusBarHeight);
    for (int panel = 0; panel < 2; ++panel) {
        auto *label = new QLabel(bar);
        label->setObjectName(panel == 0 ? QStringLiteral("progressPanel") : QStringLiteral("errorPanel"));
        // The text is the panel's accessible name (a label without a name of
        // its own reports each new text as a name change); what the panel is
        // goes into the description.
        label->setAccessibleDescription(panel == 0 ? QStringLiteral("Progress") : QStringLiteral("Store result"));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        if (panel == 0)
            label->setFixedWidth(ProgressPanelWidth);
        else
            label->setMinimumWidth(50);
        bar->addWidget(label, panel);
        m_statusPanels[panel] = label;
    }
}

// Lays the window out for a model: its memory rows and their menu items,
// its setting groups made from its rows, and the window's fixed size. A rig
// whose memories fit the classic field gets the classic window; a rig with
// longer memories gets fields that show them whole, and the captions of
// buttons and groups are never cut.
void MainWindow::layoutForModel(const RigModel &model)
{
    const int count = qBound(1, model.memoryCount, int(MaxMemories));
    const bool classic = model.memoryLength <= ClassicMemoryLength;
    for (int n = 1; n <= MaxMemories; ++n) {
        for (QWidget *w : rowWidgets(*m_rows, n))
            w->setVisible(n <= count);
        m_storeActions[n - 1]->setVisible(n <= count);
    }
    setMemoryFonts(*m_rows, font(), classic);
    sizeFieldsAndButtons(model, classic);
    replaceSettingGroups(model, classic, count);
    placeRows(count, false);
    orderTabStops(*m_rows, {m_storeAllButton, m_storeExitButton}, *m_settingControls, m_addressEdit);
    // The classic rigs keep the classic window to the pixel; its controls
    // overlap by a pixel here and there, which no layout does.
    m_grid->setEnabled(!classic);
    if (classic) {
        placeClassic();
        return;
    }
    sizeLaterWindow(model);
    m_grid->activate();
    QSize client = m_grid->sizeHint();
    // A screen too narrow for a memory's row in one line gets it in two,
    // the field above the rest: the window grows downwards, where a scroll
    // bar (if one is still needed) goes with the mouse wheel.
    if (client.width() > roomOnScreen().width()) {
        placeRows(count, true);
        m_grid->activate();
        client = m_grid->sizeHint();
    }
    fitToScreen(client);
}

// The fields as wide as the model's memories need, and every button as wide
// as the widest caption needs in the later rigs' window.
void MainWindow::sizeFieldsAndButtons(const RigModel &model, bool classic)
{
    int fieldWidth = ClassicFieldWidth;
    if (!classic) {
        QComboBox *field = m_rows->field(1);
        field->setMinimumContentsLength(model.memoryLength);
        field->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        fieldWidth = qMax(fieldWidth, field->sizeHint().width());
    }
    for (QComboBox *field : m_rows->fields())
        field->setFixedWidth(fieldWidth);
    int buttonWidth = ClassicButtonWidth;
    QList<QPushButton *> buttons = m_rows->storeButtons();
    buttons << m_storeAllButton << m_storeExitButton;
    if (!classic)
        for (QPushButton *b : buttons)
            for (const QString &caption : {b->text(), QStringLiteral("Store all && E&xit")})
                buttonWidth = qMax(buttonWidth, b->fontMetrics().horizontalAdvance(shownCaption(caption)) + ButtonTextMargin);
    for (QPushButton *b : buttons)
        b->setFixedWidth(buttonWidth);
}

// The setting groups of the last model go; the model's own take their place,
// beside the memories and under them.
void MainWindow::replaceSettingGroups(const RigModel &model, bool classic, int count)
{
    // Every part that reads the settings lets go of the old controls first.
    const auto share = [this](const SettingControls *settings) {
        m_rows->setSettingControls(settings);
        m_marks->setSettingControls(settings);
        m_store->setSettingControls(settings);
    };
    share(nullptr);
    // Taken out of the layouts first: a disabled layout (the classic
    // window's) does not notice a widget going.
    if (m_settingControls) {
        for (QGroupBox *group : m_settingControls->underMemories())
            m_underRow->removeWidget(group);
        if (QGroupBox *beside = m_settingControls->besideMemories())
            m_besideColumn->removeWidget(beside);
    }
    m_settingControls.reset();
    m_settingControls = std::make_unique<SettingControls>(model, m_client);
    share(m_settingControls.get());
    watchSettingControls();
    if (QGroupBox *beside = m_settingControls->besideMemories()) {
        beside->setFixedSize(classic ? ClassicBesideWidth : qMax(ClassicBesideWidth, beside->sizeHint().width()),
                             RowHeight * count + BesideBelowRows);
        m_besideColumn->insertWidget(1, beside);
        beside->show();
    }
    int place = 0;
    for (QGroupBox *group : m_settingControls->underMemories()) {
        group->setFixedSize(qMax(group->sizeHint().width(), group->minimumWidth()), SettingGroupHeight);
        m_underRow->insertWidget(place++, group, 0, Qt::AlignTop);
        group->show();
    }
}

// The memory rows in the grid, each in one line (caption, field, length,
// sending time, store button), or stacked in two: the field with its
// caption, then its store button, length and time under the field's end.
// Stacked, the buttons under the memories go to the end of the setting
// groups' row, so that no column is left beside the fields but the one
// beside them.
// The grid's rows of hidden memories take no room.
void MainWindow::placeRows(int count, bool stacked)
{
    const int lines = stacked ? 2 : 1;
    const int underRow = MaxMemories * lines + 1;
    for (int row = 1; row <= MaxMemories * 2 + 1; ++row)
        m_grid->setRowMinimumHeight(row, 0);
    const Qt::Alignment topLeft = Qt::AlignLeft | Qt::AlignTop;
    for (int n = 1; n <= MaxMemories; ++n) {
        for (QWidget *w : rowWidgets(*m_rows, n))
            m_grid->removeWidget(w);
        const int first = (n - 1) * lines + 1;
        const int second = first + lines - 1;
        m_grid->addWidget(m_rows->caption(n), first, ColumnLabels, topLeft);
        m_grid->addWidget(m_rows->field(n), first, ColumnFields, 1, stacked ? ColumnBeside - ColumnFields : 1, topLeft);
        m_grid->addWidget(m_rows->lengthLabel(n), second, ColumnCounters, topLeft);
        m_grid->addWidget(m_rows->timeLabel(n), second, ColumnTimes, topLeft);
        if (stacked)
            m_grid->addWidget(m_rows->storeButton(n), second, ColumnFields, Qt::AlignRight | Qt::AlignTop);
        else
            m_grid->addWidget(m_rows->storeButton(n), second, ColumnButtons, topLeft);
        for (int row = first; row <= second; ++row)
            m_grid->setRowMinimumHeight(row, n <= count ? RowHeight : 0);
    }
    m_grid->removeItem(m_besideColumn);
    m_grid->removeItem(m_underRow);
    m_grid->removeItem(m_bottomButtons);
    m_underRow->removeItem(m_bottomButtons);
    m_grid->addLayout(m_besideColumn, 0, ColumnBeside, underRow + (stacked ? 0 : 1), 1);
    m_grid->addLayout(m_underRow, underRow, ColumnFields, 1, stacked ? ColumnBeside - ColumnFields : 2);
    if (stacked)
        m_underRow->addLayout(m_bottomButtons);
    else
        m_grid->addLayout(m_bottomButtons, underRow, ColumnButtons);
    m_grid->setColumnMinimumWidth(ColumnBeside, m_settingControls->besideMemories() ? 0 : ClassicBesideWidth);
    m_grid->setRowMinimumHeight(underRow, UnderRowHeight);
    // Stacked, the field's width beyond the length and time columns goes to
    // its own column, so that the button, length and time stay together
    // under the field's end.
    m_grid->setColumnStretch(ColumnFields, stacked ? 1 : 0);
}

// The later rigs' window: the sizes of the top line and of the rows' labels,
// which the classic placement may have changed. A rig whose key speed has
// no scale in words per minute has no sending times to show, and no column
// for them.
void MainWindow::sizeLaterWindow(const RigModel &model)
{
    const civ::KeyerSetting *speed = model.setting(civ::SettingKind::KeySpeed);
    const bool timed = speed && speed->hasWpm();
    m_portLabel->setFixedSize(PortLabelSize);
    m_modelLabel->setFixedSize(ModelLabelSize);
    auto *addressLabel = findChild<QLabel *>(QStringLiteral("addressLabel"));
    addressLabel->setFont(font());
    addressLabel->setFixedSize(
        qMax(AddressLabelWidth, addressLabel->fontMetrics().horizontalAdvance(shownCaption(addressLabel->text())) +
                                    LabelTextMargin),
        LineHeight);
    for (int n = 1; n <= MaxMemories; ++n) {
        sizeRowLabels(*m_rows, n);
        if (!timed)
            m_rows->timeLabel(n)->hide();
        m_rows->field(n)->setFixedHeight(FieldHeight);
        m_rows->storeButton(n)->setFixedHeight(RowHeight);
    }
    m_grid->setColumnMinimumWidth(ColumnTimes, timed ? TimeWidth : 0);
    m_storeAllButton->setFixedHeight(StoreAllHeight);
    m_storeExitButton->setFixedHeight(StoreExitHeight);
}
