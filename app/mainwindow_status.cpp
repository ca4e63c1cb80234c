// The status bar's two panels: the read's progress and the store's result,
// how long a text stays there, and that a screen reader hears each result.
#include "mainwindow.h"

#include "announcer.h"
#include "memoryrows.h"
#include "rigsession.h"

#include <QLabel>

#include <algorithm>

QString MainWindow::statusText(int panel) const
{
    return m_statusPanels[panel]->text();
}

void MainWindow::setStatus(int panel, const QString &text, StatusLife life)
{
    if (panel == 1)
        m_errorLife = life;
    const bool changed = m_statusPanels[panel]->text() != text;
    m_statusPanels[panel]->setText(text);
    // A long text (every failure of a store) reads whole in the tooltip.
    m_statusPanels[panel]->setToolTip(text);
    // Every result of a store is something the operator must hear without looking.
    if (panel == 1 && changed)
        announceStatus(1);
    emit statusChanged(panel, text);
}

// Announces the panel's text to a screen reader: the end of a
// read (Ready, no answer, the port lost) and every store result.
void MainWindow::announceStatus(int panel)
{
    announcer::announce(m_statusPanels[panel], statusText(panel));
}

void MainWindow::endStatus(StatusLife life)
{
    if (m_errorLife == life && !statusText(1).isEmpty())
        setStatus(1, QString());
}

void MainWindow::sayResult(const QString &text, StatusLife life)
{
    const bool same = statusText(1) == text;
    setStatus(1, text, life);
    if (same)
        announceStatus(1);
}

// A store's failure names items; the text stands while it is true: an item
// it names that the operator (or a read) changes, or a read that reached
// "Ready" since, takes it away. Only the text the failure put there goes:
// another result that replaced it meanwhile stays.
void MainWindow::watchFailures()
{
    RigSession *s = m_session;
    const auto failed = [this](const QList<store::Item> &items) {
        m_failedItems = items;
        m_failureText = items.isEmpty() ? QString() : statusText(1);
        m_readSinceFailure = false;
    };
    // Each runs after the store controller has put its text in the panel.
    connect(s, &RigSession::textRefused, this,
            [failed](int number, char32_t) { failed({store::Item::forMemory(number)}); });
    connect(s, &RigSession::writeStarted, this, [this, failed](const store::Item &item) {
        if (item.isMemory())  // the panel was cleared for it
            failed({});
    });
    connect(s, &RigSession::writeEnded, this, [this, failed](const store::Item &item, store::WriteResult result) {
        if (result == store::WriteResult::Ok || result == store::WriteResult::Cancelled)
            return;
        QList<store::Item> items = m_failedItems;
        if (!items.contains(item))
            items << item;
        failed(items);
    });
    connect(s, &RigSession::storeFinished, this, [this, failed] {
        QList<store::Item> items;
        for (const store::Failure &f : m_session->storeFailures())
            if (!items.contains(f.item))
                items << f.item;
        if (!items.isEmpty())
            failed(items);
    });
    connect(s, &RigSession::readStarted, this, [this] { m_readSinceFailure = !m_failedItems.isEmpty(); });
    connect(s, &RigSession::ready, this, [this] {
        if (!m_readSinceFailure)
            return;
        if (statusText(1) == m_failureText)
            setStatus(1, QString());
        m_failedItems.clear();
        m_failureText.clear();
        m_readSinceFailure = false;
    });
    connect(m_rows.get(), &MemoryRows::textChanged, this,
            [this](int number) { failedItemChanged(store::Item::forMemory(number)); });
}

void MainWindow::failedItemChanged(const store::Item &item)
{
    const auto named = [&item](const store::Item &failed) {
        return failed.isMemory() ? item.isMemory() && item.memory == failed.memory
                                 : !item.isMemory() && item.kind == failed.kind;
    };
    if (m_failedItems.isEmpty() || std::none_of(m_failedItems.begin(), m_failedItems.end(), named))
        return;
    m_failedItems.erase(std::remove_if(m_failedItems.begin(), m_failedItems.end(), named), m_failedItems.end());
    if (statusText(1) != m_failureText) {
        m_failedItems.clear();
        m_failureText.clear();
        return;
    }
    // The failures of the items still as they were stay named.
    QList<store::Failure> remaining;
    for (const store::Failure &f : m_session->storeFailures())
        if (m_failedItems.contains(f.item))
            remaining << f;
    const QString text = remaining.isEmpty() ? QString() : store::failuresText(remaining);
    if (text.isEmpty())
        m_failedItems.clear();
    m_failureText = text;
    setStatus(1, text);
}
